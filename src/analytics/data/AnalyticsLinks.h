#pragma once
// What a saved view opens: a page with its filters and period, and for trend and retention views
// the event choice that page starts with.
#include "analytics/data/AnalyticsFilters.h"
#include "analytics/data/AnalyticsModels.h"
#include "app/AnalyticsPage.h"

#include <QHashFunctions>

// The start and return events of the retention report; a name is kept only when, trimmed, it
// matches ^[a-z][a-z0-9_]{0,63}$.
struct RetentionEvents {
    std::optional<QString> start;        // none: the first open
    std::optional<QString> returnEvent;  // none: any event
    RetentionEvents() = default;
    RetentionEvents(const std::optional<QString> &start, const std::optional<QString> &returnEvent);
    static std::optional<QString> checkedName(const std::optional<QString> &name);
    bool operator==(const RetentionEvents &) const = default;
};
inline size_t qHash(const RetentionEvents &e, size_t seed = 0) noexcept
{
    return qHashMulti(seed, e.start.has_value(), e.start.value_or(QString()), e.returnEvent.has_value(), e.returnEvent.value_or(QString()));
}

struct AnalyticsLinkedTrend {
    QString event;
    std::optional<QString> prop;
    bool operator==(const AnalyticsLinkedTrend &) const = default;
};
inline size_t qHash(const AnalyticsLinkedTrend &t, size_t seed = 0) noexcept
{
    return qHashMulti(seed, t.event, t.prop.has_value(), t.prop.value_or(QString()));
}

struct AnalyticsViewLink {
    AnalyticsPage page;
    AnalyticsFilterState filters;
    std::optional<AnalyticsLinkedTrend> trend;
    std::optional<RetentionEvents> retention;

    static AnalyticsViewLink fromView(const AnalyticsSavedView &view);
    bool operator==(const AnalyticsViewLink &) const = default;
};
