/*
 * Reads App Store listings through a client made for each call and sends uploads on with one
 * APIClient. The upload of live texts runs detached and only logs a failure, while the listing
 * read and the versions upload hand their result or exception to the caller. One process-wide
 * source is built on first use and can be replaced.
 */
#include "optimizer/OptimizerLiveSource.h"

#include "appstoreconnect/Uploaders.h"
#include "service/APIClient.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcOptimizerLive, "quenmoor.optimizer.live")

QCoro::Task<void> uploadLiveTexts(APIClient *api, qint64 appId, QHash<QString, ASCLiveMetadata> byStore)
{
    // Nobody awaits this coroutine, so an exception leaving it would reach no caller; both
    // handlers end it here with a log line.
    try {
        co_await LiveListingUploader::upload(*api, appId, std::move(byStore));
    } catch (const APIError &e) {
        qCInfo(lcOptimizerLive) << "live listing upload failed:" << e.errorDescription();
    } catch (...) {
        qCInfo(lcOptimizerLive) << "live listing upload failed";
    }
}

class AppStoreConnectSource final : public OptimizerLiveSource {
public:
    explicit AppStoreConnectSource(APIClient &api) : m_api(&api) {}

    QCoro::Task<ASCListingRead> readListing(AdminKeyCredentials credentials, QString appStoreId, StorePlatform platform) override
    {
        // The client lives in this coroutine's frame, so the read is awaited here; returning its
        // task directly would destroy the client while the read may still be suspended.
        ASCClient client(std::move(credentials));
        QCoro::Task<ASCListingRead> reading = client.readListing(std::move(appStoreId), platform);
        co_return co_await std::move(reading);
    }

    void startLiveListingUpload(qint64 appId, QHash<QString, ASCLiveMetadata> byStore) override
    {
        // Runs on the long-lived client; nobody awaits it.
        uploadLiveTexts(m_api, appId, std::move(byStore));
    }

    QCoro::Task<qint64> uploadListingVersions(qint64 appId, QString appStoreId, AdminKeyCredentials credentials) override
    {
        return ListingVersionsUploader::upload(*m_api, appId, std::move(appStoreId), std::move(credentials));
    }

private:
    APIClient *m_api;
};

std::shared_ptr<OptimizerLiveSource> &sharedSource()
{
    static std::shared_ptr<OptimizerLiveSource> s;
    return s;
}

} // namespace

std::shared_ptr<OptimizerLiveSource> OptimizerLiveSource::appStoreConnect(APIClient &api)
{
    return std::make_shared<AppStoreConnectSource>(api);
}

std::shared_ptr<OptimizerLiveSource> OptimizerLiveSource::shared()
{
    // An empty slot, at first use or after setShared was given null, is filled with the App Store
    // Connect source.
    if (!sharedSource())
        sharedSource() = appStoreConnect(APIClient::shared());
    return sharedSource();
}

void OptimizerLiveSource::setShared(std::shared_ptr<OptimizerLiveSource> source)
{
    sharedSource() = std::move(source);
}
