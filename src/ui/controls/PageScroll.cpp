#include "ui/controls/PageScroll.h"

#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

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

// Keeps the vertical scroll bar's room at the page's right edge while the bar is hidden, so that
// the column ends at the same x on a page that scrolls and on one that does not.
class ScrollBarRoom : public QObject {
public:
    ScrollBarRoom(QScrollArea *scroll, QLayout *centre)
        : QObject(scroll), m_scroll(scroll), m_centre(centre), m_right(centre->contentsMargins().right())
    {
        scroll->viewport()->installEventFilter(this);
        scroll->verticalScrollBar()->installEventFilter(this);
        fit();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A scroll area being destroyed still sends its viewport's events after its own part is
        // gone: nothing of it is asked then.
        const QEvent::Type type = event->type();
        if ((type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide)
            && qobject_cast<QAbstractScrollArea *>(static_cast<QObject *>(m_scroll))
            && (watched == m_scroll->viewport() || watched == m_scroll->verticalScrollBar()))
            fit();
        return QObject::eventFilter(watched, event);
    }

    void fit()
    {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        const int room = bar->isVisibleTo(m_scroll) || !kept ? 0 : bar->sizeHint().width();
        QMargins margins = m_centre->contentsMargins();
        if (margins.right() == m_right + room)
            return;
        margins.setRight(m_right + room);
        m_centre->setContentsMargins(margins);
    }

    bool kept = true;

private:
    QScrollArea *m_scroll;
    QLayout *m_centre;
    int m_right;
};

} // namespace

namespace kit {

PageColumn makePageColumn(QScrollArea *scroll, int maxWidth, int padding)
{
    PageColumn out;
    out.page = new QWidget;
    auto *centre = new QHBoxLayout(out.page);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->setSpacing(0);
    out.column = new QWidget(out.page);
    out.column->setObjectName(QStringLiteral("pageColumn"));
    out.column->setMaximumWidth(maxWidth);
    // Centred beyond its widest; below it, as wide as the room beside the bar.
    centre->addStretch(0);
    centre->addWidget(out.column, 1);
    centre->addStretch(0);
    out.layout = new QVBoxLayout(out.column);
    out.layout->setContentsMargins(padding, padding, padding, padding);
    scroll->setWidgetResizable(true);
    scroll->setWidget(out.page);
    keepScrollBarRoom(scroll, centre);
    return out;
}

void keepScrollBarRoom(QScrollArea *scroll, QLayout *centre)
{
    new ScrollBarRoom(scroll, centre);
}

void keepScrollBarRoom(QScrollArea *scroll, bool kept)
{
    for (QObject *child : scroll->children())
        if (auto *room = dynamic_cast<ScrollBarRoom *>(child)) {
            room->kept = kept;
            room->fit();
        }
}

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
