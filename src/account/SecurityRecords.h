#pragma once
// The account's sign-in security as GET "settings/security" reports it (two-factor state,
// passkeys, the web security page), the password form's per-field messages, and the helpers that
// read a validation failure and a passkey's timestamps.
#include "service/Json.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

struct SecurityResponse {
    struct TwoFactor {
        bool available = false;
        bool enabled = false;
        bool pendingConfirmation = false;
        bool operator==(const TwoFactor &) const = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("available", &TwoFactor::available), json::field("enabled", &TwoFactor::enabled),
                                   json::field("pendingConfirmation", &TwoFactor::pendingConfirmation));
        }
    };
    struct PasskeyInfo {
        qint64 id = 0;
        QString name;
        std::optional<QString> authenticator;
        std::optional<QString> createdAt;   // as the server sends it
        std::optional<QString> lastUsedAt;  // as the server sends it
        bool operator==(const PasskeyInfo &) const = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("id", &PasskeyInfo::id), json::field("name", &PasskeyInfo::name),
                                   json::field("authenticator", &PasskeyInfo::authenticator),
                                   json::field("createdAt", &PasskeyInfo::createdAt), json::field("lastUsedAt", &PasskeyInfo::lastUsedAt));
        }
    };

    TwoFactor twoFactor;
    QList<PasskeyInfo> passkeys;
    QString webSecurityUrl;
    bool operator==(const SecurityResponse &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("twoFactor", &SecurityResponse::twoFactor), json::field("passkeys", &SecurityResponse::passkeys),
                               json::field("webSecurityUrl", &SecurityResponse::webSecurityUrl));
    }
};

// One message per input of the password form.
struct PasswordFieldErrors {
    std::optional<QString> currentPassword;
    std::optional<QString> password;
    std::optional<QString> passwordConfirmation;
    bool operator==(const PasswordFieldErrors &) const = default;
    bool isEmpty() const { return !currentPassword && !password && !passwordConfirmation; }
};

// The first message of the first candidate key whose list is not empty and whose first message
// is not empty; nothing when no key qualifies.
std::optional<QString> firstFieldError(const QStringList &candidates, const QMap<QString, QStringList> &errors);
// The form's messages from a validation failure's map (both key spellings of each field).
PasswordFieldErrors passwordFieldErrors(const QMap<QString, QStringList> &errors);

namespace passkeydates {
// A timestamp in the internet date-and-time form with a time zone and whole seconds
// ("2026-03-01T10:20:30Z", "…+02:00"); nothing for any other form (fractions, no zone).
std::optional<QDateTime> parseStrict(const QString &text);
// en_US relative text of `date` seen from `now`: "2 days ago", "in 3 hours", "1 minute ago".
QString relative(const QDateTime &date, const QDateTime &now);
// The text shown for a passkey timestamp: the relative form, or the text as received when it
// does not parse.
QString display(const QString &timestamp, const QDateTime &now);
} // namespace passkeydates
