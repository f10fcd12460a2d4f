#pragma once
// The texts of one install's page: dates and times in the user's locale (through the shared
// formatter cache), the revenue figure, the tooltips of stage and event chips, and the tone of a
// funnel stage kind.
#include "analytics/frame/AnalyticsEventChips.h"
#include "analytics/users/InstallRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// "Mar 5" in the year of `now`, "Mar 5, 2024" in another (the locale's own form); the first 10
// characters of a text that does not parse. `locale` and `timeZone` default to the user's.
QString timelineDateText(const QString &iso, const QDateTime &now, const QString &locale = {}, const QByteArray &timeZone = {});
// The app's one time style, the locale's short time (shortTimeText); characters 12 to 16 of a
// text that does not parse.
QString timelineTimeText(const QString &iso, const QString &locale = {}, const QByteArray &timeZone = {});
// "$12.50", "$12", "$124", "-$4.99": cents to dollars, two fraction digits below $100 when there
// is a fraction, none from $100.
QString installRevenueText(double usdCents);
// "<label>: 2024-03-05 14:07:09 UTC".
QString installStageHelp(const AnalyticsInstallStage &stage);
// Name, props and time of an event joined by " · ", the empty parts left out.
QString timelineChipHelp(const AnalyticsTimelineEvent *event);
AnalyticsEventChips::Tone stageTone(AnalyticsStageKind kind);
// The words of a failure on the install and users pages.
QString installFailureText(const class AnalyticsFailure &failure);
