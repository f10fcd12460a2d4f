/*
 * Derives the sync problem and the connection label that screens show from the decoded
 * integrations answer.
 */
#include "appstoreconnect/IntegrationsResponse.h"

QM_JSON_INSTANTIATE(IntegrationsResponse)

bool IntegrationsResponse::Health::needsAttention() const
{
    return state != QLatin1String("ok") && message && !message->isEmpty();
}

std::optional<std::pair<QString, QString>> IntegrationsResponse::syncProblem() const
{
    // When health is present it decides alone: with state "ok", a non-empty vendorError is not
    // reported. The connection is consulted only when health is absent.
    if (health) {
        if (health->needsAttention())
            return std::make_pair(health->state, *health->message);
        return std::nullopt;
    }
    if (connection && connection->vendorError && !connection->vendorError->isEmpty())
        return std::make_pair(QStringLiteral("vendor_blocked"), *connection->vendorError);
    return std::nullopt;
}

ConnectionHealthLabel connectionHealthLabel(const QString &state)
{
    if (state == QLatin1String("key_invalid"))
        return {QStringLiteral("Needs re-key"), true};
    if (state == QLatin1String("role_missing"))
        return {QStringLiteral("Needs new key role"), true};
    if (state == QLatin1String("agreement_missing"))
        return {QStringLiteral("Agreement needed"), true};
    if (state == QLatin1String("vendor_pending"))
        return {QStringLiteral("Activating"), false};
    // Any state not matched above, including "ok" and unknown ones, ends here without a warning.
    return {QStringLiteral("Connected"), false};
}
