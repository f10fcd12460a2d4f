#pragma once
// The paths, retention and paywall reports of an analytics app, computed from the simulator.
// Each report is one function that its own route and the overview's card route both call (the
// paths and retention card computations are registered with the routes).
//
// Settings that steer it:
//   "analytics.paywall_variant"  forces the revenue sources of every app (AnalyticsRevenue.h): "mixed" (a working,
//                                a failing and a waiting provider with unmatched events, in-app
//                                purchases and a disconnected source), "none" (no provider
//                                connected: the revenue is the in-app purchases the app
//                                reported itself), "single" (one working provider),
//                                "disconnected" (in-app purchases and a provider no longer
//                                connected); else the variant is chosen by the inbox id.
#include "core/Api.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

namespace standin {

// GET paths: the tree of what installs did after "event" (a session edge or a period older than
// 30 days gives an empty tree; a period reaching further back is clamped).
QJsonObject analyticsPathsReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query);
// GET retention over weeks of install (Monday to Sunday, UTC). An event the app never sent as
// "start" or "return" leaves the answer empty and names the field in `fieldErrors`.
QJsonObject analyticsRetentionReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query, QJsonObject *fieldErrors);
// GET paywall: the paywalls, totals, windows and the health of the revenue sources.
QJsonObject analyticsPaywallReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query);

// The events the simulated apps send.
const QStringList &analyticsSimulatedEventNames();

} // namespace standin
