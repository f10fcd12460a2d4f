#pragma once
// The Settings screen's model. For now it holds what the App Store Connect section needs: the
// account's integrations (GET "settings/integrations", with a saved copy "integrations" for
// offline starts) and their disconnect. Signing out clears it.
#include "appstoreconnect/IntegrationsResponse.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

class APIClient;
class AuthStore;

class SettingsViewModel : public QObject {
    Q_OBJECT
public:
    SettingsViewModel(APIClient &api, AuthStore *auth = nullptr, QObject *parent = nullptr);

    // The app's model (the shared client and session).
    static SettingsViewModel &shared();
    static void setSharedForTesting(SettingsViewModel *model);

    const std::optional<IntegrationsResponse> &integrations() const { return m_integrations; }
    bool isLoading() const { return m_loading; }
    // Why the last load failed (not set while offline: the saved copy shows instead).
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool isOffline() const { return m_offline; }

    // GET "settings/integrations": the answer replaces the integrations and is saved; offline,
    // the saved copy shows; another failure keeps what is shown. Never throws.
    QCoro::Task<void> load();
    // DELETE "settings/integrations". Throws APIError; a non-empty answer that does not decode is
    // a decoding error. On success the integrations become absent, saved copy included.
    QCoro::Task<void> disconnectIntegration();
    // Forgets everything (sign-out).
    void reset();

    static constexpr const char *integrationsCacheKey = "integrations";

signals:
    void changed();

private:
    APIClient &m_api;
    std::optional<IntegrationsResponse> m_integrations;
    std::optional<QString> m_errorMessage;
    bool m_loading = false;
    bool m_offline = false;
    quint64 m_generation = 0;
};
