#include "analytics/frame/AnalyticsAppView.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsFilterBar.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsReportViews.h"
#include "analytics/data/AnalyticsTabStrips.h"
#include "analytics/frame/AnalyticsClock.h"
#include "analytics/frame/AnalyticsNotices.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/frame/AnalyticsScrollPage.h"
#include "app/AppRouter.h"
#include "service/PollClock.h"
#include "ui/AppIconView.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/FilterPill.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/PageBackground.h"
#include "ui/controls/PlainButton.h"
#include "ui/controls/SmallViews.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Retire.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <utility>

namespace {
// The frame's column: 1180 with its padding, as the sections' 1080 count theirs.
constexpr int kFrameMaxWidth = 1180 - 2 * 24;

class BackChevronButton final : public PlainButton {
public:
    explicit BackChevronButton(QWidget *parent) : PlainButton(parent)
    {
        setFixedSize(24, 24);
        setToolTip(QStringLiteral("All apps in Analytics"));
        setAccessibleName(QStringLiteral("All apps in Analytics"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isHovering()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::subtleFill());
            p.drawPath(kit::roundedRect(QRectF(rect()), 6));
        }
        paintSymbol(p, QRectF(6, 6, 12, 12), QStringLiteral("chevron.left"), isHovering() ? Theme::textPrimary() : Theme::textSecondary());
        paintFocusRing(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6);
    }
    void hoverChanged() override { update(); }
};

// Sleeps a minute on the store's clock, then moves the server's day on; ends with its view or
// when the view starts a newer run.
QCoro::Task<void> analyticsFrameDayClock(QPointer<AnalyticsAppView> view, PollClock *clock, std::weak_ptr<int> run)
{
    for (;;) {
        co_await clock->sleep(std::chrono::seconds(60));
        if (!view || run.expired())
            co_return;
        view->store().updateToday(clock->now());
    }
}
} // namespace

// ---- header bar ---------------------------------------------------------------------------------------------

AnalyticsBackChevron::AnalyticsBackChevron(std::function<void()> action, QWidget *parent) : QWidget(parent)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_button = new BackChevronButton(this);
    l->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
}

AnalyticsAppHeaderBar::AnalyticsAppHeaderBar(AnalyticsAppStore &store, std::function<void()> back, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    m_appRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_appRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_back = new AnalyticsBackChevron(std::move(back), m_appRow);
    row->addWidget(m_back);
    m_placeholders = new QWidget(m_appRow);
    auto *ph = new QHBoxLayout(m_placeholders);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(10);
    ph->addWidget(new SkeletonBar(32, 32, m_placeholders));
    auto *phLines = new QVBoxLayout;
    phLines->setSpacing(5);
    phLines->addWidget(new SkeletonBar(140, 13, m_placeholders));
    phLines->addWidget(new SkeletonBar(90, 10, m_placeholders));
    ph->addLayout(phLines);
    m_back->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_placeholders->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_placeholders);
    m_appInfo = new QWidget(m_appRow);
    auto *info = new QHBoxLayout(m_appInfo);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(10);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto *name = new ThemedLabel(QString(), kit::trackedFont(15, 600, -0.2), Theme::Role::textPrimary, 1.0, m_appInfo);
    name->setElided(Qt::ElideRight);
    m_name = name;
    lines->addWidget(m_name);
    auto *detail = new QHBoxLayout;
    detail->setSpacing(0);
    m_platform = new ThemedLabel(QString(), appFont(12), Theme::Role::textSecondary, 1.0, m_appInfo);
    detail->addWidget(m_platform);
    m_lastEvent = new AnalyticsAgoText(std::nullopt, QStringLiteral("never"), QStringLiteral(" · last event "), QString(), m_appInfo);
    m_lastEvent->setFont(appFont(12));
    const auto colourLast = [this] {
        QPalette p = m_lastEvent->palette();
        p.setColor(QPalette::WindowText, Theme::textSecondary());
        m_lastEvent->setPalette(p);
    };
    colourLast();
    kit::followTheme(m_lastEvent, colourLast);
    detail->addWidget(m_lastEvent);
    detail->addStretch(1);
    lines->addLayout(detail);
    info->addLayout(lines, 1);
    row->addWidget(m_appInfo, 1);
    m_tabs = new AnalyticsTabStrip(&store, this);
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    arrange();
    connect(&store, &AnalyticsAppStore::changed, this, &AnalyticsAppHeaderBar::refresh);
    refresh();
}

void AnalyticsAppHeaderBar::setTabsInline(bool tabsInline)
{
    if (tabsInline == m_inline)
        return;
    m_inline = tabsInline;
    arrange();
}

void AnalyticsAppHeaderBar::arrange()
{
    m_layout->removeWidget(m_appRow);
    m_layout->removeWidget(m_tabs);
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
    if (m_inline) {
        m_layout->setDirection(QBoxLayout::LeftToRight);
        m_layout->setSpacing(24);
        m_layout->addWidget(m_appRow, 1, Qt::AlignVCenter);
        m_layout->addWidget(m_tabs, 0, Qt::AlignVCenter);
    } else {
        m_layout->setDirection(QBoxLayout::TopToBottom);
        m_layout->setSpacing(12);
        m_layout->addWidget(m_appRow);
        m_layout->addWidget(m_tabs, 0, Qt::AlignLeft);
    }
}

QString AnalyticsAppHeaderBar::detailText() const
{
    return m_platform->text() + (m_lastEvent->isVisibleTo(m_appInfo) ? m_lastEvent->text() : QString());
}

bool AnalyticsAppHeaderBar::showsPlaceholders() const
{
    return !m_placeholders->isHidden();
}

void AnalyticsAppHeaderBar::refresh()
{
    const std::optional<AnalyticsAppHeader> &app = m_store.app();
    m_placeholders->setVisible(!app);
    m_appInfo->setVisible(app.has_value());
    if (app) {
        if (!m_icon || m_iconUrl != app->iconUrl) {
            kit::retire(std::exchange(m_icon, nullptr));
            m_icon = new AppIconView(app->iconUrl, 32, 7, m_appInfo);
            static_cast<QHBoxLayout *>(m_appInfo->layout())->insertWidget(0, m_icon);
            m_iconUrl = app->iconUrl;
        }
        m_name->setText(app->name);
        m_name->setToolTip(QString());
        m_platform->setText(analyticsPlatformLabel(rawValue(app->platform)));
        if (m_lastEvent->iso() != app->lastReceivedAt)
            m_lastEvent->setIso(app->lastReceivedAt);
        m_lastEvent->setVisible(app->lastReceivedAt.has_value());
    }
    m_tabs->setVisible(m_store.availability().kind() != AnalyticsAvailability::Kind::off);
}

// ---- page content ------------------------------------------------------------------------------------------

AnalyticsPageContent::AnalyticsPageContent(AnalyticsAppStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&store, &AnalyticsAppStore::changed, this, &AnalyticsPageContent::refresh);
    refresh();
}

QString AnalyticsPageContent::identity(const AnalyticsPage &page)
{
    return page.isEventsPage() ? AnalyticsPage::events(std::nullopt).key() : page.key();
}

void AnalyticsPageContent::refresh()
{
    const QString id = identity(m_store.page());
    // A page whose constructor changes the store (Compare hides the filter it compares by) is not
    // built a second time from inside its own construction: the pages built so far each loaded
    // their report, and the one kept in view could be one whose load never ran.
    if (m_building || (m_view && id == m_identity))
        return;
    m_identity = id;
    if (QWidget *old = m_view) {
        // The page may be inside one of its own handlers (a click on a row or a link that opened
        // another page): it leaves the screen and stops hearing the store now, and is deleted once
        // that handler has returned.
        m_view = nullptr;
        kit::retire(old, &m_store);
    }
    m_building = true;
    QWidget *view = makeAnalyticsPage(m_store.page().kind(), m_store, this);
    m_building = false;
    m_view = view;
    // Named by its title: a link or a row of the page that went opened it, and the focus it held
    // goes to the page it opened.
    kit::namePage(view, m_store.page().title());
    m_column->addWidget(m_view, 1);
    kit::takeHeldFocus(view);
    // The store moved to another page while this one was built.
    if (identity(m_store.page()) != m_identity)
        refresh();
}

// ---- the frame --------------------------------------------------------------------------------------------------

AnalyticsAppView::AnalyticsAppView(qint64 inboxID, std::optional<AnalyticsPage> page, AppRouter &router, QWidget *parent)
    : AnalyticsAppView(AnalyticsAppStore::forRoute(inboxID, std::move(page)), router, parent)
{
}

AnalyticsAppView::AnalyticsAppView(std::unique_ptr<AnalyticsAppStore> store, AppRouter &router, QWidget *parent)
    : QWidget(parent), m_store(std::move(store)), m_router(router)
{
    setObjectName(QStringLiteral("analyticsAppView"));
    m_shownPage = m_store->page();
    build();
    connect(m_store.get(), &AnalyticsAppStore::changed, this, &AnalyticsAppView::refresh);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_store->updateToday(m_store->clock().now());
    });
    refresh();
}

AnalyticsAppView::~AnalyticsAppView()
{
    m_dayClockRun.reset();
    disconnect(m_store.get(), nullptr, this, nullptr);
    // The pages and models hold the store: they go first. The scroll area is forgotten before it
    // goes, so that the viewport's events during its destruction find no half-destroyed area.
    delete std::exchange(m_scroll, nullptr);
}

void AnalyticsAppView::build()
{
    const AnalyticsScrollPage scrollPage = makeAnalyticsScrollPage(this, kFrameMaxWidth, 16);
    m_scroll = scrollPage.scroll;
    m_scroll->viewport()->installEventFilter(this);
    QVBoxLayout *column = scrollPage.layout;
    // What stands above the page, in a block of its own; it scrolls with the page, whichever it is.
    m_head = new QWidget(scrollPage.column);
    auto *head = new QVBoxLayout(m_head);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(column->spacing());
    m_header = new AnalyticsAppHeaderBar(*m_store, [this] { m_router.back(); }, m_head);
    head->addWidget(m_header);
    m_subStrip = new AnalyticsSubStrip(m_store.get(), m_head);
    head->addWidget(m_subStrip);
    m_notices = new AnalyticsNotices(m_head);
    head->addWidget(m_notices);
    m_offline = new OfflineBanner(m_head);
    head->addWidget(m_offline);
    column->addWidget(m_head);
    m_contentColumn = new QVBoxLayout;
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_contentColumn);
    column->addStretch(1);
}

QString AnalyticsAppView::title() const
{
    if (!m_store->app())
        return QStringLiteral("Analytics");
    return m_store->page().title() + QStringLiteral(" · ") + m_store->app()->name;
}

std::optional<QString> AnalyticsAppView::optionsKey() const
{
    using K = AnalyticsPage::Kind;
    const K kind = m_store->page().kind();
    if (kind == K::user || kind == K::users || kind == K::live || kind == K::setup)
        return std::nullopt;
    const AnalyticsDateRange range = m_store->dateRange();
    return range.from + QLatin1Char('/') + range.to;
}

void AnalyticsAppView::refresh()
{
    using K = AnalyticsPage::Kind;
    // A store change from inside the page being built (below) is taken up when the building ends.
    if (m_buildingContent)
        return;
    const AnalyticsAppStore &s = *m_store;
    setWindowTitle(title());
    m_notices->setApp(s.app());
    m_offline->setVisible(s.isOffline());
    const bool off = s.availability().kind() == AnalyticsAvailability::Kind::off;
    // Left out while analytics is off, and for a tab without sub-pages.
    m_subStrip->setVisible(!off && !AnalyticsSubStrip::entries(s.page().tab(), s.funnelViews()).isEmpty());

    QString mode;
    if (!s.app() && s.headerError())
        mode = QStringLiteral("problem");
    else if (off && s.page().kind() != K::setup)
        mode = QStringLiteral("off");
    else if (s.showsNoEventsYet())
        mode = QStringLiteral("noEvents");
    else
        mode = QStringLiteral("page");
    if (mode != m_showing || !m_content) {
        m_showing = mode;
        // What was shown may be running the change (a notice's button that opens Setup, Setup's
        // "Alert me from Events" in an app without events): it goes once that has returned.
        kit::retire(std::exchange(m_content, nullptr), m_store.get());
        m_filterBar = nullptr;
        m_pageContent = nullptr;
        if (mode == QLatin1String("problem")) {
            auto *problem = new AnalyticsProblem(*s.headerError());
            connect(problem, &AnalyticsProblem::retry, this, [this] { QCoro::connect(m_store->refresh(), this, [] {}); });
            m_content = problem;
        } else if (mode == QLatin1String("off")) {
            m_content = new AnalyticsOffNotice(*m_store, [this] { m_router.back(); });
        } else if (mode == QLatin1String("noEvents")) {
            m_content = new AnalyticsNoEventsYet(*m_store);
        } else {
            const QScopedValueRollback building(m_buildingContent, true);
            auto *box = new QWidget;
            auto *boxColumn = new QVBoxLayout(box);
            boxColumn->setContentsMargins(0, 0, 0, 0);
            boxColumn->setSpacing(12);
            m_filterBar = new AnalyticsFilterBar(m_store.get(), box);
            boxColumn->addWidget(m_filterBar);
            m_pageContent = new AnalyticsPageContent(*m_store, box);
            boxColumn->addWidget(m_pageContent);
            m_content = box;
        }
        m_contentColumn->addWidget(m_content);
        // A notice's button that opened Setup, or the change that turned the app's analytics off or
        // on: the focus it held goes to the page that shows now, or the first control of the notice.
        kit::takeHeldFocusUnlessNamed(m_pageContent && m_pageContent->pageView() ? m_pageContent->pageView() : m_content.data(),
                                      m_contentColumn->parentWidget());
    } else if (mode == QLatin1String("problem")) {
        static_cast<AnalyticsProblem *>(m_content.data())->setMessage(*s.headerError());
    }
    if (m_filterBar) {
        const K kind = s.page().kind();
        m_filterBar->setVisible(kind != K::user && kind != K::users && kind != K::live && kind != K::setup);
    }

    // The filter options follow the date range while shown.
    const std::optional<QString> key = optionsKey();
    const bool load = isVisible() && key && (!m_optionsStarted || key != m_optionsKey);
    m_optionsKey = key;
    if (load) {
        // Recorded first: the load reports changes at once, and this runs again.
        m_optionsStarted = true;
        QCoro::connect(m_store->loadOptions(), this, [] {});
    }

    if (!(s.page() == m_shownPage))
        pageChanged();
}

void AnalyticsAppView::pageChanged()
{
    m_shownPage = m_store->page();
    const std::optional<AnalyticsScrollAnchor> anchor = m_store->takeScrollAnchor(m_shownPage);
    if (!anchor)
        return;
    const qint64 installId = anchor->installId;
    // After the new page is laid out.
    QTimer::singleShot(0, this, [this, installId] { scrollToAnchor(installId); });
}

void AnalyticsAppView::scrollToAnchor(qint64 installId)
{
    QWidget *page = m_pageContent ? m_pageContent->pageView() : nullptr;
    if (!page)
        return;
    if (page->metaObject()->indexOfMethod("scrollToInstall(qint64)") >= 0) {
        QMetaObject::invokeMethod(page, "scrollToInstall", Q_ARG(qint64, installId));
        return;
    }
    for (QWidget *w : page->findChildren<QWidget *>()) {
        const QVariant v = w->property("qmScrollAnchor");
        if (v.isValid() && v.toLongLong() == installId) {
            const int half = m_scroll->viewport()->height() / 2;
            m_scroll->ensureWidgetVisible(w, 0, std::max(0, half - w->height() / 2));
            return;
        }
    }
}

void AnalyticsAppView::startDayClock()
{
    m_dayClockRun = std::make_shared<int>(0);
    QCoro::connect(analyticsFrameDayClock(QPointer<AnalyticsAppView>(this), &m_store->clock(), m_dayClockRun), qApp, [] {});
}

void AnalyticsAppView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Once per appearance: the header and saved funnel views, the options, the day clock.
    QCoro::connect(m_store->refresh(), this, [] {});
    m_optionsStarted = false;
    startDayClock();
    refresh();
}

void AnalyticsAppView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_dayClockRun.reset();
}

bool AnalyticsAppView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_scroll && watched == m_scroll->viewport())
        m_header->setTabsInline(m_scroll->viewport()->width() >= inlineTabsWidth);
    return QWidget::eventFilter(watched, event);
}

#include "moc_AnalyticsAppView.cpp"
