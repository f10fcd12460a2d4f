#pragma once
// Whether the first-run onboarding wizard covers the main window. It knows the account's App
// Store Connect connection as "settings/integrations" reports it, whether the wizard was finished
// or skipped on this computer (kept per desktop user, not per account), and whether the wizard was
// asked for explicitly; from these, the signed-in user and the Admin key it derives shouldShow.
// One store per window, never reset at sign-out. While it lives it is also what the App Store
// Connect section of Settings reaches for its Guided setup action.
#include "app/ShellHooks.h"
#include "appstoreconnect/IntegrationsResponse.h"
#include "onboarding/OnboardingAccess.h"

#include <QLoggingCategory>

#include <optional>

class APIClient;
class AdminKeyStore;
class AppRouter;
class AuthStore;

Q_DECLARE_LOGGING_CATEGORY(lcOnboarding)

class OnboardingStore : public OnboardingSource, public OnboardingAccess {
    Q_OBJECT
public:
    enum class Step { intro = 0, readOnly = 1, admin = 2, sync = 3 };
    static constexpr int stepCount = 4;
    // The step of a raw value; nothing for values outside 0...3.
    static std::optional<Step> step(int raw);

    static constexpr const char *completedKey = "onboarding_completed";
    static constexpr const char *dismissedKey = "onboarding_dismissed";

    // The health states that mean the connected read-only key does not work.
    static bool isKeyProblem(const QString &healthState);

    // What shouldShow decides from, in the order its rules read them.
    struct Inputs {
        bool forced = false;
        bool userOnboarded = false;
        bool didLoad = false;
        bool completed = false;
        bool dismissed = false;
        bool hasReadOnlyConnection = false;
        bool adminKeyPresent = false;
    };
    static bool shouldShow(const Inputs &inputs);

    OnboardingStore(APIClient &api, AuthStore &auth, AdminKeyStore &adminKey, QObject *parent = nullptr);
    ~OnboardingStore() override;

    // ---- observable fields (each change emits changed) ----
    bool completed() const;
    bool dismissed() const;
    const std::optional<IntegrationsResponse> &integrations() const { return m_integrations; }
    bool didLoad() const { return m_didLoad; }
    bool forced() const { return m_forced; }
    void setCompleted(bool completed) override;
    void setDismissed(bool dismissed) override;
    void setForced(bool forced) override;
    void setIntegrations(std::optional<IntegrationsResponse> integrations) override;

    // ---- derived ----
    bool hasReadOnlyConnection() const;
    bool readOnlyReady() const;
    // The store country of the import: the account's default country, else "us".
    QString country() const;
    bool adminKeyPresent() const;
    Inputs inputs() const;
    bool shouldShow() const override;

    // GET "settings/integrations"; a failure is logged and otherwise silent. Never throws.
    QCoro::Task<void> probeIntegrations() override;
    // POST "onboarding": the account is done with onboarding. Failures are ignored; nothing local
    // changes.
    QCoro::Task<void> markOnboarded();

    // The wizard's two endings: the persisted flag, then forced off, then the backend told
    // (without waiting). Finishing also opens the Apps section.
    void skip();
    void finish(AppRouter &router);

    QWidget *createWizard(AppContext &context, QWidget *parent) override;

    APIClient &api() const { return m_api; }
    AdminKeyStore &adminKeyStore() const { return m_adminKey; }

signals:
    // The issuer ID of the connection changed (the wizard fills an empty issuer field from it).
    void connectionIssuerChanged();

private:
    void setDidLoad(bool didLoad);

    APIClient &m_api;
    AuthStore &m_auth;
    AdminKeyStore &m_adminKey;
    std::optional<IntegrationsResponse> m_integrations;
    bool m_didLoad = false;
    bool m_forced = false;
};
