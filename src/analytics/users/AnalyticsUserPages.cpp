#include "analytics/users/AnalyticsUserPages.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/users/AnalyticsLiveTab.h"
#include "analytics/users/AnalyticsUsersModel.h"

void registerAnalyticsUserPages()
{
    AnalyticsAppStore::usersFactory() = [](AnalyticsAppStore &store) -> QObject * {
        return new AnalyticsUsersModel(store, std::chrono::milliseconds(350), &store);
    };
    registerAnalyticsPage(AnalyticsPage::Kind::live, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsLiveTab(store, PollClock::system(), parent);
    });
}
