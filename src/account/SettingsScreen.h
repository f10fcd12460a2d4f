#pragma once
// The Settings section's screen. For now it hosts the App Store Connect section, built from the
// Settings model's integrations; its reload is the model's load.
#include <QWidget>

#include <QCoro/QCoroTask>

class APIClient;
class ASCConnectView;
class SettingsViewModel;

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    SettingsScreen(APIClient &api, SettingsViewModel &model, QWidget *parent = nullptr);

    ASCConnectView *ascSection() const { return m_asc; }
    // The model's load; the section then shows the new integrations.
    QCoro::Task<void> load();

private:
    SettingsViewModel &m_model;
    ASCConnectView *m_asc;
};

// Registers the screen for the Settings section.
void registerAccountSettings();
