#pragma once
// What the popularity history views compute from a keyword's weekly points: the range choice,
// the weeks of a range, the seasonal note, and the chart's runs of reported weeks.
#include "keywords/research/KeywordModels.h"

#include <QList>
#include <QString>
#include <optional>

enum class PopularityTrendRange { d30, d90, all };

namespace populartrend {

// "30d", "90d", "All"; the raw value is also the label.
QString rawValue(PopularityTrendRange range);
std::optional<PopularityTrendRange> rangeFromRaw(const QString &raw);
inline QList<PopularityTrendRange> allRanges() { return {PopularityTrendRange::d30, PopularityTrendRange::d90, PopularityTrendRange::all}; }

// The week read from its first ten characters as a UTC day, written in `format`
// ("MMM d, yyyy" or "d MMM"); the text unchanged when it does not read as a day.
QString weekLabel(const QString &week, const QString &format);

// The points of a range: weeks no more than 30 (90) days older than the newest readable week.
QList<PopularityPoint> visiblePoints(const QList<PopularityPoint> &points, PopularityTrendRange range);

// "Seasonal: only reported by Apple in …" or "Peak demand: week of …"; nothing below 26 weeks.
std::optional<QString> seasonalityNote(const QList<PopularityPoint> &points);

// One charted week: its position, value and the number of its unbroken run of reported weeks.
struct Datum {
    int index = 0;
    int value = 0;
    int run = 0;
    bool operator==(const Datum &) const = default;
};
QList<Datum> chartData(const QList<PopularityPoint> &points);
// The datums that stand alone in their run (drawn as dots).
QList<Datum> isolated(const QList<Datum> &data);

// At least two points carry a value.
bool hasTrend(const QList<PopularityPoint> &points);
QList<std::optional<int>> values(const QList<PopularityPoint> &points);
// A popularity figure as a screen reader hears it beside its sparkline: "45, falling over the last
// 8 weeks"; the figure alone without a trend.
QString spokenWithTrend(const QString &figure, const std::optional<QList<PopularityPoint>> &trend);

} // namespace populartrend
