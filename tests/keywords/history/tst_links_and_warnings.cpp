// Where the keyword history's set-up address leads, and the used-before warnings' wording.
#include "keywords/history/KeywordHistoryLinks.h"
#include "keywords/history/UsedBeforeWarnings.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

Q_DECLARE_METATYPE(KeywordHistoryLinks::Target)

class TestHistoryLinks : public QObject {
    Q_OBJECT

private slots:
    void targets_data()
    {
        using namespace KeywordHistoryLinks;
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<Target>("target");
        const auto some = [](const char *s) { return std::optional<QString>(QString::fromUtf8(s)); };
        const auto url = [](const char *s) { return QUrl(QString::fromUtf8(s)); };
        QTest::newRow("absent") << std::optional<QString>() << Target(Integrations{});
        QTest::newRow("not a url") << some("http://exa mple.com/%zz") << Target(Integrations{});
        QTest::newRow("no scheme") << some("site.test/settings") << Target(Integrations{});
        QTest::newRow("no host") << some("https:///settings") << Target(Integrations{});
        // Only web addresses are opened: anything else falls back to the integrations page.
        QTest::newRow("file") << some("file://x/y") << Target(Integrations{});
        QTest::newRow("custom scheme") << some("myapp://site.test/settings") << Target(Integrations{});
        // A match on the site yields two values: the path with its fragment but without ?tab=2,
        // and the full address with the query kept.
        QTest::newRow("site path with fragment and query")
            << some("https://site.test/settings/integrations?tab=2#history")
            << Target(SignedIn{QStringLiteral("/settings/integrations#history"), url("https://site.test/settings/integrations?tab=2#history")});
        // The host matches the site, yet an address with no path is expected as Direct, not as
        // SignedIn with an empty path.
        QTest::newRow("site bare address") << some("https://site.test") << Target(Direct{url("https://site.test")});
        QTest::newRow("other host") << some("http://other.test/a") << Target(Direct{url("http://other.test/a")});
        QTest::newRow("host with a prefix") << some("https://www.site.test/a") << Target(Direct{url("https://www.site.test/a")});
        // QUrl lowercases the host when it parses, so host() gives site.test here too. Direct is
        // still expected, so the match has to depend on the address as written.
        QTest::newRow("host in capitals") << some("https://SITE.test/a") << Target(Direct{url("https://SITE.test/a")});
    }
    void targets()
    {
        QFETCH(std::optional<QString>, address);
        QFETCH(KeywordHistoryLinks::Target, target);
        const auto got = KeywordHistoryLinks::target(address, QUrl(QStringLiteral("https://site.test")));
        // The index goes first because its failure message shows both positions, while QVERIFY can
        // only report that the values differ.
        QCOMPARE(got.index(), target.index());
        QVERIFY(got == target);
    }

    void warningHeadlines()
    {
        PastKeywordTerm bare{QStringLiteral("photo editor")};
        // Zero versions and a present but empty removedIn must add no text, and a missing locale
        // adds no parentheses even when the flag is true.
        bare.versions = 0;
        bare.removedIn = QString();
        QCOMPARE(UsedBeforeWarnings::headline(bare, true), QStringLiteral("photo editor: used before"));
        PastKeywordTerm full{QStringLiteral("photo editor"), QStringLiteral("en-GB")};
        full.versions = 3;
        full.stints = 2;
        full.removedIn = QStringLiteral("2.4");
        full.removedDate = QStringLiteral("2024-03-03");
        QCOMPARE(UsedBeforeWarnings::headline(full, true),
                 QStringLiteral("photo editor: used before, ran in 3 versions over 2 runs, removed in 2.4 on Mar 3, 2024 (en-GB)"));
        QCOMPARE(UsedBeforeWarnings::headline(full, false),
                 QStringLiteral("photo editor: used before, ran in 3 versions over 2 runs, removed in 2.4 on Mar 3, 2024"));
        // A locale that is present but empty still prints, as (), unlike the missing one in bare.
        PastKeywordTerm emptyLocale{QStringLiteral("x"), QString()};
        QCOMPARE(UsedBeforeWarnings::headline(emptyLocale, true), QStringLiteral("x: used before ()"));
    }

    void warningRows()
    {
        PastKeywordTerm a{QStringLiteral("photo"), QStringLiteral("en-US")};
        a.retest = QStringLiteral("maybe");
        a.note = QStringLiteral("   ");
        PastKeywordTerm b{QStringLiteral("photo"), QStringLiteral("ja")};
        b.retest = QStringLiteral("skip");
        UsedBeforeWarnings view({a, b}, true);
        QCOMPARE(view.rows().size(), 2);
        // Rows keep the order of the list passed in, and the locale|term name tells apart two rows
        // for the same term.
        QCOMPARE(view.rows()[0]->objectName(), QStringLiteral("en-US|photo"));
        QCOMPARE(view.rows()[1]->objectName(), QStringLiteral("ja|photo"));
        QVERIFY(!view.rows()[0]->findChild<QLabel *>(QStringLiteral("verdict")));  // no verdict for another value
        QVERIFY(view.rows()[0]->findChild<QLabel *>(QStringLiteral("note")));       // a blank note is still shown
        QCOMPARE(view.rows()[1]->findChild<QLabel *>(QStringLiteral("verdict"))->text(),
                 QStringLiteral("You marked it: don\u2019t retest"));
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestHistoryLinks)
#include "tst_links_and_warnings.moc"
