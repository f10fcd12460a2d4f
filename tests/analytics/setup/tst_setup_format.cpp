// The configuration's shared number reading and texts.
#include "analytics/setup/AnalyticsSetupFormat.h"

#include <QTest>

// The `_data` tables pair an input with the exact text or number expected. The texts are compared
// letter by letter, so rewording one in AnalyticsSetupFormat means changing it here too. The
// functions are called directly and the slots share no state.
class TestSetupFormat : public QObject {
    Q_OBJECT
private slots:
    void wholeNumberReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("lower");
        QTest::addColumn<qint64>("upper");
        QTest::addColumn<qint64>("expected");  // -999: no value
        // Rows use this to expect a refusal, so no row can expect -999 as a real result.
        const qint64 none = -999;
        const qint64 lo64 = std::numeric_limits<qint64>::min();
        const qint64 hi64 = std::numeric_limits<qint64>::max();
        QTest::newRow("spaces and tab") << QStringLiteral(" 25\t") << qint64(1) << qint64(100) << qint64(25);
        // Trimming covers the no-break space and the em space as well as ASCII blanks, which helps
        // with pasted numbers.
        QTest::newRow("no-break space") << QStringLiteral("\u00a075\u2003") << qint64(10) << qint64(100) << qint64(75);
        QTest::newRow("plus") << QStringLiteral("+75") << qint64(10) << qint64(100) << qint64(75);
        QTest::newRow("percent sign") << QStringLiteral("25%") << qint64(1) << qint64(100) << none;
        // Blanks are dropped at the ends only. Removing them inside would turn this into 25.
        QTest::newRow("inner space") << QStringLiteral("2 5") << qint64(1) << qint64(100) << none;
        QTest::newRow("fraction") << QStringLiteral("7.5") << qint64(1) << qint64(100) << none;
        QTest::newRow("empty") << QString() << qint64(1) << qint64(100) << none;
        // The lower bound of -5 lets negative numbers in, so the refusal here and in the next row
        // comes from the reading, not from the range.
        QTest::newRow("sign alone") << QStringLiteral("-") << qint64(-5) << qint64(100) << none;
        QTest::newRow("two signs") << QStringLiteral("+-5") << qint64(-5) << qint64(100) << none;
        // Minus zero is plain 0 and so passes a lower bound of 0.
        QTest::newRow("minus zero") << QStringLiteral("-0") << qint64(0) << qint64(100) << qint64(0);
        // A leading zero does not switch to octal, which would give 64.
        QTest::newRow("leading zero") << QStringLiteral("0100") << qint64(1) << qint64(100) << qint64(100);
        QTest::newRow("upper bound") << QStringLiteral("100") << qint64(1) << qint64(100) << qint64(100);
        QTest::newRow("above") << QStringLiteral("101") << qint64(1) << qint64(100) << none;
        QTest::newRow("below") << QStringLiteral("5") << qint64(10) << qint64(100) << none;
        // A line break is not trimmed, although the tab in the first row is. A plain
        // `QString::trimmed()` would accept this text.
        QTest::newRow("line break") << QStringLiteral("25\n") << qint64(1) << qint64(100) << none;
        // These are the Arabic-Indic digits two and five. Only 0 to 9 count, so a check based on
        // `QChar::isDigit()` would be too wide.
        QTest::newRow("other digits") << QStringLiteral("\u0662\u0665") << qint64(1) << qint64(100) << none;
        // The positive counterpart of this number does not fit in a qint64, so reading the digits
        // first and negating afterwards would overflow.
        QTest::newRow("most negative") << QStringLiteral("-9223372036854775808") << lo64 << hi64 << lo64;
        QTest::newRow("largest") << QStringLiteral("9223372036854775807") << lo64 << hi64 << hi64;
        // One past the largest value must give no value, not wrap round to a negative number that
        // lies within these bounds.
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
        // Checks presence on its own: if the function really returned -999, the comparison above
        // would pass and this one would fail.
        QCOMPARE(n.has_value(), expected != -999);
    }

    void rangeTexts()
    {
        // The sign is written on both bounds. The hint has no full stop, while the error is a
        // whole sentence.
        QCOMPARE(AnalyticsSetupFormat::percentRangeHint(10, 500), QStringLiteral("From 10% to 500%"));
        QCOMPARE(AnalyticsSetupFormat::percentRangeError(10, 100), QStringLiteral("Enter a whole number from 10% to 100%."));
    }

    void partsAndAnchors()
    {
        using AnalyticsSetupFormat::Part;
        // The count is fixed on purpose, so adding a part means updating it here and in the
        // shorter list below.
        QCOMPARE(AnalyticsSetupFormat::allParts().size(), 12);
        QCOMPARE(AnalyticsSetupFormat::partFromRaw(QStringLiteral("turn-off")), Part::turnOff);
        // The raw value is "turn-off", not the C++ name, and it is matched with its case. Anything
        // else gives no part rather than a default one.
        QVERIFY(!AnalyticsSetupFormat::partFromRaw(QStringLiteral("turnOff")));
        QVERIFY(!AnalyticsSetupFormat::partFromRaw(QStringLiteral("Turn-off")));
        QCOMPARE(AnalyticsSetupFormat::title(Part::erase), QStringLiteral("Delete a user's data"));
        const auto without = AnalyticsSetupFormat::visibleParts(false);
        // Passing false leaves out one of the twelve parts.
        QCOMPARE(without.size(), 11);
        // `mid(9)` of eleven gives the last two, so erasing and turning off stay at the end.
        QCOMPARE(without.mid(9), (QList<Part>{Part::erase, Part::turnOff}));
        QCOMPARE(AnalyticsSetupFormat::visibleParts(true), AnalyticsSetupFormat::allParts());
        // Each part must come back from its own raw value. Two parts sharing one raw value would
        // fail here for one of them.
        for (Part p : AnalyticsSetupFormat::allParts())
            QCOMPARE(AnalyticsSetupFormat::partFromRaw(AnalyticsSetupFormat::rawValue(p)), p);
    }

    void samplingTexts()
    {
        // With no saved rate the field starts at 50.
        QCOMPARE(AnalyticsSetupFormat::samplePercentText(std::nullopt), QStringLiteral("50"));
        QCOMPARE(AnalyticsSetupFormat::samplePercentText(0.125), QStringLiteral("13"));
        // 0.4% rounds to 0, which lies below the range's lowest bound of 1. The text shows the
        // rate as it is and does not clamp it.
        QCOMPARE(AnalyticsSetupFormat::samplePercentText(0.004), QStringLiteral("0"));
        QCOMPARE(AnalyticsSetupFormat::samplePercentText(1.0), QStringLiteral("100"));
        // The lower bound would round to 0 and is raised to 1, so 0% can never be entered.
        QCOMPARE(AnalyticsSetupFormat::samplePercentRange(0.004), (std::pair<qint64, qint64>{1, 100}));
        QCOMPARE(AnalyticsSetupFormat::samplePercentRange(0.25), (std::pair<qint64, qint64>{25, 100}));
        // 200% is cut to 100, which keeps the lower bound from passing the upper one.
        QCOMPARE(AnalyticsSetupFormat::samplePercentRange(2.0), (std::pair<qint64, qint64>{100, 100}));
    }
    void appliedRate_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << 0.0 << QStringLiteral("0%");
        // 0.04% would round to 0.0%, so it gets its own text and is not mistaken for nothing at
        // all.
        QTest::newRow("a trace") << 0.0004 << QStringLiteral("<0.1%");
        // Exactly a tenth already counts as a number; the "<0.1%" form ends just below it.
        QTest::newRow("a tenth") << 0.001 << QStringLiteral("0.1%");
        QTest::newRow("one decimal") << 0.025 << QStringLiteral("2.5%");
        // Below ten a decimal is possible but dropped when it is zero: 5%, not 5.0%.
        QTest::newRow("whole below ten") << 0.05 << QStringLiteral("5%");
        // 37.5% is above ten and so is shown without a decimal.
        QTest::newRow("half rounds away") << 0.375 << QStringLiteral("38%");
        QTest::newRow("everything") << 1.0 << QStringLiteral("100%");
    }
    void appliedRate()
    {
        QFETCH(double, rate);
        QFETCH(QString, text);
        QCOMPARE(AnalyticsSetupFormat::appliedRateText(rate), text);
        // The hint always carries the rate in bold.
        QCOMPARE(AnalyticsSetupFormat::samplingHint(rate),
                 QStringLiteral("New installs are collected at **") + text + QStringLiteral("** right now. Installs already collected stay collected."));
    }

    void recheckAndTurnOffTexts()
    {
        const QString recheck = AnalyticsSetupFormat::recheckText(6);
        QCOMPARE(recheck, QStringLiteral("Stopping takes effect at the app's next send. Resuming reaches apps when they check back, within 6 "
                                         "hours; events in between are not collected."));
        AnalyticsSetup setup;
        // Six differs from the record's default of 24, so a note that ignored the field would
        // fail.
        setup.recheckHours = 6;
        const QString note = AnalyticsSetupFormat::turnOffNote(setup);
        // The note opens with the full recheck text, so both places tell the user the same thing
        // about timing.
        QVERIFY(note.startsWith(recheck + QStringLiteral(" Your data is kept, so turning it back on")));
        QVERIFY(note.endsWith(QStringLiteral("Feedback for this app is not affected.")));
    }

    void revenueTexts_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("instructionsStart");
        QTest::addColumn<QString>("codeName");  // a name shown as code in the instructions
        QTest::newRow("revenuecat") << QStringLiteral("revenuecat") << QStringLiteral("RevenueCat")
                                    << QStringLiteral("In RevenueCat: Project settings, Integrations, Webhooks") << QStringLiteral("`quenmoor_install_id`");
        QTest::newRow("adapty") << QStringLiteral("adapty") << QStringLiteral("Adapty")
                                << QStringLiteral("In Adapty: App settings, Integrations, Webhook.") << QStringLiteral("`quenmoor_install_id`");
        QTest::newRow("apple") << QStringLiteral("apple") << QStringLiteral("App Store Server Notifications")
                               << QStringLiteral("In App Store Connect: your app, App Information") << QStringLiteral("`appAccountToken`");
        // Stripe has a display name but no instructions, so a known name does not imply there is
        // text to show.
        QTest::newRow("stripe") << QStringLiteral("stripe") << QStringLiteral("Stripe") << QString() << QString();
        // A code without a name of its own is shown as it came, not as an empty label.
        QTest::newRow("unknown code") << QStringLiteral("paddle") << QStringLiteral("paddle") << QString() << QString();
        // Codes are matched with their case, so "Apple" is treated as unknown and gets no App
        // Store text.
        QTest::newRow("code in another case") << QStringLiteral("Apple") << QStringLiteral("Apple") << QString() << QString();
    }
    void revenueTexts()
    {
        QFETCH(QString, provider);
        QFETCH(QString, name);
        QFETCH(QString, instructionsStart);
        QFETCH(QString, codeName);
        QCOMPARE(AnalyticsSetupFormat::revenueProviderName(provider), name);
        const QString instructions = AnalyticsSetupFormat::revenueInstructions(provider);
        QVERIFY(instructions.startsWith(instructionsStart));
        // Needed for the rows with empty columns: `startsWith` and `contains` are both true for an
        // empty string, so only this line proves that there are no instructions.
        QCOMPARE(instructions.isEmpty(), instructionsStart.isEmpty());
        QVERIFY(instructions.contains(codeName));
    }

    void revenueStatuses()
    {
        // An unknown status in an answer is read as `off`, so this is also the text shown for it.
        QCOMPARE(AnalyticsSetupFormat::revenueStatusText(AnalyticsRevenueStatus::off), QStringLiteral("Not connected"));
        QCOMPARE(AnalyticsSetupFormat::revenueStatusText(AnalyticsRevenueStatus::waiting), QStringLiteral("Waiting for the first event"));
        QCOMPARE(AnalyticsSetupFormat::revenueStatusText(AnalyticsRevenueStatus::ok), QStringLiteral("Working"));
        QCOMPARE(AnalyticsSetupFormat::revenueStatusText(AnalyticsRevenueStatus::error), QStringLiteral("Failing"));
    }
};

// No application object is created, so a test added here must not need an event loop.
QTEST_APPLESS_MAIN(TestSetupFormat)
#include "tst_setup_format.moc"
