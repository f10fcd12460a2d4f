#pragma once
// The apps index: the backend's answer to GET "apps" (tracked apps, keyword lists, storefronts,
// store search results and the count of own apps that could still be imported), and one tracked
// app in it. The response cache keeps the tracked apps alone under "apps_index", as a JSON array
// of TrackedAppListItem with the field names as keys (json::Keys::plain).
#include "apps/RankCheckState.h"
#include "apps/RecordHash.h"
#include "service/AccountRecords.h"
#include "service/Json.h"
#include "ui/CompetitorApp.h"
#include "ui/StorePlatform.h"

#include <QList>
#include <QString>

#include <optional>

// One keyword list of the user.
struct KeywordListSummary {
    qint64 id = 0;
    QString name;
    QString country;  // storefront code
    std::optional<qint64> keywordsCount;

    friend bool operator==(const KeywordListSummary &, const KeywordListSummary &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("id", &KeywordListSummary::id), json::field("name", &KeywordListSummary::name),
                               json::field("country", &KeywordListSummary::country),
                               json::field("keywordsCount", &KeywordListSummary::keywordsCount));
    }
};
QM_RECORD_HASH(KeywordListSummary)

// One tracked app as the apps index lists it. Identity: id.
struct TrackedAppListItem {
    qint64 id = 0;
    QString name;
    std::optional<QString> sellerName;
    std::optional<QString> iconUrl;
    QString country;  // storefront the app is tracked in
    std::optional<double> rating;
    bool owned = false;  // one of the user's own apps ("Yours")
    qint64 keywordsCount = 0;
    RankCheckState lastCheckedAt;
    qint64 inTop10 = 0;  // "in_top10" on the wire
    qint64 inTop50 = 0;  // "in_top50"
    QList<int> visibilitySeries;
    std::optional<QString> syncedAt;
    std::optional<StorePlatform> platform;  // lenient store reading; absent means the App Store
    std::optional<QString> storeId;

    friend bool operator==(const TrackedAppListItem &, const TrackedAppListItem &) = default;
    static auto jsonFields()
    {
        using T = TrackedAppListItem;
        return std::make_tuple(json::field("id", &T::id), json::field("name", &T::name),
                               json::field("sellerName", &T::sellerName), json::field("iconUrl", &T::iconUrl),
                               json::field("country", &T::country), json::field("rating", &T::rating),
                               json::field("owned", &T::owned), json::field("keywordsCount", &T::keywordsCount),
                               json::field("lastCheckedAt", &T::lastCheckedAt), json::field("inTop10", &T::inTop10),
                               json::field("inTop50", &T::inTop50), json::field("visibilitySeries", &T::visibilitySeries),
                               json::field("syncedAt", &T::syncedAt), json::field("platform", &T::platform),
                               json::field("storeId", &T::storeId));
    }
};
QM_JSON_EXTERN(TrackedAppListItem)
QM_RECORD_HASH(TrackedAppListItem)

// The body of GET "apps". Lists that are missing or null read as empty, a missing or null count
// as 0; a member of the wrong type or a bad list element fails the whole body. All five members
// are always written.
struct AppsIndexResponse {
    bool operator==(const AppsIndexResponse &) const = default;
    QList<TrackedAppListItem> apps;
    QList<KeywordListSummary> keywordLists;
    QList<Storefront> storefronts;
    QList<CompetitorApp> searchResults;
    qint64 importableCount = 0;

    static auto jsonFields()
    {
        using T = AppsIndexResponse;
        return std::make_tuple(json::field("apps", &T::apps, json::orDefault),
                               json::field("keywordLists", &T::keywordLists, json::orDefault),
                               json::field("storefronts", &T::storefronts, json::orDefault),
                               json::field("searchResults", &T::searchResults, json::orDefault),
                               json::field("importableCount", &T::importableCount, json::orDefault));
    }
};
QM_JSON_EXTERN(AppsIndexResponse)

// The cache entry "apps_index".
inline constexpr const char *appsIndexCacheKey = "apps_index";
