// The tracked apps' sync steps against the stand-in server: the apps index saved as the array
// form, each app's page saved to the cache and written to the history in turn, an app the
// server no longer has skipped, and a stopped pass writing nothing more.
#include "apps/AppsTestKit.h"
#include "history/HistoryWriter.h"
#include "history/TrackedAppsSync.h"
#include "app/SyncClock.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

class TestTrackedAppsSync : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_tracked_apps_sync"));
    }

    void savesTheIndexAndEveryPage()
    {
        AppsEnv env;
        {
            std::lock_guard guard(env.api().lock());
            env.api().setSetting(QStringLiteral("appdetail.pending_ms"), QStringLiteral("0"));  // ranks checked at once
        }
        const qint64 a = env.trackOnServer(QStringLiteral("1500007919"), QStringLiteral("us"), {QStringLiteral("notes"), QStringLiteral("todo")});
        const qint64 b = env.trackOnServer(QStringLiteral("1500031676"), QStringLiteral("gb"));
        HistoryWriter writer(HistoryStore::Options{env.dir.filePath(QStringLiteral("data")), QString(), {}});

        auto pass = std::make_shared<SyncPass>(env.client, env.auth, std::make_shared<SyncCancelToken>());
        testsupport::run(syncAppsIndex(pass));
        // The server forgets app b between the two steps: its page is skipped, a's still comes.
        TrackedAppListItem gone;
        gone.id = b;
        testsupport::run(env.model->remove(gone));
        testsupport::run(syncAppDetails(pass, &writer));
        waitForCacheWritesForTesting();

        QFile index(cacheFileURL(QLatin1String(appsIndexCacheKey)));
        QVERIFY(index.open(QIODevice::ReadOnly));
        QVERIFY(QJsonDocument::fromJson(index.readAll()).isArray());
        QCOMPARE(AppsViewModel::readCachedApps().size(), 2);
        const auto detail = readCachedResponse<AppDetail>(appDetailCacheKey(a));
        QVERIFY(detail);
        QCOMPARE(detail->keywords.size(), 2);
        QVERIFY(!readCachedResponse<AppDetail>(appDetailCacheKey(b)));
        const auto ranks = testsupport::run(writer.rankHistory(a));
        QCOMPARE(ranks.size(), 2);
        QCOMPARE(testsupport::run(writer.ratingSeries(a)).size(), 30);
    }

    // A page that comes again the same day exactly as stored is left as it is (its saved copy is
    // not rewritten); a changed page, or one whose saved copy is gone, is stored again.
    void unchangedPageIsNotStoredAgain()
    {
        AppsEnv env;
        {
            std::lock_guard guard(env.api().lock());
            env.api().setSetting(QStringLiteral("appdetail.pending_ms"), QStringLiteral("0"));
        }
        const qint64 a = env.trackOnServer(QStringLiteral("1500007919"), QStringLiteral("us"), {QStringLiteral("notes")});
        HistoryWriter writer(HistoryStore::Options{env.dir.filePath(QStringLiteral("data")), QString(), {}});
        const auto runPass = [&] {
            auto pass = std::make_shared<SyncPass>(env.client, env.auth, std::make_shared<SyncCancelToken>());
            testsupport::run(syncAppsIndex(pass));
            testsupport::run(syncAppDetails(pass, &writer));
            waitForCacheWritesForTesting();
        };
        const QString file = cacheFileURL(appDetailCacheKey(a));
        const auto putMarker = [&] {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("{\"marker\":true}");
        };
        const auto savedCopy = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        runPass();
        QCOMPARE(readCachedResponse<AppDetail>(appDetailCacheKey(a))->keywords.size(), 1);
        putMarker();
        runPass();
        QCOMPARE(savedCopy(), QByteArray("{\"marker\":true}"));  // nothing new: not stored again

        // A new keyword changes the page.
        testsupport::run(ReverseLookupActions::addKeywords({QStringLiteral("planner")}, a, QStringLiteral("us"), &env.client));
        runPass();
        QCOMPARE(readCachedResponse<AppDetail>(appDetailCacheKey(a))->keywords.size(), 2);
        QCOMPARE(testsupport::run(writer.rankHistory(a)).size(), 2);

        // The saved copy was removed: stored again though the page is the same.
        QVERIFY(QFile::remove(file));
        runPass();
        QVERIFY(readCachedResponse<AppDetail>(appDetailCacheKey(a)));
    }

    void stoppedPassWritesNoPage()
    {
        AppsEnv env;
        const qint64 a = env.trackOnServer(QStringLiteral("1500007919"));
        HistoryWriter writer(HistoryStore::Options{env.dir.filePath(QStringLiteral("data")), QString(), {}});
        auto token = std::make_shared<SyncCancelToken>();
        auto pass = std::make_shared<SyncPass>(env.client, env.auth, token);
        testsupport::run(syncAppsIndex(pass));
        token->cancel();
        testsupport::run(syncAppDetails(pass, &writer));
        waitForCacheWritesForTesting();
        QVERIFY(!readCachedResponse<AppDetail>(appDetailCacheKey(a)));
        QVERIFY(testsupport::run(writer.ratingSeries(a)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTrackedAppsSync)
#include "tst_tracked_apps_sync.moc"
