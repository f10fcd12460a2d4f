#pragma once
// Where the keyboard focus went after what held it left the screen (a row that opened a page, a
// click on a tab or a section): a fault when it sits on a control the user never moved to with its
// ring drawn (the toolkit passes the focus of what it hides on as Tab would: to the top bar's first
// section, or the next stop, which a page then scrolls to), or anywhere in the top bar.
#include "app/shell/TopNav.h"
#include "ui/controls/KitPaint.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

namespace testsupport {

// Records the reason the focus last came to a widget (a ring is drawn for the keyboard's reasons
// only); installed on the application.
class FocusReasons : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            widget = static_cast<QWidget *>(watched);
            reason = static_cast<QFocusEvent *>(event)->reason();
        }
        return false;
    }
    QPointer<QWidget> widget;
    Qt::FocusReason reason = Qt::OtherFocusReason;
};

// Empty when the focus stayed on `home` (or inside it; null: nowhere in particular), or went
// unringed anywhere but the top bar; otherwise what it went to.
inline QString strayFocus(const FocusReasons &reasons, const QWidget *home)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || (home && (focus == home || home->isAncestorOf(focus))))
        return {};
    const QString what = QString::fromLatin1(focus->metaObject()->className()) + QLatin1String(" \"")
                         + (focus->accessibleName().isEmpty() ? focus->objectName() : focus->accessibleName()) + QLatin1Char('"');
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (qobject_cast<TopNav *>(w))
            return QLatin1String("the focus went to the top bar's ") + what;
    if (reasons.widget == focus && kit::focusRingVisible(reasons.reason, false))
        return QLatin1String("the focus went, ringed, to ") + what;
    return {};
}

} // namespace testsupport
