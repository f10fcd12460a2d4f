// The lists store and the list detail store against the in-process server: saved copies and the
// offline flag, sign-out on an expired session, failures in errorMessage (and cleared by the next
// success), the 4-second poll on a fake clock with its 45-reload limit, adding, removing,
// renaming, deleting, sorting, the icon warm-up and the sync step.
#include "keywords/lists/ListsTestKit.h"

#include "app/SyncClock.h"
#include "app/SyncManager.h"
#include "keywords/lists/ListsSection.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include "support/SlowFile.h"

#include <QTest>

// sortedRows passes whole row lists through QTest's data table, and addColumn and QFETCH need the
// type to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(QList<KeywordListRow>)

namespace {
using Sort = KeywordListDetailViewModel::Sort;
using Field = KeywordListDetailViewModel::SortField;

// Builds a row without a server, for the sorting and icon tests and for the large stale answer.
// What is left out stays unset, so a test names just the values it is about. The country is us in
// each row.
KeywordListRow makeRow(const QString &term, std::optional<qint64> pop, std::optional<QString> source = std::nullopt,
                       std::optional<qint64> difficulty = std::nullopt, qint64 results = 0,
                       std::optional<StorePlatform> platform = std::nullopt, std::optional<DemandBand> demand = std::nullopt)
{
    // The counter lives on between calls, so rows with the same term still get different ids.
    static qint64 nextId = 1;
    KeywordListRow r;
    r.keyword = {nextId++, term};
    r.country = QStringLiteral("us");
    r.popularity = pop;
    r.popularitySource = std::move(source);
    r.difficulty = difficulty;
    r.resultsCount = results;
    r.platform = platform;
    r.demand = std::move(demand);
    return r;
}

// Reduces rows to their terms in order, so that a failed comparison shows the order itself.
QStringList terms(const QList<KeywordListRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out.append(r.keyword.term);
    return out;
}

// Judges by the token in the keychain, which is what the next request would use, and not by what
// AuthStore reports.
bool signedOut(ListsEnv &env)
{
    return !env.keychain.read(QStringLiteral("api_token")).has_value();
}
} // namespace

// Each test gets its own ListsEnv and drives the stores directly, with no screen. testsupport::run
// waits for a store's task to end, so the checks after it see the finished state; where a test
// keeps the task instead, it wants to look while the work is still going on.
class TestStores : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // These names decide where QSettings and QStandardPaths look, so this program keeps its
        // own places, apart from those of the screens test.
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_lists_stores"));
    }

    // ---- the lists store --------------------------------------------------------------------

    void createSplitsTermsAndReloads()
    {
        ListsEnv env;
        KeywordListsViewModel lists(env.client, env.auth);
        // The text splits at commas and line breaks, and the empty pieces after the last commas
        // are dropped. The space inside a term stays, which leaves three: habit tracker, focus and
        // streaks.
        QVERIFY(testsupport::run(lists.create(QStringLiteral("Launch"), QStringLiteral("habit tracker, focus\nstreaks,,"),
                                              QStringLiteral("gb"), StorePlatform::android)));
        // No load() was called: a successful create has already fetched the lists by the time it
        // returns.
        QCOMPARE(lists.lists().size(), 1);
        const KeywordListSummary list = lists.lists().first();
        QCOMPARE(list.name, QStringLiteral("Launch"));
        QCOMPARE(list.country, QStringLiteral("gb"));
        // The -1 makes a missing count fail as a plain mismatch, since no real count is negative.
        QCOMPARE(list.keywordsCount.value_or(-1), 3);
        QVERIFY(!lists.storefronts().isEmpty());

        auto detail = env.detailStore(list.id);
        testsupport::run(detail->load());
        // The detail store is new and holds nothing until load(). A row without a store would be
        // read as ios in the loop below and fail, so each row has to carry android itself.
        QCOMPARE(detail->detail()->keywords.size(), 3);
        for (const KeywordListRow &row : detail->detail()->keywords)
            QCOMPARE(row.platform.value_or(StorePlatform::ios), StorePlatform::android);
    }

    void offlineLoadsShowTheSavedCopy_data()
    {
        QTest::addColumn<bool>("cached");
        QTest::newRow("with a saved copy") << true;
        QTest::newRow("without one") << false;
    }
    void offlineLoadsShowTheSavedCopy()
    {
        QFETCH(bool, cached);
        ListsEnv env;
        // The cache folder belongs to this ListsEnv, so without this block there is nothing saved
        // to find. The load by a first store leaves the copy that the second store will read.
        if (cached) {
            env.makeList(QStringLiteral("Saved"), QStringLiteral("a"));
            KeywordListsViewModel warm(env.client, env.auth);
            testsupport::run(warm.load());
            // Saved copies are written in the background, so the test waits until the file is on
            // disk before it goes on.
            waitForCacheWritesForTesting();
        }
        env.server.stop();
        KeywordListsViewModel lists(env.client, env.auth);
        testsupport::run(lists.load());
        // Having no connection is a state of its own: the flag is set whether or not a copy was
        // found, there is no error message, and the session token is kept.
        QVERIFY(lists.isOffline());
        QCOMPARE(lists.lists().size(), cached ? 1 : 0);
        QVERIFY(!lists.errorMessage());
        QVERIFY(!signedOut(env));
    }

    // A saved copy that is slow to read holds neither load() nor the event loop.
    void savedCopyIsReadOffTheMainThread()
    {
        ListsEnv env;
        env.makeList(QStringLiteral("Saved"), QStringLiteral("a"));
        QByteArray saved;
        {
            // This store and its file are done with at the end of the block. Only the bytes stay,
            // to be handed out again by the slow file.
            KeywordListsViewModel warm(env.client, env.auth);
            testsupport::run(warm.load());
            waitForCacheWritesForTesting();
            QFile file(cacheFileURL(QLatin1String(KeywordListsViewModel::cacheKey)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            saved = file.readAll();
        }
        // Takes the place of the saved copy and holds back its bytes until release(), so the test
        // decides when the read can finish.
        testsupport::SlowFile slow(cacheFileURL(QLatin1String(KeywordListsViewModel::cacheKey)), saved);
        QVERIFY(slow.ok());
        KeywordListsViewModel lists(env.client, env.auth);
        // The spy is in place before load() starts, so it counts the change made by the saved copy
        // as well as the one made by the answer.
        QSignalSpy changes(&lists, &KeywordListsViewModel::changed);
        // The task is kept and not run to its end, so the test gets control back at the first
        // point where load() has to wait.
        auto loading = lists.load();
        QVERIFY2(!slow.written(), "load() returned only once the saved copy was read");
        QVERIFY(testsupport::loopTurnsWhileReadIsHeld(slow));  // the event loop runs while the copy is read
        // Up to here the read could not finish. Now it can, and the kept task is run to its end
        // before the changes are counted.
        slow.release();
        testsupport::run(std::move(loading));
        QCOMPARE(changes.count(), 2);  // the saved copy, then the answer
        QCOMPARE(lists.lists().size(), 1);
    }

    void expiredSessionSignsOut()
    {
        ListsEnv env;
        // Replaces the good token with one the server doesn't know, so the next request is refused
        // as unauthorised.
        env.keychain.write(QStringLiteral("not-a-token"), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        KeywordListsViewModel lists(env.client, env.auth);
        testsupport::run(lists.load());
        // Retried, because the sign-out may still be finishing when load() returns. An expired
        // session is reported neither as an error nor as being offline.
        QTRY_VERIFY(signedOut(env));
        QVERIFY(!lists.errorMessage());
        QVERIFY(!lists.isOffline());
    }

    // Follows one store through two refusals and then two successes. A change returns false when
    // it is refused and leaves the backend's words in errorMessage; the lists themselves stay as
    // they were.
    void refusedChangesAreReportedAndClearedByTheNextSuccess()
    {
        ListsEnv env;
        KeywordListsViewModel lists(env.client, env.auth);
        testsupport::run(lists.load());
        // A blank name is refused by the backend; the store sends it as given and does not reload.
        QVERIFY(!testsupport::run(lists.create(QString(), QStringLiteral("a"), QStringLiteral("us"), StorePlatform::ios)));
        // value_or turns a missing message into an empty text, which fails the comparison instead
        // of reading an empty optional.
        QCOMPARE(lists.errorMessage().value_or(QString()), QStringLiteral("The name field is required."));
        QVERIFY(lists.lists().isEmpty());
        // Deleting a list that does not exist: the backend's message, nothing changes here.
        QVERIFY(!testsupport::run(lists.deleteList(99999)));
        QCOMPARE(lists.errorMessage().value_or(QString()), QStringLiteral("Keyword list not found."));
        // The next change that succeeds takes the message away.
        QVERIFY(testsupport::run(lists.create(QStringLiteral("Good"), QString(), QStringLiteral("us"), StorePlatform::ios)));
        // The create that cleared the message had no terms at all, which the backend accepts: a
        // list may start empty.
        QVERIFY(!lists.errorMessage());
        const qint64 id = lists.lists().first().id;
        QVERIFY(testsupport::run(lists.deleteList(id)));
        QVERIFY(lists.lists().isEmpty());
    }

    void createWhileOfflineReportsIt()
    {
        ListsEnv env;
        KeywordListsViewModel lists(env.client, env.auth);
        env.server.stop();
        QVERIFY(!testsupport::run(lists.create(QStringLiteral("X"), QString(), QStringLiteral("us"), StorePlatform::ios)));
        // A change that can't reach the server reports it as an error, because the user's action
        // was lost. The offline flag describes a load that got no answer, so it stays false.
        QCOMPARE(lists.errorMessage().value_or(QString()), APIError::offline().errorDescription());
        QVERIFY(!lists.isOffline());
    }

    void anotherAccountsListIsNotFound()
    {
        ListsEnv env;
        const qint64 mine = env.makeList(QStringLiteral("Mine"), QStringLiteral("a"));
        InMemoryKeychain otherKeychain;
        {
            // The second account is made directly in the server's state under its lock. The block
            // ends before the other client sends a request, so the lock is free again by then.
            std::lock_guard guard(env.api().lock());
            const qint64 other = standin::createUser(env.api(), {QStringLiteral("Bo"), QStringLiteral("bo@example.test"), QStringLiteral("secret-pass-2")});
            otherKeychain.write(env.api().issueToken(other), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        }
        // Same server, but a keychain of its own, so these requests carry the second account's
        // token.
        APIClient otherClient(env.server.siteAddress(), &otherKeychain);
        AuthStore otherAuth(otherClient, otherKeychain);
        KeywordListDetailViewModel store(mine, otherClient, otherAuth, env.clock);
        testsupport::run(store.load());
        QVERIFY(!store.detail());
        // Another account's list gets the same answer as a list that doesn't exist, so the message
        // doesn't tell that it is there.
        QCOMPARE(store.errorMessage().value_or(QString()), QStringLiteral("Keyword list not found."));
        QVERIFY(!testsupport::run(store.deleteList()));
        // The refused delete must not have touched the owner's data, so the count is read from the
        // server's table.
        QCOMPARE(env.rowCount(mine), 1);
    }

    // ---- the detail store: loading and polling ----------------------------------------------

    void noPendingRowStartsNoPoll()
    {
        ListsEnv env;
        // ListsEnv keeps new terms pending for 0 ms by default, so both rows are ready at the
        // first load.
        const qint64 id = env.makeList(QStringLiteral("Ready"), QStringLiteral("alpha, beta"));
        auto store = env.detailStore(id);
        testsupport::run(store->load());
        store->startPolling();
        QVERIFY(!store->isPolling());
        // A poll waits on the fake clock between reloads, so no sleeper means that no loop was
        // started in the background.
        QCOMPARE(env.clock.sleeperCount(), 0);
    }

    void pendingRowsAreReloadedAtMost45Times()
    {
        // A thousand million milliseconds is more than eleven days, so the row stays pending for
        // the whole test.
        ListsEnv env(1000LL * 1000 * 1000);
        const qint64 id = env.makeList(QStringLiteral("Slow"), QStringLiteral("alpha"));
        auto store = env.detailStore(id);
        testsupport::run(store->load());
        QVERIFY(store->hasPendingRows());
        // Made after the first load, so it counts the reloads of the poll alone.
        QSignalSpy reloads(store.get(), &KeywordListDetailViewModel::detailChanged);
        store->startPolling();
        // Stops one millisecond short of the pause: the first reload must come after a full pause
        // and not at once.
        env.clock.advance(KeywordListDetailViewModel::pollPauseMs - 1);
        QCOMPARE(reloads.size(), 0);  // 4 seconds apart
        // The limit of 50 is above the 45 allowed, so a poll that failed to stop would end the
        // loop with a wrong count instead of running for ever.
        for (int i = 0; i < 50 && store->isPolling(); ++i) {
            const int before = int(reloads.size());
            env.clock.advance(KeywordListDetailViewModel::pollPauseMs);
            // The clock is fake but the reload is a real request, so its answer has to arrive
            // before time is moved on again.
            QVERIFY(env.waitUntil([&] { return reloads.size() > before; }));
        }
        QCOMPARE(int(reloads.size()), KeywordListDetailViewModel::maxPollReloads);
        QVERIFY(!store->isPolling());
        // The row is still pending, so it was the limit that ended the poll and not a finished
        // row.
        QVERIFY(store->hasPendingRows());
        QCOMPARE(env.clock.sleeperCount(), 0);
    }

    void pollEndsWhenTheLastRowIsReady()
    {
        ListsEnv env(1000LL * 1000 * 1000);
        const qint64 id = env.makeList(QStringLiteral("Soon"), QStringLiteral("alpha"));
        auto store = env.detailStore(id);
        testsupport::run(store->load());
        QSignalSpy reloads(store.get(), &KeywordListDetailViewModel::detailChanged);
        store->startPolling();
        for (int i = 1; i <= 3; ++i) {
            // Changing the setting affects the row already on the server, so the reload that
            // follows finds it ready. The first two reloads see it pending and keep the poll
            // going.
            if (i == 3)
                env.setPendingMs(0);  // computed by the third reload
            env.clock.advance(KeywordListDetailViewModel::pollPauseMs);
            QVERIFY(env.waitUntil([&] { return reloads.size() >= i; }));
        }
        // The flag may drop a little after the reload is announced, so this waits for it before
        // the count of 3 is checked.
        QVERIFY(env.waitUntil([&] { return !store->isPolling(); }));
        QCOMPARE(int(reloads.size()), 3);
        QVERIFY(!store->hasPendingRows());
        QCOMPARE(env.clock.sleeperCount(), 0);
    }

    // Reloads overlap (a poll and the reload after a change) and their answers decode off the main
    // thread: the first answer here is a large stale copy still decoding when the second, newer
    // one lands, and it must not replace it.
    void anOlderReloadNeverLandsAfterANewerOne()
    {
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("Current"), QStringLiteral("alpha, beta"));
        KeywordListDetail stale;
        stale.list = {id, QStringLiteral("Stale"), QStringLiteral("us")};
        // 6000 rows make the stale answer slow to decode, so that it is still being worked on when
        // the small one arrives.
        for (int i = 0; i < 6000; ++i)
            stale.keywords.append(makeRow(QStringLiteral("stale %1").arg(i), i % 100));
        {
            std::lock_guard guard(env.api().lock());
            // The server gives this reply to the matching request instead of the real list. The
            // stale detail is encoded with the wire's key names, so the client reads it like any
            // other answer.
            env.api().forceReply(QStringLiteral("GET"), QStringLiteral("/api/v1/keyword-lists/%1").arg(id),
                                 standin::Reply::json(QJsonDocument::fromJson(json::encode(stale, json::Keys::wire)).object()));
        }
        auto store = env.detailStore(id);
        // Started but not waited for, so that a second load can overtake it.
        QCoro::Task<void> older = store->load();
        // Once no forced reply is left, the first request has used it and the second load will get
        // the real list. The lock is taken anew at each look, so the server can work in between.
        QVERIFY(env.waitUntil([&] {
            std::lock_guard guard(env.api().lock());
            return !env.api().hasForcedReplies();
        }));
        testsupport::run(store->load());
        // The older load has to run to its end before the checks; otherwise they would pass simply
        // because its answer had not landed yet.
        testsupport::run(std::move(older));
        // Two rows under the name Current show that the older answer was dropped, although it
        // finished last.
        QCOMPARE(store->detail()->list.name, QStringLiteral("Current"));
        QCOMPARE(store->detail()->keywords.size(), 2);
    }

    void addRestartsThePollFromZero()
    {
        ListsEnv env(1000LL * 1000 * 1000);
        const qint64 id = env.makeList(QStringLiteral("Grow"), QStringLiteral("alpha"));
        auto store = env.detailStore(id);
        testsupport::run(store->load());
        store->startPolling();
        QSignalSpy reloads(store.get(), &KeywordListDetailViewModel::detailChanged);
        // Uses up 10 of the first poll's 45 reloads, so a count that carried on after the add
        // would stop at 35.
        for (int i = 1; i <= 10; ++i) {
            env.clock.advance(KeywordListDetailViewModel::pollPauseMs);
            QVERIFY(env.waitUntil([&] { return reloads.size() >= i; }));
        }
        store->setAddPlatform(StorePlatform::mac);
        store->setNewTerm(QStringLiteral("gamma, delta"));
        // Sends both terms with the country given here and the store set above. The list then
        // holds 1 + 2 = 3 rows.
        testsupport::run(store->add(QStringLiteral("gb")));
        QVERIFY(!store->isAdding());
        QCOMPARE(store->newTerm(), QString());
        QCOMPARE(store->detail()->keywords.size(), 3);
        // A row's id is its term, country and store joined by bars, so the part after the first
        // bar shows where the new term was added.
        QCOMPARE(store->detail()->keywords.last().id().section(QLatin1Char('|'), 1), QStringLiteral("gb|mac"));
        QVERIFY(store->isPolling());
        // The old loop ends at its next wake-up without a reload; the new one counts from 0.
        reloads.clear();
        // The spy was emptied after the add, so the 10 earlier reloads and the one made by add()
        // are not counted. The limit of 60 again leaves room above 45 for a poll that doesn't
        // stop.
        for (int i = 0; i < 60 && store->isPolling(); ++i) {
            const int before = int(reloads.size());
            env.clock.advance(KeywordListDetailViewModel::pollPauseMs);
            QVERIFY(env.waitUntil([&] { return reloads.size() > before; }));
        }
        QCOMPARE(int(reloads.size()), KeywordListDetailViewModel::maxPollReloads);
        QVERIFY(!store->isPolling());
        QCOMPARE(env.clock.sleeperCount(), 0);
    }

    // The third case is the telling one: the store has loaded the list before, yet shows nothing
    // once the saved copy is gone. What an offline load shows comes from the disk and not from
    // what the store still held.
    void offlineLoads_data()
    {
        QTest::addColumn<bool>("loadedBefore");
        QTest::addColumn<bool>("keepCache");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first visit, nothing saved") << false << false << false;
        QTest::newRow("saved copy") << true << true << true;
        QTest::newRow("saved copy removed") << true << false << false;
    }
    void offlineLoads()
    {
        QFETCH(bool, loadedBefore);
        QFETCH(bool, keepCache);
        QFETCH(bool, shown);
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("Trip"), QStringLiteral("alpha"));
        auto store = env.detailStore(id);
        if (loadedBefore) {
            testsupport::run(store->load());
            QVERIFY(store->detail());
            // Without this wait, a write still under way could put the file back after it is
            // removed below.
            waitForCacheWritesForTesting();
        }
        if (!keepCache)
            removeCacheFile(KeywordListDetailViewModel::cacheKey(id));
        env.server.stop();
        testsupport::run(store->load());
        QVERIFY(store->isOffline());
        QCOMPARE(store->detail().has_value(), shown);
        QVERIFY(!store->errorMessage());
        // A fresh screen restores the saved copy offline too.
        if (shown) {
            // This store has never loaded the list, so the name it shows can come from the saved
            // copy alone.
            auto fresh = env.detailStore(id);
            testsupport::run(fresh->load());
            QCOMPARE(fresh->detail()->list.name, QStringLiteral("Trip"));
        }
    }

    void detailLoadWithAnExpiredSessionSignsOut()
    {
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("A"), QStringLiteral("a"));
        // The token is spoilt only after the list is made, because making it needs a valid
        // session.
        env.keychain.write(QStringLiteral("expired"), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        auto store = env.detailStore(id);
        testsupport::run(store->load());
        QTRY_VERIFY(signedOut(env));
        QVERIFY(!store->errorMessage());
    }

    // ---- the detail store: changes ----------------------------------------------------------

    void addSendsTheWholeTextOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty: nothing is sent") << QString() << 1 << QString();
        // The store trims nothing here; the blank text is sent, and it is the backend that refuses
        // it.
        QTest::newRow("spaces are sent as typed") << QStringLiteral("  ") << 1 << QStringLiteral("The term field is required.");
        QTest::newRow("split by the backend") << QStringLiteral("one, two\nthree") << 4 << QString();
    }
    void addSendsTheWholeTextOnce()
    {
        QFETCH(QString, text);
        QFETCH(int, rowsAfter);
        QFETCH(QString, error);
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("A"), QStringLiteral("zero"));
        auto store = env.detailStore(id);
        testsupport::run(store->load());
        store->setNewTerm(text);
        testsupport::run(store->add(QStringLiteral("us")));
        QVERIFY(!store->isAdding());
        // Read from the server's table, so it shows what the backend stored and not what the
        // client displays.
        QCOMPARE(env.rowCount(id), rowsAfter);
        QCOMPARE(store->errorMessage().value_or(QString()), error);
        // A refused text stays in the field.
        QCOMPARE(store->newTerm(), error.isEmpty() ? QString() : text);
    }

    void removingRows()
    {
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("A"), QStringLiteral("alpha, beta"));
        auto store = env.detailStore(id);
        store->setNewTerm(QStringLiteral("alpha"));
        // The detail was never loaded, but add() reloads it after a success: alpha and beta from
        // the us list, plus alpha for gb.
        testsupport::run(store->add(QStringLiteral("gb")));
        QCOMPARE(store->detail()->keywords.size(), 3);

        // Nothing selected: no request, no reload.
        QSignalSpy reloads(store.get(), &KeywordListDetailViewModel::detailChanged);
        // With an empty selection the call must end before it sends anything; a reload would show
        // up in the spy.
        testsupport::run(store->removeRows({}));
        QCOMPARE(reloads.size(), 0);

        // One keyword in two countries: two entries, one request.
        QList<KeywordListRow> alphas;
        for (const auto &row : store->detail()->keywords)
            if (row.keyword.term == QStringLiteral("alpha"))
                alphas.append(row);
        QCOMPARE(alphas.size(), 2);
        // The two entries share a term and differ in country, so each has to be named with its own
        // country to be removed. Only beta is left afterwards.
        testsupport::run(store->removeRows(alphas));
        QCOMPARE(terms(store->detail()->keywords), QStringList{QStringLiteral("beta")});

        // A row without a store is removed as an App Store row.
        KeywordListRow beta = store->detail()->keywords.first();
        // Leaves the row as one that came without a store. The list was made with the default
        // store, ios, so the fallback to ios finds the stored row.
        beta.platform.reset();
        testsupport::run(store->remove(beta));
        QVERIFY(store->detail()->keywords.isEmpty());
        QVERIFY(!store->errorMessage());
    }

    void renameTrimsSpacesAndTabsOnly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        // Trimming leaves nothing, so rename() ends without a request: the name stays and there is
        // no error message.
        QTest::newRow("spaces and tabs only: nothing is sent") << QStringLiteral(" \t ") << QStringLiteral("Old");
        QTest::newRow("trimmed") << QStringLiteral("\t New name  ") << QStringLiteral("New name");
    }
    void renameTrimsSpacesAndTabsOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("Old"), QString());
        auto store = env.detailStore(id);
        testsupport::run(store->load());
        testsupport::run(store->rename(typed));
        QCOMPARE(store->detail()->list.name, name);
        QVERIFY(!store->errorMessage());
    }

    void trimmingKeepsLineBreaks()
    {
        // The space and the tab in front go, and so does the space at the end. The line break is
        // neither of the two, so trimming stops there and keeps it.
        QCOMPARE(KeywordListDetailViewModel::trimSpacesAndTabs(QStringLiteral(" \tname\n ")), QStringLiteral("name\n"));
    }

    void refusedRenameKeepsTheOldName()
    {
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("Old"), QString());
        auto store = env.detailStore(id);
        testsupport::run(store->load());
        // One character more than the 120 the backend allows; the store sends it without checking
        // the length itself.
        testsupport::run(store->rename(QString(121, QLatin1Char('x'))));
        QCOMPARE(store->detail()->list.name, QStringLiteral("Old"));
        QCOMPARE(store->errorMessage().value_or(QString()), QStringLiteral("The name may not be greater than 120 characters."));
        // A later success clears it; a poll's successful load would not.
        testsupport::run(store->load());
        // If a plain load cleared the message, a running poll could wipe it within seconds, before
        // it was read.
        QVERIFY(store->errorMessage().has_value());
        testsupport::run(store->rename(QStringLiteral("New")));
        QVERIFY(!store->errorMessage());
    }

    void deleteList()
    {
        ListsEnv env;
        const qint64 id = env.makeList(QStringLiteral("Gone"), QStringLiteral("a"));
        auto store = env.detailStore(id);
        testsupport::run(store->load());
        QVERIFY(testsupport::run(store->deleteList()));
        QVERIFY(store->detail());  // left as it was; the screen leaves
        // The server no longer has the list, so the same call now fails with the backend's
        // message.
        QVERIFY(!testsupport::run(store->deleteList()));
        QCOMPARE(store->errorMessage().value_or(QString()), QStringLiteral("Keyword list not found."));
    }

    // ---- sorting and the icon warm-up -------------------------------------------------------

    void sortedRows_data()
    {
        // The sort field travels through the data table as an int and is cast back in the test.
        QTest::addColumn<QList<KeywordListRow>>("rows");
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        // A missing popularity is not treated as 0: it goes last in both directions, so turning
        // the order round swaps forty and seventy while none stays at the end.
        const QList<KeywordListRow> pops{makeRow("forty", 40), makeRow("none", std::nullopt), makeRow("seventy", 70)};
        QTest::newRow("popularity desc, missing last") << pops << int(Field::popularity) << false
                                                       << QStringList{"seventy", "forty", "none"};
        QTest::newRow("popularity asc, missing last") << pops << int(Field::popularity) << true
                                                      << QStringList{"forty", "seventy", "none"};
        // A popularity below the floor sorts as 5, so it comes after ten. The row with band 4 has
        // no popularity but sorts above 10 by its band. The Mac row goes last in spite of its 90,
        // because without a band it counts as missing.
        const QList<KeywordListRow> mixed{makeRow("floor", std::nullopt, QStringLiteral("below_floor")),
                                          makeRow("band4", std::nullopt, std::nullopt, std::nullopt, 0, StorePlatform::android,
                                                  DemandBand{4, QStringLiteral("High")}),
                                          makeRow("mac no band", 90, std::nullopt, std::nullopt, 0, StorePlatform::mac),
                                          makeRow("ten", 10)};
        QTest::newRow("below floor 5, bands, mac without band last") << mixed << int(Field::popularity) << false
                                                                       << QStringList{"band4", "ten", "floor", "mac no band"};
        // Letter case is ignored, so Alpha and alpha are equal and stay in the order they came in.
        const QList<KeywordListRow> cases{makeRow("Alpha", 1), makeRow("alpha", 2), makeRow("beta", 3)};
        QTest::newRow("keyword: letter case ties keep their order") << cases << int(Field::keyword) << true
                                                                     << QStringList{"Alpha", "alpha", "beta"};
        // Descending turns the comparison round, not the finished list. Reversing the ascending
        // result would put alpha before Alpha.
        QTest::newRow("keyword descending") << cases << int(Field::keyword) << false << QStringList{"beta", "Alpha", "alpha"};
        // All three rows have the same popularity, so the difficulty alone decides their order.
        const QList<KeywordListRow> diffs{makeRow("d-none", 1), makeRow("d30", 1, std::nullopt, 30), makeRow("d10", 1, std::nullopt, 10)};
        QTest::newRow("difficulty desc, missing last") << diffs << int(Field::difficulty) << false << QStringList{"d30", "d10", "d-none"};
        QTest::newRow("difficulty asc, missing last") << diffs << int(Field::difficulty) << true << QStringList{"d10", "d30", "d-none"};
        // r5 and r5b have the same number of results, so the expected order also shows that ties
        // stay as they were.
        const QList<KeywordListRow> results{makeRow("r5", 1, std::nullopt, std::nullopt, 5), makeRow("r9", 1, std::nullopt, std::nullopt, 9),
                                            makeRow("r5b", 1, std::nullopt, std::nullopt, 5)};
        QTest::newRow("results desc, ties stable") << results << int(Field::results) << false << QStringList{"r9", "r5", "r5b"};
    }
    void sortedRows()
    {
        QFETCH(QList<KeywordListRow>, rows);
        QFETCH(int, field);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        QCOMPARE(terms(KeywordListDetailViewModel::sortRows(rows, Sort{Field(field), ascending})), expected);
    }

    void iconWarmUpTakesTheFirstFourAppsOfEachRow()
    {
        auto app = [](std::optional<QString> url) {
            CompetitorApp a;
            a.iconUrl = std::move(url);
            return a;
        };
        KeywordListDetail detail;
        KeywordListRow first = makeRow("a", 1);
        // The limit of four is applied before apps without an icon are dropped: the first four are
        // u1, one without, u3 and u4. The gap is not filled, so u5 is left out.
        first.appsInRanking = QList<CompetitorApp>{app("u1"), app(std::nullopt), app("u3"), app("u4"), app("u5")};
        // A row without any ranking apps adds nothing and doesn't end the walk, so v1 from the row
        // after it is still collected.
        KeywordListRow none = makeRow("b", 1);
        KeywordListRow second = makeRow("c", 1);
        second.appsInRanking = QList<CompetitorApp>{app("v1")};
        detail.keywords = {first, none, second};
        QCOMPARE(KeywordListDetailViewModel::iconWarmUpUrls(detail), (QStringList{"u1", "u3", "u4", "v1"}));
    }

    // ---- the sync step ----------------------------------------------------------------------

    void syncStepSavesTheListsUnlessThePassStopped_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("running pass") << false;
        QTest::newRow("stopped pass") << true;
    }
    void syncStepSavesTheListsUnlessThePassStopped()
    {
        QFETCH(bool, stop);
        ListsEnv env;
        env.makeList(QStringLiteral("Synced"), QStringLiteral("a"));
        const QString key = QLatin1String(KeywordListsViewModel::cacheKey);
        // Lets any write still under way finish first, so that it can't bring the file back after
        // it is removed. From then on, a file under this key has come from the sync step.
        waitForCacheWritesForTesting();
        removeCacheFile(key);
        // The pass and the test share this token, which lets the test stop a pass that has already
        // started.
        auto token = std::make_shared<SyncCancelToken>();
        auto pass = std::make_shared<SyncPass>(env.client, env.auth, token);
        // A QCoro task starts running when it is called, so the step is already under way when the
        // token is cancelled. It has to look at the token again before it saves.
        QCoro::Task<void> step = syncKeywordLists(pass);
        if (stop)
            token->cancel();
        testsupport::run(std::move(step));
        // The absence of a file proves something only when no write is left that could still
        // create it.
        waitForCacheWritesForTesting();
        const auto saved = readCachedResponse<KeywordListsResponse>(key);
        QCOMPARE(saved.has_value(), !stop);
        if (saved)
            QCOMPARE(saved->lists.first().name, QStringLiteral("Synced"));
    }
};


// The stores need an event loop but no windows, so this main function creates a plain
// QCoreApplication.
QTEST_GUILESS_MAIN(TestStores)
#include "tst_stores.moc"
