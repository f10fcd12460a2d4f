/*
 * Turns the rates of a diagram's columns into painter paths and gradient stops, and paints the row
 * of faint tiles behind them. A rate list goes through makeNodes, after fillGaps where gaps are to
 * be closed, and the nodes then go to the trace functions or areaPath. Nodes stay in design units
 * until a path is built, so calls that add to one path need the same column count, width and
 * height. The tile widget shares no state with these functions: its setters store a value and ask
 * for a repaint, and the painting works the rectangles out again from the current size.
 */
#include "analytics/frame/AnalyticsFlowGeometry.h"

#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace AnalyticsFlowGeometry {

namespace {
double flowRateHeight(double rate)
{
    double r = rate;
    // NaN is tested by name because its comparisons are all false: it would pass both limits and
    // end up in the path. It is drawn as a full rate, at 6. A rate of 0.5 gives 198 - 96 = 102.
    if (std::isnan(r) || r >= 1)
        r = 1;
    else if (r < 0)
        r = 0;
    return 198.0 - 192.0 * r;
}
} // namespace

QList<Node> makeNodes(const QList<std::optional<double>> &rates, std::optional<int> columns)
{
    QList<Node> nodes;
    if (rates.isEmpty())
        return nodes;
    // The index of the diagram's last column, not of the last rate. With 2 rates in a diagram of 5
    // columns it is 4, so the second node ends at 200 and not at 194.
    const int last = (columns ? *columns : int(rates.size())) - 1;
    for (int i = 0; i < rates.size(); ++i) {
        if (!rates[i])
            continue;
        Node n;
        // Columns after the first start 36 units in, which leaves room for the curve from the node
        // before: column 0 ends at 100 and column 1 runs flat from 136.
        n.start = i == 0 ? 6.0 : i * 100.0 + 36.0;
        n.end = (i + 1) * 100.0 - (i == last ? 6.0 : 0.0);
        n.y = flowRateHeight(*rates[i]);
        nodes.append(n);
    }
    return nodes;
}

QList<std::optional<double>> fillGaps(const QList<std::optional<double>> &values, bool extend)
{
    QList<std::optional<double>> out = values;
    int first = -1;
    for (int i = 0; i < values.size(); ++i) {
        if (values[i]) {
            first = i;
            break;
        }
    }
    // Without a present value there is nothing to copy or interpolate from, so the list goes back
    // with its gaps.
    if (first < 0)
        return out;
    for (int i = 0; i < first; ++i)
        out[i] = values[first];
    int prev = first;
    for (int i = first + 1; i < values.size(); ++i) {
        if (!values[i])
            continue;
        const double a = *values[prev];
        const double b = *values[i];
        // A straight line by index: 0.8, gap, gap, 0.2 becomes 0.8, 0.6, 0.4, 0.2. Present
        // neighbours leave this loop nothing to do.
        for (int l = prev + 1; l < i; ++l)
            out[l] = a + double(l - prev) * (b - a) / double(i - prev);
        prev = i;
    }
    if (extend) {
        for (int i = prev + 1; i < values.size(); ++i)
            out[i] = values[prev];
    }
    return out;
}

double scaledX(double v, int columns, double width)
{
    // The lower limit keeps zero columns from dividing by zero. With 3 columns in a width of 600,
    // unit 150 lands at 300.
    return v / std::max(1.0, double(columns) * 100.0) * width;
}

double scaledY(double u, double height)
{
    return u / 200.0 * height;
}

void traceForward(const QList<Node> &nodes, QPainterPath &path, bool move, int columns, double width, double height)
{
    if (nodes.isEmpty())
        return;
    const auto x = [&](double v) { return scaledX(v, columns, width); };
    const auto y = [&](double u) { return scaledY(u, height); };
    const Node &first = nodes.first();
    // Without the move, a straight line joins the path's current point to the first node, so the
    // edge continues a figure already begun.
    if (move)
        path.moveTo(x(first.start), y(first.y));
    else
        path.lineTo(x(first.start), y(first.y));
    path.lineTo(x(first.end), y(first.y));
    for (int i = 1; i < nodes.size(); ++i) {
        const Node &p = nodes[i - 1];
        const Node &n = nodes[i];
        // Both control points share the middle x and take the heights of the two ends, so the
        // curve leaves and arrives level. Where a column has no node, one curve spans the gap.
        const double m = x((p.end + n.start) * 0.5);
        path.cubicTo(m, y(p.y), m, y(n.y), x(n.start), y(n.y));
        path.lineTo(x(n.end), y(n.y));
    }
}

// Begins with a line, so the path should already have its current point, such as the end of a
// traceForward call. The curves use the same control points as traceForward in reverse order and
// therefore retrace the same edge.
void traceBackward(const QList<Node> &nodes, QPainterPath &path, int columns, double width, double height)
{
    if (nodes.isEmpty())
        return;
    const auto x = [&](double v) { return scaledX(v, columns, width); };
    const auto y = [&](double u) { return scaledY(u, height); };
    const Node &last = nodes.last();
    path.lineTo(x(last.end), y(last.y));
    path.lineTo(x(last.start), y(last.y));
    for (int i = int(nodes.size()) - 2; i >= 0; --i) {
        const Node &n = nodes[i];
        const Node &q = nodes[i + 1];
        const double m = x((n.end + q.start) * 0.5);
        path.cubicTo(m, y(q.y), m, y(n.y), x(n.end), y(n.y));
        path.lineTo(x(n.start), y(n.y));
    }
}

QPainterPath areaPath(const QList<Node> &nodes, int columns, double width, double height)
{
    QPainterPath path;
    if (nodes.isEmpty())
        return path;
    traceForward(nodes, path, true, columns, width, height);
    path.lineTo(scaledX(nodes.last().end, columns, width), height);
    path.lineTo(scaledX(nodes.first().start, columns, width), height);
    path.closeSubpath();
    return path;
}

QPainterPath dividerPath(int columns, double width, double height)
{
    QPainterPath path;
    for (int i = 1; i < columns; ++i) {
        const double x = double(i) * width / double(columns);
        path.moveTo(x, 0);
        path.lineTo(x, height);
    }
    return path;
}

QGradientStops columnStops(const QList<QColor> &colors)
{
    QGradientStops stops;
    const int n = int(colors.size());
    if (n == 0)
        return stops;
    const double total = n * 100.0;
    for (int i = 0; i < n; ++i) {
        // Stops sit one unit inside the inner boundaries: of 3 columns, the middle one holds its
        // colour from 101/300 to 199/300. The outer ends go right to 0 and 1.
        const double from = i == 0 ? 0.0 : i * 100.0 + 1.0;
        const double to = i == n - 1 ? total : (i + 1) * 100.0 - 1.0;
        stops.append({from / total, colors[i]});
        stops.append({to / total, colors[i]});
    }
    return stops;
}

QLinearGradient columnShading(const QList<QColor> &colors, double width)
{
    QLinearGradient gradient(QPointF(0, 0), QPointF(width, 0));
    gradient.setStops(columnStops(colors));
    return gradient;
}

} // namespace AnalyticsFlowGeometry

AnalyticsColumnTiles::AnalyticsColumnTiles(int count, std::optional<int> active, QWidget *parent)
    : QWidget(parent), m_count(std::max(0, count)), m_active(active)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    kit::followTheme(this);
}

void AnalyticsColumnTiles::setCount(int count)
{
    m_count = std::max(0, count);
    update();
}

void AnalyticsColumnTiles::setActive(std::optional<int> active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

double AnalyticsColumnTiles::tileOpacity(int index) const
{
    return m_active && *m_active == index ? 0.06 : 0.025;
}

QList<QRectF> AnalyticsColumnTiles::tileRects(const QSizeF &size) const
{
    QList<QRectF> rects;
    if (m_count <= 0)
        return rects;
    // At a width of 300 with 3 tiles a slot is 100, so tile 1 starts at 102 and is 96 wide. Slots
    // under 4 wide give zero width, not a negative one.
    const double slot = size.width() / m_count;
    const double top = 8;
    const double h = std::max(0.0, size.height() - 8 - 4);
    for (int i = 0; i < m_count; ++i)
        rects.append(QRectF(i * slot + 2, top, std::max(0.0, slot - 4), h));
    return rects;
}

void AnalyticsColumnTiles::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QList<QRectF> rects = tileRects(size());
    for (int i = 0; i < rects.size(); ++i) {
        p.setBrush(Theme::opacity(Theme::textPrimary(), tileOpacity(i)));
        p.drawPath(kit::roundedRect(rects[i], 8));
    }
}

#include "moc_AnalyticsFlowGeometry.cpp"
