#include "analytics/data/AnalyticsNames.h"

#include <QHash>

std::optional<QString> analyticsEventName(const QString &event)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("app_open"), QStringLiteral("Opened the app")},
        {QStringLiteral("app_background"), QStringLiteral("Left the app")},
        {QStringLiteral("screen_view"), QStringLiteral("Saw a screen")},
        {QStringLiteral("onboarding_start"), QStringLiteral("Started onboarding")},
        {QStringLiteral("onboarding_step"), QStringLiteral("Saw an onboarding step")},
        {QStringLiteral("onboarding_complete"), QStringLiteral("Completed onboarding")},
        {QStringLiteral("onboarding_skip"), QStringLiteral("Skipped onboarding")},
        {QStringLiteral("permission_result"), QStringLiteral("Answered a permission")},
        {QStringLiteral("paywall_view"), QStringLiteral("Saw a paywall")},
        {QStringLiteral("paywall_close"), QStringLiteral("Closed the paywall")},
        {QStringLiteral("trial_start"), QStringLiteral("Started a trial")},
        {QStringLiteral("purchase"), QStringLiteral("Paid")},
    };
    if (const auto it = names.constFind(event); it != names.constEnd())
        return *it;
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
