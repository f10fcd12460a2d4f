/*
 * Lays out the signed-in window as top bar, banners, divider and screen area, and keeps it in step
 * with the router and the hook sources. Router changes are gathered into one queued
 * renderScreen(), which replaces the screen when the route key differs; renderBanners() decides
 * from the sources and local flags which built-in banners show. The first show starts the sync and
 * the loading, and goAway(), called at the latest by the destructor, stops the sync.
 */
#include "app/shell/MainView.h"

#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "app/ShellHooks.h"
#include "app/SyncManager.h"
#include "app/shell/Banners.h"
#include "app/shell/TopNav.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/FocusOrder.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/HairlineDivider.h"
#include "ui/controls/Retire.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kCopiedResetMs = 2000;
} // namespace

MainView::MainView(AppContext &context, const User &user, QWidget *parent) : QWidget(parent), m_context(context), m_user(user)
{
    setObjectName(QStringLiteral("mainView"));
    setFont(appFont(14, 400));
    kit::followTheme(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_topNav = new TopNav(m_context, m_user, this);
    column->addWidget(m_topNav);

    m_banners = new QVBoxLayout;
    m_banners->setSpacing(0);
    column->addLayout(m_banners);

    // Without a settings source neither banner is made, so later code tests both pointers before
    // using them.
    if (AccountSettingsSource *settings = shellhooks::accountSettingsSource()) {
        m_verify = new VerifyEmailBanner(*settings, m_user.email, this);
        connect(m_verify, &VerifyEmailBanner::closeRequested, this, [this] {
            // Nothing in this code resets the flag, so the banner stays hidden while this view
            // lives, even if the source reports the same need again.
            m_verifyBannerHidden = true;
            renderBanners();
        });
        m_banners->addWidget(m_verify);
        m_sales = new SalesSyncBanner(this);
        connect(m_sales, &SalesSyncBanner::actionRequested, this, [this] { m_context.router.show(AppSection::settings); });
        connect(m_sales, &SalesSyncBanner::closeRequested, this, [this] {
            m_salesBannerHidden = true;
            renderBanners();
        });
        m_banners->addWidget(m_sales);
        // The e-mail banner listens to the same signal for its own text; this connection decides
        // whether the banners show.
        connect(settings, &AccountSettingsSource::changed, this, &MainView::renderBanners);
    }
    if (ReferralSource *referral = shellhooks::referralSource()) {
        m_referral = new ReferralBanner(this);
        connect(m_referral, &ReferralBanner::copyRequested, this, &MainView::copyReferralLink);
        connect(m_referral, &ReferralBanner::detailsRequested, this,
                [this] { m_context.router.show(AppSection::settings, SettingsAnchor::referral); });
        connect(m_referral, &ReferralBanner::dismissRequested, this, &MainView::dismissReferral);
        m_banners->addWidget(m_referral);
        connect(referral, &ReferralSource::changed, this, &MainView::renderBanners);
    }
    // These follow the built-in banners in the order the hook gives them. A factory may return
    // null to add none. renderBanners() doesn't touch them, so they look after their own
    // visibility.
    for (const auto &[order, factory] : shellhooks::banners()) {
        if (QWidget *banner = factory(m_context, this)) {
            m_banners->addWidget(banner);
            m_otherBanners.append(banner);
        }
    }

    column->addWidget(new HairlineDivider(this));

    m_screenArea = new QWidget(this);
    m_screenArea->setObjectName(QStringLiteral("screenArea"));
    m_screenLayout = new QVBoxLayout(m_screenArea);
    m_screenLayout->setContentsMargins(0, 0, 0, 0);
    m_screenLayout->setSpacing(0);
    m_screenArea->installEventFilter(this);
    column->addWidget(m_screenArea, 1);
    // A screen's controls are often made after the rest of it (what its data fills in, a rebuilt
    // filter row): Tab follows the screen's layout, not the order they were made in.
    kit::keepFocusInReadingOrder(m_screenArea);
    // Overlays are children of the screen area but not part of its layout, so they can lie over
    // the screen; eventFilter() sizes them and renderScreen() keeps them on top.
    for (const shellhooks::OverlayFactory &factory : shellhooks::screenOverlays()) {
        if (QWidget *overlay = factory(m_context, m_screenArea))
            m_overlays.append(overlay);
    }

    // An operation of the router assigns several fields one after another; the screen follows
    // the state they end in, once.
    connect(&m_context.router, &AppRouter::changed, this, [this] {
        // Three changes in a row give one render: the first sets the flag and queues the call, the
        // other two return here.
        if (m_renderPending)
            return;
        m_renderPending = true;
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before rendering, so that a router change made while the new screen is being
            // built queues another pass and isn't lost.
            m_renderPending = false;
            renderScreen();
        }, Qt::QueuedConnection);
    });
    connect(&m_context.router, &AppRouter::sectionChanged, this, &MainView::renderBanners);
    connect(&m_context.router, &AppRouter::pathChanged, this, &MainView::renderBanners);

    // Coming back to the application refreshes the unread count of the top bar.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        if (UnreadFeedbackSource *unread = shellhooks::unreadFeedbackSource())
            unread->refresh();
    });

    // Runs before the first screen exists, which is why the focus hand-over in renderBanners()
    // tests m_screen.
    renderBanners();
    renderScreen();
}

MainView::~MainView()
{
    goAway();
}

// Can be called early and again by the destructor: the sync is stopped once, and only if startUp()
// had started it.
void MainView::goAway()
{
    // No sync loop runs without the main window (for example after sign-out).
    if (m_started && !m_gone)
        m_context.sync.stop();
    // Set even if the view never started, so that a later show can't start the sync.
    m_gone = true;
}

void MainView::setUser(const User &user)
{
    m_user = user;
    m_topNav->setUser(user);
    if (m_verify)
        m_verify->setEmail(user.email);
    renderBanners();
}

void MainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be hidden and shown many times; only the first show starts things, and none
    // does after goAway().
    if (!m_started && !m_gone)
        startUp();
}

void MainView::startUp()
{
    m_started = true;
    m_context.sync.start();
    if (ReferralSource *referral = shellhooks::referralSource())
        referral->load();
    if (AccountSettingsSource *settings = shellhooks::accountSettingsSource())
        settings->load();
    if (UnreadFeedbackSource *unread = shellhooks::unreadFeedbackSource())
        unread->refresh();
}

// Lists hidden banners as well as visible ones; layout items that hold no widget are skipped.
QList<QWidget *> MainView::bannerWidgets() const
{
    QList<QWidget *> list;
    for (int i = 0; i < m_banners->count(); ++i) {
        if (QWidget *w = m_banners->itemAt(i)->widget())
            list.append(w);
    }
    return list;
}

void MainView::renderBanners()
{
    // A banner dismissed by its own button goes: the focus it held goes to the screen below it.
    const auto show = [this](QWidget *banner, bool visible) {
        // The focus moves before the banner is hidden, because Qt passes the focus of a widget
        // being hidden to the next one in the tab order, which could be another banner's button.
        if (!visible && m_screen)
            kit::handFocusOver(banner, m_screen);
        banner->setVisible(visible);
    };
    if (AccountSettingsSource *settings = shellhooks::accountSettingsSource()) {
        if (m_verify)
            show(m_verify, !m_verifyBannerHidden && settings->mustVerifyEmail() && !settings->emailVerified());
        if (m_sales) {
            const auto problem = settings->syncProblem();
            // Without a problem the text is left as it was, since the banner is about to be hidden
            // anyway.
            if (problem)
                m_sales->setProblem(problem->first, problem->second);
            show(m_sales, !m_salesBannerHidden && problem.has_value());
        }
    }
    if (m_referral) {
        ReferralSource *referral = shellhooks::referralSource();
        // The source is fetched anew on each run and may be null by now; the banner is then
        // hidden.
        show(m_referral, referral && referral->shouldShow());
        m_referral->setCopied(m_copiedReferralLink);
    }
}

void MainView::copyReferralLink()
{
    if (ReferralSource *referral = shellhooks::referralSource())
        referral->copyLink();
    // Kept as a flag because renderBanners() writes the title on each run: a source change within
    // the 2 seconds would otherwise put "Copy link" back too early.
    m_copiedReferralLink = true;
    renderBanners();
    // With the view as the timer's context, the callback is dropped if the view is destroyed
    // first.
    QTimer::singleShot(kCopiedResetMs, this, [this] {
        m_copiedReferralLink = false;
        renderBanners();
    });
}

void MainView::dismissReferral()
{
    ReferralSource *referral = shellhooks::referralSource();
    if (!referral)
        return;
    // The local mark and the redraw come before dismissPrompt(), so the view is brought up to date
    // without waiting for that call.
    referral->setDismissedLocally(true);
    renderBanners();
    referral->dismissPrompt();
}

void MainView::renderScreen()
{
    const QString key = m_context.router.routeKey();
    // An unchanged key keeps the present screen with its scroll position and input. The test of
    // m_screen lets the first call through, and also one after the screen is gone.
    if (m_screen && key == m_screenKey)
        return;
    m_screenKey = key;
    // The focus held in the screen that goes (a row whose Return opened a page, a field left
    // there before a click on another section) waits in the screen area meanwhile.
    kit::retire(m_screen);
    // An open route takes precedence; the section's own screen is built only when there is none.
    const std::optional<Route> route = m_context.router.currentRoute();
    QWidget *screen = route ? makeRouteScreen(*route, m_context, m_screenArea)
                            : makeSectionScreen(m_context.router.section(), m_context, m_screenArea);
    screen->setProperty("qm_screenKey", key);
    m_screen = screen;
    m_screenLayout->addWidget(screen);
    screen->show();
    // It goes into the new screen, unringed: Tab goes on to the screen's first stop.
    if (QApplication::focusWidget() == m_screenArea)
        screen->setFocus(Qt::OtherFocusReason);
    // A new child lies above its older siblings, so the fresh screen would cover the overlays if
    // they weren't raised again.
    for (const QPointer<QWidget> &overlay : m_overlays) {
        if (overlay)
            overlay->raise();
    }
}

bool MainView::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is only observed: the event goes on to the base class, so the screen area still
    // handles it and lays out its screen.
    if (watched == m_screenArea && event->type() == QEvent::Resize) {
        for (const QPointer<QWidget> &overlay : m_overlays) {
            if (overlay)
                overlay->setGeometry(m_screenArea->rect());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::pageBackground());
}

#include "moc_MainView.cpp"
