/*
 * Plain functions of their arguments, with no stored state, that decide when the signed-out
 * screens offer an action and which texts they show.
 */
#include "app/signin/SignInLogic.h"

namespace signin {

bool canSignIn(const QString &email, const QString &password)
{
    return !email.isEmpty() && !password.isEmpty();
}

bool showsSocialHint(bool hasError, bool hasProviders, const QString &email)
{
    return hasError && hasProviders && !email.isEmpty();
}

TwoFactorTexts twoFactorTexts(bool useRecovery)
{
    // The third text names the mode the switch leads to, not the current one.
    if (useRecovery)
        return {QStringLiteral("Enter one of your recovery codes."), QStringLiteral("Recovery code"),
                QStringLiteral("Use authenticator code instead"), true};
    return {QStringLiteral("Enter the 6-digit code from your authenticator app."), QStringLiteral("Authenticator code"),
            QStringLiteral("Use a recovery code instead"), false};
}

bool canVerify(const QString &code)
{
    return !code.isEmpty();
}

bool canRegister(const QString &name, const QString &email, const QString &password, bool acceptedTerms)
{
    // The texts are tested only for being non-empty; the password rule on the screen isn't checked
    // here.
    return !name.isEmpty() && !email.isEmpty() && !password.isEmpty() && acceptedTerms;
}

} // namespace signin
