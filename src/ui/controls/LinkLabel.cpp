#include "ui/controls/LinkLabel.h"

#include <QFocusEvent>

void LinkLabel::focusInEvent(QFocusEvent *event)
{
    QLabel::focusInEvent(event);
    if (!(textInteractionFlags() & Qt::LinksAccessibleByKeyboard) || hasSelectedText())
        return;
    if (event->reason() == Qt::TabFocusReason)
        QLabel::focusNextPrevChild(true);
    else if (event->reason() == Qt::BacktabFocusReason)
        QLabel::focusNextPrevChild(false);
}

#include "moc_LinkLabel.cpp"
