#pragma once
// The App Store Connect section of Settings: one card with the read-only key held by the backend
// (connect, details, health, update, disconnect), the Admin key held in this computer's keychain
// (connect, disconnect) and the import of every owned app (button, progress, summary, and the
// automatic import when the section appears, at most every 12 hours).
#include "appstoreconnect/IntegrationsResponse.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppButton;
class ThemedLabel;
class APIClient;
class AdminKeyStore;
class OwnedAppsImporter;
class QVBoxLayout;

class ASCConnectView : public QWidget {
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<void>()>;

    ASCConnectView(APIClient &api, std::optional<IntegrationsResponse> integrations, Reload reload, QWidget *parent = nullptr);

    // The host's disconnect of the read-only key (DELETE "settings/integrations" by default);
    // throws on failure.
    void setDisconnect(Reload disconnect) { m_disconnect = std::move(disconnect); }

    // The host's newest integrations (after its reload).
    void setIntegrations(std::optional<IntegrationsResponse> integrations);
    const std::optional<IntegrationsResponse> &integrations() const { return m_integrations; }

    // "us" unless the account has a default country.
    QString importCountry() const;
    bool isConnected() const { return m_integrations && m_integrations->connection; }

    // The automatic import's steps (run when the section appears). Public for tests.
    QCoro::Task<void> autoImport();
    void setNowForTesting(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Texts of the "Last synced" row: the relative time and the help text (en_US), or the raw
    // text twice when it does not parse as an ISO 8601 date-time.
    static std::pair<QString, QString> lastSyncedTexts(const QString &raw, const QDateTime &now);
    // "Setting up 3/12…", "Reading your account…", "Saving…", the failure, or nothing.
    static QString phaseText(int kind, int done, int total, const QString &message);

    static constexpr const char *autoSyncKey = "asc_auto_sync";
    static constexpr const char *lastAutoSyncKey = "asc_last_auto_sync";

signals:
    // The card was rebuilt (tests wait for it).
    void rebuilt();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *readOnlyBlock();
    QWidget *keyFormBlock(bool update);
    QWidget *adminBlock();
    QWidget *importBlock();
    // An import step or summary: the import block's button and texts change in place; the key
    // forms above it (their typed text, focus and an open key file dialog) are left alone.
    void refreshImport();

    QCoro::Task<void> submitReadOnly();
    QCoro::Task<void> disconnectReadOnly();
    QCoro::Task<void> connectAdmin();
    QCoro::Task<void> syncOwned();
    QCoro::Task<void> guidedSetup();
    void confirmDisconnect();
    void toggleUpdateForm();

    APIClient &m_api;
    std::optional<IntegrationsResponse> m_integrations;
    Reload m_reload;
    Reload m_disconnect;
    AdminKeyStore &m_adminKey;
    OwnedAppsImporter &m_importer;
    std::function<QDateTime()> m_now;
    QVBoxLayout *m_cardLayout = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_importDivider = nullptr;
    QWidget *m_importBlock = nullptr;
    AppButton *m_syncButton = nullptr;
    ThemedLabel *m_importStatus = nullptr;
    ThemedLabel *m_importSummary = nullptr;

    QString m_roName, m_roIssuer, m_roKeyId, m_roPEM, m_roVendor;
    std::optional<QString> m_roFileName;
    bool m_roBusy = false;
    std::optional<QString> m_roError;
    bool m_showUpdateForm = false;
    bool m_disconnecting = false;
    std::optional<QString> m_disconnectError;
    bool m_openingGuide = false;
    QString m_adIssuer, m_adKeyId, m_adPEM;
    std::optional<QString> m_adFileName;
    bool m_adBusy = false;
    std::optional<QString> m_adError;
};
