/*
 * Computes hashes for the analytics event reports and decodes the two JSON shapes that need more
 * than a plain field mapping: an adoption record with a fallback install count, and a day's values
 * given as an object or an array. The hashes are built bottom up: small helpers fold numbers,
 * optionals and lists into a running seed, and each record passes the seed from field to field
 * into its nested records. Equal values must give equal hashes, so a field that a type's equality
 * ignores must not be folded in here.
 */
#include "analytics/events/AnalyticsEventModels.h"

#include <QJsonArray>

#include <cmath>

// Zero and negative zero compare equal, so both are hashed as 0.0.
size_t analyticsEventsHashNumber(double n, size_t seed) noexcept
{
    return qHash(n == 0 ? 0.0 : n, seed);
}

namespace {
// The presence flag goes into the seed first, so an absent number and a present 0 feed different
// input to the hash.
size_t eventsHashOptNumber(const std::optional<double> &n, size_t seed)
{
    return n ? analyticsEventsHashNumber(*n, qHash(true, seed)) : qHash(false, seed);
}
size_t eventsHashOptText(const std::optional<QString> &t, size_t seed)
{
    return t ? qHashMulti(seed, true, *t) : qHash(false, seed);
}
size_t eventsHashRange(const std::optional<AnalyticsDateRange> &r, size_t seed)
{
    return r ? qHash(*r, qHash(true, seed)) : qHash(false, seed);
}
// Each day's date hash seeds the hash of its count, and the result seeds the next day, so the
// order of the days matters.
size_t eventsHashDaily(const QList<AnalyticsDailyEvents> &daily, size_t seed)
{
    seed = qHash(daily.size(), seed);
    for (const AnalyticsDailyEvents &d : daily)
        seed = analyticsEventsHashNumber(d.events, qHash(d.date, seed));
    return seed;
}
// Folding in the size first marks where a list ends, which matters when two lists are hashed one
// after the other. T needs its own qHash taking a seed.
template <class T>
size_t eventsHashList(const QList<T> &list, size_t seed)
{
    seed = qHash(list.size(), seed);
    for (const T &e : list)
        seed = qHash(e, seed);
    return seed;
}
size_t eventsHashEcho(const std::optional<AnalyticsFiltersEcho> &f, size_t seed)
{
    if (!f)
        return qHash(false, seed);
    seed = qHashMulti(seed, true, f->from, f->to);
    for (const std::optional<QString> *m : {&f->version, &f->platform, &f->country, &f->experiment, &f->variant, &f->uprop, &f->uval, &f->did, &f->didnt})
        seed = eventsHashOptText(*m, seed);
    return seed;
}
} // namespace

size_t qHash(const AnalyticsEventStat &s, size_t seed) noexcept
{
    seed = analyticsEventsHashNumber(s.events, qHashMulti(seed, s.name, s.standard));
    seed = eventsHashOptNumber(s.installs, seed);
    // Nested calls run from the inside out: firstSeenAt is folded in before lastSeenAt.
    seed = eventsHashOptText(s.lastSeenAt, eventsHashOptText(s.firstSeenAt, seed));
    return eventsHashDaily(s.daily, seed);
}

size_t qHash(const AnalyticsEventPropValue &v, size_t seed) noexcept
{
    seed = eventsHashOptText(v.value, seed);
    seed = analyticsEventsHashNumber(v.installs, analyticsEventsHashNumber(v.events, seed));
    return eventsHashOptNumber(v.share, seed);
}

size_t qHash(const AnalyticsEventBreakdownReport &r, size_t seed) noexcept
{
    seed = eventsHashRange(r.window, qHashMulti(seed, r.name, r.prop));
    seed = qHash(r.sampled, analyticsEventsHashNumber(r.totalEvents, seed));
    return eventsHashList(r.values, seed);
}

size_t qHash(const AnalyticsEventBreakdown &b, size_t seed) noexcept
{
    seed = eventsHashOptText(b.prop, qHash(b.event, seed));
    seed = qHash(b.props, seed);
    return b.report ? qHash(*b.report, qHash(true, seed)) : qHash(false, seed);
}

size_t qHash(const AnalyticsEventsReport &r, size_t seed) noexcept
{
    seed = eventsHashEcho(r.filters, seed);
    seed = qHashMulti(seed, r.ignoredFilters, r.sampled);
    seed = eventsHashRange(r.installsWindow, seed);
    seed = eventsHashList(r.events, seed);
    return r.breakdown ? qHash(*r.breakdown, qHash(true, seed)) : qHash(false, seed);
}

// Reads into optionals first, so that a missing field can be told from a zero. A missing count
// becomes 0, and missing installs are taken from the rounded count: a count of 12.5 without
// installs gives 13, while an explicit installs of 0 is kept. The rate and the median stay
// optional.
AnalyticsEventAdoption json::Codec<AnalyticsEventAdoption>::read(const QJsonValue &v, json::Keys keys)
{
    struct Raw {
        std::optional<double> count;
        std::optional<qint64> installs;
        std::optional<double> rate;
        std::optional<double> medianSeconds;
        std::optional<qint64> medianSample;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("count", &Raw::count), json::field("installs", &Raw::installs), json::field("rate", &Raw::rate),
                                   json::field("medianSeconds", &Raw::medianSeconds), json::field("medianSample", &Raw::medianSample));
        }
    };
    const Raw raw = json::detail::readRecord<Raw>(v, keys);
    AnalyticsEventAdoption a;
    a.count = raw.count.value_or(0);
    if (raw.installs) {
        a.installs = *raw.installs;
    } else {
        // A rounded count that a 64-bit integer cannot hold is not a count of installs.
        const double rounded = std::round(a.count);
        // The upper bound is 2^63, one more than the largest qint64, so it is excluded with >=,
        // while -2^63 itself fits. NaN and infinity are refused too, because converting any of
        // these to an integer is undefined behaviour.
        if (!std::isfinite(rounded) || rounded >= 9223372036854775808.0 || rounded < -9223372036854775808.0)
            throw json::DecodeError(QStringLiteral("count does not fit a 64-bit install count"), QStringLiteral("count"));
        a.installs = qint64(rounded);
    }
    a.rate = raw.rate;
    a.medianSeconds = raw.medianSeconds;
    a.medianSample = raw.medianSample.value_or(0);
    return a;
}

size_t qHash(const AnalyticsEventAdoption &a, size_t seed) noexcept
{
    seed = qHash(a.installs, analyticsEventsHashNumber(a.count, seed));
    seed = eventsHashOptNumber(a.medianSeconds, eventsHashOptNumber(a.rate, seed));
    return qHash(a.medianSample, seed);
}

// The first row of a name wins, even when its adoption is empty. A name missing from the result
// had no row, whereas a name with an empty optional had a row without adoption.
QHash<QString, std::optional<AnalyticsEventAdoption>> AnalyticsEventAdoptionReport::adoptionByName() const
{
    QHash<QString, std::optional<AnalyticsEventAdoption>> out;
    out.reserve(events.size());
    for (const Row &row : events)
        if (!out.contains(row.name))
            out.insert(row.name, row.adoption);
    return out;
}

size_t qHash(const AnalyticsEventAdoptionReport::Row &r, size_t seed) noexcept
{
    seed = qHash(r.name, seed);
    return r.adoption ? qHash(*r.adoption, qHash(true, seed)) : qHash(false, seed);
}

size_t qHash(const AnalyticsEventAdoptionReport &r, size_t seed) noexcept
{
    seed = qHashMulti(seed, r.cohort.installs);
    seed = analyticsEventsHashNumber(r.cohort.count, seed);
    return eventsHashList(r.events, seed);
}

// Accepts an object of numbers or an array of numbers and returns an empty map for an absent value
// or any other type. One entry of a wrong type discards the whole day instead of leaving partial
// values.
QHash<QString, double> AnalyticsPropTrendReport::Day::readValues(const QJsonValue *v, json::Keys)
{
    QHash<QString, double> out;
    if (!v)
        return out;
    if (v->isObject()) {
        const QJsonObject obj = v->toObject();
        bool numbers = true;
        for (auto it = obj.constBegin(); it != obj.constEnd() && numbers; ++it)
            numbers = it.value().isDouble();
        // The entries are copied only after all of them proved to be numbers; a null inside an
        // object counts as a wrong type, unlike in an array.
        if (numbers) {
            out.reserve(obj.size());
            for (auto it = obj.constBegin(); it != obj.constEnd(); ++it)
                out.insert(it.key(), it.value().toDouble());
            return out;
        }
        return {};
    }
    if (v->isArray()) {
        const QJsonArray list = v->toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QJsonValue e = list.at(i);
            // A null is skipped but still uses up its index, so the later keys keep their
            // positions: [5, null, 7] gives "0" = 5 and "2" = 7.
            if (e.isNull())
                continue;
            if (!e.isDouble())
                return {};
            out.insert(QString::number(i), e.toDouble());
        }
    }
    return out;
}

size_t qHash(const AnalyticsPropTrendReport::Value &v, size_t seed) noexcept
{
    return eventsHashOptNumber(v.share, analyticsEventsHashNumber(v.events, qHash(v.value, seed)));
}

size_t qHash(const AnalyticsPropTrendReport::Day &d, size_t seed) noexcept
{
    // The pairs of the map in any order: a sum of their hashes.
    size_t pairs = 0;
    // QHash iteration order is not fixed, so equal maps may list their pairs differently. Each
    // pair starts from the same seed 0 and the unsigned sum may wrap; chaining the seed from pair
    // to pair would make the result depend on the order.
    for (auto it = d.values.constBegin(); it != d.values.constEnd(); ++it)
        pairs += analyticsEventsHashNumber(it.value(), qHash(it.key(), 0));
    return qHashMulti(seed, d.date, d.values.size(), pairs);
}

size_t qHash(const AnalyticsPropTrendReport &r, size_t seed) noexcept
{
    seed = qHashMulti(seed, r.name, r.prop, r.ignoredFilters);
    seed = eventsHashList(r.values, seed);
    seed = eventsHashList(r.daily, seed);
    return qHash(r.other, seed);
}

size_t qHash(const AnalyticsEventTrendReport &r, size_t seed) noexcept
{
    seed = qHashMulti(seed, r.name, r.ignoredFilters, r.sampled);
    seed = analyticsEventsHashNumber(r.events, seed);
    return eventsHashDaily(r.daily, seed);
}

QM_JSON_INSTANTIATE(AnalyticsEventsReport)
QM_JSON_INSTANTIATE(AnalyticsEventAdoptionReport)
QM_JSON_INSTANTIATE(AnalyticsPropTrendReport)
QM_JSON_INSTANTIATE(AnalyticsEventTrendReport)
