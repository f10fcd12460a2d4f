// The live feed and the installs of one analytics app: GET analytics/{id}/live, installs and
// installs/{row id}. Everything is made up from the simulator, deterministically: installs,
// their sub-day times and events come from AnalyticsSimulator, and the live stream adds, minute
// by minute, events of the app's recent installs, so the live page, the installs list and one
// install's page agree. Row and event ids of every other app lie above 2^53.
//
// Settings that steer it:
//   "analytics.live_now"          a fixed ISO 8601 instant for the live stream's now (else the
//                                 clock; the end of the simulator's day when that is fixed)
//   "analytics.live.<inbox id>"   the stream of one app: "steady" (default), "busy" (100+ events
//                                 in 5 minutes), "quiet" (no new events for an hour) or
//                                 "rejected" (only rejections)
//   "analytics.delay_ms.live|installs|install"  a delay before the route answers
#include "core/Api.h"
#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsStore.h"
#include "routes/Routes.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <QSet>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace standin {

namespace {

using analytics::Event;
using analytics::Install;

constexpr qint64 kBigIds = (qint64(1) << 53) + 1;  // ids above what a double holds exactly
constexpr int kInstallsPageSize = 40;
constexpr int kTimelinePageEvents = 9;
constexpr int kKeptDays = 30;

quint64 usersMix(quint64 x)
{
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

bool bigIdsFor(qint64 inboxId)
{
    return inboxId % 2 == 0;
}

qint64 rowIdOf(qint64 inboxId, const Install &in)
{
    return bigIdsFor(inboxId) ? kBigIds + in.id : in.id;
}

QString isoOf(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODate);
}

QDateTime eventTime(const Install &in, const Event &e)
{
    return QDateTime(in.day.addDays(e.dayOffset), QTime(0, 0).addSecs(e.secondOfDay), Qt::UTC);
}

// The id of the install's own event `index` (of eventsOf(), whose order stays as more arrive):
// room for 256 events an install, more than the simulator makes.
qint64 ownEventId(qint64 inboxId, const Install &in, int index)
{
    return (bigIdsFor(inboxId) ? kBigIds : 0) + in.id * 256 + index;
}

// ---- the app's clock ----

QDateTime liveNow(Api &api)
{
    const QDateTime fixed = QDateTime::fromString(api.setting(QStringLiteral("analytics.live_now")), Qt::ISODate);
    if (fixed.isValid())
        return fixed.toUTC();
    if (QDate::fromString(api.setting(QStringLiteral("analytics.today")), QStringLiteral("yyyy-MM-dd")).isValid())
        return QDateTime(analyticsToday(api), QTime(23, 59, 59), Qt::UTC);
    return QDateTime::currentDateTimeUtc();
}

// ---- the live stream ----

struct LiveItem {
    qint64 id = 0;
    QDateTime at;
    std::optional<QString> name;
    QJsonValue props;  // an object or a key/value list
    bool debug = false;
    const Install *install = nullptr;
    bool hasInstall = true;
};

QString streamState(Api &api, qint64 inboxId)
{
    const QString set = api.setting(QStringLiteral("analytics.live.%1").arg(inboxId));
    if (!set.isEmpty())
        return set;
    return inboxId % 3 == 2 ? QStringLiteral("busy") : QStringLiteral("steady");
}

// The stream's now: the app's clock, or the end of the day its collection was paused.
QDateTime streamNow(Api &api, const analytics::AppShape &shape)
{
    const QDateTime now = liveNow(api);
    if (shape.paused && shape.lastDay)
        return std::min(now, QDateTime(*shape.lastDay, QTime(23, 59, 59), Qt::UTC));
    return now;
}

// The app's recent installs, the pool the live stream draws from (newest last): those of the
// last eight days that had opened the app by `now`, as the day's kept installs (installsOn() of
// the day) read them.
QList<Install> recentInstalls(const analytics::AppShape &shape, const QDateTime &now)
{
    QList<Install> out;
    const QDate today = now.date();
    const int nowSecond = now.time().msecsSinceStartOfDay() / 1000;
    // A week and a day: the quarters of the last hour draw from the week before each of them.
    for (QDate day = today.addDays(-7); day <= today; day = day.addDays(1))
        out += analytics::dayJourneys(shape, day, today, nowSecond)->installs;
    return out;
}

// The stream's event `name` for an install, in a session after its first (onboarding happens in
// the first, which the simulator makes): a paywall only for an install whose onboarding_complete
// had arrived by then (the one that shows it), a purchase from one whose purchase had, else a
// screen view.
QString streamNameFor(const QString &name, const Install &in, const QDateTime &at)
{
    const bool paywall = name == QLatin1String("paywall_view"), purchase = name == QLatin1String("purchase");
    bool fits = name != QLatin1String("onboarding_step");
    if (paywall || purchase) {
        const QList<Event> arrived = analytics::eventsOf(in, at.date(), at.time().msecsSinceStartOfDay() / 1000);
        fits = analytics::journeyOf(in, arrived).reached(paywall ? analytics::Milestone::completed : analytics::Milestone::paid);
    }
    return fits ? name : QStringLiteral("screen_view");
}

QJsonObject propsJson(const Event &e)
{
    QJsonObject props;
    for (auto it = e.props.constBegin(); it != e.props.constEnd(); ++it)
        props.insert(it.key(), it.value());
    return props;
}

QJsonValue propsOf(const QString &name, quint64 r, bool asList)
{
    QJsonObject props;
    if (name == QLatin1String("screen_view"))
        props.insert(QStringLiteral("screen"), QStringList{"home", "settings", "trail_detail", "map"}[int(r % 4)]);
    else if (name == QLatin1String("onboarding_step"))
        props.insert(QStringLiteral("step"), QStringList{"goals", "notifications", "account"}[int(r % 3)]);
    else if (name == QLatin1String("paywall_view"))
        props.insert(QStringLiteral("paywall"), QStringLiteral("onboarding"));
    else if (name == QLatin1String("share_trail")) {
        props.insert(QStringLiteral("target"), r % 2 ? QStringLiteral("messages") : QStringLiteral("mail"));
        props.insert(QStringLiteral("trail_length_km"), double(r % 400) / 10.0);
        props.insert(QStringLiteral("Has_Photos"), bool(r % 3));
    } else if (name == QLatin1String("purchase")) {
        props.insert(QStringLiteral("plan"), QStringLiteral("annual"));
        props.insert(QStringLiteral("note"), QStringLiteral("A long note that goes on well past the forty characters a cell shows"));
    }
    if (!asList)
        return props;
    QJsonArray list;
    for (auto it = props.constBegin(); it != props.constEnd(); ++it)
        list.append(QJsonObject{{"key", it.key()}, {"value", it.value()}});
    return list;
}

constexpr int kStreamQuarterMinutes = 15;
// No live session comes this close to one of the install's own (simulated) sessions, so that the
// two never run into each other.
constexpr int kStreamClearSeconds = 20 * 60;

// Whether the install has an event of its own (over its whole history, what is still to come
// included) within [from, to].
bool ownEventWithin(const Install &in, const QDateTime &from, const QDateTime &to)
{
    // Told by the seconds since the epoch of each event (eventTime()) as the events are made.
    struct Span {
        qint64 installDay, from, to;
        bool within = false;
    } span{QDateTime(in.day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch(), from.toSecsSinceEpoch(), to.toSecsSinceEpoch()};
    analytics::visitEventsOf(in, in.day.addDays(analytics::kHistoryDays), 86399, analytics::EventSet::all,
                             [&span](const QString &, int dayOffset, int second, const QHash<QString, QString> &, std::optional<qint64>) {
                                 const qint64 at = span.installDay + qint64(dayOffset) * 86400 + second;
                                 span.within |= at >= span.from && at <= span.to;
                             });
    return span.within;
}

// The draws of one quarter hour (`quarter` quarter hours since the epoch) of one app's stream,
// oldest first, with each install's first and last position among them. Ten installs are active
// in each quarter hour; each has one session in it.
struct StreamDraw {
    LiveItem item;
    QString name;
    quint64 propsSeed = 0;
    bool asList = false;
};
struct StreamQuarterDraws {
    QList<StreamDraw> drawn;
    QHash<qint64, std::pair<qsizetype, qsizetype>> firstAndLast;  // by install id, positions in `drawn`
};
StreamQuarterDraws drawQuarter(qint64 inboxId, qint64 quarter, const QList<Install> &pool, bool busy)
{
    // The quarter draws from the pool as it stood when the quarter began: the installs of its day
    // and the six before that had opened the app by then. So a quarter reads the same however
    // late it is asked, and an install's live events stay its own as later installs join.
    const QDateTime quarterStart = QDateTime::fromSecsSinceEpoch(quarter * kStreamQuarterMinutes * 60, Qt::UTC);
    const QDate oldestDay = quarterStart.date().addDays(-6);
    QList<int> eligible;
    for (int i = 0; i < pool.size(); ++i)
        if (pool[i].day >= oldestDay && QDateTime(pool[i].day, QTime(0, 0).addSecs(pool[i].secondOfDay), Qt::UTC) <= quarterStart)
            eligible.append(i);
    if (eligible.isEmpty())
        return {};
    static const QStringList kNames = {"app_open", "screen_view", "screen_view", "onboarding_step", "paywall_view",
                                       "share_trail", "screen_view", "purchase", "app_background", "trail_saved"};
    // One of the ten is a debug build when the pool has one: the developer trying the app.
    QList<int> debugSlots;
    for (const int i : std::as_const(eligible))
        if (pool[i].debug)
            debugSlots.append(i);
    StreamQuarterDraws out;
    QList<StreamDraw> &drawn = out.drawn;
    for (qint64 minute = quarter * kStreamQuarterMinutes; minute < (quarter + 1) * kStreamQuarterMinutes; ++minute) {
        const quint64 seed = usersMix(quint64(inboxId) * 1315423911ULL + quint64(minute));
        const int n = busy ? 26 + int(seed % 10) : 1 + int(seed % 4);
        for (int k = 0; k < n; ++k) {
            const quint64 r = usersMix(seed + quint64(k) * 0x9e37ULL);
            const quint64 pick = usersMix(quint64(quarter) * 977 + quint64(inboxId) + (r % 10));
            const int slot = r % 10 == 0 && !debugSlots.isEmpty() ? debugSlots[int(pick % quint64(debugSlots.size()))]
                                                                  : eligible[int(pick % quint64(eligible.size()))];
            StreamDraw d;
            LiveItem &item = d.item;
            item.id = (bigIdsFor(inboxId) ? kBigIds : 0) + inboxId * 100000000000LL + minute * 64 + k;
            item.at = QDateTime::fromSecsSinceEpoch(minute * 60 + qint64((r >> 8) % 60), Qt::UTC);
            item.install = &pool[slot];
            if (QDateTime(item.install->day, QTime(0, 0).addSecs(item.install->secondOfDay), Qt::UTC) > item.at)
                continue;  // not opened yet
            item.hasInstall = (r >> 20) % 19 != 0;
            d.name = kNames[int((r >> 12) % quint64(kNames.size()))];
            if ((r >> 24) % 29 != 0)
                item.name = d.name;
            d.propsSeed = r >> 32;
            d.asList = (minute + k) % 3 == 0;
            // An install's events are from a debug build when the install is one; an event that
            // names no install is now and then.
            item.debug = item.hasInstall ? item.install->debug : (r >> 40) % 11 == 0;
            drawn.append(d);
        }
    }
    std::sort(drawn.begin(), drawn.end(), [](const StreamDraw &a, const StreamDraw &b) {
        return a.item.at != b.item.at ? a.item.at < b.item.at : a.item.id < b.item.id;
    });
    // Each install's session: its first event opens the app, its last may send it to the background.
    auto &firstAndLast = out.firstAndLast;
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        if (!drawn[i].item.hasInstall)
            continue;
        auto it = firstAndLast.find(drawn[i].item.install->id);
        if (it == firstAndLast.end())
            firstAndLast.insert(drawn[i].item.install->id, {i, i});
        else
            it->second = i;
    }
    return out;
}

// Whether an install's session in the quarter hour would run into one of its own: such a session
// is left out of the stream.
bool clashesInQuarter(const Install &in, qint64 quarter)
{
    const QDateTime quarterStart = QDateTime::fromSecsSinceEpoch(quarter * kStreamQuarterMinutes * 60, Qt::UTC);
    const QDateTime quarterEnd = quarterStart.addSecs(kStreamQuarterMinutes * 60 - 1);
    return ownEventWithin(in, quarterStart.addSecs(-kStreamClearSeconds), quarterEnd.addSecs(kStreamClearSeconds));
}

// The events of one quarter hour (`quarter` quarter hours since the epoch) of one app's stream,
// newest first. Ten installs are active in each quarter hour; each has one session in it, which
// starts with the app opening and ends in the background or when the quarter hour does (the
// session's last event), clear of the install's own sessions.
QList<LiveItem> quarterOfStream(qint64 inboxId, qint64 quarter, const QList<Install> &pool, bool busy)
{
    QList<LiveItem> out;
    StreamQuarterDraws draws = drawQuarter(inboxId, quarter, pool, busy);
    QList<StreamDraw> &drawn = draws.drawn;
    const auto &firstAndLast = draws.firstAndLast;
    QSet<qint64> clashing;
    for (auto it = firstAndLast.constBegin(); it != firstAndLast.constEnd(); ++it)
        if (clashesInQuarter(*drawn[it->first].item.install, quarter))
            clashing.insert(it.key());
    for (qsizetype i = drawn.size() - 1; i >= 0; --i) {
        StreamDraw &d = drawn[i];
        LiveItem &item = d.item;
        if (item.hasInstall) {
            if (clashing.contains(item.install->id))
                continue;
            const auto [first, last] = firstAndLast.value(item.install->id);
            if (i == first) {
                d.name = QStringLiteral("app_open");
                item.name = d.name;
            } else {
                if (d.name == QLatin1String("app_open") || (d.name == QLatin1String("app_background") && i != last))
                    d.name = QStringLiteral("screen_view");
                d.name = streamNameFor(d.name, *item.install, item.at);
                if (item.name)
                    item.name = d.name;
            }
        }
        item.props = propsOf(d.name, d.propsSeed, d.asList);
        out.append(item);
    }
    return out;
}

// The instant of the newest event of one quarter hour of the stream (quarterOfStream()'s first)
// that `wanted` takes; only the installs' sessions it meets are checked for a clash, and no name
// or props are made.
std::optional<QDateTime> newestOfQuarter(qint64 inboxId, qint64 quarter, const QList<Install> &pool, bool busy,
                                         const std::function<bool(const QDateTime &)> &wanted)
{
    const StreamQuarterDraws draws = drawQuarter(inboxId, quarter, pool, busy);
    QHash<qint64, bool> clashing;  // by install id, as found
    for (qsizetype i = draws.drawn.size() - 1; i >= 0; --i) {
        const LiveItem &item = draws.drawn[i].item;
        if (!wanted(item.at))
            continue;
        if (item.hasInstall) {
            auto seen = clashing.find(item.install->id);
            if (seen == clashing.end())
                seen = clashing.insert(item.install->id, clashesInQuarter(*item.install, quarter));
            if (*seen)
                continue;
        }
        return item.at;
    }
    return std::nullopt;
}

// The instant from which a stream in `state` sends nothing (a quiet one for the last hour).
QDateTime streamSilentAfter(const QDateTime &now, const QString &state)
{
    const qint64 nowMinute = now.toSecsSinceEpoch() / 60;
    const qint64 silentFrom = state == QLatin1String("quiet") ? nowMinute - 60 : nowMinute + 1;
    return QDateTime::fromSecsSinceEpoch((silentFrom + 1) * 60, Qt::UTC);
}

// The stream's events from `from` up to now, newest first, at most `limit`.
QList<LiveItem> streamBetween(qint64 inboxId, const QDateTime &from, const QDateTime &now, const QList<Install> &pool, const QString &state, int limit)
{
    QList<LiveItem> out;
    if (state == QLatin1String("rejected"))
        return out;
    const qint64 nowMinute = now.toSecsSinceEpoch() / 60;
    const QDateTime silentAfter = streamSilentAfter(now, state);
    const qint64 fromSecs = from.toSecsSinceEpoch();
    for (qint64 q = nowMinute / kStreamQuarterMinutes; q >= fromSecs / 60 / kStreamQuarterMinutes && out.size() < limit; --q)
        for (const LiveItem &item : quarterOfStream(inboxId, q, pool, state == QLatin1String("busy")))
            if (item.at <= now && item.at < silentAfter && item.at >= from && out.size() < limit)
                out.append(item);
    return out;
}

// The stream's newest event up to now; none from a stream that only rejects or has no installs to
// draw from. It looks back a week at most (the pool's installs are of the last seven days).
std::optional<QDateTime> streamLastAt(Api &api, const analytics::AppShape &shape)
{
    const QString state = streamState(api, shape.inboxId);
    if (shape.noEvents || state == QLatin1String("rejected"))
        return std::nullopt;
    const QDateTime now = streamNow(api, shape);
    const QList<Install> pool = recentInstalls(shape, now);
    if (pool.isEmpty())
        return std::nullopt;
    const QDateTime silentAfter = streamSilentAfter(now, state);
    const qint64 newest = now.toSecsSinceEpoch() / 60 / kStreamQuarterMinutes;
    const auto wanted = [&](const QDateTime &at) { return at <= now && at < silentAfter; };
    for (qint64 q = newest; q > newest - 7 * 24 * 60 / kStreamQuarterMinutes; --q)
        if (const auto at = newestOfQuarter(shape.inboxId, q, pool, state == QLatin1String("busy"), wanted))
            return at;
    return std::nullopt;
}

// The stream's events of the last `minutes` minutes up to now, newest first, at most `limit`.
QList<LiveItem> streamUpTo(qint64 inboxId, const QDateTime &now, int minutes, const QList<Install> &pool, const QString &state, int limit)
{
    const QDateTime from = QDateTime::fromSecsSinceEpoch((now.toSecsSinceEpoch() / 60 - minutes + 1) * 60, Qt::UTC);
    return streamBetween(inboxId, from, now, pool, state, limit);
}

// The stream's events an install's page and the installs list count: those of the last hour,
// from the start of its first quarter hour (so that no session loses the event that opens it).
QList<LiveItem> streamOfInstalls(Api &api, const analytics::AppShape &shape, const QDateTime &now, const QList<Install> &pool)
{
    const qint64 hourAgo = now.toSecsSinceEpoch() / 60 - 59;
    const QDateTime from = QDateTime::fromSecsSinceEpoch(hourAgo / kStreamQuarterMinutes * kStreamQuarterMinutes * 60, Qt::UTC);
    return streamBetween(shape.inboxId, from, now, pool, streamState(api, shape.inboxId), std::numeric_limits<int>::max());
}

// When the app's first install opened it, the first event it sent (none yet by `now`). An app
// whose history began two days before or earlier has sent by then: installs come every day.
std::optional<QDateTime> firstEventAt(const analytics::AppShape &shape, const QDateTime &now)
{
    const QDate today = now.date();
    if (!shape.firstDay || *shape.firstDay <= today.addDays(-2))
        return QDateTime(shape.firstDay.value_or(today.addDays(1 - analytics::kHistoryDays)), QTime(0, 0), Qt::UTC);
    const int nowSecond = now.time().msecsSinceStartOfDay() / 1000;
    for (QDate day = *shape.firstDay; day <= today; day = day.addDays(1)) {
        std::optional<int> first;
        for (const Install &in : analytics::installsOn(shape, day, today, nowSecond))
            first = std::min(first.value_or(in.secondOfDay), in.secondOfDay);
        if (first)
            return QDateTime(day, QTime(0, 0).addSecs(*first), Qt::UTC);
    }
    return std::nullopt;
}

// The events the service refused over the last half hour, none before the app's first event
// (`since`; none at all while it has sent nothing).
QJsonArray rejectionsUpTo(qint64 inboxId, const QDateTime &now, const QString &state, const std::optional<QDateTime> &since)
{
    static const QStringList kReasons = {"invalid_event", "invalid_name", "invalid_props", "missing_step", "missing_screen",
                                         "name_limit", "step_limit", "debug_limit", "prop_dropped", "user_id_dropped",
                                         "user_prop_dropped", "user_props_dropped", "batch_too_large"};
    static const QStringList kProps = {"goals", "email", "first_name", "step"};
    QJsonArray out;
    if (state == QLatin1String("busy") && inboxId % 2)
        return out;
    const qint64 nowMinute = now.toSecsSinceEpoch() / 60;
    // One or two every few minutes over the last half hour, every reason with and without prop.
    for (qint64 m = nowMinute; m > nowMinute - 30; --m) {
        const quint64 r = usersMix(quint64(inboxId) * 7 + quint64(m));
        if (state != QLatin1String("rejected") && r % 4 != 0)
            continue;
        const int count = 1 + int((r >> 4) % 2);
        for (int k = 0; k < count; ++k) {
            const quint64 q = usersMix(r + quint64(k));
            const QDateTime at = QDateTime::fromSecsSinceEpoch(m * 60 + qint64(q % 60), Qt::UTC);
            if (at > now || !since || at < *since)
                continue;
            const QString reason = kReasons[int((quint64(m) * 3 + quint64(k)) % quint64(kReasons.size()))];
            QJsonObject o{{"at", isoOf(at)}, {"index", (q >> 8) % 5 == 0 ? -1 : qint64((q >> 12) % 6)}, {"reason", reason}};
            if ((q >> 16) % 3)
                o.insert(QStringLiteral("name"), reason == QLatin1String("invalid_name") ? QStringLiteral("Trail Saved") : QStringLiteral("onboarding_step"));
            if ((q >> 20) % 2)
                o.insert(QStringLiteral("prop"), kProps[int((q >> 24) % quint64(kProps.size()))]);
            out.append(o);
        }
    }
    return out;
}

QJsonObject liveEventJson(qint64 inboxId, const LiveItem &item)
{
    QJsonObject o{{"id", item.id}, {"at", isoOf(item.at)}, {"props", item.props}};
    if (item.name)
        o.insert(QStringLiteral("name"), *item.name);
    if (item.debug)
        o.insert(QStringLiteral("debug"), true);
    if (item.hasInstall) {
        o.insert(QStringLiteral("install"), installIdText(*item.install).left(8));
        o.insert(QStringLiteral("install_row"), rowIdOf(inboxId, *item.install));
        o.insert(QStringLiteral("platform"), item.install->platform);
        o.insert(QStringLiteral("version"), item.install->version);
    }
    return o;
}

// The installs' own events (the simulator's, as they arrived by the app's today) from `from` up
// to `now`, newest first: the installs list and an install's page count them, so Live shows them
// too. `installs` holds the installs they point to.
QList<LiveItem> ownEventsBetween(Api &api, const analytics::AppShape &shape, const QDateTime &from, const QDateTime &now, QList<Install> &installs)
{
    const QDate today = analyticsToday(api);
    const int nowSecond = analyticsNowSecond(api);
    // An event arrives up to 44 days after its install's first open (the latest return).
    installs.clear();
    QList<QList<std::pair<int, Event>>> eventsOfInstall;
    for (QDate day = from.date().addDays(-45); day <= now.date(); day = day.addDays(1))
        for (const Install &in : analytics::installsOn(shape, day, today, nowSecond)) {
            const QList<Event> events = analytics::eventsOf(in, today, nowSecond);
            QList<std::pair<int, Event>> within;
            for (int i = 0; i < events.size(); ++i) {
                const QDateTime at = eventTime(in, events[i]);
                if (at >= from && at <= now)
                    within.append({i, events[i]});
            }
            if (within.isEmpty())
                continue;
            installs.append(in);
            eventsOfInstall.append(within);
        }
    QList<LiveItem> out;
    for (qsizetype k = 0; k < installs.size(); ++k)
        for (const auto &[index, e] : std::as_const(eventsOfInstall[k])) {
            LiveItem item;
            item.id = ownEventId(shape.inboxId, installs[k], index);
            item.at = eventTime(installs[k], e);
            item.name = e.name;
            item.props = propsJson(e);
            item.debug = installs[k].debug;
            item.install = &installs[k];
            out.append(item);
        }
    std::sort(out.begin(), out.end(), [](const LiveItem &a, const LiveItem &b) { return a.at != b.at ? a.at > b.at : a.id > b.id; });
    return out;
}

Reply live(Api &api, const Call &, const Row &inbox)
{
    const analytics::AppShape shape = analyticsShape(inbox);
    const QDateTime now = streamNow(api, shape);
    const qint64 inboxId = shape.inboxId;
    if (shape.noEvents)
        return Reply::json(QJsonObject{{"events", QJsonArray{}}, {"rejections", QJsonArray{}}});
    const QString state = streamState(api, inboxId);
    const QList<Install> pool = recentInstalls(shape, now);
    constexpr int kLiveMinutes = 30, kLiveEvents = 200;
    QList<LiveItem> items = streamUpTo(inboxId, now, kLiveMinutes, pool, state, kLiveEvents);
    // With the installs' own events of the same minutes (none from a stream that only rejects, or
    // while a quiet one is silent), newest first.
    QList<Install> ownInstalls;
    if (state != QLatin1String("rejected")) {
        const QDateTime from = QDateTime::fromSecsSinceEpoch((now.toSecsSinceEpoch() / 60 - kLiveMinutes + 1) * 60, Qt::UTC);
        const QDateTime silentAfter = streamSilentAfter(now, state);
        for (const LiveItem &item : ownEventsBetween(api, shape, from, now, ownInstalls))
            if (item.at < silentAfter)
                items.append(item);
        std::stable_sort(items.begin(), items.end(), [](const LiveItem &a, const LiveItem &b) { return a.at > b.at; });
        if (items.size() > kLiveEvents)
            items.resize(kLiveEvents);
    }
    QJsonArray events;
    for (const LiveItem &item : items)
        events.append(liveEventJson(inboxId, item));
    QJsonObject out{{"events", events}, {"rejections", rejectionsUpTo(inboxId, now, state, firstEventAt(shape, now))}};
    // The app's last event, the header's: the newest listed here unless a quiet stream holds back
    // what arrived meanwhile.
    if (const auto last = analyticsLastArrivedAt(api, shape, analytics::lastEventAt(shape, analyticsToday(api), analyticsNowSecond(api))))
        out.insert(QStringLiteral("last_received_at"), isoOf(*last));
    return Reply::json(out);
}

// ---- installs ----

struct Seen {
    Install install;
    QDateTime firstSeen;
    QDateTime lastSeen;
    int liveOpens = 0;  // the app opening in the live stream
};

// The sessions an install has had: the app opening among its events so far.
int sessionsSoFar(const QList<Event> &events)
{
    return int(std::count_if(events.cbegin(), events.cend(), [](const Event &e) { return e.name == QLatin1String("app_open"); }));
}

QString stageLabel(const QString &kind)
{
    // The first open is the install itself; every other stage goes by its event's name.
    static const QHash<QString, QString> events = {{"start", "onboarding_start"}, {"complete", "onboarding_complete"},
                                                   {"paywall", "paywall_view"},   {"trial", "trial_start"},
                                                   {"paid", "purchase"}};
    if (kind == QLatin1String("install"))
        return QStringLiteral("First open");
    return analytics::eventDisplayName(events.value(kind)).value_or(kind);
}

// The funnel stages an install reached, in order, with their instants, as its journey has them.
QList<std::pair<QString, QDateTime>> stagesOf(const Install &in, const QList<Event> &events)
{
    using analytics::Milestone;
    QList<std::pair<QString, QDateTime>> out;
    if (events.isEmpty())
        return out;
    const analytics::Journey journey = analytics::journeyOf(in, events);
    const QDateTime firstOpen(in.day, QTime(0, 0).addSecs(in.secondOfDay), Qt::UTC);
    out.append({QStringLiteral("install"), firstOpen});
    const std::pair<const char *, Milestone> stages[] = {
        {"start", Milestone::started}, {"complete", Milestone::completed}, {"paywall", Milestone::paywall},
        {"trial", Milestone::trial},   {"paid", Milestone::paid}};
    for (const auto &[kind, milestone] : stages)
        if (const auto at = journey.at(milestone))
            out.append({QString::fromLatin1(kind), firstOpen.addSecs(qint64(*at))});
    return out;
}

// Every install of the app over the kept history, with when it was first and last seen (the
// live stream counts), most recently seen first.
QList<Seen> seenInstalls(Api &api, const analytics::AppShape &shape, const QDateTime &now)
{
    const QDate today = analyticsToday(api);
    const int nowSecond = analyticsNowSecond(api);
    QHash<qint64, QDateTime> live;
    QHash<qint64, int> liveOpens;
    const QList<Install> pool = recentInstalls(shape, now);
    for (const LiveItem &item : streamOfInstalls(api, shape, now, pool)) {
        if (!item.hasInstall)
            continue;
        if (!live.contains(item.install->id))
            live.insert(item.install->id, item.at);
        liveOpens[item.install->id] += item.name == QLatin1String("app_open");
    }
    QList<Seen> out;
    for (QDate day = today.addDays(-90); day <= today; day = day.addDays(1)) {
        for (const Install &in : analytics::installsOn(shape, day, today, nowSecond)) {  // erased installs are left out
            const QList<Event> events = analytics::eventsOf(in, today, nowSecond);
            Seen s{in, QDateTime(in.day, QTime(0, 0).addSecs(in.secondOfDay), Qt::UTC), {}, liveOpens.value(in.id)};
            s.lastSeen = events.isEmpty() ? s.firstSeen : eventTime(in, events.last());
            for (const Event &e : events)
                s.lastSeen = std::max(s.lastSeen, eventTime(in, e));
            if (const auto it = live.constFind(in.id); it != live.constEnd())
                s.lastSeen = std::max(s.lastSeen, *it);
            out.append(s);
        }
    }
    std::sort(out.begin(), out.end(), [](const Seen &a, const Seen &b) {
        return a.lastSeen != b.lastSeen ? a.lastSeen > b.lastSeen : a.install.id > b.install.id;
    });
    return out;
}

QJsonObject installRowJson(qint64 inboxId, const Seen &s, const QDate &today, int nowSecond)
{
    const Install &in = s.install;
    const QList<Event> events = analytics::eventsOf(in, today, nowSecond);
    const auto stages = stagesOf(in, events);
    QJsonObject furthest{{"kind", "install"}, {"label", stageLabel(QStringLiteral("install"))}};
    if (!stages.isEmpty())
        furthest = QJsonObject{{"kind", stages.last().first}, {"label", stageLabel(stages.last().first)}, {"at", isoOf(stages.last().second)}};
    return QJsonObject{{"id", rowIdOf(inboxId, in)},
                       {"install_id_short", installIdText(in).left(8)},
                       {"platform", in.platform},
                       {"app_version", in.version},
                       {"country", in.country},
                       {"first_seen_at", isoOf(s.firstSeen)},
                       {"last_seen_at", isoOf(s.lastSeen)},
                       {"sessions", sessionsSoFar(events) + s.liveOpens},
                       {"debug", in.debug},
                       {"external_user_id_present", in.userId.has_value()},
                       {"furthest", furthest}};
}

QString cursorOf(int position, int page)
{
    return QString::fromLatin1(QByteArray::number(position).append(':').append(QByteArray::number(page)).toBase64(QByteArray::Base64UrlEncoding));
}
std::optional<std::pair<int, int>> readCursor(const QString &text)
{
    const QList<QByteArray> parts = QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding).split(':');
    bool ok1 = false, ok2 = false;
    if (parts.size() != 2)
        return std::nullopt;
    const int position = parts[0].toInt(&ok1);
    const int page = parts[1].toInt(&ok2);
    if (!ok1 || !ok2 || position < 0)
        return std::nullopt;
    return std::make_pair(position, page);
}

Reply installs(Api &api, const Call &call, const Row &inbox)
{
    const analytics::AppShape shape = analyticsShape(inbox);
    const QDateTime now = streamNow(api, shape);
    const QString q = call.query("q").value_or(QString()).trimmed();
    const QList<Seen> all = seenInstalls(api, shape, now);
    QList<const Seen *> matching;
    for (const Seen &s : all) {
        if (!q.isEmpty()) {
            const bool byId = q.size() >= 6 && installIdText(s.install).startsWith(q, Qt::CaseInsensitive);
            const bool byUser = s.install.userId && *s.install.userId == q;
            if (!byId && !byUser)
                continue;
        }
        matching.append(&s);
    }
    int position = 0, page = 0;
    if (const auto before = call.query("before")) {
        const auto cursor = readCursor(*before);
        if (!cursor)
            return Reply::validation(QJsonObject{{"before", QJsonArray{QStringLiteral("That page cursor is not valid.")}}});
        position = cursor->first;
        page = cursor->second;
        // Every other page starts again with the last row of the page before it.
        if (page % 2 == 1 && position > 0)
            --position;
    }
    const QDate today = analyticsToday(api);
    const int nowSecond = analyticsNowSecond(api);
    QJsonArray rows;
    int next = position;
    for (; next < matching.size() && rows.size() < kInstallsPageSize; ++next)
        rows.append(installRowJson(shape.inboxId, *matching[next], today, nowSecond));
    QJsonObject out{{"installs", rows}};
    if (!q.isEmpty())
        out.insert(QStringLiteral("query"), q);
    if (next < matching.size())
        out.insert(QStringLiteral("next_before"), cursorOf(next, page + 1));
    return Reply::json(out);
}

// ---- one install ----

std::optional<Install> installOfRow(Api &api, const analytics::AppShape &shape, qint64 rowId)
{
    const qint64 id = bigIdsFor(shape.inboxId) ? rowId - kBigIds : rowId;
    const QDate today = analyticsToday(api);
    const std::optional<QDate> day = analytics::installDayOf(shape.inboxId, id, today);
    if (!day)
        return std::nullopt;
    for (const Install &in : analytics::installsOn(shape, *day, today, analyticsNowSecond(api)))
        if (in.id == id)
            return in;
    return std::nullopt;
}

struct TimelineEvent {
    qint64 id = 0;
    QDateTime at;
    QString name;
    QJsonObject props;
    bool debug = false;
};

constexpr int kSessionGapMinutes = 30;

// The sessions of events[from, to) (oldest first), newest first, each with its newest event
// first: a session starts with the app opening and ends after 30 minutes without events or with
// the app going to the background.
QList<QList<TimelineEvent>> timelineSessions(const QList<TimelineEvent> &events, int from, int to)
{
    QList<QList<TimelineEvent>> out;
    QList<TimelineEvent> current;  // newest first
    for (int i = to - 1; i >= from; --i) {
        const TimelineEvent &e = events[i];
        const bool newSession = !current.isEmpty()
                                && (e.at.secsTo(current.last().at) > kSessionGapMinutes * 60 || e.name == QLatin1String("app_background"));
        if (newSession)
            out.append(std::exchange(current, {}));
        current.append(e);
        if (e.name == QLatin1String("app_open"))
            out.append(std::exchange(current, {}));  // the app opening starts its session
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

Reply install(Api &api, const Call &call, const Row &inbox)
{
    const analytics::AppShape shape = analyticsShape(inbox);
    bool ok = false;
    const qint64 rowId = call.param(1).toLongLong(&ok);
    const std::optional<Install> found = ok ? installOfRow(api, shape, rowId) : std::nullopt;
    if (!found)
        return Reply::error(404, QStringLiteral("This install is not in the app's analytics."));
    const Install &in = *found;
    const QDate today = analyticsToday(api);
    const int nowSecond = analyticsNowSecond(api);
    const QDateTime now = streamNow(api, shape);
    const QList<Event> simulated = analytics::eventsOf(in, today, nowSecond);

    // Every event, oldest first: the simulator's and the live stream's of this install.
    QList<TimelineEvent> events;
    for (int i = 0; i < simulated.size(); ++i)
        events.append({ownEventId(shape.inboxId, in, i), eventTime(in, simulated[i]), simulated[i].name, propsJson(simulated[i]), in.debug});
    const QList<Install> pool = recentInstalls(shape, now);
    QList<LiveItem> stream = streamOfInstalls(api, shape, now, pool);
    std::reverse(stream.begin(), stream.end());
    for (const LiveItem &item : stream) {
        if (!item.hasInstall || item.install->id != in.id)
            continue;
        QJsonObject props = item.props.isObject() ? item.props.toObject() : QJsonObject{};
        if (item.props.isArray())
            for (const QJsonValue &kv : item.props.toArray())
                props.insert(kv[QLatin1String("key")].toString(), kv[QLatin1String("value")]);
        events.append({item.id, item.at, item.name.value_or(QString()), props, item.debug});
    }
    std::stable_sort(events.begin(), events.end(), [](const TimelineEvent &a, const TimelineEvent &b) { return a.at < b.at; });

    // Single events are kept 30 days.
    const QDateTime keptFrom = QDateTime(today.addDays(-kKeptDays), QTime(0, 0), Qt::UTC);
    QList<TimelineEvent> kept;
    for (const TimelineEvent &e : events)
        if (e.at >= keptFrom)
            kept.append(e);

    // Pages of events, newest first; "before" names the first event of the next older page.
    int end = int(kept.size());  // exclusive, counted from the oldest
    if (const auto before = call.query("before")) {
        bool okBefore = false;
        end = before->toInt(&okBefore);
        if (!okBefore || end < 0 || end > kept.size())
            return Reply::validation(QJsonObject{{"before", QJsonArray{QStringLiteral("That page cursor is not valid.")}}});
    }
    const int start = std::max(0, end - kTimelinePageEvents);
    QJsonArray sessions;
    for (const QList<TimelineEvent> &session : timelineSessions(kept, start, end)) {
        QJsonArray list;
        for (const TimelineEvent &e : session) {
            QJsonObject o{{"id", e.id}, {"at", isoOf(e.at)}};
            if (!e.name.isEmpty())
                o.insert(QStringLiteral("name"), e.name);
            if (!e.props.isEmpty())
                o.insert(QStringLiteral("props"), e.props);
            if (e.debug)
                o.insert(QStringLiteral("debug"), true);
            list.append(o);
        }
        const QDateTime from = session.last().at, to = session.first().at;
        sessions.append(QJsonObject{{"started_at", isoOf(from)}, {"ended_at", isoOf(to)}, {"seconds", double(from.secsTo(to))},
                                    {"app_version", in.version}, {"events", list}});
    }

    const auto stages = stagesOf(in, simulated);
    QJsonArray stageList;
    for (const auto &[kind, at] : stages)
        stageList.append(QJsonObject{{"kind", kind}, {"label", stageLabel(kind)}, {"at", isoOf(at)}});
    QJsonArray userProps;
    QStringList keys = in.userProps.keys();
    keys.sort();
    for (const QString &k : keys)
        userProps.append(QJsonObject{{"key", k}, {"value", in.userProps.value(k)}});
    QJsonObject revenue{{"usd_cents", 0}};
    for (const Event &e : simulated) {
        if (e.name == QLatin1String("purchase"))
            revenue = QJsonObject{{"usd_cents", double(e.cents.value_or(0))}, {"product", QStringLiteral("com.quenmoor.annual")}};
        if (e.name == QLatin1String("refund"))
            revenue.insert(QStringLiteral("refunded_at"), isoOf(eventTime(in, e)));
    }
    const int opens = int(std::count_if(events.cbegin(), events.cend(), [](const TimelineEvent &e) { return e.name == QLatin1String("app_open"); }));
    // Time in the app: the length of every session the timeline lists, over all its pages (a
    // session a page boundary cuts counts whole, as the pages joined show it).
    double active = 0;
    for (const QList<TimelineEvent> &session : timelineSessions(kept, 0, int(kept.size())))
        active += double(session.last().at.secsTo(session.first().at));
    const QDateTime firstSeen(in.day, QTime(0, 0).addSecs(in.secondOfDay), Qt::UTC);
    QJsonObject header{{"install_id", installIdText(in)}, {"platform", in.platform}, {"app_version", in.version},
                       {"os_version", in.os}, {"device_model", in.device}, {"locale", in.locale}, {"country", in.country},
                       {"first_seen_at", isoOf(firstSeen)}, {"last_seen_at", isoOf(events.isEmpty() ? firstSeen : events.last().at)},
                       {"sessions", opens}, {"active_seconds", active}, {"debug", in.debug}, {"stages", stageList},
                       {"variants", QJsonArray{QJsonObject{{"experiment", in.experiment}, {"variant", in.variant}}}},
                       {"user_props", userProps}, {"revenue", revenue}};
    if (in.userId)
        header.insert(QStringLiteral("external_user_id"), *in.userId);
    QJsonObject note{{"days", kKeptDays}};
    if (in.day < today.addDays(-kKeptDays))
        note.insert(QStringLiteral("history_starts_at"), isoOf(keptFrom));
    QJsonObject out{{"header", header}, {"sessions", sessions}, {"retention_note", note}, {"session_gap_minutes", kSessionGapMinutes}};
    if (start > 0)
        out.insert(QStringLiteral("next_before"), QString::number(start));
    return Reply::json(out);
}

using UsersHandler = Reply (*)(Api &, const Call &, const Row &);
void usersRoute(Api &api, const QString &pattern, const QString &route, UsersHandler handler)
{
    api.get(pattern, [&api, route, handler](const Call &call) {
        Row inbox;
        if (auto refused = analyticsGate(api, call, route, false, inbox))
            return *refused;
        // Worked out from the simulator alone: with the handler lock released.
        return analyticsCompute(api, [&] { return handler(api, call, inbox); });
    }, Auth::required, Lane::reports);
}

} // namespace

std::optional<QDateTime> analyticsLastArrivedAt(Api &api, const analytics::AppShape &shape, const std::optional<QDateTime> &ownLast)
{
    const std::optional<QDateTime> streamed = streamLastAt(api, shape);
    if (!streamed || (ownLast && *ownLast >= *streamed))
        return ownLast;
    return streamed;
}

void registerAnalyticsUsersRoutes(Api &api)
{
    usersRoute(api, QStringLiteral("analytics/:id/live"), QStringLiteral("live"), &live);
    usersRoute(api, QStringLiteral("analytics/:id/installs"), QStringLiteral("installs"), &installs);
    usersRoute(api, QStringLiteral("analytics/:id/installs/:install"), QStringLiteral("install"), &install);
}

} // namespace standin
