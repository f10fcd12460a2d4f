#pragma once
// Custom funnels on the wire: the report computed for a definition (GET "custom-funnel"), the
// windows and event props offered for building one (GET "funnel-options"), the stored
// definition, and the body that saves one as a view (POST "views", PATCH "views/<id>").
#include "analytics/data/AnalyticsModels.h"
#include "analytics/funnels/AnalyticsFunnelReport.h"
#include "service/Json.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct AnalyticsCustomFunnelReport {
    struct Window {
        QString key;
        qint64 seconds = 0;
        friend bool operator==(const Window &, const Window &) = default;
        static auto jsonFields() { return std::make_tuple(json::field("key", &Window::key), json::field("seconds", &Window::seconds)); }
    };

    AnalyticsFiltersEcho filters;
    QStringList ignoredFilters;
    QString mode = QStringLiteral("summary");  // "exact" when computed install by install
    std::optional<AnalyticsDateRange> period;
    bool clamped = false;
    bool sampled = false;
    qint64 stride = 1;
    double minRate = 1.0;
    std::optional<Window> window;
    AnalyticsCount cohort;
    double medianSample = 0;
    QList<AnalyticsFunnelStep> steps;

    bool isExact() const { return mode == QLatin1String("exact"); }

    friend bool operator==(const AnalyticsCustomFunnelReport &, const AnalyticsCustomFunnelReport &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsCustomFunnelReport;
        return std::make_tuple(json::field("filters", &T::filters), json::field("ignoredFilters", &T::ignoredFilters, json::orDefault),
                               json::field("mode", &T::mode, json::reader<QString>(&readMode)), json::field("period", &T::period),
                               json::field("clamped", &T::clamped, json::orDefault), json::field("sampled", &T::sampled, json::orDefault),
                               json::field("stride", &T::stride, json::reader<qint64>(&readStride)),
                               json::field("minRate", &T::minRate, json::reader<double>(&AnalyticsFunnelReport::readMinRate)),
                               json::field("window", &T::window), json::field("cohort", &T::cohort, json::orDefault),
                               json::field("medianSample", &T::medianSample, json::orDefault), json::field("steps", &T::steps, json::orDefault));
    }
    static QString readMode(const QJsonValue *v, json::Keys keys);  // "summary" when missing or null
    static qint64 readStride(const QJsonValue *v, json::Keys keys);  // 1 when missing or null
};
size_t qHash(const AnalyticsCustomFunnelReport &r, size_t seed = 0) noexcept;

struct AnalyticsFunnelWindow {
    QString key;
    qint64 seconds = 0;
    bool props = false;  // prop conditions may be used with this window
    // The picker's text of a window key ("7d" -> "within 7 days"); an unknown key is itself.
    static QString label(const QString &key);
    friend bool operator==(const AnalyticsFunnelWindow &, const AnalyticsFunnelWindow &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsFunnelWindow;
        return std::make_tuple(json::field("key", &T::key), json::field("seconds", &T::seconds), json::field("props", &T::props));
    }
};
size_t qHash(const AnalyticsFunnelWindow &w, size_t seed = 0) noexcept;

struct AnalyticsEventProp {
    struct Value {
        QString value;
        double events = 0;
        friend bool operator==(const Value &, const Value &) = default;
        static auto jsonFields() { return std::make_tuple(json::field("value", &Value::value), json::field("events", &Value::events)); }
    };
    QString prop;
    QList<Value> values;
    friend bool operator==(const AnalyticsEventProp &, const AnalyticsEventProp &) = default;
    static auto jsonFields() { return std::make_tuple(json::field("prop", &AnalyticsEventProp::prop), json::field("values", &AnalyticsEventProp::values)); }
};
size_t qHash(const AnalyticsEventProp::Value &v, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsEventProp &p, size_t seed = 0) noexcept;

// The event names under "props" keep their keys exactly as sent. Props that do not read are
// dropped (an empty map) while the windows still count; windows that do not read fail the answer.
struct AnalyticsFunnelOptions {
    QList<AnalyticsFunnelWindow> windows;
    QMap<QString, QList<AnalyticsEventProp>> props;
    friend bool operator==(const AnalyticsFunnelOptions &, const AnalyticsFunnelOptions &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsFunnelOptions;
        return std::make_tuple(json::field("windows", &T::windows, json::orDefault),
                               json::field("props", &T::props, json::reader<QMap<QString, QList<AnalyticsEventProp>>>(&readProps)));
    }
    static QMap<QString, QList<AnalyticsEventProp>> readProps(const QJsonValue *v, json::Keys keys);
};
size_t qHash(const AnalyticsFunnelOptions &o, size_t seed = 0) noexcept;

struct AnalyticsFunnelDefinition {
    struct Step {
        QString event;
        std::optional<QString> prop;
        std::optional<QString> value;
        friend bool operator==(const Step &, const Step &) = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("event", &Step::event), json::field("prop", &Step::prop), json::field("value", &Step::value));
        }
    };
    QList<Step> steps;
    QString window;
    friend bool operator==(const AnalyticsFunnelDefinition &, const AnalyticsFunnelDefinition &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("steps", &AnalyticsFunnelDefinition::steps), json::field("window", &AnalyticsFunnelDefinition::window));
    }
};
size_t qHash(const AnalyticsFunnelDefinition::Step &s, size_t seed = 0) noexcept;
size_t qHash(const AnalyticsFunnelDefinition &d, size_t seed = 0) noexcept;

// The body that creates (kind "funnel") or updates (no kind) a saved custom funnel. An absent
// kind is left out; an absent period is written as an explicit null ("period_days": null).
struct AnalyticsViewWrite {
    std::optional<QString> kind;
    QString name;
    AnalyticsFunnelDefinition definition;
    AnalyticsViewFilters filters;
    std::optional<qint64> periodDays;
    friend bool operator==(const AnalyticsViewWrite &, const AnalyticsViewWrite &) = default;
};
template <>
struct json::Codec<AnalyticsViewWrite> {
    static QJsonValue write(const AnalyticsViewWrite &v, json::Keys keys);
    static void writeText(const AnalyticsViewWrite &v, json::Keys keys, QByteArray &out);
};

QM_JSON_EXTERN(AnalyticsCustomFunnelReport)
QM_JSON_EXTERN(AnalyticsFunnelOptions)
QM_JSON_EXTERN(AnalyticsFunnelDefinition)
