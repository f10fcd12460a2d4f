/*
 * Derives the dashboard's keyword movers and reach windows from the decoded records, and maps
 * reach ranges to their stored text, day count and labels. The window functions build on one
 * another: reachWindowStart counts back from the last point through shiftDay, and both
 * currentReachPoints and ReachWindows::compute start from its result. They compare days as
 * yyyy-MM-dd text, where text order equals date order, and take the first and last points as the
 * oldest and newest, so the series must be in ascending order.
 */
#include "dashboard/DashboardModels.h"

QM_JSON_INSTANTIATE(DashboardResponse)

#include <QDate>

#include <algorithm>
#include <cstdlib>
#include <vector>

QList<DashboardMover> DashboardMover::collect(const QList<DashboardApp> &apps)
{
    // Light keys are sorted first and the movers built once, in their final order: sorting the
    // movers themselves moves four strings per step.
    struct Key {
        qint64 swing;
        qsizetype app;
        qsizetype move;
    };
    qsizetype total = 0;
    for (const DashboardApp &app : apps)
        total += app.moves ? app.moves->size() : 0;
    std::vector<Key> keys;
    keys.reserve(size_t(total));
    for (qsizetype a = 0; a < apps.size(); ++a) {
        const std::optional<QList<AppMove>> &moves = apps.at(a).moves;
        if (!moves)
            continue;
        for (qsizetype m = 0; m < moves->size(); ++m) {
            const AppMove &move = moves->at(m);
            // A move lacking from, to or delta gets no key, which is what lets the last loop
            // dereference all three.
            if (move.from && move.to && move.delta)
                keys.push_back(Key{std::llabs(*move.delta), a, m});
        }
    }
    // Ties need a stable sort: keys were pushed in app order, then move order, so deltas 3, -8, 8
    // come out as -8, 8, 3.
    std::stable_sort(keys.begin(), keys.end(), [](const Key &x, const Key &y) { return x.swing > y.swing; });
    QList<DashboardMover> out;
    out.reserve(qsizetype(keys.size()));
    for (const Key &k : keys) {
        const DashboardApp &app = apps.at(k.app);
        const AppMove &move = app.moves->at(k.move);
        out.append(DashboardMover{app.id, app.name, app.country, move.term, *move.from, *move.to, *move.delta});
    }
    return out;
}

const QList<ReachRange> &allReachRanges()
{
    static const QList<ReachRange> all = {ReachRange::d7, ReachRange::d30, ReachRange::d90, ReachRange::all};
    return all;
}

QString rawValue(ReachRange range)
{
    switch (range) {
    case ReachRange::d7:
        return QStringLiteral("7");
    case ReachRange::d30:
        return QStringLiteral("30");
    case ReachRange::d90:
        return QStringLiteral("90");
    case ReachRange::all:
        break;
    }
    return QStringLiteral("all");
}

std::optional<ReachRange> reachRangeFromRaw(const QString &raw)
{
    // Searches by rawValue, so the two directions cannot drift apart; the match is exact, and "07"
    // or "ALL" gives none.
    for (ReachRange r : allReachRanges())
        if (rawValue(r) == raw)
            return r;
    return std::nullopt;
}

std::optional<int> reachRangeDays(ReachRange range)
{
    switch (range) {
    case ReachRange::d7:
        return 7;
    case ReachRange::d30:
        return 30;
    case ReachRange::d90:
        return 90;
    case ReachRange::all:
        break;
    }
    return std::nullopt;
}

QString pillLabel(ReachRange range)
{
    return range == ReachRange::all ? QStringLiteral("All") : rawValue(range) + QLatin1Char('d');
}

QString spanLabel(ReachRange range)
{
    return range == ReachRange::all ? QStringLiteral("all time") : rawValue(range) + QStringLiteral(" days");
}

namespace {
std::optional<QDate> parseDay(const QString &day)
{
    // The padded ten-character form matters because days are compared as text: "2024-5-9" would
    // sort after "2024-05-20".
    if (day.size() != 10 || day.at(4) != QLatin1Char('-') || day.at(7) != QLatin1Char('-'))
        return std::nullopt;
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}
} // namespace

QString shiftDay(const QString &day, qint64 n)
{
    const std::optional<QDate> date = parseDay(day);
    if (!date)
        return day;
    const QDate shifted = date->addDays(n);
    if (!shifted.isValid())
        return day;
    return shifted.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<QString> reachWindowStart(const QList<ReachPoint> &series, std::optional<int> days)
{
    if (series.isEmpty() || !days)
        return std::nullopt;
    // Both ends count, hence the 1: seven days ending on 2024-05-20 start on 2024-05-14. A last
    // date that is no day comes back unchanged and becomes the start itself.
    return shiftDay(series.last().date, 1 - qint64(*days));
}

QList<ReachPoint> currentReachPoints(const QList<ReachPoint> &series, std::optional<int> days)
{
    const std::optional<QString> start = reachWindowStart(series, days);
    if (!start)
        return series;
    QList<ReachPoint> out;
    for (const ReachPoint &p : series)
        if (p.date >= *start)
            out.append(p);
    return out;
}

std::optional<ReachWindows> ReachWindows::compute(const QList<ReachPoint> &series, const std::optional<QString> &seriesFrom,
                                                  std::optional<int> days)
{
    if (series.isEmpty())
        return std::nullopt;
    const QString start = reachWindowStart(series, days).value_or(series.first().date);
    const QString previousEnd = shiftDay(start, -1);
    std::optional<QString> previousStart;
    // The previous window ends the day before the current one and has the same length: for seven
    // days from 2024-05-14 it runs from 2024-05-07 to 2024-05-13.
    if (days)
        previousStart = shiftDay(previousEnd, 1 - qint64(*days));
    const QString floor = seriesFrom.value_or(series.first().date);
    // A previous window starting exactly on the floor still counts; one starting a day earlier is
    // dropped whole, so no partly covered window is compared.
    const bool hasPrevious = previousStart && !(*previousStart < floor);

    ReachWindows out;
    qint64 previousImpressions = 0, previousDownloads = 0, previousPageViews = 0, previousPageViewDownloads = 0;
    MetricWindow pageViewDownloads;
    bool toldApart = false;
    // A day without page views adds none of its downloads to that side.
    const auto viewedDownloads = [](const ReachPoint &p) {
        // The point's own figure wins; otherwise the day's downloads count if pageViews is
        // present, even as zero.
        return p.pageViewDownloads.value_or(p.pageViews ? p.downloads.value_or(0) : 0);
    };
    for (const ReachPoint &p : series) {
        toldApart = toldApart || p.pageViewDownloads.has_value();
        if (p.date >= start) {
            out.impressions.current += p.impressions.value_or(0);
            out.downloads.current += p.downloads.value_or(0);
            out.pageViews.current += p.pageViews.value_or(0);
            pageViewDownloads.current += viewedDownloads(p);
        }
        if (hasPrevious && p.date >= *previousStart && p.date <= previousEnd) {
            previousImpressions += p.impressions.value_or(0);
            previousDownloads += p.downloads.value_or(0);
            previousPageViews += p.pageViews.value_or(0);
            previousPageViewDownloads += viewedDownloads(p);
        }
    }
    // previous stays empty without such a window, which keeps missing data distinct from a sum of
    // zero.
    if (hasPrevious) {
        out.impressions.previous = previousImpressions;
        out.downloads.previous = previousDownloads;
        out.pageViews.previous = previousPageViews;
        pageViewDownloads.previous = previousPageViewDownloads;
    }
    // One point with the figure is enough to publish this window; the other days contribute by the
    // fallback above.
    if (toldApart)
        out.pageViewDownloads = pageViewDownloads;
    return out;
}
