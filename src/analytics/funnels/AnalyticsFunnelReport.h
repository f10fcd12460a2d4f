#pragma once
// The onboarding funnel report (GET "funnel"): its stages, the daily completion series and the
// release and listing-change markers. The stage record is shared with custom funnel reports.
//
// Answers are read with json::Keys::analytics (snake_case keys), saved copies with
// json::Keys::plain; both read through the same defaults, so a saved copy reads back equal.
#include "analytics/data/AnalyticsModels.h"
#include "service/Json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One stage of a funnel. Missing keys take chained defaults: `key` from `id`, `label` from the
// settled `key`, `installs` from `count` rounded halves away from zero (a count that is not finite
// or does not fit in 64 bits fails the read instead).
struct AnalyticsFunnelStep {
    QString id;
    QString key;
    QString label;
    AnalyticsStageKind kind = AnalyticsStageKind::step;
    std::optional<qint64> stepId;
    bool present = true;
    bool optional = false;
    std::optional<QString> previous;
    double count = 0;
    qint64 installs = 0;
    std::optional<double> fromPrevious;
    std::optional<double> ratioToPrevious;
    std::optional<double> fromStart;
    std::optional<double> dropOff;
    std::optional<double> medianSeconds;
    std::optional<AnalyticsWindowFigure> withinWindow;

    friend bool operator==(const AnalyticsFunnelStep &, const AnalyticsFunnelStep &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsFunnelStep;
        return std::make_tuple(json::field("id", &T::id), json::field("key", &T::key), json::field("label", &T::label),
                               json::field("kind", &T::kind), json::field("stepId", &T::stepId), json::field("present", &T::present),
                               json::field("optional", &T::optional), json::field("previous", &T::previous),
                               json::field("count", &T::count), json::field("installs", &T::installs),
                               json::field("fromPrevious", &T::fromPrevious), json::field("ratioToPrevious", &T::ratioToPrevious),
                               json::field("fromStart", &T::fromStart), json::field("dropOff", &T::dropOff),
                               json::field("medianSeconds", &T::medianSeconds), json::field("withinWindow", &T::withinWindow));
    }
};
size_t qHash(const AnalyticsFunnelStep &s, size_t seed = 0) noexcept;

template <>
struct json::Codec<AnalyticsFunnelStep> {
    static AnalyticsFunnelStep read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const AnalyticsFunnelStep &v, json::Keys keys) { return json::detail::writeRecord(v, keys); }
    static void writeText(const AnalyticsFunnelStep &v, json::Keys keys, QByteArray &out) { json::detail::emitRecord(v, keys, out); }
};

// The installs derived from a weighted count when none were sent; throws json::DecodeError for a
// count that is not finite or lies outside the 64-bit range.
qint64 funnelInstallsFromCount(double count);

// One day of install in the completion series; every field but the rate is required.
struct AnalyticsFunnelDay {
    QString date;
    double installs = 0;
    double completed = 0;
    std::optional<double> completionRate;
    friend bool operator==(const AnalyticsFunnelDay &, const AnalyticsFunnelDay &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsFunnelDay;
        return std::make_tuple(json::field("date", &T::date), json::field("installs", &T::installs), json::field("completed", &T::completed),
                               json::field("completionRate", &T::completionRate));
    }
};
size_t qHash(const AnalyticsFunnelDay &d, size_t seed = 0) noexcept;

// A release ("version") or listing change on the daily series; every field is required.
struct AnalyticsFunnelMarker {
    QString date;
    QString kind;
    QString label;
    QStringList fields;
    bool isRelease() const { return kind == QLatin1String("version"); }
    friend bool operator==(const AnalyticsFunnelMarker &, const AnalyticsFunnelMarker &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsFunnelMarker;
        return std::make_tuple(json::field("date", &T::date), json::field("kind", &T::kind), json::field("label", &T::label),
                               json::field("fields", &T::fields));
    }
};
size_t qHash(const AnalyticsFunnelMarker &m, size_t seed = 0) noexcept;

struct AnalyticsFunnelReport {
    AnalyticsFiltersEcho filters;
    AnalyticsCount cohort;
    bool sampled = false;
    double minRate = 1.0;
    QList<AnalyticsFunnelStep> steps;
    double medianSample = 0;
    QString store = QStringLiteral("app_store");  // "google_play" for a Google Play app
    std::optional<double> storeDownloads;
    // The first and the last day ("yyyy-MM-dd") the store downloads hold: the days of the period
    // that both the store reported and the analytics collected (the store reports a day once it
    // is over, and collection may start after the period's start or stop before its end).
    std::optional<QString> storeDownloadsFrom;
    std::optional<QString> storeDownloadsThrough;
    QList<AnalyticsFunnelDay> daily;
    QList<AnalyticsFunnelMarker> markers;

    bool isGooglePlay() const { return store == QLatin1String("google_play"); }
    // The first stage of that kind, in report order.
    std::optional<AnalyticsFunnelStep> stepOfKind(AnalyticsStageKind kind) const;

    friend bool operator==(const AnalyticsFunnelReport &, const AnalyticsFunnelReport &) = default;
    static auto jsonFields()
    {
        using T = AnalyticsFunnelReport;
        return std::make_tuple(json::field("filters", &T::filters), json::field("cohort", &T::cohort, json::orDefault),
                               json::field("sampled", &T::sampled, json::orDefault),
                               json::field("minRate", &T::minRate, json::reader<double>(&readMinRate)),
                               json::field("steps", &T::steps, json::orDefault),
                               json::field("medianSample", &T::medianSample, json::orDefault),
                               json::field("store", &T::store, json::reader<QString>(&readStore)),
                               json::field("storeDownloads", &T::storeDownloads), json::field("storeDownloadsFrom", &T::storeDownloadsFrom),
                               json::field("storeDownloadsThrough", &T::storeDownloadsThrough),
                               json::field("daily", &T::daily, json::orDefault),
                               json::field("markers", &T::markers, json::orDefault));
    }
    static double readMinRate(const QJsonValue *v, json::Keys keys);  // 1.0 when missing or null
    static QString readStore(const QJsonValue *v, json::Keys keys);   // "app_store" when missing or null
};
size_t qHash(const AnalyticsFunnelReport &r, size_t seed = 0) noexcept;

QM_JSON_EXTERN(AnalyticsFunnelReport)
QM_JSON_EXTERN(AnalyticsFunnelStep)
