#include "appdetail/PanelKit.h"

#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace panelkit {

namespace {
class Hairline : public QWidget {
public:
    Hairline()
    {
        setFixedHeight(1);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::hairline()); }
};
} // namespace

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
    return new Hairline;
}

void clearColumn(QVBoxLayout *column)
{
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QStringList columnNames(const QVBoxLayout *column)
{
    QStringList names;
    for (int i = 0; i < column->count(); ++i)
        if (QWidget *w = column->itemAt(i)->widget())
            names << w->objectName();
    return names;
}

} // namespace panelkit
