#pragma once
// What the Compare page computes rather than draws: the selection that becomes the query, the
// rows of stages paired by position, the rate and direction of each side, and the texts of the
// differences and verdicts. Pure functions only.
#include "analytics/data/AnalyticsModels.h"
#include "analytics/funnels/AnalyticsComparison.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <utility>

struct CompareSelection {
    AnalyticsCompareDimension dimension = AnalyticsCompareDimension::version;
    std::optional<QString> experiment;  // only meaningful for the variant dimension
    std::optional<QString> a;
    std::optional<QString> b;

    // "dimension"; "experiment" for the variant dimension only; "a" and "b" when set.
    QMap<QString, std::optional<QString>> queryItems() const;
    friend bool operator==(const CompareSelection &, const CompareSelection &) = default;
};
size_t qHash(const CompareSelection &s, size_t seed = 0) noexcept;

// One side of one stage.
struct CompareCell {
    AnalyticsCompareStep step;
    AnalyticsCompareSegment segment;
    // A custom step the segment never sent although its installs could have reached it.
    bool isMissing() const;
    friend bool operator==(const CompareCell &, const CompareCell &) = default;
};
size_t qHash(const CompareCell &c, size_t seed = 0) noexcept;

struct CompareRow {
    CompareCell a;
    CompareCell b;
    friend bool operator==(const CompareRow &, const CompareRow &) = default;
};

namespace CompareModel {

enum class Direction { better, worse, same };

// The eligibility figure that governs a stage kind: trial for paywall and trial, paid for paid,
// complete for the rest.
const AnalyticsCompareEligible &governingEligible(const AnalyticsCompareSegment &segment, AnalyticsStageKind kind);
bool hasEligibleInstalls(const AnalyticsCompareSegment &segment, AnalyticsStageKind kind);
// The tested metric a stage kind names (complete, trial, paid), if any.
std::optional<AnalyticsCompareMetric> metricOfKind(AnalyticsStageKind kind);

QString emptyMessage(AnalyticsCompareDimension dimension);
// Stages paired by position, up to the shorter list.
QList<CompareRow> rows(const AnalyticsCompareReport &report);
// The rows the flow draws: a stage nobody saw although both sides could have is left out.
QList<CompareRow> flowRows(const AnalyticsCompareReport &report);
std::optional<double> rate(const CompareCell &cell);
std::optional<Direction> direction(const CompareCell &a, const CompareCell &b, const QList<AnalyticsCompareTest> &tests);
// "+2.5", "−1", "0" (a minus sign, no unit).
std::optional<QString> differenceText(const CompareCell &a, const CompareCell &b, std::optional<Direction> direction);
// One side's curve: optional stages leave a gap that the neighbours fill; trailing gaps stay.
QList<std::optional<double>> plotRates(const QList<CompareCell> &cells);
QList<AnalyticsFilterOption> segmentValues(const AnalyticsFilterOptions &options, const CompareSelection &selection);
std::optional<double> pointsDifference(const CompareCell &a, const CompareCell &b);
// (title, detail) of a verdict card.
std::pair<QString, QString> verdictText(const AnalyticsCompareTest &test, qint64 minInstalls, const QString &labelA, const QString &labelB);

} // namespace CompareModel
