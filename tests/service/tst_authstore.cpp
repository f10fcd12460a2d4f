// The session store against the in-process stand-in server: restore, refresh, sign-out,
// password and two-factor sign-in, registration, and stale or foreign answers (social sign-in:
// tst_authstore_social.cpp).
#include "core/Api.h"
#include "core/Db.h"
#include "platform/ComputerName.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "AuthStoreTestKit.h"
#include "service/Keychain.h"
#include "service/KeychainJobs.h"
#include "service/ResponseCache.h"
#include "support/FakePollClock.h"
#include "support/RawHttp.h"
#include "support/SlowKeychain.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <tuple>

#include <sys/stat.h>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {

using authstoretest::Env;
using authstoretest::kToken;

std::optional<QJsonObject> cachedUserJson()
{
    const QVariant v = QSettings().value("cached_user");
    if (!v.isValid())
        return std::nullopt;
    return QJsonDocument::fromJson(v.toByteArray()).object();
}

User sampleUser(qint64 id, const QString &name)
{
    User u;
    u.id = id;
    u.name = name;
    u.email = name.toLower() + "@example.com";
    u.emailVerified = true;
    return u;
}

// Writes the cached copy the way an earlier run of the app left it.
void writeCachedUser(const User &user)
{
    QSettings().setValue("cached_user", json::encode(user, json::Keys::plain));
}

struct Saved {
    int value = 0;
    static auto jsonFields() { return std::make_tuple(json::field("value", &Saved::value)); }
};

void saveCacheFile(const QString &key)
{
    saveCachedResponse(Saved{7}, key);
    waitForCacheWritesForTesting();
}

bool cacheFileExists(const QString &key)
{
    return QFile::exists(cacheFileURL(key));
}

using Kind = AuthStore::State::Kind;

} // namespace

Q_DECLARE_METATYPE(AuthStore::State::Kind)

class TestAuthStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void restoreWithoutTokenMakesNoRequest();
    void restore_data();
    void restore();
    void sameUserLeavesTheSettingsFileAlone();
    void activationRefreshIsThrottled();
    void activationAfterOfflineLaunchFetchesAtOnce();
    void refreshFailures();
    void signOutRunsInOrder();
    void logout();

    void loginWithoutSecondFactor();
    void loginRejected();
    void loginWithTotp();
    void loginWithRecoveryCodeOnlyOnce();
    void cancelTwoFactor();
    void keychainWriteFailureKeepsUserSignedOut();
    void slowKeychainNeverBlocksTheWindow();
    void givenUpTokenWriteNeverSignsIn();
    void refusedRedirectAtSignIn();
    void requestBodiesUseBackendKeys();
    void registration();


    void staleUserAnswerAfterSignOutIsDropped();
    void staleUserAnswerAfterAnotherSignInIsDropped();
    void anotherAccountStartsClean_data();
    void anotherAccountStartsClean();

private:
    QTemporaryDir m_dir;
};

void TestAuthStore::initTestCase()
{
    QVERIFY(m_dir.isValid());
    authstoretest::keepFilesIn(m_dir, "tst_authstore");
}

void TestAuthStore::init()
{
    QSettings().clear();
    removeAllCacheFiles();
}

// ---- session ----

void TestAuthStore::restoreWithoutTokenMakesNoRequest()
{
    Env env;
    env.server.stop();
    QCOMPARE(env.store.state().kind(), Kind::loading);
    auto task = env.store.restoreSession();
    // Decided at once, without waiting for any answer.
    QVERIFY(task.isReady());
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
}

void TestAuthStore::restore_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");  // of the active user
    QTest::addColumn<bool>("startedOffline");
    QTest::addColumn<bool>("tokenKept");

    QTest::newRow("valid token") << "" << true << Kind::active << "Server" << false << true;
    QTest::newRow("401 keeps cached user") << "401" << true << Kind::loggedOut << "" << false << false;
    QTest::newRow("offline, cached") << "offline" << true << Kind::active << "Cached" << true << true;
    QTest::newRow("offline, nothing cached") << "offline" << false << Kind::loggedOut << "" << false << true;
    QTest::newRow("500, cached") << "500" << true << Kind::active << "Cached" << true << true;
    QTest::newRow("500, nothing cached") << "500" << false << Kind::loggedOut << "" << false << true;
    // A keyring that can't be read is not a sign-out: the token stays for the next start.
    QTest::newRow("keyring locked, cached") << "locked" << true << Kind::active << "Cached" << true << true;
    QTest::newRow("keyring locked, nothing cached") << "locked" << false << Kind::loggedOut << "" << false << true;
}

void TestAuthStore::restore()
{
    QFETCH(QString, fault);
    QFETCH(bool, cached);
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    QFETCH(bool, startedOffline);
    QFETCH(bool, tokenKept);

    Env env;
    const qint64 id = env.addUser({.name = "Server", .email = "server@example.com", .password = "password1"});
    env.keychain.write(fault == "401" ? QStringLiteral("revoked") : env.issueToken(id), kToken,
                       Keychain::Accessibility::afterFirstUnlock);
    if (cached)
        writeCachedUser(sampleUser(id, "Cached"));
    saveCacheFile("dashboard");
    int resets = 0;
    env.store.registerReset(AuthStore::ResetOrder::apps, [&] { ++resets; });
    if (fault == "offline")
        env.server.stop();
    if (fault == "500")
        env.setSetting("debug_user_status", "500");
    if (fault == "locked")
        env.keychain.setFailReads(true);

    testsupport::run(env.store.restoreSession());

    QCOMPARE(env.store.state().kind(), kind);
    if (kind == Kind::active)
        QCOMPARE(env.store.state().user()->name, name);
    QCOMPARE(env.store.startedOffline(), startedOffline);
    keychainjobs::waitForJobsForTesting();
    QCOMPARE(env.keychain.contains(kToken), tokenKept);
    // Only a fetched user rewrites the cached copy; nothing else is cleared at launch.
    QCOMPARE(cachedUserJson().has_value(), cached || fault.isEmpty());
    if (fault.isEmpty())
        QCOMPARE(cachedUserJson()->value("name").toString(), "Server");
    else if (cached)
        QCOMPARE(cachedUserJson()->value("name").toString(), "Cached");
    QVERIFY(cacheFileExists("dashboard"));
    QCOMPARE(resets, 0);
    // The launch fallback leaves the throttle stamp absent; a fetch sets it.
    QCOMPARE(env.store.activationThrottle().last.has_value(), fault.isEmpty());
}

// A start that fetches the same user as the last one doesn't rewrite the settings file; a user
// whose details changed is written.
void TestAuthStore::sameUserLeavesTheSettingsFileAlone()
{
    const QString file = QSettings().fileName();
    // The file's identity and time of change: a rewrite (a new file renamed into place, or the
    // same file written again) changes one of them.
    const auto fileStamp = [&file] {
        struct stat st{};
        if (::stat(QFile::encodeName(file).constData(), &st) != 0)
            return std::make_tuple(ino_t(0), qint64(0), qint64(0));
        return std::make_tuple(st.st_ino, qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec));
    };
    Env env;
    const qint64 id = env.addUser({.name = "Same", .email = "same@example.com", .password = "password1"});
    env.keychain.write(env.issueToken(id), kToken, Keychain::Accessibility::afterFirstUnlock);
    testsupport::run(env.store.restoreSession());
    QCOMPARE(cachedUserJson()->value("name").toString(), "Same");
    const auto written = fileStamp();
    QVERIFY(std::get<0>(written) != 0);

    // The next start: another store, the same user from the server.
    // A rewrite from now on would carry a later time.
    const qint64 writtenMs = std::get<1>(written) * 1000 + std::get<2>(written) / 1000000;
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > writtenMs + 10);
    {
        AuthStore again{env.client, env.keychain};
        testsupport::run(again.restoreSession());
        QCOMPARE(again.state().kind(), Kind::active);
        QVERIFY(again.activationThrottle().last.has_value());  // the fetch still counts
    }
    QCOMPARE(fileStamp(), written);

    env.renameUser(id, "Renamed");
    testsupport::run(env.store.refreshUser());
    QCOMPARE(cachedUserJson()->value("name").toString(), "Renamed");
    QVERIFY(fileStamp() != written);
}

void TestAuthStore::activationRefreshIsThrottled()
{
    Env env;
    const qint64 id = env.addUser({.name = "Before", .email = "a@example.com", .password = "password1"});
    env.keychain.write(env.issueToken(id), kToken, Keychain::Accessibility::afterFirstUnlock);
    testsupport::run(env.store.restoreSession());
    QCOMPARE(env.store.state().user()->name, "Before");
    const QDateTime last = *env.store.activationThrottle().last;

    env.renameUser(id, "After");
    testsupport::run(env.store.refreshOnActivation(last.addMSecs(59900)));
    QCOMPARE(env.store.state().user()->name, "Before");
    QCOMPARE(*env.store.activationThrottle().last, last);

    testsupport::run(env.store.refreshOnActivation(last.addSecs(60)));
    QCOMPARE(env.store.state().user()->name, "After");
    QCOMPARE(cachedUserJson()->value("name").toString(), "After");

    // Not signed in: nothing happens.
    for (auto state : {0, 1}) {
        if (state == 0)
            env.store.showLogin();
        else
            env.store.showRegister();
        env.renameUser(id, "Again");
        testsupport::run(env.store.refreshOnActivation(QDateTime::currentDateTimeUtc().addSecs(3600)));
        QVERIFY(!env.store.state().isActive());
    }
}

void TestAuthStore::activationAfterOfflineLaunchFetchesAtOnce()
{
    Env env;
    const qint64 id = env.addUser({.name = "Server", .email = "a@example.com", .password = "password1"});
    env.keychain.write(env.issueToken(id), kToken, Keychain::Accessibility::afterFirstUnlock);
    writeCachedUser(sampleUser(id, "Cached"));
    env.setSetting("debug_user_status", "503");
    AuthStore fresh(env.client, env.keychain);  // a store whose throttle was never stamped
    testsupport::run(fresh.restoreSession());
    QVERIFY(fresh.startedOffline());
    QVERIFY(!fresh.activationThrottle().last);

    env.setSetting("debug_user_status", "");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    testsupport::run(fresh.refreshOnActivation(now));
    QCOMPARE(fresh.state().user()->name, "Server");
    QVERIFY(!fresh.startedOffline());
}

void TestAuthStore::refreshFailures()
{
    Env env;
    const qint64 id = env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
    env.signIn("a@example.com", "password1");
    QVERIFY(env.store.state().isActive());
    saveCacheFile("apps_index");
    int resets = 0;
    env.store.registerReset(AuthStore::ResetOrder::dashboard, [&] { ++resets; });

    // A failure status or a lost connection changes nothing.
    env.setSetting("debug_user_status", "500");
    const AuthStore::State before = env.store.state();
    testsupport::run(env.store.refreshUser());
    QCOMPARE(env.store.state(), before);
    QVERIFY(!env.store.errorMessage());
    env.setSetting("debug_user_status", "");

    // A keyring that refuses the read (locked, unlock prompt dismissed) is not a sign-out.
    env.keychain.setFailReads(true);
    testsupport::run(env.store.refreshUser());
    QCOMPARE(env.store.state(), before);
    QVERIFY(env.keychain.contains(kToken));
    QVERIFY(cacheFileExists("apps_index"));
    QCOMPARE(resets, 0);
    env.keychain.setFailReads(false);

    // 401 after launch: the full sign-out.
    {
        std::lock_guard guard(env.api().lock());
        env.api().db().exec("DELETE FROM tokens WHERE user_id = ?", {id});
    }
    testsupport::run(env.store.refreshUser());
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    keychainjobs::waitForJobsForTesting();
    QVERIFY(!env.keychain.contains(kToken));
    QVERIFY(!cachedUserJson());
    QVERIFY(!cacheFileExists("apps_index"));
    QCOMPARE(resets, 1);

    // Offline while signed in.
    env.signIn("a@example.com", "password1");
    env.server.stop();
    const AuthStore::State signedIn = env.store.state();
    testsupport::run(env.store.refreshUser());
    QCOMPARE(env.store.state(), signedIn);
    QVERIFY(!env.store.startedOffline());
}

void TestAuthStore::signOutRunsInOrder()
{
    Env env;
    env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
    env.signIn("a@example.com", "password1");
    saveCacheFile("dashboard");
    env.store.setPendingEmail("kept@example.com");

    QStringList steps;
    bool tokenAtToasts = false;
    auto probe = [&](const QString &name) {
        return [&, name] {
            // The token's delete is started after the first step and runs off the window's
            // thread (the keyring may prompt): it is checked once the keyring's jobs are done.
            if (name == QLatin1String("toasts"))
                tokenAtToasts = env.keychain.contains(kToken);
            steps << QStringLiteral("%1 user=%2 cache=%3 state=%4")
                         .arg(name)
                         .arg(cachedUserJson().has_value())
                         .arg(cacheFileExists("dashboard"))
                         .arg(int(env.store.state().kind()));
        };
    };
    // Added out of order on purpose.
    env.store.registerReset(AuthStore::ResetOrder::analyticsIndex, probe("analyticsIndex"));
    env.store.registerReset(AuthStore::ResetOrder::dashboard, probe("dashboard"));
    env.store.registerReset(AuthStore::ResetOrder::analyticsToasts, probe("toasts"));
    env.store.registerReset(AuthStore::ResetOrder::feedbackUnread, probe("feedbackUnread"));
    env.store.registerReset(AuthStore::ResetOrder::apps, probe("apps"));
    {
        QObject gone;
        env.store.registerReset(AuthStore::ResetOrder::apps, probe("destroyed context"), &gone);
    }

    env.store.signOut();
    const int active = int(Kind::active);
    QCOMPARE(steps, QStringList({
                        QStringLiteral("toasts user=1 cache=1 state=%1").arg(active),
                        QStringLiteral("dashboard user=0 cache=0 state=%1").arg(active),
                        QStringLiteral("apps user=0 cache=0 state=%1").arg(active),
                        QStringLiteral("feedbackUnread user=0 cache=0 state=%1").arg(active),
                        QStringLiteral("analyticsIndex user=0 cache=0 state=%1").arg(active),
                    }));
    QVERIFY(tokenAtToasts);
    keychainjobs::waitForJobsForTesting();
    QVERIFY(!env.keychain.contains(kToken));
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    QCOMPARE(env.store.pendingEmail(), "kept@example.com");

    // Twice in a row: nothing left to delete, same end.
    steps.clear();
    env.store.signOut();
    QCOMPARE(steps.size(), 5);
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());

    // The next save recreates the cache folder.
    saveCacheFile("dashboard");
    QVERIFY(cacheFileExists("dashboard"));
}

void TestAuthStore::logout()
{
    Env env;
    env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
    env.signIn("a@example.com", "password1");
    const QString token = *env.keychain.read(kToken);
    QVERIFY(env.tokenValid(token));
    testsupport::run(env.store.logout());
    QVERIFY(!env.tokenValid(token));  // revoked on the backend
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    keychainjobs::waitForJobsForTesting();
    QVERIFY(!env.keychain.contains(kToken));

    // Offline: the local sign-out still happens.
    env.signIn("a@example.com", "password1");
    saveCacheFile("dashboard");
    env.server.stop();
    testsupport::run(env.store.logout());
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    keychainjobs::waitForJobsForTesting();
    QVERIFY(!env.keychain.contains(kToken));
    QVERIFY(!cachedUserJson());
    QVERIFY(!cacheFileExists("dashboard"));
}

// ---- password sign-in and registration ----

void TestAuthStore::loginWithoutSecondFactor()
{
    Env env;
    const qint64 id = env.addUser({.name = "A", .email = "a@example.com", .password = "password1", .onboarded = true});
    env.store.showLogin();
    QList<bool> submitting;
    connect(&env.store, &AuthStore::isSubmittingChanged, this, [&] { submitting << env.store.isSubmitting(); });
    env.signIn("a@example.com", "password1");

    QVERIFY(env.store.state().isActive());
    const User user = *env.store.state().user();
    QCOMPARE(user.id, id);
    QCOMPARE(user.onboarded, true);
    QCOMPARE(user.hasPassword, std::optional<bool>(true));
    QCOMPARE(submitting, QList<bool>({true, false}));
    QVERIFY(!env.store.errorMessage());
    QCOMPARE(env.store.pendingEmail(), QString());
    QCOMPARE(env.store.pendingPassword(), QString());
    QVERIFY(env.keychain.accessibility(kToken) == Keychain::Accessibility::afterFirstUnlock);
    QVERIFY(env.tokenValid(*env.keychain.read(kToken)));
    // The cached copy uses the field names as keys.
    const QJsonObject cached = *cachedUserJson();
    QCOMPARE(cached.value("id").toInteger(), id);
    QVERIFY(cached.contains("isAdmin") && cached.contains("emailVerified") && cached.contains("hasPassword"));
    QVERIFY(!cached.contains("is_admin"));
    QVERIFY(env.store.loadCachedUser() == user);
}

void TestAuthStore::loginRejected()
{
    Env env;
    env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
    env.store.showLogin();
    env.store.showRegister();
    env.store.showLogin();

    // The backend answers 422 with field errors only: the store's own text is shown.
    env.signIn("a@example.com", "wrong-password");
    QCOMPARE(env.store.errorMessage(), std::optional<QString>(QStringLiteral("Those credentials didn\u2019t work.")));
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    QVERIFY(env.store.fieldErrors().isEmpty());
    QVERIFY(!env.store.isSubmitting());
    QCOMPARE(env.store.pendingEmail(), "a@example.com");
    keychainjobs::waitForJobsForTesting();
    QVERIFY(!env.keychain.contains(kToken));

    // Offline: the offline text, the screen stays.
    env.server.stop();
    env.signIn("a@example.com", "password1");
    QCOMPARE(*env.store.errorMessage(), QStringLiteral("You\u2019re offline. Showing your saved data."));
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    QVERIFY(!env.store.isSubmitting());
}

void TestAuthStore::loginWithTotp()
{
    Env env;
    const QString secret = standin::newTotpSecret();
    env.addUser({.name = "T", .email = "t@example.com", .password = "password1", .totpSecret = secret});
    env.store.showLogin();

    env.signIn("t@example.com", "password1");
    QCOMPARE(env.store.state(), AuthStore::State::needsTwoFactor());
    QVERIFY(!env.store.errorMessage());
    QCOMPARE(env.store.pendingEmail(), "t@example.com");
    QCOMPARE(env.store.pendingPassword(), "password1");
    keychainjobs::waitForJobsForTesting();
    QVERIFY(!env.keychain.contains(kToken));

    const QString right = standin::totpCode(secret, QDateTime::currentSecsSinceEpoch());
    testsupport::run(env.store.login(right == "123456" ? QStringLiteral("654321") : QStringLiteral("123456")));
    QCOMPARE(env.store.state(), AuthStore::State::needsTwoFactor());
    QCOMPARE(*env.store.errorMessage(), "The provided two-factor authentication code was invalid.");
    QCOMPARE(env.store.pendingPassword(), "password1");

    testsupport::run(env.store.login(right));
    QVERIFY(env.store.state().isActive());
    QVERIFY(!env.store.errorMessage());
    QCOMPARE(env.store.pendingEmail(), QString());
    QCOMPARE(env.store.pendingPassword(), QString());
    QVERIFY(env.keychain.contains(kToken));
}

void TestAuthStore::loginWithRecoveryCodeOnlyOnce()
{
    Env env;
    const QString code = standin::newRecoveryCode();
    env.addUser({.name = "R", .email = "r@example.com", .password = "password1",
                 .totpSecret = standin::newTotpSecret(), .recoveryCodes = {code, standin::newRecoveryCode()}});
    env.signIn("r@example.com", "password1");
    QCOMPARE(env.store.state(), AuthStore::State::needsTwoFactor());
    testsupport::run(env.store.login(std::nullopt, code));
    QVERIFY(env.store.state().isActive());

    testsupport::run(env.store.logout());
    env.signIn("r@example.com", "password1");
    testsupport::run(env.store.login(std::nullopt, code));
    QCOMPARE(env.store.state(), AuthStore::State::needsTwoFactor());
    QCOMPARE(*env.store.errorMessage(), "The provided recovery code was invalid.");
}

void TestAuthStore::cancelTwoFactor()
{
    Env env;
    env.addUser({.name = "T", .email = "t@example.com", .password = "password1", .totpSecret = standin::newTotpSecret()});
    env.signIn("t@example.com", "password1");
    testsupport::run(env.store.login(QStringLiteral("000000")));
    QVERIFY(env.store.errorMessage());
    env.store.cancelTwoFactor();
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    QVERIFY(!env.store.errorMessage());
    QCOMPARE(env.store.pendingEmail(), QString());
    QCOMPARE(env.store.pendingPassword(), QString());
}

void TestAuthStore::keychainWriteFailureKeepsUserSignedOut()
{
    Env env;
    env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
    env.store.showLogin();
    env.keychain.setFailWrites(true);
    env.signIn("a@example.com", "password1");
    QCOMPARE(*env.store.errorMessage(),
             QStringLiteral("Couldn\u2019t securely save your session to your keyring. Please try again."));
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    keychainjobs::waitForJobsForTesting();
    QVERIFY(!env.keychain.contains(kToken));
    QVERIFY(!cachedUserJson());

    env.store.showRegister();
    testsupport::run(env.store.registerAccount("B", "b@example.com", "password1", std::nullopt, false));
    QCOMPARE(*env.store.errorMessage(),
             QStringLiteral("Couldn\u2019t securely save your session to your keyring. Please try again."));
    QCOMPARE(env.store.state(), AuthStore::State::registering());
    // A social sign-in too: tst_authstore_social.cpp.
}

// Writes and deletes of the token never wait on the window's thread: a keyring that sits on an
// unlock prompt fails the sign-in after the time limit while the event loop runs, one that
// answers late still signs in, and signing out returns at once.
void TestAuthStore::slowKeychainNeverBlocksTheWindow()
{
    Env env;
    FakeTimerClock timers;
    env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
    env.store.showLogin();
    env.keychain.holdWrites();
    env.store.setPendingEmail("a@example.com");
    env.store.setPendingPassword("password1");
    bool signedIn = false;
    QCoro::connect(env.store.login(), &env.store, [&signedIn] { signedIn = true; });
    // The token's write waits on the keyring; the event loop turns meanwhile.
    QTRY_COMPARE(env.keychain.heldJobs(), 1);
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&turns] { ++turns; });
    ticker.start(0);
    QTRY_VERIFY(turns >= 10);
    ticker.stop();
    QVERIFY(!signedIn);
    // The sign-in fails when the keyring's time limit has passed, not before.
    timers.clock.advance(keychainjobs::timeoutMs() - 1);
    QCoreApplication::processEvents();
    QVERIFY(!signedIn);
    QVERIFY(!env.store.errorMessage());
    timers.clock.advance(1);
    QTRY_VERIFY(signedIn);
    QCOMPARE(*env.store.errorMessage(), QStringLiteral("Couldn\u2019t securely save your session to your keyring. Please try again."));
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    QVERIFY(!env.keychain.contains(kToken));

    // The keyring answers (the held write lands): the next sign-in goes through.
    env.keychain.release();
    keychainjobs::waitForJobsForTesting();
    env.signIn("a@example.com", "password1");
    QCOMPARE(env.store.state().kind(), Kind::active);
    QVERIFY(env.keychain.contains(kToken));

    // Signing out while the keyring sits on a prompt returns at once, its delete still held; the
    // token goes when the keyring answers.
    env.keychain.holdWrites();
    env.store.signOut();
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    QTRY_COMPARE(env.keychain.heldJobs(), 1);
    QVERIFY(env.keychain.contains(kToken));
    env.keychain.release();
    keychainjobs::waitForJobsForTesting();
    QVERIFY(!env.keychain.contains(kToken));
}

// A sign-in whose token write the keyring answers only after the time limit has failed for
// good: its session is signed out on the backend, and the token the keyring takes late is
// removed again before any later write, so the next start is not signed in. A sign-in made
// while the late write is still pending keeps its own token.
void TestAuthStore::givenUpTokenWriteNeverSignsIn()
{
    Env env;
    const qint64 id = env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
    env.store.showLogin();
    keychainjobs::setTimeoutForTesting(200);
    env.keychain.holdWrites();
    env.signIn("a@example.com", "password1");
    QCOMPARE(*env.store.errorMessage(), QStringLiteral("Couldn\u2019t securely save your session to your keyring. Please try again."));
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    QTRY_COMPARE(env.sessionCount(id), 0);  // revoked as signing out revokes

    env.keychain.release();
    keychainjobs::waitForJobsForTesting();
    QVERIFY(!env.keychain.contains(kToken));  // the next start is signed out

    // Given up again; the next sign-in's write waits behind the late one and lands after it.
    env.keychain.holdWrites();
    env.signIn("a@example.com", "password1");
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    QTRY_COMPARE(env.sessionCount(id), 0);
    keychainjobs::setTimeoutForTesting(0);
    env.store.setPendingEmail("a@example.com");
    env.store.setPendingPassword("password1");
    QCoro::Task<void> second = env.store.login();
    QTRY_COMPARE(env.sessionCount(id), 1);  // its token is on its way to the keyring
    env.keychain.release();
    testsupport::run(std::move(second));
    QCOMPARE(env.store.state().kind(), Kind::active);
    keychainjobs::waitForJobsForTesting();
    QVERIFY(env.keychain.contains(kToken));
    QVERIFY(env.tokenValid(*env.keychain.read(kToken)));
}

// A site that sends the sign-in elsewhere: the redirect is not followed with the password, and
// the sign-in screen says what happened in the app's words.
void TestAuthStore::refusedRedirectAtSignIn()
{
    testsupport::RawHttp elsewhere({testsupport::okResponse()});
    testsupport::RawHttp site({testsupport::redirectTo(elsewhere.origin() + QStringLiteral("/api/v1/auth/login"))});
    InMemoryKeychain keychain;
    APIClient client(site.origin(), &keychain);
    AuthStore store(client, keychain);
    store.showLogin();
    store.setPendingEmail("a@example.com");
    store.setPendingPassword("password1");
    testsupport::run(store.login());
    QCOMPARE(store.errorMessage(),
             std::optional<QString>(QStringLiteral("The server redirected the request to another server (127.0.0.1). It was not followed.")));
    QCOMPARE(store.state(), AuthStore::State::loggedOut());
    QCOMPARE(site.requests().size(), 1);
    QVERIFY(elsewhere.requests().isEmpty());
}

void TestAuthStore::requestBodiesUseBackendKeys()
{
    // The bodies go out as APIClient::post writes them: keys in the listed order, not sorted.
    AuthStore::LoginBody login{"a@example.com", "pw", std::nullopt, QStringLiteral("abcde-12345"), "Quenmoor - host"};
    QCOMPARE(json::encode(login, json::Keys::wire),
             QByteArray(R"({"email":"a@example.com","password":"pw","recovery_code":"abcde-12345","device_name":"Quenmoor - host"})"));

    AuthStore::RegisterBody reg;
    reg.name = "N";
    reg.email = "e";
    reg.password = reg.passwordConfirmation = "p";
    reg.deviceName = "d";
    reg.referralCode = "R";
    reg.marketing = "1";
    QCOMPARE(json::encode(reg, json::Keys::wire),
             QByteArray(R"({"name":"N","email":"e","password":"p","password_confirmation":"p","device_name":"d",)"
                        R"("referral_code":"R","terms":"1","marketing":"1"})"));
    QCOMPARE(json::encode(SocialSignIn::ExchangeBody{"c", "d"}, json::Keys::wire), QByteArray(R"({"code":"c","device_name":"d"})"));

    QVERIFY(AuthStore::deviceName().startsWith("Quenmoor - "));
    QVERIFY(AuthStore::deviceName().size() > 11);
    const QString computer = platform::computerName();
    QCOMPARE(AuthStore::deviceName(), QStringLiteral("Quenmoor - ") + (computer.isEmpty() ? QStringLiteral("Mac") : computer));

    // A sign-in names this computer to the service: the token it gets carries the device name.
    {
        Env env;
        env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
        env.signIn("a@example.com", "password1");
        QCOMPARE(env.store.state().kind(), Kind::active);
        std::lock_guard guard(env.api().lock());
        const auto row = env.api().db().one(QStringLiteral("SELECT device_name FROM tokens ORDER BY rowid DESC LIMIT 1"));
        QVERIFY(row);
        QCOMPARE(row->value(QStringLiteral("device_name")).toString(), AuthStore::deviceName());
    }

    // A token without a user is not a sign-in; the token wins over a two-factor request.
    const auto r = json::decode<AuthStore::LoginResult>(R"({"token":"t","two_factor_required":true})");
    QVERIFY(r.token && !r.user);
    QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<AuthStore::LoginResult>(R"({"token":5})"));
}

void TestAuthStore::registration()
{
    Env env;
    env.addUser({.name = "Taken", .email = "taken@example.com", .password = "password1"});
    env.store.showRegister();

    testsupport::run(env.store.registerAccount("", "taken@example.com", "short", QStringLiteral("  "), false));
    const QHash<QString, QString> expected{
        {"name", "The name field is required."},
        {"email", "The email has already been taken."},
        {"password", "The password field must be at least 8 characters."},
    };
    QCOMPARE(env.store.fieldErrors(), expected);
    QVERIFY(!env.store.errorMessage());
    QCOMPARE(env.store.state(), AuthStore::State::registering());
    QVERIFY(!env.store.isSubmitting());

    testsupport::run(env.store.registerAccount("New", "not-an-address", "password1", std::nullopt, true));
    QCOMPARE(env.store.fieldErrors(), (QHash<QString, QString>{{"email", "The email field must be a valid email address."}}));

    testsupport::run(env.store.registerAccount("New", "new@example.com", "password1", QStringLiteral(" FRIEND\n"), true));
    QVERIFY(env.store.fieldErrors().isEmpty());
    QVERIFY(!env.store.errorMessage());
    QVERIFY(env.store.state().isActive());
    QCOMPARE(env.store.state().user()->email, "new@example.com");
    QVERIFY(env.tokenValid(*env.keychain.read(kToken)));
    QCOMPARE(cachedUserJson()->value("email").toString(), "new@example.com");

    // Offline: the offline text, no field errors.
    env.store.showRegister();
    env.server.stop();
    testsupport::run(env.store.registerAccount("X", "x@example.com", "password1", std::nullopt, false));
    QCOMPARE(*env.store.errorMessage(), QStringLiteral("You\u2019re offline. Showing your saved data."));
    QVERIFY(env.store.fieldErrors().isEmpty());
    QCOMPARE(env.store.state(), AuthStore::State::registering());
}

// ---- stale and foreign answers ----

void TestAuthStore::staleUserAnswerAfterSignOutIsDropped()
{
    Env env;
    env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
    env.signIn("a@example.com", "password1");

    auto refresh = env.store.refreshUser();  // the request is on its way
    env.store.signOut();
    testsupport::run(std::move(refresh));
    QCOMPARE(env.store.state(), AuthStore::State::loggedOut());
    QVERIFY(!cachedUserJson());
}

void TestAuthStore::staleUserAnswerAfterAnotherSignInIsDropped()
{
    Env env;
    env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
    const qint64 b = env.addUser({.name = "B", .email = "b@example.com", .password = "password1"});
    env.signIn("a@example.com", "password1");

    env.setSetting("debug_user_delay_ms", "2500");
    auto refresh = env.store.refreshUser();  // A's answer comes late
    env.signIn("b@example.com", "password1");
    env.setSetting("debug_user_delay_ms", "");
    QCOMPARE(env.store.state().user()->id, b);
    QVERIFY(!refresh.isReady());
    testsupport::run(std::move(refresh));
    QCOMPARE(env.store.state().user()->id, b);
    QCOMPARE(cachedUserJson()->value("id").toInteger(), b);
}

void TestAuthStore::anotherAccountStartsClean_data()
{
    QTest::addColumn<bool>("sameAccount");
    QTest::newRow("another account") << false;
    QTest::newRow("the same account") << true;
}

void TestAuthStore::anotherAccountStartsClean()
{
    QFETCH(bool, sameAccount);
    Env env;
    env.addUser({.name = "A", .email = "a@example.com", .password = "password1"});
    env.addUser({.name = "B", .email = "b@example.com", .password = "password1"});
    env.signIn("a@example.com", "password1");
    saveCacheFile("dashboard");

    QStringList resets;

    // The token is refused at the next launch: only the token goes; A's saved data stay.
    {
        std::lock_guard guard(env.api().lock());
        env.api().revokeToken(*env.keychain.read(kToken));
    }
    AuthStore relaunched(env.client, env.keychain);
    relaunched.registerReset(AuthStore::ResetOrder::apps, [&] {
        resets << QStringLiteral("apps cache=%1 active=%2").arg(cacheFileExists("dashboard")).arg(relaunched.state().isActive());
    });
    testsupport::run(relaunched.restoreSession());
    QCOMPARE(relaunched.state(), AuthStore::State::loggedOut());
    QVERIFY(cacheFileExists("dashboard"));
    QCOMPARE(cachedUserJson()->value("name").toString(), "A");
    QVERIFY(resets.isEmpty());

    relaunched.setPendingEmail(sameAccount ? "a@example.com" : "b@example.com");
    relaunched.setPendingPassword("password1");
    testsupport::run(relaunched.login());
    QVERIFY(relaunched.state().isActive());
    QCOMPARE(cachedUserJson()->value("name").toString(), sameAccount ? "A" : "B");
    if (sameAccount) {
        QVERIFY(cacheFileExists("dashboard"));
        QVERIFY(resets.isEmpty());
    } else {
        // Emptied and reset before the new account became the signed-in one.
        QVERIFY(!cacheFileExists("dashboard"));
        QCOMPARE(resets, QStringList({"apps cache=0 active=0"}));
    }
}

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestAuthStore)
#include "tst_authstore.moc"
