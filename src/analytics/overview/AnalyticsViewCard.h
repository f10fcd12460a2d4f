#pragma once
// The card report of a pinned saved view: the view's kind, the report the server computed for it
// (one of six report types, chosen by the kind and, for a trend, by whether the report has a
// "prop"), and the saved view itself when the server sends it. A card whose status is not "ok"
// carries no report; so does a kind this client does not know.
#include "analytics/data/AnalyticsModels.h"
#include "analytics/events/AnalyticsEventModels.h"
#include "analytics/funnels/AnalyticsCustomFunnel.h"
#include "analytics/overview/ActivityReport.h"
#include "analytics/reports/AnalyticsReportModels.h"

#include <optional>
#include <variant>

struct AnalyticsViewCard {
    // In this order: funnel, trend, propTrend, retention, paths, activity.
    using Report = std::variant<AnalyticsCustomFunnelReport, AnalyticsEventTrendReport, AnalyticsPropTrendReport, RetentionReport,
                                AnalyticsPathsReport, ActivityReport>;
    enum class ReportCase { funnel, trend, propTrend, retention, paths, activity };

    AnalyticsViewKind kind;
    std::optional<Report> report;
    std::optional<AnalyticsSavedView> view;

    std::optional<ReportCase> reportCase() const { return report ? std::optional<ReportCase>(ReportCase(report->index())) : std::nullopt; }
    template <class T>
    const T *reportAs() const { return report ? std::get_if<T>(&*report) : nullptr; }

    friend bool operator==(const AnalyticsViewCard &, const AnalyticsViewCard &) = default;
};
size_t qHash(const AnalyticsViewCard &card, size_t seed = 0) noexcept;

template <>
struct json::Codec<AnalyticsViewCard> {
    static AnalyticsViewCard read(const QJsonValue &v, json::Keys keys);
    static QJsonValue write(const AnalyticsViewCard &v, json::Keys keys);
};

// The symbol of a kind, and its words on a suggestion ("Funnel", "Daily events", ...).
QString analyticsViewKindIcon(const AnalyticsViewKind &kind);
QString analyticsViewKindLabel(const AnalyticsViewKind &kind);
// "Today" for one day, else "Last N days": the saved period, else the view's default.
QString analyticsViewPeriodLabel(const AnalyticsSavedView &view);
