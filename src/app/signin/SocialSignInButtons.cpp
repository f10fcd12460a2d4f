/*
 * Builds the block of provider buttons, waiting row, consent sentence and divider, and keeps it in
 * step with the auth store. A new provider list goes to rebuildButtons, which remakes the buttons
 * only if the list differs and then calls render; changes of sign-in progress, form submission or
 * browser state go to render alone. A click goes to start, which launches the store's task and
 * leaves the view to follow through those same signals.
 */
#include "app/signin/SocialSignInButtons.h"

#include "app/signin/SignInWidgets.h"
#include "platform/Browser.h"
#include "platform/BrowserSignIn.h"
#include "service/AuthStore.h"
#include "ui/controls/Retire.h"
#include "ui/Theme.h"
#include "ui/lux/LuxButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

QString SocialSignInButtons::title(SocialProvider provider)
{
    return provider == SocialProvider::google ? QStringLiteral("Continue with Google") : QStringLiteral("Continue with Apple");
}

QString SocialSignInButtons::dividerText(Context context)
{
    return context == Context::signIn ? QStringLiteral("or sign in with email") : QStringLiteral("or sign up with email");
}

SocialSignInButtons::SocialSignInButtons(AuthStore &auth, Context context, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_context(context)
{
    auto *column = new QVBoxLayout(this);
    // The 16 under the divider belong to this block, so the gap goes too when the block is hidden
    // for want of providers.
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);

    m_buttonsLayout = new QVBoxLayout;
    m_buttonsLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonsLayout->setSpacing(10);
    column->addLayout(m_buttonsLayout);

    // Waiting for the browser: the page is open there; the user may give up here.
    m_waiting = new QWidget(this);
    auto *waitRow = new QHBoxLayout(m_waiting);
    waitRow->setContentsMargins(2, 0, 0, 0);
    waitRow->setSpacing(6);
    waitRow->addWidget(signin::plainLabel(QStringLiteral("Waiting for your browser\u2026"), 12, 400, signin::secondaryText(), m_waiting));
    waitRow->addStretch(1);
    m_cancel = new LuxButton(QStringLiteral("Cancel"), LuxButtonVariant::ghost, LuxButtonSize::small, m_waiting);
    waitRow->addWidget(m_cancel);
    // Only the browser sign-in is told. The row and the buttons change when the signals connected
    // below lead to render.
    connect(m_cancel, &QAbstractButton::clicked, this, [] { platform::BrowserSignIn::shared().cancel(); });
    column->addSpacing(10);
    column->addWidget(m_waiting);

    // Writes a colour with its transparency for the style text: the channels from 0 to 255, the
    // alpha as a fraction from 0 to 1.
    auto rgba = [](const QColor &c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
    };
    const QString html = QStringLiteral(
        "<div style=\"font-family:'Instrument Sans'; font-size:11px; color:%1\">By continuing with Google or Apple you agree to the "
        "<span style=\"color:%2; text-decoration:underline\">Terms of Service</span> and confirm you have read the "
        "<span style=\"color:%2; text-decoration:underline\">Privacy Policy</span>.</div>")
        .arg(rgba(signin::tertiaryText()), rgba(signin::secondaryText()));
    m_consent = new signin::LinkText(html,
                                     QStringLiteral("By continuing with Google or Apple you agree to the Terms of Service "
                                                    "and confirm you have read the Privacy Policy."),
                                     Qt::AlignHCenter, context == Context::signIn ? 352 : 288, this);
    m_consent->setFont(appFont(11, 400));
    connect(m_consent, &QAbstractButton::clicked, this,
            [this] { platform::openInBrowser(m_auth.client().websiteURL(QStringLiteral("terms"))); });
    column->addSpacing(12);  // 10 of the column plus 2
    column->addWidget(m_consent);

    auto *divider = new QHBoxLayout;
    divider->setContentsMargins(0, 0, 0, 0);
    divider->setSpacing(10);
    divider->addWidget(signin::hairline(this), 1, Qt::AlignVCenter);
    divider->addWidget(signin::plainLabel(dividerText(context), 11.5, 400, signin::tertiaryText(), this));
    divider->addWidget(signin::hairline(this), 1, Qt::AlignVCenter);
    column->addSpacing(18);  // 10 of the column plus 8
    column->addLayout(divider);

    // With this view as context the connections end with it, so no lambda runs on a destroyed
    // view.
    connect(&m_auth, &AuthStore::socialProvidersChanged, this, [this] { rebuildButtons(); });
    connect(&m_auth, &AuthStore::socialInProgressChanged, this, [this] { render(); });
    connect(&m_auth, &AuthStore::isSubmittingChanged, this, [this] { render(); });
    connect(&platform::BrowserSignIn::shared(), &platform::BrowserSignIn::pendingChanged, this, [this] { render(); });
    // The store may know its providers before this view exists, so the first state is taken here
    // without waiting for a signal.
    rebuildButtons();
}

// Only the layout's direction changes, so buttons that are rebuilt later follow it too.
void SocialSignInButtons::setButtonsInOneRow(bool oneRow)
{
    m_buttonsLayout->setDirection(oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void SocialSignInButtons::rebuildButtons()
{
    const QList<SocialProvider> providers = m_auth.socialProviders();
    // The comparison minds the order: the same providers in another order are rebuilt as well, so
    // the buttons follow the server's order.
    if (providers != m_shown) {
        for (LuxButton *b : std::as_const(m_buttons))
            kit::retire(b);
        m_buttons.clear();
        // Deleting a taken layout item leaves its widget alone; the buttons themselves were handed
        // to kit::retire above.
        while (m_buttonsLayout->count())
            delete m_buttonsLayout->takeAt(0);
        for (SocialProvider provider : providers) {
            if (m_buttons.contains(int(provider)))
                continue;  // a provider listed twice gets one button
            auto *button = new LuxButton(title(provider), LuxButtonVariant::secondary, LuxButtonSize::large, this);
            button->setFullWidth(true);
            if (provider == SocialProvider::google)
                button->setImage(signin::googleMarkIcon());
            else
                button->setSystemImage(QStringLiteral("apple.logo"));
            connect(button, &QAbstractButton::clicked, this, [this, provider] { start(provider); });
            m_buttonsLayout->addWidget(button);
            m_buttons.insert(int(provider), button);
        }
        m_shown = providers;
    }
    // No providers: the block shows nothing and takes no space.
    setVisible(!providers.isEmpty());
    render();
}

void SocialSignInButtons::render()
{
    const std::optional<SocialProvider> running = m_auth.socialInProgress();
    const bool busy = running.has_value() || m_auth.isSubmitting();
    // Only the running provider's button shows as loading, but every button is disabled, also
    // while an e-mail form is being submitted.
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it) {
        it.value()->setLoading(running && int(*running) == it.key());
        it.value()->setEnabled(!busy);
    }
    // Both must hold: once the browser sign-in is no longer pending the row goes, even if the
    // store is still working on the sign-in.
    m_waiting->setVisible(running.has_value() && platform::BrowserSignIn::shared().isPending());
}

void SocialSignInButtons::start(SocialProvider provider)
{
    // Covers a click that arrives before render has disabled the buttons.
    if (m_auth.hasSocialInProgress() || m_auth.isSubmitting())
        return;
    // The store guards itself too; the task runs on after this view goes away.
    std::optional<QString> referral = m_context == Context::signUp ? m_referralCode : std::nullopt;
    // On the sign-in screen the referral is empty here even if a code was set. The continuation
    // does nothing because the outcome reaches the view through the store's signals.
    QCoro::connect(m_auth.socialSignIn(provider, std::move(referral)), this, [] {});
}

#include "moc_SocialSignInButtons.cpp"
