// Which links of the configuration page open what: only our own in-app places and web addresses.
#include "analytics/setup/page/AnalyticsSetupLinks.h"

#include <QTest>

// Sorts links into an in-app place, a browser address or nothing, and checks a narrower helper
// that yields a web address or no value. The rows in route_data() pair a link with its expected
// kind and detail, and route() runs once for each row. The kind travels as an int, so the enum
// needs no registration with Qt's type system to serve as a column.
class TestSetupLinks : public QObject {
    Q_OBJECT
private slots:
    void route_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");  // the place, or the address
        using K = AnalyticsSetupLinks::Target::Kind;
        QTest::newRow("in app") << QStringLiteral("quenmoor-setup://feedback") << int(K::inApp) << QStringLiteral("feedback");
        QTest::newRow("web") << QStringLiteral("https://quenmoor.test/privacy") << int(K::browser) << QStringLiteral("https://quenmoor.test/privacy");
        // The scheme is written in capitals, yet the expected address has it in lower case,
        // because QUrl normalizes the scheme while parsing.
        QTest::newRow("plain http") << QStringLiteral("HTTP://example.test/a") << int(K::browser) << QStringLiteral("http://example.test/a");
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd") << int(K::none) << QString();
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << int(K::none) << QString();
        QTest::newRow("other handler") << QStringLiteral("ms-settings:privacy") << int(K::none) << QString();
        // The scheme passes here but the host is empty, so a check of the scheme alone would
        // wrongly open it.
        QTest::newRow("no host") << QStringLiteral("https:///path") << int(K::none) << QString();
        QTest::newRow("in app without place") << QStringLiteral("quenmoor-setup:") << int(K::none) << QString();
        QTest::newRow("empty") << QString() << int(K::none) << QString();
    }
    void route()
    {
        QFETCH(QString, link);
        QFETCH(int, kind);
        QFETCH(QString, detail);
        const auto target = AnalyticsSetupLinks::route(link);
        QCOMPARE(int(target.kind), kind);
        // Only the member that belongs to the kind is compared; for none the detail column is not
        // read.
        if (target.kind == AnalyticsSetupLinks::Target::Kind::inApp)
            QCOMPARE(target.place, detail);
        if (target.kind == AnalyticsSetupLinks::Target::Kind::browser)
            QCOMPARE(target.url.toString(), detail);
    }

    void privacyNoteLinksOnlyWebAddresses()
    {
        QCOMPARE(AnalyticsSetupLinks::privacyLink(QStringLiteral("https://quenmoor.test/privacy")), QUrl(QStringLiteral("https://quenmoor.test/privacy")));
        QVERIFY(!AnalyticsSetupLinks::privacyLink(QStringLiteral("file:///etc/passwd")));
        // route() accepts this same link as an in-app place, so the two functions must not share
        // one list of schemes.
        QVERIFY(!AnalyticsSetupLinks::privacyLink(QStringLiteral("quenmoor-setup://feedback")));
        QVERIFY(!AnalyticsSetupLinks::privacyLink(QStringLiteral("not a link")));
    }
};

QTEST_MAIN(TestSetupLinks)
#include "tst_setup_links.moc"
