#include "history/TrackedAppsSync.h"

#include "apps/AppDetailModels.h"
#include "apps/TrackedAppModels.h"
#include "history/HistoryWriter.h"
#include "service/APIClient.h"
#include "service/Fetched.h"
#include "service/ResponseCache.h"

#include <QVariantList>

QCoro::Task<void> syncAppsIndex(std::shared_ptr<SyncPass> pass)
{
    QCoro::Task<QByteArray> request = pass->api.request(QStringLiteral("apps"));
    const QByteArray bytes = co_await std::move(request);
    if (pass->isCancelled())
        co_return;
    QCoro::Task<AppsIndexResponse> decoding = decodeOnWorker<AppsIndexResponse>(bytes);
    const AppsIndexResponse index = co_await std::move(decoding);
    if (pass->isCancelled())
        co_return;
    saveCachedResponse(index.apps, QLatin1String(appsIndexCacheKey));
    QVariantList ids;
    for (const TrackedAppListItem &app : index.apps)
        ids.append(app.id);
    pass->values.insert(QLatin1String(trackedAppIdsPassKey), ids);
}

namespace {

// One app's page, or nothing for an answer of JSON null or any failure.
QCoro::Task<std::optional<AppDetail>> fetchDetail(std::shared_ptr<SyncPass> pass, qint64 appId)
{
    try {
        QCoro::Task<QByteArray> request = pass->api.request(QStringLiteral("apps/%1").arg(appId), HTTPMethod::get,
                                                             {{QStringLiteral("device"), QStringLiteral("all")}});
        QByteArray bytes = co_await std::move(request);
        // Decoded off the main thread; a JSON null is no detail.
        QCoro::Task<std::optional<AppDetail>> decoding = decodeOnWorker<std::optional<AppDetail>>(std::move(bytes));
        std::optional<AppDetail> detail = co_await std::move(decoding);
        co_return detail;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<void> syncAppDetails(std::shared_ptr<SyncPass> pass, HistoryWriter *writer)
{
    const QVariantList ids = pass->values.value(QLatin1String(trackedAppIdsPassKey)).toList();
    for (const QVariant &id : ids) {
        if (pass->isCancelled())
            co_return;
        const qint64 appId = id.toLongLong();
        QCoro::Task<std::optional<AppDetail>> fetching = fetchDetail(pass, appId);
        const std::optional<AppDetail> detail = co_await std::move(fetching);
        if (!detail || pass->isCancelled())
            continue;
        saveCachedResponse(*detail, appDetailCacheKey(appId));
        QCoro::Task<void> saving = writer->save(*detail);
        co_await std::move(saving);
    }
}

namespace {
QCoro::Task<void> syncAppDetailsShared(std::shared_ptr<SyncPass> pass)
{
    return syncAppDetails(std::move(pass), &HistoryWriter::shared());
}
} // namespace

void registerTrackedAppsSync()
{
    registerSyncStep(syncorder::apps, QStringLiteral("apps index"), &syncAppsIndex);
    registerSyncStep(syncorder::appDetails, QStringLiteral("app details"), &syncAppDetailsShared);
}
