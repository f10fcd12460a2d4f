#pragma once
// Reverse lookup records: the answer of a lookup of any store app, the ranking keywords of a
// tracked app, and `ReverseRanking`, the one form both are shown in. Backend answers decode with
// json::Keys::wire; rows of one keyword id are kept once (the first wins).
#include "app/ReverseLookupApp.h"
#include "keywords/research/KeywordModels.h"
#include "service/Json.h"
#include "ui/StorePlatform.h"

#include <QList>
#include <QString>

#include <optional>

enum class ReverseLookupAppStatus { found, notFound, unavailable };
QString rawValue(ReverseLookupAppStatus status);  // "found", "not_found", "unavailable"
std::optional<ReverseLookupAppStatus> reverseLookupAppStatusFromRaw(const QString &raw);

template <>
struct json::Codec<ReverseLookupAppStatus> {
    static ReverseLookupAppStatus read(const QJsonValue &v, json::Keys);
    static QJsonValue write(const ReverseLookupAppStatus &s, json::Keys) { return rawValue(s); }
};

// The store reference of a looked-up app: its store id, else (Apple stores) its App Store id.
std::optional<StoreAppRef> storeAppRef(const ReverseLookupApp &app);

// One keyword the app ranks for; identified by `keywordId`.
struct ReverseKeywordRow {
    qint64 keywordId = 0;
    QString term;
    std::optional<qint64> position;
    std::optional<QString> positionSource;
    QString capturedAt;
    std::optional<int> popularity;
    std::optional<QString> popularitySource;
    std::optional<int> difficulty;
    std::optional<QList<PopularityPoint>> popularityTrend;
    std::optional<DemandBand> demand;

    // Where the position comes from, for the position cell's help.
    std::optional<QString> positionSourceNote(StorePlatform platform) const;

    bool operator==(const ReverseKeywordRow &) const = default;
    static auto jsonFields()
    {
        using R = ReverseKeywordRow;
        return std::make_tuple(json::field("keywordId", &R::keywordId), json::field("term", &R::term),
                               json::field("position", &R::position), json::field("positionSource", &R::positionSource),
                               json::field("capturedAt", &R::capturedAt), json::field("popularity", &R::popularity),
                               json::field("popularitySource", &R::popularitySource), json::field("difficulty", &R::difficulty),
                               json::field("popularityTrend", &R::popularityTrend), json::field("demand", &R::demand));
    }
};

enum class ReverseKeywordSortField { term, position, popularity, difficulty };
const QList<ReverseKeywordSortField> &allReverseKeywordSortFields();
QString rawValue(ReverseKeywordSortField field);
std::optional<ReverseKeywordSortField> reverseKeywordSortFieldFromRaw(const QString &raw);
// The number a row sorts by in a numeric column; nothing for `term` or a missing value.
std::optional<qint64> sortValue(const ReverseKeywordRow &row, ReverseKeywordSortField field);
// The table order: rows without a number last in both directions, ties by term ascending.
bool areInIncreasingOrder(ReverseKeywordSortField field, const ReverseKeywordRow &lhs, const ReverseKeywordRow &rhs,
                          bool ascending);

struct ReverseLookupResponse {
    struct Deepen {
        qint64 threshold = 0;
        bool pending = false;
        bool operator==(const Deepen &) const = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("threshold", &Deepen::threshold), json::field("pending", &Deepen::pending));
        }
    };
    std::optional<ReverseLookupApp> selectedApp;
    ReverseLookupAppStatus selectedAppStatus = ReverseLookupAppStatus::notFound;
    QList<ReverseKeywordRow> rows;
    qint64 total = 0;
    QString country;
    Deepen deepen;
    bool operator==(const ReverseLookupResponse &) const = default;
};
template <>
struct json::Codec<ReverseLookupResponse> {
    static ReverseLookupResponse read(const QJsonValue &v, json::Keys keys);
};

struct RankingKeywordsResponse {
    QList<ReverseKeywordRow> rows;
    qint64 total = 0;
    QString country;
    bool deepenPending = false;
    qint64 deepenThreshold = 0;
    bool operator==(const RankingKeywordsResponse &) const = default;
};
template <>
struct json::Codec<RankingKeywordsResponse> {
    static RankingKeywordsResponse read(const QJsonValue &v, json::Keys keys);
};

struct DeepenResponse {
    bool operator==(const DeepenResponse &) const = default;
    bool pending = false;
    static auto jsonFields() { return std::make_tuple(json::field("pending", &DeepenResponse::pending)); }
};

// The ranking keywords of one app in one storefront, as the tables show them.
struct ReverseRanking {
    QList<ReverseKeywordRow> rows;  // each keyword id once, in the answer's order
    qint64 total = 0;
    QString country;
    bool deepenPending = false;
    qint64 deepenThreshold = 0;

    ReverseRanking() = default;
    explicit ReverseRanking(const ReverseLookupResponse &response);
    explicit ReverseRanking(const RankingKeywordsResponse &response);

    // "Showing 3 of 12 ranking keywords. Coverage grows as our index deepens."
    QString coverageSummary() const;
    bool operator==(const ReverseRanking &) const = default;
};
