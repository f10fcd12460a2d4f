#pragma once
// Change notes on trend charts: a change map (day key "yyyy-MM-dd" -> note) becomes hits at list positions
// (charts whose x axis is the position of a day) or dated markers (the rank chart, whose x axis is time).
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

using ChangeMap = QHash<QString, QString>;

struct ChangeHit {
    int index = 0;   // position of the day in the chart's list of date strings
    QString label;   // the note
    friend bool operator==(const ChangeHit &, const ChangeHit &) = default;
};

// A change placed on a time axis: the start of the change's day in the local calendar.
struct DatedChangeMarker {
    QDateTime date;
    QString label;
    friend bool operator==(const DatedChangeMarker &, const DatedChangeMarker &) = default;
};

// One day of a keyword's ranking: the start of the day in the local calendar and the rank that day
// (1 is best; empty when the keyword was not ranked).
struct RankTrendPoint {
    QDateTime date;
    std::optional<int> position;
    friend bool operator==(const RankTrendPoint &, const RankTrendPoint &) = default;
};

// The day key of a date string: its first ten characters (all of it when shorter).
inline QString dayKeyOf(const QString &dateText) { return dateText.left(10); }

// Hits in the order of `dates`, one per date whose day key has a note.
QList<ChangeHit> changeHits(const QList<QString> &dates, const ChangeMap &changes);

// The note of the day at `index` of `dates`, if any.
std::optional<QString> changeNote(const QList<QString> &dates, const ChangeMap &changes, qsizetype index);

// Markers for every parseable key whose local day lies within the first and last point's dates
// (both included), sorted by day.
QList<DatedChangeMarker> changeMarkers(const QList<RankTrendPoint> &points, const ChangeMap &changes);

// Parses "yyyy-MM-dd" as the start of that day in the local time zone; nullopt when it is no such day.
std::optional<QDateTime> localDayStart(const QString &dayKey);
// The local day of a point in time written "yyyy-MM-dd".
QString localDayKey(const QDateTime &date);
