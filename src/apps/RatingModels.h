#pragma once
// What the app detail carries about ratings and written reviews: the rating history by day, the
// rating per country, recent reviews and the analysis of their wording.
#include "apps/RecordHash.h"
#include "service/Json.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Star counts, one star first, read tolerantly: a list of integers as it is (any length), else a
// map of exactly the five keys "1" to "5" in star order; anything else reads as absent. Never
// fails. `value` is nullptr when the key is missing.
std::optional<QList<int>> readStarCounts(const QJsonValue *value, json::Keys keys);
std::optional<QList<int>> decodeStarCounts(const QJsonObject &container, const QString &key);

// One day of the app's rating history.
struct RatingPoint {
    QString date;  // "yyyy-MM-dd"
    std::optional<double> averageRating;
    std::optional<qint64> ratingsCount;

    friend bool operator==(const RatingPoint &, const RatingPoint &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("date", &RatingPoint::date),
                               json::field("averageRating", &RatingPoint::averageRating),
                               json::field("ratingsCount", &RatingPoint::ratingsCount));
    }
};
QM_RECORD_HASH(RatingPoint)

// The app's rating in one storefront. Identity: country.
struct CountryRating {
    QString country;
    std::optional<double> averageRating;
    qint64 ratingsCount = 0;
    std::optional<QList<int>> ratingCounts;  // per star value, one star first

    friend bool operator==(const CountryRating &, const CountryRating &) = default;
    static auto jsonFields()
    {
        using T = CountryRating;
        return std::make_tuple(json::field("country", &T::country), json::field("averageRating", &T::averageRating),
                               json::field("ratingsCount", &T::ratingsCount),
                               json::field("ratingCounts", &T::ratingCounts, json::reader(&readStarCounts)));
    }
};
QM_RECORD_HASH(CountryRating)

// One written review. Identity: id.
struct AppReviewItem {
    qint64 id = 0;
    std::optional<QString> author;
    std::optional<int> rating;  // 1 to 5 stars
    std::optional<QString> title;
    std::optional<QString> body;
    std::optional<QString> version;
    std::optional<QString> at;  // display text from the server

    friend bool operator==(const AppReviewItem &, const AppReviewItem &) = default;
    static auto jsonFields()
    {
        using T = AppReviewItem;
        return std::make_tuple(json::field("id", &T::id), json::field("author", &T::author),
                               json::field("rating", &T::rating), json::field("title", &T::title),
                               json::field("body", &T::body), json::field("version", &T::version),
                               json::field("at", &T::at));
    }
};
QM_RECORD_HASH(AppReviewItem)

// A word or phrase of the reviews. Identity: term.
struct ReviewTerm {
    QString term;
    qint64 count = 0;

    friend bool operator==(const ReviewTerm &, const ReviewTerm &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("term", &ReviewTerm::term), json::field("count", &ReviewTerm::count));
    }
};
QM_RECORD_HASH(ReviewTerm)

// The analysis of the analyzed reviews.
struct ReviewInsights {
    qint64 total = 0;
    std::optional<double> average;
    QHash<QString, qint64> distribution;  // star value as decimal text -> reviews
    QList<ReviewTerm> positiveTerms;
    QList<ReviewTerm> negativeTerms;

    // The number of reviews with this many stars; 0 when the distribution has no such entry.
    qint64 count(int stars) const { return distribution.value(QString::number(stars), 0); }

    friend bool operator==(const ReviewInsights &, const ReviewInsights &) = default;
    static auto jsonFields()
    {
        using T = ReviewInsights;
        return std::make_tuple(json::field("total", &T::total), json::field("average", &T::average),
                               json::field("distribution", &T::distribution),
                               json::field("positiveTerms", &T::positiveTerms),
                               json::field("negativeTerms", &T::negativeTerms));
    }
};
QM_JSON_EXTERN(ReviewInsights)
QM_RECORD_HASH(ReviewInsights)
