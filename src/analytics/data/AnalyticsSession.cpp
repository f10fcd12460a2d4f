/*
 * Binds both session actions to the shared AuthStore, looked up at each call; refreshing does
 * nothing unless its state is active.
 */
#include "analytics/data/AnalyticsSession.h"

#include "service/AuthStore.h"

namespace {
QCoro::Task<void> refreshIfSignedIn()
{
    AuthStore &auth = AuthStore::shared();
    if (auth.state().isActive()) {
        QCoro::Task<void> refreshing = auth.refreshUser();
        co_await std::move(refreshing);
    }
}
} // namespace

AnalyticsSession AnalyticsSession::application()
{
    return {[] { AuthStore::shared().signOut(); }, &refreshIfSignedIn};
}
