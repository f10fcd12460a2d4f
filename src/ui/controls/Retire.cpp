#include "ui/controls/Retire.h"

#include <QApplication>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace {

// QLayout::removeWidget looks at its own items only; a page's content often sits in a nested row.
bool retireRemoveFrom(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            delete layout->takeAt(i);
            layout->invalidate();
            return true;
        }
        if (retireRemoveFrom(item->layout(), widget))
            return true;
    }
    return false;
}

// Deletes, with the widget it belongs to, the retired widgets it held that are still waiting
// for their turn (the owner may go first, from inside the same event).
class RetiredWidgets : public QObject {
public:
    explicit RetiredWidgets(QObject *owner) : QObject(owner) {}
    ~RetiredWidgets() override
    {
        for (const QPointer<QWidget> &widget : std::as_const(m_widgets))
            delete widget.data();
    }
    void keep(QWidget *widget)
    {
        m_widgets.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
        m_widgets.append(widget);
    }

private:
    QList<QPointer<QWidget>> m_widgets;
};

bool handingOver = false;

// What a control's successor in new content is known by.
QString retireStopName(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? widget->accessibleName() : widget->objectName();
}

// The frame's property naming the control it holds the focus for.
constexpr const char *retireHeldFocus = "qmHeldFocusFor";

// Shows at once what was just placed in `layout` (as the toolkit does on the event loop's next
// turn), unless it was hidden on purpose: a successor can then take the focus now.
void retireShowPlaced(QLayout *layout)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *w = item->widget()) {
            if (!(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                w->setVisible(true);
        } else if (QLayout *nested = item->layout()) {
            retireShowPlaced(nested);
        }
    }
}

} // namespace

namespace kit {

bool handFocusOver(QWidget *leaving, QWidget *to)
{
    QWidget *focus = QApplication::focusWidget();
    if (!leaving || !to || !focus || (focus != leaving && !leaving->isAncestorOf(focus)))
        return false;
    if (to == leaving || leaving->isAncestorOf(to) || !to->isEnabled())
        return false;
    const bool before = std::exchange(handingOver, true);
    to->setFocus(Qt::OtherFocusReason);
    handingOver = before;
    return QApplication::focusWidget() != focus;
}

bool handingFocusOver()
{
    return handingOver;
}

void retire(QWidget *widget, const QObject *stopHearing)
{
    if (!widget)
        return;
    // A widget placed in its parent (not a sheet or other window of its own).
    QWidget *const owner = widget->isWindow() ? nullptr : widget->parentWidget();
    if (owner) {
        retireRemoveFrom(owner->layout(), widget);
        // The frame it stood in keeps the focus until its new content takes it.
        handFocusOver(widget, owner);
    }
    widget->hide();
    if (stopHearing) {
        QObject::disconnect(stopHearing, nullptr, widget, nullptr);
        for (QObject *part : widget->findChildren<QObject *>())
            QObject::disconnect(stopHearing, nullptr, part, nullptr);
    }
    if (owner) {
        // Out of the tree at once, so that lookups and the accessibility tree see only what
        // replaced it; its owner still ends its life at the latest.
        RetiredWidgets *keeper = nullptr;
        for (QObject *child : owner->children())
            if ((keeper = dynamic_cast<RetiredWidgets *>(child)))
                break;
        if (!keeper)
            keeper = new RetiredWidgets(owner);
        widget->setParent(nullptr);
        keeper->keep(widget);
    }
    widget->deleteLater();
}

void retireAll(QLayout *layout, const QObject *stopHearing)
{
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            retire(widget, stopHearing);
        } else if (QLayout *nested = item->layout()) {
            retireAll(nested, stopHearing);
            // A nested layout is the item itself: deleting it deletes the item.
            delete nested;
            continue;
        }
        delete item;
    }
    layout->invalidate();
}

void replaceContent(QWidget *frame, const std::function<void()> &build, const QObject *stopHearing)
{
    if (!frame || !frame->layout()) {
        build();
        return;
    }
    // The control that holds the focus in what goes, or the one the frame still holds it for since
    // an earlier replacement (forgotten once the focus has moved on).
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != frame && frame->isAncestorOf(focus))
        frame->setProperty(retireHeldFocus, retireStopName(focus));
    else if (focus != frame)
        frame->setProperty(retireHeldFocus, QVariant());
    retireAll(frame->layout(), stopHearing);
    build();
    const QString held = frame->property(retireHeldFocus).toString();
    if (held.isEmpty() || QApplication::focusWidget() != frame || !frame->isVisible())
        return;
    retireShowPlaced(frame->layout());
    for (QWidget *successor : frame->findChildren<QWidget *>()) {
        if (retireStopName(successor) != held || !successor->isVisibleTo(frame) || !(successor->focusPolicy() & Qt::TabFocus))
            continue;
        if (successor->isEnabled()) {
            const bool before = std::exchange(handingOver, true);
            successor->setFocus(Qt::OtherFocusReason);
            handingOver = before;
            if (QApplication::focusWidget() == successor)
                frame->setProperty(retireHeldFocus, QVariant());
        }
        return;
    }
}

bool replace(QWidget *old, QWidget *fresh, const QObject *stopHearing)
{
    bool placed = false;
    if (old && fresh && old->parentWidget() && old->parentWidget()->layout()) {
        if (QLayoutItem *item = old->parentWidget()->layout()->replaceWidget(old, fresh)) {
            delete item;
            placed = true;
        }
    }
    if (placed && fresh->isVisibleTo(fresh->parentWidget()))
        handFocusOver(old, fresh);
    retire(old, stopHearing);
    return placed;
}

} // namespace kit
