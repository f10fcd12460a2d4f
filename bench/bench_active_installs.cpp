// The Activity page's active installs chart over a year (365 days, daily, weekly and monthly lines)
// at the page's width: one paint of the plot drawn for real (every mark, axis and label rasterised,
// not copied from the chart's kept picture), and a line toggled (the chart laid out again and
// painted, as the first paint after a change is on screen).
//   QT_QPA_PLATFORM=offscreen build/bench/bench_active_installs
#include "analytics/overview/ActiveInstallsChart.h"
#include "ui/Theme.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QDate>
#include <QImage>
#include <QLayout>
#include <QPainter>

#include <cmath>

namespace {

QList<ActivityDay> activeInstallsBenchDays(int count)
{
    QList<ActivityDay> out;
    for (int i = 0; i < count; ++i) {
        const double daily = 900 + 250 * std::sin(i / 6.0) + 3 * i + 60 * std::cos(i / 1.7);
        out.append(ActivityDay{QDate(2024, 1, 1).addDays(i).toString(QStringLiteral("yyyy-MM-dd")), std::round(daily),
                               std::round(daily * 3.1), std::round(daily * 7.4), daily * 1.4, daily * 80});
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAppFonts();

    std::printf("Active installs chart, 365 days, daily, weekly and monthly lines, 1,100 points wide\n");
    ActiveInstallsChart chart(activeInstallsBenchDays(365), {{ActiveInstallsSeries::active, 1200}, {ActiveInstallsSeries::active7d, 3800}, {ActiveInstallsSeries::active28d, 8900}},
                              false, {ActiveInstallsSeries::active7d, ActiveInstallsSeries::active28d});
    // Not shown: every paint below is one the benchmark asks for, none comes from the event loop.
    chart.resize(1100, chart.sizeHint().height());
    chart.layout()->activate();
    ActiveInstallsPlot *plot = chart.plot();
    // Painted over and over onto the same picture: a window's paint draws the chart over the
    // page's background, the clearing of a picture is no part of it.
    QImage canvas(plot->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QImage hiDpi(plot->size() * 2, QImage::Format_ARGB32_Premultiplied);
    hiDpi.setDevicePixelRatio(2);
    hiDpi.fill(Qt::white);

    // A paint of the plot straight onto a painter: what a frame that shows the chart costs when it
    // is not copied from the kept picture (the first paint after a change, the picture's own
    // building on a later one).
    bench::report("one paint of the plot (every mark drawn, budget 8)", bench::measure(40, [&] {
        QPainter p(&canvas);
        plot->paintContent(p);
    }), 8);
    bench::report("one paint of the plot at 2x (budget 8)", bench::measure(40, [&] {
        QPainter p(&hiDpi);
        plot->paintContent(p);
    }), 8);
    // A line toggled: the chart is laid out again and its first paint draws it (not from a picture).
    QImage whole(chart.size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::white);
    bench::report("weekly line toggled (laid out, painted)", bench::measure(40, [&] {
        chart.toggle(ActiveInstallsSeries::active7d);
        chart.render(&whole);
    }), 8);
    return 0;
}
