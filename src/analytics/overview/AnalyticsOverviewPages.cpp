#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/overview/AnalyticsActivityTab.h"

void registerAnalyticsOverviewPages()
{
    registerAnalyticsPage(AnalyticsPage::Kind::activity, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsActivityTab(store, parent);
    });
}
