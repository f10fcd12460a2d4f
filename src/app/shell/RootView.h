#pragma once
// The root of the window: chooses, for the whole life of the window, the splash, the sign-in,
// registration or two-factor screen, or the signed-in main window (with the onboarding wizard
// over it while onboarding is needed), and lays the forced-update screen over everything while
// the running version is too old.
//
// It owns the window's AppRouter and onboarding store, runs the launch task (appearance, the
// minimum-version check, then restoring the session) and reacts to the application becoming
// active (refreshing the session, checking the minimum version).
#include "app/AppContext.h"
#include "service/AuthStore.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "app/shell/ForcedUpdateView.h"
#include "app/shell/MainView.h"

class AppRouter;
class OnboardingSource;
class SyncManager;
class UpdateGateStore;
class UpdaterController;

class RootView : public QWidget {
    Q_OBJECT
public:
    RootView(AuthStore &auth, UpdateGateStore &gate, SyncManager &sync, UpdaterController &updater, QWidget *parent = nullptr);
    ~RootView() override;

    AppRouter &router() const { return *m_router; }
    AppContext &context() { return m_context; }
    // The screen of the sign-in state (splash, sign-in, ..., the signed-in content).
    QWidget *stateContent() const { return m_content; }
    AuthStore::State::Kind shownState() const { return m_shownKind; }
    // The main window while signed in; null otherwise.
    MainView *mainView() const { return m_main; }
    // The forced-update screen while blocked; null otherwise.
    ForcedUpdateView *forcedUpdateView() const { return m_forced; }
    QWidget *onboardingWizard() const { return m_wizard; }
    // True once the launch task has finished.
    bool launched() const { return m_launched; }

    // The reaction to the application becoming active (public for tests).
    void applicationBecameActive();

signals:
    void launchFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> launch();
    QCoro::Task<void> probeOnboarding(quint64 generation);
    void renderState();
    void renderGate();
    void renderOnboarding();
    void layoutLayers();
    QWidget *makeStateScreen(const AuthStore::State &state);

    AuthStore &m_auth;
    UpdateGateStore &m_gate;
    SyncManager &m_sync;
    UpdaterController &m_updater;
    AppRouter *m_router;
    AppContext m_context;
    OnboardingSource *m_onboarding = nullptr;

    QPointer<QWidget> m_content;
    QPointer<MainView> m_main;
    QPointer<QWidget> m_wizard;
    QPointer<ForcedUpdateView> m_forced;
    AuthStore::State::Kind m_shownKind = AuthStore::State::Kind::loading;
    bool m_hasContent = false;
    std::optional<qint64> m_ownerValue;
    quint64 m_signedInGeneration = 0;
    bool m_launchStarted = false;
    bool m_launched = false;
};
