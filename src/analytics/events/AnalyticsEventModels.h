#pragma once
// The event reports of an app's analytics: the events list (with the split of one event by a
// prop when asked), the adoption of each event by the installs first seen in the period, the
// daily trend of one prop's values and the daily trend of one event. The overview's saved-view
// cards carry the two trend reports as well.
//
// Answers are read with the analytics keys (json::Keys::analytics); saved copies are written and
// read with the field names (json::Keys::plain). Every record compares member by member (0
// equals -0, maps as unordered sets of pairs) and hashes consistently with that.
#include "analytics/data/AnalyticsModels.h"
#include "service/Json.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// ---- the events list ----------------------------------------------------------------------------

struct AnalyticsEventStat {
    QString name;  // also the row's identity
    bool standard = false;
    double events = 0;
    std::optional<double> installs;
    std::optional<QString> firstSeenAt;
    std::optional<QString> lastSeenAt;
    QList<AnalyticsDailyEvents> daily;
    const QString &id() const { return name; }
    friend bool operator==(const AnalyticsEventStat &, const AnalyticsEventStat &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsEventStat;
        return std::make_tuple(json::field("name", &T::name), json::field("standard", &T::standard, json::orDefault),
                               json::field("events", &T::events, json::orDefault), json::field("installs", &T::installs),
                               json::field("firstSeenAt", &T::firstSeenAt), json::field("lastSeenAt", &T::lastSeenAt),
                               json::field("daily", &T::daily, json::orDefault));
    }
};
size_t qHash(const AnalyticsEventStat &s, size_t seed = 0) noexcept;

// One value of a prop; no value stands for the events that did not carry the prop.
struct AnalyticsEventPropValue {
    std::optional<QString> value;
    double events = 0;
    double installs = 0;
    std::optional<double> share;
    friend bool operator==(const AnalyticsEventPropValue &, const AnalyticsEventPropValue &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsEventPropValue;
        return std::make_tuple(json::field("value", &T::value), json::field("events", &T::events, json::orDefault),
                               json::field("installs", &T::installs, json::orDefault), json::field("share", &T::share));
    }
};
size_t qHash(const AnalyticsEventPropValue &v, size_t seed = 0) noexcept;

// The values of one prop of one event over `window` (values are known for the last 30 days).
struct AnalyticsEventBreakdownReport {
    QString name;
    QString prop;
    std::optional<AnalyticsDateRange> window;
    double totalEvents = 0;
    bool sampled = false;
    QList<AnalyticsEventPropValue> values;
    friend bool operator==(const AnalyticsEventBreakdownReport &, const AnalyticsEventBreakdownReport &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsEventBreakdownReport;
        return std::make_tuple(json::field("name", &T::name), json::field("prop", &T::prop), json::field("window", &T::window),
                               json::field("totalEvents", &T::totalEvents, json::orDefault), json::field("sampled", &T::sampled, json::orDefault),
                               json::field("values", &T::values, json::orDefault));
    }
};
size_t qHash(const AnalyticsEventBreakdownReport &r, size_t seed = 0) noexcept;

// The split of one event: the props it carries and the values of the chosen one.
struct AnalyticsEventBreakdown {
    QString event;
    std::optional<QString> prop;
    QStringList props;
    std::optional<AnalyticsEventBreakdownReport> report;
    friend bool operator==(const AnalyticsEventBreakdown &, const AnalyticsEventBreakdown &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsEventBreakdown;
        return std::make_tuple(json::field("event", &T::event), json::field("prop", &T::prop), json::field("props", &T::props, json::orDefault),
                               json::field("report", &T::report));
    }
};
size_t qHash(const AnalyticsEventBreakdown &b, size_t seed = 0) noexcept;

// The answer of GET events.
struct AnalyticsEventsReport {
    std::optional<AnalyticsFiltersEcho> filters;
    QStringList ignoredFilters;
    bool sampled = false;
    std::optional<AnalyticsDateRange> installsWindow;  // none: installs known for none of the period
    QList<AnalyticsEventStat> events;                  // in the server's order
    std::optional<AnalyticsEventBreakdown> breakdown;
    friend bool operator==(const AnalyticsEventsReport &, const AnalyticsEventsReport &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsEventsReport;
        return std::make_tuple(json::field("filters", &T::filters), json::field("ignoredFilters", &T::ignoredFilters, json::orDefault),
                               json::field("sampled", &T::sampled, json::orDefault), json::field("installsWindow", &T::installsWindow),
                               json::field("events", &T::events, json::orDefault), json::field("breakdown", &T::breakdown));
    }
};
size_t qHash(const AnalyticsEventsReport &r, size_t seed = 0) noexcept;

// ---- adoption ---------------------------------------------------------------------------------------

struct AnalyticsEventAdoption {
    double count = 0;
    qint64 installs = 0;  // `count` rounded (halves away from zero) when missing
    std::optional<double> rate;
    std::optional<double> medianSeconds;
    qint64 medianSample = 0;
    friend bool operator==(const AnalyticsEventAdoption &, const AnalyticsEventAdoption &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsEventAdoption;
        return std::make_tuple(json::field("count", &T::count), json::field("installs", &T::installs), json::field("rate", &T::rate),
                               json::field("medianSeconds", &T::medianSeconds), json::field("medianSample", &T::medianSample));
    }
};
size_t qHash(const AnalyticsEventAdoption &a, size_t seed = 0) noexcept;
// Defaults as above; without installs, a count whose rounding does not fit 64 bits fails.
template <>
struct json::Codec<AnalyticsEventAdoption> {
    static AnalyticsEventAdoption read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const AnalyticsEventAdoption &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsEventAdoption &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};

// The answer of GET events/adoption.
struct AnalyticsEventAdoptionReport {
    struct Row {
        QString name;
        std::optional<AnalyticsEventAdoption> adoption;
        friend bool operator==(const Row &, const Row &) = default;
        static auto jsonFields() { return std::make_tuple(json::field("name", &Row::name), json::field("adoption", &Row::adoption)); }
    };
    AnalyticsCount cohort;
    QList<Row> events;

    // Event name to its adoption (an entry without value when the row has none); the first row
    // of a name wins.
    QHash<QString, std::optional<AnalyticsEventAdoption>> adoptionByName() const;

    friend bool operator==(const AnalyticsEventAdoptionReport &, const AnalyticsEventAdoptionReport &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsEventAdoptionReport;
        return std::make_tuple(json::field("cohort", &T::cohort, json::orDefault), json::field("events", &T::events, json::orDefault));
    }
};
size_t qHash(const AnalyticsEventAdoptionReport::Row &r, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsEventAdoptionReport &r, size_t seed = 0) noexcept;

// ---- trends -----------------------------------------------------------------------------------------

// The answer of GET events/prop-trend: one event's daily counts split by the values of a prop.
struct AnalyticsPropTrendReport {
    static constexpr const char *otherValue = "__other__";  // the remaining values, shown as "Other"

    struct Value {
        QString value;
        double events = 0;
        std::optional<double> share;
        friend bool operator==(const Value &, const Value &) = default;
        static auto jsonFields() { return std::make_tuple(json::field("value", &Value::value), json::field("events", &Value::events), json::field("share", &Value::share)); }
    };
    struct Day {
        QString date;
        QHash<QString, double> values;  // value (exactly as sent) to that day's count
        friend bool operator==(const Day &, const Day &) = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("date", &Day::date), json::field("values", &Day::values, json::reader<QHash<QString, double>>(&readValues)));
        }
        // A map of numbers; else a list of numbers (keys "0", "1", ...; nulls skipped); else empty.
        static QHash<QString, double> readValues(const QJsonValue *v, json::Keys keys);
    };
    QString name;
    QString prop;
    QStringList ignoredFilters;
    QList<Value> values;
    QList<Day> daily;
    bool other = false;
    friend bool operator==(const AnalyticsPropTrendReport &, const AnalyticsPropTrendReport &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsPropTrendReport;
        return std::make_tuple(json::field("name", &T::name), json::field("prop", &T::prop),
                               json::field("ignoredFilters", &T::ignoredFilters, json::orDefault), json::field("values", &T::values, json::orDefault),
                               json::field("daily", &T::daily, json::orDefault), json::field("other", &T::other, json::orDefault));
    }
};
size_t qHash(const AnalyticsPropTrendReport::Value &v, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsPropTrendReport::Day &d, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsPropTrendReport &r, size_t seed = 0) noexcept;

// The daily counts of one event.
struct AnalyticsEventTrendReport {
    QString name;
    QStringList ignoredFilters;
    bool sampled = false;
    double events = 0;
    QList<AnalyticsDailyEvents> daily;
    friend bool operator==(const AnalyticsEventTrendReport &, const AnalyticsEventTrendReport &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsEventTrendReport;
        return std::make_tuple(json::field("name", &T::name), json::field("ignoredFilters", &T::ignoredFilters, json::orDefault),
                               json::field("sampled", &T::sampled, json::orDefault), json::field("events", &T::events, json::orDefault),
                               json::field("daily", &T::daily, json::orDefault));
    }
};
size_t qHash(const AnalyticsEventTrendReport &r, size_t seed = 0) noexcept;

// A number for hashing: -0 as 0, so that equal numbers hash alike.
size_t analyticsEventsHashNumber(double n, size_t seed) noexcept;

QM_JSON_EXTERN(AnalyticsEventsReport)
QM_JSON_EXTERN(AnalyticsEventAdoptionReport)
QM_JSON_EXTERN(AnalyticsPropTrendReport)
QM_JSON_EXTERN(AnalyticsEventTrendReport)
