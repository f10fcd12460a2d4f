// The sheets the app page opens, offscreen against the stand-in server: the rank trend from the
// Keywords tab with the keyword's positions kept on this computer and the listing changes it
// marks, the ranking apps in the keyword's own storefront, the opportunities sheet whose "Add"
// tracks the term; gallery PNGs of the Competitors tab and of each sheet, light and dark.
#include "AppDetailPageFixture.h"
#include "appdetail/competitors/CompetitorsTab.h"
#include "appdetail/keywords/KeywordsTab.h"
#include "appdetail/sheets/AddCompetitorSheet.h"
#include "appdetail/sheets/DetailSheets.h"
#include "appdetail/sheets/OpportunitiesSheet.h"
#include "appdetail/sheets/RankTrendSheet.h"
#include "appdetail/sheets/RankingAppsSheet.h"
#include "history/HistoryWriter.h"
#include "keywords/research/PopularityTrendViews.h"
#include "platform/Clock.h"
#include "support/DrawnContrast.h"
#include "support/DrawnDividers.h"
#include "support/DrawnText.h"
#include "support/LayoutCheck.h"
#include "ui/RankingAppsList.h"
#include "ui/Theme.h"
#include "ui/charts/RankTrendChart.h"
#include "ui/controls/KitPaint.h"

#include <QStackedWidget>
#include <QtTest>

using testsupport::run;
using namespace appdetail;

namespace {
// The page with its sheets, which open as its children.
struct DetailSheetsPage : ShownAppPage {
    // The base constructor has already shown and loaded the page, so the accessors below can use
    // the detail at once. No store URL is passed.
    DetailSheetsPage(const QStringList &keywords, const QString &platform = QStringLiteral("ios")) : ShownAppPage(keywords, {}, platform) {}
    AppDetailViewModel &model() { return page->model(); }
    // Gives a reference into the model's current detail, so a test that reloads or changes the
    // model copies the row first. The index must be within the loaded keywords.
    const TrackedKeywordRow &keyword(int i) { return model().detail()->keywords.at(i); }
    // Searches the page's whole object tree. A closed sheet is still found until it has really
    // been deleted, which is why tests wait for that before they count again.
    template <class Sheet>
    QList<Sheet *> sheets() { return page->findChildren<Sheet *>(); }
};

// An event at 08:00 UTC on the day, so "2026-11-02" becomes "2026-11-02T08:00:00Z"; the change
// list is left empty because only the date matters here.
ChangeEvent changeOn(const QString &day)
{
    return ChangeEvent{day + QStringLiteral("T08:00:00Z"), {}};
}

// Checks the widget before saving its picture, so a broken layout leaves no new image. The file is
// named after the appearance, for example "rank-trend-sheet-live-dark.png". A failed check returns
// from this helper only: the test is marked failed, but its caller carries on.
void saveGrab(QWidget *w, const QString &name, bool dark)
{
    const QString dir = testsupport::artifactsDir(QStringLiteral("appdetail"));
    QM_VERIFY_LAYOUT(w);
    // Its dividers are drawn in the divider colour (the add-competitor sheet drew them in the
    // text colour).
    const QStringList off = testsupport::dividersOffTheHairline(w);
    QVERIFY2(off.isEmpty(), qPrintable(name + QStringLiteral(": ") + off.join(QStringLiteral("; "))));
    QVERIFY(w->grab().save(dir + QLatin1Char('/') + name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"))));
}
} // namespace

// Most tests start from a loaded page, emit a signal of its Keywords tab and look for the sheet
// among the page's children, which covers the wiring between tab, page and sheet. Others call the
// open functions directly to pass in a history writer of their own.
class DetailSheetsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Both names must be set before the first QSettings, which uses them to find its storage;
        // clear() then wipes only this test's settings.
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_appdetail_detail_sheets"));
        QSettings().clear();
        registerAppFonts();
        kit::setInstantMotionForTesting(true);
    }

    void rankTrendOpensFromTheKeywordsTab()
    {
        DetailSheetsPage p({QStringLiteral("habit"), QStringLiteral("planner")});
        const TrackedKeywordRow row = p.keyword(1);
        // The signal is emitted directly, so the test does not depend on how the table offers the
        // action.
        emit p.page->keywordsTab()->rankTrendRequested(row.id);
        QCOMPARE(p.sheets<RankTrendSheet>().size(), 1);
        // A QPointer turns null when its object is deleted, which is how the test sees that
        // closing the sheet deletes it.
        QPointer<RankTrendSheet> sheet = p.sheets<RankTrendSheet>().first();
        QVERIFY(sheet->isVisible());
        // The chart has one point for each of 30 days, although the app was only just tracked.
        QCOMPARE(sheet->chartPoints().size(), 30);
        QM_VERIFY_LAYOUT(sheet.data());
        // Closing deletes it.
        sheet->close();
        QTRY_VERIFY(!sheet);
        emit p.page->keywordsTab()->rankTrendRequested(-1);  // a keyword the page does not have
        QVERIFY(p.sheets<RankTrendSheet>().isEmpty());
    }

    void popularityHistoryOpensFromTheKeywordsTab()
    {
        DetailSheetsPage p({QStringLiteral("habit"), QStringLiteral("planner")});
        const TrackedKeywordRow row = p.keyword(0);
        emit p.page->keywordsTab()->popularityTrendRequested(row.id);
        QCOMPARE(p.sheets<PopularityTrendSheet>().size(), 1);
        QPointer<PopularityTrendSheet> sheet = p.sheets<PopularityTrendSheet>().first();
        QVERIFY(sheet->isVisible());
        // The page owns the sheet, so the sheet cannot outlive the model it was opened for.
        QVERIFY(sheet->parentWidget() == p.page.get());
        QM_VERIFY_LAYOUT(sheet.data());
        sheet->close();
        QTRY_VERIFY(!sheet);
        // An id no keyword has must open nothing, just as for the rank trend.
        emit p.page->keywordsTab()->popularityTrendRequested(-1);
        QVERIFY(p.sheets<PopularityTrendSheet>().isEmpty());
    }

    // The popularity history's chart draws its weeks (and every other text) at 4.5:1 as drawn, on
    // the sheet, in both appearances (the rank trend's chart is measured with every chart of the
    // kit: tests/ui/charts).
    void popularityHistoryWeeksReadAsDrawn()
    {
        DetailSheetsPage p({QStringLiteral("habit"), QStringLiteral("planner")});
        for (const bool dark : {false, true}) {
            // The appearance is set before the sheet opens, so everything in it is drawn in that
            // appearance from the start.
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            emit p.page->keywordsTab()->popularityTrendRequested(p.keyword(0).id);
            QCOMPARE(p.sheets<PopularityTrendSheet>().size(), 1);
            QPointer<PopularityTrendSheet> sheet = p.sheets<PopularityTrendSheet>().first();
            // Contrast is measured on what is drawn, so the window has to be on screen first.
            QVERIFY(QTest::qWaitForWindowExposed(sheet));
            const QList<ChartWidget *> charts = sheet->findChildren<ChartWidget *>();
            QVERIFY(!charts.isEmpty());
            for (ChartWidget *chart : charts) {
                int measured = 0;
                const QStringList low = testsupport::lowContrastRuns(chart, &measured);
                // An empty list of low-contrast texts would also come from a chart that drew no
                // text, so at least four measured texts are required before that list counts.
                QVERIFY2(measured >= 4, qPrintable(testsupport::drawnTexts(chart).join(QLatin1Char('|'))));
                QVERIFY2(low.isEmpty(), qPrintable((dark ? QStringLiteral("dark: ") : QStringLiteral("light: ")) + low.join(QStringLiteral("; "))));
            }
            sheet->close();
            // The next pass expects exactly one sheet, so this one has to be gone first.
            QTRY_VERIFY(!sheet);
        }
        // The theme is shared by the whole process, so the tests after this one need it set back
        // to light.
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    void rankTrendShowsTheRowsLocalHistory()
    {
        DetailSheetsPage p({QStringLiteral("habit"), QStringLiteral("planner")});
        QTemporaryDir dir;
        // The writer keeps its data in a temporary folder, apart from any history already on the
        // computer.
        HistoryWriter writer(HistoryStore::Options{dir.filePath(QStringLiteral("data")), QString(), {}});
        // Positions kept on this computer that the server's history does not have.
        AppDetail kept = *p.model().detail();
        // The chart ends on the local day, so the kept points are dated with the same local clock.
        const QDate today = platform::localToday();
        for (TrackedKeywordRow &k : kept.keywords)
            k.history = {RankPoint{k.id % 50 + 101, today.addDays(-1).toString(Qt::ISODate)}, RankPoint{k.id % 50 + 100, today.toString(Qt::ISODate)}};
        // Waits until the save is done, so the sheet finds the positions when it reads them.
        run(writer.save(kept));
        const TrackedKeywordRow row = p.keyword(1);
        QPointer<RankTrendSheet> sheet = openRankTrendSheet(p.page.get(), &p.model(), row.id, &writer);
        QVERIFY(sheet);
        QVERIFY(sheet->parentWidget() == p.page.get());
        // The kept positions may arrive after the sheet has opened, so the check is repeated until
        // today's point has its value.
        QTRY_COMPARE(sheet->chart()->points().last().position, std::optional<int>(int(row.id % 50 + 100)));
        // Of the 30 points, index 29 is today and index 28 is yesterday.
        QCOMPARE(sheet->chart()->points().at(28).position, std::optional<int>(int(row.id % 50 + 101)));
        QM_VERIFY_LAYOUT(sheet.data());
        sheet->close();
        QTRY_VERIFY(!sheet);
    }

    void rankTrendMarksTheDetailsOwnChangesFirst()
    {
        AppDetail d;
        QVERIFY(rankTrendChanges(d).isEmpty());
        // The App Store part's events are used only while the detail has no list of its own. The
        // keys are the date part of each timestamp.
        d.appStore.changeEvents = QList<ChangeEvent>{changeOn(QStringLiteral("2026-11-02"))};
        QCOMPARE(rankTrendChanges(d).keys(), QStringList{QStringLiteral("2026-11-02")});
        // The detail's own list replaces the other one and is not merged with it: 2026-11-02 no
        // longer appears.
        d.changeEvents = QList<ChangeEvent>{changeOn(QStringLiteral("2026-12-01")), changeOn(QStringLiteral("2026-12-03"))};
        QStringList days = rankTrendChanges(d).keys();
        // Sorted so that the comparison does not depend on the order in which the keys come.
        days.sort();
        QCOMPARE(days, (QStringList{QStringLiteral("2026-12-01"), QStringLiteral("2026-12-03")}));
        d.changeEvents = QList<ChangeEvent>{};  // present but empty: still the detail's own
        QVERIFY(rankTrendChanges(d).isEmpty());
    }

    void rankingAppsUseTheKeywordsOwnStorefront()
    {
        DetailSheetsPage p({QStringLiteral("habit")}, QStringLiteral("android"));
        {
            // The lock is held only for this block, so it is free again when the load below asks
            // the same server for the app.
            std::lock_guard guard(p.env.api().lock());
            // The fixture added "habit" for the US storefront; this one belongs to Germany, so a
            // sheet using the wrong keyword's country would show. The quotes inside the term test
            // the title.
            standin::addTrackedKeywords(p.env.api(), p.appId, {QStringLiteral("\"daily\" planner")}, QStringLiteral("de"));
        }
        // The keyword was added behind the model's back, so the model has to load again to know
        // it.
        run(p.model().load());
        const TrackedKeywordRow row = p.keyword(1);
        QCOMPARE(row.country, QStringLiteral("de"));
        emit p.page->keywordsTab()->rankingAppsRequested(row.id);
        QCOMPARE(p.sheets<RankingAppsSheet>().size(), 1);
        RankingAppsSheet *sheet = p.sheets<RankingAppsSheet>().first();
        // The title puts curly quotes around the term and leaves the straight quotes inside it as
        // they are.
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Apps ranking for “\"daily\" planner”"));
        const RankingAppsListModel *list = sheet->list()->model();
        QCOMPARE(list->country(), QStringLiteral("de"));
        QCOMPARE(list->term(), row.term);
        QCOMPARE(list->platform(), StorePlatform::android);
        // It starts from the apps the last check saw, or pages them in from the stand-in.
        const QList<CompetitorApp> initial = row.appsInRanking.value_or(QList<CompetitorApp>{});
        if (initial.isEmpty())
            QTRY_VERIFY(list->loadedLive());
        else
            QCOMPARE(list->apps().size(), initial.size());
        QVERIFY(!list->apps().isEmpty());
        QM_VERIFY_LAYOUT(sheet);
        sheet->close();
    }

    void opportunitiesAddTracksTheTerm()
    {
        DetailSheetsPage p({QStringLiteral("planner")});
        // The gap holds the terms competitors rank for: the app tracks one.
        {
            std::lock_guard guard(p.env.api().lock());
            // Written straight into the database, since a gap needs at least one competitor and
            // the fixture adds none.
            p.env.api().db().exec(QStringLiteral("INSERT INTO tracked_competitors (app_id, platform, store_id, name) VALUES (?, 'ios', '900000001', 'Rival Planner')"),
                                  {p.appId});
        }
        run(p.model().load());
        // Copied, because adding a term below changes the model's own list and the sheet is
        // compared with the gap as it was when opened.
        const QList<GapRow> gap = p.model().detail()->gap;
        QVERIFY(!gap.isEmpty());
        for (const GapRow &g : gap)
            QVERIFY(g.term != QStringLiteral("planner"));  // tracked terms are no gap
        emit p.page->keywordsTab()->opportunitiesRequested();
        QCOMPARE(p.sheets<OpportunitiesSheet>().size(), 1);
        OpportunitiesSheet *sheet = p.sheets<OpportunitiesSheet>().first();
        QCOMPARE(sheet->tableModel().gap(), gap);
        QM_VERIFY_LAYOUT(sheet);
        // Taken from the rows as the table shows them, which need not be in the order of the gap
        // list.
        const QString term = sheet->tableModel().visibleRows().first().term;
        sheet->addTerm(term);
        // "planner" and the added term make two.
        QTRY_COMPARE(p.env.keywordCount(p.appId), 2);
        // The server can have the keyword before the model has finished taking in the answer, so
        // the detail is read only once the model is idle.
        QTRY_VERIFY(!p.model().isMutating());
        bool stillGap = false;
        for (const GapRow &g : p.model().detail()->gap)
            stillGap = stillGap || g.term == term;
        QVERIFY(!stillGap);
        // The open sheet keeps the row, marked added.
        QVERIFY(sheet->tableModel().isAdded(term));
        // The row count still matches the earlier copy, although the model's gap has lost the
        // term; the sheet does not drop rows while the user works through them.
        QCOMPARE(sheet->tableModel().rowCount(), gap.size());
        QM_VERIFY_LAYOUT(sheet);
        sheet->close();
    }

    void gallery()
    {
        DetailSheetsPage p({QStringLiteral("habit"), QStringLiteral("planner"), QStringLiteral("focus"), QStringLiteral("sleep"), QStringLiteral("notes"),
                QStringLiteral("todo")});
        // The rank trend shows the keyword with the most ranked days.
        const auto rankedDays = [](const TrackedKeywordRow &k) {
            return std::count_if(k.history.cbegin(), k.history.cend(), [](const RankPoint &r) { return r.position.has_value(); });
        };
        const QList<TrackedKeywordRow> &keywords = p.model().detail()->keywords;
        // With equal counts the first keyword wins. Only the id is kept, because adding
        // competitors below can replace the list that the reference points into.
        const qint64 charted = std::max_element(keywords.cbegin(), keywords.cend(), [&](const auto &a, const auto &b) { return rankedDays(a) < rankedDays(b); })->id;
        const QList<CompetitorApp> found = run(p.model().searchCompetitors(QStringLiteral("habit")));
        QVERIFY(found.size() >= 2);
        for (int i = 0; i < 2; ++i)
            if (const auto ref = resultRef(found.at(i), StorePlatform::ios))
                run(p.model().addCompetitor(ref->platform, ref->storeId));
        QVERIFY(!p.model().detail()->competitors.isEmpty());
        QTemporaryDir dir;
        // Nothing is saved to this writer, so the trend pictures show the server's positions
        // alone.
        HistoryWriter writer(HistoryStore::Options{dir.filePath(QStringLiteral("data")), QString(), {}});

        for (bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            p.page->selectTab(DetailTab::competitors);
            // Lets the tab change and the new appearance take effect before the picture is taken.
            QCoreApplication::processEvents();
            saveGrab(p.page.get(), QStringLiteral("competitors-tab"), dark);

            auto *add = new AddCompetitorSheet(&p.model(), p.page.get());
            add->open();
            // Reuses the results found earlier, so both appearances show the same list, with the
            // competitors already added among them.
            add->showResults(found);
            QVERIFY(QTest::qWaitForWindowExposed(add));
            saveGrab(add, QStringLiteral("add-competitor-sheet"), dark);
            add->close();

            QPointer<OpportunitiesSheet> opportunities = openOpportunitiesSheet(p.page.get(), &p.model());
            QVERIFY(QTest::qWaitForWindowExposed(opportunities));
            saveGrab(opportunities, QStringLiteral("opportunities-sheet-live"), dark);
            opportunities->close();

            QPointer<RankingAppsSheet> ranking = openRankingAppsSheet(p.page.get(), &p.model(), p.keyword(0).id);
            QVERIFY(QTest::qWaitForWindowExposed(ranking));
            // The app list can be paged in from the server, and icons start loading only once
            // there are rows, so the rows are awaited before the icons.
            QTRY_VERIFY(!ranking->list()->model()->apps().isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(IconImageCache::shared().loadsUnderWay(), 0, 30000);  // icons from the stand-in, on a busy machine too
            saveGrab(ranking, QStringLiteral("ranking-apps-sheet"), dark);
            ranking->close();

            QPointer<RankTrendSheet> trend = openRankTrendSheet(p.page.get(), &p.model(), charted, &writer);
            QVERIFY(QTest::qWaitForWindowExposed(trend));
            saveGrab(trend, QStringLiteral("rank-trend-sheet-live"), dark);
            trend->close();
        }
        // Puts the shared theme back to light for whatever runs next in this process.
        p.page->selectTab(DetailTab::keywords);
        Theme::shared().setAppearance(Theme::Appearance::light);
    }
};

QTEST_MAIN(DetailSheetsTest)
#include "tst_detail_sheets.moc"
#include "ui/IconImageCache.h"
