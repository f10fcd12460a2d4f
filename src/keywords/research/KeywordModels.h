#pragma once
// Keyword research records as the backend sends them and the response cache keeps them.
// Backend answers decode with json::Keys::wire (snake_case keys), cache files with
// json::Keys::plain (the field names). Decoding is strict: one malformed element fails the
// whole document.
#include "KeywordResearchDeps.h"
#include "service/Json.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// A keyword as the backend identifies it.
struct KeywordRef {
    qint64 id = 0;
    QString term;

    bool operator==(const KeywordRef &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("id", &KeywordRef::id), json::field("term", &KeywordRef::term));
    }
};
size_t qHash(const KeywordRef &k, size_t seed = 0);

// One week of a keyword's popularity; `value` is absent when the week stayed below Apple's threshold.
struct PopularityPoint {
    QString week;
    std::optional<int> value;

    bool operator==(const PopularityPoint &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("week", &PopularityPoint::week), json::field("value", &PopularityPoint::value));
    }
};
size_t qHash(const PopularityPoint &p, size_t seed = 0);
QM_JSON_EXTERN(PopularityPoint)
// The weekly values as a sparkline role reads them: an int per week, invalid where a week has none.
QVariantList trendValues(const std::optional<QList<PopularityPoint>> &trend);

// The research result of one keyword in one storefront and store.
struct KeywordResult {
    KeywordRef keyword;
    std::optional<QString> country;
    std::optional<StorePlatform> platform;
    std::optional<int> popularity;
    std::optional<QString> popularitySource;
    std::optional<int> difficulty;
    qint64 resultsCount = 0;
    QList<CompetitorApp> competitors;
    std::optional<QString> computedAt;
    std::optional<QList<PopularityPoint>> popularityTrend;
    std::optional<DemandBand> demand;

    // "<keyword id>|<country lower-cased>|<platform>", e.g. 42|us|ios.
    QString id() const;
    bool operator==(const KeywordResult &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("keyword", &KeywordResult::keyword),
                               json::field("country", &KeywordResult::country),
                               json::field("platform", &KeywordResult::platform),
                               json::field("popularity", &KeywordResult::popularity),
                               json::field("popularitySource", &KeywordResult::popularitySource),
                               json::field("difficulty", &KeywordResult::difficulty),
                               json::field("resultsCount", &KeywordResult::resultsCount),
                               json::field("competitors", &KeywordResult::competitors),
                               json::field("computedAt", &KeywordResult::computedAt),
                               json::field("popularityTrend", &KeywordResult::popularityTrend),
                               json::field("demand", &KeywordResult::demand));
    }
};
QM_JSON_EXTERN(KeywordResult)

// One of the user's recent searches.
struct RecentSearch {
    QString term;
    QString country;
    QString at;
    std::optional<StorePlatform> platform;

    // "<term>|<country>|<platform>", term and country as they are.
    QString id() const;
    bool operator==(const RecentSearch &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("term", &RecentSearch::term), json::field("country", &RecentSearch::country),
                               json::field("at", &RecentSearch::at), json::field("platform", &RecentSearch::platform));
    }
};

// The body of GET "keywords", also the cache entry "keywords_context".
struct KeywordResearchContext {
    bool operator==(const KeywordResearchContext &) const = default;
    struct Filters {
        bool operator==(const Filters &) const = default;
        std::optional<QString> term;
        QString country;
        std::optional<StorePlatform> platform;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("term", &Filters::term), json::field("country", &Filters::country),
                                   json::field("platform", &Filters::platform));
        }
    };

    QList<Storefront> storefronts;
    Filters filters;
    std::optional<qint64> maxTermsPerAdd;
    QList<RecentSearch> recentSearches;

    static auto jsonFields()
    {
        return std::make_tuple(json::field("storefronts", &KeywordResearchContext::storefronts),
                               json::field("filters", &KeywordResearchContext::filters),
                               json::field("maxTermsPerAdd", &KeywordResearchContext::maxTermsPerAdd),
                               json::field("recentSearches", &KeywordResearchContext::recentSearches));
    }
};
QM_JSON_EXTERN(KeywordResearchContext)

// The body of POST "keywords/resolve".
struct ResolveResponse {
    bool operator==(const ResolveResponse &) const = default;
    QList<KeywordResult> results;
    static auto jsonFields() { return std::make_tuple(json::field("results", &ResolveResponse::results)); }
};

// The body of GET "keywords/suggestions".
struct SuggestionsResponse {
    bool operator==(const SuggestionsResponse &) const = default;
    QList<QString> suggestions;
    static auto jsonFields() { return std::make_tuple(json::field("suggestions", &SuggestionsResponse::suggestions)); }
};
