// The reverse lookup screen and its ranking keyword table on screen: a pending lookup taken once,
// the selected app's panel, the table's displays (placeholder, rows, empty state with Deepen), the
// selection toolbar and its texts, the app page's tab without manual deepening, and screenshots.
#include "ReverseFixtures.h"
#include "ReverseTestKit.h"
#include "app/AppRouter.h"
#include "reverselookup/RankingKeywordsTab.h"
#include "reverselookup/ReverseKeywordTable.h"
#include "reverselookup/ReverseLookupView.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"

#include <QApplication>
#include <QSettings>
#include <QTest>

using namespace reversefixtures;

class TestReverseLookupScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_reverselookup_screen"));
        QSettings().remove(QLatin1String(ReverseLookupView::countryKey));
    }

    void texts()
    {
        QCOMPARE(ReverseLookupView::notFoundText(StorePlatform::android, QStringLiteral("de")), QStringLiteral("Not found on Google Play in DE."));
        QCOMPARE(ReverseLookupView::notFoundText(StorePlatform::mac, QStringLiteral("us")), QStringLiteral("Not found in the US Mac App Store."));
        QCOMPARE(ReverseKeywordTable::listName(QStringLiteral(" \t ")), QStringLiteral("Reverse lookup list"));
        QCOMPARE(ReverseKeywordTable::listName(QStringLiteral(" Mine ")), QStringLiteral(" Mine "));
    }

    void pendingLookupAndTable()
    {
        ReverseEnv env;
        AppRouter router;
        ReverseLookupViewModel model(&env.client, &env.auth, &env.clock);
        ReverseLookupView view(model, &router);
        QCOMPARE(view.country(), QStringLiteral("us"));
        view.resize(1200, 1000);
        ReverseLookupApp seed;
        seed.name = QStringLiteral("Lumen Photo");
        router.setPendingReverseLookup(PendingReverseLookup{{StorePlatform::android, QStringLiteral("com.lumen.photo")}, QStringLiteral("gb"), seed});
        view.show();
        QVERIFY(env.waitUntil([&] { return !router.pendingReverseLookup() && model.store().ranking().has_value(); }));
        QCOMPARE(model.platform(), StorePlatform::android);
        QCOMPARE(model.store().ranking()->country, QStringLiteral("gb"));
        ReverseKeywordTable *table = view.table();
        QCOMPARE(table->display(), ReverseKeywordTable::Display::rows);
        QVERIFY(table->offersDeepen());
        // Selection toolbar.
        table->model().toggle(table->model().sortedRows().at(0).keywordId);
        table->model().toggle(table->model().sortedRows().at(2).keywordId);
        QVERIFY(table->toolbar()->isVisible());
        QCOMPARE(table->saveListMessage(), QStringLiteral("Saves the 2 selected keywords as a new GB Google Play list."));
        QCOMPARE(table->addToAppDescription(), QStringLiteral("Track 2 keywords in the GB storefront on the Google Play app you pick."));

        const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
        for (auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
            Theme::shared().setAppearance(appearance);
            QTest::qWait(300);
            const QString suffix = appearance == Theme::Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
            QVERIFY(view.grab().save(dir + QStringLiteral("/reverse-lookup-") + suffix + QStringLiteral(".png")));
        }
        Theme::shared().setAppearance(Theme::Appearance::light);

        // Save as a list, then the table's status line.
        testsupport::run(table->saveList(QStringLiteral("Rivals")));
        QCOMPARE(table->statusMessage(), QStringLiteral("Saved the list \u201CRivals\u201D with 2 keywords."));
        QVERIFY(table->model().selection().isEmpty());
    }

    void emptyStateAndAppTab()
    {
        ReverseEnv env;
        const qint64 app = env.addApp(QStringLiteral("77"));
        env.forceJson(QStringLiteral("GET"), QStringLiteral("apps/%1/ranking-keywords").arg(app), rankingNotPending);
        RankingKeywordsTab tab(new ReverseRankingStore(&env.client, &env.auth, &env.clock), &env.client);
        tab.resize(1000, 600);
        tab.setApp(app, StoreAppRef{StorePlatform::ios, QStringLiteral("77")}, QStringLiteral("us"), {});
        tab.show();
        QVERIFY(env.waitUntil([&] { return tab.store().ranking().has_value(); }));
        QCOMPARE(tab.table()->display(), ReverseKeywordTable::Display::empty);
        QVERIFY(!tab.table()->offersDeepen());  // never on the app page
        env.forceJson(QStringLiteral("GET"), QStringLiteral("apps/%1/ranking-keywords").arg(app), rankingGb);
        tab.pickCountry(QStringLiteral("gb"));
        QVERIFY(env.waitUntil([&] { return tab.store().ranking() && tab.store().ranking()->country == QStringLiteral("gb"); }));

        ReverseRankingStore lookup(&env.client, &env.auth, &env.clock);
        ReverseKeywordTable withDeepen(&lookup, true, &env.client);
        QCOMPARE(withDeepen.display(), ReverseKeywordTable::Display::placeholder);
        env.forceJson(QStringLiteral("GET"), QStringLiteral("reverse-lookup"), lookupNotFound);
        testsupport::run(lookup.show(ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("5")}, QStringLiteral("us"))));
        QCOMPARE(withDeepen.display(), ReverseKeywordTable::Display::empty);
        QVERIFY(withDeepen.offersDeepen());
    }
};

QTEST_MAIN(TestReverseLookupScreen)
#include "tst_screen.moc"
