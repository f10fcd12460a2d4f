#pragma once
// The funnel reports of the stand-in: the onboarding funnel and a custom funnel, each computed by
// one function that its own route and the Overview's card route both call.
#include "core/Api.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <variant>

namespace standin {

// The onboarding funnel ("analytics/{id}/funnel") of an inbox for the query's period and filters.
//
// Its store downloads are the store's own record (the series of the app's page) over the days of
// the period that the store reported and the analytics collected, named by their first and last
// day ("store_downloads_from", "store_downloads_through"); 0, without days, when the two have no
// day in common. Settings that steer it (tests):
//   "analytics.funnel.store_downloads"  "absent", "zero", "below" or "above" the funnel's installs,
//                                       in place of the store's record
//   "analytics.funnel.optional"         "0": without the plan step (optional, seen by one experiment
//                                       arm); the demo shows it on every app, as Setup and Compare do
//   "analytics.funnel.unreached"        "0": without the rating prompt's step (optional, sent by the
//                                       Apple releases that show it: no Google Play install reaches
//                                       it); the demo shows it on every app
QJsonObject funnelReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query);

// A custom funnel ("analytics/{id}/custom-funnel") for the draft in the query ("window",
// "steps[i][event]", "steps[i][prop]", "steps[i][value]"): the report, or the message of a 422
// for a draft that cannot run.
std::variant<QJsonObject, QString> customFunnelReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query);

void registerAnalyticsFunnelRoutes(Api &api);  // funnel, compare, custom-funnel, funnel-options, PATCH/DELETE views/{id}

} // namespace standin
