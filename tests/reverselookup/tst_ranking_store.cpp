// The ranking store against the in-process server on a fake clock: skipped and forced shows, the
// seed and the unavailable rule, stale answers, the deepening poll (7 s, at most 10 passes), deepen
// bodies and failures, and a deepen answer that arrives after the request changed.
#include "ReverseFixtures.h"
#include "ReverseTestKit.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <mutex>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

using namespace reversefixtures;

namespace {
ReverseLookupApp seedApp(const QString &storeId)
{
    ReverseLookupApp a;
    a.name = QStringLiteral("Seed");
    a.storeId = storeId;
    a.platform = StorePlatform::ios;
    return a;
}
} // namespace

class TestRankingStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_reverselookup_ranking_store"));
    }

    void looksUpAnAppAndSkipsARepeat()
    {
        ReverseEnv env;
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        const auto request = ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("1500087109")}, QStringLiteral("us"));
        testsupport::run(store.show(request, false, seedApp(QStringLiteral("1500087109"))));
        QVERIFY(store.ranking());
        QVERIFY(store.selectedAppStatus() == ReverseLookupAppStatus::found);
        QVERIFY(store.selectedApp()->name != QStringLiteral("Seed"));
        QVERIFY(!store.ranking()->rows.isEmpty());
        QCOMPARE(store.ranking()->country, QStringLiteral("us"));
        // A repeat of the loaded request changes nothing (the forced failure is never asked for).
        env.force(QStringLiteral("GET"), QStringLiteral("reverse-lookup"), standin::Reply::error(500, QStringLiteral("Boom")));
        testsupport::run(store.show(request));
        QVERIFY(!store.errorMessage());
        // Forced: reloads, keeping the ranking on screen, and shows the failure.
        const auto before = store.ranking();
        testsupport::run(store.show(request, true));
        QCOMPARE(store.errorMessage(), QStringLiteral("Boom"));
        QCOMPARE(store.ranking(), before);
        // After a failure without a ranking, a repeat reloads.
        ReverseRankingStore fresh(&env.client, &env.auth, &env.clock);
        env.force(QStringLiteral("GET"), QStringLiteral("reverse-lookup"), standin::Reply::error(500, QStringLiteral("Boom")));
        testsupport::run(fresh.show(request));
        QVERIFY(!fresh.ranking());
        testsupport::run(fresh.show(request));
        QVERIFY(fresh.ranking());
        QVERIFY(!fresh.errorMessage());
    }

    void seedAndStatuses()
    {
        ReverseEnv env;
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        const auto request = ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("42")}, QStringLiteral("us"));
        env.forceJson(QStringLiteral("GET"), QStringLiteral("reverse-lookup"), lookupUnavailable);
        auto task = store.show(request, false, seedApp(QStringLiteral("42")));
        QCOMPARE(store.selectedApp()->name, QStringLiteral("Seed"));  // at once
        testsupport::run(std::move(task));
        QCOMPARE(store.selectedApp()->name, QStringLiteral("Seed"));  // unavailable keeps the same app
        env.forceJson(QStringLiteral("GET"), QStringLiteral("reverse-lookup"), lookupNotFound);
        testsupport::run(store.show(request, true));
        QVERIFY(!store.selectedApp());
        env.forceJson(QStringLiteral("GET"), QStringLiteral("reverse-lookup"), lookupFoundNoApp);
        testsupport::run(store.show(request, true));
        QVERIFY(!store.selectedApp());
        QVERIFY(store.selectedAppStatus() == ReverseLookupAppStatus::found);
        // The stand-in's own rules by store id.
        testsupport::run(store.show(ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("10000")}, QStringLiteral("us"))));
        QVERIFY(store.selectedAppStatus() == ReverseLookupAppStatus::notFound);
        testsupport::run(store.show(ReverseRankingRequest::lookup({StorePlatform::android, QStringLiteral("com.x.app9999")}, QStringLiteral("us"))));
        QVERIFY(store.selectedAppStatus() == ReverseLookupAppStatus::unavailable);
    }

    void staleAnswersAreDropped()
    {
        ReverseEnv env;
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        auto first = store.show(ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("111")}, QStringLiteral("us")));
        store.clear();
        testsupport::run(std::move(first));
        QVERIFY(!store.ranking());
        QVERIFY(!store.request());
        auto a = store.show(ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("111")}, QStringLiteral("us")));
        auto b = store.show(ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("111")}, QStringLiteral("gb")));
        testsupport::run(std::move(a));
        testsupport::run(std::move(b));
        QCOMPARE(store.ranking()->country, QStringLiteral("gb"));
    }

    void trackedAppRequests()
    {
        ReverseEnv env;
        const qint64 odd = env.addApp(QStringLiteral("555"));
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        testsupport::run(store.show(ReverseRankingRequest::trackedApp(odd, std::nullopt, std::nullopt)));
        QVERIFY(store.ranking());
        QCOMPARE(store.ranking()->country, QStringLiteral("us"));  // no country item: the app's own
        QCOMPARE(store.ranking()->deepenThreshold, 50);
        QVERIFY(!store.selectedAppStatus());
        testsupport::run(store.show(ReverseRankingRequest::trackedApp(odd, std::nullopt, QStringLiteral("gb"))));
        QCOMPARE(store.ranking()->country, QStringLiteral("gb"));
        // Deepen needs a store reference.
        testsupport::run(store.deepen());
        QVERIFY(!store.isDeepening());
        QVERIFY(!store.ranking()->deepenPending);
    }

    void pollRules_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("polls");
        QTest::newRow("pending below the threshold") << rankingPending40 << true;
        QTest::newRow("at the threshold") << rankingPending50 << false;
        QTest::newRow("not pending") << rankingNotPending << false;
    }
    void pollRules()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, polls);
        ReverseEnv env;
        const qint64 app = env.addApp(QStringLiteral("7"));
        env.forceJson(QStringLiteral("GET"), QStringLiteral("apps/%1/ranking-keywords").arg(app), answer);
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        testsupport::run(store.show(ReverseRankingRequest::trackedApp(app, StoreAppRef{StorePlatform::ios, QStringLiteral("7")}, QStringLiteral("us"))));
        QCOMPARE(store.isPolling(), polls);
        QCOMPARE(env.clock.sleeperCount(), polls ? 1 : 0);
    }

    void pollStopsAfterTenPasses()
    {
        ReverseEnv env;
        const qint64 app = env.addApp(QStringLiteral("8"));
        env.forceJson(QStringLiteral("GET"), QStringLiteral("apps/%1/ranking-keywords").arg(app), rankingPending40, 20);
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        testsupport::run(store.show(ReverseRankingRequest::trackedApp(app, std::nullopt, QStringLiteral("us"))));
        for (int i = 0; i < 12 && store.isPolling(); ++i) {
            env.clock.advance(6999);
            QCOMPARE(env.clock.sleeperCount(), 1);
            env.clock.advance(1);
            QVERIFY(env.waitUntil([&] { return store.pollPasses() == i + 1; }));
        }
        QCOMPARE(store.pollPasses(), 10);
        QVERIFY(!store.isPolling());
        QCOMPARE(env.clock.sleeperCount(), 0);
    }

    void pollEndsWhenTheStoreGoesAway()
    {
        ReverseEnv env;
        const qint64 app = env.addApp(QStringLiteral("9"));
        env.forceJson(QStringLiteral("GET"), QStringLiteral("apps/%1/ranking-keywords").arg(app), rankingPending40);
        auto *store = new ReverseRankingStore(&env.client, &env.auth, &env.clock);
        testsupport::run(store->show(ReverseRankingRequest::trackedApp(app, std::nullopt, QStringLiteral("us"))));
        QCOMPARE(env.clock.sleeperCount(), 1);
        delete store;
        env.clock.advance(7000);
        QCOMPARE(env.clock.sleeperCount(), 0);
    }

    // A reload of the poll that is still on its way when another request is shown ends that
    // poll: only the new request's poll keeps running, and its passes are its own.
    void anotherRequestEndsThePollInFlight()
    {
        ReverseEnv env;
        const qint64 first = env.addApp(QStringLiteral("10"));
        const qint64 second = env.addApp(QStringLiteral("11"));
        env.forceJson(QStringLiteral("GET"), QStringLiteral("apps/%1/ranking-keywords").arg(first), rankingPending40, 5);
        env.forceJson(QStringLiteral("GET"), QStringLiteral("apps/%1/ranking-keywords").arg(second), rankingPending40, 5);
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        testsupport::run(store.show(ReverseRankingRequest::trackedApp(first, std::nullopt, QStringLiteral("us"))));
        QCOMPARE(env.clock.sleeperCount(), 1);
        // The answers to the first app's requests, counted as the client receives them.
        int firstReloadAnswers = 0;
        auto *network = env.client.findChild<QNetworkAccessManager *>();
        QVERIFY(network);
        const QString firstPath = QStringLiteral("/apps/%1/ranking-keywords").arg(first);
        QObject::connect(network, &QNetworkAccessManager::finished, &store, [&](QNetworkReply *reply) {
            if (reply->url().path().endsWith(firstPath))
                ++firstReloadAnswers;
        });
        {
            // The server holds its answers (its handlers run under this lock) until the other
            // request is shown, however quickly it would answer.
            std::unique_lock answersWait(env.api().lock());
            env.clock.advance(7000);  // the first poll's reload is sent; its answer is not read yet
            QCOMPARE(env.clock.sleeperCount(), 0);
            auto showSecond = store.show(ReverseRankingRequest::trackedApp(second, std::nullopt, QStringLiteral("us")));
            answersWait.unlock();
            testsupport::run(std::move(showSecond));
        }
        QVERIFY(env.waitUntil([&] { return firstReloadAnswers == 1; }));  // the first reload's answer arrives
        QCOMPARE(env.clock.sleeperCount(), 1);  // the second request's poll alone
        QCOMPARE(store.pollPasses(), 0);
        QVERIFY(store.isPolling());
        env.clock.advance(7000);
        QVERIFY(env.waitUntil([&] { return store.pollPasses() == 1; }));
        QCOMPARE(env.clock.sleeperCount(), 1);
    }

    void deepenGrowsTheTotal()
    {
        ReverseEnv env;
        env.setSetting(QStringLiteral("reverse_lookup.deepen_ms"), QStringLiteral("1"));
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        // An app the index knows fewer ranking keywords of than the threshold until it deepens
        // (an app that ranks for nothing would stay at none).
        const auto request = ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("1500087109")}, QStringLiteral("gb"));
        testsupport::run(store.show(request));
        const qint64 before = store.ranking()->total;
        QVERIFY(before < 50);
        QVERIFY(!store.ranking()->deepenPending);
        env.setSetting(QStringLiteral("reverse_lookup.deepen_ms"), QStringLiteral("60000"));
        testsupport::run(store.deepen());
        QVERIFY(store.ranking()->deepenPending);
        QVERIFY(store.isPolling());
        env.setSetting(QStringLiteral("reverse_lookup.deepen_ms"), QStringLiteral("1"));
        // Each poll pass sleeps 7 s on the store's clock, then reloads. A reload can still see the
        // coverage pending (an answer computed just before the change above), so the clock moves on
        // pass by pass until the coverage is full.
        bool full = false;
        for (int pass = 0; pass < ReverseRankingStore::maxPollPasses && !full; ++pass) {
            QVERIFY(env.waitUntil([&] { return env.clock.sleeperCount() > 0 || !store.isPolling(); }));
            env.clock.advance(7000);
            full = env.waitUntil([&] { return store.ranking()->total == 50; }, 3000);
        }
        QVERIFY(full);
        QVERIFY(!store.ranking()->deepenPending);
        QVERIFY(env.waitUntil([&] { return !store.isPolling(); }, 20000));
    }

    void deepenBodies()
    {
        using B = ReverseRankingStore::DeepenBody;
        QCOMPARE(json::encode(B::forApp({StorePlatform::ios, QStringLiteral("com.not.number")}, QStringLiteral("us"))),
                 QByteArray("{\"country\":\"us\"}"));
        QCOMPARE(json::encode(B::forApp({StorePlatform::mac, QStringLiteral("12")}, QStringLiteral("gb"))),
                 QByteArray("{\"itunes_id\":12,\"platform\":\"mac\",\"country\":\"gb\"}"));
        QCOMPARE(json::encode(B::forApp({StorePlatform::android, QStringLiteral("com.x")}, QStringLiteral("de"))),
                 QByteArray("{\"platform\":\"android\",\"store_id\":\"com.x\",\"country\":\"de\"}"));
    }

    void deepenFailures()
    {
        ReverseEnv env;
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        testsupport::run(store.show(ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("31")}, QStringLiteral("us"))));
        env.force(QStringLiteral("POST"), QStringLiteral("reverse-lookup/deepen"), standin::Reply::error(401, QStringLiteral("Unauthenticated.")));
        testsupport::run(store.deepen());
        QVERIFY(store.errorMessage());
        QVERIFY(!store.isDeepening());
        // A failed deepen starts no poll and marks nothing as on its way.
        QVERIFY(!store.ranking()->deepenPending);
        QVERIFY(!store.isPolling());
        QCOMPARE(env.clock.sleeperCount(), 0);
        QVERIFY(env.auth.state().kind() != AuthStore::State::Kind::loggedOut);
        env.server.stop();
        testsupport::run(store.deepen());
        QVERIFY(store.isOffline());
        QVERIFY(!store.isDeepening());
    }

    // A deepen answer for an app the store no longer shows is not applied to the new ranking.
    void deepenAnswerForAnotherRequestIsDropped()
    {
        ReverseEnv env;
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        testsupport::run(store.show(ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("41")}, QStringLiteral("us"))));
        auto deepen = store.deepen();
        auto other = store.show(ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("42")}, QStringLiteral("us")));
        testsupport::run(std::move(other));
        testsupport::run(std::move(deepen));
        QVERIFY(!store.ranking()->deepenPending);
        QVERIFY(!store.isPolling());
        QCOMPARE(env.clock.sleeperCount(), 0);
    }

    void offlineKeepsWhatIsShown()
    {
        ReverseEnv env;
        ReverseRankingStore store(&env.client, &env.auth, &env.clock);
        const auto request = ReverseRankingRequest::lookup({StorePlatform::ios, QStringLiteral("51")}, QStringLiteral("us"));
        testsupport::run(store.show(request));
        const auto ranking = store.ranking();
        env.server.stop();
        testsupport::run(store.show(request, true));
        QVERIFY(store.isOffline());
        QCOMPARE(store.ranking(), ranking);
        QVERIFY(!store.errorMessage());
    }
};

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestRankingStore)
#include "tst_ranking_store.moc"
