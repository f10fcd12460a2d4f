#include "app/shell/RootView.h"

#include "app/AppRouter.h"
#include "app/Appearance.h"
#include "app/ShellHooks.h"
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "app/Updater.h"
#include "app/shell/ForcedUpdateView.h"
#include "app/shell/LoadingSplash.h"
#include "app/shell/MainView.h"
#include "app/signin/ForgotPasswordSheet.h"  // LoginView holds a guarded pointer to it
#include "app/signin/LoginView.h"
#include "app/signin/RegisterView.h"
#include "app/signin/TwoFactorView.h"
#include "platform/Clock.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Retire.h"

#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPropertyAnimation>

namespace {

constexpr int kFadeMs = 200;

// Fades a layer in (or out, then deletes it) with an ease-in-out curve.
void fade(QWidget *layer, bool in)
{
    const int duration = kit::motionDuration(kFadeMs);
    if (duration <= 0) {
        if (!in)
            kit::retire(layer);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(layer);
    effect->setOpacity(in ? 0.0 : 1.0);
    layer->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", layer);
    animation->setDuration(duration);
    animation->setStartValue(in ? 0.0 : 1.0);
    animation->setEndValue(in ? 1.0 : 0.0);
    animation->setEasingCurve(kit::easeInOut());
    QObject::connect(animation, &QPropertyAnimation::finished, layer, [layer, in] {
        if (in)
            layer->setGraphicsEffect(nullptr);  // drawn directly once it is in
        else
            kit::retire(layer);
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The signed-in content: the main window, with the onboarding wizard laid over it.
class SignedInContent : public QWidget {
public:
    explicit SignedInContent(QWidget *parent) : QWidget(parent) {}
    void setLayers(QWidget *main, QWidget *wizard)
    {
        m_main = main;
        m_wizard = wizard;
        place();
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        if (m_main)
            m_main->setGeometry(rect());
        if (m_wizard) {
            m_wizard->setGeometry(rect());
            m_wizard->raise();
        }
    }
    QPointer<QWidget> m_main;
    QPointer<QWidget> m_wizard;
};

} // namespace

RootView::RootView(AuthStore &auth, UpdateGateStore &gate, SyncManager &sync, UpdaterController &updater, QWidget *parent)
    : QWidget(parent),
      m_auth(auth),
      m_gate(gate),
      m_sync(sync),
      m_updater(updater),
      m_router(new AppRouter(this)),
      m_context{auth.client(), auth, *m_router, gate, sync}
{
    setObjectName(QStringLiteral("rootView"));
    setMinimumSize(900, 600);
    m_onboarding = shellhooks::makeOnboarding(m_context, this);
    if (m_onboarding)
        connect(m_onboarding, &OnboardingSource::changed, this, &RootView::renderOnboarding);

    connect(&m_auth, &AuthStore::stateChanged, this, &RootView::renderState);
    connect(&m_gate, &UpdateGateStore::blockedChanged, this, &RootView::renderGate);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationBecameActive();
    });
    renderState();
    renderGate();
}

RootView::~RootView() = default;

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_launchStarted) {
        m_launchStarted = true;
        launch();
    }
}

QCoro::Task<void> RootView::launch()
{
    QPointer<RootView> self = this;
    appearance::apply(appearance::stored());
    // Tasks are made before they are awaited: this compiler can destroy the temporaries of a
    // co_await expression twice.
    QCoro::Task<void> checking = m_gate.check();
    co_await std::move(checking);
    if (!self)
        co_return;
    if (m_auth.state().kind() == AuthStore::State::Kind::loading) {
        QCoro::Task<void> restoring = m_auth.restoreSession();
        co_await std::move(restoring);
        if (!self)
            co_return;
    }
    m_launched = true;
    emit launchFinished();
}

void RootView::applicationBecameActive()
{
    // Two independent tasks, not tied to the view.
    m_auth.refreshOnActivation(platform::now());
    m_gate.check();
}

namespace {
// A signed-out screen, named by its heading.
QWidget *named(QWidget *screen, const QString &title)
{
    kit::namePage(screen, title);
    return screen;
}
} // namespace

QWidget *RootView::makeStateScreen(const AuthStore::State &state)
{
    switch (state.kind()) {
    case AuthStore::State::Kind::loading: return new LoadingSplash(this);
    case AuthStore::State::Kind::loggedOut: return named(new LoginView(m_auth, this), QStringLiteral("Welcome back"));
    case AuthStore::State::Kind::registering: return named(new RegisterView(m_auth, this), QStringLiteral("Create your account"));
    case AuthStore::State::Kind::needsTwoFactor: return named(new TwoFactorView(m_auth, this), QStringLiteral("Two-factor authentication"));
    case AuthStore::State::Kind::active: break;
    }
    auto *content = new SignedInContent(this);
    m_main = new MainView(m_context, *state.user(), content);
    content->setLayers(m_main, nullptr);
    return content;
}

void RootView::renderState()
{
    const AuthStore::State &state = m_auth.state();

    // The owner reaction: the signed-in user's id, or none.
    const std::optional<qint64> owner = state.user() ? std::optional<qint64>(state.user()->id) : std::nullopt;
    if (owner != m_ownerValue) {
        m_ownerValue = owner;
        if (owner)
            m_router->setOwner(*owner);
    }

    if (m_hasContent && state.kind() == m_shownKind) {
        // The same state with fresher details (the signed-in user refreshed).
        if (m_main && state.user())
            m_main->setUser(*state.user());
        return;
    }
    m_hasContent = true;
    m_shownKind = state.kind();
    // The screen left behind may be the one whose action changed the state (still on the call
    // stack): it is hidden now and deleted once control is back in the event loop.
    if (m_wizard) {
        kit::retire(m_wizard);
        m_wizard = nullptr;
    }
    if (m_main)
        m_main->goAway();
    kit::retire(m_content);
    m_main = nullptr;
    m_content = makeStateScreen(state);
    m_content->show();
    layoutLayers();
    // The focus the screen that went held (the press that signed in, out, or moved between the
    // sign-in screens) goes to what shows now: the screen of the main window, or the new screen.
    kit::takeHeldFocus(m_main && m_main->currentScreen() ? m_main->currentScreen() : m_content.data());
    if (m_forced)
        m_forced->raise();
    kit::setAccessibilityCovered(m_content, m_forced != nullptr);

    if (state.isActive()) {
        const quint64 generation = ++m_signedInGeneration;
        renderOnboarding();
        if (m_onboarding)
            probeOnboarding(generation);
    } else {
        ++m_signedInGeneration;
    }
}

QCoro::Task<void> RootView::probeOnboarding(quint64 generation)
{
    QPointer<RootView> self = this;
    QCoro::Task<void> probing = m_onboarding->probeIntegrations();
    co_await std::move(probing);
    if (!self || generation != m_signedInGeneration)
        co_return;
    renderOnboarding();
}

void RootView::renderOnboarding()
{
    auto *content = dynamic_cast<SignedInContent *>(m_content.data());
    if (!content || !m_main)
        return;
    const bool show = m_onboarding && m_onboarding->shouldShow();
    if (show && !m_wizard) {
        m_wizard = m_onboarding->createWizard(m_context, content);
        if (m_wizard) {
            content->setLayers(m_main, m_wizard);
            m_wizard->show();
            fade(m_wizard, true);
            kit::setAccessibilityCovered(m_main, true);
        }
    } else if (!show && m_wizard) {
        QWidget *wizard = m_wizard;
        m_wizard = nullptr;
        content->setLayers(m_main, nullptr);
        fade(wizard, false);
        kit::setAccessibilityCovered(m_main, false);
    }
}

void RootView::renderGate()
{
    const bool blocked = m_gate.blocked();
    if (blocked && !m_forced) {
        m_forced = new ForcedUpdateView(m_gate, m_auth.client(), m_updater, this);
        layoutLayers();
        m_forced->show();
        m_forced->raise();
        fade(m_forced, true);
        kit::setAccessibilityCovered(m_content, true);
    } else if (!blocked && m_forced) {
        ForcedUpdateView *forced = m_forced;
        m_forced = nullptr;
        fade(forced, false);
        kit::setAccessibilityCovered(m_content, false);
    }
}

void RootView::layoutLayers()
{
    if (m_content)
        m_content->setGeometry(rect());
    if (m_forced)
        m_forced->setGeometry(rect());
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutLayers();
    // A layer on its way out keeps covering the window until it is gone.
    for (QWidget *child : findChildren<ForcedUpdateView *>(QString(), Qt::FindDirectChildrenOnly))
        child->setGeometry(rect());
}

#include "moc_RootView.cpp"
