#pragma once
// Accounts of the stand-in server: password hashing, TOTP, recovery codes, social one-time codes.
//
// These helpers touch the database without taking Api::lock(). Inside a route handler the lock
// is already held; anywhere else (tests, start-up) hold it while calling them:
//     std::lock_guard guard(api.lock());
//     const qint64 id = standin::createUser(api, {...});
#include "core/StandInServer.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace standin {

class Api;

struct NewUser {
    QString name{};
    QString email{};
    QString password{};          // empty: an account without a password (social sign-in only)
    QString passwordHash{};      // a hash made by hashPassword(); when set, `password` is not used
    bool isAdmin = false;
    bool onboarded = false;
    bool emailVerified = false;
    QString totpSecret{};        // base32; empty: no two-factor step
    QStringList recoveryCodes{}; // single-use codes accepted in place of a TOTP code
};

// Creates the account (its password salted and hashed, its recovery codes hashed) and returns
// its id. Throws std::runtime_error when the e-mail address is taken or holds characters that
// hasForbiddenEmailCharacters() refuses.
qint64 createUser(Api &api, const NewUser &user);

// The "user" object of the backend's answers (snake_case keys).
QJsonObject userJson(Api &api, qint64 userId);

// The prompt flags and usage notice that GET "user" carries; nothing leaves the key out.
void setUserPrompts(Api &api, qint64 userId, std::optional<bool> feedbackPrompt,
                    std::optional<bool> analyticsPrompt, std::optional<QJsonObject> analyticsUsageNotice);

// A one-time code for POST auth/social/exchange, valid for five minutes and redeemable once.
QString mintSocialCode(Api &api, qint64 userId);

// The form of an e-mail address that accounts are told apart by: compatibility-normalised and
// case-folded, so "DEMO@…" and "demo@…" are one address.
QString emailKey(const QString &email);

// True when the text holds control characters or marks that reorder how text is shown.
bool hasForbiddenCharacters(const QString &text);
// The same for an e-mail address, which also refuses invisible format characters (zero-width
// space, soft hyphen, joiners) and letters of other scripts that pass for Latin ones
// (looksLikeAnotherAddress()): with one, an address reads exactly like another account's. Names
// keep the joiners that scripts and emoji need.
bool hasForbiddenEmailCharacters(const QString &email);

// The account with this address (compared by emailKey), if any.
std::optional<qint64> userForEmail(Api &api, const QString &email);

// Identities of the outside sign-in providers ("google", "apple"): the account that the identity
// signs in to. An account without a password and without any identity (made by the provider
// pages before identities were recorded) is taken as that identity's on its first use.
std::optional<qint64> socialIdentityUser(Api &api, const QString &provider, const QString &email);
void linkSocialIdentity(Api &api, const QString &provider, const QString &email, qint64 userId);

// Password hashes: "pbkdf2_sha256$<iterations>$<salt hex>$<hash hex>". Slow on purpose: inside a
// handler, call them through Api::unlocked(). Handlers pass api.passwordHashIterations().
QString hashPassword(const QString &password, int iterations = kDefaultPasswordHashIterations);
bool verifyPassword(const QString &password, const QString &stored);
// Tests: the hash rounds that password checks have run in this process so far.
qint64 passwordCheckRoundsForTesting();

// TOTP (RFC 6238: HMAC-SHA-1, 30-second steps, 6 digits) over a base32 secret.
QString newTotpSecret();                                   // 20 random bytes, base32
QString totpCode(const QString &base32Secret, qint64 unixSeconds);
QString newRecoveryCode();                                 // "xxxxx-xxxxx"
// Checks a code against the secret (one step either side) and records its step for the account,
// so that the same code is not accepted twice.
bool acceptTotpCode(Api &api, qint64 userId, const QString &base32Secret, const QString &code);

// When the setting "demo_password" is set, makes sure the demo account exists with that
// password. Without it, creates the demo account once with a random password. Returns a line
// to print when an account was created or its password changed (the password itself only for
// a freshly made random one), else an empty text.
QString ensureDemoAccount(Api &api);
inline constexpr const char *demoEmail = "demo@quenmoor.test";

} // namespace standin
