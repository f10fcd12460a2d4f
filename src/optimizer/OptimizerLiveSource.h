#pragma once
// What the optimizer needs of App Store Connect: the listing read with the Admin key, and the two
// uploads that pass what was read on to the backend (the live texts per storefront and the app's
// listing versions). The uploads run on the process-wide source, never on a screen, so they finish
// after the optimizer has closed. Tests install a source of their own.
#include "appstoreconnect/ASCClient.h"
#include "appstoreconnect/ASCModels.h"
#include "ui/StorePlatform.h"

#include <QHash>
#include <QString>
#include <QCoro/QCoroTask>

#include <memory>

class APIClient;

class OptimizerLiveSource {
public:
    virtual ~OptimizerLiveSource() = default;
    // Reads every localization of the live listing. Throws ASCError (or a transport error).
    virtual QCoro::Task<ASCListingRead> readListing(AdminKeyCredentials credentials, QString appStoreId, StorePlatform platform) = 0;
    // Starts the upload of the live texts; its outcome is not reported.
    virtual void startLiveListingUpload(qint64 appId, QHash<QString, ASCLiveMetadata> byStore) = 0;
    // Reads and stores the listing versions; returns how many the backend stored. Throws.
    virtual QCoro::Task<qint64> uploadListingVersions(qint64 appId, QString appStoreId, AdminKeyCredentials credentials) = 0;

    // App Store Connect itself, uploading through the given client.
    static std::shared_ptr<OptimizerLiveSource> appStoreConnect(APIClient &api);
    static std::shared_ptr<OptimizerLiveSource> shared();
    static void setShared(std::shared_ptr<OptimizerLiveSource> source);
};
