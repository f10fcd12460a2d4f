// The Admin key: its Keychain item, the owned app ids cached per key, and the key check that
// saves a key only after App Store Connect accepted it.
#include "AscTestKit.h"
#include "appstoreconnect/ASCSetup.h"
#include "service/KeychainJobs.h"
#include "support/SlowKeychain.h"

#include <QSignalSpy>
#include <QTimer>
#include <QTest>

using testsupport::run;

namespace {

// A fetch that counts its calls and stays in flight until the test releases it.
struct FakeFetch {
    int calls = 0;
    bool fail = false;
    FakePollClock *gate = nullptr;
    QStringList ids{QStringLiteral("1"), QStringLiteral("2")};
};

QCoro::Task<QStringList> fakeFetch(FakeFetch *f, AdminKeyCredentials)
{
    ++f->calls;
    const bool fail = f->fail;
    const QStringList ids = f->ids;
    if (f->gate)
        co_await f->gate->sleep(std::chrono::seconds(1));
    if (fail)
        throw ASCError::rateLimited();
    co_return ids;
}

QCoro::Task<void> askInto(AdminOwnedApps *owned, AdminKeyCredentials key, std::optional<QSet<QString>> *out, bool *done)
{
    QCoro::Task<std::optional<QSet<QString>>> asking = owned->adamIds(std::move(key));
    *out = co_await std::move(asking);
    if (done)
        *done = true;
}

// Saves the key; `refused` when the keyring refused it or gave no answer in time.
QCoro::Task<void> saveRefusedInto(AdminKeyStore *store, AdminKeyCredentials key, bool *refused)
{
    try {
        QCoro::Task<void> saving = store->save(std::move(key));
        co_await std::move(saving);
    } catch (const AdminKeyStore::KeychainError &) {
        *refused = true;
    }
}

// The ids in order, "<none>" for an unknown answer (readable when a comparison fails).
QStringList sorted(const std::optional<QSet<QString>> &ids)
{
    QStringList list = ids ? QStringList(ids->cbegin(), ids->cend()) : QStringList{QStringLiteral("<none>")};
    list.sort();
    return list;
}

const AdminKeyCredentials keyA{QStringLiteral("issuer"), QStringLiteral("KEYA"), QStringLiteral("pem-a")};
const AdminKeyCredentials keyB{QStringLiteral("issuer"), QStringLiteral("KEYB"), QStringLiteral("pem-b")};

} // namespace

class TestAdminKey : public QObject {
    Q_OBJECT
private slots:
    void storeLoadsSavesAndDeletes()
    {
        InMemoryKeychain keychain;
        AdminKeyStore store(keychain);
        run(store.load());
        QVERIFY(store.isLoaded());
        QCOMPARE(store.credentials(), std::nullopt);

        QSignalSpy changed(&store, &AdminKeyStore::credentialsChanged);
        testsupport::run(store.save(keyA));
        QCOMPARE(store.credentials(), keyA);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(keychain.accessibility(QStringLiteral("asc_admin_key")), Keychain::Accessibility::whenUnlockedThisDeviceOnly);
        QCOMPARE(AdminKeyStore::decode(*keychain.read(QStringLiteral("asc_admin_key"))), keyA);

        AdminKeyStore reloaded(keychain);
        run(reloaded.load());
        QCOMPARE(reloaded.credentials(), keyA);

        store.remove();
        QCOMPARE(store.credentials(), std::nullopt);
        keychainjobs::waitForJobsForTesting();  // the delete runs off the window's thread
        QVERIFY(!keychain.contains(QStringLiteral("asc_admin_key")));
    }

    void unreadableItemReadsAsNoKey_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("not JSON") << QByteArray("hello");
        QTest::newRow("member missing") << QByteArray(R"({"issuerId":"i","keyId":"k"})");
        QTest::newRow("wrong type") << QByteArray(R"({"issuerId":"i","keyId":"k","privateKeyPEM":3})");
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe{");
    }
    void unreadableItemReadsAsNoKey()
    {
        QFETCH(QByteArray, data);
        InMemoryKeychain keychain;
        keychain.setRawData(QStringLiteral("asc_admin_key"), data);
        AdminKeyStore store(keychain);
        run(store.load());
        QCOMPARE(store.credentials(), std::nullopt);
        QVERIFY(keychain.contains(QStringLiteral("asc_admin_key")));  // left for the next save
    }

    // A .p8 downloads only once: a failed write must not cost the user the key already stored.
    void failedSaveKeepsTheStoredKey()
    {
        InMemoryKeychain keychain;
        AdminKeyStore store(keychain);
        testsupport::run(store.save(keyA));
        keychain.setFailWrites(true);
        QSignalSpy changed(&store, &AdminKeyStore::credentialsChanged);
        try {
            run(store.save(keyB));
            QFAIL("a failed write was reported as saved");
        } catch (const AdminKeyStore::KeychainError &e) {
            QCOMPARE(e.errorDescription(), QStringLiteral("Couldn\u2019t save the Admin key to your keyring. Make sure the keyring is unlocked and try again."));
        }
        QCOMPARE(store.credentials(), keyA);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(AdminKeyStore::decode(*keychain.read(QStringLiteral("asc_admin_key"))), keyA);
    }

    // The keyring may sit on an unlock prompt: a write that gets no answer in time fails like a
    // refused one (the window's event loop runs meanwhile), and a read that fails or gets no
    // answer is an error of its own, never "no key".
    void keyringThatDoesNotAnswerGivesUp()
    {
        FakeTimerClock timers;
        testsupport::SlowKeychain keychain;
        AdminKeyStore store(keychain);
        run(store.save(keyA));
        keychain.holdWrites();
        bool refused = false;
        bool saved = false;
        QCoro::connect(saveRefusedInto(&store, keyB, &refused), this, [&saved] { saved = true; });
        // The write waits on the keyring; the event loop turns meanwhile.
        QTRY_COMPARE(keychain.heldJobs(), 1);
        int turns = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&turns] { ++turns; });
        ticker.start(0);
        QTRY_VERIFY(turns >= 10);
        ticker.stop();
        // It fails when the time limit has passed, not before.
        timers.clock.advance(keychainjobs::timeoutMs() - 1);
        QCoreApplication::processEvents();
        QVERIFY(!saved);
        timers.clock.advance(1);
        QTRY_VERIFY(saved);
        QVERIFY(refused);
        QCOMPARE(store.credentials(), keyA);
        QVERIFY(!store.readError());

        // A refused read keeps the published key and says why.
        keychain.setFailReads(true);
        run(store.load());
        QCOMPARE(store.readError(), std::optional(AdminKeyStore::readErrorMessage()));
        QCOMPARE(store.credentials(), keyA);

        // A read that never answers: an error after the time limit, not an empty keyring.
        keychain.setFailReads(false);
        keychain.setReadDelay(-1);
        AdminKeyStore fresh(keychain);
        const int limitsBefore = timers.clock.sleeperCount();
        bool loaded = false;
        QCoro::connect(fresh.load(), this, [&loaded] { loaded = true; });
        QTRY_VERIFY(timers.clock.sleeperCount() > limitsBefore);  // the read waits within its limit
        QVERIFY(!loaded);
        timers.clock.advance(keychainjobs::timeoutMs());
        QTRY_VERIFY(loaded);
        QVERIFY(fresh.isLoaded());
        QCOMPARE(fresh.readError(), std::optional(AdminKeyStore::readErrorMessage()));
        QCOMPARE(fresh.credentials(), std::nullopt);

        // Read again once the keyring answers: the write given up on was undone when it landed,
        // so the key is the one shown all along, and no error.
        keychain.release();
        keychainjobs::waitForJobsForTesting();
        keychain.setReadDelay(0);
        run(fresh.load());
        QVERIFY(!fresh.readError());
        QCOMPARE(fresh.credentials(), keyA);
    }

    void ownedAppsShareOneFetch()
    {
        FakePollClock clock;
        FakeFetch fetch;
        fetch.gate = &clock;
        AdminOwnedApps owned([&fetch](AdminKeyCredentials c) { return fakeFetch(&fetch, std::move(c)); }, [&clock] { return clock.now(); });
        std::optional<QSet<QString>> a, b;
        bool aDone = false, bDone = false;
        auto t1 = askInto(&owned, keyA, &a, &aDone);
        auto t2 = askInto(&owned, keyA, &b, &bDone);
        QCOMPARE(fetch.calls, 1);
        clock.advance(1000);
        QVERIFY(aDone && bDone);
        QCOMPARE(sorted(a), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(sorted(b), sorted(a));
        QCOMPARE(owned.entry()->adamIds, a);
    }

    void ownedAppsReuseTimes_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("laterSeconds");
        QTest::addColumn<int>("calls");
        QTest::newRow("failure reused at 299 s") << true << 299 << 1;
        QTest::newRow("failure refetched at 300 s") << true << 300 << 2;
        QTest::newRow("answer reused at 3599 s") << false << 3599 << 1;
        QTest::newRow("answer refetched at 3600 s") << false << 3600 << 2;
    }
    void ownedAppsReuseTimes()
    {
        QFETCH(bool, fail);
        QFETCH(int, laterSeconds);
        QFETCH(int, calls);
        FakePollClock clock;
        FakeFetch fetch;
        fetch.fail = fail;
        AdminOwnedApps owned([&fetch](AdminKeyCredentials c) { return fakeFetch(&fetch, std::move(c)); }, [&clock] { return clock.now(); });
        const auto first = run(owned.adamIds(keyA));
        QCOMPARE(first.has_value(), !fail);
        clock.advance(qint64(laterSeconds) * 1000);
        run(owned.adamIds(keyA));
        QCOMPARE(fetch.calls, calls);
    }

    void ownedAppsForgetWhatChangedKeysMade()
    {
        FakePollClock clock;
        FakeFetch fetch;
        fetch.gate = &clock;
        AdminOwnedApps owned([&fetch](AdminKeyCredentials c) { return fakeFetch(&fetch, std::move(c)); }, [&clock] { return clock.now(); });
        // Invalidated while running: the caller gets the value, nothing is kept.
        std::optional<QSet<QString>> got;
        auto t1 = askInto(&owned, keyA, &got, nullptr);
        owned.invalidate();
        clock.advance(1000);
        QCOMPARE(got->size(), 2);
        QVERIFY(!owned.entry());
        // Other credentials while a fetch runs: a second fetch; only its answer is kept.
        std::optional<QSet<QString>> other;
        auto t2 = askInto(&owned, keyA, &got, nullptr);
        auto t3 = askInto(&owned, keyB, &other, nullptr);
        QCOMPARE(fetch.calls, 3);
        clock.advance(1000);
        QCOMPARE(owned.entry()->credentials, keyB);
        // A list the import just read answers without a request.
        owned.remember(keyA, {QStringLiteral("9")});
        fetch.gate = nullptr;
        QCOMPARE(run(owned.adamIds(keyA)), std::make_optional(QSet<QString>{QStringLiteral("9")}));
        QCOMPARE(fetch.calls, 3);
    }

    void savingOrDeletingForgetsOwnedApps()
    {
        AscEnv env;
        env.owned->remember(keyA, {QStringLiteral("1")});
        testsupport::run(env.keys.save(keyA));
        QVERIFY(!env.owned->entry());
        env.owned->remember(keyA, {QStringLiteral("1")});
        env.keys.remove();
        QVERIFY(!env.owned->entry());
    }

    // The check signs from the entered values: a typo fails, and the corrected values pass
    // at once instead of riding on (or being blocked by) a cached token.
    void checkWithWrongIssuerThenRightOne()
    {
        AscEnv env;
        const AdminKeyCredentials key = env.makeKey();
        try {
            run(ASCSetup::connectAdminKey(QStringLiteral("00000000-0000-0000-0000-000000000000"), key.keyId, key.privateKeyPEM, &env.keys));
            QFAIL("a wrong issuer passed");
        } catch (const ASCError &e) {
            QCOMPARE(e.kind(), ASCError::Kind::authRejected);
            QCOMPARE(e.code(), QStringLiteral("NOT_AUTHORIZED"));
        }
        QCOMPARE(env.keys.credentials(), std::nullopt);
        run(ASCSetup::connectAdminKey(key.issuerId, key.keyId, key.privateKeyPEM, &env.keys));
        QCOMPARE(env.keys.credentials(), key);
    }

    void cachedGoodTokenDoesNotPassABadKeyText()
    {
        AscEnv env;
        const AdminKeyCredentials key = env.makeKey();
        ASCClient good(key);
        run(good.listApps());  // a good token for this key id is now cached
        const int before = int(env.ascRequests().size());
        try {
            run(ASCSetup::connectAdminKey(key.issuerId, key.keyId, QStringLiteral("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"), &env.keys));
            QFAIL("a bad key text passed");
        } catch (const ASCError &e) {
            QCOMPARE(e.kind(), ASCError::Kind::invalidKey);
        }
        QCOMPARE(env.keys.credentials(), std::nullopt);
        QCOMPARE(env.ascRequests().size(), before);
        // A finance key never passes the check.
        const AdminKeyCredentials finance = env.makeKey(QStringLiteral("finance"));
        QVERIFY_THROWS_EXCEPTION(ASCError, run(ASCSetup::connectAdminKey(finance.issuerId, finance.keyId, finance.privateKeyPEM, &env.keys)));
        QCOMPARE(env.keys.credentials(), std::nullopt);
    }

    void keychainFailureAfterTheCheckKeepsTheOldKey()
    {
        AscEnv env;
        const AdminKeyCredentials first = env.makeKey();
        const AdminKeyCredentials second = env.makeKey();
        run(ASCSetup::connectAdminKey(first.issuerId, first.keyId, first.privateKeyPEM, &env.keys));
        env.keychain.setFailWrites(true);
        QVERIFY_THROWS_EXCEPTION(AdminKeyStore::KeychainError, run(ASCSetup::connectAdminKey(second.issuerId, second.keyId, second.privateKeyPEM, &env.keys)));
        QCOMPARE(env.keys.credentials(), first);
    }
};

QTEST_GUILESS_MAIN(TestAdminKey)
#include "tst_admin_key.moc"
