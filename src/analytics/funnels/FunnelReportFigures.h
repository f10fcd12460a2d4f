#pragma once
// Figures and texts the funnel page derives from its report: the completion-rate series of the
// headline, the store line and installs hint of the installs panel, and the completion chart's
// points, runs and marker texts. Pure functions.
#include "analytics/funnels/AnalyticsFunnelReport.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Per day, the completion rate of a day with at least 20 new installs; none otherwise.
QList<std::optional<double>> completionRateSeries(const QList<AnalyticsFunnelDay> &days);
// The days that sort before `today` (today and later days are still filling up).
QList<AnalyticsFunnelDay> funnelDaysBefore(const QList<AnalyticsFunnelDay> &days, const QString &today);

namespace FunnelInstallsFigures {
// "Google Play" or "App Store".
QString storeName(const AnalyticsFunnelReport &report);
struct StoreLine {
    QString text;  // the note, or the store name of the connect link
    bool isNote = false;
    friend bool operator==(const StoreLine &, const StoreLine &) = default;
};
StoreLine storeNote(const AnalyticsFunnelReport &report);
QString installsHint(const AnalyticsFunnelReport &report);
} // namespace FunnelInstallsFigures

namespace FunnelCompletionFigures {
struct Point {
    QString day;
    QDate date;
    std::optional<double> value;  // percent with one decimal; none when the day is left out
    friend bool operator==(const Point &, const Point &) = default;
};
QList<Point> points(const QList<AnalyticsFunnelDay> &daily, const QString &today);
// Maximal stretches of consecutive valued points.
QList<QList<Point>> runs(const QList<Point> &points);
// (date text, note text) per date, in order of first appearance; notes of one date joined by " · ".
QList<std::pair<QString, QString>> markerNotes(const QList<AnalyticsFunnelMarker> &markers);
// "2.1 (Mar 5), Listing (Mar 9)".
QString markerList(const QList<AnalyticsFunnelMarker> &markers);
// The index of the point nearest to the moment by absolute time, each point standing at the
// start of its UTC day (ties to the earlier); none without points.
std::optional<qsizetype> nearestPoint(const QList<Point> &points, const QDateTime &at);
// The same for the start of a UTC day.
std::optional<qsizetype> nearestPoint(const QList<Point> &points, const QDate &day);
} // namespace FunnelCompletionFigures
