#pragma once
// The second step of an e-mail sign-in: the code of an authenticator app, or a recovery code.
// The e-mail address and password travel in AuthStore from the sign-in screen.
#include <QWidget>

class AuthStore;
class LuxButton;
class LuxCodeField;
class QLabel;
class QVBoxLayout;

class TwoFactorView : public QWidget {
    Q_OBJECT
public:
    explicit TwoFactorView(AuthStore &auth, QWidget *parent = nullptr);

    // "Verify" and Return in the code field.
    void verify();
    // The mode switch: flips between authenticator and recovery code and empties the code.
    void switchMode();

    bool usesRecoveryCode() const { return m_useRecovery; }
    LuxCodeField *codeField() const { return m_code; }
    LuxButton *verifyButton() const { return m_verify; }
    LuxButton *backButton() const { return m_back; }
    LuxButton *switchButton() const { return m_switch; }
    QLabel *instructionLabel() const { return m_instruction; }
    QLabel *errorLabel() const { return m_error; }

private:
    void buildCodeField();
    void render();

    AuthStore &m_auth;
    bool m_useRecovery = false;
    QVBoxLayout *m_fieldSlot = nullptr;
    LuxCodeField *m_code = nullptr;
    QLabel *m_instruction = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_errorBox = nullptr;
    LuxButton *m_back = nullptr;
    LuxButton *m_verify = nullptr;
    LuxButton *m_switch = nullptr;
};
