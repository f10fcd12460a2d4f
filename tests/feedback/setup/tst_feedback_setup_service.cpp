// The live feedback setup service and the store against the in-process stand-in: the whole
// flow from enabling feedback for a tracked app to deleting its inbox, the server's checks, a
// masked webhook saved unchanged, and another account's inbox.
#include "feedback/setup/FeedbackSetupStore.h"
#include "routes/Integrations.h"
#include "service/APIError.h"
#include "support/SignedInEnv.h"

#include <QTest>

using Store = FeedbackSetupStore;

class TestFeedbackSetupService : public QObject {
    Q_OBJECT

private slots:
    void enableConfigureAndDelete()
    {
        SignedInEnv env;
        const qint64 appId = env.addTrackedApp(QStringLiteral("555001"), QStringLiteral("ios"), true);
        {
            // Its App Store Connect team, which confirms the account's own apps.
            std::lock_guard guard(env.api().lock());
            standin::connectAscTeamKey(env.api(), env.userId, QStringLiteral("Team"));
        }
        auto service = std::make_shared<LiveFeedbackSetupService>(env.client);
        QStringList secrets;
        QList<std::optional<qint64>> changes;
        Store store(std::nullopt, service, [](const QString &) {}, [&](const QString &s) { secrets << s; },
                    [&](std::optional<qint64> removed) { changes << removed; }, [] {});
        testsupport::run(store.load());
        QCOMPARE(*store.selection(), Store::Selection::enable());
        QCOMPARE(store.trackable().size(), 1);

        testsupport::run(store.enable(appId));
        const auto inbox = store.selectedInbox();
        QVERIFY(inbox);
        QCOMPARE(inbox->app.name, QStringLiteral("App 555001"));
        QVERIFY(inbox->verified);  // an owned app verifies where App Store Connect is connected
        QCOMPARE(inbox->verificationSource, std::optional<QString>(QStringLiteral("asc")));
        QVERIFY(store.trackable().isEmpty());
        QTRY_VERIFY(store.prompts().contains(inbox->id));
        QVERIFY(store.prompts().value(inbox->id).native.contains(inbox->publicKey));

        // Enabling the same app again answers the existing inbox.
        const auto again = testsupport::run(service->enable(appId));
        QVERIFY(!again.created);
        QCOMPARE(again.inbox.id, inbox->id);

        // Rotation keeps the previous key for the grace period.
        QVERIFY(testsupport::run(store.rotateKey()));
        QCOMPARE(store.selectedInbox()->previousPublicKey, std::optional<QString>(inbox->publicKey));
        QVERIFY(store.selectedInbox()->previousKeyExpiresAt);

        // Pause, mode, review: the server takes them.
        testsupport::run(store.setAccepting(false));
        testsupport::run(store.setMode(FeedbackInboxMode::collect));
        QVERIFY(testsupport::run(store.saveReview(QStringLiteral("  Thanks! Mind leaving a review?  "), true)));
        QCOMPARE(store.selectedInbox()->reviewRequestMessage, std::optional<QString>(QStringLiteral("Thanks! Mind leaving a review?")));
        QVERIFY(!store.selectedInbox()->accepting);
        QCOMPARE(store.selectedInbox()->mode, QStringLiteral("collect"));
        QVERIFY(!testsupport::run(store.saveReview(QString(601, QLatin1Char('x')), true)));
        QVERIFY(store.fieldErrors().contains(QStringLiteral("review_request_message")));

        // Webhooks: a local or plain-http address is refused; the first good one issues the secret once.
        QVERIFY(!testsupport::run(store.saveWebhook(QStringLiteral("https://127.0.0.1/hook"), FeedbackWebhookFormat::json)));
        QVERIFY(store.fieldErrors().contains(QStringLiteral("webhook_url")));
        QVERIFY(!testsupport::run(store.saveWebhook(QStringLiteral("http://hooks.example/a"), FeedbackWebhookFormat::json)));
        QVERIFY(testsupport::run(store.saveWebhook(QStringLiteral("https://failing.example/hook"), FeedbackWebhookFormat::json)));
        QVERIFY(store.selectedOneTime()->webhookSecret && store.selectedOneTime()->webhookSecret->startsWith(QStringLiteral("whsec_")));
        for (int i = 0; i < 5; ++i)
            testsupport::run(store.testWebhook());
        QVERIFY(!store.selectedOneTime()->webhookTest->delivered);
        QVERIFY(store.selectedInbox()->webhook.disabledAt);  // five failures in a row
        // Saving the same address again turns it back on.
        QVERIFY(testsupport::run(store.saveWebhook(QStringLiteral("https://failing.example/hook"), std::nullopt)));
        QVERIFY(!store.selectedInbox()->webhook.disabledAt);

        // Identity secret: returned once, then only its flag.
        QVERIFY(testsupport::run(store.createIdentitySecret()));
        QVERIFY(store.selectedOneTime()->identitySecret);
        QVERIFY(store.selectedInbox()->hasIdentitySecret);
        QTRY_VERIFY(store.prompts().value(inbox->id).nativeIdentity.has_value());

        // Deletion needs the app's name.
        QVERIFY(!testsupport::run(store.deleteInbox(QStringLiteral("Another app"))));
        QVERIFY(store.fieldErrors().contains(QStringLiteral("confirm")));
        QVERIFY(testsupport::run(store.deleteInbox(QStringLiteral("  app 555001 "))));
        QVERIFY(store.inboxes()->isEmpty());
        QCOMPARE(store.notice(), std::optional<QString>(QStringLiteral("Feedback for App 555001 was deleted.")));
        QCOMPARE(changes.last(), std::optional<qint64>(inbox->id));
        QCOMPARE(*store.selection(), Store::Selection::enable());
    }

    void aMaskedWebhookSavedUnchangedKeepsItsAddress()
    {
        SignedInEnv env;
        const qint64 appId = env.addTrackedApp(QStringLiteral("555002"));
        auto service = std::make_shared<LiveFeedbackSetupService>(env.client);
        Store store(std::nullopt, service, {}, {}, {}, {});
        testsupport::run(store.load());
        testsupport::run(store.enable(appId));
        QVERIFY(testsupport::run(store.saveWebhook(QStringLiteral("https://fail.slack-hooks.example/services/T1/B2/secret"), FeedbackWebhookFormat::slack)));
        // Five failed deliveries turn it off: now the same address saved again would turn it back on.
        for (int i = 0; i < 5; ++i)
            testsupport::run(store.testWebhook());
        const auto shown = store.selectedInbox()->webhook;
        QVERIFY(shown.disabledAt);
        QCOMPARE(shown.urlMasked, std::optional<bool>(true));
        QVERIFY(!shown.url->contains(QStringLiteral("secret")));
        // The masked text is not the address: saved unchanged it is never sent, so the real
        // endpoint stays (and the webhook stays off until its full address is typed again).
        const FeedbackInboxPatch patch = FeedbackInboxPatch::webhook(*store.selectedInbox(), *shown.url, std::nullopt);
        QVERIFY(!patch.webhookUrl);
        QVERIFY(patch.isEmpty());
        QVERIFY(testsupport::run(store.saveWebhook(*shown.url, FeedbackWebhookFormat::discord)));
        QVERIFY(store.selectedInbox()->webhook.disabledAt);
        {
            std::lock_guard guard(env.api().lock());
            const auto row = env.api().db().one(QStringLiteral("SELECT webhook_url FROM fb_inbox_setup WHERE inbox_id = ?"), {store.selectedInbox()->id});
            QCOMPARE(row->value(QStringLiteral("webhook_url")).toString(), QStringLiteral("https://fail.slack-hooks.example/services/T1/B2/secret"));
        }
        // The full address typed again turns it back on.
        QVERIFY(testsupport::run(store.saveWebhook(QStringLiteral("https://fail.slack-hooks.example/services/T1/B2/secret"), std::nullopt)));
        QVERIFY(!store.selectedInbox()->webhook.disabledAt);
    }

    void anotherAccountsInboxIsNotFound()
    {
        SignedInEnv env;
        const qint64 appId = env.addTrackedApp(QStringLiteral("555003"));
        LiveFeedbackSetupService service(env.client);
        const qint64 inboxId = testsupport::run(service.enable(appId)).inbox.id;
        qint64 other = 0;
        {
            std::lock_guard guard(env.api().lock());
            other = standin::createUser(env.api(), {QStringLiteral("Eve"), QStringLiteral("eve@example.test"), QStringLiteral("secret-pass-2")});
            env.keychain.write(env.api().issueToken(other), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        }
        try {
            testsupport::run(service.verify(inboxId));
            QFAIL("another account's inbox answered");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::notFound);
        }
    }
};

QTEST_GUILESS_MAIN(TestFeedbackSetupService)
#include "tst_feedback_setup_service.moc"
