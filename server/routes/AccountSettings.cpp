// The account's own settings: profile, e-mail notifications, the verification link, password,
// two-factor sign-in with its recovery codes, the passkeys list and the referral programme.
//
// Two-factor: POST settings/two-factor keeps a pending secret (RFC 6238, SHA-1, 6 digits, 30 s);
// the account only needs a code at sign-in once a code confirmed it. The secret is kept sealed
// (sealSecret()), never in clear. Recovery codes are kept as hashes, which sign-in checks, and as
// sealed copies so that they can be shown again; nothing in the database alone opens either.
#include "core/Api.h"
#include "core/Db.h"
#include "routes/Auth.h"
#include "routes/MadeUpCalendar.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>

namespace standin {
namespace {

constexpr int kRecoveryCodeCount = 10;

void ensureAccountSettingsTables(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS two_factor_pending (user_id INTEGER PRIMARY KEY REFERENCES users(id)"
        "  ON DELETE CASCADE, secret TEXT NOT NULL, created_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS recovery_code_copies (user_id INTEGER NOT NULL REFERENCES users(id)"
        "  ON DELETE CASCADE, position INTEGER NOT NULL, sealed TEXT NOT NULL, PRIMARY KEY(user_id, position));"
        "CREATE TABLE IF NOT EXISTS notification_prefs (user_id INTEGER PRIMARY KEY REFERENCES users(id)"
        "  ON DELETE CASCADE, digest INTEGER NOT NULL, marketing INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS referral_state (user_id INTEGER PRIMARY KEY REFERENCES users(id)"
        "  ON DELETE CASCADE, prompt_dismissed INTEGER NOT NULL DEFAULT 0);"));
}

Row userRow(Api &api, qint64 userId)
{
    return *api.db().one(QStringLiteral("SELECT * FROM users WHERE id = ?"), {userId});
}

QString accountSettingsText(const QJsonObject &body, const char *key)
{
    const QJsonValue v = body.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

Reply fieldError(const QString &field, const QString &message)
{
    return Reply::validation(QJsonObject{{field, QJsonArray{message}}}, message);
}

// The field messages of a refused request, in the order the fields were checked; the summary is
// the first message and how many more there are.
struct Refusal {
    QJsonObject errors;
    QStringList messages;
    void add(const QString &field, const QString &message)
    {
        QJsonArray list = errors.value(field).toArray();
        list.append(message);
        errors.insert(field, list);
        messages << message;
    }
    bool isEmpty() const { return messages.isEmpty(); }
    Reply reply() const
    {
        const qsizetype more = messages.size() - 1;
        const QString summary = more == 0 ? messages.first()
                                          : QStringLiteral("%1 (and %2 more %3)").arg(messages.first()).arg(more)
                                                .arg(more == 1 ? QStringLiteral("error") : QStringLiteral("errors"));
        return Reply::validation(errors, summary);
    }
};

// The account's password rule for guarded operations: an account with a password must send it,
// and it must match; an account without one (social sign-in only) sends none. Nothing when the
// rule holds, else the 422 answer.
std::optional<Reply> checkCurrentPassword(Api &api, qint64 userId, const QJsonObject &body)
{
    const QString stored = userRow(api, userId).value(QStringLiteral("password_hash")).toString();
    if (stored.isEmpty())
        return std::nullopt;
    const QString password = accountSettingsText(body, "current_password");
    if (password.isEmpty())
        return fieldError(QStringLiteral("current_password"), QStringLiteral("The current password field is required."));
    const bool ok = api.unlocked([&] { return verifyPassword(password, stored); });
    if (!ok)
        return fieldError(QStringLiteral("current_password"), QStringLiteral("The provided password is incorrect."));
    return std::nullopt;
}

// Whether two-factor sign-in is on: the account keeps a secret (not opened here: whether it can
// be read matters only to checking a code).
bool twoFactorEnabled(Api &api, qint64 userId)
{
    return !userRow(api, userId).value(QStringLiteral("totp_secret")).toString().isEmpty();
}

// ---- recovery codes --------------------------------------------------------------------------

QString codeHash(const QString &code)
{
    return sha256Hex(code.trimmed().toLower().toUtf8());
}

// Replaces the account's codes: hashed for sign-in, sealed for showing them again.
QStringList issueRecoveryCodes(Api &api, qint64 userId)
{
    api.db().exec(QStringLiteral("DELETE FROM recovery_codes WHERE user_id = ?"), {userId});
    api.db().exec(QStringLiteral("DELETE FROM recovery_code_copies WHERE user_id = ?"), {userId});
    QStringList codes;
    for (int i = 0; i < kRecoveryCodeCount; ++i) {
        const QString code = newRecoveryCode();
        codes << code;
        api.db().exec(QStringLiteral("INSERT INTO recovery_codes(user_id, code_hash) VALUES(?, ?)"), {userId, codeHash(code)});
        api.db().exec(QStringLiteral("INSERT INTO recovery_code_copies(user_id, position, sealed) VALUES(?, ?, ?)"),
                      {userId, i, sealSecret(api, code)});
    }
    return codes;
}

// The codes not yet used to sign in, in the order they were issued.
QStringList unusedRecoveryCodes(Api &api, qint64 userId)
{
    QStringList codes;
    for (const Row &row : api.db().query(QStringLiteral("SELECT sealed FROM recovery_code_copies WHERE user_id = ? ORDER BY position"), {userId})) {
        const QString code = openSecret(api, row.value(QStringLiteral("sealed")).toString());
        if (api.db().one(QStringLiteral("SELECT id FROM recovery_codes WHERE user_id = ? AND code_hash = ? AND used_at IS NULL"),
                         {userId, codeHash(code)}))
            codes << code;
    }
    return codes;
}

// Data folders of earlier versions kept the two-factor secrets (pending and confirmed) in clear
// and sealed the recovery codes with a key drawn from the secret. Seals them all, and moves the
// codes to copies sealed as every other secret; the old table goes once it is empty. Each step
// can run again after an interruption.
void sealEarlierTwoFactorData(Api &api)
{
    Db &db = api.db();
    const bool oldCodes = db.one(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'recovery_code_seals'")).has_value();
    const bool clearSecrets =
        db.one(QStringLiteral("SELECT 1 FROM users WHERE totp_secret IS NOT NULL AND totp_secret != '' AND totp_secret NOT LIKE 'sealed1:%'"
                              " UNION ALL SELECT 1 FROM two_factor_pending WHERE secret NOT LIKE 'sealed1:%'"))
            .has_value();
    if (!oldCodes && !clearSecrets)
        return;
    // What is replaced is overwritten in the file, not only let go of.
    db.script(QStringLiteral("PRAGMA secure_delete = ON;"));
    for (const Row &user : db.query(QStringLiteral("SELECT id, totp_secret FROM users WHERE totp_secret IS NOT NULL AND totp_secret != ''"))) {
        const qint64 userId = user.value(QStringLiteral("id")).toLongLong();
        const QString stored = user.value(QStringLiteral("totp_secret")).toString();
        if (isSealedSecret(stored))
            continue;
        if (oldCodes) {
            for (const Row &row : db.query(QStringLiteral("SELECT position, nonce, sealed FROM recovery_code_seals WHERE user_id = ?"), {userId})) {
                const QByteArray nonce = row.value(QStringLiteral("nonce")).toString().toLatin1();
                const QByteArray sealed = QByteArray::fromHex(row.value(QStringLiteral("sealed")).toString().toLatin1());
                QByteArray key;
                for (int block = 0; key.size() < sealed.size(); ++block)
                    key += QMessageAuthenticationCode::hash(nonce + QByteArray::number(block), stored.toUtf8(), QCryptographicHash::Sha256);
                QByteArray code = sealed;
                for (qsizetype i = 0; i < code.size(); ++i)
                    code[i] = char(code[i] ^ key[i]);
                db.exec(QStringLiteral("INSERT OR REPLACE INTO recovery_code_copies(user_id, position, sealed) VALUES(?, ?, ?)"),
                        {userId, row.value(QStringLiteral("position")), sealSecret(api, QString::fromUtf8(code))});
            }
        }
        db.exec(QStringLiteral("UPDATE users SET totp_secret = ? WHERE id = ?"), {sealSecret(api, stored), userId});
    }
    if (oldCodes)
        db.script(QStringLiteral("DROP TABLE recovery_code_seals;"));
    for (const Row &pending : db.query(QStringLiteral("SELECT user_id, secret FROM two_factor_pending"))) {
        const QString stored = pending.value(QStringLiteral("secret")).toString();
        if (!isSealedSecret(stored))
            db.exec(QStringLiteral("UPDATE two_factor_pending SET secret = ? WHERE user_id = ?"),
                    {sealSecret(api, stored), pending.value(QStringLiteral("user_id"))});
    }
    // The log still holds the pages as they were: fold it in and empty it.
    db.script(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE); PRAGMA secure_delete = OFF;"));
}

Reply codesReply(const QStringList &codes)
{
    QJsonArray list;
    for (const QString &c : codes)
        list.append(c);
    return Reply::json(QJsonObject{{QStringLiteral("recovery_codes"), list}});
}

// ---- security --------------------------------------------------------------------------------

// The days the account's passkeys were added (each a fixed instant of its own, as old as the
// rest of the account's made-up history): the first within two years of its start, the second
// within two years of this day.
const QDate kSecondPasskeysFrom(2022, 1, 3);

QDateTime passkeyAddedAt(const QString &email, const QDate &from, int withinDays, const char16_t *which)
{
    return QDateTime(from.addDays(stableInt({email, which, u"added-day"}, 0, withinDays)), QTime(0, 0), Qt::UTC)
        .addSecs(stableInt({email, which, u"added-minute"}, 7 * 60, 22 * 60) * 60);
}

// The last time a passkey signed in: it is used every few days at a time of the account's own,
// so the answer is the latest such use at or before now (never before it was added).
QDateTime passkeyLastUsedAt(const QString &email, const QDateTime &added, const QDateTime &now)
{
    const qint64 every = qint64(stableInt({email, u"passkey-used-every"}, 1, 6)) * 86400;
    const QDateTime first = QDateTime(added.date().addDays(1), QTime(0, 0), Qt::UTC).addSecs(stableInt({email, u"passkey-used-minute"}, 7 * 60, 22 * 60) * 60);
    if (now < first)
        return added;
    return first.addSecs(first.secsTo(now) / every * every);
}

// Made-up passkeys, stable per account: none, one or two.
QJsonArray passkeys(Api &api, qint64 userId)
{
    const QString email = userRow(api, userId).value(QStringLiteral("email")).toString().toLower();
    QJsonArray out;
    const int count = stableInt({email, u"passkeys"}, 0, 2);
    const QDateTime firstAdded = passkeyAddedAt(email, kMadeUpHistoryFrom, 700, u"first");
    if (count >= 1)
        out.append(QJsonObject{{QStringLiteral("id"), userId * 10 + 1},
                               {QStringLiteral("name"), QStringLiteral("MacBook Pro")},
                               {QStringLiteral("authenticator"), QStringLiteral("iCloud Keychain")},
                               {QStringLiteral("created_at"), firstAdded.toString(Qt::ISODate)},
                               {QStringLiteral("last_used_at"), passkeyLastUsedAt(email, firstAdded, storeNow(api)).toString(Qt::ISODate)}});
    if (count >= 2)
        out.append(QJsonObject{{QStringLiteral("id"), userId * 10 + 2},
                               {QStringLiteral("name"), QStringLiteral("YubiKey 5C")},
                               {QStringLiteral("created_at"), passkeyAddedAt(email, kSecondPasskeysFrom, 700, u"second").toString(Qt::ISODate)}});
    return out;
}

Reply security(Api &api, qint64 userId)
{
    const bool enabled = twoFactorEnabled(api, userId);
    const bool pending = api.db().one(QStringLiteral("SELECT user_id FROM two_factor_pending WHERE user_id = ?"), {userId}).has_value();
    return Reply::json(QJsonObject{
        {QStringLiteral("two_factor"), QJsonObject{{QStringLiteral("available"), true},
                                                   {QStringLiteral("enabled"), enabled},
                                                   {QStringLiteral("pending_confirmation"), pending && !enabled}}},
        {QStringLiteral("passkeys"), passkeys(api, userId)},
        {QStringLiteral("web_security_url"), QString(api.siteAddress() + QStringLiteral("/settings/security"))},
    });
}

Reply startTwoFactor(Api &api, const Call &call)
{
    const qint64 userId = *call.userId;
    if (auto refused = checkCurrentPassword(api, userId, call.body()))
        return *refused;
    if (twoFactorEnabled(api, userId))
        return fieldError(QStringLiteral("two_factor"), QStringLiteral("Two-factor authentication is already enabled."));
    const QString secret = newTotpSecret();
    // The last code step used belonged to a secret no longer in use: the new secret's first code
    // may fall in that same step (a folder of an earlier version kept it past the turning off).
    api.db().exec(QStringLiteral("DELETE FROM totp_last_step WHERE user_id = ?"), {userId});
    api.db().exec(QStringLiteral("INSERT INTO two_factor_pending(user_id, secret, created_at) VALUES(?, ?, ?) "
                                 "ON CONFLICT(user_id) DO UPDATE SET secret = excluded.secret, created_at = excluded.created_at"),
                  {userId, sealSecret(api, secret), isoNow(api)});
    const QString email = userRow(api, userId).value(QStringLiteral("email")).toString();
    const QString label = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Quenmoor:") + email, "@"));
    const QString url = QStringLiteral("otpauth://totp/%1?secret=%2&issuer=Quenmoor&algorithm=SHA1&digits=6&period=30").arg(label, secret);
    return Reply::json(QJsonObject{{QStringLiteral("secret"), secret}, {QStringLiteral("otpauth_url"), url}});
}

Reply confirmTwoFactor(Api &api, const Call &call)
{
    const qint64 userId = *call.userId;
    const QString code = accountSettingsText(call.body(), "code");
    if (code.trimmed().isEmpty())
        return fieldError(QStringLiteral("code"), QStringLiteral("The code field is required."));
    const auto pending = api.db().one(QStringLiteral("SELECT secret FROM two_factor_pending WHERE user_id = ?"), {userId});
    if (!pending)
        return fieldError(QStringLiteral("code"), QStringLiteral("There is no two-factor setup to confirm."));
    const QString sealed = pending->value(QStringLiteral("secret")).toString();
    if (!acceptTotpCode(api, userId, openSecret(api, sealed), code))
        return fieldError(QStringLiteral("code"), QStringLiteral("The provided two-factor authentication code was invalid."));
    api.db().exec(QStringLiteral("UPDATE users SET totp_secret = ? WHERE id = ?"),
                  {isSealedSecret(sealed) ? sealed : sealSecret(api, sealed), userId});
    api.db().exec(QStringLiteral("DELETE FROM two_factor_pending WHERE user_id = ?"), {userId});
    return codesReply(issueRecoveryCodes(api, userId));
}

Reply disableTwoFactor(Api &api, const Call &call)
{
    const qint64 userId = *call.userId;
    if (auto refused = checkCurrentPassword(api, userId, call.body()))
        return *refused;
    // Turning off what is not on (nor being set up) changes nothing.
    if (!twoFactorEnabled(api, userId) && !api.db().one(QStringLiteral("SELECT user_id FROM two_factor_pending WHERE user_id = ?"), {userId}))
        return fieldError(QStringLiteral("two_factor"), QStringLiteral("Two-factor authentication is not enabled."));
    api.db().exec(QStringLiteral("UPDATE users SET totp_secret = NULL WHERE id = ?"), {userId});
    // The replay guard of the secret that goes, with it.
    api.db().exec(QStringLiteral("DELETE FROM totp_last_step WHERE user_id = ?"), {userId});
    api.db().exec(QStringLiteral("DELETE FROM two_factor_pending WHERE user_id = ?"), {userId});
    api.db().exec(QStringLiteral("DELETE FROM recovery_codes WHERE user_id = ?"), {userId});
    api.db().exec(QStringLiteral("DELETE FROM recovery_code_copies WHERE user_id = ?"), {userId});
    return Reply::noContent();
}

Reply recoveryCodes(Api &api, const Call &call, bool regenerate)
{
    const qint64 userId = *call.userId;
    if (auto refused = checkCurrentPassword(api, userId, call.body()))
        return *refused;
    if (!twoFactorEnabled(api, userId))
        return fieldError(QStringLiteral("two_factor"), QStringLiteral("Two-factor authentication is not enabled."));
    if (regenerate)
        return codesReply(issueRecoveryCodes(api, userId));
    try {
        return codesReply(unusedRecoveryCodes(api, userId));
    } catch (const UnopenedSecret &) {
        return Reply::error(409, QStringLiteral("The server can\u2019t read the kept copies of your recovery codes. Make new ones to see"
                                                " them again; the codes you have still sign in."));
    }
}

Reply changePassword(Api &api, const Call &call)
{
    const qint64 userId = *call.userId;
    const QJsonObject body = call.body();
    const QString stored = userRow(api, userId).value(QStringLiteral("password_hash")).toString();
    const QString current = accountSettingsText(body, "current_password");
    const QString password = accountSettingsText(body, "password");
    const QString confirmation = accountSettingsText(body, "password_confirmation");
    Refusal refusal;
    const auto add = [&refusal](const QString &field, const QString &message) { refusal.add(field, message); };
    if (!stored.isEmpty() && current.isEmpty())
        add(QStringLiteral("current_password"), QStringLiteral("The current password field is required."));
    if (password.isEmpty())
        add(QStringLiteral("password"), QStringLiteral("The password field is required."));
    else if (password.size() < 8)
        add(QStringLiteral("password"), QStringLiteral("The password field must be at least 8 characters."));
    if (confirmation.isEmpty())
        add(QStringLiteral("password_confirmation"), QStringLiteral("The password confirmation field is required."));
    else if (confirmation != password)
        add(QStringLiteral("password_confirmation"), QStringLiteral("The password confirmation does not match."));
    if (!refusal.isEmpty())
        return refusal.reply();
    if (!stored.isEmpty()) {
        const bool ok = api.unlocked([&] { return verifyPassword(current, stored); });
        if (!ok)
            return fieldError(QStringLiteral("current_password"), QStringLiteral("The provided password does not match your current password."));
    }
    const QString hash = api.unlocked([&] { return hashPassword(password, api.passwordHashIterations()); });
    api.db().exec(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"), {hash, userId});
    // Every other session of the account ends (one signed in with the old password, perhaps by
    // someone else); the one that made the change stays signed in.
    api.db().exec(QStringLiteral("DELETE FROM tokens WHERE user_id = ? AND token_hash != ?"), {userId, sha256Hex(call.token.toUtf8())});
    return Reply::noContent();
}

// ---- profile and notifications ---------------------------------------------------------------

QJsonObject profileUser(Api &api, qint64 userId)
{
    const Row row = userRow(api, userId);
    return QJsonObject{{QStringLiteral("id"), userId},
                       {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
                       {QStringLiteral("email"), row.value(QStringLiteral("email")).toString()},
                       {QStringLiteral("email_verified"), row.value(QStringLiteral("email_verified")).toLongLong() != 0},
                       {QStringLiteral("must_verify_email"), true}};
}

Reply updateProfile(Api &api, const Call &call)
{
    const qint64 userId = *call.userId;
    const QJsonObject body = call.body();
    const QString name = accountSettingsText(body, "name").trimmed();
    const QString email = accountSettingsText(body, "email").trimmed();
    static const QRegularExpression address(QStringLiteral(R"(\A[^@\s]+@[^@\s.]+(\.[^@\s.]+)+\z)"));
    Refusal refusal;
    if (name.isEmpty())
        refusal.add(QStringLiteral("name"), QStringLiteral("The name field is required."));
    else if (hasForbiddenCharacters(name) || name.size() > 255)
        refusal.add(QStringLiteral("name"), QStringLiteral("The name field must be a plain name of at most 255 characters."));
    if (email.isEmpty())
        refusal.add(QStringLiteral("email"), QStringLiteral("The email field is required."));
    else if (hasForbiddenEmailCharacters(email) || !address.match(email).hasMatch())
        refusal.add(QStringLiteral("email"), QStringLiteral("The email field must be a valid email address."));
    else if (const auto owner = userForEmail(api, email); owner && *owner != userId)
        refusal.add(QStringLiteral("email"), QStringLiteral("The email has already been taken."));
    if (!refusal.isEmpty())
        return refusal.reply();
    const Row row = userRow(api, userId);
    const bool newAddress = emailKey(row.value(QStringLiteral("email")).toString()) != emailKey(email);
    api.db().exec(QStringLiteral("UPDATE users SET name = ?, email = ?, email_key = ?, email_verified = CASE WHEN ? THEN 0 ELSE email_verified END WHERE id = ?"),
                  {name, email, emailKey(email), newAddress, userId});
    return Reply::json(QJsonObject{{QStringLiteral("user"), profileUser(api, userId)}});
}

QJsonObject notificationPrefs(Api &api, qint64 userId)
{
    const auto row = api.db().one(QStringLiteral("SELECT digest, marketing FROM notification_prefs WHERE user_id = ?"), {userId});
    return QJsonObject{{QStringLiteral("digest"), row ? row->value(QStringLiteral("digest")).toLongLong() != 0 : true},
                       {QStringLiteral("marketing"), row ? row->value(QStringLiteral("marketing")).toLongLong() != 0 : false}};
}

Reply updateNotifications(Api &api, const Call &call)
{
    const qint64 userId = *call.userId;
    const QJsonObject body = call.body();
    QJsonObject current = notificationPrefs(api, userId);
    Refusal refusal;
    for (const char *key : {"digest", "marketing"}) {
        const QJsonValue v = body.value(QLatin1String(key));
        if (v.isUndefined())
            continue;
        if (!v.isBool())
            refusal.add(QLatin1String(key), QStringLiteral("The %1 field must be true or false.").arg(QLatin1String(key)));
        else
            current.insert(QLatin1String(key), v);
    }
    if (!refusal.isEmpty())
        return refusal.reply();
    api.db().exec(QStringLiteral("INSERT INTO notification_prefs(user_id, digest, marketing) VALUES(?, ?, ?) "
                                 "ON CONFLICT(user_id) DO UPDATE SET digest = excluded.digest, marketing = excluded.marketing"),
                  {userId, current.value(QStringLiteral("digest")).toBool(), current.value(QStringLiteral("marketing")).toBool()});
    current.insert(QStringLiteral("message"), QStringLiteral("Email preferences saved."));
    return Reply::json(current);
}

// ---- referrals -------------------------------------------------------------------------------

QJsonValue referrals(Api &api, qint64 userId)
{
    // The setting "referrals.none" answers null, as the service does for accounts outside the programme.
    if (api.setting(QStringLiteral("referrals.none")) == QLatin1String("1"))
        return QJsonValue::Null;
    const QString email = userRow(api, userId).value(QStringLiteral("email")).toString().toLower();
    const QString code = QStringLiteral("QM") + QString::number(stableHash({email, u"referral"}) % 0xFFFFFF, 16).toUpper().rightJustified(6, QLatin1Char('0'));
    // Made-up counts chosen by the account id: most accounts have a credit, every fourth one none.
    const int signups = int((userId * 3 + 2) % 7);
    const int rewarded = signups % 3;
    const auto state = api.db().one(QStringLiteral("SELECT prompt_dismissed FROM referral_state WHERE user_id = ?"), {userId});
    QJsonObject out{{QStringLiteral("code"), code},
                    {QStringLiteral("link"), QString(api.siteAddress() + QStringLiteral("/r/") + code)},
                    {QStringLiteral("signups"), signups},
                    {QStringLiteral("rewarded"), rewarded},
                    {QStringLiteral("prompt_dismissed"), state && state->value(QStringLiteral("prompt_dismissed")).toLongLong() != 0}};
    // A leading "-" is a credit on the account.
    if (rewarded > 0)
        out.insert(QStringLiteral("balance"), QStringLiteral("-$%1.00").arg(12 * rewarded));
    else
        out.insert(QStringLiteral("balance"), QStringLiteral("$0.00"));
    return out;
}

} // namespace

void registerAccountSettingsRoutes(Api &api)
{
    // Registered after the sign-in routes, which make the recovery code table of sign-in.
    ensureAccountSettingsTables(api);
    api.keepsSealedValues(QStringLiteral("two_factor_pending"), QStringLiteral("secret"), QStringLiteral("user_id"));
    api.keepsSealedValues(QStringLiteral("recovery_code_copies"), QStringLiteral("sealed"), QStringLiteral("user_id"));
    try {
        sealEarlierTwoFactorData(api);
    } catch (const std::exception &e) {
        // The key file of a folder that keeps sealed values is missing or damaged: the server
        // refuses to start (Api::sealingKeyProblem()), and the step runs again with the key back.
        qWarning("quenmoor-server: the two-factor data of an earlier version is left as it is: %s", e.what());
    }
    Api *a = &api;
    api.get(QStringLiteral("settings/security"), [a](const Call &call) { return security(*a, *call.userId); });
    api.post(QStringLiteral("settings/two-factor/confirm"), [a](const Call &call) { return confirmTwoFactor(*a, call); });
    // The routes that check the current password wait for a password hash: like sign-in, they run
    // whole on the hashing threads, so a burst of them never holds the request workers.
    const Auth signedIn = Auth::required;
    api.post(QStringLiteral("settings/two-factor"), [a](const Call &call) { return startTwoFactor(*a, call); }, signedIn, Lane::hashing);
    api.del(QStringLiteral("settings/two-factor"), [a](const Call &call) { return disableTwoFactor(*a, call); }, signedIn, Lane::hashing);
    api.post(QStringLiteral("settings/two-factor/recovery-codes"), [a](const Call &call) { return recoveryCodes(*a, call, false); },
             signedIn, Lane::hashing);
    api.post(QStringLiteral("settings/two-factor/recovery-codes/regenerate"), [a](const Call &call) { return recoveryCodes(*a, call, true); },
             signedIn, Lane::hashing);
    api.put(QStringLiteral("settings/password"), [a](const Call &call) { return changePassword(*a, call); }, signedIn, Lane::hashing);

    api.get(QStringLiteral("settings/profile"), [a](const Call &call) {
        return Reply::json(QJsonObject{{QStringLiteral("user"), profileUser(*a, *call.userId)}});
    });
    api.patch(QStringLiteral("settings/profile"), [a](const Call &call) { return updateProfile(*a, call); });
    api.get(QStringLiteral("settings/notifications"), [a](const Call &call) { return Reply::json(notificationPrefs(*a, *call.userId)); });
    api.patch(QStringLiteral("settings/notifications"), [a](const Call &call) { return updateNotifications(*a, call); });
    api.post(QStringLiteral("settings/email/verification-notification"), [a](const Call &call) {
        const bool verified = userRow(*a, *call.userId).value(QStringLiteral("email_verified")).toLongLong() != 0;
        return Reply::json(QJsonObject{{QStringLiteral("sent"), !verified}, {QStringLiteral("verified"), verified}});
    });

    api.get(QStringLiteral("referrals"), [a](const Call &call) {
        const QJsonValue answer = referrals(*a, *call.userId);
        // "referrals.reads" counts the reads done, and "referrals.delay_ms" holds the answer back
        // (tests of answers that arrive out of order): it is read first, then sent late.
        const int delayMs = a->setting(QStringLiteral("referrals.delay_ms")).toInt();
        a->setSetting(QStringLiteral("referrals.reads"), QString::number(a->setting(QStringLiteral("referrals.reads")).toInt() + 1));
        if (delayMs > 0)
            a->pause(delayMs);
        return Reply::json(answer);
    });
    api.post(QStringLiteral("referrals/dismiss-prompt"), [a](const Call &call) {
        a->db().exec(QStringLiteral("INSERT INTO referral_state(user_id, prompt_dismissed) VALUES(?, 1) "
                                    "ON CONFLICT(user_id) DO UPDATE SET prompt_dismissed = 1"),
                     {*call.userId});
        return Reply::json(QJsonObject{{QStringLiteral("dismissed"), true}});
    });
}

} // namespace standin
