#pragma once
// The application's one window: the root view, the application menu with "Check for Updates…",
// and the updater's own windows.
#include <QMainWindow>

class QAction;
class RootView;
class UpdaterController;
class UpdaterViewModel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(RootView *root, UpdaterController &updater, QWidget *parent = nullptr);

    RootView *rootView() const { return m_root; }
    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }

    // Places the window at its default size (1180 × 760), centred on the screen.
    void placeCentred();
    // Brings the window to the front (a second launch asked for it).
    void bringToFront();

private:
    void showAbout();

    RootView *m_root;
    UpdaterViewModel *m_updaterModel;
    QAction *m_checkForUpdates;
};
