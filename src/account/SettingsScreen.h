#pragma once
// The Settings section's screen. For now it hosts the App Store Connect section, with the
// integrations read from GET "settings/integrations" and a reload that reads them again.
#include "appstoreconnect/IntegrationsResponse.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class APIClient;
class ASCConnectView;

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(APIClient &api, QWidget *parent = nullptr);

    ASCConnectView *ascSection() const { return m_asc; }
    // GET "settings/integrations"; a failure keeps what is shown.
    QCoro::Task<void> load();

private:
    APIClient &m_api;
    ASCConnectView *m_asc;
};

// Registers the screen for the Settings section.
void registerAccountSettings();
