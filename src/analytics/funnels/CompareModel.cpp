/*
 * Turns a report that compares segments A and B into what a comparison view needs: paired rows,
 * rates, a direction, difference texts, plot values and verdict wording. rows() pairs the stages
 * and flowRows() thins them out; rate() decides whether a cell has a figure at all, and
 * direction(), differenceText() and plotRates() build on that answer. Differences are taken as B
 * minus A, so a positive one means B is higher. The functions work on their arguments alone and
 * keep nothing between calls.
 */
#include "analytics/funnels/CompareModel.h"

#include "analytics/data/AnalyticsFormat.h"
#include "analytics/funnels/FunnelsHashing.h"
#include "analytics/funnels/PendingFlowGeometry.h"
#include "analytics/funnels/PendingFrameFormatting.h"
#include "ui/Formatting.h"

#include <cmath>

QMap<QString, std::optional<QString>> CompareSelection::queryItems() const
{
    QMap<QString, std::optional<QString>> items;
    items.insert(QStringLiteral("dimension"), rawValue(dimension));
    // The experiment goes out only with the variant dimension, so one still held in the selection
    // while comparing countries does not reach the query.
    if (dimension == AnalyticsCompareDimension::variant && experiment)
        items.insert(QStringLiteral("experiment"), *experiment);
    if (a)
        items.insert(QStringLiteral("a"), *a);
    if (b)
        items.insert(QStringLiteral("b"), *b);
    return items;
}

size_t qHash(const CompareSelection &s, size_t seed) noexcept
{
    using namespace funnels_hashing;
    return optional(optional(optional(qHashMulti(seed, rawValue(s.dimension)), s.experiment), s.a), s.b);
}

bool CompareCell::isMissing() const
{
    // An absent step counts as missing only if the segment has installs eligible for completion;
    // with none, its absence says nothing about the step.
    return step.kind == AnalyticsStageKind::step && !step.present && segment.eligible.complete.installs != 0;
}

size_t qHash(const CompareCell &c, size_t seed) noexcept { return qHashMulti(seed, c.step, c.segment); }

namespace CompareModel {

// Picks the eligible installs a stage is measured against; the paywall shares those of the trial.
// The result refers into the segment, which must outlive it.
const AnalyticsCompareEligible &governingEligible(const AnalyticsCompareSegment &segment, AnalyticsStageKind kind)
{
    switch (kind) {
    case AnalyticsStageKind::paywall:
    case AnalyticsStageKind::trial: return segment.eligible.trial;
    case AnalyticsStageKind::paid: return segment.eligible.paid;
    default: return segment.eligible.complete;
    }
}

bool hasEligibleInstalls(const AnalyticsCompareSegment &segment, AnalyticsStageKind kind) { return governingEligible(segment, kind).installs != 0; }

// Matches by raw value, so it relies on a stage kind and its metric being spelled the same. Kinds
// without such a metric give nullopt.
std::optional<AnalyticsCompareMetric> metricOfKind(AnalyticsStageKind kind) { return analyticsCompareMetricFromRaw(rawValue(kind)); }

QString emptyMessage(AnalyticsCompareDimension dimension)
{
    if (dimension == AnalyticsCompareDimension::variant)
        return QStringLiteral("No experiment with two arms was seen in this period. Send an experiments map with your events to compare arms.");
    return QStringLiteral("This period has fewer than two ") + analyticsCompareDimensionLabel(dimension).toLower() + QStringLiteral(" values to compare.");
}

QList<CompareRow> rows(const AnalyticsCompareReport &report)
{
    QList<CompareRow> out;
    // Stages are paired by position, not by id, and the longer list is cut: 5 stages against 4
    // give 4 rows. Both sides must therefore list their stages in the same order.
    const qsizetype n = std::min(report.a.steps.size(), report.b.steps.size());
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append({CompareCell{report.a.steps[i], report.a}, CompareCell{report.b.steps[i], report.b}});
    return out;
}

QList<CompareRow> flowRows(const AnalyticsCompareReport &report)
{
    QList<CompareRow> out;
    for (const CompareRow &row : rows(report)) {
        const AnalyticsStageKind kind = row.a.step.kind;
        // A stage that is neither the install nor a metric, and is present on neither side, is
        // normally dropped. It is kept when a segment has no eligible installs for it, because
        // absence then proves nothing. B's kind is checked separately, since pairing by position
        // does not guarantee equal kinds.
        const bool keep = kind == AnalyticsStageKind::install || metricOfKind(kind).has_value() || row.a.step.present || row.b.step.present
                          || !hasEligibleInstalls(row.a.segment, kind)
                          || (row.b.step.kind != AnalyticsStageKind::install && !hasEligibleInstalls(row.b.segment, row.b.step.kind));
        if (keep)
            out.append(row);
    }
    return out;
}

std::optional<double> rate(const CompareCell &cell)
{
    // Every install has installed, so the rate is 1.0 even for a segment without eligible
    // installs, whatever rate the step carries.
    if (cell.step.kind == AnalyticsStageKind::install)
        return 1.0;
    if (!hasEligibleInstalls(cell.segment, cell.step.kind) || cell.isMissing())
        return std::nullopt;
    return cell.step.rate;
}

std::optional<Direction> direction(const CompareCell &a, const CompareCell &b, const QList<AnalyticsCompareTest> &tests)
{
    if (a.step.kind == AnalyticsStageKind::install)
        return std::nullopt;
    // Comes before the check for optional stages, so an optional stage without a rate gives no
    // direction rather than "same".
    if (!rate(a) || !rate(b))
        return std::nullopt;
    if (a.step.optional || b.step.optional)
        return Direction::same;
    if (const auto metric = metricOfKind(a.step.kind)) {
        // The first test for the metric settles the answer: an inconclusive one gives "same"
        // without consulting the intervals. Those are used only for stages that have no metric or
        // no matching test.
        for (const AnalyticsCompareTest &t : tests) {
            if (t.metric != *metric)
                continue;
            switch (t.verdict) {
            case AnalyticsCompareVerdict::better: return Direction::better;
            case AnalyticsCompareVerdict::worse: return Direction::worse;
            default: return Direction::same;
            }
        }
    }
    // The intervals must be fully apart to name a winner. With A at 0.40 to 0.50, B at 0.52 to
    // 0.60 is better, but B at 0.50 to 0.60 is the same, since touching ends count as overlap.
    if (a.step.interval && b.step.interval) {
        if (b.step.interval->low > a.step.interval->high)
            return Direction::better;
        if (a.step.interval->low > b.step.interval->high)
            return Direction::worse;
    }
    return Direction::same;
}

std::optional<QString> differenceText(const CompareCell &a, const CompareCell &b, std::optional<Direction> dir)
{
    // The direction only decides whether there is a text; the sign comes from the rates, so a
    // stage judged "same" can still show a signed difference.
    if (!dir)
        return std::nullopt;
    const auto ra = rate(a);
    const auto rb = rate(b);
    if (!ra || !rb)
        return std::nullopt;
    // Percentage points to one decimal, with halves going upward: a difference of 0.0125 gives
    // 1.3, while -0.0125 gives -1.2.
    const double x = std::floor((*rb - *ra) * 1000 + 0.5) / 10;
    // The sign follows the rounded value, so a difference of 0.0003 rounds to 0 and gets none. The
    // number is formatted from its absolute value because the sign is added here.
    const QString sign = x > 0 ? QStringLiteral("+") : x < 0 ? QStringLiteral("\u2212") : QString();
    return sign + pending_frame::formatAnalyticsNumber(0, 1, std::fabs(x));
}

QList<std::optional<double>> plotRates(const QList<CompareCell> &cells)
{
    QList<std::optional<double>> values;
    values.reserve(cells.size());
    // Optional stages are blanked rather than skipped, so there is one entry per cell when
    // fillGaps receives the list.
    for (const CompareCell &c : cells)
        values.append(c.step.optional ? std::nullopt : rate(c));
    return pending_flow_geometry::fillGaps(values, false);
}

QList<AnalyticsFilterOption> segmentValues(const AnalyticsFilterOptions &options, const CompareSelection &selection)
{
    switch (selection.dimension) {
    case AnalyticsCompareDimension::version: return options.versions;
    case AnalyticsCompareDimension::platform: return options.platforms;
    case AnalyticsCompareDimension::country: return options.countries;
    case AnalyticsCompareDimension::variant:
        if (!selection.experiment)
            return {};
        for (const AnalyticsExperimentOption &e : options.experiments)
            if (e.experiment == *selection.experiment)
                return e.variants;
        return {};
    }
    return {};
}

namespace {
bool compareSideUsable(const CompareCell &c)
{
    // Unlike rate(), this asks for a sent rate even on the install stage, because
    // pointsDifference() dereferences step.rate directly.
    if (!c.step.rate)
        return false;
    if (c.step.kind == AnalyticsStageKind::install)
        return true;
    return hasEligibleInstalls(c.segment, c.step.kind) && !c.isMissing();
}
} // namespace

std::optional<double> pointsDifference(const CompareCell &a, const CompareCell &b)
{
    if (!compareSideUsable(a) || !compareSideUsable(b))
        return std::nullopt;
    return (*b.step.rate - *a.step.rate) * 100;
}

std::pair<QString, QString> verdictText(const AnalyticsCompareTest &test, qint64 minInstalls, const QString &labelA, const QString &labelB)
{
    switch (test.verdict) {
    case AnalyticsCompareVerdict::better: return {QStringLiteral("Better"), QStringLiteral("very unlikely to be chance")};
    case AnalyticsCompareVerdict::worse: return {QStringLiteral("Worse"), QStringLiteral("very unlikely to be chance")};
    case AnalyticsCompareVerdict::inconclusive: return {QStringLiteral("Inconclusive"), QStringLiteral("not enough evidence yet")};
    // Only this verdict continues below, where the first reason that applies is reported.
    case AnalyticsCompareVerdict::notEnoughData: break;
    }
    const QString age = QString::number(test.windowDays) + QStringLiteral("+ ") + (test.windowDays == 1 ? QStringLiteral("day") : QStringLiteral("days"))
                        + QStringLiteral(" old");
    const QString title = QStringLiteral("Not enough data yet");
    // B is checked first, so if neither side has an eligible install, only B is named.
    if (test.eligibleB.installs == 0)
        return {title, labelB + QStringLiteral(" is too new: no install ") + age + QStringLiteral(" yet")};
    if (test.eligibleA.installs == 0)
        return {title, labelA + QStringLiteral(" is too new: no install ") + age + QStringLiteral(" yet")};
    // Takes the larger shortfall: with a minimum of 100 and sides at 80 and 95, max(20, 5) asks
    // for 20 more installs. At zero or below, both sides have reached the minimum, so the text
    // speaks of too few outcomes instead.
    const qint64 n = std::max(minInstalls - test.eligibleA.installs, minInstalls - test.eligibleB.installs);
    if (n <= 0) {
        const QString what = test.metric == AnalyticsCompareMetric::complete ? QStringLiteral("completed onboarding")
                             : test.metric == AnalyticsCompareMetric::trial  ? QStringLiteral("started a trial")
                                                                             : QStringLiteral("paid");
        return {title, QStringLiteral("too few installs ") + what};
    }
    return {title, QStringLiteral("needs ") + groupedInteger(n) + QStringLiteral(" more install") + (n == 1 ? QString() : QStringLiteral("s"))
                       + QLatin1Char(' ') + age};
}

} // namespace CompareModel
