// Painting the area trend chart with 400 daily points, and one hover update (pointer move to the
// nearest day and the repaint of what changed).
#include "ui/Theme.h"
#include "ui/charts/AreaTrendChart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "BenchSupport.h"

#include <cmath>

namespace {

std::unique_ptr<AreaTrendChart> makeChart()
{
    QList<double> values;
    QList<QString> dates;
    const QDate first(2024, 1, 1);
    for (int i = 0; i < 400; ++i) {
        values.append(1000 + 300 * std::sin(i / 9.0) + 2 * i + 80 * std::cos(i / 2.3));
        dates.append(first.addDays(i).toString(QStringLiteral("yyyy-MM-dd")));
    }
    auto chart = std::make_unique<AreaTrendChart>(values);
    chart->setLabel(QStringLiteral("Installs"));
    chart->setDates(dates);
    chart->setChanges({{dates[120], QStringLiteral("Keywords updated")}, {dates[300], QStringLiteral("New screenshots")}});
    chart->setChartHeight(160);
    chart->resize(720, 160);
    return chart;
}

void BM_AreaTrendPaint400(benchmark::State &state)
{
    auto chart = makeChart();
    QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        chart->paintContent(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // CHART_BENCH_IMAGE=<file.png> keeps the last painted frame, to compare the output before and after a
    // change to the painting.
    if (const QString file = qEnvironmentVariable("CHART_BENCH_IMAGE"); !file.isEmpty())
        image.save(file);
}
BENCHMARK(BM_AreaTrendPaint400)->Unit(benchmark::kMillisecond);

void BM_AreaTrendHoverUpdate(benchmark::State &state)
{
    auto chart = makeChart();
    QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    chart->render(&image);  // builds the static cache once, as the first paint on screen does
    int step = 0;
    for (auto _ : state) {
        // Sweep across the plot so that every iteration moves to another day.
        const double x = 60 + (step++ % 600);
        const QRegion dirty = chart->hoverAt(QPointF(x, 80));
        chart->render(&image, dirty.boundingRect().topLeft(), dirty);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_AreaTrendHoverUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAppFonts();
    bench::googleLines(bench::runGoogle(argc, argv), {{"BM_AreaTrendPaint400", 8}, {"BM_AreaTrendHoverUpdate", 2}});
    return 0;
}
