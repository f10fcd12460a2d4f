#pragma once
// Small rules of the signed-out screens, kept apart from the widgets so they can be tested alone.
#include <QString>
#include <QStringList>

namespace signin {

// "Sign In" is offered once both fields hold text (spaces count: nothing is trimmed).
bool canSignIn(const QString &email, const QString &password);

// The hint under a sign-in failure, shown only when the server offers a social provider and an
// e-mail address is typed.
inline constexpr const char *socialHint =
    "Signed up with Google or Apple? Use the buttons above, or set a password with Forgot password.";
bool showsSocialHint(bool hasError, bool hasProviders, const QString &email);

// Two-factor screen: the texts of each mode, and when "Verify" is offered (any non-empty text).
struct TwoFactorTexts {
    QString instruction;
    QString fieldLabel;
    QString switchText;
    bool wide = false;
};
TwoFactorTexts twoFactorTexts(bool useRecovery);
bool canVerify(const QString &code);

// Registration: "Create Account" needs a name, an e-mail address, a password (as typed) and the
// accepted terms.
bool canRegister(const QString &name, const QString &email, const QString &password, bool acceptedTerms);

// The server field names whose errors the registration screen shows under its four fields, in
// the order of the fields.
inline const QStringList registrationFieldKeys{QStringLiteral("name"), QStringLiteral("email"),
                                               QStringLiteral("password"), QStringLiteral("referral_code")};

} // namespace signin
