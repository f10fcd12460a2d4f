/*
 * Loads, saves and resets the account's settings and announces changes through changed(). Requests
 * go through call(), which turns a thrown error into an Outcome, so the coroutines branch on its
 * body, offline mark or message; disconnectIntegration asks the client directly and lets the error
 * reach its caller. An operation that stores an answer notes m_generation before it waits and
 * compares it afterwards. reset() advances that number, so an answer for the former account is not
 * applied. A QPointer taken before the wait tells whether the model itself still exists.
 */
#include "account/SettingsViewModel.h"

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/AuthStore.h"
#include "service/ResponseCache.h"

#include <QPointer>

namespace {
// The replacement that shared() looks at first. It is returned by reference so that
// setSharedForTesting can assign through it; null means that no replacement is set.
SettingsViewModel *&sharedSlot()
{
    static SettingsViewModel *slot = nullptr;
    return slot;
}

// One backend call's outcome: the answer's bytes, or the failure with its text.
struct Outcome {
    // Set as soon as the request returns, even if the bytes later fail to decode. When it is
    // absent, the fields below describe the failure.
    std::optional<QByteArray> body;
    // Keeps a lost connection, where a saved copy may stand in, apart from other failures.
    bool offline = false;
    QString message;  // the failure's text for the user
};

// The path and body are taken by value so that they live in the coroutine's frame: callers keep
// the task in a variable and await it in a later statement, when the temporaries of the call are
// gone.
QCoro::Task<Outcome> call(APIClient *api, QString path, HTTPMethod method, std::optional<QByteArray> body)
{
    Outcome outcome;
    try {
        QCoro::Task<QByteArray> request = api->request(std::move(path), method, {}, std::move(body));
        outcome.body = co_await std::move(request);
    } catch (const APIError &e) {
        outcome.offline = e.kind() == APIError::Kind::offline;
        outcome.message = e.errorDescription();
    } catch (const std::exception &e) {
        // Errors of other types leave offline false, so no saved copy is used for them.
        outcome.message = QString::fromLocal8Bit(e.what());
    }
    co_return outcome;
}
} // namespace

SettingsViewModel::SettingsViewModel(APIClient &api, AuthStore *auth, QObject *parent)
    : AccountSettingsSource(parent), m_api(api), m_auth(auth)
{
    // Without a session nothing is registered here, and refreshUser() completes without doing
    // anything.
    if (auth)
        auth->registerReset(AuthStore::ResetOrder::settings, [this] { reset(); }, this);
}

// A replacement wins whenever one is set. Otherwise the real instance is made on the first call
// that needs it, so a test that sets its model beforehand does not create it here. The instance is
// not deleted, which keeps it clear of the destruction order at exit.
SettingsViewModel &SettingsViewModel::shared()
{
    if (SettingsViewModel *slot = sharedSlot())
        return *slot;
    static SettingsViewModel *instance = new SettingsViewModel(APIClient::shared(), &AuthStore::shared());
    return *instance;
}

// Takes no ownership: the caller keeps the model alive while it is set, and passes null to return
// to the real instance.
void SettingsViewModel::setSharedForTesting(SettingsViewModel *model)
{
    sharedSlot() = model;
}

// Changes the flag in memory; saveNotifications() sends it. An unchanged value emits nothing, so a
// switch that is redrawn from the model and writes the same value back does not start another
// round of signals.
void SettingsViewModel::setNotificationDigest(bool on)
{
    if (m_digest == on)
        return;
    m_digest = on;
    emit changed();
}

void SettingsViewModel::setNotificationMarketing(bool on)
{
    if (m_marketing == on)
        return;
    m_marketing = on;
    emit changed();
}

// The text is kept exactly as given until saveProfile() sends it or an applied profile replaces
// it. As with the flags, the same value is silent.
void SettingsViewModel::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit changed();
}

void SettingsViewModel::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    emit changed();
}

// Integrations that have not been loaded, or that are absent, count as no problem.
std::optional<std::pair<QString, QString>> SettingsViewModel::syncProblem() const
{
    return m_integrations ? m_integrations->syncProblem() : std::nullopt;
}

void SettingsViewModel::reset()
{
    // A load that began at generation 0 finds 1 after this and stops. The fields are cleared in
    // the same go, with no wait in between, so no old answer can land on the cleared values.
    ++m_generation;
    m_integrations.reset();
    m_referrals.reset();
    m_digest = true;
    m_marketing = false;
    // Lets the next account's offline load take the preferences from the saved copy again.
    m_notificationsLoaded = false;
    m_notificationsError.reset();
    m_name.clear();
    m_email.clear();
    m_emailVerified = false;
    m_mustVerifyEmail = false;
    m_profileMessage.reset();
    m_offline = false;
    m_verification = {};
    emit changed();
}

// Replaces the typed name and e-mail with the server's values. It emits nothing, so a caller can
// set further fields first and announce them together.
void SettingsViewModel::applyProfile(const ProfileResponse::ProfileUser &user)
{
    m_name = user.name;
    m_email = user.email;
    m_emailVerified = user.emailVerified;
    m_mustVerifyEmail = user.mustVerifyEmail;
}

// Meant for values that came from the server: it marks the preferences as loaded, which keeps a
// later offline load from putting the saved copy over them. The caller emits changed().
void SettingsViewModel::applyNotifications(bool digest, bool marketing)
{
    m_digest = digest;
    m_marketing = marketing;
    m_notificationsLoaded = true;
}

QCoro::Task<void> SettingsViewModel::load()
{
    // A reset (sign-out) ends the whole load: the later steps belong to the old account too.
    QPointer<SettingsViewModel> self(this);
    // Read once and handed to the four steps. A step that read the number for itself after a reset
    // would take this old load for a current one.
    const quint64 generation = m_generation;
    QCoro::Task<void> profile = loadProfile(generation);
    co_await std::move(profile);
    if (!self || generation != m_generation)
        co_return;
    QCoro::Task<void> notifications = loadNotifications(generation);
    co_await std::move(notifications);
    if (!self || generation != m_generation)
        co_return;
    QCoro::Task<void> integrations = loadIntegrations(generation);
    co_await std::move(integrations);
    if (!self || generation != m_generation)
        co_return;
    QCoro::Task<void> referrals = loadReferrals(generation);
    co_await std::move(referrals);
}

QCoro::Task<void> SettingsViewModel::loadProfile(quint64 generation)
{
    QPointer<SettingsViewModel> self(this);
    QCoro::Task<Outcome> calling = call(&m_api, QStringLiteral("settings/profile"), HTTPMethod::get, std::nullopt);
    const Outcome outcome = co_await std::move(calling);
    // A failed request ends here without a message and without setting m_offline; the
    // notifications step that follows in load() records a lost connection.
    if (!self || generation != m_generation || !outcome.body)
        co_return;
    try {
        // An answer that decodes to no profile leaves the fields as they are and emits nothing.
        if (const auto answer = APIClient::decode<std::optional<ProfileResponse>>(*outcome.body)) {
            applyProfile(answer->user);
            emit changed();
        }
    } catch (const APIError &) {
        // Dropped like every other failure of the profile load.
    }
}

QCoro::Task<void> SettingsViewModel::loadNotifications(quint64 generation)
{
    QPointer<SettingsViewModel> self(this);
    QCoro::Task<Outcome> calling = call(&m_api, QStringLiteral("settings/notifications"), HTTPMethod::get, std::nullopt);
    Outcome outcome = co_await std::move(calling);
    if (!self || generation != m_generation)
        co_return;
    if (outcome.body) {
        try {
            const auto answer = APIClient::decode<NotificationPreferences>(*outcome.body);
            applyNotifications(answer.digest, answer.marketing);
            saveCachedResponse(answer, QLatin1String(notificationsCacheKey));
            // Apart from reset(), this is where the offline mark is cleared. The integrations and
            // referrals steps run afterwards and set it again if the connection is lost in
            // between.
            m_offline = false;
        } catch (const APIError &e) {
            m_notificationsError = e.errorDescription();
        }
    } else if (outcome.offline) {
        // Values already received from the server are newer than the saved copy and stay. Using
        // the copy does not set m_notificationsLoaded, so the next offline load may read it again.
        if (!m_notificationsLoaded) {
            if (const auto saved = readCachedResponse<NotificationPreferences>(QLatin1String(notificationsCacheKey))) {
                m_digest = saved->digest;
                m_marketing = saved->marketing;
            }
        }
        m_offline = true;
    } else {
        m_notificationsError = outcome.message;
    }
    emit changed();
}

QCoro::Task<void> SettingsViewModel::loadIntegrations(quint64 generation)
{
    QPointer<SettingsViewModel> self(this);
    QCoro::Task<Outcome> calling = call(&m_api, QStringLiteral("settings/integrations"), HTTPMethod::get, std::nullopt);
    const Outcome outcome = co_await std::move(calling);
    if (!self || generation != m_generation)
        co_return;
    if (outcome.body) {
        try {
            // An absent value is a valid answer too: it replaces what was held, in memory and in
            // the saved copy.
            m_integrations = APIClient::decode<std::optional<IntegrationsResponse>>(*outcome.body);
            saveCachedResponse(m_integrations, QLatin1String(integrationsCacheKey));
        } catch (const APIError &) {
            co_return;  // kept as it was
        }
    } else if (outcome.offline) {
        // The outer optional tells whether a copy was found, the inner one whether it held
        // integrations. value_or folds both kinds of nothing into one empty value.
        m_integrations = readCachedResponse<std::optional<IntegrationsResponse>>(QLatin1String(integrationsCacheKey)).value_or(std::nullopt);
        m_offline = true;
    } else {
        // Other failures are silent: the integrations stay as they were and no signal is sent.
        co_return;
    }
    emit changed();
}

// Follows the rules of loadIntegrations(): an answer is stored and saved, a lost connection falls
// back to the saved copy, and another failure changes nothing.
QCoro::Task<void> SettingsViewModel::loadReferrals(quint64 generation)
{
    QPointer<SettingsViewModel> self(this);
    QCoro::Task<Outcome> calling = call(&m_api, QStringLiteral("referrals"), HTTPMethod::get, std::nullopt);
    const Outcome outcome = co_await std::move(calling);
    if (!self || generation != m_generation)
        co_return;
    if (outcome.body) {
        try {
            m_referrals = APIClient::decode<std::optional<ReferralResponse>>(*outcome.body);
            saveCachedResponse(m_referrals, QLatin1String(referralsCacheKey));
        } catch (const APIError &) {
            co_return;
        }
    } else if (outcome.offline) {
        m_referrals = readCachedResponse<std::optional<ReferralResponse>>(QLatin1String(referralsCacheKey)).value_or(std::nullopt);
        m_offline = true;
    } else {
        co_return;
    }
    emit changed();
}

QCoro::Task<void> SettingsViewModel::refreshUser()
{
    if (!m_auth)
        co_return;
    QCoro::Task<void> refreshing = m_auth->refreshUser();
    co_await std::move(refreshing);
}

// m_savingProfile stays up until the session's user has been refreshed as well, so the busy state
// covers both requests, while the result is shown in between.
QCoro::Task<void> SettingsViewModel::saveProfile()
{
    QPointer<SettingsViewModel> self(this);
    const quint64 generation = m_generation;
    m_savingProfile = true;
    m_profileMessage.reset();
    emit changed();
    // Encoded before the wait, so text typed while the request runs is not part of it.
    const QByteArray body = json::encode(ProfileBody{m_name, m_email}, json::Keys::wire);
    QCoro::Task<Outcome> calling = call(&m_api, QStringLiteral("settings/profile"), HTTPMethod::patch, body);
    const Outcome outcome = co_await std::move(calling);
    if (!self)
        co_return;
    // The answer belongs to the former account and is dropped, but the flag still has to come down
    // here: reset() leaves it alone.
    if (generation != m_generation) {
        m_savingProfile = false;
        emit changed();
        co_return;
    }
    std::optional<ProfileResponse> answer;
    // Starts as the text of a failed request and is replaced if the answer does not decode. It is
    // used when there is no decoded answer.
    QString failure = outcome.message;
    if (outcome.body) {
        try {
            answer = APIClient::decode<ProfileResponse>(*outcome.body);
        } catch (const APIError &e) {
            failure = e.errorDescription();
        }
    }
    if (!answer) {
        m_profileMessage = failure;
        m_savingProfile = false;
        emit changed();
        co_return;
    }
    applyProfile(answer->user);
    m_profileMessage = answer->message.value_or(QLatin1String(profileUpdatedText));
    emit changed();
    QCoro::Task<void> refreshing = refreshUser();
    co_await std::move(refreshing);
    if (!self)
        co_return;
    // After this wait just the flag is written, no account data, so the check that the model
    // exists is enough and the generation is not compared again.
    m_savingProfile = false;
    emit changed();
}

// The flags are already changed when this is called, so the caller passes the earlier values. If
// digest was switched from on to off, m_digest is false and previousDigest is true; a failure sets
// m_digest back to true.
QCoro::Task<void> SettingsViewModel::saveNotifications(bool previousDigest, bool previousMarketing)
{
    QPointer<SettingsViewModel> self(this);
    const quint64 generation = m_generation;
    m_savingNotifications = true;
    m_notificationsError.reset();
    emit changed();
    const QByteArray body = json::encode(NotificationsBody{m_digest, m_marketing}, json::Keys::wire);
    QCoro::Task<Outcome> calling = call(&m_api, QStringLiteral("settings/notifications"), HTTPMethod::patch, body);
    const Outcome outcome = co_await std::move(calling);
    if (!self)
        co_return;
    // Lowered ahead of the generation check so that the flag comes down after a reset too.
    m_savingNotifications = false;
    if (generation != m_generation) {
        emit changed();
        co_return;
    }
    std::optional<NotificationPreferences> answer;
    QString failure = outcome.message;
    if (outcome.body) {
        try {
            answer = APIClient::decode<NotificationPreferences>(*outcome.body);
        } catch (const APIError &e) {
            failure = e.errorDescription();
        }
    }
    if (answer) {
        // The server's answer decides what the switches show, even where it differs from what was
        // sent.
        applyNotifications(answer->digest, answer->marketing);
        saveCachedResponse(*answer, QLatin1String(notificationsCacheKey));
    } else {
        m_digest = previousDigest;
        m_marketing = previousMarketing;
        m_notificationsError = failure;
    }
    emit changed();
}

QCoro::Task<void> SettingsViewModel::resendVerification()
{
    // A second call during a running request returns at once, so pressing twice does not send two
    // requests.
    if (m_verification.state == Verification::sending)
        co_return;
    QPointer<SettingsViewModel> self(this);
    const quint64 generation = m_generation;
    m_verification = {Verification::sending, {}};
    emit changed();
    QCoro::Task<Outcome> calling = call(&m_api, QStringLiteral("settings/email/verification-notification"), HTTPMethod::post, std::nullopt);
    const Outcome outcome = co_await std::move(calling);
    // Unlike the saves, nothing needs tidying up after a reset: reset() has already put
    // m_verification back to idle.
    if (!self || generation != m_generation)
        co_return;
    std::optional<VerificationResponse> answer;
    QString failure = outcome.message;
    if (outcome.body) {
        try {
            answer = APIClient::decode<VerificationResponse>(*outcome.body);
        } catch (const APIError &e) {
            failure = e.errorDescription();
        }
    }
    if (!answer) {
        m_verification = VerificationResend::failed(failure);
        emit changed();
        co_return;
    }
    if (!answer->verified) {
        m_verification = {Verification::sent, {}};
        emit changed();
        co_return;
    }
    // The address turned out to be verified already, so the state goes back to idle instead of
    // sent, and the session's user is refreshed to match.
    m_emailVerified = true;
    m_verification = {};
    emit changed();
    QCoro::Task<void> refreshing = refreshUser();
    co_await std::move(refreshing);
}

QCoro::Task<void> SettingsViewModel::disconnectIntegration()
{
    QPointer<SettingsViewModel> self(this);
    const quint64 generation = m_generation;
    QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("settings/integrations"), HTTPMethod::delete_);
    const QByteArray answer = co_await std::move(request);
    // A blank answer counts as success. Other bytes are decoded just to check them, and a throw
    // here leaves the integrations and their saved copy untouched.
    if (!answer.trimmed().isEmpty())
        APIClient::decode<EmptyResponse>(answer);
    if (!self || generation != m_generation)
        co_return;
    m_integrations.reset();
    // Saves the absence as well; otherwise the next offline load would bring the disconnected
    // integrations back.
    saveCachedResponse(m_integrations, QLatin1String(integrationsCacheKey));
    emit changed();
}

#include "moc_SettingsViewModel.cpp"
