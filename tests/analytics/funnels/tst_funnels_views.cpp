// The funnel pages as drawn: the Funnel page against the stand-in (headline, installs panel, flow
// with hover, completion chart, all numbers), the flow's own rules, the Compare page and the
// custom funnel page. Every state shown runs the layout check and is saved as a screenshot.
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/data/AnalyticsService.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "analytics/frame/AnalyticsPanels.h"
#include "analytics/data/AnalyticsMenuPill.h"
#include "analytics/funnels/ComparePage.h"
#include "analytics/funnels/CustomFunnelPage.h"
#include "analytics/funnels/FunnelFlow.h"
#include "analytics/funnels/FunnelPage.h"
#include "routes/AnalyticsStore.h"
#include "routes/AppReleases.h"

#include "support/AppearanceShots.h"
#include "support/ConfirmSheetCheck.h"
#include "support/LayoutCheck.h"
#include "support/Settle.h"
#include "support/SignedInEnv.h"

#include "ui/Formatting.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/ThemedLabel.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include "platform/OptionalCopies.h"

// Shows the funnel pages in real windows and compares what they display with the answers behind
// them. The page tests build an environment with seeded data and a fixed day, put a tab made on
// its store into a Window, wait until the tab holds the answer, and then drive the widgets through
// their own methods. Settings and filters that shape the first answer are set before the tab is
// made. Posted events are delivered before geometry is checked or a picture is taken, as layouts
// settle in the event loop. The chart, step table and flow tests need no server and use hand-made
// answers.
QM_OPTIONAL_COPIES_BEGIN

namespace {
// Members are built in the order they stand here: the index needs the service and the session, and
// the store needs all of them. Destruction runs the other way, so the store goes before the things
// it refers to.
struct FunnelsViewsEnv : SignedInEnv {
    std::shared_ptr<AnalyticsService> service = std::make_shared<LiveAnalyticsService>(client);
    AnalyticsSession session{[] {}, nullptr};
    AnalyticsIndexStore index{service, std::nullopt, session};
    AnalyticsToasts toasts;
    std::unique_ptr<AnalyticsAppStore> store;

    // Opens the store on the inbox of one seeded app and on one page. The app must be among the
    // seeded ones, and a test on another page passes that page here.
    explicit FunnelsViewsEnv(const QString &app = QStringLiteral("Trailhead"), AnalyticsPage page = AnalyticsPage::plain(AnalyticsPage::Kind::funnel))
    {
        setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        // The app's clock and the server agree on the day.
        clock.shiftWallClock(clock.now().msecsTo(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC)));
        {
            std::lock_guard guard(api().lock());
            standin::seedAnalyticsDemo(api(), userId);
        }
        // Declared outside the block, because the id is read under the lock and needed after it is
        // released.
        std::optional<qint64> inbox;
        {
            std::lock_guard guard(api().lock());
            inbox = api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = ?"),
                                   {app})->value(QStringLiteral("id")).toLongLong();
        }
        store = std::make_unique<AnalyticsAppStore>(*inbox, page, service, index, toasts, clock, session, AnalyticsAppStore::Options{});
        // The store is told the same noon as the clock, so its periods are counted from 10 March
        // 2024 and not from the day the test runs.
        store->updateToday(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));
    }
};

// Shows a page in a scrolling window of the app's size, as the frame does.
struct Window {
    QScrollArea area;
    explicit Window(QWidget *page, int width = 1180, int height = 760)
    {
        // The page follows the width of the viewport, so the width passed in decides how it wraps.
        area.setWidgetResizable(true);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area takes ownership of the page, which is why the tabs are made with new and
        // not deleted. Declare a Window after its environment: it is then destroyed first, while
        // the store the tab refers to still exists.
        area.setWidget(page);
        area.resize(width, height);
        area.show();
        exposed = QTest::qWaitForWindowExposed(&area);
        testsupport::deliverPostedEvents();
    }
    // A QVERIFY in the constructor would only leave the constructor and let the test run on, so
    // the result is kept for the test to check.
    bool exposed = false;
};

// Builds one stage of a hand-made funnel. The count follows from the share on a base of 1000, so
// 0.7 gives 700, and the id doubles as key and label.
AnalyticsFunnelStep flowStep(const QString &id, AnalyticsStageKind kind, double fromStart, std::optional<double> dropOff, bool present = true, bool optional = false)
{
    AnalyticsFunnelStep s;
    s.id = id;
    s.key = id;
    s.label = id;
    s.kind = kind;
    s.fromStart = fromStart;
    s.count = 1000 * fromStart;
    s.installs = qint64(s.count);
    s.dropOff = dropOff;
    s.present = present;
    s.optional = optional;
    if (optional)
        s.fromPrevious = 0.42;
    return s;
}
} // namespace

class TestFunnelsViews : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. Widths and line breaks are measured below, and they depend on
    // the app's fonts being there.
    void initTestCase() { registerAppFonts(); }

    // The installs panel is the first cell of the headline strip: the cells of a row share one
    // height, so no card stands beside the strip with an empty foot, and a wrapped store line
    // never leaves one word alone on its last line.
    void installsPanelIsACellOfTheHeadline_data()
    {
        // The value goes into the store downloads setting and is named from the installs' side:
        // "above" means more installs than downloads and leads to the reinstalls line, "below" to
        // the share, and "absent" to the connect link.
        QTest::addColumn<QString>("downloads");
        QTest::addColumn<int>("width");
        QTest::newRow("reinstalls, one row") << "above" << 1180;
        QTest::newRow("reinstalls, rows of two") << "above" << 900;
        QTest::newRow("share, one row") << "below" << 1180;
        QTest::newRow("connect link, one row") << "absent" << 1180;
    }
    void installsPanelIsACellOfTheHeadline()
    {
        QFETCH(QString, downloads);
        QFETCH(int, width);
        FunnelsViewsEnv env;
        // Set before the tab exists, so that the first report already has this shape.
        env.setSetting(QStringLiteral("analytics.funnel.store_downloads"), downloads);
        auto *tab = new AnalyticsFunnelTab(*env.store);
        Window window(tab, width);
        QVERIFY(window.exposed);
        // The tab has no view until its report has arrived.
        QVERIFY(env.waitUntil([&] { return tab->view() != nullptr; }));
        testsupport::deliverPostedEvents();
        FunnelInstallsPanel *installs = tab->view()->installsPanel();
        // The cast checks the structure as well: the panel must be a direct child of the strip,
        // not a card beside it.
        auto *strip = qobject_cast<AnalyticsPanelStrip *>(installs->parentWidget());
        QVERIFY(strip);
        QCOMPARE(strip->panels().size(), 4);
        QCOMPARE(strip->panels().first(), installs);
        // The cell beside it in its row is as tall as it is.
        QWidget *beside = strip->panels().at(1);
        // Comparing the tops first proves that the two cells are in one row; equal heights alone
        // would not. Index 1 is beside the first cell both in one row of four and in rows of two.
        QCOMPARE(beside->y(), installs->y());
        QCOMPARE(beside->height(), installs->height());
        // The connect link is not a note, so the row without downloads skips the text checks.
        if (installs->storeLine().isNote) {
            // The first label found is only a starting value. The loop replaces it with a label
            // that wraps, which is how the note is told from the panel's other labels.
            auto *note = installs->findChild<ThemedLabel *>();
            for (ThemedLabel *label : installs->findChildren<ThemedLabel *>())
                if (label->wordWrap())
                    note = label;
            QVERIFY(note && note->isVisible());
            // At most two lines, the last holding the last two words.
            const int line = QFontMetrics(note->font()).lineSpacing();
            // Two pixels are allowed for rounding: a line spacing of 18 permits a height of 38,
            // which a third line would exceed.
            QVERIFY2(note->height() <= 2 * line + 2, qPrintable(note->text()));
            // The line's text has ordinary spaces, while the label joins the last two words with a
            // no-break space so that they wrap together.
            const QStringList words = installs->storeLine().text.split(u' ');
            QVERIFY(note->text().endsWith(words.mid(words.size() - 2).join(QChar(0x00A0))));
        }
        QM_VERIFY_LAYOUT(&window.area);
        // The width is part of the name because two rows share the value "above" and would
        // otherwise write the same picture.
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-installs-") + downloads + u'-' + QString::number(width)));
    }

    // The store line from the store's own record: the installs set beside the downloads are those
    // of the days the downloads are of, which the answer names (the period up to the store's last
    // reported day; up to the day collection stopped; from the day it began), and an app whose
    // collection began after the store's last reported day reads 0 downloads.
    void storeLineSetsOneSpanBesideTheDownloads_data()
    {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("day");   // the period's one day; none: the tab's default period
        QTest::addColumn<QString>("text");  // the line when it is fixed; otherwise a share or reinstalls
        // An empty day leaves the tab's default period in place, and an empty text means that the
        // expected line is worked out from the report below.
        QTest::newRow("the store a day behind") << "Trailhead" << QString() << QString();
        QTest::newRow("collection stopped") << "Nightjar" << QString() << QString();
        QTest::newRow("collection began late") << "Sprout" << QString() << QString();
        QTest::newRow("collection began after the store's last day") << "Sprout" << "2024-03-10" << "0 App Store downloads";
    }
    void storeLineSetsOneSpanBesideTheDownloads()
    {
        QFETCH(QString, app);
        QFETCH(QString, day);
        QFETCH(QString, text);
        FunnelsViewsEnv env(app);
        if (!day.isEmpty()) {
            AnalyticsFilterState filters;
            // The same day as start and end makes a period of one day.
            filters.period = AnalyticsPeriodChoice::custom(day, day);
            env.store->setFilters(filters);
        }
        auto *tab = new AnalyticsFunnelTab(*env.store);
        Window window(tab);
        QVERIFY(window.exposed);
        QVERIFY(env.waitUntil([&] { return tab->view() != nullptr; }));
        testsupport::deliverPostedEvents();
        const AnalyticsFunnelReport &report = *tab->report().value();
        FunnelInstallsPanel *installs = tab->view()->installsPanel();
        QVERIFY(report.storeDownloads);
        const FunnelInstallsFigures::StoreLine line = installs->storeLine();
        QVERIFY(line.isNote);
        // The line as drawn.
        bool drawn = false;
        // The drawn text may hold no-break spaces, so they are turned back into ordinary ones
        // before comparing. A hidden label with the right text does not count.
        for (ThemedLabel *label : installs->findChildren<ThemedLabel *>())
            drawn |= label->isVisible() && QString(label->text()).replace(QChar(0x00A0), u' ') == line.text;
        QVERIFY2(drawn, qPrintable(line.text));
        if (!text.isEmpty()) {
            QCOMPARE(line.text, text);
            // With no day covered by both the store and the collection, the answer names no span
            // at all.
            QVERIFY(!report.storeDownloadsFrom && !report.storeDownloadsThrough);
        } else {
            QVERIFY(report.storeDownloadsFrom && report.storeDownloadsThrough);
            // The dates are in year-month-day form, so comparing them as text compares them in
            // time.
            QVERIFY(*report.storeDownloadsFrom <= *report.storeDownloadsThrough);
            // The span is narrower than the period: it ends on the store's last day or on the
            // last day the app received anything, and begins on the day collection began.
            QVERIFY(*report.storeDownloadsThrough < report.filters.to);
            // This works in both directions: Sprout's span must begin after the period does, and
            // that of the other apps must not.
            QCOMPARE(*report.storeDownloadsFrom > report.filters.from, app == QLatin1String("Sprout"));
            // Both ends of the span belong to it, as the downloads cover those days too.
            double spanInstalls = 0;
            for (const AnalyticsFunnelDay &d : report.daily)
                if (d.date >= *report.storeDownloadsFrom && d.date <= *report.storeDownloadsThrough)
                    spanInstalls += d.installs;
            QVERIFY(spanInstalls < report.cohort.count || app == QLatin1String("Nightjar"));  // Nightjar's installs all fall in the span
            const double d = *report.storeDownloads;
            // More installs than downloads cannot be put as a share, so the line changes its
            // wording: 450 installs against 600 downloads is a share of 0.75, while 700 against
            // 600 reads "Above 600 store downloads". Equal numbers still count as a share. The
            // QString wrappers give both branches of the conditional one type.
            const QString expected = spanInstalls > d ? QString(QStringLiteral("Above ") + wholeNumber(d) + QStringLiteral(" store downloads: reinstalls count"))
                                                      : QString(analyticsPercentText(spanInstalls / d) + QStringLiteral(" of ") + wholeNumber(d) + QStringLiteral(" App Store downloads"));
            QCOMPARE(line.text, expected);
        }
        QM_VERIFY_LAYOUT(&window.area);
    }

    void funnelPageAgainstTheStandIn()
    {
        FunnelsViewsEnv env;
        env.setSetting(QStringLiteral("analytics.funnel.optional"), QStringLiteral("1"));
        env.setSetting(QStringLiteral("analytics.funnel.store_downloads"), QStringLiteral("below"));
        auto *tab = new AnalyticsFunnelTab(*env.store);
        Window window(tab);
        QVERIFY(window.exposed);
        QVERIFY(env.waitUntil([&] { return tab->view() != nullptr; }));
        testsupport::deliverPostedEvents();
        AnalyticsFunnelView *view = tab->view();
        QVERIFY(!view->showsEmptyNote());
        QVERIFY(view->installsPanel()->storeLine().isNote);
        QVERIFY(view->installsPanel()->storeLine().text.endsWith(QStringLiteral("App Store downloads")));
        QVERIFY(view->headline()->completedValue().endsWith(QLatin1Char('%')));
        QVERIFY(!view->chart()->showsEmpty());
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-funnel-page")));

        // Hovering the third column shows its card beside it.
        FunnelFlow *flow = view->flow();
        // The columns share the grid's width less 24 pixels, so positions passed to hoverAt are
        // worked out from that inner width.
        const int gridWidth = flow->grid()->width() - 24;
        // Two and a half columns from the left is the middle of the third: with six stages on 600
        // pixels, that is 250. Columns are numbered from zero, so the active one is 2.
        flow->hoverAt(gridWidth * 2.5 / flow->visibleSteps().size());
        QCOMPARE(flow->active(), 2);
        QVERIFY(flow->stageCard()->isVisible());
        QCOMPARE(flow->stageCard()->title(), FunnelFlowModel::stageName(flow->visibleSteps()[2]));
        window.area.ensureWidgetVisible(flow);
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-funnel-hover")));
        // No position means that the pointer has left the diagram.
        flow->hoverAt(std::nullopt);
        QVERIFY(!flow->stageCard()->isVisible());

        // The chart's read-out over a day names that day and its rate from the answer.
        FunnelCompletionChart *chart = view->chart();
        const auto &daily = tab->report().value()->daily;
        // Looks from the middle of the chart for the first day with a rate, since a day without
        // one has no value to compare; -1 means none was found yet.
        qsizetype valued = -1;
        for (qsizetype i = chart->points().size() / 2; i < chart->points().size() && valued < 0; ++i)
            if (chart->points()[i].value)
                valued = i;
        QVERIFY(valued >= 0);
        const QString valuedDay = chart->points()[valued].day;
        // The day is found in the answer by its date and not by the point's index, so the check
        // does not assume that the chart's points and the answer's days line up.
        const auto answerDay = std::find_if(daily.begin(), daily.end(), [&](const AnalyticsFunnelDay &d) { return d.date == valuedDay; });
        QVERIFY(answerDay != daily.end() && answerDay->completionRate);
        // One pixel beside the point still belongs to its day, so the read-out must not need an
        // exact hit.
        chart->hoverAt(*chart->pointX(valued) + 1);
        QCOMPARE(chart->selected(), std::optional<qsizetype>(valued));
        QCOMPARE(chart->readoutTitle(), QLocale(QLocale::English).toString(chart->points()[valued].date, QStringLiteral("ddd, MMM d")));
        // The rate is rounded to a tenth of a percent before it is printed: 0.4567 becomes 456.7,
        // rounds to 457, and shows as "45.7%".
        QCOMPARE(chart->readoutValue(), QString::number(std::round(*answerDay->completionRate * 1000) / 10, 'f', 1) + QLatin1Char('%'));
        window.area.ensureWidgetVisible(view->chart(), 0, 0);
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-funnel-chart")));
        // Opening the table changes the height of the page, so the events are delivered before it
        // is scrolled into view.
        view->allNumbers()->toggle();
        testsupport::deliverPostedEvents();
        window.area.ensureWidgetVisible(view->allNumbers());
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-funnel-numbers")));
        // Every bar of the table starts at one x, whatever the length of its stage's name and
        // whether it carries the "Optional" badge.
        auto *table = view->findChild<FunnelTable *>();
        QVERIFY(table);
        const QList<QWidget *> bars = table->findChildren<QWidget *>(QStringLiteral("funnelTableBar"));
        QCOMPARE(bars.size(), tab->report().value()->steps.size());
        // Without an optional stage in the answer, the comparison of the bars would say nothing
        // about the badge. The setting at the start of the test provides one.
        QVERIFY(std::any_of(tab->report().value()->steps.cbegin(), tab->report().value()->steps.cend(), [](const AnalyticsFunnelStep &s) { return s.optional; }));
        // Positions are mapped to the table because a bar's own x is relative to its parent. One
        // entry left in the set means that all bars start together.
        QSet<int> starts;
        for (QWidget *bar : bars)
            starts.insert(bar->mapTo(table, QPoint(0, 0)).x());
        QVERIFY2(starts.size() == 1, qPrintable(QStringLiteral("bars start at %1 different x").arg(starts.size())));
    }

    // The pointer moving across two days: the read-out switches halfway between their points, and
    // the last day is read from half a day before its point, not only in the rightmost pixels.
    void completionChartReadsTheNearestDay()
    {
        // Each day has a rate of its own, 40 to 70 percent, so the read-out's value alone tells
        // which day is being read.
        const auto report = AnalyticsService::decodeAnalytics<AnalyticsFunnelReport>(R"({"filters": {"from": "2024-03-01", "to": "2024-03-09"}, "daily": [
            {"date": "2024-03-01", "installs": 40, "completed": 16, "completion_rate": 0.4},
            {"date": "2024-03-02", "installs": 40, "completed": 20, "completion_rate": 0.5},
            {"date": "2024-03-03", "installs": 40, "completed": 24, "completion_rate": 0.6},
            {"date": "2024-03-04", "installs": 40, "completed": 28, "completion_rate": 0.7}]})");
        FunnelCompletionChart chart(report, QStringLiteral("2024-03-10"));
        chart.resize(640, chart.sizeHint().height());
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        // The moves must go to the child that draws the plot, not to the chart around it, and its
        // accessible name is what identifies it.
        QWidget *plot = nullptr;
        for (QWidget *w : chart.findChildren<QWidget *>())
            if (w->accessibleName() == QStringLiteral("Completed onboarding, by day of install"))
                plot = w;
        QVERIFY(plot);
        // Indexes count from the start of the period, so 1, 2 and 3 are 2, 3 and 4 March.
        const qreal mar2 = *chart.pointX(1), mar3 = *chart.pointX(2), mar4 = *chart.pointX(3);
        // The points need some distance between them, or a tolerance of one pixel would prove
        // little about the halfway rule.
        QVERIFY(mar3 - mar2 > 40);
        std::optional<int> switchedAt;
        // Moves pixel by pixel from one point to the next; rounding inwards keeps every position
        // between the two.
        for (int x = int(std::ceil(mar2)); x <= int(std::floor(mar3)); ++x) {
            QTest::mouseMove(plot, QPoint(x, plot->height() / 2));
            // The move may reach the chart only after the event loop has run, so the check is
            // retried.
            QTRY_VERIFY(chart.selected().has_value());
            // The pixel around the midpoint is left open. With points at 100 and 160 the first day
            // must show below 129, and the switch may fall from 129 to 131.
            if (x < (mar2 + mar3) / 2 - 1) {
                QCOMPARE(chart.readoutTitle(), QStringLiteral("Sat, Mar 2"));
                QCOMPARE(chart.readoutValue(), QStringLiteral("50.0%"));
            }
            // Keeps only the first position at which the next day shows.
            if (!switchedAt && chart.readoutTitle() == QStringLiteral("Sun, Mar 3"))
                switchedAt = x;
        }
        QVERIFY(switchedAt);
        QVERIFY2(std::abs(*switchedAt - (mar2 + mar3) / 2) <= 1, qPrintable(QStringLiteral("switched at %1 between %2 and %3").arg(*switchedAt).arg(mar2).arg(mar3)));
        // The sweep ended on the second point, so its day is still being read.
        QCOMPARE(chart.readoutValue(), QStringLiteral("60.0%"));
        // Four tenths of the gap before the last point is past halfway. With points at 160 and 220
        // this is 196, beyond the midpoint of 190, so the last day must show.
        QTest::mouseMove(plot, QPoint(int(mar4 - (mar4 - mar3) * 0.4), plot->height() / 2));
        QTRY_COMPARE(chart.readoutTitle(), QStringLiteral("Mon, Mar 4"));
        QCOMPARE(chart.readoutValue(), QStringLiteral("70.0%"));
    }

    // A segment without installs old enough for the paid window: "Too new to tell" over a dotted
    // line in the tertiary colour, with its explanation on hover.
    void tooNewToTellIsUnderlinedDotted()
    {
        // Both segments have a paid stage, but the second has no install eligible for its window
        // and so carries no rate. The first has 30 of 300, a rate of 0.1, and serves as the
        // ordinary case beside it.
        const auto comparison = AnalyticsService::decodeAnalytics<AnalyticsComparison>(R"({"dimension": "version", "a": "2.0", "b": "2.1", "report": {
            "filters": {"from": "2024-03-01", "to": "2024-03-10"}, "dimension": "version", "windows": {"complete": 1, "trial": 3, "paid": 14},
            "min_installs": 20, "alpha": 0.05, "tests": [],
            "a": {"value": "2.0", "cohort": {"count": 400}, "sampled": false, "min_rate": 0.01,
                  "eligible": {"complete": {"count": 400, "installs": 400}, "trial": {"count": 400, "installs": 400}, "paid": {"count": 300, "installs": 300}},
                  "steps": [{"id": "install", "kind": "install", "count": 400, "rate": 1}, {"id": "paid", "kind": "paid", "count": 30, "rate": 0.1}]},
            "b": {"value": "2.1", "cohort": {"count": 60}, "sampled": false, "min_rate": 0.01,
                  "eligible": {"complete": {"count": 60, "installs": 60}, "trial": {"count": 60, "installs": 60}, "paid": {"count": 0, "installs": 0}},
                  "steps": [{"id": "install", "kind": "install", "count": 60, "rate": 1}, {"id": "paid", "kind": "paid", "count": 0}]}}})");
        QWidget host;
        auto *column = new QVBoxLayout(&host);
        auto *table = new CompareStepTable(*comparison.report, QStringLiteral("2.0"), QStringLiteral("2.1"), &host);
        column->addWidget(table);
        host.resize(900, table->sizeHint().height() + 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QLabel *tooNew = nullptr;
        for (QLabel *l : table->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("Too new to tell"))
                tooNew = l;
        QVERIFY(tooNew);
        QVERIFY(tooNew->toolTip().contains(QStringLiteral("no install of this segment is that old yet")));
        // A row just under the text holds dots of the tertiary colour with gaps between them.
        const QImage image = tooNew->grab().toImage();
        // The grabbed image is measured in device pixels and the font in logical ones, so the
        // positions below are multiplied by this ratio.
        const qreal dpr = image.devicePixelRatio();
        const QFontMetrics fm(tooNew->font());
        // Only the part under the words is scanned, as the label may be wider than its text.
        const int textEnd = int(fm.horizontalAdvance(tooNew->text()) * dpr);
        const QColor dot = Theme::textTertiary();
        int bestDots = 0, bestGaps = 0;
        // The exact row of the underline depends on the font and the scale, so every row from one
        // to four pixels below the baseline is tried, as far as the image reaches.
        for (int y = int((tooNew->contentsRect().top() + fm.ascent() + 1) * dpr); y <= int((tooNew->contentsRect().top() + fm.ascent() + 4) * dpr) && y < image.height(); ++y) {
            int dots = 0, gaps = 0;
            bool last = false;
            for (int x = 0; x < std::min(image.width(), textEnd); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Drawn dots can blend with the background at their edges, so a channel may be off
                // by up to 23.
                const bool isDot = std::abs(c.red() - dot.red()) < 24 && std::abs(c.green() - dot.green()) < 24 && std::abs(c.blue() - dot.blue()) < 24;
                dots += isDot ? 1 : 0;
                // A gap is counted where a dot ends, not for each blank pixel: two dots, two
                // blanks, two dots, two blanks make four dot pixels and two gaps.
                gaps += (!isDot && last) ? 1 : 0;
                last = isDot;
            }
            // The row with the most dot pixels is taken as the underline, together with the gaps
            // of that same row.
            if (dots > bestDots) {
                bestDots = dots;
                bestGaps = gaps;
            }
        }
        // A solid line would have plenty of pixels in this colour but at most one gap, so the
        // second condition is what proves the dots.
        QVERIFY2(bestDots > 10 && bestGaps > 5, qPrintable(QStringLiteral("%1 dots, %2 gaps").arg(bestDots).arg(bestGaps)));
        QM_VERIFY_LAYOUT(&host);
    }

    void funnelWithoutInstallsShowsTheNote()
    {
        FunnelsViewsEnv env(QStringLiteral("Quiet Hours"));
        AnalyticsFilterState filters;
        // The filter is set so that the note has to mention filters, which the ending of its text
        // shows.
        filters.country = QStringLiteral("de");
        env.store->setFilters(filters);
        auto *tab = new AnalyticsFunnelTab(*env.store);
        Window window(tab);
        QVERIFY(window.exposed);
        QVERIFY(env.waitUntil([&] { return tab->view() != nullptr; }));
        QVERIFY(tab->view()->showsEmptyNote());
        QVERIFY(AnalyticsFunnelView::emptyText(*tab->report().value()).endsWith(QStringLiteral(" with these filters.")));
        QM_VERIFY_LAYOUT(&window.area);
    }

    void comparePageVersionsAndCountries()
    {
        FunnelsViewsEnv env(QStringLiteral("Trailhead"), AnalyticsPage::plain(AnalyticsPage::Kind::compare));
        AnalyticsFilterState filters;
        filters.period = AnalyticsPeriodChoice::days(90);
        // A version of Trailhead's history: the one current on the fixed day.
        filters.version = standin::sdkVersionText(standin::appReleaseOn(QStringLiteral("Trailhead"), QDate(2024, 3, 10)).version);
        env.store->setFilters(filters);
        testsupport::run(env.store->loadOptions());
        auto *tab = new AnalyticsCompareTab(*env.store);
        Window window(tab);
        QVERIFY(window.exposed);
        // Comparing versions hides the version filter, which then leaves the query.
        QCOMPARE(env.store->hiddenFilters(), QSet<AnalyticsFilterKey>{AnalyticsFilterKey::version});
        // The view and the end of loading are waited for together, because the selection checked
        // below is taken from the answer.
        QVERIFY(env.waitUntil([&] { return tab->view() != nullptr && !tab->report().isLoading(); }));
        AnalyticsComparisonView *view = tab->view();
        QCOMPARE(view->verdictCards().size(), 3);
        // Nothing was chosen yet, so both values come from the server's answer.
        QVERIFY(tab->shownSelection().a && tab->shownSelection().b);  // the server's choice shows in the bar
        QCOMPARE(tab->bar()->segmentPill(CompareSelectionBar::Side::b)->title(), *tab->shownSelection().b);
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-compare-versions")));

        // Two countries; the value on one side cannot be chosen for the other.
        tab->bar()->chooseDimension(AnalyticsCompareDimension::country);
        // The hidden filter follows the dimension at once, before the new answer arrives.
        QCOMPARE(env.store->hiddenFilters(), QSet<AnalyticsFilterKey>{AnalyticsFilterKey::country});
        // The dimension is checked as well as the loading state, so that the previous answer is
        // not taken for the new one.
        QVERIFY(env.waitUntil([&] { return !tab->report().isLoading() && tab->report().value()->dimension == AnalyticsCompareDimension::country; }));
        tab->bar()->choose(CompareSelectionBar::Side::a, QStringLiteral("de"));
        tab->bar()->choose(CompareSelectionBar::Side::b, QStringLiteral("jp"));
        // Two choices follow each other directly. Waiting for "jp" makes sure that the answer
        // belongs to the second.
        QVERIFY(env.waitUntil([&] { return !tab->report().isLoading() && tab->report().value()->b == QStringLiteral("jp"); }));
        // Choosing one side leaves the choice made on the other in place.
        QCOMPARE(tab->requested().a, QStringLiteral("de"));
        testsupport::run(env.store->ensureOptions());
        QVERIFY(env.waitUntil([&] { return env.store->options().has_value() && !tab->bar()->segmentChoices(CompareSelectionBar::Side::b).isEmpty(); }));
        bool sawDisabled = false;
        // The country already taken by the first side stays in the list of the second but is
        // disabled, so the user can see why it is not on offer.
        for (const auto &c : tab->bar()->segmentChoices(CompareSelectionBar::Side::b)) {
            sawDisabled |= c.value == QLatin1String("de") && !c.enabled;
        }
        QVERIFY(sawDisabled);
        QCOMPARE(tab->view()->flow()->accessibleName(), QStringLiteral("Every stage, Germany against Japan"));
        testsupport::deliverPostedEvents();
        // The flow is asked from the tab again, as the earlier view pointer dates from before the
        // new answers.
        CompareFlow *cflow = tab->view()->flow();
        // One and a half columns is the middle of the second: with six rows on 600 pixels, that is
        // 150.
        cflow->hoverAt(1.5 * (cflow->grid()->width() - 24) / cflow->rows().size());
        QCOMPARE(tab->view()->flow()->active(), 1);
        tab->view()->allNumbers()->toggle();
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-compare-countries")));
        window.area.ensureWidgetVisible(tab->view()->allNumbers(), 0, 0);
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-compare-numbers")));

        // Another answer keeps the numbers open.
        tab->bar()->choose(CompareSelectionBar::Side::b, QStringLiteral("fr"));
        QVERIFY(env.waitUntil([&] { return !tab->report().isLoading() && tab->report().value()->b == QStringLiteral("fr"); }));
        // Whether the table is open must outlast a new answer, or every change of segment would
        // close it again.
        QVERIFY(tab->view()->allNumbers()->isOpen());

        // Nothing to compare: the note of the dimension.
        tab->bar()->chooseDimension(AnalyticsCompareDimension::variant);
        QVERIFY(env.waitUntil([&] { return !tab->report().isLoading() && tab->report().value()->dimension == AnalyticsCompareDimension::variant; }));
        // Either result is accepted, as this test does not fix whether the period holds two arms
        // to compare.
        QVERIFY(tab->view()->verdictCards().size() == 3 || tab->view()->emptyNote());
    }

    void customFunnelBuiltStepByStep()
    {
        FunnelsViewsEnv env(QStringLiteral("Trailhead"), AnalyticsPage::customFunnel(std::nullopt));
        testsupport::run(env.store->loadOptions());
        auto *tab = new AnalyticsCustomFunnelTab(*env.store, std::nullopt);
        Window window(tab);
        QVERIFY(window.exposed);
        // The editor holds the funnel being built and the page draws it, so the test changes the
        // one and reads the other.
        CustomFunnelEditor &editor = tab->editor();
        CustomFunnelPage *page = tab->page();
        // A new funnel begins with a second step that has no event, so there is nothing to ask the
        // server yet.
        QVERIFY(env.waitUntil([&] { return editor.preview().kind() == CustomFunnelEditor::Preview::Kind::incomplete; }));
        QCOMPARE(page->rows().size(), 2);
        QCOMPARE(page->rows()[1]->eventPill()->title(), QStringLiteral("Pick an event"));
        // A funnel needs at least two steps, so with two rows neither may be removed.
        QVERIFY(!page->rows()[0]->removeButton()->isEnabled());
        // Only a saved funnel can be pinned; this one has not been saved.
        QVERIFY(!page->pinButton()->isVisible());
        QCOMPARE(page->saveButton()->title(), QStringLiteral("Save funnel"));
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-custom-new")));

        // A step with a prop condition: the server answers install by install, over the last days.
        editor.setEvent(QStringLiteral("paywall_view"), 1);
        editor.addStep();
        editor.setEvent(QStringLiteral("trial_start"), 2);
        // The test moves the environment's clock itself, so the editor's delayed requests do not
        // depend on how long the test really takes.
        env.clock.advance(450);
        // The props of the event have to be there before one is chosen, and the prop before its
        // value.
        QVERIFY(env.waitUntil([&] { return editor.propsForEvent(QStringLiteral("trial_start")).has_value(); }));
        editor.setProp(QStringLiteral("plan"), 2);
        editor.setValue(QStringLiteral("annual"), 2);
        env.clock.advance(450);
        // A preview from before the condition could already be ok, so the test also waits until no
        // refresh is running.
        QVERIFY(env.waitUntil([&] { return editor.preview().kind() == CustomFunnelEditor::Preview::Kind::ok && !editor.isRefreshing(); }));
        QVERIFY(editor.preview().report()->isExact());
        QVERIFY(page->periodChip());
        QVERIFY(page->flow());
        QCOMPARE(page->rows()[2]->valuePill()->title(), QStringLiteral("annual"));
        page->nameField()->setText(QString(90, QLatin1Char('x')));
        // Qt does not emit textEdited when the text is set by code, so the signal is sent by hand
        // to make the page react as it does to typing. The 90 letters must then be cut to 80.
        emit page->nameField()->textEdited(page->nameField()->text());
        QCOMPARE(page->nameField()->text().size(), 80);
        page->nameField()->setText(QStringLiteral("Paywall to annual trial"));
        emit page->nameField()->textEdited(page->nameField()->text());
        QVERIFY(page->saveButton()->isEnabled());
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-custom-condition")));
    }

    void savedCustomFunnelRenamedAndDeleted()
    {
        FunnelsViewsEnv env(QStringLiteral("Trailhead"), AnalyticsPage::plain(AnalyticsPage::Kind::overview));
        qint64 viewId = 0;
        {
            std::lock_guard guard(env.api().lock());
            // The view is written straight into the table, with a filter and a period of its own,
            // so that opening it has something to apply to the store.
            env.api().db().exec(QStringLiteral("INSERT INTO analytics_views(inbox_id, kind, name, definition, filters, period_days, position) VALUES(?, 'funnel',"
                                               " 'Open to trial', '{\"steps\":[{\"event\":\"app_open\"},{\"event\":\"trial_start\"}],\"window\":\"7d\"}',"
                                               " '{\"country\":\"us\"}', 14, 3)"),
                                {env.store->inboxID()});
            // Read under the same lock as the insert, so that no other insert can come between and
            // change the id.
            viewId = env.api().db().lastInsertId();
        }
        env.store->open(AnalyticsPage::customFunnel(viewId));
        testsupport::run(env.store->loadOptions());
        auto *tab = new AnalyticsCustomFunnelTab(*env.store, viewId);
        Window window(tab);
        QVERIFY(window.exposed);
        CustomFunnelEditor &editor = tab->editor();
        CustomFunnelPage *page = tab->page();
        QVERIFY(env.waitUntil([&] { return editor.preview().kind() == CustomFunnelEditor::Preview::Kind::ok; }));
        // Opening the saved funnel puts its own filters into the store.
        QCOMPARE(env.store->filters().country, QStringLiteral("us"));
        QVERIFY(page->pinButton()->isVisible());
        // The label names what a click would do, so "Unpin" means that the funnel is pinned now.
        QCOMPARE(page->pinButton()->accessibilityLabel(), QStringLiteral("Unpin Open to trial"));
        QCOMPARE(page->saveButton()->title(), QStringLiteral("Save"));

        page->nameField()->setText(QStringLiteral("Open to a trial"));
        emit page->nameField()->textEdited(page->nameField()->text());
        // The save is run directly to its end and not started by a click, so its result can be
        // checked on the next line.
        testsupport::run(page->saveFlow());
        QCOMPARE(editor.view()->name, QStringLiteral("Open to a trial"));
        QCOMPARE(env.store->page(), AnalyticsPage::customFunnel(viewId));  // an existing funnel stays

        // The backend answers that nothing was deleted: the page stays and says so.
        env.setSetting(QStringLiteral("analytics.views.delete_refused"), QStringLiteral("1"));
        // This only opens the confirmation. The deletion itself is deleteFlow(), which the test
        // runs separately below.
        page->confirmDelete();
        QVERIFY(page->deleteConfirmation());
        QCOMPARE(page->deleteConfirmation()->windowTitle(), QStringLiteral("Delete the funnel \u201cOpen to a trial\u201d?"));
        // Return pressed in the freshly opened sheet must cancel, not delete, so the page is still
        // that of the saved funnel afterwards.
        QCOMPARE(testsupport::returnAtOpenCancels(qobject_cast<ConfirmSheet *>(page->deleteConfirmation()), QStringLiteral("Delete")), QString());
        QCOMPARE(env.store->page(), AnalyticsPage::customFunnel(viewId));
        // The refusal is an ordinary answer and not an error, so the page has to look at its
        // content to show the message.
        testsupport::run(page->deleteFlow());
        QVERIFY(page->writeErrorLine()->isVisible());
        QCOMPARE(page->writeErrorLine()->text(), QStringLiteral("Could not delete the funnel. Try again."));
        QVERIFY(page->writeErrorSymbol()->isVisible());
        QCOMPARE(page->writeErrorSymbol()->name(), QStringLiteral("exclamationmark.circle"));
        QCOMPARE(env.store->page(), AnalyticsPage::customFunnel(viewId));
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&window.area);
        QVERIFY(testsupport::saveInBothAppearances(window.area, QStringLiteral("funnels-custom-saved")));

        env.setSetting(QStringLiteral("analytics.views.delete_refused"), QStringLiteral("0"));
        testsupport::run(page->deleteFlow());
        QCOMPARE(env.store->page(), AnalyticsPage::plain(AnalyticsPage::Kind::funnel));
        // The country filter came with the deleted funnel and must not stay behind on the page
        // that follows.
        QCOMPARE(env.store->filters(), AnalyticsFilterState::initial());

        // A funnel that no longer exists.
        auto *gone = new AnalyticsCustomFunnelTab(*env.store, viewId);
        // A second window is used because the first still owns the tab of the deleted funnel.
        Window goneWindow(gone);
        QVERIFY(goneWindow.exposed);
        QVERIFY(env.waitUntil([&] { return gone->editor().isMissing(); }));
        QTRY_VERIFY(!gone->page()->editorCard()->isVisible());
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&goneWindow.area);
        QVERIFY(testsupport::saveInBothAppearances(goneWindow.area, QStringLiteral("funnels-custom-missing")));
    }

    void flowGeometryAndHover()
    {
        // Five stages fall by 0.15 each, from 1000 to 400, which matches the drop-off of 150 given
        // to all but the first.
        QList<AnalyticsFunnelStep> steps;
        for (int i = 0; i < 5; ++i)
            steps.append(flowStep(QStringLiteral("step_%1").arg(i), i == 0 ? AnalyticsStageKind::install : AnalyticsStageKind::step, 1.0 - i * 0.15,
                                  i ? std::optional<double>(150) : std::nullopt));
        // A stage that is not present still takes up a column, which makes six.
        steps.append(flowStep(QStringLiteral("later"), AnalyticsStageKind::step, 0, std::nullopt, false));
        FunnelFlow flow(steps, QStringLiteral("Custom"), false, true, nullptr);
        QCOMPARE(flow.visibleSteps().size(), 6);
        // Six columns of 96 pixels.
        QCOMPARE(flow.gridWidthNeeded(), 576);
        flow.resize(1000, flow.sizeHint().height());
        flow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&flow));
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&flow);
        QVERIFY(!flow.scrolls());
        // The pointer alone (the keyboard elsewhere).
        flow.stageStrip()->clearFocus();
        // The pointer at the right edge of the grid activates the last column.
        const int inner = flow.grid()->width() - 24;
        // A tenth of a pixel inside the right edge is still in the last column.
        flow.hoverAt(inner - 0.1);
        QCOMPARE(flow.active(), 5);
        const QRect card = flow.stageCard()->geometry();
        QVERIFY(card.right() < flow.grid()->width());  // in the right half the card sits left of the column
        // A position outside the columns activates nothing, and the keyboard is elsewhere, so no
        // stage is left active.
        flow.hoverAt(-1);
        QVERIFY(!flow.active());

        // The keyboard: the row of stages is one stop, announced as the list of the stages (never
        // a stage alone, a text); the arrows, Home and End go from stage to stage, the stage the
        // keyboard is on is the active one (its card shows, a screen reader hears it selected),
        // and leaving the row clears it.
        FunnelStageStrip *strip = flow.stageStrip();
        QVERIFY(strip);
        QCOMPARE(strip->focusPolicy(), Qt::StrongFocus);
        // The headers take no focus themselves; otherwise Tab would stop at every stage instead of
        // once for the row.
        for (FunnelStageHeader *header : flow.headers()) {
            QCOMPARE(header->focusPolicy(), Qt::NoFocus);
            QCOMPARE(header->parentWidget(), strip);
        }
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(strip);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), 6);
        QCOMPARE(list->child(0)->role(), QAccessible::ListItem);
        QCOMPARE(list->child(1)->text(QAccessible::Name), flow.headers().at(1)->nameText());
        struct Move {
            Qt::Key key;
            int active;
        };
        // A widget receives keyboard focus only in an active window, so the test waits for that
        // before setting it.
        flow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&flow));
        strip->setFocus(Qt::TabFocusReason);
        QCOMPARE(flow.active(), 0);
        QVERIFY(flow.stageCard()->isVisible());
        QVERIFY(flow.headers().first()->isKeyboardCurrent());
        // Right and Down go forward, Left and Up go back, and both ends hold without wrapping:
        // Left on 0 stays on 0, Right on 5 stays on 5. The last move leaves the keyboard on stage
        // 1, which the checks after the loop rely on.
        for (const Move &move : {Move{Qt::Key_Left, 0}, Move{Qt::Key_Right, 1}, Move{Qt::Key_Down, 2}, Move{Qt::Key_Up, 1},
                                 Move{Qt::Key_End, 5}, Move{Qt::Key_Right, 5}, Move{Qt::Key_Home, 0}, Move{Qt::Key_Right, 1}}) {
            QTest::keyClick(strip, move.key);
            QCOMPARE(flow.active(), move.active);
            QCOMPARE(strip->focusedStage(), move.active);
            QVERIFY(flow.stageCard()->isVisible());
            for (int i = 0; i < 6; ++i) {
                QCOMPARE(flow.headers().at(i)->isKeyboardCurrent(), i == move.active);
                QCOMPARE(list->child(i)->state().selected, i == move.active);
            }
        }
        QCOMPARE(flow.stageCard()->title(), flow.headers().at(1)->nameText());
        // The pointer passing over the diagram shows its column; off the columns, or gone, the
        // keyboard's stage shows again.
        flow.hoverAt(inner - 0.1);
        QCOMPARE(flow.active(), 5);
        // The pointer only covers the keyboard's stage for a while. Once it is off the columns the
        // active stage is 1 again, not the 5 it last pointed at.
        flow.hoverAt(-1);
        QCOMPARE(flow.active(), 1);
        flow.hoverAt(inner - 0.1);
        flow.hoverAt(std::nullopt);
        QCOMPARE(flow.active(), 1);
        QVERIFY(testsupport::saveInBothAppearances(flow, QStringLiteral("funnels-flow-keyboard")));
        strip->clearFocus();
        // With neither pointer nor keyboard on the flow, nothing may stay active.
        QVERIFY(!flow.active());
        QVERIFY(!flow.stageCard()->isVisible());
        QVERIFY(!strip->focusedStage());
        for (FunnelStageHeader *header : flow.headers())
            QVERIFY(!header->isKeyboardCurrent());
        // Back on the row, the keyboard is on the stage it left.
        strip->setFocus(Qt::TabFocusReason);
        QCOMPARE(flow.active(), 1);
        strip->clearFocus();

        // Narrower than the columns need: the grid scrolls sideways.
        flow.resize(420, flow.height());
        // 420 pixels are fewer than the 576 the columns need. The scrolling is decided during
        // layout, so the check is retried.
        QTRY_VERIFY(flow.scrolls());
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&flow);

        // Compact: no frame, legend or hints, unfocusable headers.
        AnalyticsCustomFunnelReport report;
        report.steps = steps;
        FunnelCompactFlow compact(report);
        // Compact columns are 56 pixels wide, 336 for all six, so they fit the 400 pixels given
        // below.
        QCOMPARE(compact.gridWidthNeeded(), 6 * 56);
        QVERIFY(!compact.hintsRow());
        QCOMPARE(compact.headers().first()->focusPolicy(), Qt::NoFocus);
        // Neither the headers nor the row as a whole takes the keyboard here, unlike in the full
        // flow.
        QCOMPARE(compact.stageStrip()->focusPolicy(), Qt::NoFocus);
        compact.resize(400, compact.sizeHint().height());
        compact.show();
        QVERIFY(QTest::qWaitForWindowExposed(&compact));
        testsupport::deliverPostedEvents();
        QM_VERIFY_LAYOUT(&compact);
        QVERIFY(testsupport::saveInBothAppearances(compact, QStringLiteral("funnels-compact-flow")));
    }
};

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestFunnelsViews)
#include "tst_funnels_views.moc"
