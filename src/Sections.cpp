// The screens of the main window's sections, wired here so that the shell does not depend on them.
#include "app/Application.h"
#include "analytics/users/AnalyticsUserPages.h"
#include "account/SettingsScreen.h"
#include "apps/AppsView.h"
#include "dashboard/DashboardSection.h"
#include "feedback/inbox/FeedbackInboxView.h"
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
    registerOnboarding();
    registerAnalyticsUserPages();
}
