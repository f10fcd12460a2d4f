#pragma once
// The chart layer every chart of the application draws with: a declarative chart (scales, axes and
// marks in drawing order) that lays itself out in a rectangle and paints with QPainter.
//
//   chart::Chart c;
//   c.xDomain = {0, n - 1};
//   c.yAxis.label = [](double v) { return QString::number(v); };
//   c.area(points, 0, top, bottom);
//   c.line(points, colour, chart::Stroke{2, Qt::RoundCap, Qt::RoundJoin});
//   const chart::Frame frame = c.layout(rect);
//   c.paint(painter, frame);
//
// Marks are given in data coordinates (x, y). Lines and areas are smoothed by one monotone cubic curve
// that never overshoots the data. Axes pick readable tick values for a desired count unless values are
// given; the value axis can have a fixed domain and can be reversed (larger values lower down).
#include "ui/charts/ChartMath.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QPainter;

namespace chart {

enum class Curve { linear, monotone };

// Line stroke style, in points.
struct Stroke {
    Stroke(double width = 1, Qt::PenCapStyle cap = Qt::FlatCap, Qt::PenJoinStyle join = Qt::MiterJoin, QList<qreal> dash = {})
        : width(width), cap(cap), join(join), dash(std::move(dash))
    {
    }
    double width = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    QList<qreal> dash;  // on/off lengths in points; empty = solid
    double miterLimit = 10;
    QPen pen(const QColor &color) const;
};

struct Axis {
    bool visible = true;
    int desiredCount = 4;
    std::optional<QList<double>> values;      // explicit values; none = automatic
    std::function<QString(double)> label;     // an empty text = no label for that value
    QFont font;
    QColor labelColor;
    QColor grid;                              // invalid = no grid lines
    bool dates = false;                       // x only: values are ms since the epoch, local-calendar ticks
};

// Where a chart was laid out: the plot rectangle and the scales from data to pixels.
struct Frame {
    QRectF bounds;
    QRectF plot;            // the plot area (grid lines and rules span its full height)
    LinearScale x;          // data x -> pixel x (inside the plot, after padding)
    LinearScale y;          // data y -> pixel y
    QList<double> xTicks, yTicks;
    bool valid() const { return plot.width() > 0 && plot.height() > 0; }
    QPointF map(double dx, double dy) const { return {x(dx), y(dy)}; }
    QPointF map(QPointF p) const { return map(p.x(), p.y()); }
};

struct RuleMark { double x; QColor color; Stroke stroke; };
struct LineMark { QList<QPointF> points; QColor color; Stroke stroke; Curve curve; };
struct AreaMark { QList<QPointF> points; double base; QColor top; QColor bottom; Curve curve; };
struct BarMark { QList<QPointF> points; double base; QColor color; };
struct PointMark { QList<QPointF> points; QColor color; double symbolSize; };
struct FlagMark { double x; QColor ruleColor; QColor flagColor; };
using Mark = std::variant<RuleMark, LineMark, AreaMark, BarMark, PointMark, FlagMark>;

class Chart {
public:
    Range xDomain{0, 1};
    double xPadding = 0;               // points of plot padding at both ends of the x range
    std::optional<Range> yDomain;      // fixed value range; none = automatic from the marks (with zero)
    bool yReversed = false;            // larger values lower down (rank charts)
    Axis xAxis;
    Axis yAxis;
    QList<Mark> marks;                 // in drawing order

    void rule(double x, QColor color, Stroke stroke = {}) { marks.append(RuleMark{x, color, stroke}); }
    void line(QList<QPointF> points, QColor color, Stroke stroke, Curve curve = Curve::monotone)
    { marks.append(LineMark{std::move(points), color, stroke, curve}); }
    void area(QList<QPointF> points, double base, QColor top, QColor bottom, Curve curve = Curve::monotone)
    { marks.append(AreaMark{std::move(points), base, top, bottom, curve}); }
    void bars(QList<QPointF> points, double base, QColor color) { marks.append(BarMark{std::move(points), base, color}); }
    void points(QList<QPointF> points, QColor color, double symbolSize)
    { marks.append(PointMark{std::move(points), color, symbolSize}); }
    // A change flag: a dashed full-height rule and a small flag above the plot at x.
    void flag(double x, QColor ruleColor, QColor flagColor) { marks.append(FlagMark{x, ruleColor, flagColor}); }

    // The value range the y scale uses: the fixed domain, or the automatic one.
    Range effectiveYDomain() const;
    Frame layout(const QRectF &bounds) const;
    void paint(QPainter &painter, const Frame &frame) const;
    void paintAxes(QPainter &painter, const Frame &frame) const;
    void paintMarks(QPainter &painter, const Frame &frame) const;

private:
    // Outlines of lines and areas flattened in device pixels, kept from one paint to the next while the
    // marks, the frame and the painter's transform stay the same (they are checked on every paint). A
    // copy of the chart starts without them.
    struct PaintCache;
    class PaintCacheSlot {
    public:
        PaintCacheSlot() = default;
        PaintCacheSlot(const PaintCacheSlot &) {}
        PaintCacheSlot &operator=(const PaintCacheSlot &) { cache.reset(); return *this; }
        std::shared_ptr<PaintCache> cache;
    };
    mutable PaintCacheSlot m_paintCache;
    PaintCache &paintCache() const;
};

// Space kept above the plot for the change flags.
constexpr double kPlotTopInset = 10;

// Painting of single marks, shared by the charts' hover layers.
void paintRule(QPainter &painter, const Frame &frame, double x, const QColor &color, const Stroke &stroke);
void paintPoint(QPainter &painter, QPointF centre, const QColor &color, double symbolSize);
// The diameter of a circle symbol of the given symbol size (the area of its bounding square).
double symbolDiameter(double symbolSize);
// A small filled flag glyph (a pole and a pennant) of the given size, its box's top-left at `topLeft`.
void paintFlagGlyph(QPainter &painter, QPointF topLeft, double size, const QColor &color);

// Placement of an annotation of `size` at the top of `anchor`, centred, `spacing` away. It is moved
// sideways to stay inside `bounds`. Where there is no room above within `bounds` it goes below the
// anchor instead (a card cut off by the widget edge would be unreadable).
QRectF placeAnnotationAbove(QPointF anchor, QSizeF size, double spacing, const QRectF &bounds,
                            double roomBelowAnchor = 0);

// Snaps a coordinate to the centre of a device pixel so 1-point lines stay sharp.
double crisp(double v, double dpr);

} // namespace chart
