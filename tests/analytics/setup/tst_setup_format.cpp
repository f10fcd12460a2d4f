// The configuration's shared number reading and texts.
#include "analytics/setup/AnalyticsSetupFormat.h"

#include <QTest>

class TestSetupFormat : public QObject {
    Q_OBJECT
private slots:
    void wholeNumberReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("lower");
        QTest::addColumn<qint64>("upper");
        QTest::addColumn<qint64>("expected");  // -999: no value
        const qint64 none = -999;
        const qint64 lo64 = std::numeric_limits<qint64>::min();
        const qint64 hi64 = std::numeric_limits<qint64>::max();
        QTest::newRow("spaces and tab") << QStringLiteral(" 25\t") << qint64(1) << qint64(100) << qint64(25);
        QTest::newRow("no-break space") << QStringLiteral("\u00a075\u2003") << qint64(10) << qint64(100) << qint64(75);
        QTest::newRow("plus") << QStringLiteral("+75") << qint64(10) << qint64(100) << qint64(75);
        QTest::newRow("percent sign") << QStringLiteral("25%") << qint64(1) << qint64(100) << none;
        QTest::newRow("inner space") << QStringLiteral("2 5") << qint64(1) << qint64(100) << none;
        QTest::newRow("fraction") << QStringLiteral("7.5") << qint64(1) << qint64(100) << none;
        QTest::newRow("empty") << QString() << qint64(1) << qint64(100) << none;
        QTest::newRow("sign alone") << QStringLiteral("-") << qint64(-5) << qint64(100) << none;
        QTest::newRow("two signs") << QStringLiteral("+-5") << qint64(-5) << qint64(100) << none;
        QTest::newRow("minus zero") << QStringLiteral("-0") << qint64(0) << qint64(100) << qint64(0);
        QTest::newRow("leading zero") << QStringLiteral("0100") << qint64(1) << qint64(100) << qint64(100);
        QTest::newRow("upper bound") << QStringLiteral("100") << qint64(1) << qint64(100) << qint64(100);
        QTest::newRow("above") << QStringLiteral("101") << qint64(1) << qint64(100) << none;
        QTest::newRow("below") << QStringLiteral("5") << qint64(10) << qint64(100) << none;
        QTest::newRow("line break") << QStringLiteral("25\n") << qint64(1) << qint64(100) << none;
        QTest::newRow("other digits") << QStringLiteral("\u0662\u0665") << qint64(1) << qint64(100) << none;
        QTest::newRow("most negative") << QStringLiteral("-9223372036854775808") << lo64 << hi64 << lo64;
        QTest::newRow("largest") << QStringLiteral("9223372036854775807") << lo64 << hi64 << hi64;
        QTest::newRow("overflow") << QStringLiteral("9223372036854775808") << lo64 << hi64 << none;
        QTest::newRow("negative overflow") << QStringLiteral("-9223372036854775809") << lo64 << hi64 << none;
    }
    void wholeNumberReading()
    {
        QFETCH(QString, text);
        QFETCH(qint64, lower);
        QFETCH(qint64, upper);
        QFETCH(qint64, expected);
        const auto n = AnalyticsSetupFormat::wholeNumber(text, lower, upper);
        QCOMPARE(n.value_or(-999), expected);
        QCOMPARE(n.has_value(), expected != -999);
    }

    void rangeTexts()
    {
        QCOMPARE(AnalyticsSetupFormat::percentRangeHint(10, 500), QStringLiteral("From 10% to 500%"));
        QCOMPARE(AnalyticsSetupFormat::percentRangeError(10, 100), QStringLiteral("Enter a whole number from 10% to 100%."));
    }

    void partsAndAnchors()
    {
        using AnalyticsSetupFormat::Part;
        QCOMPARE(AnalyticsSetupFormat::allParts().size(), 12);
        QCOMPARE(AnalyticsSetupFormat::partFromRaw(QStringLiteral("turn-off")), Part::turnOff);
        QVERIFY(!AnalyticsSetupFormat::partFromRaw(QStringLiteral("turnOff")));
        QVERIFY(!AnalyticsSetupFormat::partFromRaw(QStringLiteral("Turn-off")));
        QCOMPARE(AnalyticsSetupFormat::title(Part::erase), QStringLiteral("Delete a user's data"));
        const auto without = AnalyticsSetupFormat::visibleParts(false);
        QCOMPARE(without.size(), 11);
        QCOMPARE(without.mid(9), (QList<Part>{Part::erase, Part::turnOff}));
        QCOMPARE(AnalyticsSetupFormat::visibleParts(true), AnalyticsSetupFormat::allParts());
        for (Part p : AnalyticsSetupFormat::allParts())
            QCOMPARE(AnalyticsSetupFormat::partFromRaw(AnalyticsSetupFormat::rawValue(p)), p);
    }

    void samplingTexts()
    {
        QCOMPARE(AnalyticsSetupFormat::samplePercentText(std::nullopt), QStringLiteral("50"));
        QCOMPARE(AnalyticsSetupFormat::samplePercentText(0.125), QStringLiteral("13"));
        QCOMPARE(AnalyticsSetupFormat::samplePercentText(0.004), QStringLiteral("0"));
        QCOMPARE(AnalyticsSetupFormat::samplePercentText(1.0), QStringLiteral("100"));
        QCOMPARE(AnalyticsSetupFormat::samplePercentRange(0.004), (std::pair<qint64, qint64>{1, 100}));
        QCOMPARE(AnalyticsSetupFormat::samplePercentRange(0.25), (std::pair<qint64, qint64>{25, 100}));
        QCOMPARE(AnalyticsSetupFormat::samplePercentRange(2.0), (std::pair<qint64, qint64>{100, 100}));
    }
};

QTEST_APPLESS_MAIN(TestSetupFormat)
#include "tst_setup_format.moc"
