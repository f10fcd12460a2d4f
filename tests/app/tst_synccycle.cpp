// The background sync loop on a hand-driven clock: one loop at a time, passes every 900
// seconds, steps in order, failures ending a pass, unauthorized signing out.
#include "app/SyncClock.h"
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "core/Api.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Drives SyncManager in two ways: through start and stop, where FakeClock takes the place of the
// wait between passes, and through syncOnce, which runs a single pass to its end. Steps built by
// step() or registered by hand run a Probe that writes its name to the test's log, so the log
// tells which steps ran and in what order. Wake merges a clock tick and a cancelled token into the
// one signal a sleeping coroutine awaits. The tests share one FakeClock, so init clears its
// recorded requests and cleanup waits until nothing sleeps on it.
class Wake : public QObject {
    Q_OBJECT
public:
    void fire() { emit fired(); }
signals:
    void fired();
};

// Sleeps until the test advances it (or the loop is stopped).
class FakeClock : public QObject, public SyncClock {
    Q_OBJECT
public:
    QList<double> requested;
    int sleeping = 0;

    QCoro::Task<void> sleep(double seconds, std::shared_ptr<SyncCancelToken> token) override
    {
        requested.append(seconds);
        // A cancel that came before the connections below would go unheard, and the sleep would
        // then last until the next tick.
        if (token->isCancelled())
            co_return;
        ++sleeping;
        Wake wake;
        // Either signal ends the sleep. Both connections go away with wake, which lives only as
        // long as this call.
        connect(this, &FakeClock::advanced, &wake, &Wake::fire);
        connect(token.get(), &SyncCancelToken::cancelled, &wake, &Wake::fire);
        co_await qCoro(&wake, &Wake::fired);
        // Runs only once the coroutine resumes, so tests poll the count after stop() instead of
        // reading it at once.
        --sleeping;
    }
    // Wakes whoever sleeps now. A tick with no sleeper is lost, not kept for the next sleep.
    void advance() { emit advanced(); }

signals:
    void advanced();
};

// A step that records its runs and can be held, fail, or throw a chosen error.
struct Probe {
    // Borrowed: the log must outlive every run of the step.
    QStringList *log;
    QString name;
    std::optional<APIError> error;
};

// The probe is taken by value so that the coroutine keeps its own copy across the suspension. The
// name is logged before the wait and the error thrown after it, so a failing step still shows in
// the log, and a pass that did not await its steps would log the next one too.
QCoro::Task<void> runProbe(Probe probe, std::shared_ptr<SyncPass> pass)
{
    probe.log->append(probe.name);
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    if (probe.error)
        throw *probe.error;
}

SyncStepEntry step(int order, QStringList *log, const QString &name, std::optional<APIError> error = std::nullopt)
{
    Probe probe{log, name, error};
    return SyncStepEntry{order, name, [probe](std::shared_ptr<SyncPass> pass) { return runProbe(probe, pass); }};
}

} // namespace

class TestSyncCycle : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startTwiceMakesOneLoop();
    void passesFollowTheClock();
    void stopCutsTheSleepAndStartRunsAtOnce();
    void aFailingStepEndsThePass();
    void unauthorizedSignsOutThenEnds();
    void registeredStepsRunInOrder();
    void init();
    void cleanup();

private:
    struct Env {
        // Declaration order matters: api needs the server's address and the keychain, and auth and
        // gate are built on api.
        testsupport::LocalServer server;
        InMemoryKeychain keychain;
        APIClient api{server.siteAddress(), &keychain};
        AuthStore auth{api, keychain};
        UpdateGateStore gate{api, QStringLiteral("1.0.0")};
        // One clock for the whole run: a loop's last sleep ends through the event loop, after
        // its test is over.
        FakeClock &clock = sharedClock();
        static FakeClock &sharedClock()
        {
            static FakeClock c;
            return c;
        }
    };
    QTemporaryDir m_dir;
};

void TestSyncCycle::initTestCase()
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("settings"));
    setCacheFolderForTesting(m_dir.filePath("cache"));
}

void TestSyncCycle::init()
{
    // startTwiceMakesOneLoop compares the whole list with a single 900, so requests left by an
    // earlier test would fail it.
    Env::sharedClock().requested.clear();
}

void TestSyncCycle::cleanup()
{
    // Stopped loops end their sleeps through the event loop.
    QTRY_COMPARE(Env::sharedClock().sleeping, 0);
}

void TestSyncCycle::startTwiceMakesOneLoop()
{
    Env env;
    QStringList log;
    SyncManager sync(env.api, env.auth, env.gate, env.clock, QList<SyncStepEntry>{step(30, &log, "a")});
    sync.start();
    sync.start();
    // The loop sleeps after its first pass, so by now the log is filled. A second loop would add
    // another "a" and another 900.
    QTRY_COMPARE(env.clock.sleeping, 1);
    QCOMPARE(log, QStringList{"a"});
    QCOMPARE(env.clock.requested, QList<double>{900});
    QVERIFY(sync.running());
    sync.stop();
    QTRY_COMPARE(env.clock.sleeping, 0);
    QVERIFY(!sync.running());
}

void TestSyncCycle::passesFollowTheClock()
{
    Env env;
    QStringList log;
    SyncManager sync(env.api, env.auth, env.gate, env.clock, QList<SyncStepEntry>{step(30, &log, "a")});
    sync.start();
    QTRY_COMPARE(sync.passCount(), 1);
    QTRY_COMPARE(env.clock.sleeping, 1);
    QCOMPARE(sync.passCount(), 1);  // the next pass waits for the clock
    env.clock.advance();
    QTRY_COMPARE(sync.passCount(), 2);
    env.clock.advance();
    QTRY_COMPARE(sync.passCount(), 3);
    QCOMPARE(log, (QStringList{"a", "a", "a"}));
    sync.stop();
}

void TestSyncCycle::stopCutsTheSleepAndStartRunsAtOnce()
{
    Env env;
    QStringList log;
    SyncManager sync(env.api, env.auth, env.gate, env.clock, QList<SyncStepEntry>{step(30, &log, "a")});
    sync.start();
    QTRY_COMPARE(env.clock.sleeping, 1);
    sync.stop();
    // No event loop turn lies between stop and start, so the new loop starts before the old sleep
    // has unwound. The log goes from 1 to 2 with the new loop's first pass, then to 3 with the
    // tick; a surviving old loop would make it 4.
    sync.start();
    // The old loop's sleep ended; the new loop's first pass ran without waiting.
    QTRY_COMPARE(log.size(), 2);
    QTRY_COMPARE(env.clock.sleeping, 1);
    env.clock.advance();
    QTRY_COMPARE(log.size(), 3);  // one loop only: one more pass per tick
    QTRY_COMPARE(env.clock.sleeping, 1);
    QCOMPARE(log.size(), 3);
    sync.stop();
}

void TestSyncCycle::aFailingStepEndsThePass()
{
    Env env;
    QStringList log;
    SyncManager sync(env.api, env.auth, env.gate, env.clock,
                     QList<SyncStepEntry>{step(30, &log, "dashboard", APIError::server(500)), step(40, &log, "apps")});
    testsupport::run(sync.syncOnce());
    QCOMPARE(log, QStringList{"dashboard"});
    // Nobody signed in here, so the state is still the initial loading; a sign-out would have made
    // it loggedOut.
    QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::loading);  // nobody was signed out
}

void TestSyncCycle::unauthorizedSignsOutThenEnds()
{
    Env env;
    qint64 id = 0;
    {
        // The user is written straight into the server's data under its lock. The scope releases
        // the lock before login sends its request to the same server.
        std::lock_guard guard(env.server.server().api().lock());
        id = standin::createUser(env.server.server().api(), {QStringLiteral("Ann"), QStringLiteral("ann@example.com"), QStringLiteral("secret-pass")});
    }
    env.auth.setPendingEmail(QStringLiteral("ann@example.com"));
    env.auth.setPendingPassword(QStringLiteral("secret-pass"));
    testsupport::run(env.auth.login());
    // Proves there is a session to lose, so that loggedOut below is a real change.
    QVERIFY(env.auth.state().isActive());
    QVERIFY(id > 0);

    QStringList log;
    SyncManager sync(env.api, env.auth, env.gate, env.clock,
                     QList<SyncStepEntry>{step(30, &log, "dashboard"), step(50, &log, "lists", APIError::unauthorized()),
                                          step(60, &log, "keywords")});
    testsupport::run(sync.syncOnce());
    // "lists" is logged before it throws; "keywords", at order 60, never starts.
    QCOMPARE(log, (QStringList{"dashboard", "lists"}));
    QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::loggedOut);
}

void TestSyncCycle::registeredStepsRunInOrder()
{
    Env env;
    QStringList log;
    // The registered steps capture this test's log by reference, so they must not run after it
    // returns.
    registerSyncStep(syncorder::keywordsContext, "keywords", [&log](std::shared_ptr<SyncPass> pass) {
        return runProbe(Probe{&log, "keywords", std::nullopt}, pass);
    });
    registerSyncStep(syncorder::dashboard, "dashboard", [&log](std::shared_ptr<SyncPass> pass) {
        return runProbe(Probe{&log, "dashboard", std::nullopt}, pass);
    });
    registerSyncStep(syncorder::dashboard, "dashboard-extra", [&log](std::shared_ptr<SyncPass> pass) {
        return runProbe(Probe{&log, "dashboard-extra", std::nullopt}, pass);
    });
    SyncManager sync(env.api, env.auth, env.gate, env.clock);
    // "keywords" was registered first but sorts last by its order, and the two steps of equal
    // order keep their registration order. "minimum version" comes from no registration here and
    // runs no Probe, so it is missing from the log below.
    QCOMPARE(sync.stepNames(), (QStringList{"minimum version", "dashboard", "dashboard-extra", "keywords"}));
    testsupport::run(sync.syncOnce());
    QCOMPARE(log, (QStringList{"dashboard", "dashboard-extra", "keywords"}));
}

QTEST_GUILESS_MAIN(TestSyncCycle)
#include "tst_synccycle.moc"
