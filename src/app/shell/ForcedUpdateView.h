#pragma once
// The forced-update screen: laid over the whole window while the running version is older than
// the backend's minimum. Offers the updater's check and the site's download page.
#include <QWidget>

class APIClient;
class AppButton;
class ThemedLabel;
class UpdateGateStore;
class UpdaterController;
class UpdaterViewModel;

class ForcedUpdateView : public QWidget {
    Q_OBJECT
public:
    ForcedUpdateView(UpdateGateStore &gate, APIClient &api, UpdaterController &updater, QWidget *parent = nullptr);

    // The message line: the server's message when it sent one (even an empty one), else the
    // built-in sentence with the running version.
    static QString messageText(const UpdateGateStore &gate);
    // "Installed <running> · required <minimum>+"; empty without a minimum.
    static QString versionsText(const UpdateGateStore &gate);

    ThemedLabel *messageLabel() const { return m_message; }
    ThemedLabel *versionsLabel() const { return m_versions; }
    AppButton *updateButton() const { return m_update; }
    AppButton *downloadButton() const { return m_download; }
    UpdaterViewModel *updaterModel() const { return m_updater; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    UpdateGateStore &m_gate;
    APIClient &m_api;
    UpdaterViewModel *m_updater;
    ThemedLabel *m_message;
    ThemedLabel *m_versions;
    AppButton *m_update;
    AppButton *m_download;
};
