#pragma once
// The stand-in's Overview and Activity routes: the activity report, creating and pinning saved
// views, and the card of a saved view, which each kind's own report computation answers.
#include "core/Api.h"

#include <QHash>
#include <QJsonObject>

#include <functional>
#include <optional>

namespace standin {

// The activity report of an inbox for a report query ("from", "to", the filter items).
QJsonObject activityReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query);
// The card report of a trend view: the events page's trend of its "event", split by its "prop"
// when it has one.
std::optional<QJsonObject> viewTrendReportJson(Api &api, const Row &inbox, const QJsonObject &definition, const QHash<QString, QString> &query);

// One saved view row as the backend sends it.
QJsonObject analyticsSavedViewJson(const Row &view);
// The days a view saved without its own period covers.
inline constexpr qint64 kViewDefaultDays = 30;
// The saved view of the inbox other than `except` that shows the same report as the one given (its
// kind, definition, filters and period: a member saved as null is none, no period is the default
// days), if any.
std::optional<Row> analyticsSameView(Api &api, const Row &inbox, const QString &kind, const QJsonValue &definition, const QJsonValue &filters,
                                     std::optional<qint64> periodDays, qint64 except);
// An app keeps one view of a report: a 422 naming the view that already shows it (under "pinned"
// for a write that pins it, else "definition"), or none.
std::optional<Reply> analyticsViewTaken(Api &api, const Row &inbox, const QString &kind, const QJsonValue &definition, const QJsonValue &filters,
                                        std::optional<qint64> periodDays, qint64 except, bool pinning);

// The report of a saved view's kind for its definition and a query built from its filters and
// period; none when computing it failed (the card then says "failed").
using ViewCardComputation = std::function<std::optional<QJsonObject>(Api &api, const Row &inbox, const QJsonObject &definition,
                                                                      const QHash<QString, QString> &query)>;
// A later registration for the same kind replaces the earlier one. Activity and trend are
// registered with the routes; a kind without one answers "failed".
void registerViewCardComputation(const QString &kind, ViewCardComputation computation);

void registerAnalyticsOverviewRoutes(Api &api);

} // namespace standin
