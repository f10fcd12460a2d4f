#pragma once
// The two uploads that forward what the desktop read from App Store Connect to the backend: the
// keyword fields of every shipped version of an app (listing versions) and its live texts per
// storefront (live listing). Arrivals of listing versions are announced on the process-wide
// ListingVersionsHub, which the keyword history and the optimizer observe.
#include "appstoreconnect/ASCClient.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <atomic>
#include <memory>
#include <optional>

class APIClient;
class PollClock;

// The one announcer of "listing versions uploaded"; its signal is always emitted on the main thread.
class ListingVersionsHub : public QObject {
    Q_OBJECT
public:
    static ListingVersionsHub &shared();
    // Emits listingVersionsUploaded(appId) on the main thread (queued when called from another).
    void announce(qint64 appId);

signals:
    void listingVersionsUploaded(qint64 appId);

private:
    ListingVersionsHub() = default;
};

// A flag a running bulk upload checks before each app and each retry.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;
inline CancelFlag makeCancelFlag() { return std::make_shared<std::atomic<bool>>(false); }

namespace ListingVersionsUploader {

struct Body {
    QList<ASCListingVersion> versions;
    static auto jsonFields() { return std::make_tuple(json::field("versions", &Body::versions)); }
};

struct Stored {
    std::optional<qint64> versions;
    static auto jsonFields() { return std::make_tuple(json::field("versions", &Stored::versions)); }
};

// What the bulk upload reads of a tracked app in the apps index.
struct TrackedApp {
    qint64 id = 0;
    std::optional<QString> platform;
    std::optional<QString> storeId;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("id", &TrackedApp::id), json::field("platform", &TrackedApp::platform, json::lenient),
                               json::field("storeId", &TrackedApp::storeId, json::lenient));
    }
};

inline constexpr int pacingMs = 1100;

// Reads every version of the App Store app, caps the list and PUTs it to apps/{id}/listing-versions;
// returns the number of versions the backend stored. Throws ASCError or APIError.
QCoro::Task<qint64> upload(APIClient &api, qint64 appId, QString adamId, AdminKeyCredentials credentials);

// Uploads every owned app's versions in turn, one start per 1.1 s, one retry after a backend
// rate limit; stops on a rejected key, Apple's rate limit, not found, offline or signed out,
// and when `cancel` is set. Never throws.
QCoro::Task<void> uploadAll(APIClient &api, PollClock &clock, QStringList adamIds, AdminKeyCredentials credentials, CancelFlag cancel);

// Store id -> backend ids of the tracked App Store and Mac App Store apps (platform missing counts too).
QHash<QString, QList<qint64>> trackedAppIdsByStoreId(const QList<TrackedApp> &apps);

// The wait before the one retry: retry-after clamped to 1...60 s, 30 s without one.
int rateLimitWaitSeconds(std::optional<qint64> retryAfter);

} // namespace ListingVersionsUploader

namespace LiveListingUploader {

struct Entry {
    std::optional<QString> title;
    std::optional<QString> subtitle;
    std::optional<QString> keywords;
    bool operator==(const Entry &) const = default;
    static Entry from(const ASCLiveMetadata &m) { return {m.title, m.subtitle, m.keywords}; }
    static auto jsonFields()
    {
        return std::make_tuple(json::field("title", &Entry::title), json::field("subtitle", &Entry::subtitle), json::field("keywords", &Entry::keywords));
    }
};

struct Body {
    QHash<QString, Entry> byCountry;
    static auto jsonFields() { return std::make_tuple(json::field("byCountry", &Body::byCountry)); }
};

// PUTs the live texts per store code to apps/{id}/live-listing; nothing for an empty map.
// Throws APIError.
QCoro::Task<void> upload(APIClient &api, qint64 appId, QHash<QString, ASCLiveMetadata> byStore);

} // namespace LiveListingUploader
