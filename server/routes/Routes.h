#pragma once
namespace standin {
class Api;
// Registers every endpoint of the stand-in server.
void registerAllRoutes(Api &api);

// One function per area, each in its own file under server/routes/.
void registerHealthRoutes(Api &api);
void registerEchoRoutes(Api &api);
void registerKeywordRoutes(Api &api);
void registerSignInRoutes(Api &api);
void registerAuthRoutes(Api &api);
void registerShellRoutes(Api &api);
void registerCompetitorRoutes(Api &api);
void registerAscRoutes(Api &api);             // App Store Connect under "/asc"
void registerIntegrationRoutes(Api &api);     // settings/integrations, apps/sync-owned, uploads
void registerAppsRoutes(Api &api);            // tracked apps: index, track, import, remove
void registerAppDetailRoutes(Api &api);       // apps/{id} and its keywords, competitors, refresh
void registerKeywordListRoutes(Api &api);     // keyword-lists
void registerKeywordHistoryRoutes(Api &api);  // apps/{id}/keyword-history
void registerReverseLookupRoutes(Api &api);   // reverse-lookup, apps/{id}/ranking-keywords
void registerOptimizerRoutes(Api &api);       // apps/{id}/optimize
void registerDashboardRoutes(Api &api);       // dashboard
void registerIconGeneratorRoutes(Api &api);   // icon-generator
void registerAccountSettingsRoutes(Api &api); // settings/profile, notifications, password, two-factor; referrals
void registerFeedbackInboxRoutes(Api &api);   // inbox/..., feedback-prompt/dismiss, attachment files
void registerOnboardingRoutes(Api &api);        // onboarding, support
void registerFeedbackSetupRoutes(Api &api);    // inbox/setup, inbox/inboxes changes
void registerAnalyticsRoutes(Api &api);       // analytics/apps, analytics/enable, analytics/{id}/...
void registerAnalyticsFrameRoutes(Api &api);  // analytics-prompt/dismiss
void registerAnalyticsFunnelRoutes(Api &api); // analytics/{id}/funnel, compare, custom-funnel, funnel-options, views/{id}
void registerAnalyticsOverviewRoutes(Api &api);  // analytics/{id}/activity, views (POST), views/{id}/pin, views/{id}/card
void registerAnalyticsEventsRoutes(Api &api); // analytics/{id}/events..., analytics/{id}/alerts...
void registerAnalyticsReportRoutes(Api &api); // analytics/{id}/paths, retention, paywall
void registerAnalyticsUsersRoutes(Api &api);  // analytics/{id}/live, installs, installs/{id}
void registerAnalyticsSetupRoutes(Api &api);  // analytics/{id}/setup, settings, revenue, users, disable
} // namespace standin
