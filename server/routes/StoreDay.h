#pragma once
// The day the store routes take for today: rankings, rank checks and their history, the app
// pages' series, the dashboard, reverse lookup, the optimizer and the keyword history all read it,
// so one fixed day holds for the whole stand-in. It is the day of the stand-in's now (Api::now(),
// which the settings "clock.now" and "analytics.today" fix), as the analytics routes' today is.
//
// The store is read once a day, at 06:00 UTC: the ranks of every tracked keyword are checked and
// the listings and figures of the pages are taken then. The store's today is the day of the latest
// such check at or before now (before 06:00 it is still yesterday), and every route that says
// when ranks were checked says it through storeCheckedAt() or keywordCheckedAt().
#include "core/Api.h"

#include <QDate>
#include <QDateTime>

#include <optional>

namespace standin {

inline constexpr int kStoreCheckHour = 6;

// The store's now: the stand-in's.
inline QDateTime storeNow(Api &api)
{
    return api.now();
}

// The latest instant at `time` of a day (UTC) at or before `now`.
inline QDateTime latestDailyAt(const QDateTime &now, const QTime &time)
{
    const QDateTime sameDay(now.toUTC().date(), time, Qt::UTC);
    return sameDay <= now ? sameDay : sameDay.addDays(-1);
}

// The latest daily check of the store at or before now.
inline QDateTime storeCheckedAt(Api &api)
{
    return latestDailyAt(storeNow(api), QTime(kStoreCheckHour, 0));
}

inline QDate storeToday(Api &api)
{
    return storeCheckedAt(api).date();
}

// When a tracked keyword's rank was last checked: its first check (`dueMs`, once the clock has
// passed it; before that the check it had before, `lastCheckedMs`, when it had one) or the daily
// check after it, whichever is later; none while its first check is still to come.
inline std::optional<QDateTime> keywordCheckedAt(Api &api, qint64 dueMs, const std::optional<qint64> &lastCheckedMs)
{
    const QDateTime now = storeNow(api);
    std::optional<qint64> own;
    if (dueMs <= now.toMSecsSinceEpoch())
        own = dueMs;
    else if (lastCheckedMs)
        own = *lastCheckedMs;
    if (!own)
        return std::nullopt;
    const QDateTime daily = storeCheckedAt(api);
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(*own, Qt::UTC);
    return first > daily && first <= now ? first : daily;
}

inline QString storeInstantText(const QDateTime &at)
{
    return at.toUTC().toString(Qt::ISODate);
}

// When the store's day `storeDay` was read (its daily check, in whole seconds): the one sync
// instant of that day for every source the stand-in reads then, the apps' listings, App Store
// Connect's reports and keyword history, and the Play Console's reports.
inline QString storeSyncedAtText(const QDate &storeDay)
{
    return storeInstantText(QDateTime(storeDay, QTime(kStoreCheckHour, 0), Qt::UTC));
}

// The latest daily read at or before now.
inline QString storeSyncedAtText(Api &api)
{
    return storeInstantText(storeCheckedAt(api));
}

} // namespace standin
