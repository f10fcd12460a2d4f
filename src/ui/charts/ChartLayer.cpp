#include "ui/charts/ChartLayer.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace chart {

namespace {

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

} // namespace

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

    const QFontMetricsF yMetrics(yAxis.font);
    const QFontMetricsF xMetrics(xAxis.font);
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
    painter.save();
    if (yAxis.visible) {
        const QFontMetricsF fm(yAxis.font);
        painter.setFont(yAxis.font);
        for (double t : frame.yTicks) {
            const double y = frame.y(t);
            if (yAxis.grid.isValid()) {
                painter.setPen(QPen(yAxis.grid, 1 / dpr * std::max(1.0, std::round(dpr))));
                const double cy = crisp(y, dpr);
                painter.drawLine(QPointF(frame.plot.left(), cy), QPointF(frame.plot.right(), cy));
            }
            if (yAxis.label) {
                const QString text = yAxis.label(t);
                if (text.isEmpty())
                    continue;
                painter.setPen(yAxis.labelColor);
                // Right-aligned to the gap before the plot, centred on the grid line.
                const double w = fm.horizontalAdvance(text);
                painter.drawText(QPointF(frame.plot.left() - kYLabelGap - w, y + (fm.ascent() - fm.descent()) / 2), text);
            }
        }
    }
    if (xAxis.visible) {
        const QFontMetricsF fm(xAxis.font);
        painter.setFont(xAxis.font);
        const double labelTop = frame.plot.bottom() + kXLabelGap;
        for (double t : frame.xTicks) {
            const double x = frame.x(t);
            if (xAxis.grid.isValid()) {
                painter.setPen(QPen(xAxis.grid, 1 / dpr * std::max(1.0, std::round(dpr))));
                const double cx = crisp(x, dpr);
                painter.drawLine(QPointF(cx, frame.plot.top()), QPointF(cx, frame.plot.bottom()));
            }
            if (!xAxis.label)
                continue;
            const QString text = xAxis.label(t);
            if (text.isEmpty())
                continue;
            const double w = fm.horizontalAdvance(text);
            double lx = xAxis.labelsFromGridLine ? x + 2 : x - w / 2;
            // Keep the label inside the chart.
            lx = std::clamp(lx, frame.bounds.left(), std::max(frame.bounds.left(), frame.bounds.right() - w));
            painter.setPen(xAxis.labelColor);
            painter.drawText(QPointF(lx, labelTop + fm.ascent()), text);
        }
    }
    painter.restore();
}

void paintRule(QPainter &painter, const Frame &frame, double x, const QColor &color, const Stroke &stroke)
{
    const double dpr = dprOf(painter);
    const double px = stroke.width <= 1 ? crisp(frame.x(x), dpr) : frame.x(x);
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
    for (const Mark &mark : marks) {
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
                           painter.setPen(m.stroke.pen(m.color));
                           painter.setBrush(Qt::NoBrush);
                           painter.drawPath(curvePath(toPixels(frame, m.points), m.curve));
                       },
                       [&](const AreaMark &m) {
                           if (m.points.size() < 1)
                               return;
                           const QPainterPath path = areaPath(toPixels(frame, m.points), frame.y(m.base), m.curve);
                           const QRectF box = path.boundingRect();
                           QLinearGradient g(QPointF(0, box.top()), QPointF(0, box.bottom()));
                           g.setColorAt(0, m.top);
                           g.setColorAt(1, m.bottom);
                           painter.setPen(Qt::NoPen);
                           painter.setBrush(g);
                           painter.drawPath(path);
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
                           painter.setPen(Qt::NoPen);
                           painter.setBrush(m.color);
                           painter.setRenderHint(QPainter::Antialiasing, false);
                           for (const QPointF &p : m.points) {
                               const double x = frame.x(p.x()), y = frame.y(p.y());
                               painter.drawRect(QRectF(QPointF(x - w / 2, std::min(y, base)), QPointF(x + w / 2, std::max(y, base))));
                           }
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
