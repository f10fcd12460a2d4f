#pragma once
// The account data of the Settings screen and of the main window's verification and sales-sync
// banners: profile, e-mail notification preferences, App Store Connect integrations and the
// referral programme. It loads them (with saved copies for offline starts), saves the profile and
// the preferences, re-sends the verification link and disconnects the read-only key. One shared
// instance; signing out resets it, and an answer that lands after the reset is dropped. Nothing
// here signs out.
#include "account/AccountRecords.h"
#include "app/ShellHooks.h"
#include "appstoreconnect/IntegrationsResponse.h"

#include <QCoro/QCoroTask>

#include <optional>

class APIClient;
class AuthStore;

class SettingsViewModel : public AccountSettingsSource {
    Q_OBJECT
public:
    // State of the verification link re-send: idle, sending, sent, or failed with a message.
    struct VerificationResend {
        Verification state = Verification::idle;
        QString message;  // failed only
        bool operator==(const VerificationResend &other) const
        {
            return state == other.state && (state != Verification::failed || message == other.message);
        }
        static VerificationResend failed(QString message) { return {Verification::failed, std::move(message)}; }
    };
    // Bodies of the two saves.
    struct ProfileBody {
        QString name;
        QString email;
        static auto jsonFields() { return std::make_tuple(json::field("name", &ProfileBody::name), json::field("email", &ProfileBody::email)); }
    };
    struct NotificationsBody {
        bool digest = true;
        bool marketing = false;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("digest", &NotificationsBody::digest), json::field("marketing", &NotificationsBody::marketing));
        }
    };
    // Answer of the verification re-send.
    struct VerificationResponse {
        bool operator==(const VerificationResponse &) const = default;
        bool sent = false;
        bool verified = false;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("sent", &VerificationResponse::sent), json::field("verified", &VerificationResponse::verified));
        }
    };

    // `auth` (optional): the session whose user a profile save refreshes and whose sign-out resets.
    SettingsViewModel(APIClient &api, AuthStore *auth = nullptr, QObject *parent = nullptr);

    // The app's model (the shared client and session).
    static SettingsViewModel &shared();
    static void setSharedForTesting(SettingsViewModel *model);

    const std::optional<IntegrationsResponse> &integrations() const { return m_integrations; }
    const std::optional<ReferralResponse> &referrals() const { return m_referrals; }
    bool notificationDigest() const { return m_digest; }
    bool notificationMarketing() const { return m_marketing; }
    // The screen's switches write these directly before a save.
    void setNotificationDigest(bool on);
    void setNotificationMarketing(bool on);
    bool notificationsLoaded() const { return m_notificationsLoaded; }
    bool isSavingNotifications() const { return m_savingNotifications; }
    const std::optional<QString> &notificationsError() const { return m_notificationsError; }
    const QString &name() const { return m_name; }
    const QString &email() const { return m_email; }
    // The screen's fields write these as the user types.
    void setName(const QString &name);
    void setEmail(const QString &email);
    bool emailVerified() const override { return m_emailVerified; }
    bool mustVerifyEmail() const override { return m_mustVerifyEmail; }
    bool isSavingProfile() const { return m_savingProfile; }
    const std::optional<QString> &profileMessage() const { return m_profileMessage; }
    bool isOffline() const { return m_offline; }
    const VerificationResend &verificationResend() const { return m_verification; }
    Verification verification() const override { return m_verification.state; }
    QString verificationFailure() const override { return m_verification.message; }
    std::optional<std::pair<QString, QString>> syncProblem() const override;

    // Profile, notifications, integrations, referrals, one after another; never throws.
    QCoro::Task<void> load() override;
    // PATCH "settings/profile" with the name and e-mail as typed, then refreshes the signed-in user.
    QCoro::Task<void> saveProfile();
    // PATCH "settings/notifications" with the current flags; a failure puts back the values given.
    QCoro::Task<void> saveNotifications(bool previousDigest, bool previousMarketing);
    QCoro::Task<void> resendVerification() override;
    // DELETE "settings/integrations". Throws APIError; a non-empty answer that does not decode is
    // a decoding error. On success the integrations become absent, saved copy included.
    QCoro::Task<void> disconnectIntegration();
    // Back to the initial values (sign-out); the saving flags belong to their operations.
    void reset();

    static constexpr const char *integrationsCacheKey = "integrations";
    static constexpr const char *referralsCacheKey = "referrals";
    static constexpr const char *notificationsCacheKey = "notifications_prefs";
    static constexpr const char *profileUpdatedText = "Profile updated.";

private:
    QCoro::Task<void> loadProfile(quint64 generation);
    QCoro::Task<void> loadNotifications(quint64 generation);
    QCoro::Task<void> loadIntegrations(quint64 generation);
    QCoro::Task<void> loadReferrals(quint64 generation);
    QCoro::Task<void> refreshUser();
    void applyProfile(const ProfileResponse::ProfileUser &user);
    void applyNotifications(bool digest, bool marketing);

    APIClient &m_api;
    AuthStore *m_auth;
    std::optional<IntegrationsResponse> m_integrations;
    std::optional<ReferralResponse> m_referrals;
    bool m_digest = true;
    bool m_marketing = false;
    bool m_notificationsLoaded = false;
    bool m_savingNotifications = false;
    std::optional<QString> m_notificationsError;
    QString m_name;
    QString m_email;
    bool m_emailVerified = false;
    bool m_mustVerifyEmail = false;
    bool m_savingProfile = false;
    std::optional<QString> m_profileMessage;
    bool m_offline = false;
    VerificationResend m_verification;
    // Advanced by reset: an answer of an older generation belongs to the signed-out account.
    quint64 m_generation = 0;
};
