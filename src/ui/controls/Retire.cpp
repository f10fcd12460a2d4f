#include "ui/controls/Retire.h"

#include <QLayout>
#include <QWidget>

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

} // namespace

namespace kit {

void retire(QWidget *widget, const QObject *stopHearing)
{
    if (!widget)
        return;
    if (QWidget *parent = widget->parentWidget())
        retireRemoveFrom(parent->layout(), widget);
    widget->hide();
    if (stopHearing) {
        QObject::disconnect(stopHearing, nullptr, widget, nullptr);
        for (QObject *part : widget->findChildren<QObject *>())
            QObject::disconnect(stopHearing, nullptr, part, nullptr);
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

bool replace(QWidget *old, QWidget *fresh, const QObject *stopHearing)
{
    bool placed = false;
    if (old && fresh && old->parentWidget() && old->parentWidget()->layout()) {
        if (QLayoutItem *item = old->parentWidget()->layout()->replaceWidget(old, fresh)) {
            delete item;
            placed = true;
        }
    }
    retire(old, stopHearing);
    return placed;
}

} // namespace kit
