#include "ui/charts/ChartLayer.h"
#include "ui/Theme.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace chart {

namespace {

// The face an axis's labels are drawn in: small labels (11 points or less) at least at 500, where
// the thin strokes of a lighter face fall short of 4.5:1 on the chart's surface.
QFont axisLabelFont(QFont font)
{
    if (font.pixelSize() > 0 && font.pixelSize() <= 11 && font.weight() < QFont::Medium)
        font.setWeight(QFont::Medium);
    return font;
}

constexpr double kYLabelGap = 6;   // between the value labels and the plot
constexpr double kXLabelGap = 4;   // between the plot and the day labels

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

double dprOf(const QPainter &painter)
{
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

QList<QPointF> toPixels(const Frame &frame, const QList<QPointF> &points)
{
    QList<QPointF> out;
    out.reserve(points.size());
    for (const QPointF &p : points)
        out.append(frame.map(p));
    return out;
}

// Where neighbouring points are less than 3 pixels apart the monotone cubic between them cannot be told
// from a straight segment; straight segments are then drawn, which are far cheaper to fill and stroke.
bool dense(const QList<QPointF> &px)
{
    return px.size() > 2 && std::abs(px.last().x() - px.first().x()) / double(px.size() - 1) < 3;
}

QPainterPath curvePath(const QList<QPointF> &px, Curve curve)
{
    if (curve == Curve::monotone && !dense(px))
        return monotoneCurve(px);
    QPainterPath path;
    if (px.isEmpty())
        return path;
    path.moveTo(px.first());
    for (qsizetype i = 1; i < px.size(); ++i)
        path.lineTo(px[i]);
    return path;
}

QPainterPath areaPath(const QList<QPointF> &px, double baseY, Curve curve)
{
    if (curve == Curve::monotone && !dense(px))
        return monotoneArea(px, baseY);
    QPainterPath path;
    if (px.isEmpty())
        return path;
    path.moveTo(px.first().x(), baseY);
    for (const QPointF &p : px)
        path.lineTo(p);
    path.lineTo(px.last().x(), baseY);
    path.closeSubpath();
    return path;
}

QList<double> ticksFor(const Axis &axis, Range domain)
{
    if (axis.values)
        return *axis.values;
    if (axis.dates) {
        QList<double> out;
        const auto start = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(domain.lower)));
        const auto stop = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(domain.upper)));
        for (const QDateTime &t : dateTickValues(start, stop, axis.desiredCount))
            out.append(double(t.toMSecsSinceEpoch()));
        return out;
    }
    return tickValues(domain.lower, domain.upper, axis.desiredCount);
}

// The dashes of a straight, level or upright dashed line with flat caps: the rectangles the path
// stroker would outline, to be filled one by one. Far cheaper than the stroker's dash walk and the
// filling of one path of hundreds of parts (a grid of dashed lines across a plot); the edges' coverage
// differs by at most a level or two of 255. None for any other line.
std::optional<QList<QRectF>> straightDashes(const QList<QPointF> &px, const Stroke &stroke)
{
    if (px.size() != 2 || stroke.cap != Qt::FlatCap || stroke.dash.isEmpty() || stroke.dash.size() % 2 != 0 || stroke.width < 1)
        return std::nullopt;
    for (qreal d : stroke.dash)
        if (!(d > 0))
            return std::nullopt;
    const QPointF a = px[0], b = px[1];
    const bool level = a.y() == b.y();
    if (!level && a.x() != b.x())
        return std::nullopt;
    const double length = level ? std::abs(b.x() - a.x()) : std::abs(b.y() - a.y());
    // A line of very many dashes is left to the stroker, which has its own answer for it.
    double period = 0;
    for (qreal d : stroke.dash)
        period += d;
    if (length / period * double(stroke.dash.size() / 2) > 2000)
        return std::nullopt;
    const double sign = (level ? b.x() - a.x() : b.y() - a.y()) < 0 ? -1 : 1;
    const double half = stroke.width / 2;
    QList<QRectF> out;
    double at = 0;
    for (qsizetype i = 0; at < length; i = (i + 1) % stroke.dash.size()) {
        const double end = std::min(length, at + stroke.dash[i]);
        if (i % 2 == 0) {
            const double from = std::min(sign * at, sign * end), to = std::max(sign * at, sign * end);
            if (level)
                out.append(QRectF(QPointF(a.x() + from, a.y() - half), QPointF(a.x() + to, a.y() + half)));
            else
                out.append(QRectF(QPointF(a.x() - half, a.y() + from), QPointF(a.x() + half, a.y() + to)));
        }
        at = end;
    }
    return out;
}

// The dashes of a dashed line as separate pieces of the line (each a polyline in painter coordinates),
// walked along the curve as the pen's dasher walks it: the pattern starts with a dash at the first
// point and runs on across the line's bends. Each piece is then outlined with the solid pen on its own:
// the rasteriser's cost for one outline grows with its extent, so a few hundred small outlines fill
// many times faster than the dasher's one outline spanning the whole plot. None where the pattern is
// not a plain list of positive on/off lengths (the pen's dasher draws those).
std::optional<QList<QPolygonF>> dashPieces(const QPainterPath &curve, const QPainter &painter, const Stroke &stroke)
{
    if (stroke.dash.isEmpty() || stroke.dash.size() % 2 != 0)
        return std::nullopt;
    for (qreal d : stroke.dash)
        if (!(d > 0))
            return std::nullopt;
    // Flattened as finely as the painter flattens at this scale.
    const double scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
    const double s = scale > 0 ? std::max(1.0, scale) : 1.0;
    QList<QPolygonF> out;
    for (const QPolygonF &fine : curve.toSubpathPolygons(QTransform::fromScale(s, s))) {
        QPolygonF line;
        line.reserve(fine.size());
        for (const QPointF &q : fine)
            line.append(q / s);
        if (line.isEmpty())
            continue;
        qsizetype k = 0;
        double left = stroke.dash[0];
        QPolygonF piece{line.first()};
        for (qsizetype i = 1; i < line.size(); ++i) {
            const QPointF a = line[i - 1], b = line[i];
            const double length = QLineF(a, b).length();
            double at = 0;
            while (length - at > left) {
                at += left;
                const QPointF cut = a + (b - a) * (at / length);
                if (k % 2 == 0) {
                    piece.append(cut);
                    out.append(piece);
                    piece.clear();
                } else {
                    piece = {cut};
                }
                k = (k + 1) % stroke.dash.size();
                left = stroke.dash[k];
            }
            left -= length - at;
            if (k % 2 == 0)
                piece.append(b);
        }
        if (k % 2 == 0 && piece.size() > 1)
            out.append(piece);
    }
    return out;
}

// The hash of everything a mark's outline in pixels depends on: its points, the scales and the painter's
// transform (the curve tolerance follows the device pixels, the strips' cuts fall on whole ones). A
// shift by whole device pixels changes none of it, so the outline made for the window serves the
// chart's own picture too.
size_t geometryKey(const QList<QPointF> &points, const Frame &frame, const QPainter &painter, size_t seed)
{
    const QTransform t = painter.deviceTransform();
    const size_t h = qHashBits(points.constData(), size_t(points.size()) * sizeof(QPointF), seed);
    return qHashMulti(h, frame.x(0), frame.x(1), frame.y(0), frame.y(1), t.m11(), t.m12(), t.m13(), t.m21(), t.m22(),
                      t.m23(), t.dx() - std::floor(t.dx()), t.dy() - std::floor(t.dy()), t.m33());
}

// A 1-pixel line along the plot as a filled rectangle: the same pixels as the crisp 1-pixel pen, painted
// as one span per row (a hairline pen is blended pixel by pixel, which is many times slower).
void fillCrispLine(QPainter &painter, const QRectF &r, const QColor &color)
{
    painter.fillRect(r, color);
}

// Outlines of many lines (a stroke or an area over a few hundred days) cut into upright strips at
// whole device pixels, each filled on its own. The rasteriser keeps the cells of a pixel row in a
// list it walks for every new cell, so a jagged outline that crosses each row hundreds of times
// costs the square of that; a strip holds only its own crossings. Each strip is the outline with
// every point outside it moved sideways onto the strip's edge, which keeps the winding of every
// point inside the strip, so the strips together fill the same pixels; the coverage of a pixel
// beside a cut differs by at most a level or two of 255. Curves (round caps, joins) are kept
// whole: no cut falls within one's reach. None for an outline of few elements or few crossings a
// row (a calm line), or where the painter's transform is more than a scale and a shift.
constexpr int kStripElements = 256;     // outlines with fewer elements are filled whole
constexpr double kStripCrossings = 24;  // ... and those that cross a row fewer times on average
constexpr double kStripWidth = 64;      // device pixels

QList<QPainterPath> cutInStrips(const QPainterPath &path, const QTransform &device)
{
    QList<QPainterPath> out;
    if (path.elementCount() < kStripElements || device.type() > QTransform::TxScale || device.m11() <= 0)
        return out;
    // The outline as segments, each subpath closed by a line of its own.
    struct Segment {
        QPointF from, c1, c2, to;
        int subpath = 0;
        bool curve = false;
    };
    QList<Segment> segments;
    segments.reserve(path.elementCount() + 8);
    QList<std::pair<double, double>> curves;  // the device x reach of each curve
    const double sx = device.m11(), dx = device.dx();
    double climb = 0;
    int subpath = -1;
    QPointF start, last;
    const auto close = [&] {
        if (subpath >= 0 && last != start) {
            segments.append(Segment{last, {}, {}, start, subpath, false});
            climb += std::abs(start.y() - last.y());
        }
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            close();
            ++subpath;
            start = last = QPointF(e);
        } else if (e.type == QPainterPath::LineToElement) {
            segments.append(Segment{last, {}, {}, QPointF(e), subpath, false});
            climb += std::abs(e.y - last.y());
            last = QPointF(e);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            const QPointF c1(e), c2(path.elementAt(i + 1)), to(path.elementAt(i + 2));
            segments.append(Segment{last, c1, c2, to, subpath, true});
            const std::array<double, 4> xs{last.x(), c1.x(), c2.x(), to.x()};
            const auto [lo, hi] = std::minmax_element(xs.cbegin(), xs.cend());
            curves.append({*lo * sx + dx, *hi * sx + dx});
            climb += std::abs(to.y() - last.y());
            last = to;
            i += 2;
        }
    }
    close();
    const QRectF box = path.controlPointRect();
    if (climb / std::max(1.0, box.height()) < kStripCrossings)
        return out;

    const double deviceLeft = std::floor(box.left() * sx + dx), deviceRight = std::ceil(box.right() * sx + dx);
    QList<double> bounds{-std::numeric_limits<double>::infinity()};  // the cuts, in painter coordinates
    double previous = deviceLeft;
    for (double cut = deviceLeft + kStripWidth; cut < deviceRight; cut += kStripWidth) {
        double at = std::max(cut, previous + 1);
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto &[lo, hi] : std::as_const(curves))
                if (at > lo - 1 && at < hi + 1) {
                    at = std::ceil(hi + 1);
                    moved = true;
                }
        }
        if (at >= deviceRight)
            break;
        bounds.append((at - dx) / sx);
        previous = at;
        cut = std::max(cut, at);
    }
    if (bounds.size() < 2)
        return out;
    bounds.append(std::numeric_limits<double>::infinity());
    const qsizetype stripCount = bounds.size() - 1;

    // Each strip's segments, in the outline's order: those that reach into it. Between two of them
    // the outline keeps to one side of the strip, which on that side's edge is one upright line.
    QList<QList<qsizetype>> touching(stripCount);
    for (qsizetype k = 0; k < segments.size(); ++k) {
        const Segment &g = segments[k];
        double lo = std::min(g.from.x(), g.to.x()), hi = std::max(g.from.x(), g.to.x());
        if (g.curve) {
            lo = std::min({lo, g.c1.x(), g.c2.x()});
            hi = std::max({hi, g.c1.x(), g.c2.x()});
        }
        // The first strip whose right edge is at or beyond lo, the last whose left edge is at or before hi.
        const qsizetype first = std::lower_bound(bounds.cbegin() + 1, bounds.cend(), lo) - (bounds.cbegin() + 1);
        const qsizetype lastStrip = std::upper_bound(bounds.cbegin(), bounds.cend() - 1, hi) - bounds.cbegin() - 1;
        for (qsizetype s = first; s <= lastStrip && s < stripCount; ++s)
            touching[s].append(k);
    }

    for (qsizetype s = 0; s < stripCount; ++s) {
        if (touching[s].isEmpty())
            continue;
        const double left = bounds[s], right = bounds[s + 1];
        QPainterPath strip;
        strip.setFillRule(path.fillRule());
        QPointF at;
        bool onRun = false;  // the last line runs up or down a strip's edge
        const auto lineTo = [&](QPointF p) {
            if (p == at)
                return;
            // A run along a strip's edge is one line.
            if (onRun && p.x() == at.x() && (p.x() == left || p.x() == right)) {
                strip.setElementPositionAt(strip.elementCount() - 1, p.x(), p.y());
                at = p;
                return;
            }
            onRun = p.x() == at.x() && (p.x() == left || p.x() == right);
            strip.lineTo(p);
            at = p;
        };
        const auto clampX = [&](QPointF p) { return QPointF(std::clamp(p.x(), left, right), p.y()); };
        int current = -1;
        for (const qsizetype k : std::as_const(touching[s])) {
            const Segment &g = segments[k];
            if (g.subpath != current) {
                current = g.subpath;
                strip.moveTo(clampX(g.from));
                at = clampX(g.from);
                onRun = false;
            } else {
                lineTo(clampX(g.from));
            }
            if (g.curve) {
                strip.cubicTo(g.c1, g.c2, g.to);
                at = g.to;
                onRun = false;
                continue;
            }
            const QPointF a = g.from, b = g.to;
            const std::array<double, 2> sides = a.x() < b.x() ? std::array<double, 2>{left, right} : std::array<double, 2>{right, left};
            for (const double x : sides)
                if ((a.x() < x && b.x() > x) || (a.x() > x && b.x() < x))
                    lineTo(QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())));
            lineTo(clampX(b));
        }
        if (!strip.isEmpty())
            out.append(strip);
    }
    return out;
}

// Upright rectangles (bars) filled without anti-aliasing, as QPainter fills each on the device's
// pixel grid, in runs of at most 64 rows: the raster engine hands a fill of about a hundred rows
// or more to its thread pool, and for hundreds of thin bars the hand-offs cost many times the
// filling. The same pixels.
void fillBars(QPainter &painter, const QList<QRectF> &rects, const QColor &color)
{
    const QTransform device = painter.deviceTransform();
    if (device.type() > QTransform::TxScale || !device.isInvertible()) {
        for (const QRectF &r : rects)
            painter.fillRect(r, color);
        return;
    }
    const QTransform back = device.inverted();
    constexpr int kRun = 64;
    for (const QRectF &r : rects) {
        const QRectF d = device.mapRect(r);
        int x1 = qRound(d.left()), y1 = qRound(d.top()), x2 = qRound(d.right()), y2 = qRound(d.bottom());
        if (x2 < x1)
            std::swap(x1, x2);
        if (y2 < y1)
            std::swap(y1, y2);
        if (x2 == x1 || y2 == y1)
            continue;
        for (int y = y1; y < y2; y += kRun)
            painter.fillRect(back.mapRect(QRectF(x1, y, x2 - x1, std::min(kRun, y2 - y))), color);
    }
}

} // namespace

struct Chart::PaintCache {
    struct Entry {
        size_t key = 0;
        QPainterPath path;  // the stroke's outline (lines) or the region (areas), in painter coordinates
        QList<QPainterPath> pieces;  // a dashed line: each dash's outline on its own, in painter coordinates
        QList<QPainterPath> strips;  // a large outline cut in upright strips (cutInStrips), in painter coordinates
        QBrush brush;

        // Fills the outline with the painter's brush: dash by dash, strip by strip, or whole.
        void fill(QPainter &painter) const
        {
            const QList<QPainterPath> &parts = !pieces.isEmpty() ? pieces : strips;
            if (parts.isEmpty()) {
                painter.drawPath(path);
                return;
            }
            for (const QPainterPath &part : parts)
                painter.drawPath(part);
        }
    };
    QHash<qsizetype, Entry> marks;  // by the mark's index
};

Chart::PaintCache &Chart::paintCache() const
{
    if (!m_paintCache.cache)
        m_paintCache.cache = std::make_shared<PaintCache>();
    return *m_paintCache.cache;
}

QPen Stroke::pen(const QColor &color) const
{
    QPen p(color, width, Qt::SolidLine, cap, join);
    p.setMiterLimit(miterLimit);
    if (!dash.isEmpty()) {
        // QPen measures dashes in units of the pen width.
        QList<qreal> pattern;
        for (qreal d : dash)
            pattern.append(d / std::max(width, 1e-6));
        p.setDashPattern(pattern);
        p.setDashOffset(0);
    }
    return p;
}

double crisp(double v, double dpr)
{
    return (std::floor(v * dpr) + 0.5) / dpr;
}

double symbolDiameter(double symbolSize)
{
    return std::sqrt(std::max(0.0, symbolSize));
}

Range Chart::effectiveYDomain() const
{
    if (yDomain)
        return *yDomain;
    QList<double> values;
    for (const Mark &mark : marks) {
        std::visit(Overloaded{
                       [&](const LineMark &m) { for (const auto &p : m.points) values.append(p.y()); },
                       [&](const AreaMark &m) { values.append(m.base); for (const auto &p : m.points) values.append(p.y()); },
                       [&](const BarMark &m) { values.append(m.base); for (const auto &p : m.points) values.append(p.y()); },
                       [&](const PointMark &m) { for (const auto &p : m.points) values.append(p.y()); },
                       [](const auto &) {},
                   },
                   mark);
    }
    return automaticValueRange(values, yAxis.desiredCount);
}

Frame Chart::layout(const QRectF &bounds) const
{
    Frame f;
    f.bounds = bounds;
    const Range yDom = effectiveYDomain();
    f.yTicks.clear();
    if (yAxis.visible) {
        for (double t : ticksFor(yAxis, yDom))
            if (t >= std::min(yDom.lower, yDom.upper) - 1e-9 && t <= std::max(yDom.lower, yDom.upper) + 1e-9)
                f.yTicks.append(t);
    }

    const QFontMetricsF yMetrics(axisLabelFont(yAxis.font));
    const QFontMetricsF xMetrics(axisLabelFont(xAxis.font));
    double labelWidth = 0;
    if (yAxis.visible && yAxis.label) {
        for (double t : f.yTicks)
            labelWidth = std::max(labelWidth, yMetrics.horizontalAdvance(yAxis.label(t)));
    }
    const double left = bounds.left() + (labelWidth > 0 ? std::ceil(labelWidth) + kYLabelGap : 0);
    const double halfLabel = yAxis.visible ? std::ceil(yMetrics.height() / 2) : 0;
    const double top = bounds.top() + std::max(kPlotTopInset, halfLabel);
    const double bottomInset = xAxis.visible ? std::ceil(xMetrics.height()) + kXLabelGap : halfLabel;
    const double bottom = bounds.bottom() - bottomInset;
    f.plot = QRectF(QPointF(left, top), QPointF(bounds.right(), std::max(top, bottom)));

    const double x0 = f.plot.left() + xPadding, x1 = f.plot.right() - xPadding;
    f.x = LinearScale(xDomain, x0, std::max(x0, x1));
    f.y = yReversed ? LinearScale(yDom, f.plot.top(), f.plot.bottom())
                    : LinearScale(yDom, f.plot.bottom(), f.plot.top());
    if (xAxis.visible) {
        for (double t : ticksFor(xAxis, xDomain))
            if (t >= xDomain.lower - 1e-9 && t <= xDomain.upper + 1e-9)
                f.xTicks.append(t);
    }
    return f;
}

void Chart::paint(QPainter &painter, const Frame &frame) const
{
    paintAxes(painter, frame);
    paintMarks(painter, frame);
}

void Chart::paintAxes(QPainter &painter, const Frame &frame) const
{
    if (!frame.valid())
        return;
    const double dpr = dprOf(painter);
    // Grid lines are one device pixel (or a whole number of them), centred on a pixel, without
    // anti-aliasing; the pen's square caps reach half a line width past both ends.
    const double gridWidth = 1 / dpr * std::max(1.0, std::round(dpr));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (yAxis.visible) {
        const QFontMetricsF fm(axisLabelFont(yAxis.font));
        painter.setFont(axisLabelFont(yAxis.font));
        for (double t : frame.yTicks) {
            const double y = frame.y(t);
            if (yAxis.grid.isValid()) {
                const double cy = crisp(y, dpr);
                fillCrispLine(painter,
                              QRectF(QPointF(frame.plot.left() - gridWidth / 2, cy - gridWidth / 2),
                                     QPointF(frame.plot.right() + gridWidth / 2, cy + gridWidth / 2)),
                              yAxis.grid);
            }
            if (yAxis.label) {
                const QString text = yAxis.label(t);
                if (text.isEmpty())
                    continue;
                painter.setPen(Theme::textFor(yAxis.labelColor));
                // Right-aligned to the gap before the plot, centred on the grid line.
                const double w = fm.horizontalAdvance(text);
                painter.drawText(QPointF(frame.plot.left() - kYLabelGap - w, y + (fm.ascent() - fm.descent()) / 2), text);
            }
        }
    }
    if (xAxis.visible) {
        const QFontMetricsF fm(axisLabelFont(xAxis.font));
        painter.setFont(axisLabelFont(xAxis.font));
        const double labelTop = frame.plot.bottom() + kXLabelGap;
        for (double t : frame.xTicks) {
            const double x = frame.x(t);
            if (xAxis.grid.isValid()) {
                const double cx = crisp(x, dpr);
                fillCrispLine(painter,
                              QRectF(QPointF(cx - gridWidth / 2, frame.plot.top() - gridWidth / 2),
                                     QPointF(cx + gridWidth / 2, frame.plot.bottom() + gridWidth / 2)),
                              xAxis.grid);
            }
            if (!xAxis.label)
                continue;
            const QString text = xAxis.label(t);
            if (text.isEmpty())
                continue;
            const double w = fm.horizontalAdvance(text);
            // Every chart centres a date label on its grid line, kept inside the chart.
            double lx = x - w / 2;
            lx = std::clamp(lx, frame.bounds.left(), std::max(frame.bounds.left(), frame.bounds.right() - w));
            painter.setPen(Theme::textFor(xAxis.labelColor));
            painter.drawText(QPointF(lx, labelTop + fm.ascent()), text);
        }
    }
    painter.restore();
}

void paintRule(QPainter &painter, const Frame &frame, double x, const QColor &color, const Stroke &stroke)
{
    const double dpr = dprOf(painter);
    const double px = stroke.width <= 1 ? crisp(frame.x(x), dpr) : frame.x(x);
    if (stroke.width == 1 && dpr == 1 && painter.deviceTransform().type() <= QTransform::TxTranslate
        && stroke.cap == Qt::FlatCap) {
        // A crisp 1-pixel column (solid or dashed) is filled dash by dash, pixel for pixel what the pen
        // draws.
        const double top = frame.plot.top(), bottom = frame.plot.bottom();
        if (stroke.dash.isEmpty()) {
            fillCrispLine(painter, QRectF(QPointF(px - 0.5, top), QPointF(px + 0.5, bottom)), color);
            return;
        }
        double pos = top;
        for (qsizetype i = 0; pos < bottom; ++i) {
            const double length = std::max(stroke.dash[i % stroke.dash.size()], 1e-3);
            if (i % 2 == 0)
                fillCrispLine(painter, QRectF(QPointF(px - 0.5, pos), QPointF(px + 0.5, std::min(bottom, pos + length))),
                              color);
            pos += length;
        }
        return;
    }
    painter.setPen(stroke.pen(color));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(px, frame.plot.top()), QPointF(px, frame.plot.bottom()));
}

void paintPoint(QPainter &painter, QPointF centre, const QColor &color, double symbolSize)
{
    const double d = symbolDiameter(symbolSize);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(centre, d / 2, d / 2);
}

void paintFlagGlyph(QPainter &painter, QPointF o, double s, const QColor &color)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The pole.
    painter.drawRect(QRectF(o.x() + 0.12 * s, o.y(), std::max(0.9, 0.14 * s), s));
    // The pennant with a notched end.
    QPainterPath pennant;
    pennant.moveTo(o.x() + 0.2 * s, o.y() + 0.02 * s);
    pennant.lineTo(o.x() + 0.98 * s, o.y() + 0.02 * s);
    pennant.lineTo(o.x() + 0.74 * s, o.y() + 0.31 * s);
    pennant.lineTo(o.x() + 0.98 * s, o.y() + 0.60 * s);
    pennant.lineTo(o.x() + 0.2 * s, o.y() + 0.60 * s);
    pennant.closeSubpath();
    painter.drawPath(pennant);
    painter.restore();
}

void Chart::paintMarks(QPainter &painter, const Frame &frame) const
{
    if (!frame.valid())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintCache &cache = paintCache();
    // Drop what belonged to marks that are gone.
    for (auto it = cache.marks.begin(); it != cache.marks.end();)
        it = it.key() >= marks.size() ? cache.marks.erase(it) : std::next(it);
    for (qsizetype index = 0; index < marks.size(); ++index) {
        const Mark &mark = marks[index];
        std::visit(Overloaded{
                       [&](const RuleMark &m) { paintRule(painter, frame, m.x, m.color, m.stroke); },
                       [&](const FlagMark &m) {
                           paintRule(painter, frame, m.x, m.ruleColor, Stroke{1, Qt::FlatCap, Qt::MiterJoin, {3, 3}});
                           constexpr double size = 7;
                           const double px = frame.x(m.x);
                           paintFlagGlyph(painter, QPointF(px - size / 2, frame.plot.top() - 1 - size),
                                          size, m.flagColor);
                       },
                       [&](const LineMark &m) {
                           if (m.points.size() < 1)
                               return;
                           QPen pen = m.stroke.pen(m.color);
                           const QList<QPointF> px = toPixels(frame, m.points);
                           if (const std::optional<QList<QRectF>> dashes = straightDashes(px, m.stroke)) {
                               for (const QRectF &dash : *dashes)
                                   painter.fillRect(dash, m.color);
                               return;
                           }
                           // On a dense line round joins cannot be told from bevelled ones (the segments
                           // are shorter than the pen is wide), but they multiply the outline's edges.
                           if (dense(px) && pen.joinStyle() == Qt::RoundJoin)
                               pen.setJoinStyle(Qt::BevelJoin);
                           // The stroke's outline depends only on the geometry: it is built once per
                           // data, size or scale change and filled on later paints.
                           const size_t key = qHashMulti(geometryKey(m.points, frame, painter, 1), int(m.curve),
                                                         pen.widthF(), int(pen.capStyle()), int(pen.joinStyle()),
                                                         pen.miterLimit(), m.stroke.dash);
                           PaintCache::Entry &entry = cache.marks[index];
                           if (entry.key != key || (entry.path.isEmpty() && entry.pieces.isEmpty())) {
                               // As fine as the painter flattens a stroke at this scale.
                               const double scale = std::sqrt(std::abs(painter.deviceTransform().determinant()));
                               const QPainterPath curve = curvePath(px, m.curve);
                               entry.path.clear();
                               entry.pieces.clear();
                               if (const std::optional<QList<QPolygonF>> pieces = dashPieces(curve, painter, m.stroke)) {
                                   QPen solid = pen;
                                   solid.setStyle(Qt::SolidLine);
                                   QPainterPathStroker stroker(solid);
                                   entry.pieces.reserve(pieces->size());
                                   for (const QPolygonF &piece : *pieces) {
                                       QPainterPath dash;
                                       dash.addPolygon(piece);
                                       entry.pieces.append(stroker.createStroke(dash));
                                   }
                               } else {
                                   QPainterPathStroker stroker(pen);
                                   stroker.setCurveThreshold(scale > 0 ? 0.25 / scale : 0.25);
                                   entry.path = stroker.createStroke(curve);
                               }
                               entry.strips = cutInStrips(entry.path, painter.deviceTransform());
                               entry.key = key;
                           }
                           painter.setPen(Qt::NoPen);
                           painter.setBrush(m.color);
                           entry.fill(painter);
                       },
                       [&](const AreaMark &m) {
                           if (m.points.size() < 1)
                               return;
                           const size_t key = qHashMulti(geometryKey(m.points, frame, painter, 2), int(m.curve),
                                                         frame.y(m.base), quint64(m.top.rgba64()), quint64(m.bottom.rgba64()));
                           PaintCache::Entry &entry = cache.marks[index];
                           if (entry.key != key || entry.path.isEmpty()) {
                               entry.path = areaPath(toPixels(frame, m.points), frame.y(m.base), m.curve);
                               entry.pieces.clear();  // an area is never dashed
                               entry.strips = cutInStrips(entry.path, painter.deviceTransform());
                               const QRectF box = entry.path.boundingRect();
                               QLinearGradient g(QPointF(0, box.top()), QPointF(0, box.bottom()));
                               g.setColorAt(0, m.top);
                               g.setColorAt(1, m.bottom);
                               entry.brush = QBrush(g);
                               entry.key = key;
                           }
                           painter.setPen(Qt::NoPen);
                           painter.setBrush(entry.brush);
                           entry.fill(painter);
                       },
                       [&](const BarMark &m) {
                           if (m.points.isEmpty())
                               return;
                           // Bars take most of the distance between neighbouring x values.
                           double step = frame.plot.width();
                           for (qsizetype i = 1; i < m.points.size(); ++i)
                               step = std::min(step, std::abs(frame.x(m.points[i].x()) - frame.x(m.points[i - 1].x())));
                           if (m.points.size() == 1)
                               step = std::min(step, 24.0);
                           const double w = std::max(1.0, step * 0.8);
                           const double base = frame.y(m.base);
                           painter.setRenderHint(QPainter::Antialiasing, false);
                           QList<QRectF> rects;
                           rects.reserve(m.points.size());
                           for (const QPointF &p : m.points) {
                               const double x = frame.x(p.x()), y = frame.y(p.y());
                               rects.append(QRectF(QPointF(x - w / 2, std::min(y, base)), QPointF(x + w / 2, std::max(y, base))));
                           }
                           fillBars(painter, rects, m.color);
                           painter.setRenderHint(QPainter::Antialiasing, true);
                       },
                       [&](const PointMark &m) {
                           for (const QPointF &p : m.points)
                               paintPoint(painter, frame.map(p), m.color, m.symbolSize);
                       },
                   },
                   mark);
    }
    painter.restore();
}

QRectF placeAnnotationAbove(QPointF anchor, QSizeF size, double spacing, const QRectF &bounds, double roomBelowAnchor)
{
    double x = anchor.x() - size.width() / 2;
    x = std::clamp(x, bounds.left(), std::max(bounds.left(), bounds.right() - size.width()));
    double y = anchor.y() - spacing - size.height();
    if (y < bounds.top()) {
        y = anchor.y() + roomBelowAnchor + spacing;
        y = std::max(bounds.top(), std::min(y, bounds.bottom() - size.height()));
    }
    return QRectF(QPointF(x, y), size);
}

} // namespace chart
