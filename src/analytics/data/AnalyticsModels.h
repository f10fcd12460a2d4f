/*
 * Declares plain records whose jsonFields tuples pair each member with a JSON name, which the
 * generic record functions use for writing, and for reading too where a type has no codec of its
 * own. A type gets its own json::Codec when one fixed name and default per member is not enough,
 * as with fallback names, defaults taken from another member or a flattened object. Small records
 * nest into larger ones: counts into window figures, options into experiments, saved views into
 * the views answer. Records compare member by member, and the helpers that adjust one return a new
 * value instead of editing in place.
 */
#pragma once
// The small records that recur inside analytics answers, the filter options of an app, its saved
// views and the records of the analytics home (apps with summaries, apps that could get
// analytics, the answer of turning analytics on).
//
// Answers arrive through the analytics mode of the JSON coding (json::Keys::analytics), except the
// analytics home's two answers, which the backend client's own keys read (json::Keys::wire).
// Saved copies are written and read with the field names (json::Keys::plain).
#include "analytics/data/AnalyticsJSON.h"
#include "service/Json.h"
#include "ui/StorePlatform.h"

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A count rounded to a whole number, halves away from zero (2.5 -> 3, -2.5 -> -3); clamped to
// the 64-bit range.
qint64 analyticsRoundedCount(double count);

// ---- shared report parts ----------------------------------------------------------------------

struct AnalyticsAppHeader {
    qint64 id = 0;
    QString name;
    std::optional<QString> iconUrl;
    StorePlatform platform = StorePlatform::ios;
    QString storeId;
    std::optional<QString> enabledAt;
    std::optional<QString> lastReceivedAt;
    // received and lastReceivedAt tell one fact twice. withLastReceivedAt sets both; assigning
    // lastReceivedAt alone leaves this flag as it was.
    bool received = false;
    bool accepting = true;
    bool suspended = false;
    double sampleRate = 1.0;

    // A copy with `lastReceivedAt` replaced and `received` set to whether it is present.
    AnalyticsAppHeader withLastReceivedAt(std::optional<QString> instant) const;

    // The comparison takes in every member, the sample rate exactly, so a newly added member
    // counts at once; jsonFields and the hash have to be extended separately.
    friend bool operator==(const AnalyticsAppHeader &, const AnalyticsAppHeader &) = default;
    static auto jsonFields()
    {
        using H = AnalyticsAppHeader;
        // These are the names written out. This type's codec has a read of its own, so a renamed
        // or added member must be changed there too, or a written copy would lose it on the way
        // back.
        return std::make_tuple(json::field("id", &H::id), json::field("name", &H::name), json::field("platform", &H::platform),
                               json::field("storeId", &H::storeId), json::field("received", &H::received),
                               json::field("accepting", &H::accepting), json::field("suspended", &H::suspended),
                               json::field("sampleRate", &H::sampleRate), json::field("iconUrl", &H::iconUrl),
                               json::field("enabledAt", &H::enabledAt), json::field("lastReceivedAt", &H::lastReceivedAt));
    }
};
// Equal headers must hash alike, so this may use only members that operator== compares; leaving
// one out costs no more than extra collisions.
size_t qHash(const AnalyticsAppHeader &h, size_t seed = 0) noexcept;

// Header fields have defaults (platform ios, storeId "", received from lastReceivedAt, ...).
template <>
struct json::Codec<AnalyticsAppHeader> {
    // A field tuple gives each member a fixed default, but received needs lastReceivedAt to find
    // its own, hence a read apart from the generic one.
    static AnalyticsAppHeader read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const AnalyticsAppHeader &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsAppHeader &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};
// This has to follow the specialisation: C++ requires a codec specialisation to be declared before
// anything instantiates the template for that type.
QM_JSON_EXTERN(AnalyticsAppHeader)

struct AnalyticsHeaderResponse {
    AnalyticsAppHeader app;
    bool enabled = false;
    bool holdsData = false;
    friend bool operator==(const AnalyticsHeaderResponse &, const AnalyticsHeaderResponse &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("app", &AnalyticsHeaderResponse::app), json::field("enabled", &AnalyticsHeaderResponse::enabled),
                               json::field("holdsData", &AnalyticsHeaderResponse::holdsData));
    }
};

// Both ends are texts taken as they come; nothing here checks their format or order.
struct AnalyticsDateRange {
    QString from;
    QString to;
    friend bool operator==(const AnalyticsDateRange &, const AnalyticsDateRange &) = default;
    static auto jsonFields() { return std::make_tuple(json::field("from", &AnalyticsDateRange::from), json::field("to", &AnalyticsDateRange::to)); }
};
inline size_t qHash(const AnalyticsDateRange &r, size_t seed = 0) noexcept { return qHashMulti(seed, r.from, r.to); }

// Lists the nine filter members once for both filter structs, which must declare them under these
// names. The extra arguments go to every field: T alone yields json::field("version",
// &T::version), while T with json::lenient adds that as a third argument. The ## before
// __VA_ARGS__ drops the comma when no extra argument is given, a widespread compiler extension.
#define QM_ANALYTICS_FILTER_FIELDS(T, ...)                                                                                       \
    json::field("version", &T::version, ##__VA_ARGS__), json::field("platform", &T::platform, ##__VA_ARGS__),                   \
        json::field("country", &T::country, ##__VA_ARGS__), json::field("experiment", &T::experiment, ##__VA_ARGS__),           \
        json::field("variant", &T::variant, ##__VA_ARGS__), json::field("uprop", &T::uprop, ##__VA_ARGS__),                     \
        json::field("uval", &T::uval, ##__VA_ARGS__), json::field("did", &T::did, ##__VA_ARGS__),                               \
        json::field("didnt", &T::didnt, ##__VA_ARGS__)

// Holds the same nine filters as AnalyticsViewFilters plus the two ends of the period. Its fields
// carry no json::lenient, so the forgiving reading of saved filters does not apply here.
struct AnalyticsFiltersEcho {
    QString from;
    QString to;
    std::optional<QString> version, platform, country, experiment, variant, uprop, uval, did, didnt;
    friend bool operator==(const AnalyticsFiltersEcho &, const AnalyticsFiltersEcho &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsFiltersEcho;
        return std::make_tuple(json::field("from", &T::from), json::field("to", &T::to), QM_ANALYTICS_FILTER_FIELDS(T));
    }
};

// The filters saved with a view. Reading never fails: anything but an object gives no filters,
// and a member that is not a string is left out.
struct AnalyticsViewFilters {
    std::optional<QString> version, platform, country, experiment, variant, uprop, uval, did, didnt;
    // The nine filters of a report query; every other item (the period's) is left out.
    static AnalyticsViewFilters fromQuery(const QMap<QString, QString> &query);
    friend bool operator==(const AnalyticsViewFilters &, const AnalyticsViewFilters &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsViewFilters;
        // json::lenient works on single members: {"platform": "ios", "country": 5} keeps platform
        // and leaves country empty rather than failing the whole view.
        return std::make_tuple(QM_ANALYTICS_FILTER_FIELDS(T, json::lenient));
    }
};
size_t qHash(const AnalyticsViewFilters &f, size_t seed = 0) noexcept;
template <>
struct json::Codec<AnalyticsViewFilters> {
    static AnalyticsViewFilters read(const QJsonValue &v, json::Keys keys)
    {
        // readRecord gets objects only. Null, an array or a text gives nine empty filters instead
        // of an error, so the saved view around them still loads.
        return v.isObject() ? json::detail::readRecord<AnalyticsViewFilters>(v, keys) : AnalyticsViewFilters{};
    }
    static QJsonValue write(const AnalyticsViewFilters &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsViewFilters &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
    // Stands in when the member itself is absent, as in a saved view without "filters", and gives
    // the same nine empty filters as a non-object.
    static AnalyticsViewFilters missing() { return {}; }
};
QM_JSON_EXTERN(AnalyticsViewFilters)

// A count (scaled up when sampled) and the distinct installs behind it.
struct AnalyticsCount {
    // A double because a scaled count need not be whole. analyticsRoundedCount turns it into a
    // whole number, 23.5 into 24 for example; installs is whole from the start.
    double count = 0;
    qint64 installs = 0;
    friend bool operator==(const AnalyticsCount &, const AnalyticsCount &) = default;
    static auto jsonFields() { return std::make_tuple(json::field("count", &AnalyticsCount::count), json::field("installs", &AnalyticsCount::installs)); }
};
template <>
struct json::Codec<AnalyticsCount> {
    static AnalyticsCount read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const AnalyticsCount &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsCount &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};
QM_JSON_EXTERN(AnalyticsCount)

struct AnalyticsWindowFigure {
    qint64 days = 0;
    AnalyticsCount eligible;
    double count = 0;
    qint64 installs = 0;
    // Taken from the JSON as it stands, not worked out from the counts here. Empty means there is
    // no rate, which is not the same as a rate of 0.
    std::optional<double> rate;
    friend bool operator==(const AnalyticsWindowFigure &, const AnalyticsWindowFigure &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsWindowFigure;
        return std::make_tuple(json::field("days", &T::days), json::field("eligible", &T::eligible), json::field("count", &T::count),
                               json::field("installs", &T::installs), json::field("rate", &T::rate));
    }
};

enum class AnalyticsStageKind { install, start, step, complete, paywall, trial, paid };
const QList<AnalyticsStageKind> &allAnalyticsStageKinds();
QString rawValue(AnalyticsStageKind kind);
// Empty for a name it does not know. The codec below replaces that with step, so after reading, an
// unknown stage and a real step look the same; code that must tell them apart has to call this on
// the raw text.
std::optional<AnalyticsStageKind> analyticsStageKindFromRaw(const QString &raw);
bool isMonetization(AnalyticsStageKind kind);
// An unknown name reads as `step`.
template <>
struct json::Codec<AnalyticsStageKind> : json::NamedEnum<AnalyticsStageKind, &analyticsStageKindFromRaw, AnalyticsStageKind::step> {};

struct AnalyticsDailyEvents {
    QString date;
    double events = 0;
    friend bool operator==(const AnalyticsDailyEvents &, const AnalyticsDailyEvents &) = default;
    static auto jsonFields() { return std::make_tuple(json::field("date", &AnalyticsDailyEvents::date), json::field("events", &AnalyticsDailyEvents::events)); }
};

struct AnalyticsDeletedResponse {
    bool deleted = false;
    friend bool operator==(const AnalyticsDeletedResponse &, const AnalyticsDeletedResponse &) = default;
    static auto jsonFields() { return std::make_tuple(json::field("deleted", &AnalyticsDeletedResponse::deleted)); }
};

// ---- filter options -----------------------------------------------------------------------------

struct AnalyticsFilterOption {
    QString value;
    // ensuringSelected adds an entry with both numbers 0, so a zero here can mean a chosen value
    // that the list did not carry rather than a counted zero.
    double count = 0;
    qint64 installs = 0;
    friend bool operator==(const AnalyticsFilterOption &, const AnalyticsFilterOption &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("value", &AnalyticsFilterOption::value), json::field("count", &AnalyticsFilterOption::count),
                               json::field("installs", &AnalyticsFilterOption::installs));
    }
    // The list with `selected` put first (count 0, installs 0) when no option carries it.
    static QList<AnalyticsFilterOption> ensuringSelected(const QList<AnalyticsFilterOption> &options, const std::optional<QString> &selected);
};
size_t qHash(const AnalyticsFilterOption &o, size_t seed = 0) noexcept;
template <>
struct json::Codec<AnalyticsFilterOption> {
    static AnalyticsFilterOption read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const AnalyticsFilterOption &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsFilterOption &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};

struct AnalyticsExperimentOption {
    QString experiment;
    QList<AnalyticsFilterOption> variants;
    friend bool operator==(const AnalyticsExperimentOption &, const AnalyticsExperimentOption &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("experiment", &AnalyticsExperimentOption::experiment),
                               json::field("variants", &AnalyticsExperimentOption::variants, json::orDefault));
    }
    // Takes both choices because variants are listed within their experiment: a variant alone does
    // not say which entry it belongs to.
    static QList<AnalyticsExperimentOption> ensuringSelected(const QList<AnalyticsExperimentOption> &experiments,
                                                             const std::optional<QString> &experiment, const std::optional<QString> &variant);
};

struct AnalyticsFilterOptions {
    QList<AnalyticsFilterOption> versions, platforms, countries;
    QList<AnalyticsExperimentOption> experiments;
    friend bool operator==(const AnalyticsFilterOptions &, const AnalyticsFilterOptions &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsFilterOptions;
        // Each list may be missing on its own and then reads as empty, so an answer without
        // experiments still gives its versions, platforms and countries.
        return std::make_tuple(json::field("versions", &T::versions, json::orDefault), json::field("platforms", &T::platforms, json::orDefault),
                               json::field("countries", &T::countries, json::orDefault),
                               json::field("experiments", &T::experiments, json::orDefault));
    }
};

struct AnalyticsSegmentOptions {
    struct UserProp {
        struct Value {
            QString value;
            qint64 installs = 0;
            friend bool operator==(const Value &, const Value &) = default;
            static auto jsonFields() { return std::make_tuple(json::field("value", &Value::value), json::field("installs", &Value::installs)); }
        };
        QString key;
        QList<Value> values;
        friend bool operator==(const UserProp &, const UserProp &) = default;
        static auto jsonFields() { return std::make_tuple(json::field("key", &UserProp::key), json::field("values", &UserProp::values, json::orDefault)); }
        static QList<UserProp> ensuringSelected(const QList<UserProp> &userProps, const std::optional<QString> &uprop, const std::optional<QString> &uval);
    };
    QList<UserProp> userProps;
    QStringList events;
    friend bool operator==(const AnalyticsSegmentOptions &, const AnalyticsSegmentOptions &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("userProps", &AnalyticsSegmentOptions::userProps, json::orDefault),
                               json::field("events", &AnalyticsSegmentOptions::events, json::orDefault));
    }
};

struct AnalyticsOptionsResponse {
    AnalyticsFilterOptions filters;
    AnalyticsSegmentOptions segment;
    std::optional<AnalyticsDateRange> period;
    std::optional<QString> today;
    friend bool operator==(const AnalyticsOptionsResponse &, const AnalyticsOptionsResponse &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsOptionsResponse;
        // Written copies use "filters" and "segment", whichever names the answer had. The codec's
        // read tries those two first, so a copy reads back without the fallback names.
        return std::make_tuple(json::field("filters", &T::filters), json::field("segment", &T::segment), json::field("period", &T::period),
                               json::field("today", &T::today));
    }
};
// "filters", else "filterOptions"; "segment", else "segmentOptions"; each empty when neither.
template <>
struct json::Codec<AnalyticsOptionsResponse> {
    // A field tuple pairs a member with one name, so the choice between two names needs a read of
    // its own; writing stays generic.
    static AnalyticsOptionsResponse read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const AnalyticsOptionsResponse &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsOptionsResponse &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};

// ---- saved views ----------------------------------------------------------------------------------

// "funnel", "trend", "retention", "paths", "activity", or any other text kept as it came.
class AnalyticsViewKind {
public:
    // other covers any text outside the five; the text itself then tells which kind it is, so a
    // switch on known() needs a branch for it.
    enum class Known { funnel, trend, retention, paths, activity, other };
    AnalyticsViewKind() = default;
    static AnalyticsViewKind fromRaw(const QString &raw);
    static AnalyticsViewKind known(Known k);
    Known known() const { return m_known; }
    QString rawValue() const { return m_raw; }
    // For the five known kinds the enum decides alone. For other the texts are compared too;
    // without that, "map" and "notes" would count as the same kind.
    bool operator==(const AnalyticsViewKind &o) const { return m_known == o.m_known && (m_known != Known::other || m_raw == o.m_raw); }

private:
    // A default-built kind is other with no text, not funnel, although funnel is the enum's first
    // value.
    Known m_known = Known::other;
    QString m_raw;
};
// This hash takes in the text for known kinds too, while operator== ignores it there. The two
// agree as long as each known kind has one raw text, so an alias added to fromRaw would have to be
// stored under the usual text.
inline size_t qHash(const AnalyticsViewKind &k, size_t seed = 0) noexcept { return qHashMulti(seed, int(k.known()), k.rawValue()); }
inline QString rawValue(const AnalyticsViewKind &k) { return k.rawValue(); }
// No fallback value is given, unlike for the stage kinds: fromRaw returns a kind for any text, so
// an unfamiliar one keeps its text through reading.
template <>
struct json::Codec<AnalyticsViewKind> : json::NamedEnum<AnalyticsViewKind, &AnalyticsViewKind::fromRaw> {};

struct AnalyticsSavedView {
    qint64 id = 0;
    AnalyticsViewKind kind;
    QString name;
    AnalyticsJSON definition = AnalyticsJSON::object();  // an empty object when missing or null
    AnalyticsViewFilters filters;
    std::optional<qint64> periodDays;
    qint64 defaultDays = 30;  // 30 when missing or null
    // Test for presence, not for the number: a position of 0 is still a pinned view.
    std::optional<qint64> position;  // present exactly when pinned
    friend bool operator==(const AnalyticsSavedView &, const AnalyticsSavedView &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsSavedView;
        // definition and defaultDays need readers because they treat null like a missing key and
        // bring a default of their own, such as 30 where a plain qint64 would start at 0.
        return std::make_tuple(json::field("id", &T::id), json::field("kind", &T::kind), json::field("name", &T::name),
                               json::field("definition", &T::definition, json::reader<AnalyticsJSON>(&readDefinition)),
                               json::field("filters", &T::filters), json::field("periodDays", &T::periodDays),
                               json::field("defaultDays", &T::defaultDays, json::reader<qint64>(&readDefaultDays)),
                               json::field("position", &T::position));
    }
    static AnalyticsJSON readDefinition(const QJsonValue *v, json::Keys keys);
    static qint64 readDefaultDays(const QJsonValue *v, json::Keys keys);
};
size_t qHash(const AnalyticsSavedView &v, size_t seed = 0) noexcept;

struct AnalyticsViewSuggestion {
    AnalyticsViewKind kind;
    QString name;
    AnalyticsJSON definition;
    friend bool operator==(const AnalyticsViewSuggestion &, const AnalyticsViewSuggestion &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("kind", &AnalyticsViewSuggestion::kind), json::field("name", &AnalyticsViewSuggestion::name),
                               json::field("definition", &AnalyticsViewSuggestion::definition,
                                           json::reader<AnalyticsJSON>(&AnalyticsViewSuggestion::readDefinition)));
    }
    // A missing key is an error here, whereas null passes as a value. Sharing the saved view's
    // reader would turn both into an empty object and hide the difference.
    static AnalyticsJSON readDefinition(const QJsonValue *v, json::Keys keys);  // required (null is a value)
};
size_t qHash(const AnalyticsViewSuggestion &s, size_t seed = 0) noexcept;

struct AnalyticsViewsResponse {
    QList<AnalyticsSavedView> views;
    QList<AnalyticsViewSuggestion> suggestions;
    friend bool operator==(const AnalyticsViewsResponse &, const AnalyticsViewsResponse &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("views", &AnalyticsViewsResponse::views, json::orDefault),
                               json::field("suggestions", &AnalyticsViewsResponse::suggestions, json::orDefault));
    }
};
size_t qHash(const AnalyticsViewsResponse &r, size_t seed = 0) noexcept;

struct AnalyticsViewEnvelope {
    AnalyticsSavedView view;
    friend bool operator==(const AnalyticsViewEnvelope &, const AnalyticsViewEnvelope &) = default;
    static auto jsonFields() { return std::make_tuple(json::field("view", &AnalyticsViewEnvelope::view)); }
};
inline size_t qHash(const AnalyticsViewEnvelope &e, size_t seed = 0) noexcept { return qHash(e.view, seed); }

// ---- the analytics home ------------------------------------------------------------------------------

struct AnalyticsAppSummary {
    // Here eligible is a bare number, while AnalyticsWindowFigure holds it as a count with
    // installs; the two shapes share the name and cannot be swapped.
    struct Window {
        qint64 days = 0;
        double eligible = 0;
        friend bool operator==(const Window &, const Window &) = default;
        static auto jsonFields() { return std::make_tuple(json::field("days", &Window::days), json::field("eligible", &Window::eligible)); }
    };
    struct Windows {
        Window trial;
        Window paid;
        friend bool operator==(const Windows &, const Windows &) = default;
        static auto jsonFields() { return std::make_tuple(json::field("trial", &Windows::trial), json::field("paid", &Windows::paid)); }
    };
    qint64 inboxId = 0;
    QString from;
    QString to;
    double count = 0;
    qint64 installs = 0;
    // The three rates are optional one by one: a summary can have a completion rate but no paid
    // rate, and an empty rate is not 0.
    std::optional<double> completionRate;
    std::optional<double> trialRate;
    std::optional<double> paidRate;
    Windows windows;
    bool sampled = false;
    std::optional<QString> lastReceivedAt;
    friend bool operator==(const AnalyticsAppSummary &, const AnalyticsAppSummary &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsAppSummary;
        return std::make_tuple(json::field("inboxId", &T::inboxId), json::field("from", &T::from), json::field("to", &T::to),
                               json::field("count", &T::count), json::field("installs", &T::installs),
                               json::field("completionRate", &T::completionRate), json::field("trialRate", &T::trialRate),
                               json::field("paidRate", &T::paidRate), json::field("windows", &T::windows), json::field("sampled", &T::sampled),
                               json::field("lastReceivedAt", &T::lastReceivedAt));
    }
};

// One app with analytics: the header's keys stand at the entry's own level, beside "summary".
struct AnalyticsIndexApp {
    // There is no jsonFields here, because a tuple would nest the header under a key of its own.
    AnalyticsAppHeader header;
    AnalyticsAppSummary summary;
    friend bool operator==(const AnalyticsIndexApp &, const AnalyticsIndexApp &) = default;
};
template <>
struct json::Codec<AnalyticsIndexApp> {
    static AnalyticsIndexApp read(const QJsonValue &v, json::Keys keys);
    // read and write are both specific to this type and must agree on the flat shape, with the
    // header's keys and "summary" in one object. A new header key must therefore not be called
    // "summary".
    static QJsonValue write(const AnalyticsIndexApp &v, json::Keys keys);
};

struct AnalyticsAvailableApp {
    // The identity of an entry: inboxId may be empty, so removingAvailable goes by this number.
    qint64 trackedAppId = 0;
    QString name;
    std::optional<QString> iconUrl;
    StorePlatform platform = StorePlatform::ios;
    std::optional<qint64> inboxId;
    bool keptData = false;
    friend bool operator==(const AnalyticsAvailableApp &, const AnalyticsAvailableApp &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsAvailableApp;
        return std::make_tuple(json::field("trackedAppId", &T::trackedAppId), json::field("name", &T::name), json::field("iconUrl", &T::iconUrl),
                               json::field("platform", &T::platform, json::reader<StorePlatform>(&readPlatform)),
                               json::field("inboxId", &T::inboxId), json::field("keptData", &T::keptData, json::orDefault));
    }
    static StorePlatform readPlatform(const QJsonValue *v, json::Keys keys);  // ios when missing or null
};

struct AnalyticsIndexResponse {
    QList<AnalyticsIndexApp> apps;
    QList<AnalyticsAvailableApp> available;
    // Can be larger than available.size(), since the list may hold only the pages loaded so far.
    qint64 availableTotal = 0;  // the number of `available` entries when missing
    // Optional because 0 would be an offset like any other; test for presence before asking for a
    // further page.
    std::optional<qint64> availableNextOffset;
    QList<AnalyticsAvailableApp> recent;
    friend bool operator==(const AnalyticsIndexResponse &, const AnalyticsIndexResponse &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsIndexResponse;
        return std::make_tuple(json::field("apps", &T::apps, json::orDefault), json::field("available", &T::available, json::orDefault),
                               json::field("availableTotal", &T::availableTotal), json::field("availableNextOffset", &T::availableNextOffset),
                               json::field("recent", &T::recent, json::orDefault));
    }

    // A fresh first page, keeping the further pages the user had loaded (`previous`) behind it.
    AnalyticsIndexResponse mergingRefresh(const QList<AnalyticsAvailableApp> &previous) const;
    // A further page appended to this index (entries already listed are left out).
    AnalyticsIndexResponse appendingPage(const AnalyticsIndexResponse &page) const;
    // This index without the available app (analytics was just turned on for it).
    AnalyticsIndexResponse removingAvailable(qint64 trackedAppId) const;
};
template <>
struct json::Codec<AnalyticsIndexResponse> {
    // Needed for availableTotal, whose default comes from another member: three available entries
    // and no total give 3, where a fixed default would give 0. The list has to be known first for
    // that.
    static AnalyticsIndexResponse read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const AnalyticsIndexResponse &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsIndexResponse &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};
QM_JSON_EXTERN(AnalyticsIndexResponse)

// The answer of turning analytics on; the inbox id comes in one of four shapes ("inboxId", an
// "inbox" object's id, an "app" object's id, a top-level "id").
struct AnalyticsEnableResponse {
    qint64 inboxId = 0;
    // Separate from inboxId: an answer that brings only a top-level "id" has a number but no
    // header to show.
    std::optional<AnalyticsAppHeader> app;
    friend bool operator==(const AnalyticsEnableResponse &, const AnalyticsEnableResponse &) = default;
};
template <>
struct json::Codec<AnalyticsEnableResponse> {
    // Only read is provided. The four shapes all end in one inboxId, so the shape of the answer
    // cannot be recovered from the record.
    static AnalyticsEnableResponse read(const QJsonValue &v, json::Keys keys);
};
