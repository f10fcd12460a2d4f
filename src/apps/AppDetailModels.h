#pragma once
// One tracked app's page: the backend's answer to GET "apps/<id>", also kept in the response
// cache under "app_detail_<id>" with the field names as keys. The market, change, rating and
// performance records it holds are in ListingModels.h, RatingModels.h and PerformanceModels.h.
#include "apps/ListingModels.h"
#include "apps/PerformanceModels.h"
#include "apps/RankCheckState.h"
#include "apps/RatingModels.h"
#include "apps/RecordHash.h"
#include "keywords/research/KeywordModels.h"
#include "service/AccountRecords.h"
#include "service/Json.h"
#include "ui/CompetitorApp.h"
#include "ui/StorePlatform.h"

#include <QList>
#include <QString>

#include <optional>

// One rank check of a tracked keyword.
struct RankPoint {
    std::optional<int> position;  // absent when the app was not ranked
    QString at;

    friend bool operator==(const RankPoint &, const RankPoint &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("position", &RankPoint::position), json::field("at", &RankPoint::at));
    }
};
QM_RECORD_HASH(RankPoint)

// A keyword tracked for the app in one storefront. Identity: id.
struct TrackedKeywordRow {
    qint64 id = 0;
    QString term;
    QString country;
    std::optional<bool> inListing;
    bool pending = false;  // the service is still computing the keyword's values
    std::optional<int> current;
    std::optional<int> best;
    std::optional<int> popularity;
    std::optional<QString> popularitySource;
    std::optional<int> difficulty;
    qint64 resultsCount = 0;
    std::optional<QList<CompetitorApp>> appsInRanking;
    QList<RankPoint> history;
    std::optional<QList<PopularityPoint>> popularityTrend;
    std::optional<DemandBand> demand;
    RankCheckState rankCheckedAt;

    friend bool operator==(const TrackedKeywordRow &, const TrackedKeywordRow &) = default;
    static auto jsonFields()
    {
        using T = TrackedKeywordRow;
        return std::make_tuple(json::field("id", &T::id), json::field("term", &T::term),
                               json::field("country", &T::country), json::field("inListing", &T::inListing),
                               json::field("pending", &T::pending), json::field("current", &T::current),
                               json::field("best", &T::best), json::field("popularity", &T::popularity),
                               json::field("popularitySource", &T::popularitySource),
                               json::field("difficulty", &T::difficulty), json::field("resultsCount", &T::resultsCount),
                               json::field("appsInRanking", &T::appsInRanking), json::field("history", &T::history),
                               json::field("popularityTrend", &T::popularityTrend), json::field("demand", &T::demand),
                               json::field("rankCheckedAt", &T::rankCheckedAt));
    }
};
QM_RECORD_HASH(TrackedKeywordRow)

// The app's reference in its store: the platform (the App Store when absent) with the store id
// when it is not empty, else with the iTunes id on Apple's stores; nothing otherwise.
std::optional<StoreAppRef> storeRefOf(std::optional<StorePlatform> platform, const std::optional<QString> &storeId,
                                      std::optional<qint64> itunesId);

// The tracked app itself.
struct TrackedAppInfo {
    // The app's Mac App Store listing: tracked already (its tracked app id), or in the store only.
    struct MacCounterpart {
        enum class Kind { tracked, store };
        Kind kind = Kind::tracked;
        qint64 appId = 0;  // tracked
        StoreAppRef ref;   // store
        static MacCounterpart tracked(qint64 id) { return {Kind::tracked, id, {}}; }
        static MacCounterpart store(const StoreAppRef &r) { return {Kind::store, 0, r}; }
        friend bool operator==(const MacCounterpart &, const MacCounterpart &) = default;
    };

    qint64 id = 0;
    std::optional<qint64> itunesId;
    QString name;
    std::optional<QString> sellerName;
    std::optional<QString> iconUrl;
    QString country;
    std::optional<double> rating;
    std::optional<qint64> ratingCount;
    std::optional<QString> version;
    std::optional<QList<QString>> genres;
    std::optional<QString> description;
    QList<QString> screenshots;
    std::optional<double> price;
    std::optional<QString> currency;
    std::optional<QList<QString>> languages;
    std::optional<QString> syncedAt;
    std::optional<QString> storeUrl;
    std::optional<StorePlatform> platform;  // absent means the App Store
    std::optional<QString> storeId;
    std::optional<QString> shortDescription;
    std::optional<qint64> installs;
    std::optional<bool> macOnly;
    std::optional<bool> notOnMac;
    std::optional<QString> reviewsScope;  // "all_platforms": the reviews include every platform's
    std::optional<bool> alsoOnMac;
    std::optional<qint64> macTrackedAppId;

    StorePlatform effectivePlatform() const { return platform.value_or(StorePlatform::ios); }
    std::optional<StoreAppRef> storeRef() const { return storeRefOf(platform, storeId, itunesId); }
    // The Mac App Store listing of an App Store app: tracked when macTrackedAppId is set, else the
    // store listing when alsoOnMac is true and the store id is a number; nothing otherwise.
    std::optional<MacCounterpart> macCounterpart() const;

    friend bool operator==(const TrackedAppInfo &, const TrackedAppInfo &) = default;
    static auto jsonFields()
    {
        using T = TrackedAppInfo;
        return std::make_tuple(
            json::field("id", &T::id), json::field("itunesId", &T::itunesId), json::field("name", &T::name),
            json::field("sellerName", &T::sellerName), json::field("iconUrl", &T::iconUrl),
            json::field("country", &T::country), json::field("rating", &T::rating),
            json::field("ratingCount", &T::ratingCount), json::field("version", &T::version),
            json::field("genres", &T::genres), json::field("description", &T::description),
            json::field("screenshots", &T::screenshots), json::field("price", &T::price),
            json::field("currency", &T::currency), json::field("languages", &T::languages),
            json::field("syncedAt", &T::syncedAt), json::field("storeUrl", &T::storeUrl),
            json::field("platform", &T::platform), json::field("storeId", &T::storeId),
            json::field("shortDescription", &T::shortDescription), json::field("installs", &T::installs),
            json::field("macOnly", &T::macOnly), json::field("notOnMac", &T::notOnMac),
            json::field("reviewsScope", &T::reviewsScope), json::field("alsoOnMac", &T::alsoOnMac),
            json::field("macTrackedAppId", &T::macTrackedAppId));
    }
};
QM_RECORD_HASH(TrackedAppInfo)

// A competitor attached to the tracked app. Identity: id (the one a removal names).
struct CompetitorRow {
    qint64 id = 0;
    std::optional<qint64> itunesId;
    std::optional<QString> name;
    std::optional<QString> sellerName;
    std::optional<QString> iconUrl;
    std::optional<double> rating;
    std::optional<QString> storeId;
    std::optional<StorePlatform> platform;
    std::optional<qint64> installs;

    std::optional<StoreAppRef> storeRef() const { return storeRefOf(platform, storeId, itunesId); }

    friend bool operator==(const CompetitorRow &, const CompetitorRow &) = default;
    static auto jsonFields()
    {
        using T = CompetitorRow;
        return std::make_tuple(json::field("id", &T::id), json::field("itunesId", &T::itunesId),
                               json::field("name", &T::name), json::field("sellerName", &T::sellerName),
                               json::field("iconUrl", &T::iconUrl), json::field("rating", &T::rating),
                               json::field("storeId", &T::storeId), json::field("platform", &T::platform),
                               json::field("installs", &T::installs));
    }
};
QM_RECORD_HASH(CompetitorRow)

// A keyword gap: a term competitors rank for. Identity: term.
struct GapRow {
    QString term;
    qint64 competitorCount = 0;
    std::optional<int> popularity;
    std::optional<QString> popularitySource;
    std::optional<int> difficulty;
    std::optional<int> score;
    std::optional<QString> reason;
    bool pending = false;
    std::optional<DemandBand> demand;

    friend bool operator==(const GapRow &, const GapRow &) = default;
    static auto jsonFields()
    {
        using T = GapRow;
        return std::make_tuple(json::field("term", &T::term), json::field("competitorCount", &T::competitorCount),
                               json::field("popularity", &T::popularity),
                               json::field("popularitySource", &T::popularitySource),
                               json::field("difficulty", &T::difficulty), json::field("score", &T::score),
                               json::field("reason", &T::reason), json::field("pending", &T::pending),
                               json::field("demand", &T::demand));
    }
};
QM_RECORD_HASH(GapRow)

// The whole page. Only trackedApp and appStore are required; missing or null lists read as
// empty; a Google Play panel that fails to decode reads as absent; the rating histogram is read
// tolerantly (list, or a map of the five star keys) and written as a list.
struct AppDetail {
    bool operator==(const AppDetail &) const = default;
    TrackedAppInfo trackedApp;
    QList<TrackedKeywordRow> keywords;
    QList<MetadataChangeItem> metadataChanges;
    QList<MarketListing> marketListings;
    QList<MarketAvailability> availability;
    QList<QString> localizationHints;
    std::optional<ReviewInsights> reviewInsights;
    QList<RatingPoint> ratingHistory;
    std::optional<QList<int>> ratingHistogram;
    QList<CountryRating> countryRatings;
    QList<AppReviewItem> reviews;
    QList<CompetitorRow> competitors;
    QList<GapRow> gap;
    std::optional<QList<ChangeEvent>> changeEvents;  // missing stays absent, not empty
    AppStorePanel appStore;
    QList<Storefront> storefronts;
    std::optional<PlayConsolePanel> playConsole;

    static auto jsonFields()
    {
        using T = AppDetail;
        return std::make_tuple(
            json::field("trackedApp", &T::trackedApp), json::field("keywords", &T::keywords, json::orDefault),
            json::field("metadataChanges", &T::metadataChanges, json::orDefault),
            json::field("marketListings", &T::marketListings, json::orDefault),
            json::field("availability", &T::availability, json::orDefault),
            json::field("localizationHints", &T::localizationHints, json::orDefault),
            json::field("reviewInsights", &T::reviewInsights),
            json::field("ratingHistory", &T::ratingHistory, json::orDefault),
            json::field("ratingHistogram", &T::ratingHistogram, json::reader(&readStarCounts)),
            json::field("countryRatings", &T::countryRatings, json::orDefault),
            json::field("reviews", &T::reviews, json::orDefault),
            json::field("competitors", &T::competitors, json::orDefault), json::field("gap", &T::gap, json::orDefault),
            json::field("changeEvents", &T::changeEvents), json::field("appStore", &T::appStore),
            json::field("storefronts", &T::storefronts, json::orDefault),
            json::field("playConsole", &T::playConsole, json::lenient));
    }
};

QM_JSON_EXTERN(AppDetail)

// The response cache key of an app's page: "app_detail_<id>".
QString appDetailCacheKey(qint64 appId);
