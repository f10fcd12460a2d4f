#pragma once
// Account records the backend sends and the client keeps: the signed-in User, the envelope of
// GET "user", and one App Store storefront.
#include "service/Json.h"

#include <QHash>
#include <QString>
#include <optional>

// The notice about the account's analytics event allowance, shown by the analytics usage
// banner. Every field is optional and read leniently.
struct AnalyticsUsageNotice {
    std::optional<QString> kind;     // e.g. "limit", "sampling"
    std::optional<QString> title;
    std::optional<QString> message;
    std::optional<qint64> used;      // events counted in the current period
    std::optional<qint64> limit;     // events allowed in the period
    std::optional<QString> resetsAt; // ISO 8601 time when the period ends

    bool operator==(const AnalyticsUsageNotice &) const = default;

    static auto jsonFields()
    {
        using N = AnalyticsUsageNotice;
        return std::make_tuple(json::field("kind", &N::kind, json::lenient), json::field("title", &N::title, json::lenient),
                               json::field("message", &N::message, json::lenient), json::field("used", &N::used, json::lenient),
                               json::field("limit", &N::limit, json::lenient), json::field("resetsAt", &N::resetsAt, json::lenient));
    }
};
size_t qHash(const AnalyticsUsageNotice &notice, size_t seed = 0) noexcept;

// The signed-in account.
struct User {
    qint64 id = 0;
    QString name;
    QString email;
    bool isAdmin = false;
    bool onboarded = false;
    bool emailVerified = false;
    std::optional<bool> hasPassword;
    std::optional<bool> feedbackPrompt;
    std::optional<bool> analyticsPrompt;
    std::optional<AnalyticsUsageNotice> analyticsUsageNotice;

    bool operator==(const User &) const = default;

    static auto jsonFields()
    {
        return std::make_tuple(json::field("id", &User::id), json::field("name", &User::name), json::field("email", &User::email),
                               json::field("isAdmin", &User::isAdmin), json::field("onboarded", &User::onboarded),
                               json::field("emailVerified", &User::emailVerified),
                               json::field("hasPassword", &User::hasPassword, json::lenient),
                               json::field("feedbackPrompt", &User::feedbackPrompt, json::lenient),
                               json::field("analyticsPrompt", &User::analyticsPrompt, json::lenient),
                               json::field("analyticsUsageNotice", &User::analyticsUsageNotice, json::lenient));
    }
};
size_t qHash(const User &user, size_t seed = 0) noexcept;

// The whole answer of GET "user".
struct UserEnvelope {
    User user;
    bool operator==(const UserEnvelope &) const = default;
    static auto jsonFields() { return std::make_tuple(json::field("user", &UserEnvelope::user)); }
};
QM_JSON_EXTERN(UserEnvelope)

// One App Store storefront (a country). Identity: code.
struct Storefront {
    QString code;
    QString name;
    bool operator==(const Storefront &) const = default;
    const QString &identity() const { return code; }
    static auto jsonFields()
    {
        return std::make_tuple(json::field("code", &Storefront::code), json::field("name", &Storefront::name));
    }
};
size_t qHash(const Storefront &storefront, size_t seed = 0) noexcept;
QM_JSON_EXTERN(Storefront)
QM_JSON_EXTERN(QList<Storefront>)
