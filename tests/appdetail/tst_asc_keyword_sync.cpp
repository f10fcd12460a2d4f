// The page's keyword sync wired to App Store Connect: the read goes to the stand-in's App Store
// Connect with the stored Admin key, and the live texts and listing versions reach the backend in
// the background; without a key nothing is read.
#include "appdetail/AppDetailServices.h"
#include "appstoreconnect/AscTestKit.h"

#include <QJsonArray>
#include <QTest>

using testsupport::run;

namespace {

// The first App Store app of the stand-in's App Store Connect account.
constexpr qint64 firstAppId = 1480000000LL + 7919LL;

// Tracks the account's first app as an owned app on the backend (with the read-only key connected
// that an import needs); its backend id.
qint64 seedOwnedApp(AscEnv &env)
{
    env.connectReadOnlyKey();
    const QJsonArray apps{QJsonObject{{QStringLiteral("itunes_id"), firstAppId}, {QStringLiteral("platform"), QStringLiteral("ios")}}};
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("country"), QStringLiteral("us")}, {QStringLiteral("apps"), apps}}).toJson();
    run(env.client.request(QStringLiteral("apps/sync-owned"), HTTPMethod::post, {}, body));
    return env.query(QStringLiteral("SELECT id FROM tracked_apps WHERE owned = 1 ORDER BY id")).first().value(QStringLiteral("id")).toLongLong();
}

} // namespace

class TestAscKeywordSync : public QObject {
    Q_OBJECT
private slots:
    void readsTheSeedsAndUploadsInTheBackground()
    {
        AscEnv env(1);
        const qint64 tracked = seedOwnedApp(env);
        testsupport::run(env.keys.save(env.makeKey()));
        const auto sync = AscKeywordSync::withAdminKey(env.client, env.keys);
        QVERIFY(sync->hasAdminKey());
        const AscKeywordRead read = run(sync->readKeywordsAndUpload(tracked, firstAppId, StorePlatform::ios));
        QVERIFY(!read.seedKeywordsByCountry.isEmpty());
        for (const QStringList &seeds : read.seedKeywordsByCountry)
            QVERIFY(!seeds.isEmpty() && seeds.size() <= 100);
        // The uploads go on by themselves after the read has answered.
        QTRY_VERIFY(!env.query(QStringLiteral("SELECT app_id FROM live_listings WHERE app_id = ?"), {tracked}).isEmpty());
        QTRY_VERIFY(!env.query(QStringLiteral("SELECT app_id FROM listing_versions WHERE app_id = ?"), {tracked}).isEmpty());
    }

    void withoutAnAdminKeyNothingIsRead()
    {
        AscEnv env(1);
        const auto sync = AscKeywordSync::withAdminKey(env.client, env.keys);
        QVERIFY(!sync->hasAdminKey());
        QString message;
        try {
            run(sync->readKeywordsAndUpload(1, firstAppId, StorePlatform::ios));
        } catch (const AscKeywordSync::ReadError &e) {
            message = e.message;
        }
        QCOMPARE(message, QStringLiteral("Connect your Admin key in Settings first to sync keywords."));
        QVERIFY(env.ascRequests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAscKeywordSync)
#include "tst_asc_keyword_sync.moc"
