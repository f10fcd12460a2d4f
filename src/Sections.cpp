// The screens of the main window's sections, wired here so that the shell does not depend on them.
#include "app/Application.h"
#include "analytics/frame/AnalyticsAppView.h"
#include "analytics/frame/AnalyticsPromptBanner.h"
#include "analytics/funnels/FunnelPages.h"
#include "analytics/overview/AnalyticsActivityTab.h"
#include "analytics/users/AnalyticsUserPages.h"
#include "account/SettingsScreen.h"
#include "analytics/events/AnalyticsEventsTab.h"
#include "analytics/funnels/FunnelFlow.h"
#include "analytics/overview/AnalyticsViewCardView.h"
#include "analytics/reports/AnalyticsPathsFlow.h"
#include "analytics/reports/AnalyticsReportPages.h"
#include "analytics/reports/RetentionCurve.h"
#include "analytics/setup/page/AnalyticsSetupPage.h"
#include "apps/AppsView.h"
#include "dashboard/DashboardSection.h"
#include "feedback/inbox/FeedbackInboxView.h"
#include "feedback/inbox/FeedbackUnreadStore.h"
#include "feedback/setup/FeedbackSetupView.h"
#include "service/APIClient.h"
#include "history/TrackedAppsSync.h"
#include "keywords/lists/ListsSection.h"
#include "icons/IconsSection.h"
#include "appdetail/AppDetailPage.h"
#include "keywords/research/ResearchSection.h"
#include "onboarding/Onboarding.h"
#include "optimizer/MetadataOptimizerView.h"
#include "reverselookup/ReverseLookupView.h"

void registerAllSections()
{
    registerKeywordResearch();
    registerAccountSettings();
    registerAppsSection();
    registerTrackedAppsSync();
    registerKeywordLists();
    registerDashboard();
    registerIconGenerator();
    AppDetailPage::registerRoute();
    MetadataOptimizerView::registerRoute();
    registerReverseLookup();
    FeedbackInboxView::registerSection();
    FeedbackSetupView::registerRoute();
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
    // The Overview's cards of funnel, retention and paths views draw with those pages' compact
    // charts.
    registerViewCardChart(AnalyticsViewCard::ReportCase::funnel, [](const AnalyticsViewCard &card, const QString &, QWidget *parent) -> QWidget * {
        const auto *report = card.reportAs<AnalyticsCustomFunnelReport>();
        return report ? new FunnelCompactFlow(*report, parent) : nullptr;
    });
    registerViewCardChart(AnalyticsViewCard::ReportCase::retention, [](const AnalyticsViewCard &card, const QString &, QWidget *parent) -> QWidget * {
        const auto *report = card.reportAs<RetentionReport>();
        return report ? new RetentionCurve(*report, true, parent) : nullptr;
    });
    registerViewCardChart(AnalyticsViewCard::ReportCase::paths, [](const AnalyticsViewCard &card, const QString &, QWidget *parent) -> QWidget * {
        const auto *report = card.reportAs<AnalyticsPathsReport>();
        return report ? new AnalyticsPathsFlow(*report, true, parent) : nullptr;
    });
    registerAnalyticsUserPages();
    registerAnalyticsSetupPages();
}
