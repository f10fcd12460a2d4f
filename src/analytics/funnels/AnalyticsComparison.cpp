/*
 * Turns the comparison's enums into their JSON words and back, reads its stages, and hashes its
 * records. Each word is spelled once, in a rawValue function; parsing searches for the value whose
 * word matches, and writing and hashing use the same word. A stage is first read into a record of
 * optionals and then completed with defaults. The hash functions build on one another from ranges
 * up to the whole comparison, each passing its result on as the next seed.
 */
#include "analytics/funnels/AnalyticsComparison.h"

#include "analytics/funnels/AnalyticsFunnelReport.h"
#include "analytics/funnels/FunnelsHashing.h"

QM_JSON_INSTANTIATE(AnalyticsComparison)

const QList<AnalyticsCompareDimension> &allAnalyticsCompareDimensions()
{
    // Parsing walks this list, so a dimension left out of it could be written but not read back.
    static const QList<AnalyticsCompareDimension> all = {AnalyticsCompareDimension::version, AnalyticsCompareDimension::variant,
                                                         AnalyticsCompareDimension::platform, AnalyticsCompareDimension::country};
    return all;
}

// These words are the JSON form, and the hashes use them too. The switch has no default, so a
// compiler can warn when a new enumerator is not handled; the empty string after it is reached
// only by a value outside the enum.
QString rawValue(AnalyticsCompareDimension d)
{
    switch (d) {
    case AnalyticsCompareDimension::version: return QStringLiteral("version");
    case AnalyticsCompareDimension::variant: return QStringLiteral("variant");
    case AnalyticsCompareDimension::platform: return QStringLiteral("platform");
    case AnalyticsCompareDimension::country: return QStringLiteral("country");
    }
    return {};
}

// The match is exact, including case: "version" is found, "Version" is not.
std::optional<AnalyticsCompareDimension> analyticsCompareDimensionFromRaw(const QString &raw)
{
    for (AnalyticsCompareDimension d : allAnalyticsCompareDimensions())
        if (rawValue(d) == raw)
            return d;
    return std::nullopt;
}

// Text for display, kept apart from rawValue so that wording can change without touching the JSON:
// variant is written as "variant" but shown as "Experiment arm".
QString analyticsCompareDimensionLabel(AnalyticsCompareDimension d)
{
    switch (d) {
    case AnalyticsCompareDimension::version: return QStringLiteral("App version");
    case AnalyticsCompareDimension::variant: return QStringLiteral("Experiment arm");
    case AnalyticsCompareDimension::platform: return QStringLiteral("Platform");
    case AnalyticsCompareDimension::country: return QStringLiteral("Country");
    }
    return {};
}

const QList<AnalyticsCompareMetric> &allAnalyticsCompareMetrics()
{
    // analyticsCompareMetricFromRaw searches this list, so a new metric must be added here as well
    // as to rawValue.
    static const QList<AnalyticsCompareMetric> all = {AnalyticsCompareMetric::complete, AnalyticsCompareMetric::trial, AnalyticsCompareMetric::paid};
    return all;
}

QString rawValue(AnalyticsCompareMetric m)
{
    switch (m) {
    case AnalyticsCompareMetric::complete: return QStringLiteral("complete");
    case AnalyticsCompareMetric::trial: return QStringLiteral("trial");
    case AnalyticsCompareMetric::paid: return QStringLiteral("paid");
    }
    return {};
}

std::optional<AnalyticsCompareMetric> analyticsCompareMetricFromRaw(const QString &raw)
{
    for (AnalyticsCompareMetric m : allAnalyticsCompareMetrics())
        if (rawValue(m) == raw)
            return m;
    return std::nullopt;
}

// The word can differ from the enumerator's name: notEnoughData is "not_enough_data".
QString rawValue(AnalyticsCompareVerdict v)
{
    switch (v) {
    case AnalyticsCompareVerdict::better: return QStringLiteral("better");
    case AnalyticsCompareVerdict::worse: return QStringLiteral("worse");
    case AnalyticsCompareVerdict::inconclusive: return QStringLiteral("inconclusive");
    case AnalyticsCompareVerdict::notEnoughData: return QStringLiteral("not_enough_data");
    }
    return {};
}

std::optional<AnalyticsCompareVerdict> analyticsCompareVerdictFromRaw(const QString &raw)
{
    // Verdicts have no list function, so the candidates stand here. One missing from this list
    // would be read as the codec's fallback, without an error.
    for (AnalyticsCompareVerdict v : {AnalyticsCompareVerdict::better, AnalyticsCompareVerdict::worse, AnalyticsCompareVerdict::inconclusive,
                                      AnalyticsCompareVerdict::notEnoughData})
        if (rawValue(v) == raw)
            return v;
    return std::nullopt;
}

// Throws on an unknown word instead of choosing a default, because a wrong dimension would give
// the report another subject. The message carries the word that was received.
AnalyticsCompareDimension json::Codec<AnalyticsCompareDimension>::read(const QJsonValue &v, json::Keys keys)
{
    const QString raw = json::Codec<QString>::read(v, keys);
    if (const auto d = analyticsCompareDimensionFromRaw(raw))
        return *d;
    throw json::DecodeError(QStringLiteral("an unknown dimension \"%1\"").arg(raw));
}

// Follows the same strict rule as the dimension above.
AnalyticsCompareMetric json::Codec<AnalyticsCompareMetric>::read(const QJsonValue &v, json::Keys keys)
{
    const QString raw = json::Codec<QString>::read(v, keys);
    if (const auto m = analyticsCompareMetricFromRaw(raw))
        return *m;
    throw json::DecodeError(QStringLiteral("an unknown metric \"%1\"").arg(raw));
}

namespace {

// A stage as it arrives. The optionals keep an absent field apart from one sent as 0, false or an
// empty text, a difference AnalyticsCompareStep could no longer show once its plain fields are
// filled.
struct CompareStepAsSent {
    QString id;
    std::optional<QString> key;
    std::optional<QString> label;
    std::optional<AnalyticsStageKind> kind;
    std::optional<bool> present;
    std::optional<bool> optional;
    std::optional<qint64> windowDays;
    std::optional<double> count;
    std::optional<qint64> installs;
    std::optional<double> rate;
    std::optional<AnalyticsCompareRange> interval;
    static auto jsonFields()
    {
        using T = CompareStepAsSent;
        return std::make_tuple(json::field("id", &T::id), json::field("key", &T::key), json::field("label", &T::label),
                               json::field("kind", &T::kind), json::field("present", &T::present), json::field("optional", &T::optional),
                               json::field("windowDays", &T::windowDays), json::field("count", &T::count),
                               json::field("installs", &T::installs), json::field("rate", &T::rate), json::field("interval", &T::interval));
    }
};

} // namespace

// Completes a stage in a fixed order, since later defaults use earlier results: the key falls back
// to the id, and the label to the finished key. An id "open" alone gives key and label "open";
// with a key "start" the label becomes "start".
AnalyticsCompareStep json::Codec<AnalyticsCompareStep>::read(const QJsonValue &v, json::Keys keys)
{
    const CompareStepAsSent sent = json::detail::readRecord<CompareStepAsSent>(v, keys);
    AnalyticsCompareStep s;
    s.id = sent.id;
    s.key = sent.key.value_or(s.id);
    s.label = sent.label.value_or(s.key);
    s.kind = sent.kind.value_or(AnalyticsStageKind::step);
    s.present = sent.present.value_or(true);
    s.optional = sent.optional.value_or(false);
    s.windowDays = sent.windowDays;
    s.count = sent.count.value_or(0);
    // Needs s.count to be set already. A sent number of installs wins, even 0; only an absent one
    // is derived from the count.
    s.installs = sent.installs ? *sent.installs : funnelInstallsFromCount(s.count);
    // Rate and interval get no default, so a missing measurement is not mistaken for a measured 0.
    s.rate = sent.rate;
    s.interval = sent.interval;
    return s;
}

size_t qHash(const AnalyticsCompareRange &r, size_t seed) noexcept { return qHashMulti(seed, r.low, r.high); }

// The inner hash becomes the seed for the optional part, so all three fields end up in one value.
size_t qHash(const AnalyticsCompareEligible &e, size_t seed) noexcept
{
    return funnels_hashing::optional(qHashMulti(seed, e.count, e.installs), e.effective);
}

// Covers the same fields as the defaulted operator==. A hash may leave out a compared field, but
// must not use one that equality ignores, or equal stages could hash differently.
size_t qHash(const AnalyticsCompareStep &s, size_t seed) noexcept
{
    using namespace funnels_hashing;
    seed = qHashMulti(seed, s.id, s.key, s.label, rawValue(s.kind), s.present, s.optional);
    seed = optional(seed, s.windowDays);
    seed = qHashMulti(seed, s.count, s.installs);
    seed = optional(seed, s.rate);
    return optional(seed, s.interval);
}

size_t qHash(const AnalyticsCompareSegment &s, size_t seed) noexcept
{
    seed = funnels_hashing::count(qHashMulti(seed, s.value), s.cohort);
    // The values per metric are hashed one by one, as the windows of the report are further down.
    seed = qHashMulti(seed, s.eligible.complete, s.eligible.trial, s.eligible.paid);
    // Qt hashes the list through the stage's own qHash, in list order.
    return qHashMulti(seed, s.sampled, s.minRate, s.steps);
}

size_t qHash(const AnalyticsCompareTest &t, size_t seed) noexcept
{
    using namespace funnels_hashing;
    seed = qHashMulti(seed, rawValue(t.metric), t.primary, t.windowDays);
    seed = count(count(seed, t.eligibleA), t.eligibleB);
    // Goes over pointers, so the three optionals are folded in without being copied. Their order
    // is part of the hash and helps tell side A from side B.
    for (const auto *m : {&t.rateA, &t.rateB, &t.diffPoints})
        seed = optional(seed, *m);
    seed = optional(seed, t.diffCi);
    seed = optional(optional(seed, t.pValue), t.pAdjusted);
    return qHashMulti(seed, rawValue(t.verdict));
}

size_t qHash(const AnalyticsCompareReport &r, size_t seed) noexcept
{
    seed = funnels_hashing::echo(seed, r.filters);
    seed = qHashMulti(seed, rawValue(r.dimension), r.windows.complete, r.windows.trial, r.windows.paid, r.minInstalls, r.alpha);
    // Both segments and the list of tests go through the overloads above.
    return qHashMulti(seed, r.a, r.b, r.tests);
}

size_t qHash(const AnalyticsComparison &c, size_t seed) noexcept
{
    using namespace funnels_hashing;
    seed = qHashMulti(seed, rawValue(c.dimension));
    // Reads from the inside out: experiment, then a, then b, each result seeding the next.
    seed = optional(optional(optional(seed, c.experiment), c.a), c.b);
    return optional(seed, c.report);
}
