/*
 * Keeps the hover flag, keyboard presses and focus behaviour shared by the kit's buttons. Enter,
 * leave and hide events all feed m_hovering, and hoverChanged() runs only when that flag flips, so
 * subclasses can react to it without comparing states. Key presses and shortcut events go to the
 * kit helpers first and reach the Qt base class only when those decline them. RingedToolButton
 * repeats the keyboard and focus part on a QToolButton, without the hover tracking.
 */
#include "ui/controls/PlainButton.h"

#include "ui/Theme.h"
#include "ui/controls/FocusRing.h"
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
    kit::ringFromOutside(this, 4);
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
    // The callback undoes the hover as leaveEvent does. Its check keeps hoverChanged() from
    // running twice when a leave or hide came first.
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
    // No update() here, since a hidden button has nothing to repaint.
    if (m_hovering) {
        m_hovering = false;
        hoverChanged();
    }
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

void PlainButton::paintFocusRing(QPainter &, const QRectF &rect, qreal radius) const
{
    // Nothing is painted here, so the painter goes unused. The cast lets const painting code
    // record the shape on the widget.
    kit::setRingShape(const_cast<PlainButton *>(this), rect, radius);
}

RingedToolButton::RingedToolButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    kit::ringFromOutside(this, 4);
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

bool PlainButton::focusNextPrevChild(bool next)
{
    // Qt calls this for Tab, and also when the focused widget is hidden or disabled. For a
    // visible, enabled button the helper returns false and Tab moves on as usual.
    return kit::keepFocusOfLeavingControl(this) || QAbstractButton::focusNextPrevChild(next);
}

bool RingedToolButton::focusNextPrevChild(bool next)
{
    return kit::keepFocusOfLeavingControl(this) || QToolButton::focusNextPrevChild(next);
}

#include "moc_PlainButton.cpp"
