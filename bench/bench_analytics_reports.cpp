// Analytics paths and retention: the paths layout of a tree of 4 levels × 60 nodes (worked out
// whenever the report, the opened nodes or the size of the diagram change), a drawing of the
// regular diagram of that tree and the repaint of one node's box, and drawings of the retention
// table with 60 weeks and of the curve with 60 weekly lines.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_analytics_reports
#include "analytics/reports/AnalyticsPathsFlow.h"
#include "analytics/reports/AnalyticsRetentionViews.h"
#include "analytics/reports/RetentionCurve.h"
#include "ui/Theme.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QDate>
#include <QPixmap>

namespace {

// Every node of the first three levels leads on to 60 children.
QList<AnalyticsPathNode> benchNodes(int level, int levels, double count, int width = 60)
{
    QList<AnalyticsPathNode> out;
    for (int i = 0; i < width; ++i) {
        AnalyticsPathNode n;
        n.kind = i == width - 1 ? AnalyticsPathNode::Kind::left : i % 7 == 3 ? AnalyticsPathNode::Kind::screen : AnalyticsPathNode::Kind::event;
        n.label = QStringLiteral("event_%1_%2").arg(level).arg(i);
        n.count = count / (i + 2);
        n.installs = qint64(n.count);
        n.share = 1.0 / (i + 2);
        // Only the first few nodes of a level lead on, as the server sends them (the diagram opens one per column).
        if (level + 1 < levels && i < 2)
            n.children = benchNodes(level + 1, levels, n.count, width);
        out.append(n);
    }
    return out;
}

RetentionReport benchRetention()
{
    RetentionReport r;
    r.filters.from = QStringLiteral("2023-01-02");
    r.filters.to = QStringLiteral("2024-02-25");
    QDate monday(2023, 1, 2);
    for (int w = 0; w < 60; ++w, monday = monday.addDays(7)) {
        RetentionCohort c;
        c.week = QStringLiteral("w%1").arg(w);
        c.start = monday.toString(Qt::ISODate);
        c.end = monday.addDays(6).toString(Qt::ISODate);
        c.count = 400 + w;
        c.installs = qint64(c.count);
        c.d1 = 0.4 + (w % 5) * 0.01;
        c.d3 = 0.3 + (w % 4) * 0.01;
        c.d7 = 0.2 + (w % 3) * 0.01;
        if (w < 56)
            c.d14 = 0.15;
        if (w < 52)
            c.d30 = 0.08;
        r.cohorts.append(c);
    }
    for (RetentionDay d : allRetentionDays())
        r.averages.insert(d, RetentionAverage{0.2, 20000, 20000});
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerAppFonts();

    AnalyticsPathsReport paths;
    paths.event = QStringLiteral("onboarding_start");
    paths.installs = AnalyticsCount{100000, 100000};
    paths.tree = benchNodes(0, 4, 100000);
    AnalyticsPathNode root;
    root.label = paths.event;
    root.kind = AnalyticsPathNode::Kind::event;
    root.count = 100000;
    root.children = paths.tree;
    bench::report("paths layout, 4 levels x 60 nodes (budget 1)", bench::measure(200, [&] {
        const AnalyticsPathsGeometry::Layout l = AnalyticsPathsGeometry::layout(root, {}, 3, 360, 30);
        Q_UNUSED(l);
    }), 1);

    AnalyticsPathsFlow flow(paths, false);
    flow.resize(1100, 400);
    flow.show();
    QCoreApplication::processEvents();
    QPixmap canvas(flow.size());
    bench::report("paths diagram, one drawing (budget 8)", bench::measure(50, [&] { flow.render(&canvas); }), 8);
    bench::detail("  of which the bands and headings", bench::measure(50, [&] { flow.canvas()->render(&canvas, {}, {}, QWidget::RenderFlags()); }));
    // The pointer entering a node repaints that node's box and what lies under it.
    const QRect hovered = flow.nodeViews().constFirst()->geometry();
    bench::report("paths diagram, a hovered node's box", bench::measure(50, [&] {
        flow.canvas()->render(&canvas, hovered.topLeft(), QRegion(hovered));
    }), bench::kFrameMs);
    AnalyticsPathsReport typical = paths;
    typical.tree = benchNodes(0, 4, 100000, 8);
    AnalyticsPathsFlow typicalFlow(typical, false);
    typicalFlow.resize(1100, 400);
    typicalFlow.show();
    QCoreApplication::processEvents();
    bench::report("paths diagram, 4 levels x 8 nodes, one drawing", bench::measure(50, [&] { typicalFlow.render(&canvas); }), bench::kFrameMs);

    const RetentionReport retention = benchRetention();
    RetentionTable table(retention, QStringLiteral("2024-03-10"));
    table.resize(1000, table.sizeHint().height());
    table.show();
    QCoreApplication::processEvents();
    QPixmap tableCanvas(table.grid()->size());
    bench::report("retention table, 60 weeks, whole grid (budget 8)", bench::measure(50, [&] { table.grid()->render(&tableCanvas); }), 8);
    QPixmap windowCanvas(table.grid()->width(), 760);
    bench::report("retention table, 60 weeks, a window's height", bench::measure(50, [&] {
        table.grid()->render(&windowCanvas, {}, QRegion(0, 0, table.grid()->width(), 760));
    }), bench::kFrameMs);

    RetentionCurve curve(retention, false);
    curve.resize(1000, 340);
    curve.show();
    QCoreApplication::processEvents();
    QPixmap curveCanvas(curve.plot()->size());
    bench::report("retention curve, 60 weekly lines, one drawing (budget 8)", bench::measure(50, [&] { curve.plot()->render(&curveCanvas); }), 8);
    return 0;
}
