#pragma once
// The registration screen: name, e-mail, password and an optional referral code, the terms and
// marketing check boxes, with the provider buttons above. Server field errors show under their
// fields; the request and its errors live in AuthStore.
#include <QHash>
#include <QWidget>

class AuthStore;
class LuxButton;
class LuxField;
class QLabel;
class SocialSignInButtons;
namespace signin {
class LinkText;
class LuxCheckBox;
}

class RegisterView : public QWidget {
    Q_OBJECT
public:
    explicit RegisterView(AuthStore &auth, QWidget *parent = nullptr);

    // "Create Account" and Return in any field.
    void submit();

    // The field of a server field name ("name", "email", "password", "referral_code").
    LuxField *field(const QString &key) const { return m_fields.value(key); }
    // The error text under that field.
    QLabel *fieldErrorLabel(const QString &key) const { return m_fieldErrors.value(key); }
    QLabel *passwordRule() const { return m_rule; }
    QLabel *errorLabel() const { return m_error; }
    LuxButton *createButton() const { return m_create; }
    LuxButton *signInButton() const { return m_signIn; }
    signin::LuxCheckBox *termsBox() const { return m_terms; }
    signin::LuxCheckBox *marketingBox() const { return m_marketing; }
    signin::LinkText *termsText() const { return m_termsText; }
    signin::LinkText *marketingText() const { return m_marketingText; }
    SocialSignInButtons *socialButtons() const { return m_social; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    AuthStore &m_auth;
    QHash<QString, LuxField *> m_fields;
    QHash<QString, QLabel *> m_fieldErrors;
    QLabel *m_rule = nullptr;
    QWidget *m_ruleBox = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_errorBox = nullptr;
    LuxButton *m_create = nullptr;
    LuxButton *m_signIn = nullptr;
    signin::LuxCheckBox *m_terms = nullptr;
    signin::LuxCheckBox *m_marketing = nullptr;
    signin::LinkText *m_termsText = nullptr;
    signin::LinkText *m_marketingText = nullptr;
    SocialSignInButtons *m_social = nullptr;
    bool m_providersRequested = false;
};
