#pragma once
// What the delegates of the live and install lists share: the shared event chips and badges drawn
// into a row (rendered once per look and kept), the cards' shapes and the pulse card's bars (drawn
// once per look and copied), texts drawn from kept layouts, and a repaint of
// a widget on the analytics clock's tick while it is shown.
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/frame/AnalyticsEventChips.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace livepaint {

QSize chipSize(const QString &text, int count);
void paintChip(QPainter &p, const QPoint &topLeft, const QString &text, AnalyticsEventChips::Tone tone, int count, bool debug, bool highlighted);
QSize badgeSize(const QString &text);
// A card's rounded shape: `fill` inside, a 1-point `stroke` along its edge, corners of `radius`.
// Drawn once per size, colours and pixel ratio and kept: a card as wide as the page repaints on
// every tick, and filling its antialiased outline each time cost more than the rest of the tick.
void paintCardShape(QPainter &p, const QRectF &rect, qreal radius, const QColor &fill, const QColor &stroke);
void paintBadge(QPainter &p, const QPoint &topLeft, const QString &text);

// Draws `text` in the painter's font with the left end of its baseline at `baseline`, as
// QPainter::drawText(baseline, text) draws it, from a layout kept per font and text: the lists
// and the pulse card draw the same few texts on every tick, and shaping them anew cost more
// than the rest of a row. A text that a kept layout would set otherwise (line breaks, control
// characters, right-to-left runs) is drawn directly.
void drawText(QPainter &p, const QPointF &baseline, const QString &text);
// `text` cut at its right end to `width` as QFontMetrics(font).elidedText cuts it, kept per
// font, text and width.
QString elidedText(const QFont &font, const QString &text, int width);

// A row of rounded bars standing on one baseline (the pulse card's activity), drawn once per look
// into a picture this keeps and copied from it after. Filling 40 antialiased shapes on every tick
// sent each tall one through the raster engine's threaded span filler, and that cost most of the
// tick; a copy of the picture is a plain blit.
class BarStrip {
public:
    struct Bar {
        qreal height = 0;
        QColor colour{};  // a transparent colour leaves the bar's place empty
        friend bool operator==(const Bar &, const Bar &) = default;
    };
    struct Look {
        QPointF baseline{};   // the first bar's left edge, on the line the bars stand on
        qreal barWidth = 0;
        qreal gap = 0;        // between two bars
        qreal radius = 0;
        QList<Bar> bars{};
        friend bool operator==(const Look &, const Look &) = default;
    };
    // Draws the bars at `opacity` as a fill of each shape would; anything but a plain translation
    // (or a painter without a device) is drawn shape by shape.
    void paint(QPainter &p, const Look &look, qreal opacity = 1);
    // How many times the picture was drawn anew (a new look, size or pixel ratio).
    int renders() const { return m_renders; }

private:
    Look m_look{};       // as drawn, its baseline at the origin
    QPointF m_offset{};  // where the first bar begins inside the picture, in device pixels
    qreal m_dpr = 0;
    QImage m_image{};
    int m_renders = 0;
};

// The analytics clock's now, or the fixed now of the widget's tree.
QDateTime nowFor(const QWidget *widget);

} // namespace livepaint

// Calls `onTick` (by default a repaint of `target`) on every clock tick while `target` is shown.
class LiveTickRepaint : public QObject {
    Q_OBJECT
public:
    explicit LiveTickRepaint(QWidget *target, std::function<void()> onTick = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_target;
    std::function<void()> m_onTick;
    AnalyticsClock::Listener m_listener;
};
