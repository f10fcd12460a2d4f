// The dashboard's view model against the in-process stand-in server: first load, the saved copy
// (read while empty and always offline), server errors, the expired session, the reset of
// sign-out with answers that land after it, and the sync step that saves without touching it.
#include "DashboardTestKit.h"
#include "app/SyncClock.h"
#include "app/SyncManager.h"
#include "dashboard/DashboardSection.h"

#include "support/SlowFile.h"

#include <QTest>

// Each slot builds its own DashboardEnv, so no model state carries over from one test to the next.
// Cache writes finish in the background, which is why the tests call
// waitForCacheWritesForTesting() between saving and reading.
class TestDashboardViewModel : public QObject {
    Q_OBJECT
private slots:
    void firstLoadFillsAndSaves();
    void savedCopyIsReadOnlyWhileEmpty();
    void savedCopyIsReadOffTheMainThread();
    void offlineShowsSavedCopy();
    void offlineWithoutCopyKeepsData();
    void serverErrorKeepsDataAndTellsWhy();
    void laterSuccessClearsOfflineAndError();
    void unauthorizedSignsOutAndResets();
    void answerAfterResetIsDropped();
    void defaultsOfMissingFields();
    void syncStepSavesWithoutTouchingTheModel();
};

void TestDashboardViewModel::firstLoadFillsAndSaves()
{
    DashboardEnv env;
    QVERIFY(env.model->apps().isEmpty());
    auto loading = env.model->load();
    // load() runs up to its first suspension before it returns, so the flag is already set here,
    // before run() has driven the task to its end.
    QVERIFY(env.model->isLoading());
    testsupport::run(std::move(loading));
    QVERIFY(!env.model->isLoading());
    QCOMPARE(env.model->defaultCountry(), QStringLiteral("us"));
    QVERIFY(!env.model->storefronts().isEmpty());
    QVERIFY(!env.model->portfolio());  // a fresh account tracks nothing
    // The end of load() does not mean the copy is on disk; reading without this wait could find
    // nothing.
    waitForCacheWritesForTesting();
    const auto saved = readCachedResponse<DashboardResponse>(QStringLiteral("dashboard"));
    QVERIFY(saved.has_value());
    QCOMPARE(saved->storefronts, env.model->storefronts());
}

void TestDashboardViewModel::savedCopyIsReadOnlyWhileEmpty()
{
    DashboardEnv env;
    saveCachedResponse(sampleDashboard(3, true), QStringLiteral("dashboard"));
    waitForCacheWritesForTesting();
    // Empty: the saved copy, read off the main thread, shows while the request runs.
    QList<qsizetype> shownWhileLoading;
    // Records the app count at every change during loading. The fresh account has no apps on the
    // server, so a 3 in the list can only come from the saved copy.
    auto watch = connect(env.model.get(), &DashboardViewModel::changed, [&] {
        if (env.model->isLoading())
            shownWhileLoading.append(env.model->apps().size());
    });
    auto loading = env.model->load();
    testsupport::run(std::move(loading));
    // The second half loads again, and its changes must not be added to the list checked below.
    disconnect(watch);
    QVERIFY(shownWhileLoading.contains(3));
    QCOMPARE(env.model->apps().size(), 0);  // the server's answer replaced it
    // With apps shown, the saved copy is not read before asking.
    env.model->apply(sampleDashboard(2, false));
    saveCachedResponse(sampleDashboard(5, false), QStringLiteral("dashboard"));
    waitForCacheWritesForTesting();
    auto second = env.model->load();
    QCOMPARE(env.model->apps().size(), 2);
    testsupport::run(std::move(second));
}

// A saved copy that is slow to read holds neither load() nor the event loop.
void TestDashboardViewModel::savedCopyIsReadOffTheMainThread()
{
    DashboardEnv env;
    // Takes the place of the cache file and holds its reader until release(), so the test decides
    // when the saved copy becomes readable.
    testsupport::SlowFile slow(cacheFileURL(QStringLiteral("dashboard")), json::encode(sampleDashboard(3, true), json::Keys::plain));
    QVERIFY(slow.ok());
    QList<qsizetype> shownWhileLoading;
    connect(env.model.get(), &DashboardViewModel::changed, [&] {
        if (env.model->isLoading())
            shownWhileLoading.append(env.model->apps().size());
    });
    auto loading = env.model->load();
    QVERIFY2(!slow.written(), "load() returned only once the saved copy was read");
    QVERIFY(testsupport::loopTurnsWhileReadIsHeld(slow));  // the event loop runs while the copy is read
    // Must come before run(): while the read is held, the load that waits for it could not finish.
    slow.release();
    testsupport::run(std::move(loading));
    QVERIFY(shownWhileLoading.contains(3));
}

void TestDashboardViewModel::offlineShowsSavedCopy()
{
    DashboardEnv env;
    saveCachedResponse(sampleDashboard(3, true), QStringLiteral("dashboard"));
    waitForCacheWritesForTesting();
    // Five apps are shown and three are saved, so the model is not empty and the early read does
    // not apply. The three found afterwards come from the handling of the failed request.
    env.model->apply(sampleDashboard(5, false));
    env.server.stop();
    testsupport::run(env.model->load());
    QVERIFY(env.model->isOffline());
    QCOMPARE(env.model->apps().size(), 3);  // the saved copy replaces what was shown
    QVERIFY(env.model->portfolio().has_value());
    QVERIFY(!env.model->errorMessage());
}

void TestDashboardViewModel::offlineWithoutCopyKeepsData()
{
    DashboardEnv env;
    // No copy is saved first, so the failed load has nothing to put in place of these four apps.
    env.model->apply(sampleDashboard(4, false));
    env.server.stop();
    testsupport::run(env.model->load());
    QVERIFY(env.model->isOffline());
    QCOMPARE(env.model->apps().size(), 4);
}

void TestDashboardViewModel::serverErrorKeepsDataAndTellsWhy()
{
    DashboardEnv env;
    env.model->apply(sampleDashboard(4, true));
    // The server still answers, but with a 500. That counts as an error with a message and not as
    // being offline, the reverse of a stopped server, which sets isOffline() and leaves
    // errorMessage() empty.
    env.setSetting(QStringLiteral("dashboard.fail_status"), QStringLiteral("500"));
    testsupport::run(env.model->load());
    QCOMPARE(env.model->apps().size(), 4);
    QVERIFY(!env.model->isOffline());
    QCOMPARE(env.model->errorMessage(), std::optional<QString>(QStringLiteral("The dashboard is unavailable right now.")));
}

void TestDashboardViewModel::laterSuccessClearsOfflineAndError()
{
    DashboardEnv env;
    env.setSetting(QStringLiteral("dashboard.fail_status"), QStringLiteral("503"));
    testsupport::run(env.model->load());
    QVERIFY(env.model->errorMessage().has_value());
    env.setSetting(QStringLiteral("dashboard.fail_status"), QString());
    testsupport::run(env.model->load());
    QVERIFY(!env.model->errorMessage());
    QVERIFY(!env.model->isOffline());
}

void TestDashboardViewModel::unauthorizedSignsOutAndResets()
{
    DashboardEnv env;
    env.model->apply(sampleDashboard(3, true));
    // The signed-in state on the client is untouched; it is the refused request inside load() that
    // moves AuthStore to loggedOut and empties the model.
    env.revokeToken();
    testsupport::run(env.model->load());
    QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::loggedOut);
    QVERIFY(env.model->apps().isEmpty());
    QVERIFY(!env.model->portfolio());
    QCOMPARE(env.model->defaultCountry(), QStringLiteral("us"));
    QVERIFY(!env.model->errorMessage());
    QVERIFY(!env.model->isLoading());
}

void TestDashboardViewModel::answerAfterResetIsDropped()
{
    DashboardEnv env;
    auto loading = env.model->load();
    // Runs while the load is suspended, so the answer arrives in a model that has been reset since
    // it asked.
    env.model->reset();
    testsupport::run(std::move(loading));
    // Storefronts are checked because apps would prove nothing: a fresh account's answer has no
    // apps, but it does have storefronts, as the first test shows.
    QVERIFY(env.model->storefronts().isEmpty());  // the old session's answer was not applied
    QVERIFY(!env.model->isLoading());
    // Gives a wrongly started save time to reach the disk; otherwise the next check could pass too
    // early.
    waitForCacheWritesForTesting();
    QVERIFY(!readCachedResponse<DashboardResponse>(QStringLiteral("dashboard")));
}

void TestDashboardViewModel::defaultsOfMissingFields()
{
    DashboardEnv env;
    env.model->apply(sampleDashboard(2, true));
    // Only the country is set. Applying it over a filled model shows that apply() replaces the
    // whole state: the portfolio from the first response must go, not linger.
    DashboardResponse bare;
    bare.defaultCountry = QStringLiteral("de");
    env.model->apply(bare);
    QCOMPARE(env.model->keywordListsCount(), 0);
    QVERIFY(!env.model->ascConnected());
    QVERIFY(!env.model->portfolio());
    QCOMPARE(env.model->defaultCountry(), QStringLiteral("de"));
}

void TestDashboardViewModel::syncStepSavesWithoutTouchingTheModel()
{
    DashboardEnv env;
    auto token = std::make_shared<SyncCancelToken>();
    auto pass = std::make_shared<SyncPass>(env.client, env.auth, token);
    testsupport::run(syncDashboard(pass));
    waitForCacheWritesForTesting();
    QVERIFY(readCachedResponse<DashboardResponse>(QStringLiteral("dashboard")).has_value());
    // Storefronts would be filled had the answer reached the model, so an empty list shows that
    // the sync step wrote only to the cache.
    QVERIFY(env.model->storefronts().isEmpty());
}

// The .moc include after this line supplies the meta-object code that Q_OBJECT needs for a class
// declared in a .cpp file; without it the test does not link.
QTEST_MAIN(TestDashboardViewModel)
#include "tst_dashboard_view_model.moc"
