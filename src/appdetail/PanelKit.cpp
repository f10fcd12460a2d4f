/*
 * Makes the labels and hairlines used on the app page and empties its columns of cards, each
 * removed widget going through discard().
 */
#include "appdetail/PanelKit.h"

#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/Retire.h"

#include <QPainter>
#include <QVBoxLayout>

namespace panelkit {


ThemedLabel *label(const QString &text, qreal size, int weight, Theme::Role role, bool wrap, bool digits)
{
    const QFont font = appFont(size, weight);
    auto *l = new ThemedLabel(text, digits ? tabularDigits(font) : font, role);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

QWidget *hairline()
{
    return new HairlineDivider;
}

void discard(QWidget *widget)
{
    kit::retire(widget);
}

void clearColumn(QVBoxLayout *column)
{
    // takeAt() hands over the item, which is deleted here; the item does not own its widget, and a
    // spacer has none, so discard() gets null.
    while (QLayoutItem *item = column->takeAt(0)) {
        discard(item->widget());
        delete item;
    }
}

QStringList columnNames(const QVBoxLayout *column)
{
    QStringList names;
    // Spacers and nested layouts have no widget and are skipped.
    for (int i = 0; i < column->count(); ++i)
        if (QWidget *w = column->itemAt(i)->widget())
            names << w->objectName();
    return names;
}

} // namespace panelkit
