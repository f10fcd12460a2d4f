#pragma once
// The three stores the system works with, and the small values and pure functions around them:
// an app in a store, the request fields and query items that identify it to the backend, its
// public store page, the keyword demand band and the numbers shown in its place.
#include "service/APIClient.h"
#include "service/Json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

enum class StorePlatform { ios, android, mac };

// All cases in declaration order: ios, android, mac.
const QList<StorePlatform> &allStorePlatforms();
// "ios", "android", "mac".
QString rawValue(StorePlatform platform);
// Exactly one of the three raw values, else nothing.
std::optional<StorePlatform> storePlatformFromRaw(const QString &raw);
// The lenient reading of the backend: "android" and "mac" in any case map to themselves, any
// other text (also "ios", "" and unknown stores) to ios.
StorePlatform storePlatformFromText(const QString &text);
// "App Store", "Google Play", "Mac App Store".
QString displayName(StorePlatform platform);
// "App Store", "Play", "Mac".
QString shortName(StorePlatform platform);
// App Store or Mac App Store: numeric store ids apply.
bool isApple(StorePlatform platform);
// Google Play and the Mac App Store publish no keyword popularity: demand bands are shown instead.
bool usesDemandBands(StorePlatform platform);

inline size_t qHash(StorePlatform p, size_t seed = 0) { return ::qHash(int(p), seed); }

template <>
struct json::Codec<StorePlatform> {
    static StorePlatform read(const QJsonValue &v, json::Keys);  // a string; any other JSON type fails
    static QJsonValue write(const StorePlatform &p, json::Keys) { return rawValue(p); }
};

// One app in one store: the numeric store id in decimal for Apple's stores, the package name on Google Play.
struct StoreAppRef {
    StorePlatform platform = StorePlatform::ios;
    QString storeId;
    friend bool operator==(const StoreAppRef &, const StoreAppRef &) = default;
};
inline size_t qHash(const StoreAppRef &r, size_t seed = 0) { return qHashMulti(seed, int(r.platform), r.storeId); }

// The fields that identify a store app inside a request body; absent fields are left out.
struct StoreAppBody {
    std::optional<qint64> itunesId;
    std::optional<StorePlatform> platform;
    std::optional<QString> storeId;
    friend bool operator==(const StoreAppBody &, const StoreAppBody &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("itunesId", &StoreAppBody::itunesId),
                               json::field("platform", &StoreAppBody::platform),
                               json::field("storeId", &StoreAppBody::storeId));
    }
};

// The estimated search demand of a keyword, as the backend sends it in "demand".
struct DemandBand {
    qint64 band = 0;   // 1 (lowest) to 5 (highest); other values are clamped where used
    QString label;     // the backend's wording, shown unchanged
    friend bool operator==(const DemandBand &, const DemandBand &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("band", &DemandBand::band), json::field("label", &DemandBand::label));
    }
};
inline size_t qHash(const DemandBand &d, size_t seed = 0) { return qHashMulti(seed, d.band, d.label); }
QM_JSON_EXTERN(DemandBand)

// The store web sites (configuration).
extern const char *const appStoreWebBase;    // "https://apps.apple.com/"
extern const char *const playDetailsPage;    // "https://play.google.com/store/apps/details"

// The public store web page of an app; nothing when the address is not a valid URL.
std::optional<QUrl> storePageURL(const QString &country, StorePlatform platform, const QString &storeId);
// The numeric store id of an App Store or Mac App Store app: an optional sign and digits only.
std::optional<qint64> itunesID(StorePlatform platform, const QString &storeId);
// The query items that identify the app in a backend request.
QueryMap storeAppQuery(StorePlatform platform, const QString &storeId);
// The Google Play install floor written short: 1.5M+, 10K+, 500+; "-" without a value.
QString installsLabel(std::optional<qint64> installs);
// The number of a demand band: 1 or less 12, 2 → 22, 3 → 42, 4 → 57, 5 or more 75.
int demandBandValue(qint64 band);
// The demand number shown for a keyword: the popularity on the App Store, the band's number elsewhere.
std::optional<int> popularityValue(StorePlatform platform, std::optional<int> popularity,
                                   const std::optional<DemandBand> &demand);
// The number keyword tables sort the popularity column by ("below_floor" App Store rows sort as 5).
std::optional<int> popularitySortValue(StorePlatform platform, std::optional<int> popularity,
                                       const std::optional<QString> &popularitySource,
                                       const std::optional<DemandBand> &demand);
// Width in points of the popularity column of keyword tables.
qreal popularityColumnWidth(StorePlatform platform, bool compact);
