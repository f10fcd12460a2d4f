#pragma once
// The provider buttons above the e-mail forms of the sign-in and registration screens: one
// "Continue with …" button per provider the server offers, the consent sentence and the
// "or sign in with email" divider. While a provider's page is open in the browser, a row
// "Waiting for your browser…" with a Cancel button shows under the buttons.
#include "service/SocialSignIn.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>

class AuthStore;
class LuxButton;
class QLabel;
class QBoxLayout;
namespace signin {
class LinkText;
}

class SocialSignInButtons : public QWidget {
    Q_OBJECT
public:
    enum class Context { signIn, signUp };

    SocialSignInButtons(AuthStore &auth, Context context, QWidget *parent = nullptr);

    // The referral code handed to a social sign-in (registration only; sent trimmed, if any).
    void setReferralCode(std::optional<QString> code) { m_referralCode = std::move(code); }
    std::optional<QString> referralCode() const { return m_referralCode; }

    // The provider buttons side by side, sharing the width (the registration card, whose form
    // needs the height), or one under the other (the default).
    void setButtonsInOneRow(bool oneRow);

    LuxButton *buttonFor(SocialProvider provider) const { return m_buttons.value(int(provider)); }
    signin::LinkText *consentText() const { return m_consent; }
    QWidget *waitingRow() const { return m_waiting; }
    LuxButton *cancelButton() const { return m_cancel; }

    static QString title(SocialProvider provider);
    static QString dividerText(Context context);

private:
    void rebuildButtons();
    void render();
    void start(SocialProvider provider);

    AuthStore &m_auth;
    Context m_context;
    std::optional<QString> m_referralCode;
    QBoxLayout *m_buttonsLayout = nullptr;
    QHash<int, LuxButton *> m_buttons;
    QList<SocialProvider> m_shown;
    signin::LinkText *m_consent = nullptr;
    QWidget *m_waiting = nullptr;
    LuxButton *m_cancel = nullptr;
};
