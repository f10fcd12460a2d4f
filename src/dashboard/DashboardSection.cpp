#include "dashboard/DashboardSection.h"

#include "app/AppContext.h"
#include "app/SectionRegistry.h"
#include "app/shell/ScreenshotMode.h"
#include "dashboard/DashboardView.h"
#include "dashboard/DashboardViewModel.h"
#include "service/APIClient.h"
#include "service/Fetched.h"
#include "service/ResponseCache.h"

QCoro::Task<void> syncDashboard(std::shared_ptr<SyncPass> pass)
{
    // The dashboard screen's own load (on its way, or answered within the last minute, as at a
    // sign-in when the screen and the first pass start together) brings the same answer and
    // stores it the same way: the pass doesn't ask a second time.
    if (DashboardViewModel *screen = DashboardViewModel::sharedIfMade();
        screen && &screen->api() == &pass->api && screen->isLoadingOrAnsweredWithin(60000))
        co_return;
    QCoro::Task<QByteArray> request = pass->api.request(QStringLiteral("dashboard"));
    const QByteArray bytes = co_await std::move(request);
    // A pass stopped meanwhile (sign-out) must not write the old account's answer back.
    if (pass->isCancelled())
        co_return;
    // Decoded off the main thread; the pass may have stopped meanwhile.
    QCoro::Task<DashboardResponse> decoding = decodeOnWorker<DashboardResponse>(bytes);
    const DashboardResponse response = co_await std::move(decoding);
    if (pass->isCancelled())
        co_return;
    saveCachedResponse(response, QLatin1String(DashboardViewModel::cacheKey));
}

void registerDashboard()
{
    registerSectionScreen(AppSection::dashboard, [](AppContext &context, QWidget *parent) -> QWidget * {
        return new DashboardView(DashboardViewModel::shared(), context.router, parent);
    });
    registerSyncStep(syncorder::dashboard, QStringLiteral("dashboard"), &syncDashboard);
    // The screenshot run pictures the dashboard once its first load has landed.
    registerScreenshotReadiness(AppSection::dashboard, [] {
        const DashboardViewModel &model = DashboardViewModel::shared();
        return model.hasAnswer() && !model.isLoading();
    });
}
