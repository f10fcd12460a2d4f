#include "analytics/frame/AnalyticsScrollPage.h"

#include "ui/controls/KitPaint.h"
#include "ui/controls/PageBackground.h"
#include "ui/controls/PageScroll.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kPagePadding = 24;

// Keeps the vertical scroll bar's room at the page's right edge while the bar is hidden, so that
// the column (the frame's header and page tabs first) ends at the same x on a page that scrolls
// and on one that does not.
class ScrollBarRoom : public QObject {
public:
    ScrollBarRoom(QScrollArea *scroll, QLayout *centre) : QObject(scroll), m_scroll(scroll), m_centre(centre)
    {
        scroll->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A scroll area being destroyed still sends its viewport's events after its own part is
        // gone: nothing of it is asked then.
        if (event->type() == QEvent::Resize && qobject_cast<QAbstractScrollArea *>(static_cast<QObject *>(m_scroll))
            && watched == m_scroll->viewport())
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    void fit()
    {
        QScrollBar *bar = m_scroll->verticalScrollBar();
        const int room = bar->isVisibleTo(m_scroll) ? 0 : bar->sizeHint().width();
        QMargins margins = m_centre->contentsMargins();
        if (margins.right() == kPagePadding + room)
            return;
        margins.setRight(kPagePadding + room);
        m_centre->setContentsMargins(margins);
    }

    QScrollArea *m_scroll;
    QLayout *m_centre;
};

} // namespace

AnalyticsScrollPage makeAnalyticsScrollPage(QWidget *owner, int maxWidth, int spacing)
{
    AnalyticsScrollPage page;
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    page.scroll = new QScrollArea(owner);
    page.scroll->setWidgetResizable(true);
    page.scroll->setFrameShape(QFrame::NoFrame);
    page.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::makePageScroll(page.scroll);
    outer->addWidget(page.scroll);
    auto *content = new QWidget;
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, kPagePadding);
    page.column = new QWidget(content);
    page.column->setMaximumWidth(maxWidth);
    centre->addStretch(0);
    centre->addWidget(page.column, 1);
    centre->addStretch(0);
    page.layout = new QVBoxLayout(page.column);
    page.layout->setContentsMargins(0, 0, 0, 0);
    page.layout->setSpacing(spacing);
    page.scroll->setWidget(content);
    new ScrollBarRoom(page.scroll, centre);
    QScrollArea *scroll = page.scroll;
    kit::applyPageBackground(owner, scroll);
    kit::followTheme(owner, [owner, scroll] { kit::applyPageBackground(owner, scroll); });
    return page;
}
