#include "ui/controls/PageScroll.h"

#include "ui/controls/FocusRing.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/Retire.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The room kept round a focused stop brought into sight (the toolkit's own).
constexpr int kSightMargin = 50;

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

// Scrolls `scroll` so that the whole of `stop` shows, with a margin: the toolkit's own scrolling
// brings only a text's caret into sight, so a tall text box focused at the page's foot ran past its
// bottom. A stop taller than the page keeps its caret or current row in sight, as the toolkit does.
void bringIntoSight(QScrollArea *scroll, QWidget *stop)
{
    QWidget *page = scroll->widget();
    const QRect whole(stop->mapTo(page, QPoint(0, 0)), stop->size());
    const QRect caret = stop->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QRect part = caret.isValid() && caret != stop->QWidget::inputMethodQuery(Qt::ImCursorRectangle).toRect()
                           ? QRect(stop->mapTo(page, caret.topLeft()), caret.size())
                           : whole;
    const auto fit = [](QScrollBar *bar, int room, int wholeStart, int wholeLength, int partStart, int partLength) {
        const bool fits = wholeLength <= room;
        const int start = fits ? wholeStart : partStart;
        const int length = fits ? wholeLength : partLength;
        const int margin = std::clamp((room - length) / 2, 0, kSightMargin);
        int value = bar->value();
        if (start + length + margin > value + room)
            value = start + length + margin - room;
        if (start - margin < value)
            value = start - margin;
        bar->setValue(value);
    };
    const QSize room = scroll->viewport()->size();
    fit(scroll->verticalScrollBar(), room.height(), whole.y(), whole.height(), part.y(), part.height());
    fit(scroll->horizontalScrollBar(), room.width(), whole.x(), whole.width(), part.x(), part.width());
}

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
        // Nor does a replaced content's focus, handed to what took its place.
        if (kit::handingFocusOver())
            return;
        // A scroll area being destroyed still moves the focus out of its page after its own part
        // is gone: nothing of it is asked then.
        if (!qobject_cast<QScrollArea *>(static_cast<QObject *>(scroll)))
            return;
        QWidget *page = scroll->widget();
        if (now && page && page->isAncestorOf(now) && scroll->isVisible())
            bringIntoSight(scroll, now);
    });
}

void makeReadingScroll(QScrollArea *scroll, const QString &name)
{
    makePageScroll(scroll);
    scroll->setFocusPolicy(Qt::StrongFocus);
    // The role before the name: naming a widget builds its interface when a screen reader listens.
    kit::setAccessibleRole(scroll, QAccessible::Document);
    scroll->setAccessibleName(name);
    // The ring drawn over its viewport and scroll bars.
    kit::ringFocusOf(scroll, scroll, 6);
}

} // namespace kit
