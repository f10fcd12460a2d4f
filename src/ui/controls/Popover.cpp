#include "ui/controls/Popover.h"

#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Underlay.h"
#include "ui/controls/Retire.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr qreal kPopoverRadius = 10;
constexpr int kGap = 4;
}

// The popover is a child of its trigger (a separate popup window all the same), so it is deleted
// with the control that opens it.
Popover::Popover(QWidget *anchor)
    : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_anchor(anchor)
{
    setAttribute(Qt::WA_TranslucentBackground);
    kit::installAccessibility();  // open popovers are reachable from the root of the tree
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
    layout->setSpacing(0);
    kit::followTheme(this);
}

void Popover::setContent(QWidget *content)
{
    kit::retire(m_content);
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void Popover::present()
{
    if (!m_anchor)
        return;
    adjustSize();
    const QRect anchor(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    QPoint topLeft(anchor.center().x() - size.width() / 2, anchor.bottom() + 1 + kGap - shadowMargin);
    QScreen *screen = m_anchor->screen();
    if (screen) {
        const QRect avail = screen->availableGeometry();
        if (topLeft.y() + size.height() > avail.bottom() && anchor.top() - size.height() - kGap + shadowMargin >= avail.top())
            topLeft.setY(anchor.top() - kGap - size.height() + shadowMargin);
        topLeft.setX(std::clamp(topLeft.x(), avail.left() - shadowMargin,
                                std::max(avail.left() - shadowMargin, avail.right() + shadowMargin - size.width())));
    }
    resize(size);
    move(topLeft);
    m_reportedClose = false;
    // A trigger that holds the focus was pressed from the keyboard (the kit's buttons take no focus on
    // a click): the initial stop then draws its ring, as a Tab to it would.
    const Qt::FocusReason reason = m_anchor->hasFocus() ? Qt::TabFocusReason : Qt::PopupFocusReason;
    show();
    if (m_initialFocus && m_initialFocus->isEnabled() && isAncestorOf(m_initialFocus))
        m_initialFocus->setFocus(reason);
    else if (m_content)
        m_content->setFocus(Qt::PopupFocusReason);
    revealFocus();
}

void Popover::revealFocus()
{
    QWidget *focus = focusWidget();
    for (QWidget *w = focus ? focus->parentWidget() : nullptr; w && w != this; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w))
            scroll->ensureWidgetVisible(focus, 0, 0);
}

void Popover::keyPressEvent(QKeyEvent *event)
{
    // In a menu (a popover with an initial stop), Up and Down that the focused stop leaves unused walk
    // its stops; a form's fields keep their own Tab order.
    if (m_initialFocus && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        if (QWidget *focus = focusWidget(); focus && isAncestorOf(focus))
            focusNextPrevChild(event->key() == Qt::Key_Down);
        revealFocus();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);  // Escape closes the popup
}

void Popover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    Underlay::paintRoundedShadow(p, panel, kPopoverRadius, QColor::fromRgbF(0, 0, 0, Theme::shared().isDark() ? 0.5f : 0.16f),
                                       10, QPointF(0, 3));
    kit::paintChrome(p, panel, kPopoverRadius, Theme::cardBackground(), Theme::hairline());
}

void Popover::mousePressEvent(QMouseEvent *event)
{
    const QRect panel = rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    if (!panel.contains(event->position().toPoint())) {
        // A click on the trigger only closes the popover: it is not replayed to reopen it.
        const bool onAnchor = m_anchor && QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size())
                                              .contains(event->globalPosition().toPoint());
        setAttribute(Qt::WA_NoMouseReplay, onAnchor);
        close();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Popover::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
}

void Popover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!m_reportedClose) {
        m_reportedClose = true;
        emit closed();
    }
}

#include "moc_Popover.cpp"
