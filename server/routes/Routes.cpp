/*
 * Hands one Api to the register function of each area in turn; at least the shell and reverse
 * lookup ones also create tables, so the database must be open first.
 */
#include "routes/Routes.h"

namespace standin {

void registerAllRoutes(Api &api)
{
    registerHealthRoutes(api);
    registerEchoRoutes(api);
    registerKeywordRoutes(api);
    registerSignInRoutes(api);
    registerAuthRoutes(api);
    // Its handoff_tokens table references users and tokens, which must exist by the time a
    // hand-off is stored.
    registerShellRoutes(api);
    registerCompetitorRoutes(api);
    registerAscRoutes(api);
    registerIntegrationRoutes(api);
    registerAppsRoutes(api);
    registerAppDetailRoutes(api);
    registerKeywordListRoutes(api);
    registerKeywordHistoryRoutes(api);
    // Ensures the tracked apps schema itself, so it needs no earlier call for that.
    registerReverseLookupRoutes(api);
    registerOptimizerRoutes(api);
    registerDashboardRoutes(api);
    registerIconGeneratorRoutes(api);
    registerAccountSettingsRoutes(api);
    registerFeedbackInboxRoutes(api);
    registerOnboardingRoutes(api);
    registerFeedbackSetupRoutes(api);
    registerAnalyticsRoutes(api);
    registerAnalyticsFrameRoutes(api);
    registerAnalyticsFunnelRoutes(api);
    registerAnalyticsOverviewRoutes(api);
    registerAnalyticsEventsRoutes(api);
    registerAnalyticsReportRoutes(api);
    registerAnalyticsUsersRoutes(api);
    registerAnalyticsSetupRoutes(api);
}

} // namespace standin
