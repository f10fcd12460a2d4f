/*
 * Draws a dot whose opacity follows the time since it was last shown. Showing it starts the timer
 * and activates the listener, hiding it deactivates the listener, and each paint computes the
 * opacity afresh from the elapsed time, so no animation state is stored.
 */
#include "ui/controls/PulseDot.h"

#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"

#include <QPainter>

PulseDot::PulseDot(QWidget *parent) : QWidget(parent), m_listener(this)
{
    setFixedSize(8, 8);
    setAttribute(Qt::WA_TranslucentBackground);
    kit::setAccessibleRole(this, QAccessible::Animation);
    setAccessibleName(QStringLiteral("In progress"));
    kit::followTheme(this);
}

qreal PulseDot::opacityAt(qint64 ms)
{
    constexpr qint64 half = 900;
    // One full pulse is 1800 ms, folded at its middle: 2250 ms gives phase 450 and t = 0.5, and
    // 1350 ms gives (1800 - 1350) / 900 = 0.5 on the way back.
    const qint64 phase = ms % (2 * half);
    const qreal t = qreal(phase < half ? phase : 2 * half - phase) / half;  // 0 → 1 → 0
    return 1.0 - 0.65 * kit::easeInOut().valueForProgress(t);
}

void PulseDot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Restarted on each show, so the dot begins at full opacity.
    m_since.start();
    m_listener.setActive(true);
}

void PulseDot::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_listener.setActive(false);
}

void PulseDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without motion (screenshots) the dot stays at full opacity.
    p.setOpacity(m_listener.isActive() && m_since.isValid() && !kit::instantMotion() ? opacityAt(m_since.elapsed()) : 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::opacity(Theme::textPrimary(), 0.4));
    p.drawEllipse(QRectF(0, 0, 8, 8));
}

#include "moc_PulseDot.cpp"
