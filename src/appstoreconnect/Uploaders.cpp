/*
 * Forwards App Store Connect listing data to the backend and announces when versions have arrived.
 * uploadAll fetches the apps index once, maps store ids to backend ids, then walks the apps in
 * turn and translates each error from upload into stopping, waiting or moving on.
 * ListingVersionsUploader::upload reads from Apple, sends the versions and announces them through
 * the hub, while LiveListingUploader::upload sends texts its caller already holds. Both let errors
 * through to the caller; uploadAll swallows them.
 */
#include "appstoreconnect/Uploaders.h"

#include "service/APIClient.h"
#include "service/PollClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <chrono>

ListingVersionsHub &ListingVersionsHub::shared()
{
    static ListingVersionsHub *hub = [] {
        auto *h = new ListingVersionsHub;
        // The first call may come from a worker thread. An object can only be pushed away from the
        // thread it lives in, so the move happens right after creation; announce then compares
        // against the main thread.
        if (QCoreApplication::instance())
            h->moveToThread(QCoreApplication::instance()->thread());
        return h;
    }();
    return *hub;
}

void ListingVersionsHub::announce(qint64 appId)
{
    // On the main thread the slots connected directly run before announce returns; from elsewhere
    // the signal waits for the main event loop.
    if (QThread::currentThread() == thread())
        emit listingVersionsUploaded(appId);
    else
        QMetaObject::invokeMethod(this, [this, appId] { emit listingVersionsUploaded(appId); }, Qt::QueuedConnection);
}

namespace ListingVersionsUploader {

namespace {
struct Index {
    std::optional<QList<TrackedApp>> apps;  // missing or null: no apps
    static auto jsonFields() { return std::make_tuple(json::field("apps", &Index::apps)); }
};
} // namespace

QCoro::Task<qint64> upload(APIClient &api, qint64 appId, QString adamId, AdminKeyCredentials credentials)
{
    ASCClient client(std::move(credentials));
    auto reading = client.listingVersions(adamId);
    const QList<ASCListingVersion> all = co_await std::move(reading);
    const QList<ASCListingVersion> capped = ASCListingVersion::capForUpload(all);
    // With nothing to send, the backend is not called and nothing is announced.
    if (capped.isEmpty())
        co_return 0;
    QCoro::Task<QByteArray> sending = api.request(QStringLiteral("apps/%1/listing-versions").arg(appId), HTTPMethod::put, {},
                                                  json::encode(Body{capped}, json::Keys::wire));
    const QByteArray answer = co_await std::move(sending);
    const Stored stored = APIClient::decode<Stored>(answer);
    // Comes after decoding, so an answer that cannot be read throws without an announcement.
    ListingVersionsHub::shared().announce(appId);
    // An answer without a count is taken to mean that all versions sent were stored.
    co_return stored.versions.value_or(capped.size());
}

QHash<QString, QList<qint64>> trackedAppIdsByStoreId(const QList<TrackedApp> &apps)
{
    QHash<QString, QList<qint64>> out;
    for (const TrackedApp &app : apps) {
        const bool apple = !app.platform || storePlatformFromText(*app.platform) != StorePlatform::android;
        // Several tracked apps can share a store id and keep their index order: apps 7 and 9 with
        // store id "123" give "123" -> [7, 9].
        if (apple && app.storeId && !app.storeId->isEmpty())
            out[*app.storeId].append(app.id);
    }
    return out;
}

int rateLimitWaitSeconds(std::optional<qint64> retryAfter)
{
    if (!retryAfter)
        return 30;
    // 0 becomes 1, 25 stays 25 and 600 becomes 60. Clamping before the cast keeps a huge value
    // from overflowing int.
    return int(std::clamp<qint64>(*retryAfter, 1, 60));
}

QCoro::Task<void> uploadAll(APIClient &api, PollClock &clock, QStringList adamIds, AdminKeyCredentials credentials, CancelFlag cancel)
{
    if (adamIds.isEmpty())
        co_return;
    QHash<QString, QList<qint64>> byStoreId;
    try {
        QCoro::Task<QByteArray> indexRequest = api.request(QStringLiteral("apps"));
        const QByteArray body = co_await std::move(indexRequest);
        const std::optional<Index> index = APIClient::decode<std::optional<Index>>(body);
        if (!index)
            co_return;
        // Without this map no upload can be addressed, so a failure anywhere in this block ends
        // the run quietly.
        byStoreId = trackedAppIdsByStoreId(index->apps.value_or(QList<TrackedApp>()));
    } catch (...) {
        co_return;
    }
    for (const QString &adamId : adamIds) {
        if (cancel && *cancel)
            co_return;
        const QList<qint64> ids = byStoreId.value(adamId);
        // An app the backend does not track is skipped without costing a pause.
        if (ids.isEmpty())
            continue;
        // The pause is measured on the monotonic clock: setting the wall clock must neither
        // stall the uploads nor skip the pause.
        QElapsedTimer started;
        started.start();
        bool retried = false;
        for (;;) {
            // A handler cannot contain co_await, so the catch blocks only record the decision in
            // waitSeconds and stop, and the code after them acts on it.
            std::optional<qint64> waitSeconds;
            bool stop = false;
            try {
                // The versions are sent once, under the first backend id; the other ids of the
                // same store app are only announced.
                QCoro::Task<qint64> uploading = upload(api, ids.first(), adamId, credentials);
                co_await std::move(uploading);
                for (qsizetype i = 1; i < ids.size(); ++i)
                    ListingVersionsHub::shared().announce(ids[i]);
            } catch (const ASCError &e) {
                // Every further request would fail alike.
                stop = e.kind() == ASCError::Kind::authRejected || e.kind() == ASCError::Kind::rateLimited ||
                       e.kind() == ASCError::Kind::forbidden;
            } catch (const APIError &e) {
                stop = e.kind() == APIError::Kind::notFound || e.kind() == APIError::Kind::offline || e.kind() == APIError::Kind::unauthorized;
                // A second rate limit leaves waitSeconds unset, so this app is given up and the
                // loop moves on to the next.
                if (e.kind() == APIError::Kind::rateLimited && !retried)
                    waitSeconds = rateLimitWaitSeconds(e.retryAfter());
            } catch (...) {
            }
            if (stop)
                co_return;
            if (!waitSeconds)
                break;
            QCoro::Task<void> waiting = clock.sleep(std::chrono::seconds(*waitSeconds));
            co_await std::move(waiting);
            // The wait can last up to 60 seconds, so a cancel that came meanwhile is honoured
            // before the retry.
            if (cancel && *cancel)
                co_return;
            retried = true;
        }
        const qint64 elapsed = started.elapsed();
        // The pause counts from the start of the app's turn: after 400 ms of work it lasts 700 ms,
        // and after a rate limit wait of 30 s there is none.
        if (elapsed < pacingMs) {
            QCoro::Task<void> pacing = clock.sleep(std::chrono::milliseconds(pacingMs - elapsed));
            co_await std::move(pacing);
        }
    }
}

} // namespace ListingVersionsUploader

namespace LiveListingUploader {

QCoro::Task<void> upload(APIClient &api, qint64 appId, QHash<QString, ASCLiveMetadata> byStore)
{
    if (byStore.isEmpty())
        co_return;
    Body body;
    for (auto it = byStore.constBegin(); it != byStore.constEnd(); ++it)
        body.byCountry.insert(it.key(), Entry::from(it.value()));
    QCoro::Task<QByteArray> sending = api.request(QStringLiteral("apps/%1/live-listing").arg(appId), HTTPMethod::put, {},
                                                  json::encode(body, json::Keys::wire));
    const QByteArray answer = co_await std::move(sending);
    // An empty body is accepted as success. Otherwise the decoded value is dropped, and only a
    // decoding failure matters.
    if (!answer.isEmpty())
        APIClient::decode<std::optional<EmptyResponse>>(answer);
}

} // namespace LiveListingUploader

#include "moc_Uploaders.cpp"
