// The keyword history store against the in-process server on a fake clock: the cache, loads and
// their failures, the automatic read (owned ids and the uploader faked), the strict staleness, the
// reload on "listing versions uploaded", and saving notes (including answers for another app).
#include "HistoryTestKit.h"
#include "StoreFixtures.h"

#include <QTest>

using namespace storefixtures;

namespace {
standin::Reply body(const QByteArray &json)
{
    return standin::Reply::json(QJsonDocument::fromJson(json).object());
}
AdminKeyCredentials key()
{
    return {QStringLiteral("issuer"), QStringLiteral("KEY1"), QStringLiteral("-----BEGIN PRIVATE KEY-----")};
}
} // namespace

class TestKeywordHistoryStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_keywords_history_store"));
    }

    void loadsTheServersHistoryAndCachesIt()
    {
        HistoryEnv env;
        const qint64 app = env.addApp(QStringLiteral("123"), true);
        env.addKeyword(app, QStringLiteral("photo"));
        env.addKeyword(app, QStringLiteral("photo editor"));
        env.upload(app, QJsonArray{HistoryEnv::version(QStringLiteral("a"), QStringLiteral("1.0"), QStringLiteral("REPLACED_WITH_NEW_VERSION"),
                                                       QStringLiteral("2025-01-01"), {{QStringLiteral("en-US"), QStringLiteral("photo,collage")}}),
                                   HistoryEnv::version(QStringLiteral("b"), QStringLiteral("1.1"), QStringLiteral("READY_FOR_SALE"),
                                                       QStringLiteral("2025-03-01"), {{QStringLiteral("en-US"), QStringLiteral("photo,editor")}}),
                                   HistoryEnv::version(QStringLiteral("c"), QStringLiteral("1.2"), QStringLiteral("PREPARE_FOR_SUBMISSION"),
                                                       QStringLiteral("2025-05-01"), {{QStringLiteral("en-US"), QStringLiteral("photo,collage")}})});
        KeywordHistoryStore store(std::nullopt, env.deps());
        QVERIFY(!store.isVisible(false));
        QVERIFY(store.isVisible(true));
        store.configure(app, 123);
        QVERIFY(store.isLoading());
        QVERIFY(env.settle(store));
        QVERIFY(store.hasLoaded());
        const KeywordHistory h = *store.history();
        QCOMPARE(h.status, QStringLiteral("ready"));
        QCOMPARE(h.versions.size(), 3);
        QCOMPARE(h.versions[0].version, QStringLiteral("1.2"));  // newest first
        QVERIFY(h.versions[0].pending);
        QVERIFY(h.versions[1].live);
        const KeywordHistoryEntry newest = h.versions[0].locales.value(QStringLiteral("en-US"));
        QCOMPARE(newest.readded, QList<QString>{QStringLiteral("collage")});
        // 1.1 added "editor" and removed "collage": of the tracked keywords only those holding one
        // of those words are affected.
        const KeywordHistoryEntry released = h.versions[1].locales.value(QStringLiteral("en-US"));
        QCOMPARE(released.affectedTotal, 1);
        QCOMPARE(released.affected.size(), 1);
        QCOMPARE(released.affected.first().term, QStringLiteral("photo editor"));
        const QList<KeywordHistoryTerm> terms = h.terms.value(QStringLiteral("en-US"));
        QCOMPARE(terms.size(), 3);
        QCOMPARE(terms[1].term, QStringLiteral("collage"));
        QCOMPARE(terms[1].stints, 2);
        QVERIFY(!terms[1].live);
        waitForCacheWritesForTesting();
        const auto cached = readCachedResponse<KeywordHistoryResponse>(KeywordHistoryStore::cacheKey(app));
        QVERIFY(cached && cached->history == store.history());
    }

    void answersWithoutAHistory()
    {
        HistoryEnv env;
        const qint64 owned = env.addApp(QStringLiteral("5"), true);
        const qint64 other = env.addApp(QStringLiteral("6"), false);
        KeywordHistoryStore a(std::nullopt, env.deps());
        a.configure(owned, 5);
        QVERIFY(env.settle(a));
        QVERIFY(a.history()->isPending());
        KeywordHistoryStore b(std::nullopt, env.deps());
        b.configure(other, 6);
        QVERIFY(env.settle(b));
        QVERIFY(!b.history());
        QVERIFY(b.serverHasNone());
        QVERIFY(b.hasLoaded());
    }

    void cacheIsShownAtOnceAndFailuresKeepIt()
    {
        HistoryEnv env;
        const qint64 app = env.addApp(QStringLiteral("7"), false);
        cachedetail::scheduleWrite(cacheFileURL(KeywordHistoryStore::cacheKey(app)), [] { return cachedHistory; });
        waitForCacheWritesForTesting();
        env.force(QStringLiteral("GET"), QStringLiteral("apps/%1/keyword-history").arg(app), standin::Reply::error(500, QStringLiteral("Boom")));
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(app, 7);
        QCOMPARE(store.history()->versions.first().version, QStringLiteral("0.9"));
        QVERIFY(env.settle(store));
        QVERIFY(store.hasLoaded());
        QVERIFY(store.history());  // kept
        QVERIFY(!store.readError());

        KeywordHistoryStore second(std::nullopt, env.deps());
        env.force(QStringLiteral("GET"), QStringLiteral("apps/%1/keyword-history").arg(app), standin::Reply::error(404, QStringLiteral("Gone")));
        second.configure(app, 7);
        QVERIFY(second.history());
        QVERIFY(env.settle(second));
        QVERIFY(!second.history());  // not found clears the cached copy
    }

    void emptyCacheStillLoads()
    {
        HistoryEnv env;
        const qint64 app = env.addApp(QStringLiteral("8"), false);
        cachedetail::scheduleWrite(cacheFileURL(KeywordHistoryStore::cacheKey(app)), [] { return QByteArray("{}"); });
        waitForCacheWritesForTesting();
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(app, 8);
        QVERIFY(!store.history());
        QVERIFY(store.isLoading());
        QVERIFY(env.settle(store));
        QVERIFY(store.hasLoaded());
    }

    void configureKeepsTheBindingForTheSameApp()
    {
        HistoryEnv env;
        const qint64 app = env.addApp(QStringLiteral("9"), true);
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(app, 9);
        store.configure(app, 10);  // while loading: no second load, the new App Store id kept
        QCOMPARE(store.itunesId(), 10);
        QVERIFY(env.settle(store));
        const auto before = store.history();
        store.configure(app, 11);
        QVERIFY(!store.isLoading());
        QCOMPARE(store.history(), before);
    }

    // A second app configured while the first app's load runs gets its own cache and load.
    void configureForAnotherAppWhileLoading()
    {
        HistoryEnv env;
        const qint64 first = env.addApp(QStringLiteral("21"), true);
        const qint64 second = env.addApp(QStringLiteral("22"), false);
        cachedetail::scheduleWrite(cacheFileURL(KeywordHistoryStore::cacheKey(second)), [] { return cachedHistory; });
        waitForCacheWritesForTesting();
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(first, 21);
        QVERIFY(store.isLoading());
        store.configure(second, 22);
        QVERIFY(store.history());  // the second app's cache, at once
        QVERIFY(env.settle(store));
        QVERIFY(store.hasLoaded());
        QCOMPARE(store.appId(), second);
        QVERIFY(!store.history());  // the second app's own answer ({}), not the first app's pending one
        QVERIFY(store.serverHasNone());
    }

    void automaticRead_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<int>("uploads");
        QTest::newRow("ready with access is never read") << readyWithAccess << true << 0;
        QTest::newRow("11 hours old is fresh") << readyNoAccess11h << true << 0;
        QTest::newRow("13 hours old is read") << readyNoAccess13h << true << 1;
        QTest::newRow("13 hours old, not owned") << readyNoAccess13h << false << 0;
        QTest::newRow("fractional seconds count as stale") << readyFractional << true << 1;
        QTest::newRow("pending is read at once") << pending << false << 1;
    }
    void automaticRead()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, owned);
        QFETCH(int, uploads);
        HistoryEnv env;
        env.credentials = key();
        env.ownedIds = owned ? QSet<QString>{QStringLiteral("31")} : QSet<QString>{QStringLiteral("99")};
        env.uploadAnswer = 0;
        const qint64 app = env.addApp(QStringLiteral("31"), false);
        env.force(QStringLiteral("GET"), QStringLiteral("apps/%1/keyword-history").arg(app), body(answer));
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(app, 31);
        QVERIFY(env.settle(store));
        QCOMPARE(env.uploads, uploads);
    }

    void serverHasNoneReadsOnceQuietly()
    {
        HistoryEnv env;
        env.credentials = key();
        env.ownedIds = QSet<QString>{QStringLiteral("41")};
        const qint64 app = env.addApp(QStringLiteral("41"), false);
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(app, 41);
        QVERIFY(env.waitUntil([&] { return env.uploads == 1 && !store.isReading() && !store.isLoading(); }));
        QVERIFY(store.didAutoRead());
        QVERIFY(store.history() && store.history()->isReady());  // reloaded after the read
        testsupport::run(store.autoReadIfNeeded());
        QCOMPARE(env.uploads, 1);  // decided once per binding
    }

    void readMessages()
    {
        HistoryEnv env;
        const qint64 app = env.addApp(QStringLiteral("51"), false);
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(app, std::nullopt);
        QVERIFY(env.settle(store));
        testsupport::run(store.readFromAppStoreConnect(false));
        QCOMPARE(store.readError(), QStringLiteral("Add your Admin key in Settings first."));
        env.credentials = key();
        testsupport::run(store.readFromAppStoreConnect(false));
        QCOMPARE(store.readError(), QStringLiteral("This app has no App Store id yet. Refresh it, then try again."));
        store.configure(app, 51);
        env.uploadAnswer = 0;
        testsupport::run(store.readFromAppStoreConnect(false));
        QCOMPARE(store.readError(), QStringLiteral("App Store Connect has no versions for this app yet."));
        env.uploadFailure = QStringLiteral("The network connection was lost.");
        testsupport::run(store.readFromAppStoreConnect(true));
        QVERIFY(!store.readError());  // quiet failures show nothing
        testsupport::run(store.readFromAppStoreConnect(false));
        QVERIFY(store.readError() && !store.readError()->isEmpty());
        QVERIFY(!store.isReading());
    }

    void pendingWithoutAKeyDoesNothing()
    {
        HistoryEnv env;
        const qint64 app = env.addApp(QStringLiteral("61"), true);
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(app, 61);
        QVERIFY(env.settle(store));
        QVERIFY(store.history()->isPending());
        QCOMPARE(env.uploads, 0);
        QVERIFY(!store.readError());
        QVERIFY(!store.didAutoRead());
    }

    void reloadsOnListingVersionsUploaded()
    {
        HistoryEnv env;
        const qint64 app = env.addApp(QStringLiteral("71"), true);
        KeywordHistoryStore store(std::nullopt, env.deps());
        // Before the first answer: ignored.
        ListingVersionsHub::shared().announce(app);
        store.configure(app, 71);
        QVERIFY(env.settle(store));
        QVERIFY(store.history()->isPending());
        env.upload(app, QJsonArray{HistoryEnv::version(QStringLiteral("a"), QStringLiteral("1.0"), QStringLiteral("READY_FOR_SALE"),
                                                       QStringLiteral("2025-01-01"), {{QStringLiteral("en-US"), QStringLiteral("photo")}})});
        ListingVersionsHub::shared().announce(app + 1000);  // another app
        QVERIFY(env.waitForQuietNetwork());
        QVERIFY(store.history()->isPending());
        ListingVersionsHub::shared().announce(app);
        QVERIFY(env.waitUntil([&] { return store.history() && store.history()->isReady(); }));
    }

    void savesNotes()
    {
        HistoryEnv env;
        const qint64 app = env.addApp(QStringLiteral("81"), false);
        env.force(QStringLiteral("GET"), QStringLiteral("apps/%1/keyword-history").arg(app), body(withTerms));
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(app, 81);
        QVERIFY(env.settle(store));
        testsupport::run(store.saveNote(QStringLiteral("en-US"), QStringLiteral("editor"), KeywordVerdict::skip, QStringLiteral("  flat  ")));
        const auto editor = store.history()->terms.value(QStringLiteral("en-US"))[1];
        QCOMPARE(editor.retest, QStringLiteral("skip"));
        QCOMPARE(editor.note, QStringLiteral("flat"));
        // Spaces only and no verdict clear both.
        testsupport::run(store.saveNote(QStringLiteral("en-US"), QStringLiteral("editor"), std::nullopt, QStringLiteral("   ")));
        const auto cleared = store.history()->terms.value(QStringLiteral("en-US"))[1];
        QVERIFY(!cleared.retest && !cleared.note);
        waitForCacheWritesForTesting();
        QCOMPARE(readCachedResponse<KeywordHistoryResponse>(KeywordHistoryStore::cacheKey(app))->history, store.history());

        // A note over 500 characters fails and changes nothing.
        const auto before = store.history();
        QVERIFY_THROWS_EXCEPTION(APIError, testsupport::run(store.saveNote(QStringLiteral("en-US"), QStringLiteral("photo"),
                                                                          std::nullopt, QString(501, QLatin1Char('x')))));
        QCOMPARE(store.history(), before);
    }

    // A note answer that arrives after the store moved to another app stays out of that app's history and cache.
    void noteAnswerForAnotherAppIsDropped()
    {
        HistoryEnv env;
        const qint64 first = env.addApp(QStringLiteral("91"), false);
        const qint64 second = env.addApp(QStringLiteral("92"), false);
        env.force(QStringLiteral("GET"), QStringLiteral("apps/%1/keyword-history").arg(first), body(withTerms));
        env.force(QStringLiteral("GET"), QStringLiteral("apps/%1/keyword-history").arg(second), body(withTerms));
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(first, 91);
        QVERIFY(env.settle(store));
        auto save = store.saveNote(QStringLiteral("en-US"), QStringLiteral("photo"), KeywordVerdict::retest, QStringLiteral("first app"));
        store.configure(second, 92);
        QVERIFY(env.settle(store));
        testsupport::run(std::move(save));
        QVERIFY(!store.history()->terms.value(QStringLiteral("en-US"))[0].note);
        waitForCacheWritesForTesting();
        const auto cached = readCachedResponse<KeywordHistoryResponse>(KeywordHistoryStore::cacheKey(second));
        QVERIFY(cached && !cached->history->terms.value(QStringLiteral("en-US"))[0].note);
    }

    void unauthorizedSignsOut()
    {
        HistoryEnv env;
        const qint64 app = env.addApp(QStringLiteral("95"), false);
        env.force(QStringLiteral("GET"), QStringLiteral("apps/%1/keyword-history").arg(app), standin::Reply::error(401, QStringLiteral("Unauthenticated.")));
        KeywordHistoryStore store(std::nullopt, env.deps());
        store.configure(app, 95);
        QVERIFY(env.settle(store));
        QVERIFY(!store.hasLoaded());
        QVERIFY(env.auth.state().kind() == AuthStore::State::Kind::loggedOut);
    }

    void staleness_data()
    {
        QTest::addColumn<std::optional<QString>>("syncedAt");
        QTest::addColumn<bool>("stale");
        using S = std::optional<QString>;
        QTest::newRow("absent") << S() << true;
        QTest::newRow("fresh") << S(QStringLiteral("2026-01-05T08:00:00Z")) << false;
        QTest::newRow("offset") << S(QStringLiteral("2026-01-05T10:00:00+02:00")) << false;
        QTest::newRow("fraction") << S(QStringLiteral("2026-01-05T08:00:00.1Z")) << true;
        QTest::newRow("no zone") << S(QStringLiteral("2026-01-05T08:00:00")) << true;
        QTest::newRow("date only") << S(QStringLiteral("2026-01-05")) << true;
        QTest::newRow("exactly 12 hours") << S(QStringLiteral("2026-01-04T21:00:00Z")) << false;
        QTest::newRow("12 hours and a second") << S(QStringLiteral("2026-01-04T20:59:59Z")) << true;
    }
    void staleness()
    {
        QFETCH(std::optional<QString>, syncedAt);
        QFETCH(bool, stale);
        QCOMPARE(KeywordHistoryStore::isStale(syncedAt, QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC)), stale);
    }
};

QTEST_GUILESS_MAIN(TestKeywordHistoryStore)
#include "tst_store.moc"
