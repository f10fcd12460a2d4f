/*
 * Matches change notes to chart days in two ways. Charts indexed by list position look up each
 * date's day key in the map, while the time-axis chart parses the map's keys into local day starts
 * and keeps those within its points' range. Both treat a day as a calendar date, not an instant.
 */
#include "ui/charts/ChangeMarkers.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

QList<ChangeHit> changeHits(const QList<QString> &dates, const ChangeMap &changes)
{
    QList<ChangeHit> hits;
    if (changes.isEmpty())
        return hits;
    for (qsizetype i = 0; i < dates.size(); ++i) {
        // Only the first ten characters count, so "2024-03-05T10:00" finds the note for
        // "2024-03-05". Repeated days each get a hit.
        const auto it = changes.constFind(dayKeyOf(dates[i]));
        if (it != changes.constEnd())
            hits.append(ChangeHit{int(i), it.value()});
    }
    return hits;
}

std::optional<QString> changeNote(const QList<QString> &dates, const ChangeMap &changes, qsizetype index)
{
    if (index < 0 || index >= dates.size())
        return std::nullopt;
    const auto it = changes.constFind(dayKeyOf(dates[index]));
    if (it == changes.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<QDateTime> localDayStart(const QString &dayKey)
{
    // Strictly four-digit year, two-digit month and day, as the backend writes day keys.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const auto match = pattern.match(dayKey);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The pattern accepts impossible dates such as 2023-02-30; this check rejects them.
    if (!day.isValid())
        return std::nullopt;
    // Start of the day in the local zone (a day that starts with a DST gap starts at its first valid time).
    return day.startOfDay(Qt::LocalTime);
}

QString localDayKey(const QDateTime &date)
{
    // Converts before taking the date: 23:30 UTC is already the next day at UTC+2.
    return date.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QList<DatedChangeMarker> changeMarkers(const QList<RankTrendPoint> &points, const ChangeMap &changes)
{
    QList<DatedChangeMarker> markers;
    if (points.isEmpty())
        return markers;
    // Relies on the points being in date order.
    const QDateTime first = points.first().date;
    const QDateTime last = points.last().date;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        const auto day = localDayStart(it.key());
        if (!day)
            continue;
        if (first <= *day && *day <= last)
            markers.append(DatedChangeMarker{*day, it.value()});
    }
    // QHash iterates in no useful order, so the markers need sorting.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const DatedChangeMarker &a, const DatedChangeMarker &b) { return a.date < b.date; });
    return markers;
}
