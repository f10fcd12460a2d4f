// The Settings model's integrations: loaded from the backend with a saved copy for offline
// starts, and the read-only key's disconnect, which clears both.
#include "../appstoreconnect/AscTestKit.h"
#include "account/SettingsViewModel.h"
#include "service/APIError.h"
#include "service/ResponseCache.h"

#include <QTemporaryDir>
#include <QTest>

using testsupport::run;

class TestSettingsViewModel : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { setCacheFolderForTesting(m_dir.filePath(QStringLiteral("cache"))); }

    void loadsAndKeepsASavedCopy()
    {
        AscEnv env;
        SettingsViewModel model(env.client);
        run(model.load());
        QVERIFY(model.integrations());
        QVERIFY(!model.integrations()->connection);
        env.connectReadOnlyKey();
        run(model.load());
        QVERIFY(model.integrations() && model.integrations()->connection);
        QCOMPARE(model.integrations()->connection->issuerId, std::optional<QString>(env.makeKey().issuerId));
        waitForCacheWritesForTesting();

        // Offline (nothing listens): the saved copy shows, with no error text.
        InMemoryKeychain keychain;
        keychain.write(QStringLiteral("token"), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        APIClient offlineClient(QStringLiteral("http://127.0.0.1:9"), &keychain);
        SettingsViewModel offline(offlineClient);
        run(offline.load());
        QVERIFY(offline.isOffline());
        QCOMPARE(offline.errorMessage(), std::nullopt);
        QCOMPARE(offline.integrations(), model.integrations());
    }

    void disconnectClearsTheIntegrations()
    {
        AscEnv env;
        env.connectReadOnlyKey();
        SettingsViewModel model(env.client);
        run(model.load());
        QVERIFY(model.integrations()->connection);
        run(model.disconnectIntegration());
        QCOMPARE(model.integrations(), std::nullopt);
        waitForCacheWritesForTesting();
        const auto saved = readCachedResponse<std::optional<IntegrationsResponse>>(QLatin1String(SettingsViewModel::integrationsCacheKey));
        QVERIFY(saved.has_value());  // the saved copy is rewritten as absent, not left behind
        QCOMPARE(*saved, std::nullopt);
        QVERIFY(!env.query(QStringLiteral("SELECT user_id FROM asc_connections")).size());
    }

    void anAnswerThatDoesNotDecodeIsAnError()
    {
        AscEnv env;
        env.connectReadOnlyKey();
        SettingsViewModel model(env.client);
        run(model.load());
        env.force(QStringLiteral("DELETE"), QStringLiteral("/api/v1/settings/integrations"),
                  standin::Reply::html(QByteArrayLiteral("<html>maintenance</html>")));
        try {
            run(model.disconnectIntegration());
            QFAIL("an undecodable answer was taken as success");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::decoding);
        }
        QVERIFY(model.integrations() && model.integrations()->connection);
    }
};

QTEST_GUILESS_MAIN(TestSettingsViewModel)
#include "tst_settings_view_model.moc"
