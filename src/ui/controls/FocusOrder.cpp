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

namespace kit {
namespace {

bool isStop(QWidget *widget)
{
    // A widget that hands its focus to another is passed over by Tab; its stand-in is the stop.
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && !qobject_cast<QScrollBar *>(widget);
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
    // A control's own parts (a spin box's or a combo box's field, a view's cells and editors).
    if (qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget))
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
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
}

void keepFocusInReadingOrder(QWidget *area)
{
    orderFocusByLayout(area);
    new ReadingOrderKeeper(area);
}

} // namespace kit
