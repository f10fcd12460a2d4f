/*
 * Shows one of four stacked pages for an app's live report, chosen from the state of a LiveFeed.
 * Both the feed's and the store's change signals end in render(), which works out the page afresh
 * each time, so it does not matter in which order they arrive. A new report goes to the cards
 * first and is then rendered. Show and hide events, and a window watcher made at the first show,
 * tell the feed whether it can be seen.
 */
#include "analytics/users/AnalyticsLiveTab.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/frame/AnalyticsToastOverlay.h"
#include "analytics/users/LiveCards.h"
#include "analytics/users/LiveFeed.h"

#include <QShowEvent>
#include <QStackedLayout>
#include <QWindow>

namespace {

// A stack as tall as the page it shows. QStackedLayout asks for the largest of all its pages: the
// cards (given the report behind the first-event panel too, their row of lists and the rejections
// with it) stretched the panel or the skeleton past the window.
class LiveTabStack final : public QStackedLayout {
public:
    using QStackedLayout::QStackedLayout;
    QSize sizeHint() const override
    {
        // With no page added yet currentIndex() is -1 and itemAt() gives null, so an empty stack
        // answers with an invalid size.
        const QLayoutItem *item = itemAt(currentIndex());
        return item ? item->sizeHint() : QSize();
    }
    QSize minimumSize() const override
    {
        const QLayoutItem *item = itemAt(currentIndex());
        return item ? item->minimumSize() : QSize();
    }
    bool hasHeightForWidth() const override
    {
        const QLayoutItem *item = itemAt(currentIndex());
        return item && item->hasHeightForWidth();
    }
    int heightForWidth(int width) const override
    {
        // -1 is Qt's own answer for an item whose height does not depend on its width.
        const QLayoutItem *item = itemAt(currentIndex());
        return item ? item->heightForWidth(width) : -1;
    }
};

} // namespace

AnalyticsLiveTab::AnalyticsLiveTab(AnalyticsAppStore &store, PollClock &clock, QWidget *parent)
    : QWidget(parent), m_store(store), m_feed(new LiveFeed(store, clock, this)), m_stack(new LiveTabStack(this)),
      m_skeleton(new LiveSkeleton(this)), m_problem(new AnalyticsProblem(QString(), this)), m_firstEvent(new LiveFirstEvent(this)),
      m_view(new LiveView(this))
{
    setObjectName(QStringLiteral("analyticsLiveTab"));
    // The frame's page scrolls the cards; a scroll area of their own would put a second scroll bar
    // beside the page's.
    m_view->setAutoFillBackground(false);
    m_stack->addWidget(m_skeleton);
    m_stack->addWidget(m_problem);
    m_stack->addWidget(m_firstEvent);
    m_stack->addWidget(m_view);

    connect(m_feed, &LiveFeed::changed, this, &AnalyticsLiveTab::render);
    // Report data reaches m_view only by this path; a plain change just picks the page and updates
    // the status.
    connect(m_feed, &LiveFeed::reportChanged, this, &AnalyticsLiveTab::renderReport);
    connect(&store, &AnalyticsAppStore::changed, this, &AnalyticsLiveTab::render);
    connect(m_problem, &AnalyticsProblem::retry, m_feed, &LiveFeed::retry);
    connect(m_firstEvent, &LiveFirstEvent::setUp, this, [this] { m_store.open(AnalyticsPage::plain(AnalyticsPage::Kind::setup)); });
    connect(m_view, &LiveView::openInstall, this, [this](qint64 row) { m_store.open(AnalyticsPage::user(row)); });
    render();
}

AnalyticsLiveTab::~AnalyticsLiveTab() = default;

void AnalyticsLiveTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_feed->setVisible(true);
    // Made once and kept for later shows. The callback holds the feed weakly, so a call after the
    // feed is destroyed does nothing.
    if (!m_window) {
        QPointer<LiveFeed> feed(m_feed);
        m_window = new AnalyticsWindowVisibilityReader(this, [feed](bool visible) {
            if (feed)
                feed->setWindowVisible(visible);
        });
    }
}

void AnalyticsLiveTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimized.
    // The tab is still the chosen page then, and the window watcher handles that case.
    if (!event->spontaneous())
        m_feed->setVisible(false);
}

void AnalyticsLiveTab::renderReport()
{
    if (m_feed->report())
        m_view->setReport(*m_feed->report());
    render();
}

void AnalyticsLiveTab::render()
{
    const auto &report = m_feed->report();
    Shows shows = Shows::skeleton;
    if (report) {
        // A report is preferred to a problem: when a later refresh fails, the page stays on the
        // cards and setStatus() passes the failure on. A report without lastReceivedAt leads to
        // the first-event panel.
        shows = report->lastReceivedAt ? Shows::cards : Shows::firstEvent;
    } else if (const std::optional<QString> problem = m_feed->problemText()) {
        shows = Shows::problem;
        m_problem->setMessage(*problem);
    }
    if (shows == Shows::firstEvent)
        m_firstEvent->setAppName(m_store.app() ? m_store.app()->name : QStringLiteral("your app"));
    if (shows == Shows::cards)
        m_view->setStatus(m_feed->isPolling(), m_feed->refreshFailed());
    m_shows = shows;
    QWidget *target = shows == Shows::skeleton ? static_cast<QWidget *>(m_skeleton)
                      : shows == Shows::problem ? static_cast<QWidget *>(m_problem)
                      : shows == Shows::firstEvent ? static_cast<QWidget *>(m_firstEvent)
                                                   : static_cast<QWidget *>(m_view);
    if (m_stack->currentWidget() != target) {
        m_stack->setCurrentWidget(target);
        m_stack->invalidate();  // its size is the shown page's
    }
}

#include "moc_AnalyticsLiveTab.cpp"
