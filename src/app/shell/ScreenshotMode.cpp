#include "app/shell/ScreenshotMode.h"

#include "BuildInfo.h"
#include "app/AnalyticsPage.h"
#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/SectionRegistry.h"
#include "app/ShellHooks.h"
#include "app/SyncClock.h"
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/MainView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "ui/LayoutAudit.h"
#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/SegmentedPills.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageAuthenticationCode>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTextStream>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace {

void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

QString randomHex(int bytes)
{
    QByteArray b(bytes, Qt::Uninitialized);
    for (char &c : b)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(b.toHex());
}

class Shooter {
public:
    Shooter(QWidget *window, QString dir) : m_window(window), m_dir(std::move(dir)) {}

    // Saves the window (or another top-level window, such as a sheet over it) in both
    // appearances as <name>-light.png and <name>-dark.png.
    void both(const QString &name, int settleMs = 300, QWidget *target = nullptr)
    {
        for (bool dark : {false, true}) {
            Theme::shared().setAppearance(dark ? Theme::Appearance::dark : Theme::Appearance::light);
            pump(settleMs);
            save(name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")), target);
        }
    }
    void save(const QString &name, QWidget *target = nullptr)
    {
        QWidget *shown = target ? target : m_window;
        const QString path = QDir(m_dir).filePath(name + QStringLiteral(".png"));
        if (shown->grab().save(path))
            m_saved.append(path);
        else
            QTextStream(stderr) << "screenshots: could not write " << path << "\n";
        // Every captured state is checked as drawn: a collapsed, cut or overflowing widget is
        // named on stderr and fails the run.
        for (const QString &problem : layoutaudit::problems(shown)) {
            QTextStream(stderr) << "screenshots: " << name << ": " << problem << "\n";
            m_layoutProblems.append(name + QStringLiteral(": ") + problem);
        }
    }
    // Later pictures are of another widget (a screen shown on its own).
    void setTarget(QWidget *widget) { m_window = widget; }
    const QStringList &saved() const { return m_saved; }
    const QStringList &layoutProblems() const { return m_layoutProblems; }

private:
    QWidget *m_window;
    QString m_dir;
    QStringList m_saved;
    QStringList m_layoutProblems;
};

QList<ScreenshotCapture> &registeredCaptures()
{
    static QList<ScreenshotCapture> captures;
    return captures;
}

QHash<AppSection, ScreenshotReady> &sectionReadiness()
{
    static QHash<AppSection, ScreenshotReady> ready;
    return ready;
}

QString fileName(AppSection section)
{
    return QStringLiteral("main-") + appsection::rawValue(section).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// The app page's child of the given class, once the page is shown.
QObject *appPagePart(QWidget &window, const char *className)
{
    for (QObject *child : window.findChildren<QObject *>()) {
        if (child->inherits(className) && (!child->isWidgetType() || static_cast<QWidget *>(child)->isVisible()))
            return child;
    }
    for (QObject *child : window.findChildren<QObject *>()) {
        if (child->inherits(className))
            return child;
    }
    return nullptr;
}

// Clicks the first visible segmented pill with that label under `root` (a range such as "All"),
// as a user would; whether there was one.
bool clickShotPill(QWidget &root, const QString &label)
{
    for (SegmentedPills *pills : root.findChildren<SegmentedPills *>()) {
        if (!pills->isVisible())
            continue;
        for (QAbstractButton *pill : pills->pills()) {
            if (static_cast<SegmentedPills::PillButton *>(pill)->label() == label) {
                pill->click();
                return true;
            }
        }
    }
    return false;
}

// Asks a part of the app page (by its signal, as its own controls do) for a sheet, saves the sheet
// in both appearances, then closes it.
void captureRequestedSheet(QObject *part, const char *signal, std::optional<qint64> argument, Shooter &shots, const QString &name,
                           const std::function<void(QWidget &sheet)> &prepare = {})
{
    if (!part) {
        QTextStream(stderr) << "screenshots: " << name << ": the page part that opens it is missing\n";
        return;
    }
    const bool asked = argument ? QMetaObject::invokeMethod(part, signal, Qt::DirectConnection, Q_ARG(qint64, *argument))
                                : QMetaObject::invokeMethod(part, signal, Qt::DirectConnection);
    if (!asked) {
        QTextStream(stderr) << "screenshots: " << name << ": could not ask for the sheet\n";
        return;
    }
    QWidget *sheet = nullptr;
    waitUntil([&] { return (sheet = QApplication::activeModalWidget()) != nullptr; }, 2000);
    if (!sheet) {
        QTextStream(stderr) << "screenshots: " << name << ": the sheet did not open\n";
        return;
    }
    QPointer<QWidget> guard(sheet);
    pump(1500);  // the sheet's own answers arrive
    if (guard && prepare) {
        prepare(*guard);
        pump(1500);
    }
    if (guard) {
        shots.both(name, 300, guard);
        guard->close();
    }
    pump(200);
}

// The sheets a user opens from the first tracked app's page (its rank trend, popularity history,
// ranking apps, opportunities and add-competitor sheets), its metadata optimizer, and the demo
// account's keyword lists.
void captureAppPageSheets(RootView &root, Shooter &shots, qint64 appId)
{
    APIClient &api = APIClient::shared();
    std::optional<qint64> rankedKeyword;
    std::optional<qint64> trendKeyword;
    try {
        const QJsonObject detail = QJsonDocument::fromJson(QCoro::waitFor(api.request(QStringLiteral("apps/%1").arg(appId)))).object();
        for (const QJsonValue &value : detail.value(QStringLiteral("keywords")).toArray()) {
            const QJsonObject keyword = value.toObject();
            const qint64 id = keyword.value(QStringLiteral("id")).toInteger();
            if (!rankedKeyword && keyword.contains(QStringLiteral("current")))
                rankedKeyword = id;
            if (!trendKeyword && !keyword.value(QStringLiteral("popularity_trend")).toArray().isEmpty())
                trendKeyword = id;
        }
    } catch (...) {
        QTextStream(stderr) << "screenshots: could not read the app's keywords\n";
    }

    QWidget &window = *root.window();
    QSettings().setValue(QStringLiteral("appdetail.tab"), QStringLiteral("Keywords"));
    root.router().show(AppSection::dashboard);
    pump(100);
    root.router().openApp(appId);
    pump(2000);
    QObject *keywords = appPagePart(window, "KeywordsTab");
    if (rankedKeyword) {
        captureRequestedSheet(keywords, "rankTrendRequested", rankedKeyword, shots, QStringLiteral("app-page-sheet-rank-trend"));
        // The same history over everything this computer kept (the demo's apps: a year).
        captureRequestedSheet(keywords, "rankTrendRequested", rankedKeyword, shots, QStringLiteral("app-page-sheet-rank-trend-all"),
                              [](QWidget &sheet) { clickShotPill(sheet, QStringLiteral("All")); });
        captureRequestedSheet(keywords, "rankingAppsRequested", rankedKeyword, shots, QStringLiteral("app-page-sheet-ranking-apps"));
    }
    if (trendKeyword)
        captureRequestedSheet(keywords, "popularityTrendRequested", trendKeyword, shots, QStringLiteral("app-page-sheet-popularity-history"));
    captureRequestedSheet(keywords, "opportunitiesRequested", std::nullopt, shots, QStringLiteral("app-page-sheet-opportunities"));

    QSettings().setValue(QStringLiteral("appdetail.tab"), QStringLiteral("Competitors"));
    root.router().show(AppSection::dashboard);
    pump(100);
    root.router().openApp(appId);
    pump(2000);
    // The add-competitor sheet with the results of a search, as a user sees it before adding.
    captureRequestedSheet(appPagePart(window, "CompetitorsTab"), "addRequested", std::nullopt, shots,
                          QStringLiteral("app-page-sheet-add-competitor"), [](QWidget &sheet) {
                              for (QObject *child : sheet.findChildren<QObject *>()) {
                                  if (child->inherits("AppTextField")) {
                                      child->setProperty("text", QStringLiteral("habit"));
                                      QMetaObject::invokeMethod(child, "submitted", Qt::DirectConnection);
                                      break;
                                  }
                              }
                          });

    // The metadata optimizer, reached from the page's header.
    root.router().openApp(appId);
    pump(300);
    root.router().push(Route::optimize(appId));
    pump(3000);  // the optimizer's analysis arrives
    shots.both(QStringLiteral("app-page-optimizer"));

    // Each keyword list's detail, as the Apps & lists screen opens it.
    try {
        const QJsonObject lists = QJsonDocument::fromJson(QCoro::waitFor(api.request(QStringLiteral("keyword-lists")))).object();
        for (const QJsonValue &value : lists.value(QStringLiteral("lists")).toArray()) {
            const QJsonObject list = value.toObject();
            root.router().show(AppSection::apps);
            pump(100);
            root.router().push(Route::list(list.value(QStringLiteral("id")).toInteger()));
            pump(2000);
            const QString slug = list.value(QStringLiteral("name")).toString().toLower().replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
            shots.both(QStringLiteral("keyword-list-") + slug);
        }
    } catch (...) {
        QTextStream(stderr) << "screenshots: could not list the keyword lists\n";
    }
}

// The shown widget of that class under `root`, or null.
QWidget *shownWidgetOfClass(QWidget &root, const char *className)
{
    for (QWidget *child : root.findChildren<QWidget *>())
        if (child->inherits(className) && child->isVisible())
            return child;
    return nullptr;
}

// Clicks the shown button under `root` that is announced by that name; whether there was one.
bool clickShownButton(QWidget &root, const QString &name)
{
    for (QAbstractButton *button : root.findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->isEnabled() && button->accessibleName() == name) {
            button->click();
            return true;
        }
    }
    return false;
}

// The current code of an authenticator app for a base32 secret (RFC 6238: HMAC-SHA-1, 30-second
// steps, 6 digits), to turn two-factor sign-in on for the new account.
QString screenshotTotp(const QString &base32Secret, qint64 unixSeconds)
{
    QByteArray key;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : base32Secret.toUpper()) {
        const ushort u = c.unicode();
        const int value = u >= 'A' && u <= 'Z' ? u - 'A' : u >= '2' && u <= '7' ? u - '2' + 26 : -1;
        if (value < 0)
            continue;
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            key.append(char((buffer >> (bits - 8)) & 0xff));
            bits -= 8;
        }
    }
    QByteArray counter(8, '\0');
    quint64 step = quint64(unixSeconds / 30);
    for (int i = 7; i >= 0; --i) {
        counter[i] = char(step & 0xff);
        step >>= 8;
    }
    const QByteArray mac = QMessageAuthenticationCode::hash(counter, key, QCryptographicHash::Sha1);
    const int offset = mac.at(19) & 0x0f;
    const quint32 code = ((quint32(uchar(mac.at(offset))) & 0x7f) << 24) | (quint32(uchar(mac.at(offset + 1))) << 16)
                         | (quint32(uchar(mac.at(offset + 2))) << 8) | quint32(uchar(mac.at(offset + 3)));
    return QStringLiteral("%1").arg(code % 1000000, 6, 10, QLatin1Char('0'));
}

// A new account's first screens: the onboarding wizard over its window (the welcome and the
// read-only key step), then, with two-factor sign-in turned on through the settings API, the code
// step of its next sign-in. Ends signed out.
void captureNewAccount(RootView &root, AuthStore &auth, Shooter &shots, const QString &email, const QString &password)
{
    QTextStream err(stderr);
    QWidget &window = *root.window();
    QWidget *wizard = nullptr;
    waitUntil([&] { return (wizard = shownWidgetOfClass(window, "OnboardingWizardView")) != nullptr; }, 10000);
    if (wizard) {
        pump(1000);
        shots.both(QStringLiteral("onboarding-welcome"));
        if (clickShownButton(*wizard, QStringLiteral("Begin Setup"))) {
            pump(1000);
            shots.both(QStringLiteral("onboarding-read-only-key"));
        } else {
            err << "screenshots: the onboarding wizard has no \"Begin Setup\"\n";
        }
    } else {
        err << "screenshots: the onboarding wizard did not show for a new account\n";
    }

    // The new account's first tracked app, which has no keywords yet: its Keywords tab offers the
    // starter keywords (what the app already ranks for). The wizard is skipped to reach it.
    if (wizard)
        clickShownButton(*wizard, QStringLiteral("Skip for now"));
    pump(500);
    try {
        const QByteArray trackBody = QJsonDocument(QJsonObject{{QStringLiteral("platform"), QStringLiteral("ios")},
                                                               {QStringLiteral("itunes_id"), 1500007919},
                                                               {QStringLiteral("country"), QStringLiteral("us")}})
                                         .toJson(QJsonDocument::Compact);
        const QJsonObject tracked =
            QJsonDocument::fromJson(QCoro::waitFor(APIClient::shared().request(QStringLiteral("apps"), HTTPMethod::post, {}, trackBody))).object();
        const qint64 appId = tracked.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("id")).toInteger();
        QSettings().setValue(QStringLiteral("appdetail.tab"), QStringLiteral("Keywords"));
        root.router().show(AppSection::dashboard);
        pump(300);
        root.router().openApp(appId);
        if (!waitUntil([&] { return shownWidgetOfClass(window, "StarterKeywordsTable") != nullptr; }, 15000))
            err << "screenshots: the new account's app page shows no starter keywords\n";
        pump(1500);  // the rows' pictures and trends arrive
        shots.both(QStringLiteral("app-page-starter-keywords"));
        root.router().show(AppSection::dashboard);
        pump(200);
    } catch (...) {
        err << "screenshots: could not track an app for the new account\n";
    }

    APIClient &api = APIClient::shared();
    try {
        const QByteArray passwordBody = QJsonDocument(QJsonObject{{QStringLiteral("current_password"), password}}).toJson(QJsonDocument::Compact);
        const QJsonObject started =
            QJsonDocument::fromJson(QCoro::waitFor(api.request(QStringLiteral("settings/two-factor"), HTTPMethod::post, {}, passwordBody))).object();
        const QString code = screenshotTotp(started.value(QStringLiteral("secret")).toString(), platform::nowSecs());
        const QByteArray codeBody = QJsonDocument(QJsonObject{{QStringLiteral("code"), code}}).toJson(QJsonDocument::Compact);
        QCoro::waitFor(api.request(QStringLiteral("settings/two-factor/confirm"), HTTPMethod::post, {}, codeBody));
    } catch (...) {
        err << "screenshots: could not turn two-factor sign-in on for the new account\n";
        QCoro::waitFor(auth.logout());
        return;
    }
    QCoro::waitFor(auth.logout());
    auth.setPendingEmail(email);
    auth.setPendingPassword(password);
    QCoro::waitFor(auth.login());
    if (auth.state().kind() == AuthStore::State::Kind::needsTwoFactor) {
        pump(300);
        shots.both(QStringLiteral("two-factor"));
        auth.cancelTwoFactor();
        pump(200);
    } else {
        err << "screenshots: the new account's sign-in asked for no code\n";
        if (auth.state().isActive())
            QCoro::waitFor(auth.logout());
    }
}

} // namespace

void ScreenshotPageHost::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::pageBackground());
}

void settleScreenshot(int ms)
{
    pump(ms);
}

void registerScreenshotCapture(ScreenshotCapture capture) { registeredCaptures().append(std::move(capture)); }

void registerScreenshotReadiness(AppSection section, ScreenshotReady ready) { sectionReadiness().insert(section, std::move(ready)); }

bool isLocalScreenshotServer(const QString &server)
{
    const QUrl url(server, QUrl::StrictMode);
    const QString host = url.host();
    return url.isValid() && url.scheme() == QLatin1String("http") && url.path().isEmpty()
           && (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"));
}

int runScreenshots(const QString &dir, const QString &server)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!QDir().mkpath(dir)) {
        err << "screenshots: cannot create " << dir << "\n";
        return 1;
    }
    // The shared client was pointed at `server` at start-up (prepareQuenmoor), before anything
    // asked for it; the run's account and keys go to a stand-in on this computer, never elsewhere.
    if (!server.isEmpty() && !isLocalScreenshotServer(server)) {
        err << "screenshots: " << server << " is not a local stand-in address (http://127.0.0.1:PORT)\n";
        return 1;
    }

    // Nothing of this run reaches what the user keeps: its data (the history store among it),
    // caches, settings and keyring are its own, set up before the application object (prepareQuenmoor).
    if (platform::ownFolders().isEmpty()) {
        err << "screenshots: the run has no folders of its own and would write into yours\n";
        return 1;
    }
    kit::setInstantMotionForTesting(true);
    registerAppFonts();

    // The shared client and session store (which the shared models use too) on a keychain of
    // this run only.
    Keychain::useInMemorySystemKeychain();
    APIClient &api = APIClient::shared();
    AuthStore &auth = AuthStore::shared();
    UpdateGateStore gate(api);
    SyncManager sync(api, auth, gate, SyncClock::system());
    UpdaterController updater(api.websiteURL(QStringLiteral("appcast.xml")), UpdateGateStore::currentVersion());

    auto *root = new RootView(auth, gate, sync, updater);
    MainWindow window(root, updater);
    window.resize(1180, 760);
    window.show();
    Shooter shots(&window, dir);

    // The launch splash stands while the session is restored, which a local keychain and server
    // finish within a few milliseconds: its picture is taken before any event is delivered, so
    // that no answer of the launch (the minimum version, the session) can arrive first. Showing
    // the window laid it out; the layouts are settled here in place of the posted requests.
    layoutaudit::settle(&window);
    if (shownWidgetOfClass(window, "LoadingSplash"))
        shots.save(QStringLiteral("splash"));
    else
        err << "screenshots: the launch splash was not on screen for its picture\n";

    if (!waitUntil([&] { return root->launched(); }, 15000)) {
        err << "screenshots: the application did not finish starting (is the server at " << (server.isEmpty() ? QString::fromLatin1(buildinfo::siteAddress) : server)
            << " running?)\n";
        return 1;
    }
    shots.both(QStringLiteral("signin"), 600);
    auth.showRegister();
    shots.both(QStringLiteral("register"));

    // What a new user meets: a fresh account, registered here, is welcomed by the onboarding
    // wizard; with two-factor sign-in turned on, its next sign-in asks for a code.
    const QString newEmail = QStringLiteral("screens-%1@quenmoor.test").arg(randomHex(4));
    const QString newPassword = randomHex(12);
    QCoro::waitFor(auth.registerAccount(QStringLiteral("Avery Quinn"), newEmail, newPassword, std::nullopt, false));
    if (auth.state().isActive())
        captureNewAccount(*root, auth, shots, newEmail, newPassword);
    else
        err << "screenshots: could not register a new account (" << auth.errorText() << ")\n";

    // The demo account when its password is given (scripts/demo passes it), so the screens show
    // tracked apps; otherwise another fresh account.
    if (auth.state().isActive())
        QCoro::waitFor(auth.logout());
    const QString demoPassword = qEnvironmentVariable("QM_DEMO_PASSWORD");
    if (!demoPassword.isEmpty()) {
        auth.setPendingEmail(QStringLiteral("demo@quenmoor.test"));
        auth.setPendingPassword(demoPassword);
        QCoro::waitFor(auth.login());
    } else {
        const QString email = QStringLiteral("screens-%1@quenmoor.test").arg(randomHex(4));
        QCoro::waitFor(auth.registerAccount(QStringLiteral("Avery Quinn"), email, randomHex(12), std::nullopt, false));
    }
    if (!auth.state().isActive()) {
        err << "screenshots: could not sign in (" << auth.errorText() << ")\n";
        return 1;
    }
    waitUntil([&] { return root->mainView() != nullptr; }, 5000);

    QList<AppSection> sections{AppSection::dashboard};
    for (AppSection s : appsection::allCases()) {
        if (s != AppSection::dashboard && hasSectionScreen(s))
            sections.append(s);
    }
    for (AppSection s : sections) {
        root->router().show(s);
        // A screen that says when its store holds its answer is waited for (the sign-in's sync
        // pass can keep the server busy for a while); then its pictures and icons arrive.
        if (const ScreenshotReady ready = sectionReadiness().value(s); ready && !waitUntil(ready, 30000))
            err << "screenshots: " << fileName(s) << " had no answer after 30 s\n";
        pump(1500);  // the screen's first answers arrive
        shots.both(fileName(s));
        // The dashboard's reach over its whole series too (the demo's: a year), then back.
        if (s == AppSection::dashboard && clickShotPill(window, QStringLiteral("All"))) {
            pump(500);
            shots.both(QStringLiteral("main-dashboard-reach-all"));
            clickShotPill(window, QStringLiteral("30d"));
        }
    }
    // Research with the results of a search, as a user sees them after typing a keyword.
    if (hasSectionScreen(AppSection::keywords)) {
        root->router().research(QStringLiteral("habit tracker, daily planner, mood journal"), QStringLiteral("us"), StorePlatform::ios);
        pump(1000);
        // Every term resolved (the toolbar's "resolving N…" gone), then their pictures.
        waitUntil(
            [&] {
                for (QLabel *label : window.findChildren<QLabel *>())
                    if (label->isVisible() && label->text().startsWith(QLatin1String("resolving")))
                        return false;
                return true;
            },
            30000);
        pump(1000);
        shots.both(QStringLiteral("research-results"));
    }

    // The support sheet, as "Help & feedback" in the top bar opens it.
    if (shellhooks::hasSupportSheet() && auth.state().user()) {
        AppContext context{api, auth, root->router(), gate, sync};
        root->router().show(AppSection::dashboard);
        pump(300);
        shellhooks::presentSupportSheet(context, shellhooks::supportPageURL(AppSection::dashboard), auth.state().user()->email, root->mainView());
        QWidget *sheet = nullptr;
        waitUntil([&] { return (sheet = QApplication::activeModalWidget()) != nullptr; }, 2000);
        if (QPointer<QWidget> guard = sheet) {
            pump(300);
            shots.both(QStringLiteral("support-sheet"), 300, guard);
            if (guard)
                guard->close();
        } else {
            err << "screenshots: the support sheet did not open\n";
        }
        pump(300);  // the sheet goes before the context it was given
    }

    // Settings scrolled to its App Store Connect card (the connection and the import).
    root->router().show(AppSection::settings, SettingsAnchor::appStoreConnect);
    pump(1500);
    shots.both(QStringLiteral("settings-app-store-connect"));

    // The first tracked app's page, one picture per tab; then the Ratings & reviews tab of the
    // first app without a rating in its storefront (its header's "-", no histogram, no trend).
    std::optional<qint64> firstApp, unratedApp;
    try {
        const QByteArray bytes = QCoro::waitFor(api.request(QStringLiteral("apps")));
        const QJsonArray apps = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("apps")).toArray();
        if (!apps.isEmpty())
            firstApp = apps.first().toObject().value(QStringLiteral("id")).toInteger();
        for (const QJsonValue &app : apps)
            if (!unratedApp && !app.toObject().contains(QStringLiteral("rating")))
                unratedApp = app.toObject().value(QStringLiteral("id")).toInteger();
    } catch (...) {
        err << "screenshots: could not list the tracked apps\n";
    }
    if (firstApp) {
        const QString originalTab = QSettings().value(QStringLiteral("appdetail.tab")).toString();
        for (const char *tab : {"Keywords", "Performance", "Ranking keywords", "Competitors", "Metadata", "Ratings & reviews"}) {
            QSettings().setValue(QStringLiteral("appdetail.tab"), QString::fromLatin1(tab));
            root->router().show(AppSection::dashboard);
            pump(100);
            root->router().openApp(*firstApp);
            pump(2000);  // the page and its tab's answers arrive
            shots.both(QStringLiteral("app-page-") + QString::fromLatin1(tab).toLower().replace(QStringLiteral(" & "), QStringLiteral("-"))
                                                         .replace(QLatin1Char(' '), QLatin1Char('-')));
        }
        if (unratedApp) {
            QSettings().setValue(QStringLiteral("appdetail.tab"), QStringLiteral("Ratings & reviews"));
            root->router().show(AppSection::dashboard);
            pump(100);
            root->router().openApp(*unratedApp);
            pump(2000);
            shots.both(QStringLiteral("app-page-unrated-ratings-reviews"));
        }
        QSettings().setValue(QStringLiteral("appdetail.tab"), originalTab);
        captureAppPageSheets(*root, shots, *firstApp);
    }

    // The feedback setup: the first inbox's page, the enable panel, and the page on a narrow
    // screen of its own (the window can't be made that narrow), in one column.
    root->router().openFeedbackSetup();
    pump(2500);
    shots.both(QStringLiteral("feedback-setup-page-wide"));
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->accessibleName() == QLatin1String("Enable for another app")) {
            button->click();
            pump(800);
            shots.both(QStringLiteral("feedback-setup-enable"));
            break;
        }
    }
    {
        AppContext context{api, auth, root->router(), gate, sync};
        std::unique_ptr<QWidget> narrow(makeRouteScreen(Route::feedbackSetup(std::nullopt), context, nullptr));
        narrow->resize(231 + 600, 760);
        narrow->show();
        pump(2500);
        shots.setTarget(narrow.get());
        shots.both(QStringLiteral("feedback-setup-page-compact"));
        shots.setTarget(&window);
    }

    // One app's analytics in each state the demo account holds (on, sampled, paused, stopped, no
    // events yet, off with its data kept), when this build has analytics.
    if (hasRouteScreen(Route::Kind::analyticsApp)) {
        QList<std::pair<QString, qint64>> analyticsApps;
        QString availableName;  // a tracked app that could get analytics
        try {
            std::optional<qint64> offset;
            for (int page = 0; page < 10; ++page) {
                QueryMap query;
                if (offset)
                    query.insert(QStringLiteral("offset"), QString::number(*offset));
                const QJsonObject index =
                    QJsonDocument::fromJson(QCoro::waitFor(api.request(QStringLiteral("analytics/apps"), HTTPMethod::get, query))).object();
                for (const QJsonValue &app : index.value(QStringLiteral("apps")).toArray())
                    analyticsApps.append({app.toObject().value(QStringLiteral("name")).toString(), app.toObject().value(QStringLiteral("id")).toInteger()});
                for (const QJsonValue &app : index.value(QStringLiteral("available")).toArray()) {
                    const QJsonObject o = app.toObject();
                    if (availableName.isEmpty() && !o.value(QStringLiteral("kept_data")).toBool())
                        availableName = o.value(QStringLiteral("name")).toString();
                    if (o.value(QStringLiteral("kept_data")).toBool() && o.contains(QStringLiteral("inbox_id")))
                        analyticsApps.append({o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("inbox_id")).toInteger()});
                }
                if (!index.value(QStringLiteral("available_next_offset")).isDouble())
                    break;
                offset = index.value(QStringLiteral("available_next_offset")).toInteger();
            }
        } catch (...) {
            err << "screenshots: could not list the analytics apps\n";
        }
        for (const auto &[name, inboxId] : analyticsApps) {
            root->router().show(AppSection::analytics);
            pump(100);
            root->router().openAnalytics(inboxId);
            pump(2000);  // the header, options and the page's reports arrive
            shots.both(QStringLiteral("analytics-app-") + name.toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
        }
        // Setting one up: the home's search over the tracked apps without analytics, with a term.
        if (!availableName.isEmpty()) {
            root->router().show(AppSection::dashboard);
            pump(100);
            root->router().show(AppSection::analytics);
            pump(1500);
            if (clickShownButton(window, QStringLiteral("Set up another app"))) {
                pump(300);
                QWidget *field = shownWidgetOfClass(window, "DebouncedTextField");
                if (field)
                    field->setProperty("text", availableName.section(QLatin1Char(' '), 0, 0));
                pump(2000);  // the search's answer arrives
                // The search field and its first results brought into view, as the page scrolls to them.
                if (field) {
                    for (QWidget *up = field->parentWidget(); up; up = up->parentWidget()) {
                        if (auto *scroll = qobject_cast<QScrollArea *>(up); scroll && scroll->widget()) {
                            scroll->verticalScrollBar()->setValue(field->mapTo(scroll->widget(), QPoint(0, 0)).y() - 120);
                            break;
                        }
                    }
                }
                pump(300);
                shots.both(QStringLiteral("main-analytics-set-up"));
            } else {
                err << "screenshots: the analytics home has no \"Set up another app\"\n";
            }
        }
    }

    // The screens that areas register.
    QStringList capturedProblems;
    QStringList capturedFiles;
    ScreenshotFrame frame;
    frame.window = &window;
    frame.open = [&](qint64 inbox, const AnalyticsPage &page) {
        root->router().show(AppSection::dashboard);
        pump(100);
        root->router().openAnalytics(inbox, page);
        pump(1500);  // the header, the options and the page's first answers arrive
    };
    frame.showSection = [&](AppSection section) {
        root->router().show(section);
        pump(2000);
    };
    for (const ScreenshotCapture &capture : registeredCaptures()) {
        capture(
            [&](QWidget &widget, const QString &name) {
                Shooter own(&widget, dir);
                own.both(name);
                capturedFiles += own.saved();
                capturedProblems += own.layoutProblems();
            },
            frame);
    }


    // The first analytics app's Overview and Activity pages through the analytics frame, then its
    // Events page and the sheet of one of its events over it.
    if (hasRouteScreen(Route::Kind::analyticsApp)) {
        std::optional<qint64> firstInbox;
        try {
            const QByteArray bytes = QCoro::waitFor(api.request(QStringLiteral("analytics/apps")));
            const QJsonArray apps = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("apps")).toArray();
            if (!apps.isEmpty())
                firstInbox = apps.first().toObject().value(QStringLiteral("id")).toInteger();
        } catch (...) {
            err << "screenshots: could not list the analytics apps\n";
        }
        if (firstInbox) {
            const std::pair<AnalyticsPage::Kind, const char *> pages[] = {{AnalyticsPage::Kind::overview, "analytics-overview"},
                                                                          {AnalyticsPage::Kind::activity, "analytics-activity"}};
            for (const auto &[kind, name] : pages) {
                root->router().show(AppSection::dashboard);
                pump(100);
                root->router().openAnalytics(*firstInbox, AnalyticsPage::plain(kind));
                pump(2500);  // the page's reports and cards arrive
                shots.both(QString::fromLatin1(name));
            }
            root->router().openAnalytics(*firstInbox, AnalyticsPage::events(std::nullopt));
            pump(2500);
            shots.both(QStringLiteral("analytics-events"));
            root->router().openAnalytics(*firstInbox, AnalyticsPage::events(QStringLiteral("share_trail")));
            pump(2500);
            if (QWidget *sheet = QApplication::activeModalWidget()) {
                shots.both(QStringLiteral("analytics-events-sheet"), 300, sheet);
                sheet->close();
                pump(200);
            }
        }
    }

    root->router().show(AppSection::dashboard);
    UpdateGateStore::MinVersionResponse blocked;
    blocked.minVersion = QStringLiteral("9.9.9");
    gate.apply(blocked);
    shots.both(QStringLiteral("forced-update"));
    gate.apply({});

    sync.stop();
    for (const QString &path : shots.saved() + capturedFiles)
        out << path << "\n";
    if (!shots.layoutProblems().isEmpty() || !capturedProblems.isEmpty()) {
        err << "screenshots: the layout check found " << shots.layoutProblems().size() + capturedProblems.size() << " problem(s)\n";
        return 2;
    }
    return shots.saved().isEmpty() ? 1 : 0;
}
