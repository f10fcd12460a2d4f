#pragma once
// What the backend reports of the account's settings: the profile (GET/PATCH "settings/profile"),
// the e-mail notification preferences (GET/PATCH "settings/notifications"), the answer of the
// verification link re-send and the referral programme (GET "referrals").
#include "service/Json.h"

#include <QString>

#include <optional>

struct ProfileResponse {
    struct ProfileUser {
        qint64 id = 0;
        QString name;
        QString email;
        bool emailVerified = false;
        bool mustVerifyEmail = false;
        bool operator==(const ProfileUser &) const = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("id", &ProfileUser::id), json::field("name", &ProfileUser::name),
                                   json::field("email", &ProfileUser::email), json::field("emailVerified", &ProfileUser::emailVerified),
                                   json::field("mustVerifyEmail", &ProfileUser::mustVerifyEmail));
        }
    };
    ProfileUser user;
    std::optional<QString> message;
    bool operator==(const ProfileResponse &) const = default;
    static auto jsonFields() { return std::make_tuple(json::field("user", &ProfileResponse::user), json::field("message", &ProfileResponse::message)); }
};

struct NotificationPreferences {
    bool digest = true;
    bool marketing = false;
    std::optional<QString> message;
    bool operator==(const NotificationPreferences &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("digest", &NotificationPreferences::digest), json::field("marketing", &NotificationPreferences::marketing),
                               json::field("message", &NotificationPreferences::message));
    }
};

// The referral programme of the account.
struct ReferralResponse {
    std::optional<QString> code;
    std::optional<QString> link;
    qint64 signups = 0;
    qint64 rewarded = 0;
    std::optional<bool> promptDismissed;
    // Display text formatted by the service; a leading "-" marks a credit.
    std::optional<QString> balance;
    bool operator==(const ReferralResponse &) const = default;

    // The credit on the account: the balance without its leading "-"; nothing for a balance that
    // is not a credit, or that is only the sign.
    std::optional<QString> accountCredit() const;

    static auto jsonFields()
    {
        return std::make_tuple(json::field("code", &ReferralResponse::code), json::field("link", &ReferralResponse::link),
                               json::field("signups", &ReferralResponse::signups), json::field("rewarded", &ReferralResponse::rewarded),
                               json::field("promptDismissed", &ReferralResponse::promptDismissed),
                               json::field("balance", &ReferralResponse::balance));
    }
};
