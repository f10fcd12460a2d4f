/*
 * Derives the credit from the balance text: "-5.00" gives "5.00", while "5.00" gives nothing.
 */
#include "account/ReferralResponse.h"

std::optional<QString> ReferralResponse::accountCredit() const
{
    if (!balance || !balance->startsWith(QLatin1Char('-')))
        return std::nullopt;
    const QString credit = balance->mid(1);
    if (credit.isEmpty())
        return std::nullopt;
    return credit;
}
