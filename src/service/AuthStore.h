#pragma once
// The session store: where the sign-in stands for the whole application. It restores a saved
// sign-in at launch, keeps the signed-in User current, signs in (password with a two-factor
// step, registration, outside identity providers) and ends the sign-in locally on sign-out or
// when the backend stops accepting the token. The token lives only in the keychain item
// "api_token"; a copy of the user is kept in the settings under "cached_user" so the app can
// start without a connection.
#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/Keychain.h"
#include "service/SocialSignIn.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>

// Limits the refresh when the application becomes active.
struct RefreshThrottle {
    double interval = 60;               // seconds
    std::optional<QDateTime> last;      // when the user was last fetched or a refresh last began
};

class AuthStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(bool startedOffline READ startedOffline NOTIFY startedOfflineChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorMessageChanged)

public:
    // Where the sign-in stands; `active` carries the signed-in user.
    class State {
    public:
        enum class Kind { active, loading, loggedOut, registering, needsTwoFactor };

        static State active(User user) { return State(Kind::active, std::move(user)); }
        static State loading() { return State(Kind::loading, std::nullopt); }
        static State loggedOut() { return State(Kind::loggedOut, std::nullopt); }
        static State registering() { return State(Kind::registering, std::nullopt); }
        static State needsTwoFactor() { return State(Kind::needsTwoFactor, std::nullopt); }

        Kind kind() const { return m_kind; }
        bool isActive() const { return m_kind == Kind::active; }
        // The signed-in user of `active`; nothing in every other state.
        const std::optional<User> &user() const { return m_user; }
        bool operator==(const State &) const = default;

    private:
        State(Kind kind, std::optional<User> user) : m_kind(kind), m_user(std::move(user)) {}
        Kind m_kind;
        std::optional<User> m_user;
    };

    // Body of POST "auth/login"; keys email, password, code, recovery_code, device_name.
    struct LoginBody {
        QString email;
        QString password;
        std::optional<QString> code;
        std::optional<QString> recoveryCode;
        QString deviceName;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("email", &LoginBody::email), json::field("password", &LoginBody::password),
                                   json::field("code", &LoginBody::code), json::field("recoveryCode", &LoginBody::recoveryCode),
                                   json::field("deviceName", &LoginBody::deviceName));
        }
    };

    // Answer of POST "auth/login": a token with the user, or the request for a second factor.
    struct LoginResult {
        bool operator==(const LoginResult &) const = default;
        std::optional<QString> token;
        std::optional<bool> twoFactorRequired;
        std::optional<User> user;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("token", &LoginResult::token),
                                   json::field("twoFactorRequired", &LoginResult::twoFactorRequired),
                                   json::field("user", &LoginResult::user));
        }
    };

    // Body of POST "auth/register".
    struct RegisterBody {
        QString name;
        QString email;
        QString password;
        QString passwordConfirmation;
        QString deviceName;
        std::optional<QString> referralCode;
        QString terms = QStringLiteral("1");
        std::optional<QString> marketing;
        static auto jsonFields()
        {
            using B = RegisterBody;
            return std::make_tuple(json::field("name", &B::name), json::field("email", &B::email),
                                   json::field("password", &B::password),
                                   json::field("passwordConfirmation", &B::passwordConfirmation),
                                   json::field("deviceName", &B::deviceName), json::field("referralCode", &B::referralCode),
                                   json::field("terms", &B::terms), json::field("marketing", &B::marketing));
        }
    };

    // Answer of POST "auth/register".
    struct RegisterResult {
        bool operator==(const RegisterResult &) const = default;
        QString token;
        User user;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("token", &RegisterResult::token), json::field("user", &RegisterResult::user));
        }
    };

    // Order of the resets that sign-out runs. Negative orders run first, before the token is
    // deleted; the others run after the response cache is removed, in ascending order. Each
    // shared store joins with its number when it is created:
    //     AuthStore::shared().registerReset(AuthStore::ResetOrder::apps, [this] { reset(); }, this);
    struct ResetOrder {
        static constexpr int analyticsToasts = -10;    // AnalyticsToasts::dismiss
        static constexpr int dashboard = 10;           // DashboardViewModel::reset
        static constexpr int apps = 20;                // AppsViewModel::reset
        static constexpr int keywordResearch = 30;     // KeywordResearchViewModel::reset
        static constexpr int iconGenerator = 40;       // IconGeneratorViewModel::reset
        static constexpr int settings = 50;            // SettingsViewModel::reset
        static constexpr int feedbackInbox = 60;       // FeedbackInboxViewModel::reset
        static constexpr int feedbackUnread = 70;      // FeedbackUnreadStore: generation + 1, count 0
        static constexpr int analyticsIndex = 80;      // AnalyticsIndexStore::reset
    };

    static constexpr const char *cachedUserKey = "cached_user";
    static constexpr const char *keychainSaveFailedMessage =
        "Couldn\u2019t securely save your session to your keyring. Please try again.";

    AuthStore(APIClient &client, Keychain &keychain, QObject *parent = nullptr);
    ~AuthStore() override;

    // The store of the application, on the shared client and the system keychain.
    static AuthStore &shared();

    // ---- observable fields ----
    const State &state() const { return m_state; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorText() const { return m_errorMessage.value_or(QString()); }
    const QHash<QString, QString> &fieldErrors() const { return m_fieldErrors; }
    bool isSubmitting() const { return m_isSubmitting; }
    bool startedOffline() const { return m_startedOffline; }
    const QList<SocialProvider> &socialProviders() const { return m_socialProviders; }
    const std::optional<SocialProvider> &socialInProgress() const { return m_socialInProgress; }
    bool hasSocialInProgress() const { return m_socialInProgress.has_value(); }

    // ---- plain fields ----
    APIClient &client() const { return m_client; }
    QString pendingEmail() const { return m_pendingEmail; }
    QString pendingPassword() const { return m_pendingPassword; }
    // The sign-in screen writes the entered address and password here before login().
    void setPendingEmail(const QString &email) { m_pendingEmail = email; }
    void setPendingPassword(const QString &password) { m_pendingPassword = password; }
    // The screens' own writes: editing a sign-in field clears the message; editing a
    // registration field removes that field's error.
    void clearErrorMessage() { setErrorMessage(std::nullopt); }
    void removeFieldError(const QString &field)
    {
        if (!m_fieldErrors.contains(field))
            return;
        QHash<QString, QString> errors = m_fieldErrors;
        errors.remove(field);
        setFieldErrors(std::move(errors));
    }
    const RefreshThrottle &activationThrottle() const { return m_activationThrottle; }

    // ---- session ----
    // Decides the launch state (called once while `state` is loading).
    QCoro::Task<void> restoreSession();
    // Fetches the user again; never fails.
    QCoro::Task<void> refreshUser();
    // The application became active at `now`: refreshes at most once per throttle interval.
    QCoro::Task<void> refreshOnActivation(QDateTime now);
    // Ends the sign-in locally; never fails.
    void signOut();
    // Tells the backend, then signs out locally; never fails.
    QCoro::Task<void> logout();
    void showLogin();
    void showRegister();

    // ---- password sign-in and registration ----
    QCoro::Task<void> login(std::optional<QString> code = std::nullopt, std::optional<QString> recoveryCode = std::nullopt);
    void cancelTwoFactor();
    QCoro::Task<void> registerAccount(QString name, QString email, QString password, std::optional<QString> referralCode,
                                      bool marketing);

    // ---- social sign-in ----
    QCoro::Task<void> loadProviders();
    QCoro::Task<void> socialSignIn(SocialProvider provider, std::optional<QString> referralCode = std::nullopt);
    QCoro::Task<void> exchangeSocialCode(QString code);
    // The shell's web sign-in sheet. Without one, a social sign-in fails with the sheet's
    // "can't open" message.
    void setSocialSheetRunner(SocialSheetRunner *runner) { m_sheetRunner = runner; }

    // ---- cached user ----
    void cacheUser(const User &user);
    std::optional<User> loadCachedUser() const;

    // ---- resets of the shared stores ----
    // Adds a reset that sign-out runs at `order` (see ResetOrder). Resets of equal order run in
    // the order they were added. With a `context`, the reset is dropped when it is destroyed.
    void registerReset(int order, std::function<void()> reset, QObject *context = nullptr);

    // "Quenmoor - " and the computer's name ("Linux" when the system reports none).
    static QString deviceName();
    // The address of a provider's sign-in page; invalid when none can be formed.
    QUrl socialSignInAddress(SocialProvider provider, const std::optional<QString> &referralCode) const;

signals:
    void stateChanged();
    void errorMessageChanged();
    void fieldErrorsChanged();
    void isSubmittingChanged();
    void startedOfflineChanged();
    void socialProvidersChanged();
    void socialInProgressChanged();
    // Emitted after each of the signals above.
    void changed();

private:
    void setState(State state);
    void setErrorMessage(std::optional<QString> message);
    void setFieldErrors(QHash<QString, QString> errors);
    void setSubmitting(bool submitting);
    void setStartedOffline(bool offline);
    void setSocialProviders(QList<SocialProvider> providers);
    void setSocialInProgress(std::optional<SocialProvider> provider);

    void runResets(bool firstSteps);
    // A sign-in completed with a stored token: make sure nothing saved for another account
    // survives, then make the user the signed-in one.
    void completeSignIn(const User &user);
    QCoro::Task<bool> storeTokenAndSignIn(QString token, User user);
    // Signs out, on the backend, the session of a token that could not be kept.
    QCoro::Task<void> revokeUnkeptSession(QString token);
    // Fetches the user; the outcome is applied by the caller.
    QCoro::Task<void> fetchUser(bool atLaunch);

    APIClient &m_client;
    Keychain &m_keychain;
    SocialSheetRunner *m_sheetRunner = nullptr;

    State m_state = State::loading();
    std::optional<QString> m_errorMessage;
    QHash<QString, QString> m_fieldErrors;
    bool m_isSubmitting = false;
    bool m_startedOffline = false;
    QList<SocialProvider> m_socialProviders;
    std::optional<SocialProvider> m_socialInProgress;

    QString m_pendingEmail;
    QString m_pendingPassword;
    RefreshThrottle m_activationThrottle;

    // Advanced by sign-out and by every completed sign-in; a user answer fetched under an
    // older generation is dropped.
    quint64 m_sessionGeneration = 0;

    struct ResetEntry {
        std::function<void()> reset;
        QPointer<QObject> context;
        bool hasContext = false;
    };
    std::multimap<int, ResetEntry> m_resets;
};
