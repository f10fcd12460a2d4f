/*
 * Paints a widget onto a device that has no pixels and returns what the painter was asked to draw.
 * Each call makes a device of the widget's size, whose engine logs text runs and shapes as the
 * painting reaches them. The engine holds the current transform between drawing calls, because the
 * coordinates it is given are local to whatever is being painted.
 */
#include "support/DrawnText.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTextItem>
#include <QWidget>

namespace {

// A paint engine that keeps what it is given (the text items, and where each item lands) and
// draws nothing.
class TextRecordingEngine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating missing ones, such as transforming
    // shapes itself before handing them over.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        // The transform is read only when flagged as changed, and stays in force for the items
        // that follow.
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override { mark(r); }
    void drawPath(const QPainterPath &path) override { mark(path.boundingRect()); }
    void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { mark(r); }
    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            mark(rects[i]);
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            mark(QRectF(rects[i]));
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode) override { mark(QPolygonF(QList<QPointF>(points, points + count)).boundingRect()); }
    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        texts.append(item.text());
        // The point is on the baseline, so the top is one ascent higher: baseline 20, ascent 12
        // and descent 4 give a box from 8 to 24.
        items.append({item.text(), item.font(), m_transform.mapRect(QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()))});
    }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
    QList<testsupport::DrawnItem> items;

private:
    // The empty text is what makes isText() false for a shape.
    void mark(const QRectF &r) { items.append({QString(), QFont(), m_transform.mapRect(r)}); }
    QTransform m_transform;
};

class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }
    QList<testsupport::DrawnItem> items() const { return m_engine.items; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // At 96 dots per inch, 960 pixels are 254 mm; integer division rounds down, so 100 pixels
        // give 26.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    // Mutable because paintEngine() is const yet must return an engine that can record.
    mutable TextRecordingEngine m_engine;
};

} // namespace

namespace testsupport {

QStringList drawnTexts(QWidget *widget)
{
    TextRecordingDevice device(widget->size());
    // render() paints before it returns, children included, so the list is complete when read.
    widget->render(&device);
    return device.texts();
}

QList<DrawnItem> drawnItems(QWidget *widget)
{
    TextRecordingDevice device(widget->size());
    widget->render(&device);
    return device.items();
}

} // namespace testsupport
