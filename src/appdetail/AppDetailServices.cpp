/*
 * Supplies the tracked-app page with its history store and its App Store Connect keyword sync,
 * each as a working implementation and as an inert one. The factories return them as shared
 * pointers. The two shared slots are built on first use and can be replaced through setShared,
 * where null selects the inert kind. A keyword sync reads the listing first and then starts its
 * two uploads as coroutines of their own, so a failed read uploads nothing.
 */
#include "appdetail/AppDetailServices.h"

#include "appstoreconnect/ASCClient.h"
#include "appstoreconnect/ASCSetup.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "appstoreconnect/Uploaders.h"
#include "history/HistoryWriter.h"
#include "service/APIClient.h"

#include <QPointer>

namespace {
class NoHistory final : public AppDetailHistory {
public:
    QCoro::Task<LocalAppHistory> read(qint64) override { co_return LocalAppHistory{}; }
    QCoro::Task<void> save(AppDetail) override { co_return; }
};

// The application's history store: every read and write runs on its writer thread.
class WriterHistory final : public AppDetailHistory {
public:
    QCoro::Task<LocalAppHistory> read(qint64 appId) override
    {
        QCoro::Task<HistoryWriter::AppSeries> reading = HistoryWriter::shared().appSeries(appId);
        HistoryWriter::AppSeries series = co_await std::move(reading);
        // The three series are moved out of the local answer, so the lists are not copied.
        co_return LocalAppHistory{std::move(series.ranks), std::move(series.metrics), std::move(series.ratings)};
    }
    QCoro::Task<void> save(AppDetail detail) override
    {
        QCoro::Task<void> saving = HistoryWriter::shared().save(std::move(detail));
        co_await std::move(saving);
    }
};

class NoAsc final : public AscKeywordSync {
public:
    bool hasAdminKey() const override { return false; }
    QCoro::Task<AscKeywordRead> readKeywordsAndUpload(qint64, qint64, StorePlatform) override
    {
        throw ReadError{QStringLiteral("Connect your Admin key in Settings first to sync keywords.")};
        // This line is never reached, but it makes the function a coroutine: the throw above is
        // kept in the task and surfaces at the caller's co_await.
        co_return AscKeywordRead{};
    }
};

// The background uploads of a keyword sync. They hold nothing of the page, so they finish after
// it has closed; their outcome is not looked at.
QCoro::Task<void> uploadLiveListingTask(APIClient *api, qint64 trackedAppId, QHash<QString, ASCLiveMetadata> byStore)
{
    try {
        QCoro::Task<void> uploading = LiveListingUploader::upload(*api, trackedAppId, std::move(byStore));
        co_await std::move(uploading);
    } catch (...) {
    }
}

QCoro::Task<bool> uploadListingVersionsTask(APIClient *api, qint64 trackedAppId, qint64 itunesId, AdminKeyCredentials credentials)
{
    try {
        QCoro::Task<qint64> uploading = ListingVersionsUploader::upload(*api, trackedAppId, QString::number(itunesId), std::move(credentials));
        const qint64 sent = co_await std::move(uploading);
        // An upload that ran but sent nothing (0) also counts as false, like one that threw.
        co_return sent > 0;
    } catch (...) {
        co_return false;
    }
}

class AdminKeyAsc final : public AscKeywordSync {
public:
    // The client is kept as a bare pointer and handed on to the uploads, so it must outlive this
    // object and the uploads it started. The key store is held weakly and may go first; then there
    // is simply no key.
    AdminKeyAsc(APIClient &api, AdminKeyStore &keys) : m_api(&api), m_keys(&keys) {}

    bool hasAdminKey() const override { return m_keys && m_keys->credentials().has_value(); }

    QCoro::Task<AscKeywordRead> readKeywordsAndUpload(qint64 trackedAppId, qint64 itunesId, StorePlatform platform) override
    {
        if (!hasAdminKey())
            throw ReadError{QStringLiteral("Connect your Admin key in Settings first to sync keywords.")};
        // The copy lives in the coroutine frame, so a key changed or removed while the read is
        // waiting does not affect this sync. The dereference relies on the check just above, with
        // no wait in between.
        const AdminKeyCredentials credentials = *m_keys->credentials();
        APIClient *api = m_api;
        ASCListingRead read;
        QString failure;
        try {
            ASCClient client(credentials);
            QCoro::Task<ASCListingRead> reading = client.readListing(QString::number(itunesId), platform);
            read = co_await std::move(reading);
        } catch (const std::exception &e) {
            failure = ASCSetup::errorMessage(e);
        }
        if (!failure.isEmpty())
            throw ReadError{failure};
        // Live texts only when the keyword fields were read; the listing versions on every sync
        // that got this far.
        const QHash<QString, ASCLiveMetadata> live = read.keywordFieldUnread ? QHash<QString, ASCLiveMetadata>() : read.liveByStore();
        if (!live.isEmpty())
            uploadLiveListingTask(api, trackedAppId, live);
        // The returned task is dropped on purpose: the coroutine goes on by itself with its own
        // copies of the arguments, and the keywords are returned without waiting for it.
        uploadListingVersionsTask(api, trackedAppId, itunesId, credentials);
        co_return AscKeywordRead{read.seedKeywordsByCountry()};
    }

private:
    APIClient *m_api;
    QPointer<AdminKeyStore> m_keys;
};

std::shared_ptr<AppDetailHistory> &sharedHistory()
{
    static std::shared_ptr<AppDetailHistory> h = std::make_shared<WriterHistory>();
    return h;
}

std::shared_ptr<AscKeywordSync> &sharedAsc()
{
    static std::shared_ptr<AscKeywordSync> s = AscKeywordSync::withAdminKey(APIClient::shared(), AdminKeyStore::shared());
    return s;
}
} // namespace

std::shared_ptr<AppDetailHistory> AppDetailHistory::none()
{
    return std::make_shared<NoHistory>();
}

std::shared_ptr<AppDetailHistory> AppDetailHistory::shared()
{
    return sharedHistory();
}

void AppDetailHistory::setShared(std::shared_ptr<AppDetailHistory> history)
{
    // Null becomes the inert store, so shared() never hands out null. Pages that already hold the
    // former store keep it.
    sharedHistory() = history ? std::move(history) : none();
}

std::shared_ptr<AscKeywordSync> AscKeywordSync::none()
{
    return std::make_shared<NoAsc>();
}

std::shared_ptr<AscKeywordSync> AscKeywordSync::withAdminKey(APIClient &api, AdminKeyStore &keys)
{
    // Only the address of `keys` is kept; the key is looked up at each call, so one added later is
    // found.
    return std::make_shared<AdminKeyAsc>(api, keys);
}

std::shared_ptr<AscKeywordSync> AscKeywordSync::shared()
{
    return sharedAsc();
}

void AscKeywordSync::setShared(std::shared_ptr<AscKeywordSync> sync)
{
    sharedAsc() = sync ? std::move(sync) : none();
}
