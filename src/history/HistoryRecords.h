#pragma once
// The rows of the on-device history: a keyword's rank on a day, a day of App Store Connect
// metrics, a day of the rating and a day's keyword visibility of one tracked app. Days are
// "yyyy-MM-dd" texts, compared and sorted as text and never parsed. `rowId` is the identity the
// store gives a row when it is inserted (0 before); two rows with the same values are still two.
#include "apps/PerformanceModels.h"

#include <QString>

#include <optional>

struct RankHistoryPoint {
    qint64 rowId = 0;
    qint64 appId = 0;
    qint64 keywordId = 0;
    QString term;
    QString country;
    QString day;
    std::optional<qint64> position;  // empty when the app was not ranked that day
};

// The 21 metrics are those of AppStoreDay, with `day` in place of its date.
struct MetricDayPoint {
    qint64 rowId = 0;
    qint64 appId = 0;
    QString day;
    AppStoreDay metrics;  // metrics.date is unused here

    MetricDayPoint() = default;
    MetricDayPoint(qint64 appId, const QString &day) : appId(appId), day(day) {}
};

struct RatingHistoryPoint {
    qint64 rowId = 0;
    qint64 appId = 0;
    QString day;
    std::optional<double> averageRating;
    std::optional<qint64> ratingsCount;
};

struct VisibilityHistoryPoint {
    qint64 rowId = 0;
    qint64 appId = 0;
    QString day;  // the local day of the save
    qint64 inTop10 = 0;
    qint64 inTop50 = 0;
    qint64 keywordsCount = 0;
};

// One dated rank of a keyword, as the rank history sheet merges it with the server's.
struct KeywordRankDay {
    QString day;
    std::optional<int> position;
    friend bool operator==(const KeywordRankDay &, const KeywordRankDay &) = default;
};
