#pragma once
// What the tracked-app page needs of the local history store and of App Store Connect, behind
// two small interfaces so that the page and its tests can run without either.
//
// The history store keeps day-by-day ranks, metrics and ratings on this computer; every read and
// write runs on its writer thread and only plain values cross back. The keyword sync reads the
// keyword fields of every App Store Connect localization with the user's Admin key; its two
// background uploads (live listing texts, listing versions) belong to a long-lived owner, never
// to the page, so they finish after the page has closed.
#include "apps/AppDetailModels.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class APIClient;
class AdminKeyStore;

// The local series of one app, read back from the history store.
struct LocalAppHistory {
    QHash<qint64, QList<int>> rankPositions;  // tracked keyword id -> positions, oldest first
    QList<AppStoreDay> metrics;
    QList<RatingPoint> ratings;
};

class AppDetailHistory {
public:
    virtual ~AppDetailHistory() = default;
    // Never fails: a store that is off or failing gives empty series.
    virtual QCoro::Task<LocalAppHistory> read(qint64 appId) = 0;
    // Never fails: a failing write is dropped (and logged by the store).
    virtual QCoro::Task<void> save(AppDetail detail) = 0;

    // No history at all (empty reads, dropped saves).
    static std::shared_ptr<AppDetailHistory> none();
    // The application's history store (its writer thread).
    static std::shared_ptr<AppDetailHistory> shared();
    static void setShared(std::shared_ptr<AppDetailHistory> history);
};

// The keyword fields of an app's App Store Connect localizations.
struct AscKeywordRead {
    QHash<QString, QStringList> seedKeywordsByCountry;  // storefront code -> keywords (at most 100)
};

class AscKeywordSync {
public:
    // A failed read: the user-facing text of the App Store Connect error.
    struct ReadError {
        QString message;
    };
    virtual ~AscKeywordSync() = default;
    // An Admin key is stored.
    virtual bool hasAdminKey() const = 0;
    // Reads the live listing of the App Store app (`platform` ios or mac) and starts, on the
    // long-lived owner, the upload of the live texts (unless the keyword fields could not be
    // read or there are none) and of the listing versions. Throws ReadError; nothing is uploaded
    // then.
    virtual QCoro::Task<AscKeywordRead> readKeywordsAndUpload(qint64 trackedAppId, qint64 itunesId, StorePlatform platform) = 0;

    // Without App Store Connect: never an Admin key.
    static std::shared_ptr<AscKeywordSync> none();
    // App Store Connect with the Admin key of `keys`: the read goes to Apple with ASCClient, the
    // two uploads go to the backend through `api` as tasks of their own that outlive the page.
    static std::shared_ptr<AscKeywordSync> withAdminKey(APIClient &api, AdminKeyStore &keys);
    // The application's: the shared backend client and Admin key store.
    static std::shared_ptr<AscKeywordSync> shared();
    static void setShared(std::shared_ptr<AscKeywordSync> sync);
};
