/*
 * Defines plain value structs that move between JSON, the pages and the saved-view cards. In most
 * of them a jsonFields() tuple pairs a key with a member, and the shared record writers work from
 * that list; records that need special reading get a json::Codec specialization whose read is
 * defined elsewhere. The nested records come first and PaywallReport, AnalyticsPathsReport and
 * RetentionReport are built from them. Equality covers the members of a record, so hashes have to
 * agree with it: the pages compare hashes to decide whether to redraw.
 */
#pragma once
// The records of the paths, revenue and retention reports: what installs did after a starting
// event (a tree of nodes), what the paywalls earn with the health of the revenue sources, and
// how many installs of each install week came back.
//
// Answers arrive through the analytics mode of the JSON coding (json::Keys::analytics); saved
// copies are written and read with the field names (json::Keys::plain). The overview's saved-view
// cards carry the paths and retention reports and compare and hash them.
//
// A count that stands in for a missing whole number of installs must round into a signed 64-bit
// integer: a count that is not finite or beyond that range fails the decode.
#include "analytics/data/AnalyticsModels.h"
#include "service/Json.h"

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The installs of a count that came without them: the count rounded, halves away from zero.
// Throws json::DecodeError for a count that is not finite or does not fit 64 bits.
qint64 analyticsReportInstalls(double count);


// ---- paths --------------------------------------------------------------------------------------

struct AnalyticsPathNode {
    // Event and screen nodes can be opened; `other` and `left` never are.
    enum class Kind { event, screen, other, left };
    // Gives the text used both in key() and, through the overload below the struct, for JSON.
    // Changing a word changes the identity of nodes and the form of saved copies.
    static QString rawValue(Kind kind);
    // Any unknown text reads as `other`.
    static Kind kindFromRaw(const QString &raw);
    // Lists the two openable kinds by name, so a kind added to the enum later counts as closed
    // until it is added here.
    static bool isOpenable(Kind kind) { return kind == Kind::event || kind == Kind::screen; }

    QString label;
    // The default matches what kindFromRaw gives for unknown text, so a node whose kind was never
    // set cannot be opened either.
    Kind kind = Kind::other;
    double count = 0;
    // Whole number kept beside the fractional count. When it has to be derived, a count of 2.5
    // becomes 3 and 2.4 becomes 2.
    qint64 installs = 0;
    // Empty means no share was given, which is not the same as a share of 0, and the two compare
    // as different.
    std::optional<double> share;
    // A node holds its subtree by value, so copying a node copies the meaning of the whole branch
    // and there are no parent links to keep in step. Comparing, hashing and writing all recurse
    // through this list.
    QList<AnalyticsPathNode> children;

    // "<kind>:<label>", the node's identity in the diagram.
    QString key() const { return rawValue(kind) + QLatin1Char(':') + label; }

    // Floating-point fields compare by value; children element by element.
    friend bool operator==(const AnalyticsPathNode &a, const AnalyticsPathNode &b);
    // The writers see only what is listed here. A new member left out would still need to count in
    // operator==, and a saved copy read back would then differ from the report it was made from.
    static auto jsonFields()
    {
        using T = AnalyticsPathNode;
        return std::make_tuple(json::field("label", &T::label), json::field("kind", &T::kind), json::field("count", &T::count),
                               json::field("installs", &T::installs), json::field("share", &T::share),
                               json::field("children", &T::children));
    }
};
// Nodes that compare equal must hash equal. Because doubles compare by value, 0.0 and -0.0 have to
// give the same hash.
size_t qHash(const AnalyticsPathNode &n, size_t seed = 0) noexcept;

// Lets generic code call rawValue(kind) without naming the struct; argument-dependent lookup finds
// it through the enum's type.
inline QString rawValue(AnalyticsPathNode::Kind kind) { return AnalyticsPathNode::rawValue(kind); }
template <>
struct json::Codec<AnalyticsPathNode::Kind> : json::NamedEnum<AnalyticsPathNode::Kind, &AnalyticsPathNode::kindFromRaw> {};
// C++ wants this specialization declared before anything instantiates the codec for the type, so
// it stands ahead of AnalyticsPathsReport, whose tree is a list of nodes.
template <>
struct json::Codec<AnalyticsPathNode> {
    // Only reading is special; write and writeText go through the generic field list. What they
    // produce with the plain keys must stay readable here, or saved cards stop loading.
    static AnalyticsPathNode read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const AnalyticsPathNode &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsPathNode &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};

// Holds the starting event and the tree of what followed it. The paths tab reads the flags and the
// period for its header and passes the whole record to the diagram.
struct AnalyticsPathsReport {
    QString event;
    QStringList ignoredFilters;
    // The paths tab shows a period chip only when this is set.
    std::optional<AnalyticsDateRange> period;
    // Passed to the period chip, and also part of the tab's chip key, so a change of this flag
    // alone makes a new chip.
    bool clamped = false;
    bool sampled = false;
    AnalyticsCount installs;
    QList<AnalyticsPathNode> tree;

    // Compares the members in declaration order and stops at the first difference, so the tree,
    // the costly one, is compared last.
    friend bool operator==(const AnalyticsPathsReport &, const AnalyticsPathsReport &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsPathsReport;
        // The event and the period carry no json::orDefault mark, unlike the other fields. Keep
        // that difference in mind when adding a key that older saved copies do not have.
        return std::make_tuple(json::field("event", &T::event), json::field("ignoredFilters", &T::ignoredFilters, json::orDefault),
                               json::field("period", &T::period), json::field("clamped", &T::clamped, json::orDefault),
                               json::field("sampled", &T::sampled, json::orDefault),
                               json::field("installs", &T::installs, json::orDefault), json::field("tree", &T::tree, json::orDefault));
    }
};
size_t qHash(const AnalyticsPathsReport &r, size_t seed = 0) noexcept;

// ---- paywalls and revenue -----------------------------------------------------------------------

struct PaywallTotals {
    double count = 0;
    // A value of 0 here makes the revenue view show its empty note in place of the headline and
    // the table, whatever the other totals hold.
    qint64 installs = 0;
    double paywallViewers = 0;
    double trials = 0;
    double paid = 0;
    double refunds = 0;
    double revenueUsdCents = 0;
    // The two rates are optional so that "no rate" stays apart from a rate of 0.
    std::optional<double> trialRate;
    std::optional<double> paidRate;
    friend bool operator==(const PaywallTotals &, const PaywallTotals &) = default;
    static auto jsonFields()
    {
        using T = PaywallTotals;
        return std::make_tuple(json::field("count", &T::count), json::field("installs", &T::installs),
                               json::field("paywallViewers", &T::paywallViewers), json::field("trials", &T::trials),
                               json::field("paid", &T::paid), json::field("refunds", &T::refunds),
                               json::field("revenueUsdCents", &T::revenueUsdCents), json::field("trialRate", &T::trialRate),
                               json::field("paidRate", &T::paidRate));
    }
};
size_t qHash(const PaywallTotals &t, size_t seed = 0) noexcept;

struct PaywallRow {
    QString paywall;
    double count = 0;
    qint64 installs = 0;
    // Optional for a single paywall, while the trial, paid and refund counts are plain numbers
    // that start at 0: missing views must not read as zero views.
    std::optional<double> views;
    double trials = 0;
    double paid = 0;
    double refunds = 0;
    double revenueUsdCents = 0;
    std::optional<double> trialRate;
    std::optional<double> paidRate;
    friend bool operator==(const PaywallRow &, const PaywallRow &) = default;
    static auto jsonFields()
    {
        using T = PaywallRow;
        return std::make_tuple(json::field("paywall", &T::paywall), json::field("count", &T::count), json::field("installs", &T::installs),
                               json::field("views", &T::views), json::field("trials", &T::trials), json::field("paid", &T::paid),
                               json::field("refunds", &T::refunds), json::field("revenueUsdCents", &T::revenueUsdCents),
                               json::field("trialRate", &T::trialRate), json::field("paidRate", &T::paidRate));
    }
};
size_t qHash(const PaywallRow &r, size_t seed = 0) noexcept;
template <>
struct json::Codec<PaywallRow> {
    // Reading is written by hand while writing follows jsonFields(), so a renamed key has to be
    // changed in both places.
    static PaywallRow read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const PaywallRow &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const PaywallRow &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};

struct PaywallViews {
    std::optional<AnalyticsDateRange> window;
    // Starts as true, so a default-made record describes a complete period with no total rather
    // than a partial one.
    bool complete = true;
    std::optional<double> total;
    friend bool operator==(const PaywallViews &, const PaywallViews &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("window", &PaywallViews::window), json::field("complete", &PaywallViews::complete),
                               json::field("total", &PaywallViews::total));
    }
};
size_t qHash(const PaywallViews &v, size_t seed = 0) noexcept;

struct PaywallWindows {
    AnalyticsWindowFigure trial;
    AnalyticsWindowFigure paid;
    friend bool operator==(const PaywallWindows &, const PaywallWindows &) = default;
    static auto jsonFields() { return std::make_tuple(json::field("trial", &PaywallWindows::trial), json::field("paid", &PaywallWindows::paid)); }
};

struct RevenueSource {
    QString source;  // "client" for purchases the app reported itself, else the provider
    double count = 0;
    qint64 installs = 0;
    double revenueUsdCents = 0;
    friend bool operator==(const RevenueSource &, const RevenueSource &) = default;
    static auto jsonFields()
    {
        using T = RevenueSource;
        return std::make_tuple(json::field("source", &T::source), json::field("count", &T::count), json::field("installs", &T::installs),
                               json::field("revenueUsdCents", &T::revenueUsdCents));
    }
};
size_t qHash(const RevenueSource &s, size_t seed = 0) noexcept;

struct RevenueIntegrationHealth {
    // Declares waiting first, and it serves as both the default and the fallback for unknown text,
    // so an unfamiliar status does not turn into an error.
    enum class Status { waiting, ok, error };
    static QString rawValue(Status status);
    // "ok" and "error" read as themselves; any other text as `waiting`.
    static Status statusFromRaw(const QString &raw);

    QString provider{};
    Status status = Status::waiting;
    // Times stay as the text that arrived; a reader that needs a moment in time has to parse it
    // and cope with text that does not parse.
    std::optional<QString> lastReceivedAt{};
    qint64 eventsReceived = 0;
    qint64 unmatchedEvents = 0;
    // Optional apart from the status, because failingIntegrations() asks for both a failing state
    // and an error text.
    std::optional<QString> lastError{};
    std::optional<QString> lastErrorAt{};
    friend bool operator==(const RevenueIntegrationHealth &, const RevenueIntegrationHealth &) = default;
    static auto jsonFields()
    {
        using T = RevenueIntegrationHealth;
        return std::make_tuple(json::field("provider", &T::provider), json::field("status", &T::status),
                               json::field("lastReceivedAt", &T::lastReceivedAt), json::field("eventsReceived", &T::eventsReceived),
                               json::field("unmatchedEvents", &T::unmatchedEvents), json::field("lastError", &T::lastError),
                               json::field("lastErrorAt", &T::lastErrorAt));
    }
};
size_t qHash(const RevenueIntegrationHealth &h, size_t seed = 0) noexcept;
inline QString rawValue(RevenueIntegrationHealth::Status status) { return RevenueIntegrationHealth::rawValue(status); }
template <>
struct json::Codec<RevenueIntegrationHealth::Status>
    : json::NamedEnum<RevenueIntegrationHealth::Status, &RevenueIntegrationHealth::statusFromRaw> {};

// Combines the earnings with the state of their sources. RevenueSource::source and
// RevenueIntegrationHealth::provider are the two names that tie the lists together when looking
// for disconnected providers.
struct PaywallReport {
    AnalyticsFiltersEcho filters;
    bool sampled = false;
    PaywallTotals totals;
    QList<PaywallRow> paywalls;
    PaywallViews views;
    PaywallWindows withinWindow;
    QList<RevenueSource> revenueSources;
    QList<RevenueIntegrationHealth> integrations;

    // Providers that reported revenue before and are no longer connected ("client" never is).
    QList<RevenueSource> disconnectedSources() const;
    // Integrations failing with a last error.
    QList<RevenueIntegrationHealth> failingIntegrations() const;
    // Integrations with received events not yet linked to an install.
    QList<RevenueIntegrationHealth> unmatchedIntegrations() const;

    friend bool operator==(const PaywallReport &, const PaywallReport &) = default;
    static auto jsonFields()
    {
        using T = PaywallReport;
        // Only filters and withinWindow lack the json::orDefault mark here; the totals, the lists
        // and the views carry it.
        return std::make_tuple(json::field("filters", &T::filters), json::field("sampled", &T::sampled, json::orDefault),
                               json::field("totals", &T::totals, json::orDefault),
                               json::field("paywalls", &T::paywalls, json::orDefault),
                               json::field("views", &T::views, json::orDefault), json::field("withinWindow", &T::withinWindow),
                               json::field("revenueSources", &T::revenueSources, json::orDefault),
                               json::field("integrations", &T::integrations, json::orDefault));
    }
};
size_t qHash(const PaywallReport &r, size_t seed = 0) noexcept;

// ---- retention ----------------------------------------------------------------------------------

enum class RetentionDay { d1, d3, d7, d14, d30 };
// Hands out a reference, so the list behind it has to outlive the callers, and they must not
// expect a copy of their own.
const QList<RetentionDay> &allRetentionDays();
QString rawValue(RetentionDay day);
// Unknown text gives no day at all, unlike the path kinds and integration states, which have a
// fallback value.
std::optional<RetentionDay> retentionDayFromRaw(const QString &raw);
// Hashes the day's text and not its enum number, so reordering the enumerators leaves the hash as
// it is.
inline size_t qHash(RetentionDay day, size_t seed = 0) noexcept { return qHash(rawValue(day), seed); }

struct RetentionCohort {
    QString week;
    QString start;
    QString end;
    bool partial = false;
    double count = 0;
    qint64 installs = 0;
    // An empty rate means there is no figure for that day, while 0 says that nobody came back.
    // Each day needs its own member because jsonFields() binds a key to a member.
    std::optional<double> d1, d3, d7, d14, d30;

    // Returns a reference into this cohort, so it must not be kept beyond the cohort's life or
    // taken from a temporary.
    const std::optional<double> &rate(RetentionDay day) const;

    friend bool operator==(const RetentionCohort &, const RetentionCohort &) = default;
    static auto jsonFields()
    {
        using T = RetentionCohort;
        return std::make_tuple(json::field("week", &T::week), json::field("start", &T::start), json::field("end", &T::end),
                               json::field("partial", &T::partial), json::field("count", &T::count), json::field("installs", &T::installs),
                               json::field("d1", &T::d1), json::field("d3", &T::d3), json::field("d7", &T::d7),
                               json::field("d14", &T::d14), json::field("d30", &T::d30));
    }
};
size_t qHash(const RetentionCohort &c, size_t seed = 0) noexcept;
template <>
struct json::Codec<RetentionCohort> {
    static RetentionCohort read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const RetentionCohort &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const RetentionCohort &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};

struct RetentionAverage {
    // Empty when there is no average, which callers must keep apart from an average of 0.
    std::optional<double> rate;
    double count = 0;
    qint64 installs = 0;
    friend bool operator==(const RetentionAverage &, const RetentionAverage &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("rate", &RetentionAverage::rate), json::field("count", &RetentionAverage::count),
                               json::field("installs", &RetentionAverage::installs));
    }
};
size_t qHash(const RetentionAverage &a, size_t seed = 0) noexcept;
template <>
struct json::Codec<RetentionAverage> {
    static RetentionAverage read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const RetentionAverage &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const RetentionAverage &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};

// Has no jsonFields(): its codec reads and writes by hand. A new member joins operator== by itself
// but must be added to the codec's read and write and to the hash.
struct RetentionReport {
    AnalyticsFiltersEcho filters;
    std::optional<QString> start;        // none: the first open
    // Cannot be called after its key, since return is a C++ keyword.
    std::optional<QString> returnEvent;  // key "return"; none: any event
    bool startUnknown = false;
    bool returnUnknown = false;
    bool sampled = false;
    QList<RetentionCohort> cohorts;
    // QMap sorts by the enum's order, so walking it goes from d1 to d30 and skips days that have
    // no entry.
    QMap<RetentionDay, RetentionAverage> averages;  // key "average"; a bad value reads as empty

    friend bool operator==(const RetentionReport &, const RetentionReport &) = default;
};
size_t qHash(const RetentionReport &r, size_t seed = 0) noexcept;
template <>
struct json::Codec<RetentionReport> {
    static RetentionReport read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const RetentionReport &v, json::Keys keys);
};

// Names the three top-level reports only; the smaller records are reached as their members. It
// follows the codec specializations, which must be declared before any use that would instantiate
// them.
QM_JSON_EXTERN(AnalyticsPathsReport)
QM_JSON_EXTERN(PaywallReport)
QM_JSON_EXTERN(RetentionReport)
