// The app page's view model against the in-process stand-in server on a fake poll clock:
// loading with its saved copy, offline and sign-out paths, the local history merge, the poll
// loop's stop rules, the device switch, the changes and the keyword sync.
#include "AppDetailTestKit.h"

#include <QtTest>

using testsupport::run;

namespace {
// Every point gets the same date, so tests can tell points apart by order and position alone. A
// nullopt in `history` stands for a day on which the app did not rank.
TrackedKeywordRow keyword(qint64 id, QList<std::optional<int>> history)
{
    TrackedKeywordRow k;
    k.id = id;
    k.term = QStringLiteral("k") + QString::number(id);
    for (const auto &p : history)
        k.history.append(RankPoint{p, QStringLiteral("2026-12-01")});
    return k;
}

// App Store Connect stand-in: a fixed read, or a failure; counts reads.
class FakeAsc final : public AscKeywordSync {
public:
    // The answer hasAdminKey() gives; keywordSync() turns it off first to show that the sync then
    // ends before any read.
    bool key = true;
    // When set, a read throws this text as a ReadError, and the model is expected to show it word
    // for word.
    std::optional<QString> failure;
    // Storefront code to keywords, handed back as the read's result. Left empty, it stands for a
    // listing without keywords.
    QHash<QString, QStringList> seeds;
    int reads = 0;
    // Starts on a platform no test here expects, so the later comparison with mac holds only if a
    // read really passed mac on.
    StorePlatform lastPlatform = StorePlatform::android;
    bool hasAdminKey() const override { return key; }
    QCoro::Task<AscKeywordRead> readKeywordsAndUpload(qint64, qint64, StorePlatform platform) override
    {
        // Counted before the failure check, so a read that throws counts too.
        ++reads;
        lastPlatform = platform;
        if (failure)
            throw ReadError{*failure};
        // The co_return makes this a coroutine, so the ReadError above is kept in the task and
        // surfaces where the caller awaits it, not at the call itself.
        co_return AscKeywordRead{seeds};
    }
};
// One poll: wakes the loop and waits until it sleeps again or has ended.
bool poll(AppDetailEnv &env, AppDetailViewModel &model)
{
    // The clock is fake: a loop sleeps until a test advances it, so the pause costs no real time
    // and the number of polls is exact.
    env.clock.advance(AppDetailViewModel::pollPauseMs);
    // One sleeper means that a single loop has finished its request and waits again; a loop that
    // ended leaves no sleeper, hence the second condition. The result is false if neither happens
    // within 15 seconds.
    return QTest::qWaitFor([&] { return env.clock.sleeperCount() == 1 || !model.isPolling(); }, 15000);
}
} // namespace

// Tests that talk to the server build their own AppDetailEnv, so apps, settings and clock do not
// carry over between them. `run` finishes a coroutine before the next line; a task kept in a
// variable instead is meant to overlap with what follows.
class ViewModelTest : public QObject {
    Q_OBJECT
private slots:
    void loadSavesTheCopyAndReadsHistory()
    {
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Habit Forge"), QStringLiteral("ios"), false, {QStringLiteral("habit"), QStringLiteral("routine")});
        auto model = env.model(id);
        run(model->load());
        QVERIFY(model->detail());
        QCOMPARE(model->detail()->keywords.size(), 2);
        QVERIFY(!model->isLoading());
        QVERIFY(!model->isOffline());
        // The cache is written apart from load(), so the copy can be read back reliably only after
        // the pending writes are done.
        waitForCacheWritesForTesting();
        QVERIFY(model->readSavedCopy());
        // The history save and the read that fills rankHistory() may land after load() has
        // returned, so both are waited for. Two keywords give two entries.
        QTRY_COMPARE(env.history->saves, 1);
        QTRY_COMPARE(model->rankHistory().size(), 2);
    }

    void savedCopyShownWhenOfflineAndNoneWithoutOne()
    {
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Offline App"), QStringLiteral("ios"), false, {QStringLiteral("notes")});
        {
            // This model goes away with the block, so the detail shown later can come only from
            // the saved copy and not from memory.
            auto first = env.model(id);
            run(first->load());
            waitForCacheWritesForTesting();
        }
        // Tracked while the server still answers but not loaded, so this app has no saved copy. It
        // must come before the stop below.
        const qint64 other = env.trackApp(QStringLiteral("Never Loaded"));
        env.server.stop();
        auto model = env.model(id);
        run(model->load());
        QVERIFY(model->isOffline());
        QVERIFY(model->detail());
        QCOMPARE(model->detail()->trackedApp.name, QStringLiteral("Offline App"));
        // Being offline is a state of its own and sets no error text, even though the request
        // failed.
        QVERIFY(!model->errorMessage());

        auto fresh = env.model(other);
        run(fresh->load());
        QVERIFY(fresh->isOffline());
        QVERIFY(!fresh->detail());
    }

    // The server is up but knows no app with this id. An answered failure must set the error text
    // and must not be mistaken for being offline.
    void otherFailureShowsTheError()
    {
        AppDetailEnv env;
        auto model = env.model(999999);
        run(model->load());
        QVERIFY(model->errorMessage());
        QVERIFY(!model->detail());
        QVERIFY(!model->isOffline());
    }

    void unauthorizedSignsOutOnlyFromLoad()
    {
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Signed Out"));
        auto model = env.model(id);
        run(model->load());
        QVERIFY(model->detail());
        // Replaces the valid token, so requests from here on are refused. The first load has to
        // come before this, or there would be no payload whose survival could be checked at the
        // end.
        env.keychain.write(QStringLiteral("not-a-token"), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        run(model->refresh());
        QVERIFY(model->errorMessage());                               // a change shows the error's text
        QVERIFY(env.keychain.contains(QStringLiteral("api_token")));  // and does not sign out
        run(model->load());
        // Signing out may finish after load() returns, so the token's removal is waited for.
        QTRY_VERIFY(!env.keychain.contains(QStringLiteral("api_token")));
        QVERIFY(model->detail());  // the payload stays
    }

    void rankHistoryMerge_data()
    {
        QTest::addColumn<QList<int>>("local");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("two local points win") << QList<int>{7, 5} << QList<int>{7, 5};
        QTest::newRow("one local point falls back to the server's history") << QList<int>{7} << QList<int>{12, 9};
        // With no local points, or just one, the server's history is used: 12, unranked, 9 becomes
        // {12, 9}, because a day without a rank is dropped.
        QTest::newRow("no local points") << QList<int>{} << QList<int>{12, 9};
    }
    void rankHistoryMerge()
    {
        QFETCH(QList<int>, local);
        QFETCH(QList<int>, expected);
        QHash<qint64, QList<int>> stored;
        // The row without local points leaves the keyword out of the map altogether, so it covers
        // a missing entry, not an empty list.
        if (!local.isEmpty())
            stored.insert(1, local);
        const auto merged = AppDetailViewModel::mergedRankHistory({keyword(1, {12, std::nullopt, 9})}, stored);
        QCOMPARE(merged.value(1), expected);
        // Only unranked server points and nothing local: an empty entry.
        const auto empty = AppDetailViewModel::mergedRankHistory({keyword(2, {std::nullopt})}, {});
        // value() would give an empty list for a missing key as well, so contains() is what proves
        // that the entry exists.
        QVERIFY(empty.contains(2));
        QVERIFY(empty.value(2).isEmpty());
    }

    void iconPrefetchTakesFourAppsPerKeyword()
    {
        AppDetail d;
        TrackedKeywordRow k = keyword(1, {});
        QList<CompetitorApp> apps;
        for (int i = 0; i < 7; ++i) {
            CompetitorApp a;
            a.iconUrl = QStringLiteral("https://x.test/%1.png").arg(i);
            apps.append(a);
        }
        // The limit of four counts apps, not icons: apps 0 to 3 are taken, app 1 has no address
        // and falls out, and app 4 does not move up. That leaves 0, 2 and 3, followed by the
        // competitor's icon and the app's own.
        apps[1].iconUrl.reset();
        k.appsInRanking = apps;
        d.keywords = {k};
        CompetitorRow c;
        c.iconUrl = QStringLiteral("https://x.test/c.png");
        d.competitors = {c};
        d.trackedApp.iconUrl = QStringLiteral("https://x.test/self.png");
        QCOMPARE(AppDetailViewModel::iconAddresses(d),
                 (QStringList{QStringLiteral("https://x.test/0.png"), QStringLiteral("https://x.test/2.png"), QStringLiteral("https://x.test/3.png"),
                              QStringLiteral("https://x.test/c.png"), QStringLiteral("https://x.test/self.png")}));
    }

    void pendingKeywordsArePolledUntilChecked()
    {
        // A minute until a keyword's check lands keeps it pending through the first polls, which
        // take far less real time.
        AppDetailEnv env(/*pendingMs*/ 60000);
        const qint64 id = env.trackApp(QStringLiteral("Pending"), QStringLiteral("ios"), false, {QStringLiteral("planner")});
        auto model = env.model(id);
        run(model->load());
        QVERIFY(model->detail()->keywords.first().pending);
        QVERIFY(model->hasPendingWork());
        QVERIFY(model->isPolling());
        // Three polls with the keyword still pending, then the check lands.
        for (int i = 0; i < 3; ++i) {
            // Exactly one sleeper before each poll shows that one loop is running and has come to
            // rest.
            QCOMPARE(env.clock.sleeperCount(), 1);
            QVERIFY(poll(env, *model));
        }
        QVERIFY(model->isPolling());
        env.setSetting(QStringLiteral("appdetail.pending_ms"), QStringLiteral("0"));
        {
            // The server works on the same database, so the change is made under its lock. The
            // inner block releases the lock before the next poll, whose request needs the server.
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("UPDATE tracked_keywords SET due_ms = 0"));
        }
        // This poll brings the checked keyword. With nothing pending any more the loop ends by
        // itself, and no sleeper may stay behind on the clock.
        QVERIFY(poll(env, *model));
        QVERIFY(!model->isPolling());
        QVERIFY(!model->detail()->keywords.first().pending);
        QCOMPARE(env.clock.sleeperCount(), 0);
    }

    void refreshWithNothingPendingPollsThreeTimes()
    {
        AppDetailEnv env(/*pendingMs*/ 0);
        const qint64 id = env.trackApp(QStringLiteral("Quiet"), QStringLiteral("ios"), false, {QStringLiteral("quiet")});
        auto model = env.model(id);
        run(model->load());
        // A load with nothing pending starts no loop; it is the refresh below that starts one,
        // which then runs for three polls although nothing is pending.
        QVERIFY(!model->isPolling());
        run(model->refresh());
        QVERIFY(model->statusMessage());
        QVERIFY(!model->isRefreshing());
        int polls = 0;
        // The cap of 10 makes a loop that does not stop fail the count below instead of hanging
        // the test.
        while (model->isPolling() && polls < 10) {
            QVERIFY(poll(env, *model));
            ++polls;
        }
        QTRY_VERIFY(!model->isPolling());
        QCOMPARE(polls, 3);
    }

    void ownedAppImportRunsOut()
    {
        // An import time of 100,000,000 ms is more than a day, so the keywords of the owned app
        // cannot arrive during the test and the loop has to give up by itself.
        AppDetailEnv env(0, /*importMs*/ 100000000);
        const qint64 id = env.trackApp(QStringLiteral("Mine"), QStringLiteral("ios"), /*owned*/ true);
        auto model = env.model(id);
        run(model->load());
        QVERIFY(model->isAwaitingKeywordImport());
        int polls = 0;
        // The cap has to stay above AppDetailViewModel::maxPolls, or the test would stop polling
        // before the model does.
        while (model->isPolling() && polls < 60) {
            QVERIFY(poll(env, *model));
            ++polls;
        }
        QTRY_VERIFY(!model->isPolling());
        QCOMPARE(polls, AppDetailViewModel::maxPolls);
        // Giving up also ends the waiting state, so the page does not go on announcing an import
        // that it no longer polls for.
        QVERIFY(model->importExhausted());
        QVERIFY(!model->isAwaitingKeywordImport());
    }

    void restartReplacesTheRunningLoopAndClosingEndsIt()
    {
        AppDetailEnv env(60000);
        const qint64 id = env.trackApp(QStringLiteral("Loop"), QStringLiteral("ios"), false, {QStringLiteral("loop")});
        auto model = env.model(id);
        run(model->load());
        QCOMPARE(env.clock.sleeperCount(), 1);
        model->startPolling();
        // The replaced loop is still asleep and learns of its replacement only when it wakes, so
        // for now the clock holds two sleepers.
        QCOMPARE(env.clock.sleeperCount(), 2);
        QVERIFY(poll(env, *model));
        QCOMPARE(env.clock.sleeperCount(), 1);  // the old loop ended without a request
        // The model goes while its loop sleeps. Advancing the clock then wakes that loop, which
        // must end without using the destroyed model or going back to sleep.
        model.reset();
        env.clock.advance(AppDetailViewModel::pollPauseMs);
        QCOMPARE(env.clock.sleeperCount(), 0);
    }

    void deviceSwitch_data()
    {
        QTest::addColumn<QString>("shown");      // the payload's app_store.device, "" for none
        QTest::addColumn<int>("requested");
        QTest::addColumn<bool>("sends");
        QTest::newRow("all while the payload is for all") << "" << int(PerformanceDevice::all) << false;
        QTest::newRow("mac while the payload is for all") << "" << int(PerformanceDevice::mac) << true;
        QTest::newRow("mac while the payload is for mac") << "mac" << int(PerformanceDevice::mac) << false;
        QTest::newRow("all while the payload is for mobile") << "mobile" << int(PerformanceDevice::all) << true;
        // A device name the app does not know counts as all, so asking for all changes nothing and
        // sends no request.
        QTest::newRow("unknown payload device reads as all") << "tv" << int(PerformanceDevice::all) << false;
    }
    void deviceSwitch()
    {
        QFETCH(QString, shown);
        QFETCH(int, requested);
        QFETCH(bool, sends);
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Devices"), QStringLiteral("ios"), true, {QStringLiteral("x")});
        auto model = env.model(id);
        run(model->load());
        AppDetail d = *model->detail();
        // The payload is edited in place of a server answer, so each row starts from a known
        // device; an empty text means that the payload names none.
        d.appStore.device = shown.isEmpty() ? std::nullopt : std::optional<QString>(shown);
        model->setDetail(d);
        run(model->selectDevice(PerformanceDevice(requested)));
        // device() holds a value only after a switch that was sent. Asking for what the payload
        // already shows leaves it unset.
        QCOMPARE(model->device().has_value(), sends);
        QVERIFY(!model->isSwitchingDevice());
        if (sends) {
            // A sent choice of all also goes into the query by its raw value and is not left out,
            // since the payload may be for another device.
            QCOMPARE(model->deviceQuery().value(QStringLiteral("device")), std::optional<QString>(rawValue(PerformanceDevice(requested))));
            QCOMPARE(AppDetailViewModel::payloadDevice(model->detail()), PerformanceDevice(requested));
        }
    }

    void twoQuickSwitchesKeepTheLast()
    {
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Switch"), QStringLiteral("ios"), true, {QStringLiteral("x")});
        auto model = env.model(id);
        run(model->load());
        // Neither task is awaited yet, so the second switch is asked for before the first has been
        // waited for. Awaiting them in order afterwards lets both finish.
        auto mac = model->selectDevice(PerformanceDevice::mac);
        auto mobile = model->selectDevice(PerformanceDevice::mobile);
        run(std::move(mac));
        run(std::move(mobile));
        QCOMPARE(model->device(), std::optional<PerformanceDevice>(PerformanceDevice::mobile));
        // Whichever answer comes last, the payload must belong to the later choice, and the
        // overtaken switch must not leave the switching flag set.
        QCOMPARE(model->detail()->appStore.device, std::optional<QString>(QStringLiteral("mobile")));
        QVERIFY(!model->isSwitchingDevice());
    }

    void addKeywords()
    {
        AppDetailEnv env(60000);
        const qint64 id = env.trackApp(QStringLiteral("Adder"));
        auto model = env.model(id);

        run(model->addKeywords());  // no detail, no country: nothing at all
        QVERIFY(!model->isMutating());
        QVERIFY(!model->statusMessage() && !model->errorMessage());

        run(model->load());
        run(model->addKeywords());  // empty field: nothing
        QCOMPARE(env.keywordCount(id), 0);

        // The field is split at the comma, giving two keywords. It is emptied only once the server
        // has accepted them.
        model->setNewKeywords(QStringLiteral("focus, sleep"));
        run(model->addKeywords());
        QCOMPARE(env.keywordCount(id), 2);
        QCOMPARE(model->newKeywords(), QString());
        QVERIFY(model->statusMessage());
        QCOMPARE(model->detail()->keywords.size(), 2);
        QVERIFY(!model->isMutating());

        // Country and terms passed in are used in place of the app's own country and the field:
        // two more keywords make four.
        run(model->addKeywords(QStringLiteral("de"), QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(env.keywordCount(id), 4);

        model->setNewKeywords(QStringLiteral("kept"));
        // Without a list the terms come from the field. Since the server refuses the storefront,
        // the typed text stays so that the user can try again.
        run(model->addKeywords(QStringLiteral("zz")));  // a storefront the server lacks
        QVERIFY(model->errorMessage());
        QVERIFY(!model->statusMessage());
        QCOMPARE(model->newKeywords(), QStringLiteral("kept"));
    }

    void removals()
    {
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Remover"), QStringLiteral("ios"), false,
                                       {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        auto model = env.model(id);
        run(model->load());
        // This refers into the model's current detail, which a removal may replace. The ids are
        // copied into the argument list before the call runs, and later lines ask the model for
        // its detail again.
        const auto &kw = model->detail()->keywords;
        run(model->removeKeywords({}));
        QCOMPARE(env.keywordCount(id), 3);
        run(model->removeKeywords({kw.at(0).id, kw.at(1).id}));
        QCOMPARE(env.keywordCount(id), 1);
        QCOMPARE(model->detail()->keywords.size(), 1);
        QVERIFY(!model->errorMessage());
        run(model->removeKeyword(model->detail()->keywords.first().id));
        QCOMPARE(env.keywordCount(id), 0);
        // An id the server does not hold ends in an error text, unlike the empty list above, which
        // changes nothing.
        run(model->removeKeyword(424242));
        QVERIFY(model->errorMessage());
    }

    void changeCountry()
    {
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Mover"), QStringLiteral("ios"), false, {QStringLiteral("move")});
        auto model = env.model(id);
        run(model->load());
        // A refused country must leave the shown one at "us", so the page does not name a
        // storefront the server has not switched to.
        run(model->changeCountry(QStringLiteral("xx")));
        QVERIFY(model->errorMessage());
        QCOMPARE(model->detail()->trackedApp.country, QStringLiteral("us"));
        run(model->changeCountry(QStringLiteral("de")));
        QVERIFY(!model->errorMessage());
        QVERIFY(model->statusMessage());
        QCOMPARE(model->detail()->trackedApp.country, QStringLiteral("de"));
        QVERIFY(model->isPolling());
    }

    void stopTracking()
    {
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Leaving"));
        auto model = env.model(id);
        run(model->load());
        QVERIFY(run(model->stopTracking()));
        // The result tells whether the server removed the app, so a second call gives false and
        // sets the error text.
        QVERIFY(!run(model->stopTracking()));  // already gone
        QVERIFY(model->errorMessage());
    }

    // A second "Track it" while the Mac listing is being tracked posts nothing: one tracked app.
    void trackingTheMacListingTwiceTracksItOnce()
    {
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Notes"));
        auto model = env.model(id);
        run(model->load());
        // Counts in the server's own database, so a second post would show even if the model hid
        // it. The lock is held for the query alone; keeping it during a request would hold up the
        // server.
        const auto countApps = [&env] {
            std::lock_guard guard(env.api().lock());
            return env.api().db().one(QStringLiteral("SELECT COUNT(*) AS n FROM tracked_apps WHERE user_id = ?"), {env.userId})->value(QStringLiteral("n")).toInt();
        };
        const int before = countApps();
        StoreAppRef ref;
        // The app's own id: an App Store app's Mac listing shares it.
        ref.platform = StorePlatform::mac;
        ref.storeId = model->detail()->trackedApp.storeId.value_or(QString());
        // Kept and not awaited, so the flag can be seen while the request is still open and the
        // second call overlaps with it.
        QCoro::Task<std::optional<qint64>> first = model->trackMacListing(ref);
        QVERIFY(model->isTrackingMacListing());
        QVERIFY(!run(model->trackMacListing(ref)));  // refused at once
        const std::optional<qint64> tracked = run(std::move(first));
        QVERIFY(tracked);
        QCOMPARE(countApps(), before + 1);
        QVERIFY(!model->isTrackingMacListing());
    }

    void competitorBodies()
    {
        auto encoded = [](StorePlatform p, const QString &id) {
            // Encoded with the wire keys, as the server receives it. An App Store id goes out as a
            // number, and text that is no number leaves the body empty; Android sends its id as
            // text, and Mac adds the platform to the number.
            return QString::fromUtf8(json::encode(AppDetailViewModel::competitorBody(p, id), json::Keys::wire));
        };
        QCOMPARE(encoded(StorePlatform::ios, QStringLiteral("123")), QStringLiteral("{\"itunes_id\":123}"));
        QCOMPARE(encoded(StorePlatform::ios, QStringLiteral("abc")), QStringLiteral("{}"));
        QCOMPARE(encoded(StorePlatform::android, QStringLiteral("a.b")), QStringLiteral("{\"platform\":\"android\",\"store_id\":\"a.b\"}"));
        QCOMPARE(encoded(StorePlatform::mac, QStringLiteral("9")), QStringLiteral("{\"itunes_id\":9,\"platform\":\"mac\"}"));
    }

    void searchCompetitorsSkipsAnEmptyQuery()
    {
        AppDetailEnv env;
        const qint64 id = env.trackApp(QStringLiteral("Searcher"));
        auto model = env.model(id);
        QVERIFY(run(model->searchCompetitors(QStringLiteral("x"))).isEmpty());  // no detail
        run(model->load());
        QVERIFY(run(model->searchCompetitors(QString())).isEmpty());
    }

    // The stages run on one model and build on each other: no key, no loaded detail, an empty
    // listing, a failed read and at last a full sync. Moving the load forward would skip the stage
    // without an App Store id.
    void keywordSync()
    {
        AppDetailEnv env;
        auto asc = std::make_shared<FakeAsc>();
        const qint64 id = env.trackApp(QStringLiteral("Synced"), QStringLiteral("mac"));
        auto model = env.model(id, asc);

        asc->key = false;
        run(model->syncKeywordsFromASC());
        QCOMPARE(model->errorMessage(), std::optional<QString>(QStringLiteral("Connect your Admin key in Settings first to sync keywords.")));
        QCOMPARE(asc->reads, 0);

        asc->key = true;
        run(model->syncKeywordsFromASC());  // nothing loaded yet
        QCOMPARE(model->errorMessage(), std::optional<QString>(QStringLiteral("This app has no App Store id yet - hit Refresh, then try again.")));

        run(model->load());
        run(model->syncKeywordsFromASC());  // the listing holds no keyword
        // An empty listing is a result and not a failure, so it sets the status and leaves the
        // error text empty.
        QCOMPARE(model->statusMessage(), std::optional<QString>(QStringLiteral("No keywords found in your App Store Connect localizations.")));
        QVERIFY(!model->errorMessage());
        QCOMPARE(asc->lastPlatform, StorePlatform::mac);
        QCOMPARE(env.keywordCount(id), 0);

        asc->failure = QStringLiteral("Apple rejected the key.");
        run(model->syncKeywordsFromASC());
        QCOMPARE(model->errorMessage(), asc->failure);
        // The flag is cleared after a failure too; otherwise the sync that follows could not be
        // told from one still running.
        QVERIFY(!model->isSyncingKeywords());

        asc->failure.reset();
        asc->seeds = {{QStringLiteral("us"), {QStringLiteral("habit"), QStringLiteral("planner")}}, {QStringLiteral("de"), {QStringLiteral("gewohnheit")}}};
        run(model->syncKeywordsFromASC());
        QVERIFY(model->statusMessage());
        // Two keywords for "us" and one for "de" make three, and the model's own detail must show
        // them without a further load.
        QCOMPARE(env.keywordCount(id), 3);
        QCOMPARE(model->detail()->keywords.size(), 3);
        QVERIFY(!model->isSyncingKeywords());
    }

    void statusTokenCountsEveryStatus()
    {
        AppDetailEnv env;
        // No app with this id is loaded, since showStatus() needs no detail.
        auto model = env.model(1);
        model->showStatus(QStringLiteral("a"));
        // Clearing the status counts as well: the text moves the token to 1 and the clearing to 2.
        model->showStatus(std::nullopt);
        QCOMPARE(model->statusToken(), quint64(2));
        QVERIFY(!model->statusMessage());
        QVERIFY(!model->errorMessage());
    }
};

QTEST_MAIN(ViewModelTest)
#include "tst_view_model.moc"
