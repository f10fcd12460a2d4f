/*
 * Gives the page registry one factory each for the Activity and Overview pages; a factory builds a
 * new page from the store and a parent widget.
 */
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/overview/AnalyticsActivityTab.h"
#include "analytics/overview/AnalyticsOverviewTab.h"

void registerAnalyticsOverviewPages()
{
    registerAnalyticsPage(AnalyticsPage::Kind::activity, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsActivityTab(store, parent);
    });
    registerAnalyticsPage(AnalyticsPage::Kind::overview, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsOverviewTab(store, parent);
    });
}
