/*
 * Two steps of a sync pass, run in the order set at registration: the first fetches the list of
 * tracked apps and leaves their ids in the pass's shared values, the second fetches each app's
 * page. The second step keeps a mark per app to skip pages it has already stored today.
 * Cancellation is checked after network and decoding waits, before results are stored.
 */
#include "history/TrackedAppsSync.h"

#include "apps/AppDetailModels.h"
#include "apps/TrackedAppModels.h"
#include "history/HistoryWriter.h"
#include "platform/Clock.h"
#include "service/APIClient.h"
#include "service/Fetched.h"
#include "service/ResponseCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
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
    // Written last, so a cancelled or failed index step leaves no new ids here.
    pass->values.insert(QLatin1String(trackedAppIdsPassKey), ids);
}

namespace {

// What the last passes stored, per app: a digest of the page's bytes and the local day it was
// written to the history on. A page that comes again the same day, byte for byte, was already
// decoded, saved and written to the history: the pass moves on.
QString answerMark(const QByteArray &bytes)
{
    // The day is part of the mark, so an unchanged page still gets a history entry on a new day:
    // the digest stays the same, but the text after the bar differs.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()) + QLatin1Char('|')
        + HistoryStore::localDay(platform::now().toLocalTime());
}

} // namespace

QCoro::Task<void> syncAppDetails(std::shared_ptr<SyncPass> pass, HistoryWriter *writer)
{
    // With no ids in the pass this is an empty list, and the loop below does nothing.
    const QVariantList ids = pass->values.value(QLatin1String(trackedAppIdsPassKey)).toList();
    QCoro::Task<std::optional<QMap<QString, QString>>> readingMarks =
        readCachedResponseAsync<QMap<QString, QString>>(QLatin1String(syncedDetailsCacheKey));
    const std::optional<QMap<QString, QString>> savedMarks = co_await std::move(readingMarks);
    QMap<QString, QString> marks = savedMarks.value_or(QMap<QString, QString>());
    bool marksChanged = false;
    for (const QVariant &id : ids) {
        if (pass->isCancelled())
            co_return;
        const qint64 appId = id.toLongLong();
        QByteArray bytes;
        try {
            QCoro::Task<QByteArray> request = pass->api.request(QStringLiteral("apps/%1").arg(appId), HTTPMethod::get,
                                                                 {{QStringLiteral("device"), QStringLiteral("all")}});
            bytes = co_await std::move(request);
        } catch (const std::exception &) {
            // The app's old mark and cached page stay as they were; the next app is tried.
            continue;
        }
        if (pass->isCancelled())
            co_return;
        const QString appKey = QString::number(appId);
        // Computed before the bytes are moved into the decoder, which leaves them unusable.
        const QString mark = answerMark(bytes);
        // A matching mark is not enough: if the cached page was removed, it has to be stored
        // again.
        if (marks.value(appKey) == mark && QFile::exists(cacheFileURL(appDetailCacheKey(appId))))
            continue;
        // A JSON null is no detail.
        if (bytes.trimmed() == "null")
            continue;
        std::optional<AppDetail> detail;
        try {
            // Decoded off the main thread, by the page's coding compiled once in AppDetailModels.cpp.
            QCoro::Task<AppDetail> decoding = decodeOnWorker<AppDetail>(std::move(bytes));
            detail = co_await std::move(decoding);
        } catch (const std::exception &) {
        }
        // A decoding failure leaves `detail` empty and skips this app. On cancellation, the check
        // at the top of the loop ends the step.
        if (!detail || pass->isCancelled())
            continue;
        saveCachedResponse(*detail, appDetailCacheKey(appId));
        QCoro::Task<void> saving = writer->save(std::move(*detail));
        co_await std::move(saving);
        // Marked only after the history write has finished, so a save that throws leaves no mark
        // and the page is taken up again.
        marks.insert(appKey, mark);
        marksChanged = true;
    }
    // The marks are stored once, at the end. A pass cancelled midway drops its new ones, and the
    // next pass handles those pages again.
    if (marksChanged && !pass->isCancelled())
        saveCachedResponse(marks, QLatin1String(syncedDetailsCacheKey));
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
