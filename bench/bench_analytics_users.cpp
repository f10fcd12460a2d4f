// Analytics users and live feed: one clock tick of the Live page with 1,000 events (pulse,
// journeys, freshness and the repaint of what is visible), applying a new report of 1,000 events
// to the latest-events list with its rows kept by id, and appending 200 installs to 10,000.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_analytics_users
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/users/AnalyticsUsersModel.h"
#include "analytics/users/LiveCards.h"
#include "ui/Theme.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

// Both the report's times and the clock's now come from this one instant, so the ages on the page
// are the same in every run.
const QDateTime kBenchNow(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC);

// Events run newest first: ids count down from firstId by one and times go back 250 ms a step, so
// 1,000 events span just under 250 seconds. A negative offsetSeconds moves them all later.
LiveReport benchReport(int count, qint64 firstId, int offsetSeconds)
{
    LiveReport report;
    report.lastReceivedAt = kBenchNow.toString(Qt::ISODate);
    const QStringList names = {"app_open", "screen_view", "onboarding_step", "paywall_view", "purchase", "share_trail"};
    for (int i = 0; i < count; ++i) {
        LiveEvent e;
        e.id = firstId - i;
        // The milliseconds must stay in the text, or four neighbouring events would share one
        // time. With an offset of -5, event 20 lands on kBenchNow, the time event 0 has with no
        // offset.
        e.at = kBenchNow.addMSecs(-qint64(i) * 250 - offsetSeconds * 1000).toString(Qt::ISODateWithMs);
        e.name = names[i % names.size()];
        e.install = QStringLiteral("inst%1").arg(i % 37, 4, 10, QLatin1Char('0'));
        // The same remainder as in the install text, so inst0005 is row 1005 throughout and the
        // events fall into 37 journeys.
        e.installRow = 1000 + i % 37;
        e.platform = QStringLiteral("ios");
        e.version = QStringLiteral("2.1.0");
        e.debug = i % 13 == 0;
        e.props = {{QStringLiteral("screen"), AnalyticsJSON::string(QStringLiteral("home"))}, {QStringLiteral("step"), AnalyticsJSON::number(i % 4)}};
        report.events.append(e);
    }
    return report;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAppFonts();
    AnalyticsClock::shared().setNowSource([] { return kBenchNow; });

    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    auto *view = new LiveView(&host);
    layout->addWidget(view);
    host.resize(1180, 900);
    host.show();
    view->setReport(benchReport(1000, 1000000, 0));
    view->setStatus(true, false);
    QCoreApplication::processEvents();
    host.repaint();

    // repaint() paints before it returns. update() would leave the painting to the event loop,
    // outside the timed round.
    bench::report("live tick, 1,000 events (pulse, journeys, repaint)", bench::measure(50, [&] {
        AnalyticsClock::shared().tickNow();
        host.repaint();
    }), 4);

    bench::detail("  pulse card repaint", bench::measure(50, [&] { view->pulse()->repaint(); }));
    // An item view draws its rows on the viewport, so that is the widget to repaint.
    bench::detail("  journeys list repaint", bench::measure(50, [&] { view->journeys()->list()->viewport()->repaint(); }));
    bench::detail("  events list repaint", bench::measure(50, [&] { view->events()->list()->viewport()->repaint(); }));
    bench::detail("  pulse math only", bench::measure(50, [&] { (void)view->pulse()->currentPulse(); }));

    // A new report: 20 new events on top, 980 kept (the oldest 20 gone).
    LiveEventsModel model;
    QListView list;
    list.setModel(&model);
    list.resize(700, 544);
    list.show();
    const LiveReport first = benchReport(1000, 1000000, 0);
    // Ids 1000020 to 999021 against 1000000 to 999001 in the first report. Twenty steps of 250 ms
    // make the 5 seconds of the offset, so a shared id has the same time in both.
    const LiveReport next = benchReport(1000, 1000020, -5);
    model.setEvents(first.events);
    bool flip = false;
    bench::report("new report of 1,000 events to the events list", bench::measure(50, [&] {
        // Alternating the reports gives every round 20 ids to add and 20 to drop. The first round
        // takes next, since the model already holds first.
        model.setEvents((flip = !flip) ? next.events : first.events);
        // Lays the rows out inside the round instead of leaving it to the view's delayed layout.
        list.doItemsLayout();
    }), bench::kFrameMs);

    QList<AnalyticsInstallRow> rows;
    for (int i = 0; i < 10000; ++i) {
        AnalyticsInstallRow r;
        // From 2^53 on a double can't hold every whole number, so ids that passed through one
        // would merge and fail the size check below. The cast comes before the shift because an
        // int is too narrow for it.
        r.id = (qint64(1) << 53) + i;
        r.installIdShort = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0'));
        r.lastSeenAt = QStringLiteral("2024-03-10T12:00:00Z");
        r.platform = QStringLiteral("ios");
        rows.append(r);
    }
    QList<AnalyticsInstallRow> more;
    // The first ten ids, 9990 to 9999, are already in rows. That leaves 190 new ones, hence the
    // 10,190 checked below.
    for (int i = 9990; i < 10190; ++i) {
        AnalyticsInstallRow r;
        r.id = (qint64(1) << 53) + i;
        more.append(r);
    }
    bench::report("append 200 installs to 10,000 (ids de-duplicated)", bench::measure(50, [&] {
        const QList<AnalyticsInstallRow> out = AnalyticsUsersModel::appendingUniqueRows(rows, more);
        if (out.size() != 10190)
            std::abort();
    }), bench::kFrameMs);
    return 0;
}
