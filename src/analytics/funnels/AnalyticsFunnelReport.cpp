/*
 * Decodes funnel stages, settles the defaults for keys that were not sent, and hashes the funnel
 * report with its stages, days and markers. A stage is read in two passes: first into a private
 * record that remembers which keys were present, then into AnalyticsFunnelStep, where a default
 * may build on a value settled just before it. Defaults of the report itself sit in small read
 * functions named in its field list. The report's hash takes in those of the nested records.
 */
#include "analytics/funnels/AnalyticsFunnelReport.h"

#include "analytics/funnels/FunnelsHashing.h"

#include <cmath>

QM_JSON_INSTANTIATE(AnalyticsFunnelReport)
QM_JSON_INSTANTIATE(AnalyticsFunnelStep)

namespace {

// The stage as sent: every key optional, so the defaults can be chained afterwards.
struct FunnelStepAsSent {
    // Plain rather than optional, because it has no default of its own and is the last fallback
    // for key and label.
    QString id;
    std::optional<QString> key;
    std::optional<QString> label;
    std::optional<AnalyticsStageKind> kind;
    std::optional<qint64> stepId;
    std::optional<bool> present;
    std::optional<bool> optional;
    std::optional<QString> previous;
    std::optional<double> count;
    std::optional<qint64> installs;
    std::optional<double> fromPrevious;
    std::optional<double> ratioToPrevious;
    std::optional<double> fromStart;
    std::optional<double> dropOff;
    std::optional<double> medianSeconds;
    std::optional<AnalyticsWindowFigure> withinWindow;
    static auto jsonFields()
    {
        using T = FunnelStepAsSent;
        // These names must match AnalyticsFunnelStep::jsonFields, which is used for writing. If a
        // name changed on one side only, a saved stage would come back with the default in place
        // of its value.
        return std::make_tuple(json::field("id", &T::id), json::field("key", &T::key), json::field("label", &T::label),
                               json::field("kind", &T::kind), json::field("stepId", &T::stepId), json::field("present", &T::present),
                               json::field("optional", &T::optional), json::field("previous", &T::previous),
                               json::field("count", &T::count), json::field("installs", &T::installs),
                               json::field("fromPrevious", &T::fromPrevious), json::field("ratioToPrevious", &T::ratioToPrevious),
                               json::field("fromStart", &T::fromStart), json::field("dropOff", &T::dropOff),
                               json::field("medianSeconds", &T::medianSeconds), json::field("withinWindow", &T::withinWindow));
    }
};

} // namespace

qint64 funnelInstallsFromCount(double count)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kFunnelInstallsLimit = 9223372036854775808.0;
    const double rounded = std::round(count);  // halves away from zero
    // Tests the rounded value, since that is what gets cast, and casting a double outside the
    // range is undefined behaviour. NaN and infinity survive std::round and are caught by
    // isfinite. The lower bound itself is allowed because -2^63 is a valid qint64.
    if (!std::isfinite(rounded) || rounded >= kFunnelInstallsLimit || rounded < -kFunnelInstallsLimit)
        throw json::DecodeError(QStringLiteral("a count without installs that does not fit a whole number"), QStringLiteral("count"));
    return qint64(rounded);
}

AnalyticsFunnelStep json::Codec<AnalyticsFunnelStep>::read(const QJsonValue &v, json::Keys keys)
{
    const FunnelStepAsSent sent = json::detail::readRecord<FunnelStepAsSent>(v, keys);
    AnalyticsFunnelStep s;
    s.id = sent.id;
    // Order matters here: with only the id "open" sent, key and then label become "open"; with id
    // "open" and key "start", label becomes "start".
    s.key = sent.key.value_or(s.id);
    s.label = sent.label.value_or(s.key);
    s.kind = sent.kind.value_or(AnalyticsStageKind::step);
    s.stepId = sent.stepId;
    s.present = sent.present.value_or(true);
    s.optional = sent.optional.value_or(false);
    s.previous = sent.previous;
    s.count = sent.count.value_or(0);
    // The conditional keeps the conversion from running when installs was sent; value_or would
    // evaluate it regardless and could throw for a count nobody needs converted. A count of 12.5
    // alone gives 13 installs, and with neither sent the result is 0.
    s.installs = sent.installs ? *sent.installs : funnelInstallsFromCount(s.count);
    // From here on, values stay empty when not sent, so an unknown rate remains distinct from a
    // rate of 0.
    s.fromPrevious = sent.fromPrevious;
    s.ratioToPrevious = sent.ratioToPrevious;
    s.fromStart = sent.fromStart;
    s.dropOff = sent.dropOff;
    s.medianSeconds = sent.medianSeconds;
    s.withinWindow = sent.withinWindow;
    return s;
}

size_t qHash(const AnalyticsFunnelStep &s, size_t seed) noexcept
{
    using namespace funnels_hashing;
    seed = qHashMulti(seed, s.id, s.key, s.label, rawValue(s.kind));
    seed = optional(seed, s.stepId);
    seed = qHashMulti(seed, s.present, s.optional);
    seed = optional(seed, s.previous);
    seed = qHashMulti(seed, s.count, s.installs);
    // Pointers let the loop visit the five optionals without copying them.
    for (const auto *m : {&s.fromPrevious, &s.ratioToPrevious, &s.fromStart, &s.dropOff, &s.medianSeconds})
        seed = optional(seed, *m);
    seed = qHashMulti(seed, s.withinWindow.has_value());
    return s.withinWindow ? windowFigure(seed, *s.withinWindow) : seed;
}

size_t qHash(const AnalyticsFunnelDay &d, size_t seed) noexcept
{
    return funnels_hashing::optional(qHashMulti(seed, d.date, d.installs, d.completed), d.completionRate);
}

size_t qHash(const AnalyticsFunnelMarker &m, size_t seed) noexcept { return qHashMulti(seed, m.date, m.kind, m.label, m.fields); }

// Returns a copy, so the result does not depend on the report staying alive.
std::optional<AnalyticsFunnelStep> AnalyticsFunnelReport::stepOfKind(AnalyticsStageKind kind) const
{
    for (const AnalyticsFunnelStep &s : steps)
        if (s.kind == kind)
            return s;
    return std::nullopt;
}

// The custom funnel report names this function in its own field list, so a change of default here
// affects both reports.
double AnalyticsFunnelReport::readMinRate(const QJsonValue *v, json::Keys keys)
{
    return v && !v->isNull() ? json::Codec<double>::read(*v, keys) : 1.0;
}

QString AnalyticsFunnelReport::readStore(const QJsonValue *v, json::Keys keys)
{
    return v && !v->isNull() ? json::Codec<QString>::read(*v, keys) : QStringLiteral("app_store");
}

size_t qHash(const AnalyticsFunnelReport &r, size_t seed) noexcept
{
    using namespace funnels_hashing;
    seed = echo(seed, r.filters);
    seed = count(seed, r.cohort);
    seed = qHashMulti(seed, r.sampled, r.minRate, r.steps, r.medianSample, r.store);
    seed = optional(seed, r.storeDownloads);
    seed = optional(seed, r.storeDownloadsFrom);
    seed = optional(seed, r.storeDownloadsThrough);
    return qHashMulti(seed, r.daily, r.markers);
}
