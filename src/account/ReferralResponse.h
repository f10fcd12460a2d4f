#pragma once
// The referral programme as GET "referrals" reports it: the user's code and link, sign-ups and
// rewards, whether the invitation was dismissed (on any device) and the account balance as text
// the server formats. The referral banner and the Settings referral card both read it.
#include "service/Json.h"

#include <QString>

#include <optional>

struct ReferralResponse {
    std::optional<QString> code;
    std::optional<QString> link;
    qint64 signups = 0;
    qint64 rewarded = 0;
    std::optional<bool> promptDismissed;
    std::optional<QString> balance;
    bool operator==(const ReferralResponse &) const = default;

    // The credit held on the account: a balance written with a leading "-" (the credit), without
    // that sign; nothing for any other balance, a lone "-" or no balance. No number is parsed.
    std::optional<QString> accountCredit() const;

    static auto jsonFields()
    {
        return std::make_tuple(json::field("code", &ReferralResponse::code), json::field("link", &ReferralResponse::link),
                               json::field("signups", &ReferralResponse::signups), json::field("rewarded", &ReferralResponse::rewarded),
                               json::field("promptDismissed", &ReferralResponse::promptDismissed),
                               json::field("balance", &ReferralResponse::balance));
    }
};
