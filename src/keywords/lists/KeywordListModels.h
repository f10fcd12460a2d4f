#pragma once
// Keyword list records as the backend sends them and the response cache keeps them: backend
// answers decode with json::Keys::wire (snake_case keys), cache files with json::Keys::plain (the
// field names). A missing required field fails the whole document.
#include "apps/TrackedAppModels.h"  // KeywordListSummary, shared with the apps index
#include "keywords/research/KeywordModels.h"
#include "service/Json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The body of GET "keyword-lists", also the cache entry "keyword_lists".
struct KeywordListsResponse {
    bool operator==(const KeywordListsResponse &) const = default;
    QList<KeywordListSummary> lists;
    QList<Storefront> storefronts;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("lists", &KeywordListsResponse::lists),
                               json::field("storefronts", &KeywordListsResponse::storefronts));
    }
};
QM_JSON_EXTERN(KeywordListsResponse)

// The head of one list inside a detail.
struct KeywordListInfo {
    qint64 id = 0;
    QString name;
    QString country;

    bool operator==(const KeywordListInfo &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("id", &KeywordListInfo::id), json::field("name", &KeywordListInfo::name),
                               json::field("country", &KeywordListInfo::country));
    }
};
QM_RECORD_HASH(KeywordListInfo)

// One keyword of a list for one storefront and one store, with what the backend computed for it.
struct KeywordListRow {
    KeywordRef keyword;
    QString country;
    bool pending = false;
    std::optional<qint64> popularity;
    std::optional<QString> popularitySource;
    std::optional<qint64> difficulty;
    qint64 resultsCount = 0;
    std::optional<QList<CompetitorApp>> appsInRanking;
    std::optional<StorePlatform> platform;
    std::optional<DemandBand> demand;

    // A row without a store is an App Store row.
    StorePlatform effectivePlatform() const { return platform.value_or(StorePlatform::ios); }
    // "<keyword id>|<country as stored>|<platform raw value>", e.g. 17|us|ios.
    QString id() const;
    // The number the popularity column sorts and filters by.
    std::optional<int> popularitySortValue() const;

    bool operator==(const KeywordListRow &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("keyword", &KeywordListRow::keyword), json::field("country", &KeywordListRow::country),
                               json::field("pending", &KeywordListRow::pending),
                               json::field("popularity", &KeywordListRow::popularity),
                               json::field("popularitySource", &KeywordListRow::popularitySource),
                               json::field("difficulty", &KeywordListRow::difficulty),
                               json::field("resultsCount", &KeywordListRow::resultsCount),
                               json::field("appsInRanking", &KeywordListRow::appsInRanking),
                               json::field("platform", &KeywordListRow::platform),
                               json::field("demand", &KeywordListRow::demand));
    }
};
QM_RECORD_HASH(KeywordListRow)

// The body of GET "keyword-lists/<id>", also the cache entry "keyword_list_<id>".
struct KeywordListDetail {
    bool operator==(const KeywordListDetail &) const = default;
    KeywordListInfo list;
    QList<KeywordListRow> keywords;
    QList<Storefront> storefronts;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("list", &KeywordListDetail::list), json::field("keywords", &KeywordListDetail::keywords),
                               json::field("storefronts", &KeywordListDetail::storefronts));
    }
};
QM_JSON_EXTERN(KeywordListDetail)
