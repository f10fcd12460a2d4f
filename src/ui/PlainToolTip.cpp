/*
 * Turns outside text into tooltips that Qt shows literally, and makes an item view use them for
 * its cells. One function escapes and wraps the text, another shows or hides the tooltip with it,
 * and an event filter on the view's viewport takes tooltip events before the view does and answers
 * them from the model. The filter is a child of the view and goes with it; a property on the view
 * keeps a second one from being installed.
 */
#include "ui/PlainToolTip.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    // pre-wrap keeps line breaks and repeated spaces, which rich text would otherwise collapse.
    return QStringLiteral("<qt style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

void showPlainToolTip(const QPoint &globalPos, const QString &text, QWidget *widget, const QRect &rect)
{
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPos, plainToolTip(text), widget, rect);
}

namespace {

// Answers the tooltip events of an item view's viewport from the model's tooltip role. A
// delegate that declares its own tooltips (the property "qmOwnToolTips") answers them itself,
// through showPlainToolTip.
class PlainItemToolTips : public QObject {
public:
    explicit PlainItemToolTips(QAbstractItemView *view) : QObject(view), m_view(view) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || watched != m_view->viewport())
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        if (!index.isValid()) {
            QToolTip::hideText();
            return true;
        }
        const QAbstractItemDelegate *delegate = m_view->itemDelegateForIndex(index);
        // Returning false lets the event go on to the view, which hands it to the delegate's
        // helpEvent.
        if (delegate && delegate->property("qmOwnToolTips").toBool())
            return false;
        showPlainToolTip(help->globalPos(), index.data(Qt::ToolTipRole).toString(), m_view->viewport(), m_view->visualRect(index));
        return true;
    }

private:
    QAbstractItemView *m_view;
};

} // namespace

void keepItemToolTipsPlain(QAbstractItemView *view)
{
    if (view->property("qmPlainToolTips").toBool())
        return;
    view->setProperty("qmPlainToolTips", true);
    view->viewport()->installEventFilter(new PlainItemToolTips(view));
}
