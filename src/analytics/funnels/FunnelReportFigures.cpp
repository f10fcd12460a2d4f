/*
 * Turns a funnel report into the numbers and sentences shown around it. The first part works on
 * whole lists of days, the installs part compares tracked installs with store downloads, and the
 * completion part prepares a chart: days become points, points are cut into runs, and a moment is
 * mapped back to the nearest point. Nothing is kept between calls, and the current day is passed
 * in by the caller. Days are compared as text, which is date order only while the strings share a
 * year-month-day layout.
 */
#include "analytics/funnels/FunnelReportFigures.h"

#include "analytics/data/AnalyticsFormat.h"
#include "ui/Formatting.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

QList<std::optional<double>> completionRateSeries(const QList<AnalyticsFunnelDay> &days)
{
    QList<std::optional<double>> out;
    out.reserve(days.size());
    // A day with too few installs keeps its place as an empty entry, so index i of the result is
    // still day i of the input. With 19 installs and a rate of 0.5 the entry is empty; with 20 it
    // is 0.5.
    for (const AnalyticsFunnelDay &d : days)
        out.append(d.installs >= 20 ? d.completionRate : std::nullopt);
    return out;
}

QList<AnalyticsFunnelDay> funnelDaysBefore(const QList<AnalyticsFunnelDay> &days, const QString &today)
{
    QList<AnalyticsFunnelDay> out;
    for (const AnalyticsFunnelDay &d : days)
        if (d.date < today)
            out.append(d);
    return out;
}

namespace FunnelInstallsFigures {

QString storeName(const AnalyticsFunnelReport &report) { return report.isGooglePlay() ? QStringLiteral("Google Play") : QStringLiteral("App Store"); }

StoreLine storeNote(const AnalyticsFunnelReport &report)
{
    const QString store = storeName(report);
    // Without a download figure the text is the bare store name, and false tells the caller that
    // it is not a note.
    if (!report.storeDownloads)
        return {store, false};
    const double d = *report.storeDownloads;
    const QString downloads = wholeNumber(std::round(d));
    const AnalyticsFiltersEcho &f = report.filters;
    // No ratio is given for zero downloads, which would be divided by below, nor under a version,
    // platform or experiment filter. A country filter does not stop the ratio.
    if (!(d > 0) || f.version || f.platform || f.experiment)
        return {downloads + QLatin1Char(' ') + store + QStringLiteral(" downloads"), true};
    // The installs set beside the store's downloads are those of the days the downloads are of:
    // all of the period's, or the daily installs of those days when they are fewer.
    double installs = report.cohort.count;
    // The later start and the earlier end give the days both sides cover. For a period of Mar 1 to
    // 31 with downloads through Mar 28, last is Mar 28 and the daily installs of Mar 1 to 28 are
    // summed instead of the cohort count.
    const QString first = std::max(f.from, report.storeDownloadsFrom.value_or(f.from));
    const QString last = std::min(f.to, report.storeDownloadsThrough.value_or(f.to));
    if (first > f.from || last < f.to) {
        installs = 0;
        for (const AnalyticsFunnelDay &day : report.daily)
            if (day.date.left(10) >= first && day.date.left(10) <= last)
                installs += day.installs;
    }
    const double r = installs / d;
    // 120 installs against 100 downloads give 1.2 and the "Above 100" text; 45 against 100 give
    // 0.45 and go on to the percentage. Exactly 1 still reads as a percentage.
    if (r > 1)
        return {QStringLiteral("Above ") + downloads + QStringLiteral(" store downloads: reinstalls count"), true};
    return {analyticsPercentText(r) + QStringLiteral(" of ") + downloads + QLatin1Char(' ') + store + QStringLiteral(" downloads"), true};
}

QString installsHint(const AnalyticsFunnelReport &report)
{
    return QStringLiteral("First tracked opens, ") + analyticsRangeLabel(report.filters.from, report.filters.to)
           + QStringLiteral(". Store downloads are the ") + (report.isGooglePlay() ? QStringLiteral("user installs") : QStringLiteral("first-time downloads"))
           + QLatin1Char(' ') + storeName(report) + QStringLiteral(" reported for the same days")
           + (report.filters.country ? QStringLiteral(" in this country") : QString()) + QLatin1Char('.');
}

} // namespace FunnelInstallsFigures

namespace FunnelCompletionFigures {

QList<Point> points(const QList<AnalyticsFunnelDay> &daily, const QString &today)
{
    QList<Point> out;
    out.reserve(daily.size());
    for (const AnalyticsFunnelDay &d : daily) {
        const QDate date = QDate::fromString(d.date.left(10), QStringLiteral("yyyy-MM-dd"));
        // A day whose date can't be read is dropped altogether, unlike a day without a usable
        // rate, which stays as a point with no value and so breaks the line.
        if (!date.isValid())
            continue;
        Point p{d.date, date, std::nullopt};
        // Scaling by 1000 and dividing by 10 after rounding leaves one decimal of a percent:
        // 0.4567 becomes 456.7, then 457, then 45.7.
        if (d.completionRate && d.date < today && d.installs >= 20)
            p.value = std::round(*d.completionRate * 1000) / 10;
        out.append(p);
    }
    return out;
}

QList<QList<Point>> runs(const QList<Point> &points)
{
    QList<QList<Point>> out;
    QList<Point> current;
    // An empty point closes the current run and belongs to none: 40, 42, none, 38 gives the runs
    // 40, 42 and 38. Several empty points in a row add no empty run.
    for (const Point &p : points) {
        if (p.value) {
            current.append(p);
        } else if (!current.isEmpty()) {
            out.append(current);
            current.clear();
        }
    }
    // The last run has no empty point after it to close it, so it is added here.
    if (!current.isEmpty())
        out.append(current);
    return out;
}

QList<std::pair<QString, QString>> markerNotes(const QList<AnalyticsFunnelMarker> &markers)
{
    QList<std::pair<QString, QString>> out;
    for (const AnalyticsFunnelMarker &m : markers) {
        const QString text = m.isRelease() ? QString(QStringLiteral("Version ") + m.label + QStringLiteral(" released"))
                                           : QString(QStringLiteral("Listing changed: ") + m.label);
        // A linear search instead of a map keeps the dates in the order the markers came in.
        auto it = std::find_if(out.begin(), out.end(), [&m](const auto &n) { return n.first == m.date; });
        if (it == out.end())
            out.append({m.date, text});
        else
            it->second += QStringLiteral(" \u00b7 ") + text;
    }
    return out;
}

QString markerList(const QList<AnalyticsFunnelMarker> &markers)
{
    QStringList parts;
    for (const AnalyticsFunnelMarker &m : markers)
        parts.append(m.label + QStringLiteral(" (") + analyticsDayLabel(m.date) + QLatin1Char(')'));
    return parts.join(QStringLiteral(", "));
}

std::optional<qsizetype> nearestPoint(const QList<Point> &points, const QDateTime &at)
{
    std::optional<qsizetype> best;
    qint64 bestGap = 0;
    const qint64 atMs = at.toMSecsSinceEpoch();
    for (qsizetype i = 0; i < points.size(); ++i) {
        // Points stand at midnight, not at the middle of their day, so 18:00 UTC on Mar 5 is 18
        // hours from Mar 5 but 6 hours from Mar 6, and picks Mar 6.
        const qint64 dayMs = QDateTime(points[i].date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        const qint64 gap = std::llabs(dayMs - atMs);
        // The strict comparison keeps the first of two equally near points.
        if (!best || gap < bestGap) {
            best = i;
            bestGap = gap;
        }
    }
    return best;
}

std::optional<qsizetype> nearestPoint(const QList<Point> &points, const QDate &day)
{
    return nearestPoint(points, QDateTime(day, QTime(0, 0), QTimeZone::utc()));
}

} // namespace FunnelCompletionFigures
