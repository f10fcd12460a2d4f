// The Events page's work: decoding an events answer of 1,000 events with 30 days each (on a
// worker thread) and applying it to the events table's model (on the main thread); painting a screen of event rows; drawing the
// sheet's trend bars of 20 values over 30 days.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_analytics_events
#include "analytics/data/AnalyticsService.h"
#include "analytics/events/AnalyticsEventTable.h"
#include "analytics/frame/AnalyticsTrendBars.h"
#include "ui/Theme.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

QByteArray eventsAnswer(int events, int days)
{
    QByteArray out = R"({"filters":{"from":"2024-02-10","to":"2024-03-10"},"ignored_filters":[],"sampled":false,)"
                     R"("installs_window":{"from":"2024-02-10","to":"2024-03-10"},"events":[)";
    for (int e = 0; e < events; ++e) {
        if (e)
            out += ',';
        out += R"({"name":"custom_event_)" + QByteArray::number(e) + R"(","standard":)" + (e % 4 ? "false" : "true") + R"(,"events":)" +
               QByteArray::number(1000 + e * 7) + R"(,"installs":)" + QByteArray::number(300 + e) +
               R"(,"first_seen_at":"2023-05-01T10:00:00Z","last_seen_at":"2024-03-10T09:00:00Z","daily":[)";
        for (int d = 0; d < days; ++d) {
            if (d)
                out += ',';
            out += R"({"date":"2024-02-)" + QByteArray::number(10 + d % 19) + R"(","events":)" + QByteArray::number((e * 13 + d * 7) % 97) + "}";
        }
        out += "]}";
    }
    return out + "]}";
}

AnalyticsPropTrendReport trendOf(int values, int days)
{
    AnalyticsPropTrendReport r;
    r.name = QStringLiteral("purchase");
    r.prop = QStringLiteral("plan");
    for (int v = 0; v < values; ++v)
        r.values.append({QStringLiteral("value-%1").arg(v), double(100 - v), 0.05});
    for (int d = 0; d < days; ++d) {
        AnalyticsPropTrendReport::Day day{QStringLiteral("2024-02-%1").arg(10 + d % 19), {}};
        for (int v = 0; v < values; ++v)
            day.values.insert(QStringLiteral("value-%1").arg(v), double((v * 7 + d * 3) % 23));
        r.daily.append(day);
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerAppFonts();

    const QByteArray answer = eventsAnswer(1000, 30);
    std::printf("events answer: %lld bytes\n", qint64(answer.size()));
    AnalyticsEventTableModel model;
    QHash<QString, std::optional<AnalyticsEventAdoption>> adoption;
    for (int e = 0; e < 1000; ++e)
        adoption.insert(QStringLiteral("custom_event_%1").arg(e), AnalyticsEventAdoption{50, 50, 0.25, 75, 40});
    // The answer is decoded on a worker thread (AnalyticsService::get of an events report); the
    // main thread only applies the decoded report to the table's model.
    // The decode runs on a worker thread (QtConcurrent, AnalyticsService::get of an events report)
    // and blocks no frame, so the frame is not its budget. A reader who changed the period waits for
    // the table through the request and this decode: held to the 100 ms within which the table still
    // seems to come with the answer (the main thread's part, applying it, is held to a frame below).
    bench::report("decode 1,000 events x 30 days (worker thread, until the table shows)",
                  bench::measure(15, [&] { decodeAnalyticsEventsReport(answer); }), 100);
    const auto decoded = decodeAnalyticsEventsReport(answer);
    bench::report("apply it to the table's model (main thread)", bench::measure(15, [&] {
        model.setInputs(decoded, adoption, {}, std::nullopt);
    }), bench::kFrameMs);
    bench::detail("  same, rows replaced (another report)", bench::measure(15, [&] {
        model.setInputs(AnalyticsEventsReport{}, adoption, {}, std::nullopt);
        model.setInputs(decoded, adoption, {}, std::nullopt);
    }));

    // A screen of rows: 760 points of rows at 42 each, the table's seven columns.
    model.setInputs(decoded, adoption, {}, std::nullopt);
    const int widths[] = {420, 92, 92, 124, 124, 84, 26};
    QImage screen(1132, 760, QImage::Format_ARGB32_Premultiplied);
    bench::report("paint a screen of event rows (18 rows)", bench::measure(30, [&] {
        screen.fill(Theme::cardBackground());
        QPainter p(&screen);
        for (int r = 0; r < 18; ++r) {
            int x = 0;
            for (int c = 0; c < AnalyticsEventTableModel::columnCount_; ++c) {
                const QRect cell(x, r * 42, widths[c], 42);
                const QRect content = cell.adjusted(c == 0 ? 14 : 0, 0, c == 6 ? -14 : -12, 0);
                AnalyticsEventRowDelegate::paintCell(p, cell, content, c, model.rows()[r], false);
                x += widths[c];
            }
        }
    }), bench::kFrameMs);

    // The sheet's trend bars: 20 values over 30 days, 520 points wide.
    AnalyticsTrendBars bars(AnalyticsTrendBarsData::fromPropTrend(trendOf(20, 30)), 96);
    bars.resize(520, bars.sizeHint().height());
    QImage chart(bars.size(), QImage::Format_ARGB32_Premultiplied);
    bench::report("trend bars, 20 values x 30 days (data + paint)", bench::measure(30, [&] {
        bars.setData(AnalyticsTrendBarsData::fromPropTrend(trendOf(20, 30)));
        chart.fill(Qt::transparent);
        bars.render(&chart);
    }), bench::kFrameMs);
    return 0;
}
