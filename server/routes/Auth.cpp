// Sign-in endpoints of the stand-in server: user, auth/login (with the two-factor step),
// auth/register, auth/providers, auth/social/exchange, auth/logout.
#include "routes/Auth.h"
#include "routes/AnalyticsFrame.h"
#include "routes/FeedbackInbox.h"

#include "core/Api.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThreadPool>

#include <atomic>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>

namespace standin {

namespace {

// Signs people in by password, two-factor code, recovery code or one-time social code, and creates
// accounts. The password, register and social sign-in paths end in signedIn, which issues a token
// and returns it with the user's JSON. State lives in the database, so a request carries nothing
// over from an earlier one: the two-factor step sends the password again. Secrets that only need
// comparing are kept as hashes, while the TOTP secret is sealed because its plain value is needed
// to compute codes. registerAuthRoutes prepares tables and address keys before it adds the routes.
constexpr int kSaltBytes = 16;
// Both the length pbkdf2Now produces and the length verifyPassword demands of a stored hash, so
// changing it makes every hash already stored fail to verify.
constexpr int kHashBytes = 32;
constexpr qint64 kSocialCodeLifetime = 300;  // seconds
// A character's position is its 5-bit value: A is 0, Z is 25, 2 is 26 and 7 is 31. base32Encode
// indexes into it and base32Decode searches it.
constexpr char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Salts, TOTP secrets and recovery codes come from here. A failure throws, because the buffer
// starts uninitialised and must not be handed out unfilled.
QByteArray randomBytes(int n)
{
    QByteArray buf(n, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(buf.data()), n) != 1)
        throw std::runtime_error("no random bytes");
    return buf;
}

// Does the hashing on the calling thread. Callers go through pbkdf2, which picks the thread.
QByteArray pbkdf2Now(const QByteArray &pw, const QByteArray &salt, int iterations)
{
    QByteArray out(kHashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

// Blocks until the hash is ready, whichever thread computes it. A caller already on a hashing
// thread computes it in place: if it queued a task and waited, hashing threads could all end up
// waiting for each other.
QByteArray pbkdf2(const QString &password, const QByteArray &salt, int iterations)
{
    // Hashing takes a core for a good fraction of a second; it runs on the hashing threads only.
    if (onHashingPool())
        return pbkdf2Now(password.toUtf8(), salt, iterations);
    std::packaged_task<QByteArray()> task([pw = password.toUtf8(), salt, iterations] {
        return pbkdf2Now(pw, salt, iterations);
    });
    // The future also carries an exception thrown by pbkdf2Now, so a failed hash is thrown again
    // in the caller by get().
    std::future<QByteArray> result = task.get_future();
    startOnHashingPool([&task] { task(); });
    return result.get();
}

// Collects bits from the right and emits a character for every 5. The byte 0xFF gives 11111, which
// is '7', and leaves 111.
QString base32Encode(const QByteArray &data)
{
    QString out;
    quint32 buffer = 0;
    int bits = 0;
    for (char c : data) {
        buffer = (buffer << 8) | quint8(c);
        bits += 8;
        while (bits >= 5) {
            out += QLatin1Char(kBase32Alphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    // Leftover bits are filled with zeros on the right: the 111 left from 0xFF becomes 11100, or
    // 28, so the result is "74". No '=' padding is written, and base32Decode doesn't need it.
    if (bits > 0)
        out += QLatin1Char(kBase32Alphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

// The reverse of base32Encode. Spaces and '=' are skipped and lower case is accepted, so a secret
// typed in groups still decodes; any other character makes the whole text invalid. Empty text
// gives an empty key, not a failure, so callers must check for that themselves.
std::optional<QByteArray> base32Decode(const QString &text)
{
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0;
    for (QChar ch : text) {
        if (ch == QLatin1Char('=') || ch.isSpace())
            continue;
        const char *p = std::strchr(kBase32Alphabet, ch.toUpper().toLatin1());
        // strchr also finds the terminating zero when asked for a zero character, so a match on
        // the terminator has to be refused as well.
        if (!p || !*p)
            return std::nullopt;
        buffer = (buffer << 5) | quint32(p - kBase32Alphabet);
        bits += 5;
        // Fewer than 8 leftover bits are the encoder's zero filling and are dropped: "74" holds 10
        // bits, giving the byte 0xFF and two spare bits.
        if (bits >= 8) {
            out += char((buffer >> (bits - 8)) & 0xff);
            bits -= 8;
        }
    }
    return out;
}

// The HOTP code for a counter: an HMAC-SHA1 over the counter, cut down to six digits. TOTP uses it
// with the number of the 30-second step as the counter.
QString hotp(const QByteArray &key, quint64 counter)
{
    unsigned char msg[8];
    // The counter goes in as eight bytes, highest first, whatever the byte order of the machine.
    for (int i = 7; i >= 0; --i) {
        msg[i] = counter & 0xff;
        counter >>= 8;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    if (!HMAC(EVP_sha1(), key.constData(), int(key.size()), msg, sizeof msg, mac, &macLen) || macLen < 20)
        throw std::runtime_error("HMAC failed");
    // The low four bits of the last byte choose where to read, so the offset is at most 15 and the
    // four bytes end at index 18. That is why a MAC shorter than 20 bytes is refused above.
    const int offset = mac[macLen - 1] & 0x0f;
    // The top bit is masked off so that the number is the same whether it is read as signed or
    // unsigned.
    const quint32 binary = (quint32(mac[offset] & 0x7f) << 24) | (quint32(mac[offset + 1]) << 16) |
                           (quint32(mac[offset + 2]) << 8) | quint32(mac[offset + 3]);
    // Leading zeros belong to the code: 1234 becomes "001234", and acceptTotp compares it as text.
    return QStringLiteral("%1").arg(binary % 1000000u, 6, 10, QLatin1Char('0'));
}

// The time taken doesn't depend on where the first difference lies. The sizes are compared first
// because CRYPTO_memcmp reads the same number of bytes from both sides.
bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

// Applied both when a code is stored and when it is redeemed; the two must stay the same or stored
// hashes stop matching. The hyphen is kept, so a code typed without it is refused.
QString normalisedRecoveryCode(const QString &code)
{
    return code.trimmed().toLower();
}

// Can run any number of times, since each statement does nothing when its table exists. Functions
// that other code may call before the routes are registered call it first. Deleting a user also
// removes their rows here, provided the connection enforces foreign keys.
void ensureTables(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS recovery_codes (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        "  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, code_hash TEXT NOT NULL,"
        "  used_at TEXT);"
        "CREATE TABLE IF NOT EXISTS totp_last_step (user_id INTEGER PRIMARY KEY REFERENCES users(id)"
        "  ON DELETE CASCADE, step INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS social_codes (code_hash TEXT PRIMARY KEY,"
        "  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, expires_at INTEGER NOT NULL,"
        "  used INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS social_identities (provider TEXT NOT NULL, email_key TEXT NOT NULL,"
        "  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE, PRIMARY KEY(provider, email_key));"
        "CREATE TABLE IF NOT EXISTS user_prompts (user_id INTEGER PRIMARY KEY REFERENCES users(id)"
        "  ON DELETE CASCADE, feedback_prompt INTEGER, analytics_prompt INTEGER, analytics_usage_notice TEXT);"));
}

// Accounts made before addresses were compared by their case-folded form get that form now.
void migrateEmailKeys(Api &api)
{
    // SQLite has no "add column if not exists", so the column list is read first to keep a second
    // start from failing.
    bool hasColumn = false;
    for (const Row &col : api.db().query(QStringLiteral("PRAGMA table_info(users)")))
        hasColumn = hasColumn || col.value(QStringLiteral("name")).toString() == QLatin1String("email_key");
    if (!hasColumn)
        api.db().script(QStringLiteral("ALTER TABLE users ADD COLUMN email_key TEXT"));
    // Only rows without a key are filled, so an interrupted run is completed by the next one. Rows
    // that already have a key are not recomputed.
    for (const Row &row : api.db().query(QStringLiteral("SELECT id, email FROM users WHERE email_key IS NULL")))
        api.db().exec(QStringLiteral("UPDATE users SET email_key = ? WHERE id = ?"),
                      {emailKey(row.value(QStringLiteral("email")).toString()), row.value(QStringLiteral("id"))});
    try {
        // The fallback index has a different name, so the unique index is tried again at each
        // start and is made once the duplicates are gone.
        api.db().script(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS users_email_key ON users(email_key)"));
    } catch (const std::exception &) {
        // Older data with two addresses that differ only in case: keep both, look them up fast.
        api.db().script(QStringLiteral("CREATE INDEX IF NOT EXISTS users_email_key_lookup ON users(email_key)"));
    }
}

// Text of a JSON body field; an absent or non-text value gives an empty text.
QString text(const QJsonObject &body, const char *key)
{
    // Numbers are not converted: a "code" sent as the JSON number 123456 counts as absent, and
    // login then answers that a two-factor code is required.
    const QJsonValue v = body.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// The backend's summary message of a validation failure: the first message, plus how many more.
QString summary(const QJsonObject &errors)
{
    // QJsonObject goes through its keys in sorted order, so "first" means the first field by name,
    // not the first error added. A login with nothing filled in gives "The device name field is
    // required. (and 2 more errors)".
    int total = 0;
    QString first;
    for (auto it = errors.begin(); it != errors.end(); ++it) {
        const QJsonArray list = it.value().toArray();
        for (const QJsonValue &m : list) {
            if (first.isEmpty())
                first = m.toString();
            ++total;
        }
    }
    if (total <= 1)
        return first;
    return QStringLiteral("%1 (and %2 more %3)").arg(first).arg(total - 1)
        .arg(total - 1 == 1 ? QStringLiteral("error") : QStringLiteral("errors"));
}

void addError(QJsonObject &errors, const QString &field, const QString &message)
{
    // An absent field gives an empty array, so the first and later messages take the same path.
    // The array is a copy and has to be put back into the object.
    QJsonArray list = errors.value(field).toArray();
    list.append(message);
    errors.insert(field, list);
}

bool authLooksLikeEmail(const QString &email)
{
    static const QRegularExpression rx(QStringLiteral(R"(\A[^@\s]+@[^@\s.]+(\.[^@\s.]+)+\z)"));
    return rx.match(email).hasMatch();
}

std::optional<Row> userByEmail(Api &api, const QString &email)
{
    return api.db().one(QStringLiteral("SELECT * FROM users WHERE email_key = ?"), {emailKey(email)});
}

// Characters that must not appear in a name or an address: controls, and the marks that reorder
// how text around them is shown (so that one address can pass for another).
bool forbiddenCharacters(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (c.category() == QChar::Other_Control || u == 0x061C || u == 0x200E || u == 0x200F ||
            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            return true;
    }
    return false;
}

// Invisible format characters (zero-width space, soft hyphen, joiners, word joiner, byte order
// mark, tags): an address holding one reads exactly like the address without it.
bool invisibleCharacters(const QString &text)
{
    // Goes by whole code points, because the tag characters lie above U+FFFF and would show up as
    // two surrogates in a loop over QChar.
    for (const char32_t c : text.toUcs4())
        if (QChar::category(c) == QChar::Other_Format)
            return true;
    return false;
}

// Checks a TOTP code against the user's secret within one step either side, and refuses a step
// that was already used (a replayed code).
bool acceptTotp(Api &api, qint64 userId, const QString &secret, const QString &code)
{
    // Lets a code be typed in groups, such as "123 456".
    const QString c = code.trimmed().remove(QLatin1Char(' '));
    if (c.size() != 6)
        return false;
    const auto key = base32Decode(secret);
    // HMAC accepts an empty key and would still produce a code, so a secret that decodes to
    // nothing is refused.
    if (!key || key->isEmpty())
        return false;
    const qint64 now = api.nowSecs();
    const qint64 step = now / 30;
    auto last = api.db().one(QStringLiteral("SELECT step FROM totp_last_step WHERE user_id = ?"), {userId});
    // With no step used yet, -1 lets every step from 0 on through and keeps a negative step from
    // reaching the unsigned counter.
    const qint64 lastStep = last ? last->value(QStringLiteral("step")).toLongLong() : -1;
    // At 1000000000 seconds the step is 33333333, so 33333332 to 33333334 are tried. If 33333333
    // was used before, only 33333334 is left.
    for (qint64 s = step - 1; s <= step + 1; ++s) {
        if (s <= lastStep)
            continue;
        if (constantTimeEqual(hotp(*key, quint64(s)).toLatin1(), c.toLatin1())) {
            // Recording the matched step refuses that code and those of all earlier steps from now
            // on. After a match on the step ahead, the user has to wait for a later one.
            api.db().exec(QStringLiteral("INSERT INTO totp_last_step(user_id, step) VALUES(?, ?) "
                                         "ON CONFLICT(user_id) DO UPDATE SET step = excluded.step"),
                          {userId, s});
            return true;
        }
    }
    return false;
}

// Finding the code and marking it used is one statement, so a code can't be spent twice between a
// check and an update. One changed row means success; an unknown, used or foreign code changes
// none. LIMIT 1 spends a single row if the same code is stored twice.
bool redeemRecoveryCode(Api &api, qint64 userId, const QString &code)
{
    const QString hash = sha256Hex(normalisedRecoveryCode(code).toUtf8());
    return api.db().exec(QStringLiteral("UPDATE recovery_codes SET used_at = ? WHERE id = ("
                                        "SELECT id FROM recovery_codes WHERE user_id = ? AND code_hash = ? "
                                        "AND used_at IS NULL LIMIT 1)"),
                         {isoNow(api), userId, hash}) == 1;
}

// A new token for the user, named after the device that asked for it (its "device_name").
Reply signedIn(Api &api, qint64 userId, const QString &deviceName)
{
    // The token is returned in plain form here, but its row is found by its SHA-256 hash, so the
    // row has to exist before the device name can be set.
    const QString token = api.issueToken(userId);
    api.db().exec(QStringLiteral("UPDATE tokens SET device_name = ? WHERE token_hash = ?"), {deviceName, sha256Hex(token.toUtf8())});
    return Reply::json(QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("user"), userJson(api, userId)}});
}

// The rounds of every password check of the process, for the tests.
std::atomic<qint64> g_passwordCheckRounds{0};

// A hash of no one's password at the given round count, made once per count. Checking a password
// against it costs what checking a stored hash of this server costs; servers of one process
// (the tests') may hash with different counts, so it is kept per count.
const QString &unusedPasswordHash(int iterations)
{
    static std::mutex lock;
    static std::map<int, QString> hashes;
    std::lock_guard guard(lock);
    auto it = hashes.find(iterations);
    // The hash is made while the lock is held, so a second caller with the same count waits for it
    // rather than making another. References into a std::map survive later insertions, so the
    // returned one stays valid after the lock is released.
    if (it == hashes.end())
        it = hashes.emplace(iterations, hashPassword(randomHex(16), iterations)).first;
    return it->second;
}

// Checks the fields, then the password, then the second factor if the account has one, and issues
// a token only after all of them. A wrong password is answered before anything about two-factor
// sign-in is revealed.
Reply login(Api &api, const Call &call)
{
    const QJsonObject body = call.body();
    const QString email = text(body, "email");
    const QString password = text(body, "password");
    QJsonObject errors;
    if (email.trimmed().isEmpty())
        addError(errors, QStringLiteral("email"), QStringLiteral("The email field is required."));
    // The password is not trimmed, since spaces may be part of it.
    if (password.isEmpty())
        addError(errors, QStringLiteral("password"), QStringLiteral("The password field is required."));
    if (text(body, "device_name").trimmed().isEmpty())
        addError(errors, QStringLiteral("device_name"), QStringLiteral("The device name field is required."));
    if (!errors.isEmpty())
        return Reply::validation(errors, summary(errors));

    const auto user = userByEmail(api, email);
    const QString stored = user ? user->value(QStringLiteral("password_hash")).toString() : QString();
    // The hash is checked off the handler lock: other requests go on meanwhile.
    const bool passwordOk = api.unlocked([&] {
        // Hash even for an unknown address, so that the answer time does not tell which addresses exist.
        if (user && !stored.isEmpty())
            return verifyPassword(password, stored);
        verifyPassword(password, unusedPasswordHash(api.passwordHashIterations()));
        return false;
    });
    // An unknown address, an account without a password and a wrong password all get this same
    // answer.
    if (!passwordOk) {
        // Field errors only: the client shows its own text for a rejected sign-in.
        QJsonObject e;
        addError(e, QStringLiteral("email"), QStringLiteral("These credentials do not match our records."));
        return Reply::fieldErrorsOnly(e);
    }
    // The user is certain to exist here, because passwordOk is true only when a row was found.
    const qint64 userId = user->value(QStringLiteral("id")).toLongLong();
    // The secret is opened only to check a code: a recovery code is checked against its hash, so
    // it signs in even when the secret can't be read.
    const QString sealed = user->value(QStringLiteral("totp_secret")).toString();
    if (!sealed.isEmpty()) {
        const QString code = text(body, "code");
        const QString recovery = text(body, "recovery_code");
        // The password was right but no second factor came along: the reply says so and holds no
        // token.
        if (code.trimmed().isEmpty() && recovery.trimmed().isEmpty())
            return Reply::json(QJsonObject{{QStringLiteral("two_factor_required"), true}});
        // When both are sent, the code decides alone; a wrong code doesn't fall back to the
        // recovery code, which stays unspent.
        if (!code.trimmed().isEmpty()) {
            QString secret;
            try {
                // A secret that can't be opened gets a message of its own, so the user learns that
                // a recovery code still works and doesn't keep retrying codes.
                secret = openSecret(api, sealed);
            } catch (const UnopenedSecret &) {
                const QString msg = QStringLiteral("The server can\u2019t read this account\u2019s two-factor key. Sign in with one of"
                                                   " your recovery codes.");
                QJsonObject e;
                addError(e, QStringLiteral("code"), msg);
                return Reply::validation(e, msg);
            }
            if (!acceptTotp(api, userId, secret, code)) {
                const QString msg = QStringLiteral("The provided two-factor authentication code was invalid.");
                QJsonObject e;
                addError(e, QStringLiteral("code"), msg);
                return Reply::validation(e, msg);
            }
        } else if (!redeemRecoveryCode(api, userId, recovery)) {
            const QString msg = QStringLiteral("The provided recovery code was invalid.");
            QJsonObject e;
            addError(e, QStringLiteral("recovery_code"), msg);
            return Reply::validation(e, msg);
        }
    }
    return signedIn(api, userId, text(body, "device_name"));
}

// Gathers the errors of all fields before answering, then hashes, checks the address again and
// creates the account. The new user is signed in by the same reply.
Reply registerAccount(Api &api, const Call &call)
{
    const QJsonObject body = call.body();
    const QString name = text(body, "name").trimmed();
    const QString email = text(body, "email").trimmed();
    const QString password = text(body, "password");
    QJsonObject errors;
    // Each chain reports at most one problem per field. Lengths here and below count UTF-16 units,
    // so a character outside the basic plane counts as two.
    if (name.isEmpty())
        addError(errors, QStringLiteral("name"), QStringLiteral("The name field is required."));
    else if (forbiddenCharacters(name))
        addError(errors, QStringLiteral("name"), QStringLiteral("The name field must not contain control characters."));
    else if (name.size() > 255)
        addError(errors, QStringLiteral("name"), QStringLiteral("The name field must not be greater than 255 characters."));
    // The order decides which message is shown: direction marks are also format characters, so
    // they are reported as control characters first. The database is asked only about an address
    // that passed every other check.
    if (email.isEmpty())
        addError(errors, QStringLiteral("email"), QStringLiteral("The email field is required."));
    else if (forbiddenCharacters(email))
        addError(errors, QStringLiteral("email"), QStringLiteral("The email field must not contain control characters."));
    else if (invisibleCharacters(email))
        addError(errors, QStringLiteral("email"), QStringLiteral("The email field must not contain invisible characters."));
    else if (looksLikeAnotherAddress(email))
        addError(errors, QStringLiteral("email"), QStringLiteral("The email field must not mix scripts or use letters that pass for Latin ones."));
    else if (!authLooksLikeEmail(email))
        addError(errors, QStringLiteral("email"), QStringLiteral("The email field must be a valid email address."));
    else if (userByEmail(api, email))
        addError(errors, QStringLiteral("email"), QStringLiteral("The email has already been taken."));
    if (password.isEmpty()) {
        addError(errors, QStringLiteral("password"), QStringLiteral("The password field is required."));
    } else {
        // These two checks are independent, so a short password with a wrong confirmation gets
        // both messages.
        if (password.size() < 8)
            addError(errors, QStringLiteral("password"), QStringLiteral("The password field must be at least 8 characters."));
        if (text(body, "password_confirmation") != password)
            addError(errors, QStringLiteral("password"), QStringLiteral("The password field confirmation does not match."));
    }
    const QJsonValue terms = body.value(QStringLiteral("terms"));
    // Only these five values count as consent. The text "true" is not among them, and neither is
    // an absent field.
    const bool accepted = terms == QJsonValue(QStringLiteral("1")) || terms == QJsonValue(true) || terms == QJsonValue(1) ||
                          terms == QJsonValue(QStringLiteral("yes")) || terms == QJsonValue(QStringLiteral("on"));
    if (!accepted)
        addError(errors, QStringLiteral("terms"), QStringLiteral("The terms field must be accepted."));
    if (text(body, "device_name").trimmed().isEmpty())
        addError(errors, QStringLiteral("device_name"), QStringLiteral("The device name field is required."));
    if (!errors.isEmpty())
        return Reply::validation(errors, summary(errors));

    NewUser u;
    u.name = name;
    u.email = email;
    // The handler lock is given up while hashing. createUser takes the finished hash as it is, so
    // no hashing happens once the lock is held again.
    u.passwordHash = api.unlocked([&] { return hashPassword(password, api.passwordHashIterations()); });
    // Another request may have taken the address while the password was hashed.
    if (userByEmail(api, email)) {
        QJsonObject e;
        addError(e, QStringLiteral("email"), QStringLiteral("The email has already been taken."));
        return Reply::validation(e, summary(e));
    }
    // createUser throws for a taken address, which is why the check above comes first and turns
    // that case into a field error.
    const qint64 id = createUser(api, u);
    return signedIn(api, id, text(body, "device_name"));
}

// Trades a code from mintSocialCode for a token. Unknown, used and expired codes get the same
// message.
Reply exchangeSocialCode(Api &api, const Call &call)
{
    const QJsonObject body = call.body();
    const QString code = text(body, "code").trimmed();
    QJsonObject errors;
    if (code.isEmpty())
        addError(errors, QStringLiteral("code"), QStringLiteral("The code field is required."));
    if (text(body, "device_name").trimmed().isEmpty())
        addError(errors, QStringLiteral("device_name"), QStringLiteral("The device name field is required."));
    if (!errors.isEmpty())
        return Reply::validation(errors, summary(errors));

    const QString hash = sha256Hex(code.toUtf8());
    // The comparison is strict: a code minted at second 1000 expires at 1300, so it works at 1299
    // and not at 1300.
    auto row = api.db().one(QStringLiteral("SELECT user_id FROM social_codes WHERE code_hash = ? AND used = 0 AND expires_at > ?"),
                            {hash, api.nowSecs()});
    // The user is read first and the code spent second; the sign-in goes on only if this update
    // changed the row, so one code gives one token at most.
    if (!row || api.db().exec(QStringLiteral("UPDATE social_codes SET used = 1 WHERE code_hash = ? AND used = 0"), {hash}) != 1) {
        const QString msg = QStringLiteral("This sign-in link is invalid or has expired.");
        QJsonObject e;
        addError(e, QStringLiteral("code"), msg);
        return Reply::validation(e, msg);
    }
    return signedIn(api, row->value(QStringLiteral("user_id")).toLongLong(), text(body, "device_name"));
}

} // namespace

// Returns the method, round count, salt and hash in one text split by '$'. Keeping the count with
// the hash lets old passwords verify after the configured count changes. The salt is new on every
// call, so hashing the same password twice gives different texts.
QString hashPassword(const QString &password, int iterations)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    const QByteArray hash = pbkdf2(password, salt, iterations);
    return QStringLiteral("pbkdf2_sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex()));
}

// Hashes the password again with the salt and count from the stored text and compares. An empty or
// malformed text gives false without any hashing, so it returns much sooner than a real check.
bool verifyPassword(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2_sha256"))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
    // fromHex skips characters that aren't hex digits instead of failing, so damaged text shows up
    // as an empty salt or a wrong length.
    if (salt.isEmpty() || expected.size() != kHashBytes)
        return false;
    g_passwordCheckRounds += iterations;
    return constantTimeEqual(pbkdf2(password, salt, iterations), expected);
}

// The total since the process started, over all its servers, so a test has to compare two
// readings.
qint64 passwordCheckRoundsForTesting()
{
    return g_passwordCheckRounds.load();
}

QString newTotpSecret()
{
    // 20 bytes are 160 bits, which make exactly 32 Base32 characters with none left over.
    return base32Encode(randomBytes(20));
}

// Gives the code for a moment without recording its step, so calling it uses nothing up. A secret
// that can't be decoded gives an empty text.
QString totpCode(const QString &base32Secret, qint64 unixSeconds)
{
    const auto key = base32Decode(base32Secret);
    if (!key)
        return {};
    return hotp(*key, quint64(unixSeconds / 30));
}

// Shares the last used step with login: a code accepted here can't be used to sign in afterwards,
// nor the other way round.
bool acceptTotpCode(Api &api, qint64 userId, const QString &base32Secret, const QString &code)
{
    ensureTables(api);
    return acceptTotp(api, userId, base32Secret, code);
}

QString newRecoveryCode()
{
    // Five bytes make ten hex digits, shown in two groups such as "a1b2c-3d4e5".
    const QString hex = QString::fromLatin1(randomBytes(5).toHex());
    return hex.left(5) + QLatin1Char('-') + hex.mid(5);
}

// Returns the new user's id. It throws on a bad or taken address instead of returning field
// errors, so callers that answer a request must check first.
qint64 createUser(Api &api, const NewUser &user)
{
    ensureTables(api);
    if (hasForbiddenEmailCharacters(user.email))
        throw std::runtime_error("the email holds characters that can't be told apart");
    if (userByEmail(api, user.email))
        throw std::runtime_error("email already taken");
    // A ready hash wins over a plain password. With neither, NULL is stored, which marks an
    // account without a password: login refuses it, and socialIdentityUser may take it over.
    const QVariant hash = !user.passwordHash.isEmpty() ? QVariant(user.passwordHash)
                          : user.password.isEmpty()   ? QVariant()
                                                      : QVariant(hashPassword(user.password, api.passwordHashIterations()));
    const QVariant secret = user.totpSecret.isEmpty() ? QVariant() : QVariant(sealSecret(api, user.totpSecret));
    api.db().exec(QStringLiteral("INSERT INTO users(name, email, email_key, password_hash, is_admin, onboarded, email_verified,"
                                 " totp_secret, created_at) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {user.name, user.email.trimmed(), emailKey(user.email), hash, user.isAdmin, user.onboarded,
                   user.emailVerified, secret, isoNow(api)});
    // Has to be read before the recovery codes are inserted, because those inserts change the last
    // id.
    const qint64 id = api.db().lastInsertId();
    for (const QString &code : user.recoveryCodes)
        api.db().exec(QStringLiteral("INSERT INTO recovery_codes(user_id, code_hash) VALUES(?, ?)"),
                      {id, sha256Hex(normalisedRecoveryCode(code).toUtf8())});
    return id;
}

// The user as the API shows it. An unknown id gives an empty object, and neither the password hash
// nor the TOTP secret is included.
QJsonObject userJson(Api &api, qint64 userId)
{
    ensureTables(api);
    auto row = api.db().one(QStringLiteral("SELECT * FROM users WHERE id = ?"), {userId});
    if (!row)
        return {};
    QJsonObject o{
        {QStringLiteral("id"), row->value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("name"), row->value(QStringLiteral("name")).toString()},
        {QStringLiteral("email"), row->value(QStringLiteral("email")).toString()},
        {QStringLiteral("is_admin"), row->value(QStringLiteral("is_admin")).toLongLong() != 0},
        {QStringLiteral("onboarded"), row->value(QStringLiteral("onboarded")).toLongLong() != 0},
        {QStringLiteral("email_verified"), row->value(QStringLiteral("email_verified")).toLongLong() != 0},
        {QStringLiteral("has_password"), !row->value(QStringLiteral("password_hash")).toString().isEmpty()},
    };
    auto prompts = api.db().one(QStringLiteral("SELECT * FROM user_prompts WHERE user_id = ?"), {userId});
    if (prompts) {
        const QVariant fp = prompts->value(QStringLiteral("feedback_prompt"));
        const QVariant ap = prompts->value(QStringLiteral("analytics_prompt"));
        const QString notice = prompts->value(QStringLiteral("analytics_usage_notice")).toString();
        // With a prompts row, a NULL feedback_prompt leaves the field out, while a NULL
        // analytics_prompt falls back to the computed default. Without a row, feedback_prompt is
        // sent as false.
        if (!fp.isNull())
            o.insert(QStringLiteral("feedback_prompt"), fp.toLongLong() != 0);
        o.insert(QStringLiteral("analytics_prompt"), ap.isNull() ? analyticsPromptDefault(api, userId) : ap.toLongLong() != 0);
        if (!notice.isEmpty())
            o.insert(QStringLiteral("analytics_usage_notice"), QJsonDocument::fromJson(notice.toUtf8()).object());
    } else {
        o.insert(QStringLiteral("feedback_prompt"), false);
        o.insert(QStringLiteral("analytics_prompt"), analyticsPromptDefault(api, userId));
    }
    return o;
}

// Replaces all three values at once. An argument left empty stores NULL and doesn't keep the
// earlier value, so a caller changing one prompt must pass the others too.
void setUserPrompts(Api &api, qint64 userId, std::optional<bool> feedbackPrompt, std::optional<bool> analyticsPrompt,
                    std::optional<QJsonObject> analyticsUsageNotice)
{
    ensureTables(api);
    const QVariant fp = feedbackPrompt ? QVariant(*feedbackPrompt) : QVariant();
    const QVariant ap = analyticsPrompt ? QVariant(*analyticsPrompt) : QVariant();
    const QVariant notice = analyticsUsageNotice
        ? QVariant(QString::fromUtf8(QJsonDocument(*analyticsUsageNotice).toJson(QJsonDocument::Compact)))
        : QVariant();
    api.db().exec(QStringLiteral("INSERT INTO user_prompts(user_id, feedback_prompt, analytics_prompt, analytics_usage_notice)"
                                 " VALUES(?, ?, ?, ?) ON CONFLICT(user_id) DO UPDATE SET feedback_prompt = excluded.feedback_prompt,"
                                 " analytics_prompt = excluded.analytics_prompt,"
                                 " analytics_usage_notice = excluded.analytics_usage_notice"),
                  {userId, fp, ap, notice});
}

QString mintSocialCode(Api &api, qint64 userId)
{
    ensureTables(api);
    // The plain code exists only in the return value; the table keeps its hash, which
    // exchangeSocialCode looks up.
    const QString code = randomHex(32);
    api.db().exec(QStringLiteral("INSERT INTO social_codes(code_hash, user_id, expires_at) VALUES(?, ?, ?)"),
                  {sha256Hex(code.toUtf8()), userId, api.nowSecs() + kSocialCodeLifetime});
    return code;
}

// Returns a line that tells what was done, or an empty text when nothing changed. It can run at
// each start: it creates the account once and later only brings its password in line with the
// setting.
QString ensureDemoAccount(Api &api)
{
    ensureTables(api);
    const QString email = QString::fromLatin1(demoEmail);
    const QString configured = api.setting(QStringLiteral("demo_password"));
    const auto existing = userByEmail(api, email);
    if (existing) {
        // Without the setting, an existing account keeps its password. With it, the check avoids
        // writing a new hash when the password already matches; an account with no stored hash
        // fails the check and gets one.
        if (configured.isEmpty() || verifyPassword(configured, existing->value(QStringLiteral("password_hash")).toString()))
            return {};
        api.db().exec(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"),
                      {hashPassword(configured, api.passwordHashIterations()), existing->value(QStringLiteral("id")).toLongLong()});
        return QStringLiteral("Demo account %1: password set from the setting demo_password.").arg(email);
    }
    NewUser u;
    u.name = QStringLiteral("Demo");
    u.email = email;
    u.onboarded = true;
    u.emailVerified = true;
    // A generated password is stored only as a hash, so the returned message is the one place
    // where it can be read.
    u.password = configured.isEmpty() ? randomHex(9) : configured;
    createUser(api, u);
    seedDemoFeedbackInboxes(api);
    if (!configured.isEmpty())
        return QStringLiteral("Demo account %1 created with the password of the setting demo_password.").arg(email);
    return QStringLiteral("Demo account %1 created; its password (shown only now): %2").arg(email, u.password);
}

bool hasForbiddenCharacters(const QString &text)
{
    return forbiddenCharacters(text);
}

bool hasForbiddenEmailCharacters(const QString &email)
{
    // registerAccount makes the same three checks one by one to give each its own message. A check
    // added only here would make createUser throw during registration instead of giving a field
    // error.
    return forbiddenCharacters(email) || invisibleCharacters(email) || looksLikeAnotherAddress(email);
}

std::optional<qint64> userForEmail(Api &api, const QString &email)
{
    const auto row = userByEmail(api, email);
    if (!row)
        return std::nullopt;
    return row->value(QStringLiteral("id")).toLongLong();
}

// Finds the account a provider's address belongs to. It may also write: an account found by the
// fallback below is linked at once.
std::optional<qint64> socialIdentityUser(Api &api, const QString &provider, const QString &email)
{
    ensureTables(api);
    const QString key = emailKey(email);
    if (auto row = api.db().one(QStringLiteral("SELECT user_id FROM social_identities WHERE provider = ? AND email_key = ?"),
                                {provider, key}))
        return row->value(QStringLiteral("user_id")).toLongLong();
    // The fallback takes an account with this address only if it has no password and no linked
    // identity. An account with a password is not matched, and once one provider has been linked,
    // a second one with the same address gets nothing here.
    auto legacy = api.db().one(QStringLiteral("SELECT id FROM users WHERE email_key = ? AND password_hash IS NULL AND NOT EXISTS"
                                              " (SELECT 1 FROM social_identities s WHERE s.user_id = users.id)"),
                               {key});
    if (!legacy)
        return std::nullopt;
    const qint64 id = legacy->value(QStringLiteral("id")).toLongLong();
    linkSocialIdentity(api, provider, email, id);
    return id;
}

// Linking the same provider and address again moves the link to the given user.
void linkSocialIdentity(Api &api, const QString &provider, const QString &email, qint64 userId)
{
    ensureTables(api);
    api.db().exec(QStringLiteral("INSERT INTO social_identities(provider, email_key, user_id) VALUES(?, ?, ?)"
                                 " ON CONFLICT(provider, email_key) DO UPDATE SET user_id = excluded.user_id"),
                  {provider, emailKey(email), userId});
}

QString emailKey(const QString &email)
{
    // Compatibility normalisation turns full-width letters into plain ones before the case is
    // folded. The keys are stored with users and social identities, so a change here would leave
    // old rows unfindable: migrateEmailKeys fills only missing keys.
    return email.trimmed().normalized(QString::NormalizationForm_KC).toCaseFolded();
}

void registerAuthRoutes(Api &api)
{
    ensureTables(api);
    migrateEmailKeys(api);
    // Names the table, the column and the id column where createUser stores sealed TOTP secrets.
    api.keepsSealedValues(QStringLiteral("users"), QStringLiteral("totp_secret"), QStringLiteral("id"));
    // The route handlers keep this pointer, so the Api object has to outlive them.
    Api *a = &api;

    api.get(QStringLiteral("user"), [a](const Call &call) {
        // Read before the optional pause, so a delayed answer shows the user as they were when the
        // request came in.
        const QJsonObject user = userJson(*a, *call.userId);
        // Test-only knobs (with the setting debug_routes): answer late, or with a failure status.
        if (a->setting(QStringLiteral("debug_routes")) == QLatin1String("1")) {
            // Other requests are served meanwhile: the handler lock is given up while waiting.
            if (const int delayMs = a->setting(QStringLiteral("debug_user_delay_ms")).toInt(); delayMs > 0)
                a->pause(delayMs);
            // An unset or non-numeric setting converts to 0 and any value below 400 is ignored, so
            // the normal answer follows.
            if (const int status = a->setting(QStringLiteral("debug_user_status")).toInt(); status >= 400)
                return Reply::error(status);
        }
        return Reply::json(QJsonObject{{QStringLiteral("user"), user}});
    });

    // Both wait for a password hash: they run on the hashing threads (see Lane).
    api.post(QStringLiteral("auth/login"), [a](const Call &call) { return login(*a, call); }, Auth::none, Lane::hashing);
    api.post(QStringLiteral("auth/register"), [a](const Call &call) { return registerAccount(*a, call); }, Auth::none, Lane::hashing);

    api.get(QStringLiteral("auth/providers"), [](const Call &) {
        return Reply::json(QJsonObject{{QStringLiteral("providers"), QJsonArray{QStringLiteral("google"), QStringLiteral("apple")}}});
    }, Auth::none);

    // Needs no token, since the code itself proves who is signing in. No password is hashed here,
    // so it stays off the hashing threads.
    api.post(QStringLiteral("auth/social/exchange"), [a](const Call &call) { return exchangeSocialCode(*a, call); }, Auth::none);

    api.post(QStringLiteral("auth/logout"), [a](const Call &call) {
        // Uses the token the request came with, so it acts on this sign-in and not on one named by
        // the caller.
        a->revokeToken(call.token);
        return Reply::noContent();
    });
}

} // namespace standin
