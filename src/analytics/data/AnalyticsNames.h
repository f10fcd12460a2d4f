#pragma once
// The display names of what analytics counts, one table each, read by every screen: the standard
// events an app sends (a funnel stage, a saved view's step, an install's stage all call
// trial_start "Started a trial"), and the revenue providers.
#include <QString>

#include <optional>

// The name of a standard event ("trial_start" -> "Started a trial"); none for any other event,
// which keeps the name it was given.
std::optional<QString> analyticsEventName(const QString &event);
// A revenue provider's name: "revenuecat" -> "RevenueCat", "adapty" -> "Adapty", "apple" ->
// "App Store Server Notifications", "stripe" -> "Stripe"; any other identifier unchanged (the
// comparison is exact: "RevenueCat" stays as written).
QString analyticsProviderName(const QString &provider);
