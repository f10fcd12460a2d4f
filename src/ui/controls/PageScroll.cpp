#include "ui/controls/PageScroll.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>

namespace kit {

void makePageScroll(QScrollArea *scroll)
{
    scroll->setFocusPolicy(Qt::NoFocus);
    // The toolkit scrolls to the focus only when Tab moves it between the page's own controls.
    QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget *before, QWidget *now) {
        // A click leaves the page where it is, and so does the window's coming to the front (the
        // focus it gives back, or its first, comes from no widget).
        if (QApplication::mouseButtons() != Qt::NoButton || !before)
            return;
        QWidget *page = scroll->widget();
        if (now && page && page->isAncestorOf(now) && scroll->isVisible())
            scroll->ensureWidgetVisible(now);
    });
}

} // namespace kit
