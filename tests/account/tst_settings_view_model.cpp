// The Settings model: profile, notification preferences, integrations and referrals loaded from
// the backend with saved copies for offline starts (also with the server stopped), the optimistic
// notification save, the profile save, the verification re-send, the read-only key's disconnect,
// and the reset at sign-out that drops answers still on their way.
#include "../appstoreconnect/AscTestKit.h"
#include "account/SettingsViewModel.h"
#include "service/APIError.h"
#include "service/ResponseCache.h"
#include "support/SignedInEnv.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <QTemporaryDir>
#include <QTest>

using testsupport::run;

class TestSettingsViewModel : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Runs once before the first test, so every saved copy in this run lands inside the temporary
    // directory, which is deleted along with the test object.
    void initTestCase() { setCacheFolderForTesting(m_dir.filePath(QStringLiteral("cache"))); }

    void loadsAndKeepsASavedCopy()
    {
        AscEnv env;
        SettingsViewModel model(env.client);
        run(model.load());
        QVERIFY(model.integrations());
        // The integrations answer itself is present even when no key is connected; only its
        // connection member is empty. Callers must check both levels, as the check after
        // connectReadOnlyKey() does.
        QVERIFY(!model.integrations()->connection);
        env.connectReadOnlyKey();
        run(model.load());
        QVERIFY(model.integrations() && model.integrations()->connection);
        QCOMPARE(model.integrations()->connection->issuerId, std::optional<QString>(env.makeKey().issuerId));
        // The second model below reads what this one wrote, so the background writes must be on
        // disk first. Without the wait it could find no copy, or the earlier one without a
        // connection.
        waitForCacheWritesForTesting();

        // Offline (nothing listens): the saved copy shows, with no error text.
        InMemoryKeychain keychain;
        // This client gets its own keychain, so it needs a token of its own under the same entry
        // name that the signed-in session uses.
        keychain.write(QStringLiteral("token"), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        APIClient offlineClient(QStringLiteral("http://127.0.0.1:9"), &keychain);
        SettingsViewModel offline(offlineClient);
        run(offline.load());
        QVERIFY(offline.isOffline());
        // Being offline is reported through isOffline() alone. A load that cannot reach the server
        // leaves the error text unset, unlike a save, which does set it.
        QCOMPARE(offline.notificationsError(), std::nullopt);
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
        // After a disconnect the whole integrations value is absent, not merely its connection.
        // This differs from a load with no key connected, where the value is present with an empty
        // connection.
        QCOMPARE(model.integrations(), std::nullopt);
        waitForCacheWritesForTesting();
        // The result is an optional inside an optional: the outer one says whether a saved copy
        // was found, the inner one is the value that was saved. Checking only the inner level
        // would not tell a saved null from a missing file.
        const auto saved = readCachedResponse<std::optional<IntegrationsResponse>>(QLatin1String(SettingsViewModel::integrationsCacheKey));
        QVERIFY(saved.has_value());  // the saved copy is rewritten as absent, not left behind
        QCOMPARE(*saved, std::nullopt);
        // The row must be gone on the server as well, so the next load cannot bring the connection
        // back.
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
        // A failed disconnect throws to its caller, so the test catches it here. A failed
        // notification save is instead kept in the model as notificationsError().
        try {
            run(model.disconnectIntegration());
            QFAIL("an undecodable answer was taken as success");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::decoding);
        }
        // The model drops its integrations only once the answer has been decoded, so after this
        // failure it still shows the connection it had.
        QVERIFY(model.integrations() && model.integrations()->connection);
    }

    void loadsTheFourPartsInOrder()
    {
        SignedInEnv env;
        SettingsViewModel model(env.client);
        QSignalSpy changes(&model, &SettingsViewModel::changed);
        run(model.load());
        QCOMPARE(model.name(), QStringLiteral("Ada"));
        QCOMPARE(model.email(), QStringLiteral("ada@example.test"));
        QVERIFY(model.mustVerifyEmail());
        QVERIFY(!model.emailVerified());
        QVERIFY(model.notificationsLoaded());
        QVERIFY(model.notificationDigest());
        QVERIFY(!model.notificationMarketing());
        QVERIFY(model.integrations());
        QVERIFY(model.referrals() && model.referrals()->code && model.referrals()->link);
        QVERIFY(!model.isOffline());
        // Four is a lower bound, so extra signals do not fail the test. The spy is attached before
        // load(), otherwise signals sent during it would be missed.
        QVERIFY(changes.size() >= 4);
    }

    void firstLaunchOfflineWithNothingSaved()
    {
        SignedInEnv env;
        env.server.stop();
        SettingsViewModel model(env.client);
        run(model.load());
        QVERIFY(model.isOffline());
        // With neither an answer nor a saved copy, the switches show their defaults: digest on,
        // marketing off. notificationsLoaded() stays false, which is how a caller tells these
        // defaults from real preferences.
        QVERIFY(model.notificationDigest());
        QVERIFY(!model.notificationMarketing());
        QVERIFY(!model.notificationsLoaded());
        QCOMPARE(model.integrations(), std::nullopt);
        QCOMPARE(model.referrals(), std::nullopt);
        QCOMPARE(model.notificationsError(), std::nullopt);
        QCOMPARE(model.name(), QString());
    }

    void offlineAfterALoadKeepsThePreferencesAndReadsTheSavedCopies()
    {
        SignedInEnv env;
        SettingsViewModel model(env.client);
        run(model.load());
        model.setNotificationMarketing(true);
        // The arguments are the digest and marketing values from before the change, not the ones
        // to save. The new values are taken from the model, so the setter must be called first;
        // the arguments are what a failed save puts back.
        run(model.saveNotifications(true, false));
        QVERIFY(model.notificationMarketing());
        const auto referrals = model.referrals();
        waitForCacheWritesForTesting();

        env.server.stop();
        run(model.load());
        QVERIFY(model.isOffline());
        QVERIFY(model.notificationMarketing());  // not read back from the saved copy
        QCOMPARE(model.referrals(), referrals);
        QVERIFY(model.integrations());

        // A new run offline reads the saved preferences but does not count them as loaded.
        SettingsViewModel restarted(env.client);
        // A new model has no preferences in memory, so marketing can only be true here because the
        // copy saved by the first model was read.
        run(restarted.load());
        QVERIFY(restarted.notificationMarketing());
        QVERIFY(!restarted.notificationsLoaded());
        QCOMPARE(restarted.referrals(), referrals);
    }

    void anIntegrationsAnswerOfNullIsSavedAsNull()
    {
        SignedInEnv env;
        SettingsViewModel model(env.client);
        run(model.load());
        QVERIFY(model.integrations());
        env.force(QStringLiteral("GET"), QStringLiteral("settings/integrations"), standin::Reply::json(QJsonValue::Null));
        // Makes the backend answer without referrals, so the second load must replace the value
        // from the first load with an absent one.
        env.setSetting(QStringLiteral("referrals.none"), QStringLiteral("1"));
        run(model.load());
        QCOMPARE(model.integrations(), std::nullopt);
        QCOMPARE(model.referrals(), std::nullopt);
        waitForCacheWritesForTesting();
        const auto saved = readCachedResponse<std::optional<IntegrationsResponse>>(QLatin1String(SettingsViewModel::integrationsCacheKey));
        QVERIFY(saved.has_value());  // a saved null, not a missing file
        QCOMPARE(*saved, std::nullopt);
        env.server.stop();
        // The offline load goes through the saved copies again. As the saved value is null, the
        // connection data from the first load does not come back.
        run(model.load());
        QCOMPARE(model.integrations(), std::nullopt);
    }

    void aFailedNotificationSavePutsBothSwitchesBack()
    {
        SignedInEnv env;
        SettingsViewModel model(env.client);
        run(model.load());
        env.force(QStringLiteral("PATCH"), QStringLiteral("settings/notifications"), standin::Reply::error(500, QStringLiteral("Try later.")));
        model.setNotificationMarketing(true);
        // A QCoro task starts running when it is called and continues up to its first real wait.
        // The saving flag is therefore already set here, before run() has driven the request to
        // its end.
        QCoro::Task<void> saving = model.saveNotifications(true, false);
        QVERIFY(model.isSavingNotifications());
        run(std::move(saving));
        // The switches go back to the arguments: the model held digest true and marketing true,
        // the call passed true and false, so marketing returns to false and digest stays true.
        QVERIFY(!model.notificationMarketing());
        QVERIFY(model.notificationDigest());
        QCOMPARE(model.notificationsError(), std::optional<QString>(QStringLiteral("Try later.")));
        QVERIFY(!model.isSavingNotifications());

        // The next save clears the message when it starts; the service's values win.
        env.force(QStringLiteral("PATCH"), QStringLiteral("settings/notifications"),
                  standin::Reply::json(QJsonObject{{"digest", false}, {"marketing", false}}));
        model.setNotificationMarketing(true);
        QCoro::Task<void> again = model.saveNotifications(true, false);
        QCOMPARE(model.notificationsError(), std::nullopt);
        run(std::move(again));
        // The model held true for both switches and the arguments were true and false, yet both
        // end as false. Digest matches neither source, so it can only have come from the answer.
        QVERIFY(!model.notificationDigest());
        QVERIFY(!model.notificationMarketing());
        QCOMPARE(model.notificationsError(), std::nullopt);

        // Offline the save reverts too, and does not set the offline flag.
        env.server.stop();
        model.setNotificationDigest(true);
        // Digest was false after the previous save, so false is passed as its earlier value, and
        // the failed save turns the switch from true back to false.
        run(model.saveNotifications(false, false));
        QVERIFY(!model.notificationDigest());
        QVERIFY(model.notificationsError());
        QVERIFY(!model.isOffline());
    }

    void aNotificationLoadFailureShowsItsText()
    {
        SignedInEnv env;
        SettingsViewModel model(env.client, &env.auth);
        // Only the notifications request is refused. The model is given the session object here,
        // so a sign-out caused by the 401 would show in the keychain check at the end.
        env.force(QStringLiteral("GET"), QStringLiteral("settings/notifications"), standin::Reply::error(401));
        run(model.load());
        QCOMPARE(model.notificationsError(), std::optional<QString>(APIError::unauthorized().errorDescription()));
        QVERIFY(!model.notificationsLoaded());
        // Nothing here signs out: the session's token is still there.
        QVERIFY(env.keychain.read(QStringLiteral("api_token")).has_value());
    }

    void profileSave()
    {
        SignedInEnv env;
        SettingsViewModel model(env.client);
        run(model.load());
        model.setName(QStringLiteral("Ada Lovelace"));
        QCoro::Task<void> saving = model.saveProfile();
        QVERIFY(model.isSavingProfile());
        run(std::move(saving));
        QCOMPARE(model.profileMessage(), std::optional<QString>(QStringLiteral("Profile updated.")));
        QCOMPARE(model.name(), QStringLiteral("Ada Lovelace"));
        QVERIFY(!model.isSavingProfile());

        // A new address is no longer verified.
        {
            // The running server uses the same database, so the row is changed under its lock. The
            // inner braces release the lock before load() makes the server read that row.
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("UPDATE users SET email_verified = 1 WHERE id = ?"), {env.userId});
        }
        run(model.load());
        QVERIFY(model.emailVerified());
        model.setEmail(QStringLiteral("ada@lovelace.test"));
        run(model.saveProfile());
        QVERIFY(!model.emailVerified());

        // Refused: the server's message, and the fields keep what was typed.
        model.setName(QStringLiteral("   "));
        model.setEmail(QStringLiteral("not an address"));
        run(model.saveProfile());
        // A name of three spaces counts as missing. Both fields are bad, but only the part of the
        // message about the name is checked.
        QVERIFY(model.profileMessage() && model.profileMessage()->contains(QLatin1String("name field is required")));
        QCOMPARE(model.name(), QStringLiteral("   "));
        QCOMPARE(model.email(), QStringLiteral("not an address"));

        // An answer with an empty message shows an empty text.
        env.force(QStringLiteral("PATCH"), QStringLiteral("settings/profile"),
                  standin::Reply::json(QJsonObject{{"user", QJsonObject{{"id", 1}, {"name", "A"}, {"email", "a@b.test"}, {"email_verified", true},
                                                                        {"must_verify_email", false}}},
                                                   {"message", ""}}));
        run(model.saveProfile());
        // Qt treats a null and an empty QString as equal, so what this proves is that a message is
        // present. An absent message would be nullopt and would fail the comparison.
        QCOMPARE(model.profileMessage(), std::optional<QString>(QString()));
        // The user in the answer replaces the model's verification settings too, not only its name
        // and email.
        QVERIFY(!model.mustVerifyEmail());
    }

    void verificationResend()
    {
        SignedInEnv env;
        SettingsViewModel model(env.client);
        using V = AccountSettingsSource::Verification;
        // A second request while one is sending returns at once.
        QCoro::Task<void> first = model.resendVerification();
        QCOMPARE(model.verification(), V::sending);
        // The second call finishes while the first is still waiting, and leaves the state at
        // sending. Only the first call's answer moves it to sent.
        run(model.resendVerification(), 200);
        QCOMPARE(model.verification(), V::sending);
        run(std::move(first));
        QCOMPARE(model.verification(), V::sent);

        env.force(QStringLiteral("POST"), QStringLiteral("settings/email/verification-notification"), standin::Reply::error(429));
        run(model.resendVerification());
        QCOMPARE(model.verification(), V::failed);
        QVERIFY(!model.verificationFailure().isEmpty());
        // verificationResend() gives the state and its failure text as one value, which must agree
        // with the separate verification() and verificationFailure() getters.
        QCOMPARE(model.verificationResend(), SettingsViewModel::VerificationResend::failed(model.verificationFailure()));

        // Already verified: back to idle with the address verified.
        {
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("UPDATE users SET email_verified = 1 WHERE id = ?"), {env.userId});
        }
        run(model.resendVerification());
        QCOMPARE(model.verification(), V::idle);
        // This test never calls load(), so the verified flag can only have been set by the re-send
        // itself. The state also leaves failed for idle, not for sent.
        QVERIFY(model.emailVerified());
    }

    void signOutResetsTheModel()
    {
        SignedInEnv env;
        SettingsViewModel model(env.client, &env.auth);
        run(model.load());
        model.setNotificationMarketing(true);
        QVERIFY(!model.name().isEmpty());
        // The model was built with the session object, so signing out resets it without a call to
        // reset(). The checks follow directly, with no run() between, so the reset must be
        // complete when signOut() returns.
        env.auth.signOut();
        QCOMPARE(model.name(), QString());
        QCOMPARE(model.integrations(), std::nullopt);
        QCOMPARE(model.referrals(), std::nullopt);
        QVERIFY(model.notificationDigest());
        QVERIFY(!model.notificationMarketing());
        QVERIFY(!model.notificationsLoaded());
        QCOMPARE(model.verification(), AccountSettingsSource::Verification::idle);
    }

    void anAnswerAfterTheResetIsDropped()
    {
        SignedInEnv env;
        SettingsViewModel model(env.client);
        // The load is on its way (its first request sent) when the model is reset.
        QCoro::Task<void> late = model.load();
        model.reset();
        // The task still has to be driven to its end after the reset. Its remaining steps run, but
        // they must not store anything in the model.
        run(std::move(late));
        QCOMPARE(model.name(), QString());
        QVERIFY(!model.notificationsLoaded());
        QCOMPARE(model.integrations(), std::nullopt);
        QCOMPARE(model.referrals(), std::nullopt);
        // A save whose answer lands after the reset leaves the reset values too.
        run(model.load());
        model.setNotificationMarketing(true);
        QCoro::Task<void> saving = model.saveNotifications(true, false);
        model.reset();
        run(std::move(saving));
        QVERIFY(!model.notificationMarketing());
        // Marketing being false would also fit an ordinary revert, since false was passed as its
        // earlier value. This check separates the two: the load had set the flag, and only the
        // reset clears it.
        QVERIFY(!model.notificationsLoaded());
        QVERIFY(!model.isSavingNotifications());
    }

    void theBannersReadTheSyncProblem()
    {
        SignedInEnv env;
        SettingsViewModel model(env.client);
        QCOMPARE(model.syncProblem(), std::nullopt);
        env.force(QStringLiteral("GET"), QStringLiteral("settings/integrations"),
                  standin::Reply::json(QJsonObject{{"connection", QJsonObject{{"vendor_error", "ignored while a health is present"}}},
                                                   {"health", QJsonObject{{"state", "vendor_pending"}, {"message", "Activating your vendor number."}}},
                                                   {"app_count", 2}, {"untracked_owned_count", 0}, {"web_integrations_url", "https://x.test"}}));
        QSignalSpy changes(&model, &AccountSettingsSource::changed);
        run(model.load());
        QVERIFY(!changes.isEmpty());
        // The pair is the health's state and message. The forced answer also carries a
        // vendor_error on the connection, which must not be shown while a health is present.
        QCOMPARE(model.syncProblem(), std::optional(std::pair(QStringLiteral("vendor_pending"), QStringLiteral("Activating your vendor number."))));
    }
};

// Starts a QCoreApplication, which gives the event loop the coroutines and network need without a
// display. The moc include below is required because the Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(TestSettingsViewModel)
#include "tst_settings_view_model.moc"
