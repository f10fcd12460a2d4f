// The reverse lookup screen and its ranking keyword table on screen: a pending lookup taken once,
// the selected app's panel, the table's displays (placeholder, rows, empty state with Deepen), the
// selection toolbar and its texts, the app page's tab without manual deepening, and screenshots.
#include "ReverseFixtures.h"
#include "ReverseTestKit.h"
#include "app/AppRouter.h"
#include "apps/AppPickerSheet.h"
#include "reverselookup/ReverseResultRow.h"
#include "support/LayoutCheck.h"
#include "ui/AppIconView.h"
#include "reverselookup/RankingKeywordsTab.h"
#include "reverselookup/ReverseKeywordTable.h"
#include "keywords/research/PopularityTrendViews.h"
#include "reverselookup/ReverseLookupView.h"
#include "support/LayoutCheck.h"
#include "support/AppearanceShots.h"
#include "ui/Theme.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FilterPill.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QClipboard>
#include <QSettings>
#include <QLineEdit>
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
        seed.name = QStringLiteral("Pomelo Timer");
        router.setPendingReverseLookup(PendingReverseLookup{{StorePlatform::android, QStringLiteral("com.pomelo.pomelotimer10")}, QStringLiteral("gb"), seed});
        view.show();
        QVERIFY(env.waitUntil([&] { return !router.pendingReverseLookup() && model.store().ranking().has_value(); }));
        QCOMPARE(model.platform(), StorePlatform::android);
        QCOMPARE(model.store().ranking()->country, QStringLiteral("gb"));
        ReverseKeywordTable *table = view.table();
        QCOMPARE(table->display(), ReverseKeywordTable::Display::rows);
        QVERIFY(table->offersDeepen());
        QM_VERIFY_LAYOUT(&view);
        // Selection toolbar.
        table->model().toggle(table->model().sortedRows().at(0).keywordId);
        table->model().toggle(table->model().sortedRows().at(2).keywordId);
        QVERIFY(table->toolbar()->isVisible());
        QCOMPARE(table->saveListMessage(), QStringLiteral("Saves the 2 selected keywords as a new GB Google Play list."));
        QCOMPARE(table->addToAppDescription(), QStringLiteral("Track 2 keywords in the GB storefront on the Google Play app you pick."));

        QVERIFY(testsupport::saveInBothAppearances(view, QStringLiteral("reverse-lookup")));

        // Save as a list, then the table's status line.
        testsupport::run(table->saveList(QStringLiteral("Rivals")));
        QCOMPARE(table->statusMessage(), QStringLiteral("Saved the list \u201CRivals\u201D with 2 keywords."));
        QVERIFY(table->model().selection().isEmpty());
        QM_VERIFY_LAYOUT(&view);
    }

    // The page sits on the theme's page background in both appearances and with "System" (whose
    // platform palette has a window colour of its own), around its column and below its content
    // alike, and follows a switch made while it is open.
    void pageBackgroundInBothAppearances()
    {
        ReverseEnv env;
        AppRouter router;
        ReverseLookupViewModel model(&env.client, &env.auth, &env.clock);
        const Theme::Appearance before = Theme::shared().appearance();
        Theme::shared().setAppearance(Theme::Appearance::system);
        ReverseLookupView view(model, &router);
        view.resize(1300, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QM_VERIFY_LAYOUT(&view);
        using A = Theme::Appearance;
        for (const A appearance : {A::system, A::dark, A::light, A::system}) {
            Theme::shared().setAppearance(appearance);
            const bool dark = Theme::shared().isDark();
            QCoreApplication::processEvents();
            const QImage shot = view.grab().toImage();
            const qreal dpr = shot.devicePixelRatio();
            const QColor page = Theme::pageBackground();
            // Beside the centred column, and in the empty room under the content.
            for (const QPoint at : {QPoint(4, view.height() / 2), QPoint(view.width() / 2, view.height() - 4)})
                QVERIFY2(shot.pixelColor(int(at.x() * dpr), int(at.y() * dpr)).rgb() == page.rgb(),
                         qPrintable(QStringLiteral("%1 at %2,%3: %4, not %5")
                                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                        .arg(at.x())
                                        .arg(at.y())
                                        .arg(shot.pixelColor(int(at.x() * dpr), int(at.y() * dpr)).name(), page.name())));
        }
        Theme::shared().setAppearance(before);
    }

    // A lookup handed over while another app is shown asks only for the new app: the storefront
    // and the app change in one step, so the app shown before is never looked up in the new
    // storefront (whose late failure would show over the new rows).
    void pendingLookupAsksOnlyForTheNewApp()
    {
        ReverseEnv env;
        AppRouter router;
        ReverseLookupViewModel model(&env.client, &env.auth, &env.clock);
        ReverseLookupView view(model, &router);
        view.resize(1200, 1000);
        view.show();
        const StoreAppRef before{StorePlatform::ios, QStringLiteral("314159")};
        model.lookup(before, QStringLiteral("us"), std::nullopt);
        QVERIFY(env.waitUntil([&] { return model.store().ranking().has_value(); }));
        QM_VERIFY_LAYOUT(&view);
        QList<ReverseRankingRequest> asked;
        connect(&model.store(), &ReverseRankingStore::changed, this, [&] {
            if (model.store().request() && (asked.isEmpty() || asked.last() != *model.store().request()))
                asked.append(*model.store().request());
        });
        const StoreAppRef after{StorePlatform::android, QStringLiteral("com.lumen.photo")};
        router.setPendingReverseLookup(PendingReverseLookup{after, QStringLiteral("gb"), std::nullopt});
        QVERIFY(env.waitUntil([&] { return !router.pendingReverseLookup() && model.store().ranking() && model.store().ranking()->country == QStringLiteral("gb"); }));
        disconnect(&model.store(), nullptr, this, nullptr);
        QCOMPARE(view.country(), QStringLiteral("gb"));
        QCOMPARE(model.selectedApp(), std::optional(after));
        QVERIFY(!asked.isEmpty());
        for (const ReverseRankingRequest &r : asked)
            QCOMPARE(r.storeApp(), std::optional(after));
        QVERIFY(!model.errorMessage());
        QM_VERIFY_LAYOUT(&view);
        QVERIFY(view.grab().save(testsupport::artifactsDir(QStringLiteral("reverselookup")) + QStringLiteral("/pending-lookup-new-app.png")));
    }

    // The popularity history sheet opens from a row's trend sparkline (at least two weekly values,
    // full width only), on its 90-day range, without touching the selection.
    void trendSheetOpensFromTheSparkline_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("opens");
        QTest::newRow("three weeks, full width") << 1200 << QStringLiteral("photo editor") << true;
        QTest::newRow("one week") << 1200 << QStringLiteral("collage") << false;
        QTest::newRow("no trend") << 1200 << QStringLiteral("retro") << false;
        QTest::newRow("compact table") << 900 << QStringLiteral("photo editor") << false;
    }

    void trendSheetOpensFromTheSparkline()
    {
        QFETCH(int, width);
        QFETCH(QString, term);
        QFETCH(bool, opens);
        ReverseEnv env;
        env.forceJson(QStringLiteral("GET"), QStringLiteral("reverse-lookup"), lookupWithTrends);
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        QWidget window;
        ReverseKeywordTable table(&store, true, &env.client, &window);
        window.resize(width, 700);
        table.resize(width, 700);
        window.show();
        testsupport::run(store.show(ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("5")}, QStringLiteral("us"))));
        QCOMPARE(table.display(), ReverseKeywordTable::Display::rows);
        QTRY_COMPARE(table.view()->isCompact(), width < 960);
        QM_VERIFY_LAYOUT(&window);
        const QList<ReverseKeywordRow> &rows = table.model().sortedRows();
        const int row = int(std::find_if(rows.cbegin(), rows.cend(), [&](const ReverseKeywordRow &r) { return r.term == term; }) - rows.cbegin());
        QVERIFY(row < rows.size());
        const QModelIndex cell = table.model().index(row, ReverseKeywordTableModel::popularityColumn);
        const QRect spark = table.view()->trendRect(row);
        QCOMPARE(!spark.isEmpty(), opens);
        // Click where the sparkline is drawn (or would be): the cell's trailing 48 points.
        const QRect visual = table.view()->visualRect(cell);
        const QPoint at = opens ? spark.center() : QPoint(visual.right() - 20, visual.center().y());
        QTest::mouseClick(table.view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(table.trendSheet() != nullptr, opens);
        QVERIFY(table.model().selection().isEmpty());
        if (opens) {
            QCOMPARE(table.trendSheet()->range(), PopularityTrendRange::d90);
            QCOMPARE(table.trendSheet()->chart()->data().size(), 3);
            QM_VERIFY_LAYOUT(table.trendSheet());
            table.trendSheet()->close();
            QTRY_VERIFY(!table.trendSheet());
        }
    }

    // "Copied" holds for 2 s on the store's clock; each copy sleeps on its own, so the earliest
    // pending one ends the confirmation.
    void copiedConfirmationEndsWithTheEarliestCopy()
    {
        ReverseEnv env;
        env.forceJson(QStringLiteral("GET"), QStringLiteral("reverse-lookup"), lookupWithTrends);
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        ReverseKeywordTable table(&store, true, &env.client);
        testsupport::run(store.show(ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("5")}, QStringLiteral("us"))));
        table.model().headerClicked(ReverseKeywordSortField::term);
        for (const ReverseKeywordRow &r : table.model().sortedRows())
            table.model().toggle(r.keywordId);
        table.copySelection();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("collage, photo editor, retro"));
        QVERIFY(table.isShowingCopied());
        env.clock.advance(1500);
        QVERIFY(table.isShowingCopied());
        table.copySelection();
        env.clock.advance(499);
        QVERIFY(table.isShowingCopied());
        env.clock.advance(1);  // two seconds after the first copy
        QVERIFY(!table.isShowingCopied());
        table.copySelection();
        env.clock.advance(2000);
        QVERIFY(!table.isShowingCopied());
    }

    // Before the first search the page holds a hint, as the research page does, not a blank
    // space; it goes with the first search.
    void hintBeforeTheFirstSearch()
    {
        ReverseEnv env;
        AppRouter router;
        ReverseLookupViewModel model(&env.client, &env.auth, &env.clock);
        ReverseLookupView view(model, &router);
        view.resize(1100, 760);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto hint = [&view]() -> QWidget * {
            for (QWidget *w : view.findChildren<QWidget *>(QStringLiteral("emptyState")))
                if (w->isVisible())
                    return w;
            return nullptr;
        };
        QVERIFY(env.waitUntil([&] { return hint() != nullptr; }));
        QStringList texts;
        for (const QLabel *label : hint()->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("Search for an app to begin")), qPrintable(texts.join(QLatin1Char('|'))));
        QM_VERIFY_LAYOUT(&view);
        QVERIFY(testsupport::saveInBothAppearances(view, QStringLiteral("reverse-lookup-start")));
        model.setQuery(QStringLiteral("photo"));
        testsupport::run(model.search(view.country()));
        QVERIFY(env.waitUntil([&] { return hint() == nullptr; }));
        QM_VERIFY_LAYOUT(&view);
    }

    // Search results show each app's icon, loaded from its http address on the stand-in server,
    // and picking one selects it.
    void searchResultsShowIcons()
    {
        ReverseEnv env;
        AppRouter router;
        ReverseLookupViewModel model(&env.client, &env.auth, &env.clock);
        ReverseLookupView view(model, &router);
        view.resize(1100, 900);
        view.show();
        model.setQuery(QStringLiteral("photo"));
        testsupport::run(model.search(view.country()));
        QVERIFY(!model.searchResults().isEmpty());
        QM_VERIFY_LAYOUT(&view);
        // The results card is rebuilt as the model changes: always take the row on screen.
        const auto firstRow = [&view]() -> ReverseResultRow * {
            for (ReverseResultRow *row : view.findChildren<ReverseResultRow *>(QStringLiteral("result0")))
                if (row->isVisible())
                    return row;
            return nullptr;
        };
        QVERIFY(env.waitUntil([&] { return firstRow() != nullptr; }));  // new rows show on the next pass of the loop
        const QString icon = firstRow()->icon()->urlString().value_or(QString());
        QCOMPARE(icon, model.searchResults().at(0).iconUrl.value_or(QString()));
        QVERIFY(icon.startsWith(QStringLiteral("http://")));
        QVERIFY(env.waitUntil([&] { return firstRow() && firstRow()->icon()->hasImage(); }));
        QM_VERIFY_LAYOUT(&view);
        QVERIFY(view.grab().save(testsupport::artifactsDir(QStringLiteral("screens")) + QStringLiteral("/reverse-lookup-results-light.png")));
        firstRow()->click();
        QVERIFY(model.selectedApp().has_value());
        QM_VERIFY_LAYOUT(&view);
    }

    // The walk-through of a looked-up app that is still deepening: the banner, then the add-to-app
    // picker and the save-as-list alert for two selected keywords; screenshots in light and dark.
    void deepeningPickerAndAlertOnScreen()
    {
        ReverseEnv env;
        env.addApp(QStringLiteral("900"));
        env.forceJson(QStringLiteral("GET"), QStringLiteral("reverse-lookup"), lookupDeepening, 50);
        AppRouter router;
        ReverseLookupViewModel model(&env.client, &env.auth, &env.clock);
        ReverseLookupView view(model, &router);
        view.resize(1200, 1000);
        router.setPendingReverseLookup(PendingReverseLookup{{StorePlatform::ios, QStringLiteral("5")}, QStringLiteral("us"), std::nullopt});
        view.show();
        QVERIFY(env.waitUntil([&] { return model.store().ranking().has_value(); }));
        ReverseKeywordTable *table = view.table();
        QVERIFY(table->showsBanner());
        QVERIFY(!table->offersDeepen());

        QVERIFY(testsupport::saveInBothAppearances(view, QStringLiteral("reverse-lookup-deepening")));

        table->model().toggle(1);
        table->model().toggle(3);
        table->openAddToApp();
        auto *picker = view.window()->findChild<AppPickerSheet *>();
        QVERIFY(picker);
        QVERIFY(env.waitUntil([&] { return !picker->isLoading(); }));
        QCOMPARE(picker->model()->rowCount(), 1);
        QVERIFY(testsupport::saveInBothAppearances(*picker, QStringLiteral("reverse-lookup-add-to-app")));
        // An open picker follows an appearance change (it kept the light paper before).
        Theme::shared().setAppearance(Theme::Appearance::dark);
        QCOMPARE(picker->palette().color(QPalette::Window), Theme::cardBackground());
        Theme::shared().setAppearance(Theme::Appearance::light);
        QCOMPARE(picker->palette().color(QPalette::Window), Theme::cardBackground());
        picker->close();
        table->openSaveList();
        QDialog *alert = nullptr;
        for (QDialog *d : view.window()->findChildren<QDialog *>())
            if (d->isVisible() && d->windowTitle() == QStringLiteral("Save as keyword list"))
                alert = d;
        QVERIFY(alert);
        // Its name field is the kit's (rounded, ringed), not a square framed line edit.
        QVERIFY(alert->findChild<QLineEdit *>());
        QVERIFY(qobject_cast<KitTextFieldBase *>(alert->findChild<QLineEdit *>()->parentWidget()));
        QVERIFY(testsupport::saveInBothAppearances(*alert, QStringLiteral("reverse-lookup-save-list")));
        alert->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
        QVERIFY(testsupport::saveInBothAppearances(tab, QStringLiteral("ranking-keywords-empty")));
        // The page answering from its saved copy puts the table offline, without the tab's banner.
        tab.setPageOffline(true);
        QVERIFY(tab.table()->isOffline());
        QVERIFY(!tab.findChild<OfflineBanner *>()->isVisible());
        QM_VERIFY_LAYOUT(&tab);
        tab.setPageOffline(false);
        QVERIFY(!tab.table()->isOffline());
        env.forceJson(QStringLiteral("GET"), QStringLiteral("apps/%1/ranking-keywords").arg(app), rankingGb);
        tab.pickCountry(QStringLiteral("gb"));
        QVERIFY(env.waitUntil([&] { return tab.store().ranking() && tab.store().ranking()->country == QStringLiteral("gb"); }));
        QM_VERIFY_LAYOUT(&tab);

        ReverseRankingStore lookup(&env.client, &env.auth, &env.clock);
        ReverseKeywordTable withDeepen(&lookup, true, &env.client);
        QCOMPARE(withDeepen.display(), ReverseKeywordTable::Display::placeholder);
        withDeepen.resize(1000, 600);
        withDeepen.show();
        QM_VERIFY_LAYOUT(&withDeepen);
        env.forceJson(QStringLiteral("GET"), QStringLiteral("reverse-lookup"), lookupNotFound);
        testsupport::run(lookup.show(ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("5")}, QStringLiteral("us"))));
        QCOMPARE(withDeepen.display(), ReverseKeywordTable::Display::empty);
        QVERIFY(withDeepen.offersDeepen());
        QM_VERIFY_LAYOUT(&withDeepen);
    }
};

QTEST_MAIN(TestReverseLookupScreen)
#include "tst_screen.moc"
