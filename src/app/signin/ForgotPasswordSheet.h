#pragma once
// The forgot-password sheet: asks the backend to e-mail a password reset link for the address
// typed, shows the confirmation or the failure, and offers the site's reset page instead.
#include "app/signin/ForgotPassword.h"

#include <QDialog>

class APIClient;
class LuxButton;
class LuxField;
class QLabel;

class ForgotPasswordSheet : public QDialog {
    Q_OBJECT
public:
    ForgotPasswordSheet(const QString &email, APIClient &client, QWidget *parent = nullptr);

    ForgotPasswordModel &model() const { return *m_model; }
    LuxField *emailField() const { return m_email; }
    LuxButton *sendButton() const { return m_send; }
    LuxButton *closeButton() const { return m_close; }
    LuxButton *logInButton() const { return m_logIn; }
    LuxButton *webButton() const { return m_web; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *errorLabel() const { return m_error; }

    // The send action of the button and of Return.
    void send();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    ForgotPasswordModel *m_model;
    APIClient &m_client;
    LuxField *m_email = nullptr;
    LuxButton *m_send = nullptr;
    LuxButton *m_close = nullptr;
    LuxButton *m_logIn = nullptr;
    LuxButton *m_web = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_statusBox = nullptr;
    QWidget *m_errorBox = nullptr;
};
