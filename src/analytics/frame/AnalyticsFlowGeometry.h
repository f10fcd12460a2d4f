#pragma once
// The column geometry shared by the funnel, comparison and retention diagrams: one column per
// step, each step's rate a flat band at its height, S-curves between steps, dividers between the
// columns and one colour per column. Everything works in a fixed design space and scales to the
// drawing size at the end: column i spans units i*100 ... (i+1)*100 across (a diagram of C
// columns is C*100 units wide), and the height is 200 units, 0 at the top; a rate r sits at
// 198 - 192 * clamp(r, 0, 1). The functions are pure and return paths; `AnalyticsColumnTiles`
// draws the tiled column backdrop behind a diagram.
#include <QColor>
#include <QGradientStops>
#include <QLinearGradient>
#include <QList>
#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace AnalyticsFlowGeometry {

// One column's flat stretch, in design units.
struct Node {
    double start = 0;
    double end = 0;
    double y = 0;
    friend bool operator==(const Node &, const Node &) = default;
};

// A node per column whose rate is present (a missing rate leaves a gap). `columns` is the
// diagram's column count when only its first steps are drawn; absent means one per rate.
QList<Node> makeNodes(const QList<std::optional<double>> &rates, std::optional<int> columns = std::nullopt);

// Missing values between two present ones interpolated by position, those before the first
// present one set to it, those after the last set to it only when `extend`.
QList<std::optional<double>> fillGaps(const QList<std::optional<double>> &values, bool extend);

// The x of design unit `v` in a drawing `width` wide (scale never below one unit's worth of C).
double scaledX(double v, int columns, double width);
// The y of design unit `u` in a drawing `height` high.
double scaledY(double u, double height);

// Adds the edge through the nodes, left to right, to `path` (a move first when `move`).
void traceForward(const QList<Node> &nodes, QPainterPath &path, bool move, int columns, double width, double height);
// Adds the same edge walked right to left (to close a band between two flows).
void traceBackward(const QList<Node> &nodes, QPainterPath &path, int columns, double width, double height);
// The area under the flow down to the bottom edge, closed; empty without nodes.
QPainterPath areaPath(const QList<Node> &nodes, int columns, double width, double height);
// Vertical lines between the columns; empty for one column or none.
QPainterPath dividerPath(int columns, double width, double height);

// Two stops per column in its own colour, blending over the 2 units around each boundary.
QGradientStops columnStops(const QList<QColor> &colors);
// A horizontal gradient of the column stops from (0, 0) to (width, 0).
QLinearGradient columnShading(const QList<QColor> &colors, double width);

} // namespace AnalyticsFlowGeometry

// The tiled backdrop of a column diagram: `count` rounded tiles sharing the width, the `active`
// one a little darker. Decoration only: hidden from accessibility.
class AnalyticsColumnTiles : public QWidget {
    Q_OBJECT
public:
    AnalyticsColumnTiles(int count, std::optional<int> active, QWidget *parent = nullptr);
    void setCount(int count);
    void setActive(std::optional<int> active);
    int count() const { return m_count; }
    std::optional<int> active() const { return m_active; }
    // The fill opacity of tile `index` (0.06 for the active tile, else 0.025).
    double tileOpacity(int index) const;
    // The tile rectangles in a widget of `size` (2 points of padding each side, 8 on top, 4 below).
    QList<QRectF> tileRects(const QSizeF &size) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_count = 0;
    std::optional<int> m_active;
};
