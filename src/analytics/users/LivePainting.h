#pragma once
// What the delegates of the live and install lists share: the shared event chips and badges drawn
// into a row (rendered once per look and kept), the monospaced font, and a repaint of a widget on
// the analytics clock's tick while it is shown.
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/frame/AnalyticsEventChips.h"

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
QFont monoFont(qreal size, int weight = 400);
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
