/*
 * Reads the paths, paywall and retention reports from JSON into their models and hashes them.
 * Objects with fields that may be missing are first read into a Raw record, where absent and zero
 * differ, and the codec's read then fills in the defaults. Installs that were not sent are worked
 * out from the count by analyticsReportInstalls, which can fail the decoding. Retention averages
 * are keyed by text in JSON and by RetentionDay in the model, so that report is converted both
 * ways. The hash functions pass one seed through the fields and nested values in a fixed order.
 */
#include "analytics/reports/AnalyticsReportModels.h"

#include "analytics/funnels/FunnelsHashing.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

// Stands in for an installs figure that was not sent: 2.5 gives 3 and -2.5 gives -3. The checks
// come before the cast because converting a NaN, an infinity or an out-of-range double to qint64
// is undefined behaviour.
qint64 analyticsReportInstalls(double count)
{
    // 2^63 is the first double beyond the range; the rounded value must stay below it.
    constexpr double kReportInstallsLimit = 9223372036854775808.0;
    if (!std::isfinite(count))
        throw json::DecodeError(QStringLiteral("a count that is not a finite number and no installs"));
    const double rounded = std::round(count);  // halves away from zero
    // The lower bound is itself allowed: -2^63 is exact as a double and is the least qint64, while
    // +2^63 is one past the greatest.
    if (rounded >= kReportInstallsLimit || rounded < -kReportInstallsLimit)
        throw json::DecodeError(QStringLiteral("a count too large for its installs"));
    return qint64(rounded);
}

namespace {

// What a path node, a paywall row, a cohort and an average send before defaults are applied.
struct RawPathNode {
    // The fields after the label are optional so that the codec can tell a missing value from a
    // zero. It matters most for installs: a 0 that was sent is kept, a missing one is computed
    // from the count.
    QString label;
    std::optional<AnalyticsPathNode::Kind> kind;
    std::optional<double> count;
    std::optional<qint64> installs;
    std::optional<double> share;
    std::optional<QList<AnalyticsPathNode>> children;
    static auto jsonFields()
    {
        using T = RawPathNode;
        return std::make_tuple(json::field("label", &T::label), json::field("kind", &T::kind), json::field("count", &T::count),
                               json::field("installs", &T::installs), json::field("share", &T::share),
                               json::field("children", &T::children));
    }
};

struct RawPaywallRow {
    // Of the optional fields, views and the two rates stay optional in PaywallRow; the others get
    // a number when the row is built.
    QString paywall;
    std::optional<double> count;
    std::optional<qint64> installs;
    std::optional<double> views;
    std::optional<double> trials;
    std::optional<double> paid;
    std::optional<double> refunds;
    std::optional<double> revenueUsdCents;
    std::optional<double> trialRate;
    std::optional<double> paidRate;
    static auto jsonFields()
    {
        using T = RawPaywallRow;
        return std::make_tuple(json::field("paywall", &T::paywall), json::field("count", &T::count), json::field("installs", &T::installs),
                               json::field("views", &T::views), json::field("trials", &T::trials), json::field("paid", &T::paid),
                               json::field("refunds", &T::refunds), json::field("revenueUsdCents", &T::revenueUsdCents),
                               json::field("trialRate", &T::trialRate), json::field("paidRate", &T::paidRate));
    }
};

struct RawRetentionCohort {
    QString week;
    QString start;
    QString end;
    std::optional<bool> partial;
    std::optional<double> count;
    std::optional<qint64> installs;
    // These go into the cohort as they are, so a day without a rate stays unset and does not turn
    // into a rate of 0.
    std::optional<double> d1, d3, d7, d14, d30;
    static auto jsonFields()
    {
        using T = RawRetentionCohort;
        return std::make_tuple(json::field("week", &T::week), json::field("start", &T::start), json::field("end", &T::end),
                               json::field("partial", &T::partial), json::field("count", &T::count), json::field("installs", &T::installs),
                               json::field("d1", &T::d1), json::field("d3", &T::d3), json::field("d7", &T::d7),
                               json::field("d14", &T::d14), json::field("d30", &T::d30));
    }
};

struct RawRetentionAverage {
    std::optional<double> rate;
    std::optional<double> count;
    std::optional<qint64> installs;
    static auto jsonFields()
    {
        using T = RawRetentionAverage;
        return std::make_tuple(json::field("rate", &T::rate), json::field("count", &T::count), json::field("installs", &T::installs));
    }
};

// Takes a pointer so that an absent key, a JSON null and a bad value can end alike, in an empty
// map. Only DecodeError is swallowed; the rest of the report is still read.
QMap<QString, RetentionAverage> readRetentionAverages(const QJsonValue *v, json::Keys keys)
{
    if (!v || v->isNull())
        return {};
    try {
        return json::Codec<QMap<QString, RetentionAverage>>::read(*v, keys);
    } catch (const json::DecodeError &) {
        return {};  // a bad "average" only empties the map
    }
}

struct RawRetentionReport {
    AnalyticsFiltersEcho filters;
    std::optional<QString> start;
    std::optional<QString> returnEvent;
    bool startUnknown = false;
    bool returnUnknown = false;
    bool sampled = false;
    QList<RetentionCohort> cohorts;
    // Keyed by the text that was sent, which lets the codec skip days it does not know without
    // failing the report.
    QMap<QString, RetentionAverage> average;
    static auto jsonFields()
    {
        using T = RawRetentionReport;
        // The JSON key is "return", a C++ keyword, hence the different member name. This one field
        // list serves both the reading and the writing of the report.
        return std::make_tuple(json::field("filters", &T::filters), json::field("start", &T::start), json::field("return", &T::returnEvent),
                               json::field("startUnknown", &T::startUnknown, json::orDefault),
                               json::field("returnUnknown", &T::returnUnknown, json::orDefault),
                               json::field("sampled", &T::sampled, json::orDefault), json::field("cohorts", &T::cohorts, json::orDefault),
                               json::field("average", &T::average, json::reader<QMap<QString, RetentionAverage>>(&readRetentionAverages)));
    }
};

} // namespace

// ---- paths ----

QString AnalyticsPathNode::rawValue(Kind kind)
{
    // There is no default case, so a compiler can warn when a new kind is not handled; the return
    // after the switch covers values outside the enum.
    switch (kind) {
    case Kind::event:
        return QStringLiteral("event");
    case Kind::screen:
        return QStringLiteral("screen");
    case Kind::other:
        return QStringLiteral("other");
    case Kind::left:
        return QStringLiteral("left");
    }
    return QStringLiteral("other");
}

// Text that is not recognised becomes `other`, so writing the kind back gives "other" and not the
// text that came in.
AnalyticsPathNode::Kind AnalyticsPathNode::kindFromRaw(const QString &raw)
{
    if (raw == QLatin1String("event"))
        return Kind::event;
    if (raw == QLatin1String("screen"))
        return Kind::screen;
    if (raw == QLatin1String("left"))
        return Kind::left;
    return Kind::other;
}

AnalyticsPathNode json::Codec<AnalyticsPathNode>::read(const QJsonValue &v, json::Keys keys)
{
    RawPathNode raw = json::detail::readRecord<RawPathNode>(v, keys);
    AnalyticsPathNode n;
    n.label = std::move(raw.label);
    n.kind = raw.kind.value_or(AnalyticsPathNode::Kind::other);
    n.count = raw.count.value_or(0);
    // A sent figure wins even if it disagrees with the count. Without one, a count of 12.4 gives
    // 12, and a missing count has already become 0, so installs are 0 as well.
    n.installs = raw.installs ? *raw.installs : analyticsReportInstalls(n.count);
    n.share = raw.share;
    n.children = raw.children ? std::move(*raw.children) : QList<AnalyticsPathNode>();
    return n;
}

// Compares whole subtrees, since std::equal comes back to this operator for each pair of children.
// Passing both ends makes lists of different length unequal without reading past the shorter one.
bool operator==(const AnalyticsPathNode &a, const AnalyticsPathNode &b)
{
    return a.label == b.label && a.kind == b.kind && a.count == b.count && a.installs == b.installs && a.share == b.share &&
           std::equal(a.children.cbegin(), a.children.cend(), b.children.cbegin(), b.children.cend());
}

// Covers the same fields as operator==, so that equal nodes hash alike; a field added here must be
// compared there too. The child count at the end helps to tell shapes apart: B with a child C
// gives another sequence than B and C side by side.
size_t qHash(const AnalyticsPathNode &n, size_t seed) noexcept
{
    seed = qHashMulti(seed, n.label, AnalyticsPathNode::rawValue(n.kind), n.count, n.installs);
    seed = funnels_hashing::optional(seed, n.share);
    for (const AnalyticsPathNode &child : n.children)
        seed = qHash(child, seed);
    return qHashMulti(seed, n.children.size());
}

size_t qHash(const AnalyticsPathsReport &r, size_t seed) noexcept
{
    // Whether there is a period is hashed before the period itself, so an absent one also leaves
    // its mark on the seed.
    seed = qHashMulti(seed, r.event, r.ignoredFilters, r.period.has_value());
    if (r.period)
        seed = qHash(*r.period, seed);
    seed = funnels_hashing::count(qHashMulti(seed, r.clamped, r.sampled), r.installs);
    for (const AnalyticsPathNode &node : r.tree)
        seed = qHash(node, seed);
    return qHashMulti(seed, r.tree.size());
}

// ---- paywalls ----

PaywallRow json::Codec<PaywallRow>::read(const QJsonValue &v, json::Keys keys)
{
    RawPaywallRow raw = json::detail::readRecord<RawPaywallRow>(v, keys);
    PaywallRow r;
    r.paywall = std::move(raw.paywall);
    r.count = raw.count.value_or(0);
    r.installs = raw.installs ? *raw.installs : analyticsReportInstalls(r.count);
    // Left unset when missing, unlike the trials, paid, refunds and revenue below, where missing
    // and 0 become the same.
    r.views = raw.views;
    r.trials = raw.trials.value_or(0);
    r.paid = raw.paid.value_or(0);
    r.refunds = raw.refunds.value_or(0);
    r.revenueUsdCents = raw.revenueUsdCents.value_or(0);
    r.trialRate = raw.trialRate;
    r.paidRate = raw.paidRate;
    return r;
}

size_t qHash(const PaywallTotals &t, size_t seed) noexcept
{
    seed = qHashMulti(seed, t.count, t.installs, t.paywallViewers, t.trials, t.paid, t.refunds, t.revenueUsdCents);
    return funnels_hashing::optional(funnels_hashing::optional(seed, t.trialRate), t.paidRate);
}

size_t qHash(const PaywallRow &r, size_t seed) noexcept
{
    seed = funnels_hashing::optional(qHashMulti(seed, r.paywall, r.count, r.installs), r.views);
    seed = qHashMulti(seed, r.trials, r.paid, r.refunds, r.revenueUsdCents);
    return funnels_hashing::optional(funnels_hashing::optional(seed, r.trialRate), r.paidRate);
}

size_t qHash(const PaywallViews &v, size_t seed) noexcept
{
    // The window is hashed only when present, and the flag before it marks which case it was.
    seed = qHashMulti(seed, v.window.has_value());
    if (v.window)
        seed = qHash(*v.window, seed);
    return funnels_hashing::optional(qHashMulti(seed, v.complete), v.total);
}

size_t qHash(const RevenueSource &s, size_t seed) noexcept { return qHashMulti(seed, s.source, s.count, s.installs, s.revenueUsdCents); }

QString RevenueIntegrationHealth::rawValue(Status status)
{
    switch (status) {
    case Status::ok:
        return QStringLiteral("ok");
    case Status::error:
        return QStringLiteral("error");
    // Leaves the switch to share the final return with values outside the enum.
    case Status::waiting:
        break;
    }
    return QStringLiteral("waiting");
}

// Any status text other than "ok" and "error" reads as waiting, so an unknown one is never
// reported as a failure.
RevenueIntegrationHealth::Status RevenueIntegrationHealth::statusFromRaw(const QString &raw)
{
    if (raw == QLatin1String("ok"))
        return Status::ok;
    if (raw == QLatin1String("error"))
        return Status::error;
    return Status::waiting;
}

size_t qHash(const RevenueIntegrationHealth &h, size_t seed) noexcept
{
    seed = funnels_hashing::optional(qHashMulti(seed, h.provider, RevenueIntegrationHealth::rawValue(h.status)), h.lastReceivedAt);
    seed = qHashMulti(seed, h.eventsReceived, h.unmatchedEvents);
    return funnels_hashing::optional(funnels_hashing::optional(seed, h.lastError), h.lastErrorAt);
}

// Revenue sources whose name matches no integration's provider, in report order. Only the name
// counts: an integration that is waiting or in error still makes its source connected. With no
// integrations, every source but "client" is returned.
QList<RevenueSource> PaywallReport::disconnectedSources() const
{
    QList<RevenueSource> out;
    for (const RevenueSource &s : revenueSources) {
        if (s.source == QLatin1String("client"))
            continue;
        const bool connected = std::any_of(integrations.cbegin(), integrations.cend(),
                                           [&](const RevenueIntegrationHealth &h) { return h.provider == s.source; });
        if (!connected)
            out.append(s);
    }
    return out;
}

// An error status alone is not enough: without a lastError the integration is left out, so callers
// can read lastError of each result.
QList<RevenueIntegrationHealth> PaywallReport::failingIntegrations() const
{
    QList<RevenueIntegrationHealth> out;
    for (const RevenueIntegrationHealth &h : integrations)
        if (h.status == RevenueIntegrationHealth::Status::error && h.lastError)
            out.append(h);
    return out;
}

// The status plays no part here, so one integration can be in this list and among the failing
// ones.
QList<RevenueIntegrationHealth> PaywallReport::unmatchedIntegrations() const
{
    QList<RevenueIntegrationHealth> out;
    for (const RevenueIntegrationHealth &h : integrations)
        if (h.unmatchedEvents > 0)
            out.append(h);
    return out;
}

size_t qHash(const PaywallReport &r, size_t seed) noexcept
{
    seed = qHash(r.totals, qHashMulti(funnels_hashing::echo(seed, r.filters), r.sampled));
    for (const PaywallRow &row : r.paywalls)
        seed = qHash(row, seed);
    // Read from the inside out: the number of paywalls, the views, then the trial and the paid
    // figure. Changing the nesting changes the hash.
    seed = funnels_hashing::windowFigure(funnels_hashing::windowFigure(qHash(r.views, qHashMulti(seed, r.paywalls.size())), r.withinWindow.trial), r.withinWindow.paid);
    for (const RevenueSource &s : r.revenueSources)
        seed = qHash(s, seed);
    for (const RevenueIntegrationHealth &h : r.integrations)
        seed = qHash(h, seed);
    return qHashMulti(seed, r.revenueSources.size(), r.integrations.size());
}

// ---- retention ----

const QList<RetentionDay> &allRetentionDays()
{
    // Both retentionDayFromRaw and the cohort hash walk this list. A day added to the enum but not
    // here would be dropped when averages are read and ignored by the hash, with no compiler
    // warning. The list is built on first use and lives until the program ends, so the reference
    // stays valid.
    static const QList<RetentionDay> all = {RetentionDay::d1, RetentionDay::d3, RetentionDay::d7, RetentionDay::d14, RetentionDay::d30};
    return all;
}

QString rawValue(RetentionDay day)
{
    switch (day) {
    case RetentionDay::d1:
        return QStringLiteral("d1");
    case RetentionDay::d3:
        return QStringLiteral("d3");
    case RetentionDay::d7:
        return QStringLiteral("d7");
    case RetentionDay::d14:
        return QStringLiteral("d14");
    case RetentionDay::d30:
        return QStringLiteral("d30");
    }
    return QStringLiteral("d1");
}

// Searches by rawValue, so the two directions cannot drift apart. The match is exact: "D7" or "d2"
// gives nullopt.
std::optional<RetentionDay> retentionDayFromRaw(const QString &raw)
{
    for (RetentionDay d : allRetentionDays())
        if (rawValue(d) == raw)
            return d;
    return std::nullopt;
}

// Returns a reference into the cohort, which must outlive it. A value outside the enum falls back
// to d1.
const std::optional<double> &RetentionCohort::rate(RetentionDay day) const
{
    switch (day) {
    case RetentionDay::d1:
        return d1;
    case RetentionDay::d3:
        return d3;
    case RetentionDay::d7:
        return d7;
    case RetentionDay::d14:
        return d14;
    case RetentionDay::d30:
        return d30;
    }
    return d1;
}

RetentionCohort json::Codec<RetentionCohort>::read(const QJsonValue &v, json::Keys keys)
{
    RawRetentionCohort raw = json::detail::readRecord<RawRetentionCohort>(v, keys);
    RetentionCohort c;
    c.week = std::move(raw.week);
    c.start = std::move(raw.start);
    c.end = std::move(raw.end);
    c.partial = raw.partial.value_or(false);
    c.count = raw.count.value_or(0);
    // Uses the count after its default, so a cohort with neither figure has 0 installs.
    c.installs = raw.installs ? *raw.installs : analyticsReportInstalls(c.count);
    c.d1 = raw.d1;
    c.d3 = raw.d3;
    c.d7 = raw.d7;
    c.d14 = raw.d14;
    c.d30 = raw.d30;
    return c;
}

size_t qHash(const RetentionCohort &c, size_t seed) noexcept
{
    seed = qHashMulti(seed, c.week, c.start, c.end, c.partial, c.count, c.installs);
    for (RetentionDay d : allRetentionDays())
        seed = funnels_hashing::optional(seed, c.rate(d));
    return seed;
}

RetentionAverage json::Codec<RetentionAverage>::read(const QJsonValue &v, json::Keys keys)
{
    const RawRetentionAverage raw = json::detail::readRecord<RawRetentionAverage>(v, keys);
    RetentionAverage a;
    // Stays unset when not sent, while a missing count becomes 0.
    a.rate = raw.rate;
    a.count = raw.count.value_or(0);
    a.installs = raw.installs ? *raw.installs : analyticsReportInstalls(a.count);
    return a;
}

size_t qHash(const RetentionAverage &a, size_t seed) noexcept { return qHashMulti(funnels_hashing::optional(seed, a.rate), a.count, a.installs); }

RetentionReport json::Codec<RetentionReport>::read(const QJsonValue &v, json::Keys keys)
{
    RawRetentionReport raw = json::detail::readRecord<RawRetentionReport>(v, keys);
    RetentionReport r;
    r.filters = std::move(raw.filters);
    r.start = std::move(raw.start);
    r.returnEvent = std::move(raw.returnEvent);
    r.startUnknown = raw.startUnknown;
    r.returnUnknown = raw.returnUnknown;
    r.sampled = raw.sampled;
    r.cohorts = std::move(raw.cohorts);
    // Turns the text keys into days and drops the unknown ones: of "d7" and "d60", only "d7" is
    // kept.
    for (auto it = raw.average.cbegin(); it != raw.average.cend(); ++it)
        if (const std::optional<RetentionDay> day = retentionDayFromRaw(it.key()))
            r.averages.insert(*day, it.value());
    return r;
}

// The reverse of read, through the same Raw record. Averages dropped on reading are not in the
// model and so are not written back.
QJsonValue json::Codec<RetentionReport>::write(const RetentionReport &v, json::Keys keys)
{
    RawRetentionReport raw;
    raw.filters = v.filters;
    raw.start = v.start;
    raw.returnEvent = v.returnEvent;
    raw.startUnknown = v.startUnknown;
    raw.returnUnknown = v.returnUnknown;
    raw.sampled = v.sampled;
    raw.cohorts = v.cohorts;
    for (auto it = v.averages.cbegin(); it != v.averages.cend(); ++it)
        raw.average.insert(rawValue(it.key()), it.value());
    return json::detail::writeRecord(raw, keys);
}

size_t qHash(const RetentionReport &r, size_t seed) noexcept
{
    seed = funnels_hashing::echo(seed, r.filters);
    seed = funnels_hashing::optional(funnels_hashing::optional(seed, r.start), r.returnEvent);
    seed = qHashMulti(seed, r.startUnknown, r.returnUnknown, r.sampled);
    for (const RetentionCohort &c : r.cohorts)
        seed = qHash(c, seed);
    seed = qHashMulti(seed, r.cohorts.size());
    // The day goes into the seed before its average, so the same figures under another day are
    // hashed differently.
    for (auto it = r.averages.cbegin(); it != r.averages.cend(); ++it)
        seed = qHash(it.value(), qHash(it.key(), seed));
    return qHashMulti(seed, r.averages.size());
}

QM_JSON_INSTANTIATE(AnalyticsPathsReport)
QM_JSON_INSTANTIATE(PaywallReport)
QM_JSON_INSTANTIATE(RetentionReport)
