#pragma once
// Alert rules on an app's events: a rule fires when an event's daily count drops or spikes by
// its threshold percentage, or when the event stops arriving. The rules, their kinds, the
// thresholds the server allows, the answers of the alerts requests and the body of a save.
//
// Answers are read with the analytics keys (json::Keys::analytics); bodies are written with the
// backend's snake_case keys.
#include "service/Json.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// Read leniently: "drop", "spike", and any other text `stopped`; a value that is not text fails.
enum class AnalyticsAlertKind { drop, spike, stopped };
const QList<AnalyticsAlertKind> &allAnalyticsAlertKinds();
QString rawValue(AnalyticsAlertKind kind);
// Exactly the three wire strings; anything else gives no kind.
std::optional<AnalyticsAlertKind> analyticsAlertKindFromRaw(const QString &raw);
inline size_t qHash(AnalyticsAlertKind kind, size_t seed = 0) noexcept { return qHash(rawValue(kind), seed); }
template <>
struct json::Codec<AnalyticsAlertKind> : json::NamedEnum<AnalyticsAlertKind, &analyticsAlertKindFromRaw, AnalyticsAlertKind::stopped> {};

struct AnalyticsAlertRule {
    qint64 id = 0;
    QString event;
    AnalyticsAlertKind kind = AnalyticsAlertKind::drop;
    std::optional<qint64> thresholdPercent;
    qint64 minDaily = 0;
    bool enabled = true;
    QString state;  // "firing" while the rule fires
    std::optional<QString> lastFiredAt;

    bool isFiring() const { return enabled && state == QLatin1String("firing"); }
    // "Drop by 50%", "Spike by 150%" (0 without a threshold), "Stopped arriving".
    QString label() const;

    friend bool operator==(const AnalyticsAlertRule &, const AnalyticsAlertRule &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsAlertRule;
        return std::make_tuple(json::field("id", &T::id), json::field("event", &T::event), json::field("kind", &T::kind),
                               json::field("thresholdPercent", &T::thresholdPercent), json::field("minDaily", &T::minDaily),
                               json::field("enabled", &T::enabled), json::field("state", &T::state),
                               json::field("lastFiredAt", &T::lastFiredAt));
    }
};
size_t qHash(const AnalyticsAlertRule &rule, size_t seed = 0) noexcept;

// A closed range of allowed percentages.
struct AnalyticsPercentRange {
    qint64 lower = 0;
    qint64 upper = 0;
    bool contains(qint64 n) const { return lower <= n && n <= upper; }
    friend bool operator==(const AnalyticsPercentRange &, const AnalyticsPercentRange &) = default;
};

struct AnalyticsAlertThresholds {
    QList<qint64> drop{10, 100};
    QList<qint64> spike{10, 1000};

    // From the kind's first allowed percentage to its last; nothing for `stopped`, an empty list,
    // or a last entry below the first. Entries in between are not looked at.
    std::optional<AnalyticsPercentRange> range(AnalyticsAlertKind kind) const;

    friend bool operator==(const AnalyticsAlertThresholds &, const AnalyticsAlertThresholds &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsAlertThresholds;
        return std::make_tuple(json::field("drop", &T::drop, json::reader<QList<qint64>>(&readDrop)),
                               json::field("spike", &T::spike, json::reader<QList<qint64>>(&readSpike)));
    }
    // A missing list or null gives the default; a present empty list stays empty.
    static QList<qint64> readDrop(const QJsonValue *v, json::Keys keys);
    static QList<qint64> readSpike(const QJsonValue *v, json::Keys keys);
};
size_t qHash(const AnalyticsAlertThresholds &t, size_t seed = 0) noexcept;
template <>
struct json::Codec<AnalyticsAlertThresholds> {
    static AnalyticsAlertThresholds read(const QJsonValue &v, json::Keys keys) { return json::detail::readRecord<AnalyticsAlertThresholds>(v, keys); }
    static QJsonValue write(const AnalyticsAlertThresholds &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsAlertThresholds &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
    static AnalyticsAlertThresholds missing() { return {}; }
};

// The answer of GET alerts.
struct AnalyticsAlertsResponse {
    QList<AnalyticsAlertRule> alerts;
    AnalyticsAlertThresholds thresholds;
    friend bool operator==(const AnalyticsAlertsResponse &, const AnalyticsAlertsResponse &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsAlertsResponse;
        return std::make_tuple(json::field("alerts", &T::alerts, json::orDefault),
                               json::field("thresholds", &T::thresholds, json::reader<AnalyticsAlertThresholds>(&readThresholds)));
    }
    static AnalyticsAlertThresholds readThresholds(const QJsonValue *v, json::Keys keys);  // null counts as missing
};
size_t qHash(const AnalyticsAlertsResponse &r, size_t seed = 0) noexcept;

// The answer of POST alerts and PATCH alerts/{id}.
struct AnalyticsAlertEnvelope {
    AnalyticsAlertRule alert;
    friend bool operator==(const AnalyticsAlertEnvelope &, const AnalyticsAlertEnvelope &) = default;
    static auto jsonFields() { return std::make_tuple(json::field("alert", &AnalyticsAlertEnvelope::alert)); }
};
inline size_t qHash(const AnalyticsAlertEnvelope &e, size_t seed = 0) noexcept { return qHash(e.alert, seed); }

// The body of an alert save. "threshold_percent" is always written: null for a rule without one.
struct AnalyticsEventAlertBody {
    QString event;
    AnalyticsAlertKind kind = AnalyticsAlertKind::drop;
    std::optional<qint64> thresholdPercent;
    bool enabled = true;
    friend bool operator==(const AnalyticsEventAlertBody &, const AnalyticsEventAlertBody &) = default;
};
template <>
struct json::Codec<AnalyticsEventAlertBody> {
    static QJsonValue write(const AnalyticsEventAlertBody &v, json::Keys keys);
    static void writeText(const AnalyticsEventAlertBody &v, json::Keys keys, QByteArray &out);
};

QM_JSON_EXTERN(AnalyticsAlertRule)
QM_JSON_EXTERN(AnalyticsAlertsResponse)
QM_JSON_EXTERN(AnalyticsAlertEnvelope)
