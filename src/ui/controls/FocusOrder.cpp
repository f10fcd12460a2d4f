#include "ui/controls/FocusOrder.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTableView>

#include <algorithm>
#include <tuple>
#include <utility>

namespace kit {
namespace {

// The widget that takes the focus for `widget` (itself, or the last of its chain of stand-ins).
QWidget *focusTaker(QWidget *widget)
{
    QWidget *taker = widget;
    while (taker->focusProxy())
        taker = taker->focusProxy();
    return taker;
}

// A control whose focus goes to a widget inside it (a framed field round its line): Tab stops at
// the control, wherever it stands on the keyboard's path, and hands the focus in, so the control
// (its insides with it) is the stop, never the line alone.
bool handsFocusIn(QWidget *widget)
{
    return widget->focusProxy() && widget->isAncestorOf(focusTaker(widget));
}

bool isStop(QWidget *widget)
{
    if (qobject_cast<QScrollBar *>(widget))
        return false;
    // A widget that hands its focus out (a viewport to its view) is passed over going forward.
    if (widget->focusProxy())
        return handsFocusIn(widget) && (focusTaker(widget)->focusPolicy() & Qt::TabFocus);
    return widget->focusPolicy() & Qt::TabFocus;
}

void collectWidget(QWidget *widget, QList<QWidget *> &out, QSet<QWidget *> &seen);

// The items of `layout` in reading order: a grid's and a form's by row, then column; a box's in
// its own order (a row laid out trailing to leading keeps its logical order, leading first).
QList<QLayoutItem *> orderedItems(QLayout *layout)
{
    QList<std::tuple<int, int, int, QLayoutItem *>> items;
    auto *grid = qobject_cast<QGridLayout *>(layout);
    auto *form = qobject_cast<QFormLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        int row = 0;
        int column = 0;
        if (grid) {
            int rowSpan = 0;
            int columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        } else if (form) {
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(i, &row, &role);
            column = int(role);
        }
        items.append({row, column, i, item});
    }
    std::sort(items.begin(), items.end());
    QList<QLayoutItem *> out;
    for (const auto &item : std::as_const(items))
        out << std::get<3>(item);
    return out;
}

void collectLayout(QLayout *layout, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    for (QLayoutItem *item : orderedItems(layout)) {
        if (QWidget *widget = item->widget())
            collectWidget(widget, out, seen);
        else if (QLayout *nested = item->layout())
            collectLayout(nested, out, seen);
    }
}

// `widget`'s stops: itself, then what it holds.
void collectWidget(QWidget *widget, QList<QWidget *> &out, QSet<QWidget *> &seen)
{
    if (seen.contains(widget) || widget->isWindow())
        return;
    seen.insert(widget);
    if (isStop(widget))
        out << widget;
    // A control's own parts (a spin box's or a combo box's field, a framed field's line, a
    // view's cells and editors).
    if (qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget) || handsFocusIn(widget))
        return;
    if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
        // A table's captions follow its rows.
        if (auto *table = qobject_cast<QTableView *>(view)) {
            for (QHeaderView *header : {table->horizontalHeader(), table->verticalHeader()})
                if (header && !seen.contains(header)) {
                    seen.insert(header);
                    if (isStop(header))
                        out << header;
                }
        }
        return;
    }
    if (QLayout *layout = widget->layout())
        collectLayout(layout, out, seen);
    // Then the children no layout places, as they were made.
    for (QObject *child : widget->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !seen.contains(w))
            collectWidget(w, out, seen);
}

// Puts the area's order right before Tab or Shift+Tab moves the focus: the focused widget of the
// area's window hears the key first.
class ReadingOrderKeeper : public QObject {
public:
    explicit ReadingOrderKeeper(QWidget *area) : QObject(area), m_area(area)
    {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { watch(now); });
        watch(QApplication::focusWidget());
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && watched == m_focused) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && m_area)
                orderFocusByLayout(m_area);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void watch(QWidget *now)
    {
        if (m_focused)
            m_focused->removeEventFilter(this);
        m_focused = nullptr;
        if (now && m_area && now->window() == m_area->window()) {
            m_focused = now;
            now->installEventFilter(this);
        }
    }

    QPointer<QWidget> m_area;
    QPointer<QWidget> m_focused;
};

} // namespace

QList<QWidget *> readingOrderStops(QWidget *area)
{
    QList<QWidget *> out;
    QSet<QWidget *> seen;
    if (!area)
        return out;
    seen.insert(area);
    if (QLayout *layout = area->layout())
        collectLayout(layout, out, seen);
    for (QObject *child : area->children())
        if (auto *w = qobject_cast<QWidget *>(child); w && !seen.contains(w))
            collectWidget(w, out, seen);
    return out;
}

void orderFocusByLayout(QWidget *area)
{
    const QList<QWidget *> stops = readingOrderStops(area);
    // A control that hands its focus in may take none itself, and the path moves only widgets that
    // take it: it lends its line's policy while it is placed (moved with what it holds), so no
    // control is left behind at its old place, where Tab would still stop and jump back to it.
    // A policy set on a control passes on to its stand-ins: each is given back its own after.
    QList<std::pair<QWidget *, Qt::FocusPolicy>> lent;
    for (QWidget *stop : stops)
        if (stop->focusProxy() && stop->focusPolicy() == Qt::NoFocus) {
            for (QWidget *w = stop; w; w = w->focusProxy())
                lent.append({w, w->focusPolicy()});
            stop->setFocusPolicy(focusTaker(stop)->focusPolicy());
        }
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
    for (const auto &[widget, policy] : std::as_const(lent))
        widget->setFocusPolicy(policy);
}

void keepFocusInReadingOrder(QWidget *area)
{
    orderFocusByLayout(area);
    new ReadingOrderKeeper(area);
}

} // namespace kit
