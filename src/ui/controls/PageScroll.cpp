#include "ui/controls/PageScroll.h"

#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>

namespace {

// The ring of a reading scroll area, drawn over its viewport and scroll bars; clicks pass through.
class ReadingRing : public QWidget {
public:
    explicit ReadingRing(QScrollArea *scroll) : QWidget(scroll), m_scroll(scroll)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        scroll->installEventFilter(this);
        kit::followTheme(this);
        hide();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_scroll || !qobject_cast<QScrollArea *>(watched))
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            m_shown = kit::focusRingVisible(static_cast<QFocusEvent *>(event)->reason(), m_shown);
            place();
            break;
        case QEvent::FocusOut:
            setVisible(false);
            break;
        case QEvent::Resize:
            place();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        kit::strokeInside(painter, QRectF(rect()), 6, Theme::opacity(Theme::accentBlue(), 0.6), 2);
    }

private:
    void place()
    {
        setGeometry(m_scroll->rect());
        setVisible(m_shown && m_scroll->hasFocus());
        raise();
    }

    QScrollArea *m_scroll;
    bool m_shown = false;
};

} // namespace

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
        // A scroll area being destroyed still moves the focus out of its page after its own part
        // is gone: nothing of it is asked then.
        if (!qobject_cast<QScrollArea *>(static_cast<QObject *>(scroll)))
            return;
        QWidget *page = scroll->widget();
        if (now && page && page->isAncestorOf(now) && scroll->isVisible())
            scroll->ensureWidgetVisible(now);
    });
}

void makeReadingScroll(QScrollArea *scroll, const QString &name)
{
    makePageScroll(scroll);
    scroll->setFocusPolicy(Qt::StrongFocus);
    // The role before the name: naming a widget builds its interface when a screen reader listens.
    kit::setAccessibleRole(scroll, QAccessible::Document);
    scroll->setAccessibleName(name);
    new ReadingRing(scroll);
}

} // namespace kit
