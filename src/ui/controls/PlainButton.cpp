#include "ui/controls/PlainButton.h"

#include "ui/Theme.h"
#include "ui/controls/HoverCheck.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Retire.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

PlainButton::PlainButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    kit::followTheme(this);
}

void PlainButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    const bool hovering = isEnabled();
    if (hovering != m_hovering) {
        m_hovering = hovering;
        hoverChanged();
        update();
    }
    kit::confirmHoverOncePlaced(this, event, [this] {
        if (m_hovering) {
            m_hovering = false;
            hoverChanged();
            update();
        }
    });
}

void PlainButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    if (m_hovering) {
        m_hovering = false;
        hoverChanged();
        update();
    }
}

void PlainButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    if (m_hovering) {
        m_hovering = false;
        hoverChanged();
    }
}

void PlainButton::focusInEvent(QFocusEvent *event)
{
    m_focusRing = kit::focusRingVisible(event->reason(), m_focusRing);
    QAbstractButton::focusInEvent(event);
}

void PlainButton::keyPressEvent(QKeyEvent *event)
{
    if (!kit::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

bool PlainButton::event(QEvent *event)
{
    return kit::claimReturnShortcut(event) || QAbstractButton::event(event);
}

void PlainButton::paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius) const
{
    if (hasFocus() && m_focusRing)
        kit::strokeInside(painter, rect, radius, kit::focusRingColor(), 2);
}

RingedToolButton::RingedToolButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
}

void RingedToolButton::focusInEvent(QFocusEvent *event)
{
    m_focusRing = kit::focusRingVisible(event->reason(), m_focusRing);
    QToolButton::focusInEvent(event);
}

void RingedToolButton::keyPressEvent(QKeyEvent *event)
{
    if (!kit::pressOnReturn(this, event))
        QToolButton::keyPressEvent(event);
}

bool RingedToolButton::event(QEvent *event)
{
    return kit::claimReturnShortcut(event) || QToolButton::event(event);
}

void RingedToolButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (hasFocus() && m_focusRing) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        kit::strokeInside(painter, QRectF(rect()), 4, kit::focusRingColor(), 2);
    }
}

bool PlainButton::focusNextPrevChild(bool next)
{
    return kit::keepFocusOfLeavingControl(this) || QAbstractButton::focusNextPrevChild(next);
}

bool RingedToolButton::focusNextPrevChild(bool next)
{
    return kit::keepFocusOfLeavingControl(this) || QToolButton::focusNextPrevChild(next);
}

#include "moc_PlainButton.cpp"
