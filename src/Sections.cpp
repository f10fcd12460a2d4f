// The screens of the main window's sections, wired here so that the shell does not depend on them.
// Each section's library defines its register function; only their declarations are needed here,
// so this file includes none of the screens' headers.
#include "app/Application.h"
#include "analytics/frame/AnalyticsPromptBanner.h"
#include "feedback/inbox/FeedbackUnreadStore.h"
#include "service/APIClient.h"

void registerKeywordResearch();
void registerAccountSettings();
void registerAppsSection();
void registerTrackedAppsSync();
void registerKeywordLists();
void registerDashboard();
void registerIconGenerator();
void registerAppDetailRoute();
void registerMetadataOptimizerRoute();
void registerReverseLookup();
void registerFeedbackInbox();
void registerFeedbackSetupRoute();
void registerOnboarding();
void registerAnalyticsFrame();
void registerAnalyticsFunnelPages();
void registerAnalyticsOverviewPages();
void registerAnalyticsEventsPages();
void registerAnalyticsReportPages();
void registerAnalyticsReportScreenshots();
void registerAnalyticsViewCardCharts();
void registerAnalyticsUserPages();
void registerAnalyticsSetupPages();

void registerAllSections()
{
    registerKeywordResearch();
    registerAccountSettings();
    registerAppsSection();
    registerTrackedAppsSync();
    registerKeywordLists();
    registerDashboard();
    registerIconGenerator();
    registerAppDetailRoute();
    registerMetadataOptimizerRoute();
    registerReverseLookup();
    registerFeedbackInbox();
    registerFeedbackSetupRoute();
    registerOnboarding();
    registerAnalyticsFrame();
    // The analytics prompt's dismissal reuses the feedback prompt's call with its own path.
    AnalyticsPromptStore::setSharedPostDismissal([](QString path) -> QCoro::Task<void> {
        co_await FeedbackPromptStore::postDismiss(APIClient::shared(), path);
    });
    registerAnalyticsFunnelPages();
    registerAnalyticsOverviewPages();
    registerAnalyticsEventsPages();
    registerAnalyticsReportPages();
    registerAnalyticsReportScreenshots();
    registerAnalyticsViewCardCharts();
    registerAnalyticsUserPages();
    registerAnalyticsSetupPages();
}
