/*
 * Filters, labels and groups weekly popularity points in functions that store none of the points
 * they are given. Dates go through readDay, so a week that does not parse is not an error:
 * weekLabel hands back its text and weekTime gives 0. A point without a value still counts as a
 * week: seasonalityNote measures how many there are, and chartData turns them into breaks between
 * numbered runs, which isolated then reads.
 */
#include "keywords/research/PopularityTrend.h"

#include "ui/table/TablePainters.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace populartrend {

QString rawValue(PopularityTrendRange range)
{
    switch (range) {
    case PopularityTrendRange::d30: return QStringLiteral("30d");
    case PopularityTrendRange::d90: return QStringLiteral("90d");
    case PopularityTrendRange::all: break;
    }
    return QStringLiteral("All");
}

std::optional<PopularityTrendRange> rangeFromRaw(const QString &raw)
{
    for (PopularityTrendRange r : allRanges())
        if (rawValue(r) == raw)
            return r;
    return std::nullopt;
}

namespace {
std::optional<QDate> readDay(const QString &week)
{
    // Text after the tenth character is ignored, so a full timestamp reads as its day.
    const QDate d = QDate::fromString(week.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

qint64 weekTime(const QString &week)
{
    const auto d = readDay(week);
    return d ? QDateTime(*d, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch() : 0;
}
} // namespace

QString weekLabel(const QString &week, const QString &format)
{
    const auto d = readDay(week);
    if (!d)
        return week;
    // A fixed English locale keeps month names the same whatever the user's system language is.
    static const QLocale posix(QLocale::English, QLocale::UnitedStates);
    return posix.toString(*d, format);
}

QList<PopularityPoint> visiblePoints(const QList<PopularityPoint> &points, PopularityTrendRange range)
{
    if (range == PopularityTrendRange::all || points.isEmpty())
        return points;
    // 30 and 90 days in seconds. The cutoff is inclusive: with a newest week of 2024-03-31, the
    // 30-day range still keeps 2024-03-01.
    const qint64 window = range == PopularityTrendRange::d30 ? 2592000 : 7776000;
    qint64 reference = 0;
    QList<qint64> times;
    times.reserve(points.size());
    for (const PopularityPoint &p : points) {
        // An unreadable week counts as time 0 and drops out once another week has a recent date;
        // if none can be read, the reference stays 0 and all points are kept.
        times.append(weekTime(p.week));
        reference = std::max(reference, times.last());
    }
    QList<PopularityPoint> out;
    for (qsizetype i = 0; i < points.size(); ++i)
        if (times.at(i) >= reference - window)
            out.append(points.at(i));
    return out;
}

std::optional<QString> seasonalityNote(const QList<PopularityPoint> &points)
{
    const qsizetype n = points.size();
    if (n < 26)
        return std::nullopt;
    QList<int> values;
    const PopularityPoint *peak = nullptr;
    for (const PopularityPoint &p : points) {
        if (!p.value)
            continue;
        values.append(*p.value);
        // The strict comparison keeps the earliest week when several share the highest value.
        if (!peak || *p.value > *peak->value)
            peak = &p;
    }
    const qsizetype r = values.size();
    if (r == 0)
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // The median of the reported weeks, taking the upper middle for an even count: of 4 values,
    // the third smallest.
    const int typical = values.at(r / 2);
    const QString peakWeek = weekLabel(peak->week, QStringLiteral("MMM d, yyyy"));
    // More than half the weeks must lack a value: of 52 weeks, 25 reported ones give this note and
    // 26 do not.
    if (double(n - r) > n * 0.5)
        return QStringLiteral("Seasonal: only reported by Apple in %1 of the last %2 weeks, peaking the week of %3").arg(r).arg(n).arg(peakWeek);
    // The peak must stand at least 10 above the median: 60 against 50 is noted, 59 is not.
    if (*peak->value - typical <= 9)
        return std::nullopt;
    return QStringLiteral("Peak demand: week of %1 (%2 vs %3 typical)").arg(peakWeek).arg(*peak->value).arg(typical);
}

QList<Datum> chartData(const QList<PopularityPoint> &points)
{
    QList<Datum> out;
    int run = 0;
    bool previousHadValue = false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const auto &v = points.at(i).value;
        if (!v) {
            previousHadValue = false;
            continue;
        }
        // Values 10, none, 20, 30 give runs 1, 2, 2 at indexes 0, 2, 3. Leading empty weeks do not
        // use up a run number.
        if (out.isEmpty())
            run = 1;
        else if (!previousHadValue)
            ++run;
        out.append({int(i), *v, run});
        previousHadValue = true;
    }
    return out;
}

QList<Datum> isolated(const QList<Datum> &data)
{
    QHash<int, int> counts;
    for (const Datum &d : data)
        ++counts[d.run];
    QList<Datum> out;
    for (const Datum &d : data)
        if (counts.value(d.run) == 1)
            out.append(d);
    return out;
}

bool hasTrend(const QList<PopularityPoint> &points)
{
    int n = 0;
    for (const PopularityPoint &p : points)
        if (p.value && ++n >= 2)
            return true;
    return false;
}

QList<std::optional<int>> values(const QList<PopularityPoint> &points)
{
    QList<std::optional<int>> out;
    out.reserve(points.size());
    for (const PopularityPoint &p : points)
        out.append(p.value);
    return out;
}

QString spokenWithTrend(const QString &figure, const std::optional<QList<PopularityPoint>> &trend)
{
    const QString spoken = trend ? tablepaint::popularityTrendSpoken(values(*trend)) : QString();
    return spoken.isEmpty() ? figure : figure + QStringLiteral(", ") + spoken;
}

} // namespace populartrend
