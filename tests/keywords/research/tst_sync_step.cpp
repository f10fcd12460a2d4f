// The keywords context step of the background sync: it stores the answer, and a pass stopped
// while its request is out (sign-out) leaves the cache alone.
#include "keywords/research/ResearchTestKit.h"

#include "app/SyncClock.h"
#include "app/SyncManager.h"
#include "keywords/research/ResearchSection.h"

#include <QFile>
#include <QTest>

class TestSyncStep : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_research_sync_step"));
    }

    void contextIsCachedUnlessThePassStopped_data()
    {
        QTest::addColumn<bool>("stopWhileRequesting");
        QTest::addColumn<bool>("cached");
        QTest::newRow("running pass") << false << true;
        QTest::newRow("stopped pass") << true << false;
    }

    void contextIsCachedUnlessThePassStopped()
    {
        QFETCH(bool, stopWhileRequesting);
        QFETCH(bool, cached);
        ResearchEnv env;
        const QString key = QLatin1String(KeywordResearchViewModel::contextCacheKey);
        removeCacheFile(key);

        auto token = std::make_shared<SyncCancelToken>();
        auto pass = std::make_shared<SyncPass>(env.client, env.auth, token);
        QCoro::Task<void> step = syncKeywordContext(pass);
        // The request is out; signing out now stops the pass before the answer comes back.
        if (stopWhileRequesting)
            token->cancel();
        testsupport::run(std::move(step));
        waitForCacheWritesForTesting();

        QCOMPARE(QFile::exists(cacheFileURL(key)), cached);
        QCOMPARE(readCachedResponse<KeywordResearchContext>(key).has_value(), cached);
    }
};

QTEST_GUILESS_MAIN(TestSyncStep)
#include "tst_sync_step.moc"
