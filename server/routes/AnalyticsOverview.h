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
// The daily trend of one event ("event" of the definition), split by "prop" when it has one.
std::optional<QJsonObject> viewTrendReportJson(Api &api, const Row &inbox, const QJsonObject &definition, const QHash<QString, QString> &query);

// One saved view row as the backend sends it.
QJsonObject analyticsSavedViewJson(const Row &view);

// The report of a saved view's kind for its definition and a query built from its filters and
// period; none when computing it failed (the card then says "failed").
using ViewCardComputation = std::function<std::optional<QJsonObject>(Api &api, const Row &inbox, const QJsonObject &definition,
                                                                      const QHash<QString, QString> &query)>;
// A later registration for the same kind replaces the earlier one. Activity and trend are
// registered with the routes; a kind without one answers "failed".
void registerViewCardComputation(const QString &kind, ViewCardComputation computation);

void registerAnalyticsOverviewRoutes(Api &api);

} // namespace standin
