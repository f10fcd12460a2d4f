// The Activity page: its load against the in-process stand-in, the four panels' figures, the wide
// and narrow arrangements, the stickiness card, the screens with plain names, and its states as
// drawn (light and dark).
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsPanels.h"
#include "analytics/overview/ActivityView.h"
#include "analytics/overview/AnalyticsActivityTab.h"
#include "routes/AnalyticsStore.h"
#include "ui/PlainToolTip.h"

#include "support/LayoutCheck.h"
#include "support/AnalyticsClientEnv.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <algorithm>

#include "platform/OptionalCopies.h"

// The tests drive the page at two levels. Most pass a report decoded from fixed text straight to
// ActivityView, so figures, geometry and labels can be compared with known numbers. The last two
// build AnalyticsActivityTab on a store from ActivityEnv, where answers arrive later and each step
// has to wait for its result. This macro is paired with QM_OPTIONAL_COPIES_END after the class, so
// code added in between belongs inside the pair.
QM_OPTIONAL_COPIES_BEGIN

namespace {
struct ActivityEnv : AnalyticsClientEnv {
    // Builds a store for the user's enabled inbox with the lowest id. Tests declare the
    // environment before the store, so the store, which is given the environment's service and
    // other members, is destroyed first.
    std::unique_ptr<AnalyticsAppStore> store()
    {
        // The database belongs to the in-process server, so its lock is held while the query runs.
        std::lock_guard guard(api().lock());
        const qint64 inbox = api().db().one(QStringLiteral("SELECT id FROM analytics_inboxes WHERE user_id = ? AND enabled = 1 ORDER BY id"), {userId})
                                 ->value(QStringLiteral("id")).toLongLong();
        auto s = std::make_unique<AnalyticsAppStore>(inbox, AnalyticsPage::plain(AnalyticsPage::Kind::activity), service, index, toasts, clock, session,
                                                     AnalyticsAppStore::Options{});
        // Fixes today at 10 March 2024. The tab test counts on it: its range ends on that date and
        // its headline is for the day before.
        s->updateToday(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));
        return s;
    }
};

ActivityReport fixture(const char *text) { return AnalyticsService::decodeAnalytics<ActivityReport>(QByteArray(text)); }

// Shared by several tests, so a changed number here moves their expected texts too. It combines an
// empty first day, an unfinished last day, a previous mean session of 0, a screen named with
// markup, and a screen without a share.
const char *kReport = R"({
    "filters": {"from": "2024-03-07", "to": "2024-03-10"},
    "ignored_filters": ["did"], "screens_ignore_platform": true, "sampled": true,
    "daily": [{"date": "2024-03-07", "active": 0, "sessions": 0},
              {"date": "2024-03-08", "active": 10, "active_7d": 30, "active_28d": 40, "sessions": 15, "seconds": 1500},
              {"date": "2024-03-09", "active": 12, "active_7d": 31, "active_28d": 41, "sessions": 18, "seconds": 1900},
              {"date": "2024-03-10", "active": 3, "active_7d": 31, "active_28d": 41, "sessions": 4, "seconds": 300}],
    "headline": {"date": "2024-03-09", "dau": 12, "wau": 31, "mau": 41, "stickiness": 0.27, "sessions_per_active": 1.5,
                 "mean_session_seconds": 105, "previous": {"stickiness": 0.2, "sessions_per_active": 1.2, "mean_session_seconds": 0}},
    "screen_events": 40.5,
    "screens": [{"value": "home_screen", "events": 30, "share": 0.74, "daily": [{"date": "2024-03-08", "events": 14}, {"date": "2024-03-09", "events": 16}]},
                {"value": "<b>x</b>", "events": 10, "share": 0.25},
                {"value": "__other__", "events": 0.5}]
})";

// The height is the widget's own hint but at least 200. Events are processed once more after the
// window is exposed, so that pending layout work is done before a test reads geometry.
void showSized(QWidget &w, int width)
{
    w.resize(width, std::max(200, w.sizeHint().height()));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::processEvents();
}
} // namespace

class TestActivityView : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The theme is one shared
    // object, and the tab test leaves it dark.
    void init() { Theme::shared().setAppearance(Theme::Appearance::light); }

    void panelFigures_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("details");  // "" for no detail
        // Sessions add up to 0 + 15 + 18 + 4 = 37, and 37 / 4 = 9.25 shows as 9 a day. 1.5 against
        // 1.2 is +25%. The mean of 105 seconds reads 1m 45s and has no comparison, as the previous
        // mean is 0. The 40.5 screen events round to 41, and the grouped other screens count as
        // one of the 3.
        QTest::newRow("full") << QByteArray(kReport) << "2024-03-10" << QStringList{"37", "1.5", "1m 45s", "41"}
                              << QStringList{"9 a day", "+25% vs before", "", "3 screens"};
        // Today's row by itself gives a total but no daily average. A previous ratio of 0 allows
        // no percentage, a missing mean shows a dash, and missing screen events show as 0.
        QTest::newRow("today alone") << QByteArray(R"({"filters": {"from": "a", "to": "b"}, "daily": [{"date": "2024-03-10", "sessions": 5}],
                                                       "headline": {"sessions_per_active": 2, "previous": {"sessions_per_active": 0}}})")
                                     << "2024-03-10" << QStringList{"5", "2", "-", "0"} << QStringList{"", "", "", "0 screens"};
    }
    void panelFigures()
    {
        QFETCH(QByteArray, report);
        QFETCH(QString, today);
        QFETCH(QStringList, values);
        QFETCH(QStringList, details);
        const auto texts = ActivityView::panelTexts(AnalyticsService::decodeAnalytics<ActivityReport>(report), today);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(texts[i].value, values[i]);
            // A missing detail is turned into an empty text here, which is how the rows write "no
            // detail".
            QCOMPARE(texts[i].detail.value_or(QString()), details[i]);
        }
    }

    void wideAndNarrowArrangements()
    {
        ActivityView view(fixture(kReport), QStringLiteral("2024-03-10"));
        // 960 is the narrowest width that still counts as wide; one pixel less, further down, has
        // to switch the arrangement.
        showSized(view, 960);
        QVERIFY(view.isWide());
        // Whole-number division: 920 / 3 gives 306, so the card has a third of the width after 40
        // pixels are taken off.
        QCOMPARE(view.stickinessCard()->width(), (960 - 40) / 3);
        QCOMPARE(view.stickinessCard()->geometry().top(), view.installsCard()->geometry().top());
        QM_VERIFY_LAYOUT(&view);
        view.resize(959, view.height());
        // The resize only takes full effect once its layout events have been handled, so they are
        // delivered before the geometry is read.
        QCoreApplication::processEvents();
        QVERIFY(!view.isWide());
        // In the narrow form the stickiness card starts below the bottom edge of the installs
        // card, where before both shared one top edge.
        QVERIFY(view.stickinessCard()->geometry().top() > view.installsCard()->geometry().bottom());
    }

    void stickinessAndScreens()
    {
        ActivityView view(fixture(kReport), QStringLiteral("2024-03-10"));
        showSized(view, 1180);
        QCOMPARE(view.stickinessCard()->valueText(), QStringLiteral("27%"));
        QCOMPARE(view.stickinessCard()->previousText(), QStringLiteral("20% before"));
        // The day is the headline's date, not today, and the note after the dot comes with the
        // report's sampled flag.
        QCOMPARE(view.dayLabel()->text(), QStringLiteral("Mar 9 \u00b7 sampled, scaled up"));
        QCOMPARE(view.chart()->toggleButton(ActiveInstallsSeries::active28d)->figureText(), QStringLiteral("41"));
        QCOMPARE(view.chart()->days().size(), 2);  // the leading empty day and today are left out
        // Names as words; the raw name, markup included, as the plain tooltip.
        const auto names = view.screenBars()->nameLabels();
        QCOMPARE(names.size(), 3);
        QCOMPARE(names[0]->text(), QStringLiteral("Home screen"));
        QCOMPARE(names[1]->text(), QStringLiteral("<b>x</b>"));
        // A QLabel left on automatic format would render this name as bold text, so the plain
        // format is what keeps the markup visible.
        QCOMPARE(names[1]->textFormat(), Qt::PlainText);
        QCOMPARE(names[1]->toolTip(), plainToolTip(QStringLiteral("<b>x</b>")));
        // Tooltips also detect rich text, so the name has to be escaped there to appear as typed.
        QVERIFY(names[1]->toolTip().contains(QStringLiteral("&lt;b&gt;")));
        QCOMPARE(names[2]->text(), QStringLiteral("Other screens"));
        // Bars are measured against the largest event count and not by share: 30 / 30, 10 / 30 and
        // 0.5 / 30. That way the last screen, which has no share, still gets a bar.
        QCOMPARE(ActivityScreenBars::barFractions(fixture(kReport).screens), (QList<double>{1.0, 1.0 / 3, 0.5 / 30}));
        QM_VERIFY_LAYOUT(&view);

        // Stickiness above 1 fills the gauge; none leaves it empty.
        ActivityReport over = fixture(kReport);
        over.headline.current.stickiness = 1.4;
        over.screens.clear();
        // The report is replaced in a view already on screen, so this also checks that the screen
        // bars give way to the empty message.
        view.setReport(over, QStringLiteral("2024-03-10"));
        QCOMPARE(view.stickinessCard()->gaugeFraction(), 1.0);
        QVERIFY(view.noScreensLabel());
        QCOMPARE(view.noScreensLabel()->text(), QStringLiteral("No screen_view events in this period."));
        over.headline.current.stickiness.reset();
        over.headline.previous.stickiness.reset();
        view.setReport(over, QStringLiteral("2024-03-10"));
        QCOMPARE(view.stickinessCard()->gaugeFraction(), 0.0);
        QCOMPARE(view.stickinessCard()->valueText(), QStringLiteral("-"));
        QCOMPARE(view.stickinessCard()->previousText(), QStringLiteral("-"));
        QM_VERIFY_LAYOUT(&view);
    }

    void tabLoadsFromTheServerAndReloadsOnAFilterChange()
    {
        ActivityEnv env;
        auto store = env.store();
        QScrollArea area;
        area.setWidgetResizable(true);
        // The scroll area takes ownership in setWidget and deletes the tab. It is declared after
        // the store, so the tab is gone before the store it was given.
        auto *tab = new AnalyticsActivityTab(*store);
        area.setWidget(tab);
        area.resize(1180, 760);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QVERIFY(tab->content()->showing() == AnalyticsReportContent::Showing::placeholder);
        QM_VERIFY_LAYOUT(&area);
        // Waits for the view and for the end of the load, because the next line reads the report's
        // value directly.
        QVERIFY(env.waitUntil([&] { return tab->view() != nullptr && !tab->report()->isLoading(); }));
        const ActivityReport &r = *tab->report()->value();
        QCOMPARE(r.filters.to, QStringLiteral("2024-03-10"));
        // No filters have been set yet, so this is the default period of 30 days.
        QCOMPARE(r.daily.size(), 30);
        QVERIFY(r.headline.current.dau.value_or(0) > 0);
        // Today is still running, so the headline describes 9 March although the range ends on the
        // 10th.
        QCOMPARE(r.headline.current.date, std::optional<QString>(QStringLiteral("2024-03-09")));
        QVERIFY(!r.screens.isEmpty());
        // The screens come the most viewed first, the other screens placed by their views too.
        QVERIFY(std::any_of(r.screens.cbegin(), r.screens.cend(), [](const auto &s) { return s.value == QLatin1String("__other__"); }));
        for (qsizetype i = 1; i < r.screens.size(); ++i)
            QVERIFY(r.screens[i - 1].events >= r.screens[i].events);
        QM_VERIFY_LAYOUT(&area);
        area.grab().save(testsupport::artifactsDir(QStringLiteral("analytics")) + QStringLiteral("/activity-light.png"));

        // A period change reloads with the new range; the chart keeps the user's lines.
        tab->view()->chart()->toggle(ActiveInstallsSeries::active28d);
        AnalyticsFilterState f;
        f.period = AnalyticsPeriodChoice::days(7);
        f.platform = QStringLiteral("ios");
        store->setFilters(f);
        // The day count tells the new report from the old one with 30 days. Waiting for loading to
        // end would not be enough alone, as that could be true before the reload has started.
        QVERIFY(env.waitUntil([&] { return tab->report()->value()->daily.size() == 7 && !tab->report()->isLoading(); }));
        QVERIFY(tab->report()->value()->screensIgnorePlatform);
        QVERIFY(tab->view()->chart()->shown().contains(ActiveInstallsSeries::active28d));
        // Switches the theme under a tab that is already showing a report, so the layout check
        // covers restyled widgets and not only newly built ones.
        Theme::shared().setAppearance(Theme::Appearance::dark);
        QCoreApplication::processEvents();
        QM_VERIFY_LAYOUT(&area);
        area.grab().save(testsupport::artifactsDir(QStringLiteral("analytics")) + QStringLiteral("/activity-dark-7-days.png"));
    }

    void failureWithoutACopyShowsTheProblem()
    {
        ActivityEnv env;
        auto store = env.store();
        // Set before the tab exists, so its very first load fails and there is no earlier report
        // to show in place of the problem.
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/activity").arg(store->inboxID()), standin::Reply::error(500, QStringLiteral("Activity is resting.")));
        AnalyticsActivityTab tab(*store);
        showSized(tab, 1180);
        QVERIFY(env.waitUntil([&] { return tab.content()->showing() == AnalyticsReportContent::Showing::problem; }));
        QM_VERIFY_LAYOUT(&tab);
        // The forced error must no longer apply to this second request: the tab has to get from
        // the problem to a real view by itself.
        tab.reload();
        QVERIFY(env.waitUntil([&] { return tab.view() != nullptr; }));
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestActivityView)
#include "tst_activity_view.moc"
