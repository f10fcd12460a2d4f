#include "analytics/users/AnalyticsUserPages.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/frame/AnalyticsPageRegistry.h"
#include "analytics/users/AnalyticsLiveTab.h"
#include "analytics/users/AnalyticsUserTab.h"
#include "analytics/users/AnalyticsUsersTab.h"
#include "analytics/users/AnalyticsUsersModel.h"

void registerAnalyticsUserPages()
{
    AnalyticsAppStore::usersFactory() = [](AnalyticsAppStore &store) -> QObject * {
        return new AnalyticsUsersModel(store, std::chrono::milliseconds(350), &store);
    };
    registerAnalyticsPage(AnalyticsPage::Kind::live, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsLiveTab(store, PollClock::system(), parent);
    });
    registerAnalyticsPage(AnalyticsPage::Kind::users, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        auto *model = qobject_cast<AnalyticsUsersModel *>(store.users());
        if (!model)
            return nullptr;
        return new AnalyticsUsersTab(store, *model, parent);
    });
    registerAnalyticsPage(AnalyticsPage::Kind::user, [](AnalyticsAppStore &store, QWidget *parent) -> QWidget * {
        return new AnalyticsUserTab(store, store.page().number().value_or(0), parent);
    });
}
