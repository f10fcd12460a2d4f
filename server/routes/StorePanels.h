#pragma once
// The store panels of an owned app's page, built from its daily figures (routes/StoreDays.h): the
// App Store panel of every variant and the Google Play panel. A summary is the sum of its series
// over the days it names, a breakdown adds up to its day's or period's total, a rate is the ratio
// of its own parts, a listing change's impact is the series' sums before and after it, and a
// device's panel narrows what App Store Connect splits by device (the two families add up to all
// devices) while what it does not split reads as for all devices, marked so.
#include "core/Api.h"
#include "routes/AppDetail.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace standin {

// Every card of the App Store panel over `days` days up to today: every metric, markets,
// referrers, the analytics breakdowns of the last 120 days, listing changes and their impact over
// 7 and 30 days. `device` ("mac" or "mobile"; none or "all" for all devices) narrows it. The
// changes are the app's own listing changes as its timeline lists them (appOwnListingChanges).
QJsonObject fullAppStorePanel(const Row &app, const std::optional<QString> &device, PanelVariant variant, int days, const QDate &today,
                              const QJsonArray &ownChanges);
// The figures of a Google Play panel: `days` days of the Play Console reports up to the last day
// they hold on `today` (playConsoleThrough), the summary of the last 30 of them (with their change
// against the 30 before when the series holds those, and the app's rating of today), the countries
// and the search terms of those 30 days, each table the most acquisitions first.
void insertPlayFigures(QJsonObject &panel, const Row &app, const QDate &today, int days);

} // namespace standin
