/*
 * Builds the sign-in column once, then shows its state from two sources: the text in the two
 * fields and what AuthStore reports. Edits in either field and the store's changed signal both end
 * in render(), which sets the error block, the error marks and the Sign In button. submit() copies
 * the fields into the store and starts its login task; the outcome comes back only through that
 * signal.
 */
#include "app/signin/LoginView.h"

#include "app/signin/ForgotPasswordSheet.h"
#include "app/signin/SignInLogic.h"
#include "app/signin/SignInWidgets.h"
#include "app/signin/SocialSignInButtons.h"
#include "service/AuthStore.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"
#include "ui/lux/LuxFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

// The connections and the closing render() come after the widgets are built, because render() uses
// the fields, labels and button without a null check.
LoginView::LoginView(AuthStore &auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    auto *page = new signin::SignInPage(352, false, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);
    QVBoxLayout *col = page->column();
    QWidget *host = page->columnWidget();

    signin::addSpaced(col, new LuxBrandMark(44, true, host), 0, Qt::AlignHCenter);
    signin::addSpaced(col, signin::plainLabel(QStringLiteral("Welcome back"), 28, 600, signin::primaryText(), host, -1), 20,
                      Qt::AlignHCenter);
    signin::addSpaced(col, signin::plainLabel(QStringLiteral("Sign in to Quenmoor"), 13, 400, signin::secondaryText(), host), 6,
                      Qt::AlignHCenter);
    col->addSpacing(28);

    m_social = new SocialSignInButtons(auth, SocialSignInButtons::Context::signIn, host);
    col->addWidget(m_social);

    m_email = new LuxField(QStringLiteral("Email"), false, host);
    m_email->setContentType(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_password = new LuxField(QStringLiteral("Password"), true, host);
    m_password->setContentType(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    col->addWidget(m_email);
    col->addSpacing(10);
    col->addWidget(m_password);

    // The error block: the failure and, for accounts made with a provider, a hint.
    m_errorBlock = new QWidget(host);
    auto *errorLayout = new QVBoxLayout(m_errorBlock);
    // The 10 above the message is a margin inside the block, not spacing in the column, so the gap
    // goes away with the block when render() hides it.
    errorLayout->setContentsMargins(0, 10, 0, 0);
    errorLayout->setSpacing(4);
    m_error = signin::wrappingLabel(QString(), 12.5, signin::errorText(), Qt::AlignLeft, m_errorBlock);
    m_hint = signin::wrappingLabel(QString::fromUtf8(signin::socialHint), 11.5, signin::tertiaryText(), Qt::AlignLeft, m_errorBlock);
    errorLayout->addWidget(m_error);
    errorLayout->addWidget(m_hint);
    col->addWidget(m_errorBlock);

    auto *forgotRow = new QHBoxLayout;
    forgotRow->setContentsMargins(0, 0, 0, 0);
    forgotRow->addStretch(1);
    m_forgot = new LuxButton(QStringLiteral("Forgot password?"), LuxButtonVariant::ghost, LuxButtonSize::small, host);
    forgotRow->addWidget(m_forgot);
    col->addSpacing(4);
    col->addLayout(forgotRow);

    m_signIn = new LuxButton(QStringLiteral("Sign In"), LuxButtonVariant::primary, LuxButtonSize::large, host);
    m_signIn->setFullWidth(true);
    signin::addSpaced(col, m_signIn, 14);

    signin::addSpaced(col, signin::hairline(host), 26);

    auto *newRow = new QHBoxLayout;
    newRow->setContentsMargins(0, 0, 0, 0);
    newRow->setSpacing(2);
    newRow->addWidget(signin::plainLabel(QStringLiteral("New to Quenmoor?"), 12.5, 400, signin::tertiaryText(), host));
    m_createAccount = new LuxButton(QStringLiteral("Create account"), LuxButtonVariant::ghost, LuxButtonSize::small, host);
    newRow->addWidget(m_createAccount);
    newRow->addStretch(1);
    col->addSpacing(10);
    col->addLayout(newRow);

    setTabOrder(m_email->input(), m_password->input());

    connect(m_email, &LuxField::textChanged, this, [this] { edited(); });
    connect(m_password, &LuxField::textChanged, this, [this] { edited(); });
    connect(m_email, &LuxField::submitted, this, &LoginView::submit);
    connect(m_password, &LuxField::submitted, this, &LoginView::submit);
    connect(m_signIn, &QAbstractButton::clicked, this, &LoginView::submit);
    connect(m_forgot, &QAbstractButton::clicked, this, &LoginView::showForgotPassword);
    connect(m_createAccount, &QAbstractButton::clicked, this, [this] { m_auth.showRegister(); });
    // With this as the context the connection ends with the view, so a store that lives longer
    // can't call into a deleted one.
    connect(&m_auth, &AuthStore::changed, this, &LoginView::render);
    render();
}

void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events repeat, so the flag is set before the load starts: a second show during the
    // request, or after it, doesn't start another.
    if (!m_providersRequested) {
        m_providersRequested = true;
        QCoro::connect(m_auth.loadProviders(), this, [] {});
    }
}

void LoginView::edited()
{
    // Typing in either field takes the last failure away (message, hint and error state).
    if (m_auth.errorMessage())
        m_auth.clearErrorMessage();
    // Needed even when there was no failure to clear: the button and the hint also depend on the
    // text just typed.
    render();
}

void LoginView::render()
{
    const bool hasError = m_auth.errorMessage().has_value();
    m_error->setText(m_auth.errorText());
    // With a failure on show and providers offered, typed text in the e-mail field brings the hint
    // up, and an empty field hides it.
    m_hint->setVisible(signin::showsSocialHint(hasError, !m_auth.socialProviders().isEmpty(), m_email->text()));
    m_errorBlock->setVisible(hasError);
    m_email->setErrored(hasError);
    m_password->setErrored(hasError);
    m_signIn->setLoading(m_auth.isSubmitting());
    // This looks at the two texts only, not at a running request; submit() has its own check for
    // that.
    m_signIn->setEnabled(signin::canSignIn(m_email->text(), m_password->text()));
}

void LoginView::submit()
{
    // Return in a field gets here without going through the button, so the button's condition is
    // tested again.
    if (!signin::canSignIn(m_email->text(), m_password->text()))
        return;
    if (m_auth.isSubmitting())
        return;
    // login() takes no arguments, so both values have to be in the store before it is called.
    m_auth.setPendingEmail(m_email->text());
    m_auth.setPendingPassword(m_password->text());
    QCoro::connect(m_auth.login(), this, [] {});
}

void LoginView::showForgotPassword()
{
    // m_sheet is a QPointer and the sheet deletes itself on close, so this is null again
    // afterwards and a new sheet can open with the address typed by then.
    if (m_sheet)
        return;
    m_sheet = new ForgotPasswordSheet(m_email->text(), m_auth.client(), this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, unlike exec(), so no nested event loop runs here.
    m_sheet->open();
}

#include "moc_LoginView.cpp"
