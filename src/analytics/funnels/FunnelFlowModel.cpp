/*
 * Turns a funnel's ordered stages into what the diagram shows: the stages to draw, the band
 * heights, the column tones, the leaking column and the texts of the hints and detail rows. The
 * functions keep no state. The biggest drop is chosen in biggestDropStep and handed to hints,
 * tones and leakIndex as an argument, so one choice can serve text, colour and mark. shares and
 * tones build one entry per stage in the order given, so a column's position finds its height and
 * its tone.
 */
#include "analytics/funnels/FunnelFlowModel.h"

#include "analytics/funnels/FunnelStageNames.h"
#include "analytics/funnels/PendingFlowGeometry.h"
#include "analytics/funnels/PendingFrameFormatting.h"
#include "ui/Formatting.h"

#include <algorithm>
#include <cmath>

namespace FunnelFlowModel {

// Absent stages before the last present one are dropped even with unreached set; just the tail
// after it can be kept. For present, absent, present, absent the result is stages 0 and 2, plus 3
// when unreached is true. If none is present, lastPresent stays -1 and unreached keeps the whole
// list.
QList<AnalyticsFunnelStep> visibleSteps(const QList<AnalyticsFunnelStep> &steps, bool unreached)
{
    QList<AnalyticsFunnelStep> out;
    qsizetype lastPresent = -1;
    for (qsizetype i = 0; i < steps.size(); ++i)
        if (steps[i].present)
            lastPresent = i;
    for (qsizetype i = 0; i < steps.size(); ++i)
        if (steps[i].present || (unreached && i > lastPresent))
            out.append(steps[i]);
    return out;
}

QString stageName(const AnalyticsFunnelStep &step) { return stageDisplayName(step.label, step.key); }

QString shortName(const AnalyticsFunnelStep &step)
{
    switch (step.kind) {
    case AnalyticsStageKind::complete: return QStringLiteral("Onboarding");
    case AnalyticsStageKind::paywall: return QStringLiteral("Paywall");
    case AnalyticsStageKind::trial: return QStringLiteral("Trial");
    case AnalyticsStageKind::paid: return QStringLiteral("Paid");
    default: return stageName(step);
    }
}

std::optional<AnalyticsFunnelStep> biggestDropStep(const QList<AnalyticsFunnelStep> &steps)
{
    std::optional<AnalyticsFunnelStep> best;
    for (const AnalyticsFunnelStep &s : steps) {
        // Written as !(x > 0), the test also drops a NaN loss. The strict comparison below keeps
        // the earlier of two equal losses.
        if (s.optional || isMonetization(s.kind) || !s.dropOff || !(*s.dropOff > 0))
            continue;
        if (!best || *s.dropOff > *best->dropOff)
            best = s;
    }
    return best;
}

std::optional<AnalyticsFunnelStep> slowestStep(const QList<AnalyticsFunnelStep> &steps)
{
    std::optional<AnalyticsFunnelStep> best;
    for (const AnalyticsFunnelStep &s : steps) {
        if (s.kind != AnalyticsStageKind::step || !s.medianSeconds)
            continue;
        if (!best || *s.medianSeconds > *best->medianSeconds)
            best = s;
    }
    return best;
}

std::optional<std::pair<QString, double>> transition(const QList<AnalyticsFunnelStep> &steps, const std::optional<AnalyticsFunnelStep> &step)
{
    if (!step || !step->fromPrevious || !step->previous)
        return std::nullopt;
    // The previous stage is looked up by id in the given list, so a list that lacks it gives no
    // transition.
    for (const AnalyticsFunnelStep &s : steps) {
        if (s.id == *step->previous)
            return std::pair{shortName(s) + QStringLiteral(" \u2192 ") + shortName(*step).toLower(), *step->fromPrevious};
    }
    return std::nullopt;
}

Hints hints(const QList<AnalyticsFunnelStep> &steps, const std::optional<AnalyticsFunnelStep> &biggestDrop)
{
    Hints h;
    if (biggestDrop && biggestDrop->fromPrevious)
        h.biggestDrop = stageName(*biggestDrop) + QStringLiteral(" \u00b7 \u2212") + pending_frame::analyticsPercentText(1 - *biggestDrop->fromPrevious);
    if (const auto slow = slowestStep(steps))
        h.slowest = stageName(*slow) + QStringLiteral(" \u00b7 ") + pending_frame::analyticsDurationText(slow->medianSeconds);
    // Trial comes before paid, and transitionOrder remembers that, since a QMap sorts by its keys.
    for (AnalyticsStageKind kind : {AnalyticsStageKind::trial, AnalyticsStageKind::paid}) {
        const auto it = std::find_if(steps.cbegin(), steps.cend(), [kind](const AnalyticsFunnelStep &s) { return s.kind == kind; });
        if (it == steps.cend())
            continue;
        const auto t = transition(steps, *it);
        if (t && !h.transitions.contains(t->first)) {
            h.transitions.insert(t->first, pending_frame::analyticsPercentText(t->second));
            h.transitionOrder.append(t->first);
        }
    }
    return h;
}

QList<double> shares(const QList<AnalyticsFunnelStep> &steps)
{
    QList<std::optional<double>> raw;
    raw.reserve(steps.size());
    for (const AnalyticsFunnelStep &s : steps) {
        // An optional stage leaves a gap for fillGaps to close. The others are held between 0.018
        // and 1: a share of 0.004, or none, gives 0.018, and 1.2 gives 1.
        if (s.optional)
            raw.append(std::nullopt);
        else
            raw.append(std::max(0.018, std::min(s.fromStart.value_or(0), 1.0)));
    }
    const QList<std::optional<double>> filled = pending_flow_geometry::fillGaps(raw, true);
    QList<double> out;
    out.reserve(filled.size());
    for (const auto &v : filled)
        out.append(v.value_or(1.0));
    return out;
}

QList<FunnelStageTone> tones(const QList<AnalyticsFunnelStep> &steps, const std::optional<AnalyticsFunnelStep> &biggestDrop)
{
    QList<FunnelStageTone> out;
    out.reserve(steps.size());
    for (const AnalyticsFunnelStep &s : steps) {
        if (isMonetization(s.kind)) {
            out.append(FunnelStageTone::money());
            continue;
        }
        const double loss = s.optional ? 0 : s.dropOff.value_or(0);
        if (!biggestDrop || !biggestDrop->dropOff) {
            out.append(FunnelStageTone::neutral());
            continue;
        }
        // With a biggest drop of 400, a loss of 120 gives 0.3 and the loss tone, while 80 gives
        // 0.2 and stays neutral. The divisor is above zero for a step that biggestDropStep picked.
        const double ratio = loss / *biggestDrop->dropOff;
        out.append(ratio >= 0.25 ? FunnelStageTone::loss(ratio) : FunnelStageTone::neutral());
    }
    return out;
}

std::optional<qsizetype> leakIndex(const QList<AnalyticsFunnelStep> &steps, const std::optional<AnalyticsFunnelStep> &biggestDrop)
{
    if (!biggestDrop)
        return std::nullopt;
    // Compared by id, so the result is the position in this list even if the step was chosen from
    // another one.
    for (qsizetype i = 0; i < steps.size(); ++i)
        if (steps[i].id == biggestDrop->id)
            return i;
    return std::nullopt;
}

QList<StageRow> stageRows(const AnalyticsFunnelStep &step)
{
    QList<StageRow> rows;
    rows.append({QStringLiteral("Installs"), wholeNumber(std::round(step.count))});
    rows.append({QStringLiteral("Of all installs"), pending_frame::analyticsPercentText(step.fromStart)});
    if (step.fromPrevious)
        rows.append({step.optional ? QStringLiteral("Saw it, of the stage before") : QStringLiteral("From previous"),
                     pending_frame::analyticsPercentText(step.fromPrevious)});
    if (step.dropOff)
        rows.append({QStringLiteral("Lost here"), wholeNumber(std::round(*step.dropOff))});
    if (step.medianSeconds)
        rows.append({QStringLiteral("Median time"), pending_frame::analyticsDurationText(step.medianSeconds)});
    return rows;
}

} // namespace FunnelFlowModel
