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
#include <QList>

#include <optional>

namespace standin {

// The days of an owned app's App Store series that ends `through`: from the app's first release
// (the store has no figures of it before), 400 at most. Every form of the panel, and so the
// dashboard's portfolio that adds them up, holds these days.
int appStoreSeriesDays(const Row &app, const QDate &through);
// Every card of the App Store panel over `days` days up to today: every metric, markets,
// referrers, the analytics breakdowns of the last 120 days, listing changes and their impact over
// 7 and 30 days. `device` ("mac" or "mobile"; none or "all" for all devices) narrows it. The
// changes are the app's own listing changes as its timeline lists them (appOwnListingChanges);
// `changeDays` are the days of every change of its own listing from impactWindowsFrom() on,
// listed or not (appOwnListingChangeDays), which confound the impact windows they fall in.
QJsonObject fullAppStorePanel(const Row &app, const std::optional<QString> &device, PanelVariant variant, int days, const QDate &today,
                              const QJsonArray &ownChanges, const QList<QDate> &changeDays);
// The lengths in days of the windows a listed change's impact is measured over.
inline constexpr int kImpactWindowDays[] = {7, 30};
// The first day the impact windows of the listed changes reach: the longest window before the
// oldest of them (today when none is listed).
QDate impactWindowsFrom(const QJsonArray &ownChanges, const QDate &today);
// The figures of a Google Play panel: `days` days of the Play Console reports up to the last day
// they hold on `today` (playConsoleThrough), the summary of the last 30 of them (with their change
// against the 30 before when the series holds those, and the app's rating of today), the countries
// and the search terms of those 30 days, each table the most acquisitions first.
void insertPlayFigures(QJsonObject &panel, const Row &app, const QDate &today, int days);

} // namespace standin
