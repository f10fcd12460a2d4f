#pragma once
// The sign-in screen: e-mail and password (with the provider buttons above them), shown while
// the session is signed out. It holds only what the user types; the request, the session and
// the error live in AuthStore.
#include <QPointer>
#include <QWidget>

class AuthStore;
class LuxButton;
class LuxField;
class QLabel;
class SocialSignInButtons;
class ForgotPasswordSheet;

class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(AuthStore &auth, QWidget *parent = nullptr);

    // The submit action of "Sign In" and of Return in either field.
    void submit();
    // "Forgot password?": opens the sheet with the address typed so far.
    void showForgotPassword();

    LuxField *emailField() const { return m_email; }
    LuxField *passwordField() const { return m_password; }
    LuxButton *signInButton() const { return m_signIn; }
    LuxButton *forgotButton() const { return m_forgot; }
    LuxButton *createAccountButton() const { return m_createAccount; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *hintLabel() const { return m_hint; }
    SocialSignInButtons *socialButtons() const { return m_social; }
    ForgotPasswordSheet *forgotPasswordSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void edited();

    AuthStore &m_auth;
    LuxField *m_email = nullptr;
    LuxField *m_password = nullptr;
    LuxButton *m_signIn = nullptr;
    LuxButton *m_forgot = nullptr;
    LuxButton *m_createAccount = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_errorBlock = nullptr;
    SocialSignInButtons *m_social = nullptr;
    QPointer<ForgotPasswordSheet> m_sheet;
    bool m_providersRequested = false;
};
