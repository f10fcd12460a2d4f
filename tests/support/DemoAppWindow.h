#pragma once
// The whole application's window on the stand-in's demo account, for the application-level tests
// that walk its screens: the account with its tracked apps, lists and analytics, an updater that
// finds no appcast, and the window signed in at the default size.
// A test function signs in with QM_SHOW_SIGNED_IN_DEMO(window), which returns if that failed.
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/RootView.h"
#include "core/Api.h"
#include "routes/AnalyticsStore.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "support/QuietNetwork.h"
#include "support/Settle.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWidget>

#include <memory>
#include <mutex>
#include <optional>

namespace testsupport {

// The demo account, its tracked apps and its analytics, signed in with `password`.
inline void addDemoAccount(standin::Api &api, const QString &password)
{
    std::lock_guard guard(api.lock());
    api.setSetting(QStringLiteral("demo_password"), password);
    standin::ensureDemoAccount(api);
    standin::ensureDemoTrackedApps(api);
    standin::ensureDemoAnalytics(api);
}

inline QCoro::Task<QByteArray> noAppcastFeed(QUrl)
{
    co_return QByteArray();
}

// An updater whose appcast answers nothing: the window shows no update.
inline std::unique_ptr<UpdaterController> updaterWithoutFeed()
{
    return std::make_unique<UpdaterController>(QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), QStringLiteral("1.0.0"), noAppcastFeed);
}

namespace detail {
// What the demo window is made after: the demo account in the stand-in, its password, and an
// updater without a feed.
struct DemoAppWindowParts {
    DemoAppWindowParts(standin::Api &api, const QString &password)
        : demoPassword(password)
    {
        addDemoAccount(api, password);
    }
    QString demoPassword;
    std::unique_ptr<UpdaterController> demoUpdater = updaterWithoutFeed();
};
} // namespace detail

// The application's window on its shared stores, over the demo account signed in with `password`.
class DemoAppWindow : private detail::DemoAppWindowParts, public RootView {
public:
    DemoAppWindow(standin::Api &api, const QString &password)
        : DemoAppWindowParts(api, password)
        , RootView(AuthStore::shared(), UpdateGateStore::shared(), SyncManager::shared(), *demoUpdater)
    {
    }

    // Shows the window at the default size (`activate`: as the active window) and signs the demo
    // account in; on return the main view shows, or the test has failed.
    void showSignedIn(bool activate = false)
    {
        resize(1180, 760);
        show();
        if (activate)
            activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(this));
        QTRY_VERIFY_WITH_TIMEOUT(launched(), 15000);
        AuthStore::shared().setPendingEmail(QString::fromLatin1(standin::demoEmail));
        AuthStore::shared().setPendingPassword(demoPassword);
        testsupport::run(AuthStore::shared().login());
        QTRY_VERIFY_WITH_TIMEOUT(mainView(), 15000);
    }
};

// The shown widget of that type under `root` (the screen on top of the window's path), or null.
template <class W>
W *shownChild(QWidget *root)
{
    for (W *w : root->findChildren<W *>())
        if (w->isVisible())
            return w;
    return nullptr;
}

// The id of the first entry of the array `key` in the stand-in's answer to `path` (the tracked
// apps, the analytics apps).
inline std::optional<qint64> firstListedId(const QString &path, const QString &key)
{
    const QByteArray bytes = testsupport::run(APIClient::shared().request(path));
    const QJsonArray items = QJsonDocument::fromJson(bytes).object().value(key).toArray();
    if (items.isEmpty())
        return std::nullopt;
    return items.first().toObject().value(QStringLiteral("id")).toInteger();
}

// The window once the stand-in has answered every request it made, and what those answers asked
// for (and its animations) have run.
inline bool settleDemoWindow(QWidget *window)
{
    if (!waitForQuietNetwork(APIClient::shared(), 30000))
        return false;
    deliverPostedEvents();
    return waitForQuietNetwork(APIClient::shared(), 30000) && waitForAnimations(window);
}

} // namespace testsupport

#define QM_SHOW_SIGNED_IN_DEMO(window)             \
    do {                                           \
        (window).showSignedIn();                   \
        if (QTest::currentTestFailed())            \
            return;                                \
    } while (false)
