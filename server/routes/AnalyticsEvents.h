#pragma once
// The events reports of one analytics app, as the events routes answer them, for other routes
// that carry them (the overview's saved-view cards).
#include "core/Api.h"
#include "routes/AnalyticsSimulator.h"

#include <QJsonObject>

namespace standin {

// {"name", "ignored_filters", "sampled", "events", "daily"}: one event's daily counts in the period.
// {"alerts": [...], "thresholds": {...}}: the alert rules of an app as GET alerts answers them.
QJsonObject analyticsAlertsJson(Api &api, const Row &inbox);
QJsonObject analyticsEventTrendJson(Api &api, const Row &inbox, const QString &event, const analytics::Filter &filter);
// {"name", "prop", "ignored_filters", "values", "daily", "other"}: one event's daily counts split by
// the values of a prop (the five biggest and "__other__"), over the days single events are kept.
QJsonObject analyticsPropTrendJson(Api &api, const Row &inbox, const QString &event, const QString &prop, const analytics::Filter &filter);

// The state of an alert rule ("ok" or "firing") from the event's daily counts, oldest first, the
// last being yesterday (at least eight days). Drop and spike compare yesterday with the mean of
// the seven days before it; stopped fires while the event has been silent since some day up to
// yesterday, when the mean of the (up to) seven days before the silence began was at least
// `minDaily`. A usual level below `minDaily` never fires.
QString analyticsAlertState(const QString &kind, double threshold, qint64 minDaily, const QList<double> &days);

} // namespace standin
