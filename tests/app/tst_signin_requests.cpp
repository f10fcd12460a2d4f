// What signing in asks the backend: the whole application (its shared stores and every section,
// wired as the application wires them) against the in-process stand-in, whose request log counts
// what the sign-in and the main window's start sent.
#include "Sections.cpp"   // the application's own wiring of its sections

#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/MainView.h"
#include "app/shell/RootView.h"
#include "core/Api.h"
#include "core/RequestLog.h"
#include "feedback/inbox/FeedbackUnreadStore.h"
#include "routes/Auth.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "service/SharedClientForTesting.h"
#include "support/AppTestSetup.h"
#include "support/QuietNetwork.h"
#include "support/ReturningUser.h"
#include "support/TestSupport.h"
#include "ui/controls/KitPaint.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <qpa/qwindowsysteminterface.h>

namespace {

QCoro::Task<QByteArray> signInRequestsNoFeed(QUrl)
{
    co_return QByteArray();
}

QMap<QByteArray, int> signInRequestCounts(const QList<QByteArray> &log)
{
    QMap<QByteArray, int> counts;
    for (const QByteArray &line : log)
        ++counts[line];
    return counts;
}

// True once the client's one request on its way is the held unread count and everything the
// other answers left behind (decoding on worker threads, posted events) is done.
bool signInOnlyHeldRequestLeft(const APIClient &client)
{
    const QStringList held{QStringLiteral("/api/v1/inbox/unread-count")};
    if (testsupport::askingPaths(client) != held)
        return false;
    testsupport::finishAnswerWork(5000);
    return testsupport::askingPaths(client) == held;
}

// The desktop telling the application that it lost or gained the front, delivered at once.
void signInSetApplicationState(Qt::ApplicationState state)
{
    QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(state);
}

} // namespace

class TestSignInRequests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_server.ok());
        testsupport::prepareAppTest(m_dir, QStringLiteral("tst_signin_requests"), m_server.siteAddress());
        registerAllSections();
    }

    void signingInAsksEachThingOnce()
    {
        standin::Api &api = m_server.server().api();
        {
            std::lock_guard guard(api.lock());
            testsupport::createReturningUser(api);
        }
        UpdaterController updater(QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), QStringLiteral("1.0.0"), signInRequestsNoFeed);
        RootView root(AuthStore::shared(), UpdateGateStore::shared(), SyncManager::shared(), updater);
        root.resize(1180, 760);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTRY_VERIFY(root.launched());

        standin::requestlog::setRecording(api, true);
        // The start, the window's activation and the sync pass each ask for the unread count; they
        // share the request on its way. The stand-in holds that answer until the pass has asked
        // too (its update check answered), so a busy machine can't answer the start's request first.
        {
            std::lock_guard guard(api.lock());
            api.setSetting(QStringLiteral("inbox.unread_hold"), QStringLiteral("1"));
        }
        QSignalSpy passes(&SyncManager::shared(), &SyncManager::passFinished);
        // Every time the application comes to the front it checks the minimum version. Besides
        // the one below, the offscreen platform reports one whenever its focus window goes and
        // comes back (a window of the sign-in closing): each is counted.
        QSignalSpy states(qGuiApp, &QGuiApplication::applicationStateChanged);
        AuthStore::shared().setPendingEmail(QString::fromLatin1(testsupport::kReturningUserEmail));
        AuthStore::shared().setPendingPassword(QString::fromLatin1(testsupport::kReturningUserPassword));
        testsupport::run(AuthStore::shared().login());
        QTRY_VERIFY(root.mainView());
        // The window comes to the front, as it does after a sign-in in the browser: the
        // application goes inactive, then active again, as the desktop reports it (the offscreen
        // platform keeps its one window active, so its activation alone changes nothing).
        const qsizetype statesBefore = states.count();
        signInSetApplicationState(Qt::ApplicationInactive);
        signInSetApplicationState(Qt::ApplicationActive);
        QCOMPARE(states.count(), statesBefore + 2);
        QCOMPARE(QGuiApplication::applicationState(), Qt::ApplicationActive);
        const auto seen = [&](const char *line) { return standin::requestlog::recorded(api).contains(QByteArray(line)); };
        QTRY_VERIFY_WITH_TIMEOUT(seen("GET /api/v1/mac/min-version") && signInOnlyHeldRequestLeft(APIClient::shared()), 30000);
        {
            std::lock_guard guard(api.lock());
            api.setSetting(QStringLiteral("inbox.unread_hold"), QStringLiteral("0"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(passes.count() >= 1, 30000);
        // Everything the start asks for has been answered, and what those answers lead to: a
        // repeat would be on its way or sent by then.
        QTRY_VERIFY(seen("GET /api/v1/inbox/unread-count") && seen("GET /api/v1/dashboard") && seen("GET /api/v1/mac/min-version")
                    && seen("GET /api/v1/settings/profile"));
        QVERIFY(testsupport::waitForQuietNetwork(APIClient::shared()));
        const QMap<QByteArray, int> counts = signInRequestCounts(standin::requestlog::recorded(api));
        // Asked twice by their own stores: the referral banner's load and the settings load both
        // read "referrals"; the onboarding probe and the settings load both read the integrations;
        // the sync pass and each time the window came to the front check the minimum version
        // (every activation checks it again).
        int activations = 0;
        for (const QList<QVariant> &state : std::as_const(states))
            activations += state.at(0).value<Qt::ApplicationState>() == Qt::ApplicationActive ? 1 : 0;
        const QMap<QByteArray, int> twice{
            {"GET /api/v1/referrals", 2}, {"GET /api/v1/settings/integrations", 2}, {"GET /api/v1/mac/min-version", 1 + activations}};
        QStringList repeated;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value() > twice.value(it.key(), 1))
                repeated << QString::fromUtf8(it.key()) + QStringLiteral(" x") + QString::number(it.value());
        if (qEnvironmentVariableIsSet("QM_SHOW_REQUESTS"))
            for (const QByteArray &line : standin::requestlog::recorded(api))
                qInfo("%s", line.constData());
        QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(QStringLiteral(", "))));
        SyncManager::shared().stop();
    }

    // A refresh asked for while the request is on its way takes that request's answer.
    void askedWhileOnItsWayJoins()
    {
        standin::Api &api = m_server.server().api();
        InMemoryKeychain keychain;
        APIClient client(m_server.siteAddress(), &keychain);
        {
            std::lock_guard guard(api.lock());
            standin::NewUser user;
            user.name = QStringLiteral("Bo");
            user.email = QStringLiteral("bo@example.com");
            user.password = QStringLiteral("pass-word-1");
            keychain.write(api.issueToken(standin::createUser(api, user)), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        }
        FeedbackUnreadStore unread(client);
        standin::requestlog::clear(api);
        standin::requestlog::setRecording(api, true);
        {
            // Held at the stand-in until all of them have asked.
            std::unique_lock held(api.lock());
            QCoro::Task<void> refresh1 = unread.refresh();
            QCoro::Task<void> refresh2 = unread.refresh();
            QCoro::Task<void> refresh3 = unread.refresh();
            held.unlock();
            testsupport::run(std::move(refresh1));
            testsupport::run(std::move(refresh2));
            testsupport::run(std::move(refresh3));
        }
        QMap<QByteArray, int> counts = signInRequestCounts(standin::requestlog::recorded(api));
        QCOMPARE(counts.value("GET /api/v1/inbox/unread-count"), 1);
        // After a direct write (a sign-out's 0) a refresh asks anew, even with one on its way.
        {
            std::unique_lock held(api.lock());
            QCoro::Task<void> before = unread.refresh();
            unread.setCount(0);
            QCoro::Task<void> after = unread.refresh();
            held.unlock();
            testsupport::run(std::move(before));
            testsupport::run(std::move(after));
        }
        counts = signInRequestCounts(standin::requestlog::recorded(api));
        QCOMPARE(counts.value("GET /api/v1/inbox/unread-count"), 3);
        standin::requestlog::setRecording(api, false);
    }

private:
    QTemporaryDir m_dir;
    testsupport::LocalServer m_server;
};

QTEST_MAIN(TestSignInRequests)
#include "tst_signin_requests.moc"
