#pragma once
// The one table of the standard events' names ("trial_start" -> "Started a trial"). The client's
// screens read it through analyticsEventName; the local stand-in server labels its stages with
// it, so a stage is called one thing whichever side names it.
#include <utility>

inline constexpr std::pair<const char *, const char *> kAnalyticsEventNames[] = {
    {"app_open", "Opened the app"},
    {"app_background", "Left the app"},
    {"screen_view", "Saw a screen"},
    {"onboarding_start", "Started onboarding"},
    {"onboarding_step", "Saw an onboarding step"},
    {"onboarding_complete", "Completed onboarding"},
    {"onboarding_skip", "Skipped onboarding"},
    {"permission_result", "Answered a permission"},
    {"paywall_view", "Saw a paywall"},
    {"paywall_close", "Closed the paywall"},
    {"trial_start", "Started a trial"},
    {"purchase", "Paid"},
};
