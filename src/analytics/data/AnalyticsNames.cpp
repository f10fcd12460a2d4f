/*
 * Looks names up in two fixed tables by exact text: events by a linear scan, providers through a
 * hash built on first use.
 */
#include "analytics/data/AnalyticsNames.h"

#include "analytics/data/AnalyticsEventNameTable.h"

#include <QHash>

std::optional<QString> analyticsEventName(const QString &event)
{
    // The first match wins, so a key listed twice would show only its first name.
    for (const auto &[key, name] : kAnalyticsEventNames)
        if (event == QLatin1String(key))
            return QString::fromLatin1(name);
    return std::nullopt;
}

QString analyticsProviderName(const QString &provider)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("revenuecat"), QStringLiteral("RevenueCat")},
        {QStringLiteral("adapty"), QStringLiteral("Adapty")},
        {QStringLiteral("apple"), QStringLiteral("App Store Server Notifications")},
        {QStringLiteral("stripe"), QStringLiteral("Stripe")},
    };
    return names.value(provider, provider);
}
