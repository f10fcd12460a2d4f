#pragma once
// The base of the chart views: a widget that paints a chart::Chart, keeps its static content in a
// device-pixel-sharp cache, and draws the hover read-out over it. Moving the pointer repaints only what
// the old and the new hover cover. Theme changes, resizes and new data rebuild the cache.
#include "ui/Theme.h"
#include "ui/charts/ChartLayer.h"

#include <QPixmap>
#include <QRegion>
#include <QWidget>

#include <optional>

// A colour given either as a theme colour (follows the appearance) or as a fixed colour.
class ChartColor {
public:
    ChartColor(Theme::Role role) : m_role(role) {}           // NOLINT: implicit on purpose
    ChartColor(const QColor &color) : m_color(color) {}      // NOLINT
    QColor resolved() const { return m_role ? Theme::color(*m_role) : m_color; }
    friend bool operator==(const ChartColor &, const ChartColor &) = default;

private:
    std::optional<Theme::Role> m_role;
    QColor m_color;
};

// The placeholder of the trend charts: a rounded panel in subtleFill at 0.5 with "Not enough data yet".
void paintChartPlaceholder(QPainter &painter, const QRectF &rect);
QString chartPlaceholderText();

class ChartPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit ChartPlaceholder(qreal height, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A placeholder widget of the given height and the full available width.
QWidget *chartPlaceholder(qreal height, QWidget *parent = nullptr);

class ChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit ChartWidget(QWidget *parent = nullptr);

    qreal chartHeight() const { return m_height; }
    void setChartHeight(qreal height);

    // Moves the hover to `pos` (widget coordinates), as the pointer does; returns the region scheduled
    // for repainting.
    QRegion hoverAt(QPointF pos);
    // Ends the hover, as the pointer leaving does.
    QRegion clearHover();

    // Where a data point (x, y) is drawn, in widget coordinates (for pointer placement).
    QPointF pointOf(double x, double y) const { return frame().map(x, y); }

    // Paints everything (static content and hover) straight onto a painter, without the cache.
    void paintContent(QPainter &painter);

    // The text screen readers announce for the chart.
    virtual QString summary() const = 0;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Whether there is enough data to draw a chart (otherwise the placeholder is shown).
    virtual bool hasChart() const = 0;
    // Describes the static content (axes, flags, series).
    virtual void buildChart(chart::Chart &chart) const = 0;
    // Updates the selection from a pointer position; returns whether it changed.
    virtual bool selectAt(QPointF pos, const chart::Frame &frame) = 0;
    // Clears the selection; returns whether it changed.
    virtual bool clearSelection() = 0;
    // Paints the hover read-out (when `painter` is null, only measures) and returns the rectangle it
    // covers, or an empty one.
    virtual QRectF paintHover(QPainter *painter, const chart::Frame &frame) const = 0;

    // The data changed: rebuild the chart and the cache, refresh the accessible name.
    void contentChanged();
    // The laid-out chart for the current size.
    const chart::Frame &frame() const;
    // Where the chart is laid out; the whole widget unless a chart keeps room for something of its
    // own (a legend).
    virtual QRectF chartBounds() const { return QRectF(rect()); }

    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ensureLayout() const;
    void rebuildCache();
    QRegion hoverRegion() const;

    qreal m_height = 160;
    mutable bool m_layoutValid = false;
    mutable chart::Chart m_chart;
    mutable chart::Frame m_frame;
    QPixmap m_cache;
    bool m_cacheValid = false;
    bool m_hovering = false;            // the pointer has been over the chart: paint from the cache
    bool m_paintedSinceChange = false;  // painted once (without the cache) since the content changed
    QRegion m_hoverRegion;  // what the hover read-out last covered
};
