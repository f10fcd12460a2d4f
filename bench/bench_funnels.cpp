// Painting the funnel flow (16 stages, the band layer at a device pixel ratio of 2), the compare
// plot (16 columns) and the completion chart (400 days), and one hover of the completion chart.
#include "BenchSupport.h"

#include "analytics/funnels/ComparePage.h"
#include "analytics/funnels/FunnelFlow.h"
#include "analytics/funnels/FunnelPage.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

// Times how long three funnel charts take to paint into images, and how long one of them takes to
// follow the pointer. Three builders derive their reports from the loop index alone, so runs stay
// comparable. Each chart gets its report once, outside the clock, and the timed part clears the
// image, opens a painter and calls the chart's paint method. The images have twice the logical
// size and a pixel ratio of 2, so the charts go on drawing in logical coordinates.
QList<AnalyticsFunnelStep> benchFunnelSteps(int n)
{
    QList<AnalyticsFunnelStep> steps;
    for (int i = 0; i < n; ++i) {
        AnalyticsFunnelStep s;
        s.id = QStringLiteral("s%1").arg(i);
        s.key = QStringLiteral("step_%1").arg(i);
        s.label = s.key;
        // With 16 steps, index 0 is the install, 1 to 12 are steps and 13 to 15 are trials. The
        // install test comes first, so index 0 stays an install even for three steps or fewer.
        s.kind = i == 0 ? AnalyticsStageKind::install : i >= n - 3 ? AnalyticsStageKind::trial : AnalyticsStageKind::step;
        s.fromStart = std::pow(0.9, i);
        s.count = 1000 * *s.fromStart;
        // The cast cuts off the fraction: index 4 has a count of about 656.1 and 656 installs.
        s.installs = qint64(s.count);
        s.optional = i == 5;
        // The first step has no predecessor, so its previous id, drop-off and median time stay
        // unset.
        if (i > 0) {
            s.previous = QStringLiteral("s%1").arg(i - 1);
            s.fromPrevious = 0.9;
            // The factor runs through 2, 3, 1 and so moves the biggest drop off the first
            // transition: index 1 gets 200, index 2 gets 270, index 3 gets 81. Without it the
            // drops would simply shrink from 100 downwards.
            s.dropOff = 1000 * (std::pow(0.9, i - 1) - std::pow(0.9, i)) * (1 + (i % 3));
            s.medianSeconds = 30 * i;
        }
        steps.append(s);
    }
    return steps;
}

AnalyticsCompareReport benchCompareReport(int n)
{
    AnalyticsCompareReport r;
    r.minInstalls = 100;
    // Goes over pointers so that the segments inside r are filled; copies would leave the report
    // empty.
    for (AnalyticsCompareSegment *seg : {&r.a, &r.b}) {
        seg->eligible.complete.installs = seg->eligible.trial.installs = seg->eligible.paid.installs = 500;
        for (int i = 0; i < n; ++i) {
            AnalyticsCompareStep s;
            s.id = QStringLiteral("s%1").arg(i);
            s.key = s.label = s.id;
            s.kind = i == 0 ? AnalyticsStageKind::install : AnalyticsStageKind::step;
            // Both segments start at 1 and drift apart: at index 15 the first is near 0.21 and the
            // second near 0.29.
            const double rate = std::pow(seg == &r.a ? 0.9 : 0.92, i);
            s.rate = rate;
            s.interval = AnalyticsCompareRange{rate - 0.03, rate + 0.03};
            s.optional = i == 4;
            seg->steps.append(s);
        }
    }
    return r;
}

AnalyticsFunnelReport benchCompletionReport(int days)
{
    AnalyticsFunnelReport r;
    const QDate first(2023, 1, 1);
    for (int i = 0; i < days; ++i) {
        AnalyticsFunnelDay d;
        d.date = first.addDays(i).toString(QStringLiteral("yyyy-MM-dd"));
        // Every 17th day drops to 12 installs, while the others swing between 40 and 80.
        d.installs = i % 17 == 0 ? 12 : 60 + 20 * std::sin(i / 5.0);
        d.completed = d.installs * 0.6;
        d.completionRate = 0.6 + 0.1 * std::sin(i / 11.0);
        r.daily.append(d);
    }
    // Markers fall on day offsets 3, 43 and so on up to 283, so the report needs at least 284 days
    // to contain them all.
    for (int k = 0; k < 8; ++k)
        r.markers.append({first.addDays(40 * k + 3).toString(QStringLiteral("yyyy-MM-dd")), k % 2 ? QStringLiteral("listing") : QStringLiteral("version"),
                          QStringLiteral("2.%1").arg(k), {}});
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt needs the application object before fonts are registered and widgets are built.
    QApplication app(argc, argv);
    registerAppFonts();

    FunnelPlot plot(192);
    const QList<AnalyticsFunnelStep> steps = benchFunnelSteps(16);
    const auto drop = FunnelFlowModel::biggestDropStep(steps);
    plot.setData(steps, FunnelFlowModel::shares(steps), FunnelFlowModel::tones(steps, drop));
    const QSize flowSize(16 * 84, 192);
    QImage flowImage(flowSize * 2, QImage::Format_ARGB32_Premultiplied);
    flowImage.setDevicePixelRatio(2);
    bench::report("funnel flow, 16 stages, band layer, ratio 2", bench::measure(200, [&] {
        flowImage.fill(Qt::transparent);
        // The painter ends with the lambda, so finishing it is part of the timed run and the image
        // is free for the next fill.
        QPainter p(&flowImage);
        plot.paintPlot(p, flowSize, 2);
    }), bench::kFrameMs);

    CompareFlow compare(benchCompareReport(16), QStringLiteral("2.0"), QStringLiteral("2.1"));
    const QSize compareSize(16 * 84, 192);
    QImage compareImage(compareSize * 2, QImage::Format_ARGB32_Premultiplied);
    compareImage.setDevicePixelRatio(2);
    bench::report("compare plot, 16 columns, ratio 2", bench::measure(200, [&] {
        compareImage.fill(Qt::transparent);
        QPainter p(&compareImage);
        compare.paintPlot(p, compareSize);
    }), bench::kFrameMs);

    FunnelCompletionChart chart(benchCompletionReport(400), QStringLiteral("2024-12-31"));
    chart.resize(1120, 400);
    chart.show();
    // Lets the pending show and layout events run before the plot rectangle is read, since the
    // image size and the hover range depend on it.
    QApplication::processEvents();
    const QRect plotRect = chart.plotRect();
    QImage chartImage(plotRect.size() * 2, QImage::Format_ARGB32_Premultiplied);
    chartImage.setDevicePixelRatio(2);
    bench::report("completion chart, 400 days, paint", bench::measure(200, [&] {
        chartImage.fill(Qt::transparent);
        QPainter p(&chartImage);
        // The rectangle starts at the origin because the image holds only the plot, not the whole
        // widget.
        chart.paintPlot(p, QRectF(QPointF(0, 0), QSizeF(plotRect.size())));
    }), bench::kFrameMs);
    int step = 0;
    bench::report("completion chart, 400 days, hover", bench::measure(400, [&] {
        // Jumps 37 pixels per call and wraps, keeping 40 pixels from either edge. In a plot 1000
        // wide, step 24 lands on 928 and step 25 on 45. The width must be over 80 for the
        // remainder to work.
        chart.hoverAt(40 + (step++ * 37) % (plotRect.width() - 80));
    }), bench::kFrameMs);
    return 0;
}
