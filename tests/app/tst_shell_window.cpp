// The root view and the main window offscreen against the in-process server: the launch,
// signing in into the main window, the forced-update screen over it, navigation between
// sections and routes, the top bar, the banners, and the account menu's sign-out. Screenshots
// of the main window in light and dark go to artifacts/screens.
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "app/ShellHooks.h"
#include "app/SyncClock.h"
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/Banners.h"
#include "app/shell/ForcedUpdateView.h"
#include "app/shell/MainView.h"
#include "app/shell/RootView.h"
#include "app/shell/TopNav.h"
#include "app/signin/ForgotPasswordSheet.h"
#include "app/signin/LoginView.h"
#include "core/Api.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "support/LayoutCheck.h"
#include "support/ShownToolTips.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "app/BrowserStandIn.h"
#include "app/signin/SocialSignInButtons.h"
#include "app/signin/SocialSheet.h"
#include "platform/BrowserSignIn.h"
#include "platform/IncomingUrls.h"
#include "platform/SingleInstance.h"
#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"

#include <QAccessible>
#include <QAction>
#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QPushButton>
#include <QPointer>

#include <QScopeGuard>

#include <future>
#include "platform/OptionalCopies.h"

// Runs the application's shell as a user would see it. A test builds an Env, which holds the
// server, the stores and the root view, opens the window and, where it needs a session, signs in,
// then acts through clicks, the router or a changed server setting and checks the widgets. Fake
// sources and section screens are registered in global hooks before the root view is built, and
// cleanup() takes them out again. Settings, theme and the screen counter are shared by the whole
// process, so init() resets them. Checks that depend on the event loop use the QTRY macros, while
// plain ones state that the effect is already there.
QM_OPTIONAL_COPIES_BEGIN

namespace {

class ShellWindowWake : public QObject {
    Q_OBJECT
public:
    void fire() { emit fired(); }
signals:
    void fired();
};

// A clock whose sleeps end only when the loop stops.
class StillClock : public SyncClock {
public:
    // The number of seconds is ignored: the coroutine stays suspended until the token's cancelled
    // signal. The token is a parameter held by shared pointer, so the coroutine frame keeps it
    // alive while it is awaited.
    QCoro::Task<void> sleep(double, std::shared_ptr<SyncCancelToken> token) override
    {
        // A token cancelled before the sleep began will not signal again for this waiter, so
        // awaiting it would leave the coroutine suspended for good. Hence the check comes before
        // the await.
        if (token->isCancelled())
            co_return;
        co_await qCoro(token.get(), &SyncCancelToken::cancelled);
    }
};

// Stands in for the download of the update feed: the updater gets empty bytes at once, so no test
// depends on the network or on a published release.
QCoro::Task<QByteArray> noFeed(QUrl)
{
    co_return QByteArray();
}

// An unread count under the test's control. Writing `value` directly suits the time before a
// window exists; once something listens, set() is needed so that the listeners hear of the change.
class FakeUnread : public UnreadFeedbackSource {
public:
    int value = 0;
    // Counts the calls to refresh(), so that a test can tell that the main window asked for a new
    // count by itself.
    int refreshes = 0;
    int count() const override { return value; }
    QCoro::Task<void> refresh() override
    {
        ++refreshes;
        co_return;
    }
    void set(int v)
    {
        // The value is stored before the signal goes out, because a directly connected slot reads
        // count() during the emit and would otherwise draw the old number.
        value = v;
        emit countChanged();
    }
};

// Account settings as plain fields. A test assigns as many as it needs and then calls update()
// once, so the banners see one consistent change instead of several half-made ones.
class FakeSettings : public AccountSettingsSource {
public:
    // The defaults describe an account that still has to confirm its address, which is the
    // condition for the verification banner. This is independent of the server's user, whom
    // addUser() creates as verified.
    bool verified = false;
    bool mustVerify = true;
    Verification state = Verification::idle;
    QString failure;
    std::optional<std::pair<QString, QString>> problem;
    int resends = 0;
    bool emailVerified() const override { return verified; }
    bool mustVerifyEmail() const override { return mustVerify; }
    Verification verification() const override { return state; }
    QString verificationFailure() const override { return failure; }
    std::optional<std::pair<QString, QString>> syncProblem() const override { return problem; }
    QCoro::Task<void> load() override { co_return; }
    QCoro::Task<void> resendVerification() override
    {
        // A request made while another is under way is dropped before it is counted. From idle,
        // two calls in a row give resends == 1, and the state stays at sending until the test
        // moves it on.
        if (state == Verification::sending)
            co_return;
        ++resends;
        // QCoro tasks start running when they are called, so the new state and the signal are in
        // place before the call returns to the button's click handler.
        state = Verification::sending;
        emit changed();
        co_return;
    }
    void update() { emit changed(); }
};

// A referral prompt whose local hiding and whose request to the server are separate:
// setDismissedLocally() changes what shouldShow() answers, while dismissPrompt() just counts. A
// test can therefore check both halves of closing the banner.
class FakeReferral : public ReferralSource {
public:
    bool show = true;
    bool dismissed = false;
    int copies = 0;
    int dismissRequests = 0;
    bool shouldShow() const override { return show && !dismissed; }
    void copyLink() override { ++copies; }
    void setDismissedLocally(bool d) override
    {
        dismissed = d;
        emit changed();
    }
    QCoro::Task<void> load() override
    {
        // Loading forgets a local dismissal, so after a load the prompt shows again as long as
        // `show` is set.
        dismissed = false;
        emit changed();
        co_return;
    }
    QCoro::Task<void> dismissPrompt() override
    {
        // `dismissed` is left as it is here. A caller that wants the prompt gone at once has to
        // call setDismissedLocally() as well.
        ++dismissRequests;
        co_return;
    }
};

// Global so that screen factories without captures can reach it through countingScreen(). init()
// sets it to zero, so the counts in a test start from nothing.
int g_screensBuilt = 0;

// A section screen that counts how often it is built.
QWidget *countingScreen(const QString &name, QWidget *parent)
{
    ++g_screensBuilt;
    auto *label = new QLabel(name, parent);
    // The object name lets a test tell which factory built the screen that is showing, apart from
    // the router's key for it.
    label->setObjectName(name);
    return label;
}

} // namespace

namespace {
// Whether `target` is in the accessibility tree below `root` (what a screen reader can reach).
bool reachableByScreenReader(QWidget *root, QObject *target, QAccessibleInterface *iface = nullptr, int depth = 0)
{
    // The outer call gives no interface, so the walk starts at the root widget's own and then goes
    // depth first through the children.
    if (!iface)
        iface = QAccessible::queryAccessibleInterface(root);
    // The depth limit makes the walk end even in a very deep tree; an object more than 40 levels
    // down counts as not reachable.
    if (!iface || depth > 40)
        return false;
    // Objects are compared by identity, not by name or role, so a second widget with the same
    // label can't pass for the target.
    if (iface->object() == target)
        return true;
    for (int i = 0; i < iface->childCount(); ++i)
        if (reachableByScreenReader(root, target, iface->child(i), depth + 1))
            return true;
    return false;
}
} // namespace

// Qt Test runs the private slots as tests in the order of their declaration, with initTestCase()
// once at the start and init() and cleanup() around each test. The slot ending in _data supplies
// the rows for the test of the same name.
class TestShellWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void launchWaitsForTheGateThenShowsSignIn();
    void signingInReachesTheMainWindow();
    void forcedUpdateCoversTheSignedInWindow();
    void onboardingCoversTheMainWindowForScreenReaders();
    void navigationBuildsFreshScreens();
    void topBarActiveItemsBadgeAndInitials();
    void appearanceToggleStoresLightOrDark();
    void bannersFollowTheirSources();
    void accountMenuSignsOut();
    void differentAccountResetsNavigation();
    void browserSignInReturnsToTheApp_data();
    void browserSignInReturnsToTheApp();
    void screenshots();

private:
    // One application with its own server and account data. The order of the members matters: they
    // are built from top to bottom, so the server has its address before the API client asks for
    // it, and destroyed from bottom to top, so the root view goes first while the stores it was
    // given still exist.
    struct Env {
        testsupport::LocalServer server;
        InMemoryKeychain keychain;
        APIClient api{server.siteAddress(), &keychain};
        AuthStore auth{api, keychain};
        // 1.0.0 is the installed version in these tests. The min_version settings the tests make
        // are measured against it, and the forced-update texts quote it.
        UpdateGateStore gate{api, QStringLiteral("1.0.0")};
        StillClock clock;
        // With no steps and a clock that doesn't wake, the sync manager can be started and
        // stopped, and running() checked, without any sync traffic mixing with the test.
        SyncManager sync{api, auth, gate, clock, QList<SyncStepEntry>{}};
        UpdaterController updater{QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), QStringLiteral("1.0.0"), noFeed};
        std::unique_ptr<RootView> root;

        void setSetting(const QString &key, const QString &value)
        {
            // The server's settings are shared with its request handling, so the lock is taken
            // before the API object is touched and held until the change is complete.
            std::lock_guard guard(server.server().api().lock());
            server.server().api().setSetting(key, value);
        }
        void addUser(const QString &name, const QString &email, const QString &password)
        {
            std::lock_guard guard(server.server().api().lock());
            // Onboarded and verified, so the server's own answers give no reason for a wizard or a
            // verification banner. Tests that want one install a fake source for it.
            standin::createUser(server.server().api(), {.name = name, .email = email, .password = password, .onboarded = true, .emailVerified = true});
        }
        void open()
        {
            // Hooks and section screens have to be registered before this point, since the tests
            // rely on the root view and what it builds finding them there.
            root = std::make_unique<RootView>(auth, gate, sync, updater);
            root->resize(1180, 760);
            root->show();
            QVERIFY(QTest::qWaitForWindowExposed(root.get()));
            // Returns once the launch is over, so a caller without a session can take the sign-in
            // screen straight from stateContent().
            QTRY_VERIFY(root->launched());
        }
        // Signs in through the store instead of the form, which keeps tests about other things
        // independent of the sign-in screen. open() has to come first, because the wait for the
        // main window uses `root`.
        void signIn(const QString &email, const QString &password)
        {
            auth.setPendingEmail(email);
            auth.setPendingPassword(password);
            testsupport::run(auth.login());
            QTRY_VERIFY(root->mainView());
        }
    };
    // Holds the settings and cache of the whole run. As a member of the test object it lasts
    // across all the tests, and the folder is removed with it.
    QTemporaryDir m_dir;
};

void TestShellWindow::initTestCase()
{
    // A QSettings built without arguments takes the default format, and setPath() affects only
    // objects created afterwards. Both calls therefore come before any test reads or writes a
    // setting, which keeps the user's own settings out of the run.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("settings"));
    setCacheFolderForTesting(m_dir.filePath("cache"));
    // Without motion, a state change reaches its final look at once, so checks of visibility and
    // geometry don't have to wait for animations.
    kit::setInstantMotionForTesting(true);
    registerAppFonts();
}

void TestShellWindow::init()
{
    // A stored appearance or other setting from the test before would otherwise decide how the
    // next window starts.
    QSettings().clear();
    Theme::shared().setAppearance(Theme::Appearance::light);
    g_screensBuilt = 0;
}

void TestShellWindow::cleanup()
{
    // Runs after the test's local variables are gone. The hooks may have been given pointers to
    // local fakes, so they are cleared before the next test builds a window.
    shellhooks::clearForTesting();
    clearScreenRegistryForTesting();
}

void TestShellWindow::launchWaitsForTheGateThenShowsSignIn()
{
    Env env;
    // Built by hand rather than with open(), because open() returns after the launch, and the
    // state to check here is the one before the event loop has run.
    env.root = std::make_unique<RootView>(env.auth, env.gate, env.sync, env.updater);
    QCOMPARE(env.root->shownState(), AuthStore::State::Kind::loading);
    QCOMPARE(env.root->stateContent()->objectName(), QStringLiteral("loadingSplash"));
    env.root->resize(1180, 760);
    env.root->show();
    QTRY_VERIFY(env.root->launched());
    QCOMPARE(env.root->shownState(), AuthStore::State::Kind::loggedOut);
    QVERIFY(qobject_cast<LoginView *>(env.root->stateContent()));
    QVERIFY(!env.root->forcedUpdateView());
    // The window can't be made smaller than 900 × 600.
    QCOMPARE(env.root->minimumSize(), QSize(900, 600));
}

void TestShellWindow::signingInReachesTheMainWindow()
{
    Env env;
    env.addUser(QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com"), QStringLiteral("analytical-1"));
    env.open();
    auto *login = qobject_cast<LoginView *>(env.root->stateContent());
    QVERIFY(login);
    // The keys go to the inner line edits, and Return in the password field submits the form, so
    // this covers the path from typing to the session that signIn() leaves out.
    QTest::keyClicks(login->emailField()->input(), QStringLiteral("ada@example.com"));
    QTest::keyClicks(login->passwordField()->input(), QStringLiteral("analytical-1"));
    QTest::keyClick(login->passwordField()->input(), Qt::Key_Return);
    // Twice the usual five seconds, since this wait covers the login request as well as the
    // building of the main window.
    QTRY_VERIFY_WITH_TIMEOUT(env.root->mainView(), 10000);
    QCOMPARE(env.root->shownState(), AuthStore::State::Kind::active);
    MainView *main = env.root->mainView();
    QCOMPARE(main->topNav()->accountButton()->initials(), QStringLiteral("AL"));
    QCOMPARE(main->currentScreenKey(), QStringLiteral("section:Dashboard"));
    QTRY_VERIFY(env.sync.running());
}

void TestShellWindow::forcedUpdateCoversTheSignedInWindow()
{
    Env env;
    env.addUser(QStringLiteral("Bo"), QStringLiteral("bo@example.com"), QStringLiteral("pass-word-1"));
    env.open();
    env.signIn(QStringLiteral("bo@example.com"), QStringLiteral("pass-word-1"));
    MainView *main = env.root->mainView();

    env.setSetting(QStringLiteral("min_version"), QStringLiteral("2.0"));
    // Changing the setting on the server does nothing to the window by itself. Becoming active is
    // what makes the application ask again, so each change below is followed by this call.
    env.root->applicationBecameActive();
    QTRY_VERIFY(env.root->forcedUpdateView());
    ForcedUpdateView *forced = env.root->forcedUpdateView();
    QVERIFY(forced->isVisible());
    QCOMPARE(forced->geometry(), env.root->rect());
    // Above everything, and the signed-in window below keeps running.
    QCOMPARE(env.root->childAt(env.root->width() / 2, 40)->window(), env.root.get());
    // The centre of the window belongs either to the forced-update view itself or to one of its
    // children, depending on what is drawn there. Both mean that it lies on top.
    QVERIFY(forced->isAncestorOf(env.root->childAt(env.root->width() / 2, env.root->height() / 2)) ||
            env.root->childAt(env.root->width() / 2, env.root->height() / 2) == forced);
    // The same pointer, not just some main window: the covered window was kept and not rebuilt, so
    // what the user had open is still there when the cover goes.
    QCOMPARE(env.root->mainView(), main);
    QCOMPARE(forced->messageLabel()->text(),
             QStringLiteral("This version of Quenmoor (1.0.0) is no longer supported. Update now to keep your keyword data in sync."));
    QCOMPARE(forced->versionsLabel()->text(), QStringLiteral("Installed 1.0.0 \u00B7 required 2.0+"));
    QTRY_VERIFY(forced->updateButton()->isVisible());
    // The button names the host the download comes from, here the local server's address.
    QCOMPARE(forced->downloadButton()->title(), std::optional<QString>(QStringLiteral("Download from 127.0.0.1")));
    // A screen reader reaches the forced-update screen only, not the window it covers.
    QVERIFY(reachableByScreenReader(env.root.get(), forced->updateButton()));
    QVERIFY(!reachableByScreenReader(env.root.get(), main));

    // A server message is shown as it is (plain text).
    env.setSetting(QStringLiteral("min_version_message"), QStringLiteral("<b>Old</b> build"));
    env.root->applicationBecameActive();
    // `forced` is still the view found above, so a new message has to change the text of the
    // existing view, not replace the view.
    QTRY_COMPARE(forced->messageLabel()->text(), QStringLiteral("<b>Old</b> build"));
    QCOMPARE(forced->messageLabel()->textFormat(), Qt::PlainText);

    // A required 1.0 is met by the installed 1.0.0: the missing third part doesn't make either
    // version newer, and the cover goes away.
    env.setSetting(QStringLiteral("min_version"), QStringLiteral("1.0"));
    env.root->applicationBecameActive();
    QTRY_VERIFY(!env.root->forcedUpdateView());
    QCOMPARE(env.root->mainView(), main);
    QVERIFY(reachableByScreenReader(env.root.get(), main));
}

namespace {
// An onboarding that shows a one-button wizard while `needed` is set.
class FakeOnboarding : public OnboardingSource {
public:
    using OnboardingSource::OnboardingSource;
    bool needed = true;
    bool shouldShow() const override { return needed; }
    QCoro::Task<void> probeIntegrations() override { co_return; }
    QWidget *createWizard(AppContext &, QWidget *parent) override
    {
        // The wizard belongs to the parent it is given, so nobody has to delete it separately.
        auto *wizard = new QWidget(parent);
        auto *column = new QVBoxLayout(wizard);
        column->addWidget(new QPushButton(QStringLiteral("Continue"), wizard));
        return wizard;
    }
};
} // namespace

// While the onboarding wizard covers the main window, a screen reader reaches the wizard only.
void TestShellWindow::onboardingCoversTheMainWindowForScreenReaders()
{
    // The source is created by the factory and owned by the parent passed to it. A QPointer turns
    // null if that parent deletes it, which the check further down can then see.
    QPointer<FakeOnboarding> onboarding;
    shellhooks::setOnboardingFactory([&onboarding](AppContext &, QObject *parent) {
        auto *source = new FakeOnboarding(parent);
        onboarding = source;
        return source;
    });
    Env env;
    env.addUser(QStringLiteral("Bo"), QStringLiteral("bo@example.com"), QStringLiteral("pass-word-1"));
    env.open();
    env.signIn(QStringLiteral("bo@example.com"), QStringLiteral("pass-word-1"));
    MainView *main = env.root->mainView();
    QVERIFY(main);
    QTRY_VERIFY(env.root->onboardingWizard());
    QVERIFY(reachableByScreenReader(env.root.get(), env.root->onboardingWizard()));
    QVERIFY(!reachableByScreenReader(env.root.get(), main));

    QVERIFY(onboarding);
    // The flag changes before the signal, because the listener asks shouldShow() when it hears it
    // and would otherwise keep the wizard.
    onboarding->needed = false;
    emit onboarding->changed();
    QTRY_VERIFY(!env.root->onboardingWizard());
    QVERIFY(reachableByScreenReader(env.root.get(), main));
}

void TestShellWindow::navigationBuildsFreshScreens()
{
    // Only these two sections get a screen that counts. Other sections and the routes show
    // placeholder pages, which leave g_screensBuilt alone.
    registerSectionScreen(AppSection::keywords, [](AppContext &, QWidget *parent) { return countingScreen("research", parent); });
    registerSectionScreen(AppSection::apps, [](AppContext &, QWidget *parent) { return countingScreen("apps", parent); });
    Env env;
    env.addUser(QStringLiteral("Cy"), QStringLiteral("cy@example.com"), QStringLiteral("pass-word-1"));
    env.open();
    env.signIn(QStringLiteral("cy@example.com"), QStringLiteral("pass-word-1"));
    MainView *main = env.root->mainView();
    AppRouter &router = env.root->router();

    // The dashboard is not part of this build: an empty page with its title.
    QCOMPARE(main->currentScreen()->objectName(), QStringLiteral("emptySectionPage"));
    QCOMPARE(main->currentScreen()->accessibleName(), QStringLiteral("Overview"));

    // The top bar's "Apps & lists" item.
    NavItem *appsItem = main->topNav()->textItems().at(1);
    QCOMPARE(appsItem->section(), AppSection::apps);
    QTest::mouseClick(appsItem, Qt::LeftButton);
    QTRY_COMPARE(main->currentScreenKey(), QStringLiteral("section:Apps"));
    QCOMPARE(main->currentScreen()->objectName(), QStringLiteral("apps"));
    // Becomes null when the widget is deleted, so the check after the pushes can tell a deleted
    // screen from a hidden one.
    QPointer<QWidget> firstApps = main->currentScreen();

    // Two routes: only the last shows; back rebuilds the first.
    router.openApp(5);
    // Pushed before the event loop runs again, so the path holds app 5 and then its optimize page.
    // back() removes the last and leaves app 5.
    router.push(Route::optimize(5));
    QTRY_COMPARE(main->currentScreenKey(), Route::optimize(5).key());
    QVERIFY(!firstApps);  // the section's screen is gone
    router.back();
    QTRY_COMPARE(main->currentScreenKey(), Route::app(5).key());
    QCOMPARE(main->currentScreen()->accessibleName(), QStringLiteral("App"));
    // The empty route page offers the way back.
    const auto buttons = main->currentScreen()->findChildren<AppButton *>();
    QCOMPARE(buttons.size(), 1);
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    QTRY_COMPARE(main->currentScreenKey(), QStringLiteral("section:Apps"));
    // The first visit to the section made the count 1 and this return makes it 2. The optimize and
    // app pages in between are placeholders and add nothing.
    QCOMPARE(g_screensBuilt, 2);  // apps again, afresh

    // research: the keyword section, with the Overview item drawn active.
    router.research(QStringLiteral(" meditation "), QStringLiteral("us"));
    QTRY_COMPARE(main->currentScreen()->objectName(), QStringLiteral("research"));
    // research() trims the term: " meditation " arrives as "meditation".
    QCOMPARE(router.pendingResearch()->term, QStringLiteral("meditation"));
    QVERIFY(main->topNav()->textItems().at(0)->isActive());
    for (int i = 1; i < main->topNav()->textItems().size(); ++i)
        QVERIFY(!main->topNav()->textItems().at(i)->isActive());

    // Switching sections while a route is pushed shows the section's root screen.
    router.openApp(9);
    router.show(AppSection::keywords);
    QTRY_COMPARE(main->currentScreenKey(), QStringLiteral("section:Research"));
    // Taken as a starting value instead of a fixed number, so the next check measures the one
    // switch that follows and not how many builds led up to it.
    const int built = g_screensBuilt;
    // One build per operation, however many fields it assigns.
    router.show(AppSection::apps);
    QTRY_COMPARE(main->currentScreenKey(), QStringLiteral("section:Apps"));
    // A second build might still be queued when the key is already right. Delivering the posted
    // events first makes such a build show up in the count.
    testsupport::deliverPostedEvents();
    QCOMPARE(g_screensBuilt, built + 1);

    // The feedback and analytics icon items.
    QTest::mouseClick(main->topNav()->iconItem(AppSection::analytics), Qt::LeftButton);
    // The router changes within the click, so a plain compare is enough. The screen follows later,
    // which is why the check of its name waits.
    QCOMPARE(router.section(), AppSection::analytics);
    QVERIFY(main->topNav()->iconItem(AppSection::analytics)->isActive());
    QTRY_COMPARE(main->currentScreen()->accessibleName(), QStringLiteral("Analytics"));
}

void TestShellWindow::topBarActiveItemsBadgeAndInitials()
{
    // Initials come from the first two words, so "ada king lovelace" gives AK and not AL. A name
    // of blanks gives a question mark, and a single word gives one letter.
    QCOMPARE(avatarInitials(QStringLiteral("ada king lovelace")), QStringLiteral("AK"));
    QCOMPARE(avatarInitials(QStringLiteral("   ")), QStringLiteral("?"));
    QCOMPARE(avatarInitials(QStringLiteral("Zoë")), QStringLiteral("Z"));
    QCOMPARE(UnreadFeedbackSource::badgeText(0), std::optional<QString>());
    // Zero and negative counts both mean no badge at all. 99 is the last number written out, and
    // above it the text stays at 99+.
    QCOMPARE(UnreadFeedbackSource::badgeText(-3), std::optional<QString>());
    QCOMPARE(UnreadFeedbackSource::badgeText(99), std::optional<QString>("99"));
    QCOMPARE(UnreadFeedbackSource::badgeText(150), std::optional<QString>("99+"));

    // Declared before Env, so it is destroyed after the window that listens to it.
    FakeUnread unread;
    shellhooks::setUnreadFeedbackSource(&unread);
    Env env;
    env.addUser(QStringLiteral("Di Ng"), QStringLiteral("di@example.com"), QStringLiteral("pass-word-1"));
    env.open();
    env.signIn(QStringLiteral("di@example.com"), QStringLiteral("pass-word-1"));
    TopNav *nav = env.root->mainView()->topNav();
    QTRY_VERIFY(unread.refreshes >= 1);  // refreshed when the main window was shown
    NavIconItem *feedback = nav->iconItem(AppSection::feedback);
    QVERIFY(!feedback->badge());
    // The interface is fetched once and asked again after the count changes, so its answers have
    // to come from the button's current state.
    QAccessibleInterface *a11y = QAccessible::queryAccessibleInterface(feedback);
    QCOMPARE(a11y->text(QAccessible::Value), QString());
    QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("Feedback"));
    unread.set(5);
    QCOMPARE(feedback->badge(), std::optional<QString>("5"));
    QCOMPARE(a11y->text(QAccessible::Value), QStringLiteral("5 unread"));
    // A screen reader announces a button's name (a text value of a button never reaches the
    // bus): the count is in it.
    QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("Feedback, 5 unread"));
    unread.set(150);
    QCOMPARE(feedback->badge(), std::optional<QString>("99+"));
    QCOMPARE(testsupport::shownToolTip(nav->accountButton()->toolTip()), QStringLiteral("Di Ng \u00B7 di@example.com"));
    // A name full of markup shows as typed.
    AccountMenuButton marked;
    User user;
    user.name = QStringLiteral("<b>Di</b> Ng");
    user.email = QStringLiteral("di@example.com");
    marked.setUser(user);
    QCOMPARE(testsupport::shownToolTip(marked.toolTip()), QStringLiteral("<b>Di</b> Ng \u00B7 di@example.com"));
}

void TestShellWindow::appearanceToggleStoresLightOrDark()
{
    Env env;
    env.addUser(QStringLiteral("Ed"), QStringLiteral("ed@example.com"), QStringLiteral("pass-word-1"));
    env.open();
    env.signIn(QStringLiteral("ed@example.com"), QStringLiteral("pass-word-1"));
    AppearanceButton *button = env.root->mainView()->topNav()->appearanceButton();
    // "Dark" in the wrong case counts as following the system.
    QSettings().setValue("appearance", "Dark");
    // The stored value and the look disagree on purpose. The click has to start from the look on
    // screen, which is dark, and so store "light".
    Theme::shared().setAppearance(Theme::Appearance::dark);
    QVERIFY(AppearanceButton::currentLookIsDark());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(QSettings().value("appearance").toString(), QStringLiteral("light"));
    QVERIFY(!Theme::shared().isDark());
    QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Value), QStringLiteral("Light"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(QSettings().value("appearance").toString(), QStringLiteral("dark"));
    QVERIFY(Theme::shared().isDark());
    Theme::shared().setAppearance(Theme::Appearance::light);
}

void TestShellWindow::bannersFollowTheirSources()
{
    FakeSettings settings;
    FakeReferral referral;
    // The angle brackets in the message are there for the escaping check below: the label shows
    // rich text, so a server's text has to reach it with its markup escaped.
    settings.problem = std::make_pair(QStringLiteral("vendor_pending"), QStringLiteral("Apple is activating <your> vendor number."));
    shellhooks::setAccountSettingsSource(&settings);
    shellhooks::setReferralSource(&referral);
    Env env;
    env.addUser(QStringLiteral("Fa"), QStringLiteral("fa@example.com"), QStringLiteral("pass-word-1"));
    env.open();
    env.signIn(QStringLiteral("fa@example.com"), QStringLiteral("pass-word-1"));
    MainView *main = env.root->mainView();

    // All three show, in the order of the column.
    QVERIFY(main->verifyBanner()->isVisible());
    QVERIFY(main->salesBanner()->isVisible());
    QVERIFY(main->referralBanner()->isVisible());
    QVERIFY(main->verifyBanner()->y() < main->salesBanner()->y());
    QVERIFY(main->salesBanner()->y() < main->referralBanner()->y());
    QCOMPARE(main->verifyBanner()->textLabel()->text(),
             QStringLiteral("Verify your email address. We sent a confirmation link to fa@example.com."));
    QVERIFY(main->salesBanner()->isPendingLook());
    QCOMPARE(main->salesBanner()->actionButton()->title(), std::optional<QString>("View status"));
    QVERIFY(main->salesBanner()->textLabel()->text().contains(QStringLiteral("&lt;your&gt;")));

    // Resend: loading while sending; one request for two quick presses.
    QTest::mouseClick(main->verifyBanner()->resendButton(), Qt::LeftButton);
    // The second press comes while the first request is still marked as sending, and the count
    // stays at 1.
    QTest::mouseClick(main->verifyBanner()->resendButton(), Qt::LeftButton);
    QCOMPARE(settings.resends, 1);
    QVERIFY(main->verifyBanner()->resendButton()->isLoading());
    // State and failure text are both set before update(), so the banner reads the two together.
    // After a failure the button works again for another try, while after "sent" it stays
    // disabled.
    settings.state = AccountSettingsSource::Verification::failed;
    settings.failure = QStringLiteral("Too many requests. Try again shortly.");
    settings.update();
    QVERIFY(main->verifyBanner()->failureLabel()->isVisible());
    QCOMPARE(main->verifyBanner()->failureLabel()->text(), settings.failure);
    QVERIFY(main->verifyBanner()->resendButton()->isEnabled());
    settings.state = AccountSettingsSource::Verification::sent;
    settings.update();
    QCOMPARE(main->verifyBanner()->resendButton()->title(), std::optional<QString>("Sent"));
    QVERIFY(!main->verifyBanner()->resendButton()->isEnabled());

    // Closing hides it while its condition still holds, also across sections.
    QTest::mouseClick(main->verifyBanner()->closeButton(), Qt::LeftButton);
    QTest::mouseClick(main->salesBanner()->closeButton(), Qt::LeftButton);
    env.root->router().show(AppSection::apps);
    // Repeats the change signal while the address is still unverified and the sales problem still
    // set. A banner that looked only at its source would come back here.
    settings.update();
    QVERIFY(!main->verifyBanner()->isVisible());
    QVERIFY(!main->salesBanner()->isVisible());

    // Referral: copy, details with the anchor, dismiss at once.
    QTest::mouseClick(main->referralBanner()->copyButton(), Qt::LeftButton);
    QCOMPARE(referral.copies, 1);
    QCOMPARE(main->referralBanner()->copyButton()->title(), std::optional<QString>("Copied"));
    // The "Copied" title is temporary and goes back by itself, so the test waits for it with four
    // seconds as the limit.
    QTRY_COMPARE_WITH_TIMEOUT(main->referralBanner()->copyButton()->title(), std::optional<QString>("Copy link"), 4000);
    // Puts a route on the path first, so that the empty path checked below shows that the details
    // button cleared it as well as changing the section.
    env.root->router().openApp(3);
    QTest::mouseClick(main->referralBanner()->detailsButton(), Qt::LeftButton);
    QCOMPARE(env.root->router().section(), AppSection::settings);
    QVERIFY(env.root->router().path().isEmpty());
    QCOMPARE(env.root->router().settingsAnchor(), std::optional<SettingsAnchor>(SettingsAnchor::referral));
    QTest::mouseClick(main->referralBanner()->closeButton(), Qt::LeftButton);
    QVERIFY(!main->referralBanner()->isVisible());
    QCOMPARE(referral.dismissRequests, 1);
}

void TestShellWindow::accountMenuSignsOut()
{
    Env env;
    env.addUser(QStringLiteral("Gil"), QStringLiteral("gil@example.com"), QStringLiteral("pass-word-1"));
    env.open();
    env.signIn(QStringLiteral("gil@example.com"), QStringLiteral("pass-word-1"));
    QTRY_VERIFY(env.sync.running());
    // A section other than the dashboard, where a fresh router starts, so the last check can tell
    // a kept section from a reset one.
    env.root->router().show(AppSection::icons);
    TopNav *nav = env.root->mainView()->topNav();
    QVERIFY(nav->menuAction(QStringLiteral("Settings")));
    QVERIFY(nav->menuAction(QStringLiteral("Refer a friend")));
    QVERIFY(nav->menuAction(QStringLiteral("Help & feedback")));
    QVERIFY(!nav->menuAction(QStringLiteral("Offline - showing saved data")));
    // The header item reads the account's name to a screen reader.
    {
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(nav->accountMenu());
        QVERIFY(menu && menu->childCount() > 0);
        QCOMPARE(menu->child(0)->text(QAccessible::Name), QStringLiteral("Gil, gil@example.com"));
    }
    nav->menuAction(QStringLiteral("Settings"))->trigger();
    QCOMPARE(env.root->router().section(), AppSection::settings);
    // Leaves Settings again, so the section expected after signing out is the one chosen here.
    env.root->router().show(AppSection::icons);

    nav->menuAction(QStringLiteral("Sign Out"))->trigger();
    QTRY_COMPARE(env.root->shownState(), AuthStore::State::Kind::loggedOut);
    QVERIFY(!env.root->mainView());
    QVERIFY(!env.sync.running());
    // The token may be removed a little after the state changes, so this check waits while the two
    // before it don't.
    QTRY_VERIFY(!env.keychain.contains(QStringLiteral("api_token")));
    // The router keeps where the user was.
    QCOMPARE(env.root->router().section(), AppSection::icons);
}

void TestShellWindow::differentAccountResetsNavigation()
{
    Env env;
    env.addUser(QStringLiteral("Hal"), QStringLiteral("hal@example.com"), QStringLiteral("pass-word-1"));
    env.addUser(QStringLiteral("Ivy"), QStringLiteral("ivy@example.com"), QStringLiteral("pass-word-1"));
    env.open();
    env.signIn(QStringLiteral("hal@example.com"), QStringLiteral("pass-word-1"));
    // The place the first account leaves behind. The same account finds app 4 again after signing
    // out and in, while another account starts at the dashboard with an empty path.
    env.root->router().openApp(4);
    env.auth.signOut();
    QTRY_VERIFY(!env.root->mainView());
    env.signIn(QStringLiteral("hal@example.com"), QStringLiteral("pass-word-1"));
    QTRY_COMPARE(env.root->mainView()->currentScreenKey(), Route::app(4).key());
    QTRY_VERIFY(env.sync.running());  // a new main window starts the loop again
    env.auth.signOut();
    QTRY_VERIFY(!env.root->mainView());
    env.signIn(QStringLiteral("ivy@example.com"), QStringLiteral("pass-word-1"));
    // No waiting: signIn() returns when the main window exists, and by then the other account's
    // place must already be gone.
    QCOMPARE(env.root->router().section(), AppSection::dashboard);
    QVERIFY(env.root->router().path().isEmpty());
}

void TestShellWindow::browserSignInReturnsToTheApp_data()
{
    // The provider travels as an int and is cast back in the test, so the enum needs no metatype.
    // The name is used in the picture files.
    QTest::addColumn<int>("providerIndex");
    QTest::addColumn<QString>("name");
    QTest::newRow("google") << int(SocialProvider::google) << QStringLiteral("google");
    QTest::newRow("apple") << int(SocialProvider::apple) << QStringLiteral("apple");
}

// A walk through a social sign-in as a person makes it: the sign-in screen, the app waiting
// while the system browser shows the site's page, the site sending the browser to the app's
// "quenmoor:" address, which the desktop hands to a second start of the app, which hands it to
// the running one, and the running window signed in. Pictures of each step go to
// artifacts/walkthrough.
void TestShellWindow::browserSignInReturnsToTheApp()
{
    QFETCH(int, providerIndex);
    QFETCH(QString, name);
    const auto provider = SocialProvider(providerIndex);
    Env env;
    // Comes before open(), so that the sign-in screen finds the social buttons' service when it is
    // built.
    installSocialSignIn(env.auth);
    QList<QUrl> opened;
    // Takes the place of the system browser: the address is recorded, and true tells the caller
    // that it was opened.
    platform::BrowserSignIn::shared().setOpener([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // The opener refers to the local list and sits in a shared object. The guard is declared after
    // the list, so it removes the opener before the list goes, also when a check ends the test
    // early.
    const auto restoreOpener = qScopeGuard([] { platform::BrowserSignIn::shared().setOpener({}); });
    const QString dir = testsupport::artifactsDir(QStringLiteral("walkthrough"));
    const auto shot = [&](const char *step) {
        QVERIFY(testsupport::waitForAnimations(env.root.get()));
        QM_VERIFY_LAYOUT(env.root);
        QVERIFY(env.root->grab().save(QStringLiteral("%1/browser-sign-in-%2-%3.png").arg(dir, name, QLatin1String(step))));
    };

    env.open();
    auto *login = qobject_cast<LoginView *>(env.root->stateContent());
    QVERIFY(login);
    QTRY_VERIFY(login->socialButtons()->buttonFor(provider));
    shot("1-sign-in");

    QTest::mouseClick(login->socialButtons()->buttonFor(provider), Qt::LeftButton);
    QTRY_COMPARE(opened.size(), 1);
    QTRY_VERIFY(login->socialButtons()->waitingRow()->isVisible());
    shot("2-waiting-for-the-browser");

    // The browser: the site's page, the person's account, and the way back to the app.
    const QUrl callback = browse(opened.first(), QStringLiteral("Grace Hopper"), QStringLiteral("grace@example.com"));
    QCOMPARE(callback.scheme(), QStringLiteral("quenmoor"));

    // The desktop starts the app with the address; that start finds the running app and hands
    // the address over, as the application does at start.
    QTemporaryDir sockets;
    const QString socket = sockets.filePath(QStringLiteral("instance"));
    SingleInstance running(socket);
    QVERIFY(running.listen());
    // Connected before the address is handed over, so its signal finds a receiver. From there it
    // takes the same way as an address given to the application at start.
    connect(&running, &SingleInstance::urlReceived, &IncomingUrls::shared(), [](const QUrl &url) { IncomingUrls::shared().deliver(url); });
    // The handing over waits for the running instance, which needs this thread's event loop to
    // answer. It therefore runs on a second thread, while the loop below processes events until
    // the future is ready.
    std::future<bool> handed = std::async(std::launch::async, [socket, callback] { return SingleInstance::handOver(socket, {callback}); });
    QVERIFY(testsupport::processEventsUntil([&handed] { return handed.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 60000));
    QVERIFY(handed.get());

    QTRY_VERIFY_WITH_TIMEOUT(env.root->mainView(), 15000);
    QCOMPARE(env.auth.state().user()->email, QStringLiteral("grace@example.com"));
    QCOMPARE(env.root->mainView()->topNav()->accountButton()->initials(), QStringLiteral("GH"));
    shot("3-signed-in");
}

void TestShellWindow::screenshots()
{
    FakeUnread unread;
    // Assigned directly, since nothing listens yet. The window reads the count when it is built,
    // and the pictures show a badge of 3.
    unread.value = 3;
    shellhooks::setUnreadFeedbackSource(&unread);
    Env env;
    env.addUser(QStringLiteral("Avery Quinn"), QStringLiteral("avery@example.com"), QStringLiteral("pass-word-1"));
    env.open();
    const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
    // These pictures have to come before signIn(), which replaces the sign-in screen with the main
    // window.
    for (bool dark : {false, true}) {
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        QVERIFY(testsupport::waitForAnimations(env.root.get()));
        QM_VERIFY_LAYOUT(env.root);
        QVERIFY(env.root->grab().save(dir + (dark ? "/signin-dark.png" : "/signin-light.png")));
    }
    env.signIn(QStringLiteral("avery@example.com"), QStringLiteral("pass-word-1"));
    for (bool dark : {false, true}) {
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        env.root->router().show(AppSection::dashboard);
        QVERIFY(testsupport::waitForAnimations(env.root.get()));
        const QString suffix = dark ? "-dark.png" : "-light.png";
        QM_VERIFY_LAYOUT(env.root);
        QVERIFY(env.root->grab().save(dir + "/main-window" + suffix));
        env.root->router().show(AppSection::feedback);
        QVERIFY(testsupport::waitForAnimations(env.root.get()));
        QM_VERIFY_LAYOUT(env.root);
        QVERIFY(env.root->grab().save(dir + "/main-feedback" + suffix));
        // Back to the dashboard, so the account menu is pictured from the same section in both
        // passes.
        env.root->router().show(AppSection::dashboard);
        QMenu *menu = env.root->mainView()->topNav()->accountMenu();
        QM_VERIFY_LAYOUT(menu);
        // grab() renders the menu without opening it, so no popup takes the input or has to be
        // closed again.
        QVERIFY(menu->grab().save(dir + "/account-menu" + suffix));
    }
    // Higher than the installed 1.0.0, so the forced-update screen covers the window for the last
    // pictures.
    env.setSetting(QStringLiteral("min_version"), QStringLiteral("9.9.9"));
    env.root->applicationBecameActive();
    QTRY_VERIFY(env.root->forcedUpdateView());
    for (bool dark : {false, true}) {
        Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
        QVERIFY(testsupport::waitForAnimations(env.root.get()));
        QM_VERIFY_LAYOUT(env.root);
        QVERIFY(env.root->grab().save(dir + (dark ? "/forced-update-dark.png" : "/forced-update-light.png")));
    }
    Theme::shared().setAppearance(Theme::Appearance::light);
}

QM_OPTIONAL_COPIES_END

QTEST_MAIN(TestShellWindow)
#include "tst_shell_window.moc"
