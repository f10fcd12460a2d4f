/*
 * Runs the life of a chart on screen: layout, painting and hover. Two things are kept and dropped
 * separately: the laid-out chart, rebuilt by ensureLayout, and a pixmap of the chart without its
 * read-out, rebuilt by rebuildCache. A change of content, size or theme drops both and the next
 * paint restores what it needs. Mouse moves change the selection and repaint only the area of the
 * old and new read-out, which paintEvent draws over the pixmap.
 */
#include "ui/charts/ChartWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace {

// Screen readers see every chart as a chart named by its summary.
QAccessibleInterface *chartAccessibleFactory(const QString &className, QObject *object)
{
    Q_UNUSED(className);
    // The cast below relies on this check; a null result leaves the object to Qt's other
    // accessibility factories.
    if (!object || !object->isWidgetType())
        return nullptr;
    // inherits() also matches classes derived from these, so a concrete chart needs no entry of
    // its own.
    if (object->inherits("ChartWidget") || object->inherits("ChartPlaceholder") || object->inherits("WebSparkline")
        || object->inherits("BarListView"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Chart);
    return nullptr;
}

void installAccessibility()
{
    // A static local is initialised once, so the factory is registered a single time however many
    // charts are made.
    static const bool installed = [] {
        QAccessible::installFactory(chartAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

void installChartAccessibility() { installAccessibility(); }

QString chartPlaceholderText() { return QStringLiteral("Not enough data yet"); }

// Used by ChartPlaceholder and by a ChartWidget without a chart, so both look the same.
void paintChartPlaceholder(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::opacity(Theme::subtleFill(), 0.5));
    painter.drawRoundedRect(rect, 8, 8);
    painter.setFont(appFont(13, 400));
    painter.setPen(Theme::textTertiary());
    painter.drawText(rect, Qt::AlignCenter, chartPlaceholderText());
    painter.restore();
}

ChartPlaceholder::ChartPlaceholder(qreal height, QWidget *parent) : QWidget(parent)
{
    installAccessibility();
    // Widget heights are whole numbers, and rounding up avoids cutting off a fraction: 40.2
    // becomes 41.
    setFixedHeight(int(std::ceil(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(chartPlaceholderText());
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

void ChartPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintChartPlaceholder(painter, rect());
}

QWidget *chartPlaceholder(qreal height, QWidget *parent) { return new ChartPlaceholder(height, parent); }

ChartWidget::ChartWidget(QWidget *parent) : QWidget(parent)
{
    installAccessibility();
    // Without tracking, Qt reports mouse moves only while a button is held, and hovering would do
    // nothing.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(m_height)));
    // Colours are stored in the chart's marks as well as in the pixmap, so both have to be made
    // again.
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        m_layoutValid = false;
        m_cacheValid = false;
        update();
    });
}

void ChartWidget::setChartHeight(qreal height)
{
    if (height == m_height)
        return;
    m_height = height;
    setFixedHeight(int(std::ceil(std::max<qreal>(0, height))));
    contentChanged();
}

QSize ChartWidget::sizeHint() const { return QSize(400, int(std::ceil(m_height))); }
QSize ChartWidget::minimumSizeHint() const { return QSize(120, int(std::ceil(m_height))); }

void ChartWidget::contentChanged()
{
    m_layoutValid = false;
    // Where the read-out will lie in the new content is not known yet, so the whole widget stands
    // in for it and the next successful hover repaints everything.
    m_hoverRegion = QRegion(rect());
    m_cacheValid = false;
    // Lets the next paint go straight to the window again, as for a new chart.
    m_paintedSinceChange = false;
    setAccessibleName(summary());
    update();
}

void ChartWidget::ensureLayout() const
{
    if (m_layoutValid)
        return;
    // Starts from an empty chart, since buildChart would otherwise add its marks to those of the
    // last build.
    m_chart = chart::Chart();
    if (hasChart())
        buildChart(m_chart);
    m_frame = m_chart.layout(chartBounds());
    m_layoutValid = true;
}

const chart::Frame &ChartWidget::frame() const
{
    ensureLayout();
    return m_frame;
}

// Paints chart and read-out together without the pixmap, for the first paint and for devices that
// are not raster.
void ChartWidget::paintContent(QPainter &painter)
{
    if (!hasChart()) {
        paintChartPlaceholder(painter, QRectF(rect()));
        return;
    }
    ensureLayout();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    m_chart.paint(painter, m_frame);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintHover(&painter, m_frame);
}

void ChartWidget::rebuildCache()
{
    const qreal dpr = devicePixelRatioF();
    // The size in device pixels, rounded up: 101 points at a ratio of 1.5 need 152 pixels.
    // paintEvent must compute it the same way, or the pixmap would never fit and would be rebuilt
    // at each paint.
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (m_cache.size() != pixels)
        m_cache = QPixmap(pixels);
    m_cache.setDevicePixelRatio(dpr);
    // A reused pixmap still holds the old picture, and the widget's background has to show through
    // where the chart paints nothing.
    m_cache.fill(Qt::transparent);
    // The read-out is left out on purpose, so that hovering can move it without painting the chart
    // again.
    QPainter painter(&m_cache);
    if (!hasChart()) {
        paintChartPlaceholder(painter, QRectF(rect()));
    } else {
        ensureLayout();
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        m_chart.paint(painter, m_frame);
    }
    m_cacheValid = true;
}

void ChartWidget::paintEvent(QPaintEvent *event)
{
    if (width() <= 0 || height() <= 0)
        return;
    const qreal dpr = devicePixelRatioF();
    // The ratio is compared as well because it changes when the window moves to a screen with
    // another scale.
    const bool cacheFits = m_cacheValid && qFuzzyCompare(m_cache.devicePixelRatio(), dpr)
                           && m_cache.size() == QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    QPainter painter(this);
    // Drawn into a device that keeps what is drawn rather than pixels (a print, a recorded
    // picture), the chart is painted afresh: its picture is the screen's pixels.
    if (painter.paintEngine() && painter.paintEngine()->type() != QPaintEngine::Raster) {
        paintContent(painter);
        return;
    }
    if (!cacheFits && !m_hovering && !m_paintedSinceChange) {
        // New content is painted straight onto the window the first time: a chart shown once (a card
        // made for a new range) never pays for a picture of its own. Later paints and hover read-outs
        // come from the picture.
        m_paintedSinceChange = true;
        paintContent(painter);
        return;
    }
    if (!cacheFits) {
        painter.end();  // the picture is painted with a painter of its own
        rebuildCache();
        painter.begin(this);
    }
    const QRect r = event->rect();
    // The target is in points but the source is in the pixmap's own pixels: at a ratio of 2, x =
    // 10 is read from pixel 20.
    painter.drawPixmap(QRectF(r), m_cache, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
    if (hasChart()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        paintHover(&painter, frame());
    }
}

QRegion ChartWidget::hoverRegion() const
{
    if (!hasChart())
        return {};
    // With a null painter, paintHover is asked only for the rectangle it would cover.
    const QRectF r = paintHover(nullptr, frame());
    if (r.isEmpty())
        return {};
    // A little room for anti-aliasing and the card's shadow.
    return QRegion(r.adjusted(-3, -3, 3, 5).toAlignedRect());
}

QRegion ChartWidget::hoverAt(QPointF pos)
{
    if (!hasChart())
        return {};
    // Hover repaints only the read-out's rectangle, over the static chart's picture.
    m_hovering = true;
    // Kept before selectAt and the new region replace it: the old read-out must be erased along
    // with drawing the new one. With m_hovering set, paintEvent builds the pixmap instead of
    // painting directly.
    const QRegion before = m_hoverRegion;
    // When selectAt returns false nothing is repainted and the stored region stays as it is.
    if (!selectAt(pos, frame()))
        return {};
    m_hoverRegion = hoverRegion();
    const QRegion dirty = (before | m_hoverRegion) & QRegion(rect().adjusted(-4, -4, 4, 4));
    if (!dirty.isEmpty())
        update(dirty);
    return dirty;
}

QRegion ChartWidget::clearHover()
{
    const QRegion before = m_hoverRegion;
    if (!clearSelection())
        return {};
    m_hoverRegion = QRegion();
    // Repainting the old area from the pixmap is enough to remove the read-out.
    if (!before.isEmpty())
        update(before);
    return before;
}

void ChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    hoverAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void ChartWidget::leaveEvent(QEvent *event)
{
    clearHover();
    QWidget::leaveEvent(event);
}

void ChartWidget::resizeEvent(QResizeEvent *event)
{
    // The frame depends on the widget's size. Qt schedules the repaint after a resize, so none is
    // asked for here.
    m_layoutValid = false;
    m_hoverRegion = QRegion(QRect(QPoint(0, 0), event->size()));
    m_cacheValid = false;
    QWidget::resizeEvent(event);
}

void ChartWidget::changeEvent(QEvent *event)
{
    // Only the pixmap is dropped and the layout is kept; the base class asks for the repaint.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        m_cacheValid = false;
    QWidget::changeEvent(event);
}

#include "moc_ChartWidget.cpp"
