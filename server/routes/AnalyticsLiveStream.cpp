#include "routes/AnalyticsLiveStream.h"

#include "routes/AnalyticsStore.h"

#include <QCache>
#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>
#include <mutex>

namespace standin::livestream {

QString streamState(Api &api, qint64 inboxId)
{
    const QString set = api.setting(QStringLiteral("analytics.live.%1").arg(inboxId));
    if (!set.isEmpty())
        return set;
    return inboxId % 3 == 2 ? QStringLiteral("busy") : QStringLiteral("steady");
}

// The stream's now: the stand-in's, or the moment its collection ended.
QDateTime streamNow(Api &api, const analytics::AppShape &shape)
{
    const QDateTime now = api.now();
    if (!shape.collection.isEmpty() && shape.collection.last().until)
        return std::min(now, QDateTime::fromSecsSinceEpoch(*shape.collection.last().until, Qt::UTC));
    return now;
}

// The app's recent installs, the pool the live stream draws from: those of the last `days` days
// that had opened the app by `now`, as the day's kept installs (installsOn() of the day) read
// them. A week and a day by default: the quarters of the last hour draw from the week before each
// of them; the quarters of the last week, for the installs' records, from two.
StreamPool recentInstalls(const analytics::AppShape &shape, const QDateTime &now, int days, PastInstalls *past)
{
    StreamPool out;
    out.collection = shape.collection;
    const QDate today = now.date();
    const int nowSecond = now.time().msecsSinceStartOfDay() / 1000;
    for (QDate day = today.addDays(1 - days); day <= today; day = day.addDays(1)) {
        if (!past) {
            out.installs += analytics::dayJourneys(shape, day, today, nowSecond)->installs;
            continue;
        }
        // A day over by `now` has every install of it opened, whichever later day reads it.
        const bool over = day < today || nowSecond >= 86399;
        if (over) {
            auto it = past->constFind(day.toJulianDay());
            if (it == past->constEnd())
                it = past->insert(day.toJulianDay(), analytics::installsOn(shape, day, today, 86399));
            out.installs += *it;
        } else {
            out.installs += analytics::installsOn(shape, day, today, nowSecond);
        }
    }
    out.openedAt.reserve(size_t(out.installs.size()));
    out.firstDay.reserve(size_t(out.installs.size()));
    for (const Install &in : std::as_const(out.installs)) {
        out.openedAt.push_back(QDateTime(in.day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + in.secondOfDay);
        out.firstDay.push_back(in.day.toJulianDay());
    }
    return out;
}

namespace {

// The stream's event `name` for an install, in a session after its first (onboarding happens in
// the first, which the simulator makes): a paywall only for an install whose onboarding_complete
// had arrived by then (the one that shows it), a purchase from one whose purchase had, a share
// from one that had shared (so the app sends that event), else a screen view.
QString streamNameFor(const QString &name, const Install &in, const QDateTime &at)
{
    const bool paywall = name == QLatin1String("paywall_view"), purchase = name == QLatin1String("purchase");
    const bool share = name == QLatin1String("share_trail");
    bool fits = name != QLatin1String("onboarding_step");
    if (paywall || purchase || share) {
        const QList<Event> arrived = analytics::eventsOf(in, at.date(), at.time().msecsSinceStartOfDay() / 1000);
        if (share)
            fits = std::any_of(arrived.cbegin(), arrived.cend(), [&](const Event &e) { return e.name == name; });
        else
            fits = analytics::journeyOf(in, arrived).reached(paywall ? analytics::Milestone::completed : analytics::Milestone::paid);
    }
    return fits ? name : QStringLiteral("screen_view");
}

} // namespace

QJsonObject propsJson(const Event &e)
{
    QJsonObject props;
    for (auto it = e.props.constBegin(); it != e.props.constEnd(); ++it)
        props.insert(it.key(), it.value());
    return props;
}

namespace {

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

// The instants of the installs' own events (seconds since the epoch, eventTime(), over the whole
// history, what is still to come included), each install's made once and kept for the request:
// whether a live session would run into one of them.
class OwnEventTimes {
public:
    // Whether the install has an event of its own within [from, to].
    bool within(const Install &in, qint64 from, qint64 to)
    {
        auto it = m_times.find(in.id);
        if (it == m_times.end()) {
            std::vector<qint64> times;
            const qint64 installDay = QDateTime(in.day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
            analytics::visitEventsOf(in, in.day.addDays(analytics::kHistoryDays), 86399, analytics::EventSet::all,
                                     [&](const QString &, int dayOffset, int second, const QHash<QString, QString> &, std::optional<qint64>) {
                                         times.push_back(installDay + qint64(dayOffset) * 86400 + second);
                                     });
            std::sort(times.begin(), times.end());
            it = m_times.insert(in.id, std::move(times));
        }
        const auto first = std::lower_bound(it->cbegin(), it->cend(), from);
        return first != it->cend() && *first <= to;
    }

private:
    QHash<qint64, std::vector<qint64>> m_times;
};

// The draws of one quarter hour (`quarter` quarter hours since the epoch) of one app's stream,
// oldest first, with each install's first and last position among them. Ten installs are active
// in each quarter hour; each has one session in it.
struct StreamDraw {
    LiveItem item;
    qint64 atSecs = 0;  // item.at, in seconds since the epoch
    QString name;
    quint64 propsSeed = 0;
    bool asList = false;
};
struct StreamQuarterDraws {
    QList<StreamDraw> drawn;
    QHash<qint64, std::pair<qsizetype, qsizetype>> firstAndLast;  // by install id, positions in `drawn`
};
// With `onlyInstall`, that install's draws alone (none when it is not among the quarter's ten);
// `timesOnly` leaves each draw's instant (but its seconds), name and props unmade.
StreamQuarterDraws drawQuarter(qint64 inboxId, qint64 quarter, const StreamPool &pool, bool busy, std::optional<qint64> onlyInstall = std::nullopt,
                               bool timesOnly = false)
{
    // The quarter draws from the pool as it stood when the quarter began: the installs of its day
    // and the six before that had opened the app by then. So a quarter reads the same however
    // late it is asked, and an install's live events stay its own as later installs join.
    const qint64 quarterStart = quarter * kStreamQuarterMinutes * 60;
    const qint64 oldestDay = QDateTime::fromSecsSinceEpoch(quarterStart, Qt::UTC).date().addDays(1 - kStreamDrawDays).toJulianDay();
    QList<int> eligible;
    for (int i = 0; i < pool.installs.size(); ++i)
        if (pool.firstDay[size_t(i)] >= oldestDay && pool.openedAt[size_t(i)] <= quarterStart)
            eligible.append(i);
    if (eligible.isEmpty())
        return {};
    static const QStringList kNames = {"app_open", "screen_view", "screen_view", "onboarding_step", "paywall_view",
                                       "share_trail", "screen_view", "purchase", "app_background", "trail_saved"};
    // One of the ten is a debug build when the pool has one: the developer trying the app.
    QList<int> debugSlots;
    for (const int i : std::as_const(eligible))
        if (pool.installs[i].debug)
            debugSlots.append(i);
    // A draw's install is one of ten, by the draw's number modulo ten (the first a debug build's).
    const auto slotOf = [&](quint64 tenth) {
        const quint64 pick = usersMix(quint64(quarter) * 977 + quint64(inboxId) + tenth);
        return tenth == 0 && !debugSlots.isEmpty() ? debugSlots[int(pick % quint64(debugSlots.size()))] : eligible[int(pick % quint64(eligible.size()))];
    };
    if (onlyInstall) {
        bool active = false;
        for (quint64 tenth = 0; tenth < 10 && !active; ++tenth)
            active = pool.installs[slotOf(tenth)].id == *onlyInstall;
        if (!active)
            return {};
    }
    StreamQuarterDraws out;
    QList<StreamDraw> &drawn = out.drawn;
    for (qint64 minute = quarter * kStreamQuarterMinutes; minute < (quarter + 1) * kStreamQuarterMinutes; ++minute) {
        const quint64 seed = usersMix(quint64(inboxId) * 1315423911ULL + quint64(minute));
        const int n = busy ? 26 + int(seed % 10) : 1 + int(seed % 4);
        for (int k = 0; k < n; ++k) {
            const quint64 r = usersMix(seed + quint64(k) * 0x9e37ULL);
            const int slot = slotOf(r % 10);
            if (onlyInstall && pool.installs[slot].id != *onlyInstall)
                continue;
            const qint64 atSecs = minute * 60 + qint64((r >> 8) % 60);
            if (pool.openedAt[size_t(slot)] > atSecs)
                continue;  // not opened yet
            if (!analytics::collectsAt(pool.collection, atSecs))
                continue;  // sent while the app's analytics was off or paused: never arrived
            StreamDraw d;
            LiveItem &item = d.item;
            item.id = (bigIdsFor(inboxId) ? kBigIds : 0) + inboxId * 100000000000LL + minute * 64 + k;
            d.atSecs = atSecs;
            item.install = &pool.installs[slot];
            item.hasInstall = (r >> 20) % 19 != 0;
            if (timesOnly) {
                drawn.append(d);
                continue;
            }
            item.at = QDateTime::fromSecsSinceEpoch(atSecs, Qt::UTC);
            d.name = kNames[int((r >> 12) % quint64(kNames.size()))];
            // An install's event goes by one of the app's own names (it joins the install's
            // timeline); a name the app never sends, or none, comes only from an event that names
            // no install.
            if (item.hasInstall && d.name == QLatin1String("trail_saved"))
                d.name = QStringLiteral("screen_view");
            if (item.hasInstall || (r >> 24) % 29 != 0)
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
        return a.atSecs != b.atSecs ? a.atSecs < b.atSecs : a.item.id < b.item.id;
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
bool clashesInQuarter(OwnEventTimes &own, const Install &in, qint64 quarter)
{
    const qint64 quarterStart = quarter * kStreamQuarterMinutes * 60;
    const qint64 quarterEnd = quarterStart + kStreamQuarterMinutes * 60 - 1;
    return own.within(in, quarterStart - kStreamClearSeconds, quarterEnd + kStreamClearSeconds);
}

// The events of one quarter hour (`quarter` quarter hours since the epoch) of one app's stream,
// newest first. Ten installs are active in each quarter hour; each has one session in it, which
// starts with the app opening and ends in the background or when the quarter hour does (the
// session's last event), clear of the install's own sessions. With `onlyInstall`, that install's
// events alone.
QList<LiveItem> quarterOfStream(qint64 inboxId, qint64 quarter, const StreamPool &pool, bool busy, OwnEventTimes &own,
                                std::optional<qint64> onlyInstall = std::nullopt)
{
    QList<LiveItem> out;
    StreamQuarterDraws draws = drawQuarter(inboxId, quarter, pool, busy, onlyInstall);
    QList<StreamDraw> &drawn = draws.drawn;
    const auto &firstAndLast = draws.firstAndLast;
    if (onlyInstall && !firstAndLast.contains(*onlyInstall))
        return out;
    QSet<qint64> clashing;
    for (auto it = firstAndLast.constBegin(); it != firstAndLast.constEnd(); ++it)
        if ((!onlyInstall || it.key() == *onlyInstall) && clashesInQuarter(own, *drawn[it->first].item.install, quarter))
            clashing.insert(it.key());
    for (qsizetype i = drawn.size() - 1; i >= 0; --i) {
        StreamDraw &d = drawn[i];
        LiveItem &item = d.item;
        if (onlyInstall && (!item.hasInstall || item.install->id != *onlyInstall))
            continue;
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
std::optional<QDateTime> newestOfQuarter(qint64 inboxId, qint64 quarter, const StreamPool &pool, bool busy,
                                         const std::function<bool(const QDateTime &)> &wanted, OwnEventTimes &own)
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
                seen = clashing.insert(item.install->id, clashesInQuarter(own, *item.install, quarter));
            if (*seen)
                continue;
        }
        return item.at;
    }
    return std::nullopt;
}

} // namespace

// The instant from which a stream in `state` sends nothing (a quiet one for the last hour).
QDateTime streamSilentAfter(const QDateTime &now, const QString &state)
{
    const qint64 nowMinute = now.toSecsSinceEpoch() / 60;
    const qint64 silentFrom = state == QLatin1String("quiet") ? nowMinute - 60 : nowMinute + 1;
    return QDateTime::fromSecsSinceEpoch((silentFrom + 1) * 60, Qt::UTC);
}

namespace {

// The stream's events from `from` up to now (and up to `until`, when given), newest first, at
// most `limit` (with `onlyInstall`, that install's alone).
QList<LiveItem> streamBetween(qint64 inboxId, const QDateTime &from, const QDateTime &now, const StreamPool &pool, const QString &state, int limit,
                              std::optional<qint64> onlyInstall = std::nullopt, const std::optional<QDateTime> &until = std::nullopt)
{
    QList<LiveItem> out;
    if (state == QLatin1String("rejected"))
        return out;
    const QDateTime upTo = until ? std::min(*until, now) : now;
    const QDateTime silentAfter = streamSilentAfter(now, state);
    const qint64 fromSecs = from.toSecsSinceEpoch();
    OwnEventTimes own;
    for (qint64 q = upTo.toSecsSinceEpoch() / 60 / kStreamQuarterMinutes; q >= fromSecs / 60 / kStreamQuarterMinutes && out.size() < limit; --q)
        for (const LiveItem &item : quarterOfStream(inboxId, q, pool, state == QLatin1String("busy"), own, onlyInstall))
            if (item.at <= upTo && item.at < silentAfter && item.at >= from && out.size() < limit)
                out.append(item);
    return out;
}

} // namespace

// The stream's newest event up to now; none from a stream that only rejects or has no installs to
// draw from. It looks back a week at most (the pool's installs are of the last seven days), and
// a week before the end of each earlier stretch of the app's collection where it finds none.
std::optional<QDateTime> streamLastAt(Api &api, const analytics::AppShape &shape)
{
    const QString state = streamState(api, shape.inboxId);
    if (shape.noEvents || state == QLatin1String("rejected"))
        return std::nullopt;
    const QDateTime now = streamNow(api, shape);
    const QDateTime silentAfter = streamSilentAfter(now, state);
    const auto wanted = [&](const QDateTime &at) { return at <= now && at < silentAfter; };
    OwnEventTimes own;
    // The week before now; where the stream sent nothing then, the week before the end of each
    // earlier stretch of the app's collection, newest first: what arrived before analytics was
    // turned off or paused stays the stream's last event once it is on again.
    QList<QDateTime> ends{now};
    for (qsizetype i = shape.collection.size() - 2; i >= 0; --i)
        if (shape.collection[i].until)
            ends.append(std::min(now, QDateTime::fromSecsSinceEpoch(*shape.collection[i].until, Qt::UTC)));
    constexpr qint64 kWeekQuarters = kStreamDrawDays * 24 * 60 / kStreamQuarterMinutes;
    std::optional<qint64> lookedFrom;  // the oldest quarter looked at so far
    for (const QDateTime &end : ends) {
        const qint64 last = end.toSecsSinceEpoch() / 60 / kStreamQuarterMinutes;
        const qint64 newest = lookedFrom ? std::min(last, *lookedFrom - 1) : last;
        const qint64 oldest = last - kWeekQuarters + 1;
        if (newest < oldest)
            continue;
        const StreamPool pool = recentInstalls(shape, end);
        for (qint64 q = newest; q >= oldest && !pool.isEmpty(); --q)
            if (const auto at = newestOfQuarter(shape.inboxId, q, pool, state == QLatin1String("busy"), wanted, own))
                return at;
        lookedFrom = oldest;
    }
    return std::nullopt;
}

// The stream's events of the last `minutes` minutes up to now, newest first, at most `limit`.
QList<LiveItem> streamUpTo(qint64 inboxId, const QDateTime &now, int minutes, const StreamPool &pool, const QString &state, int limit)
{
    const QDateTime from = QDateTime::fromSecsSinceEpoch((now.toSecsSinceEpoch() / 60 - minutes + 1) * 60, Qt::UTC);
    return streamBetween(inboxId, from, now, pool, state, limit);
}

namespace {

// What the stream gave the installs, kept for the requests that follow at the same now (the pages
// of an install and of the installs list): a week of the stream is worked out once for them.
template <typename T>
class StreamKept {
public:
    explicit StreamKept(int capacity = 16) : m_kept(capacity) {}
    std::optional<T> find(const QByteArray &key)
    {
        const std::lock_guard guard(m_lock);
        if (const T *value = m_kept.object(key))
            return *value;
        return std::nullopt;
    }
    void keep(const QByteArray &key, T value)
    {
        const std::lock_guard guard(m_lock);
        m_kept.insert(key, new T(std::move(value)));
    }

private:
    std::mutex m_lock;
    QCache<QByteArray, T> m_kept;
};

// What a kept answer of the stream depends on: the app, its stream's state, now, the installs it
// draws from (an erased one, a sample rate, a version changes them) and the install asked for.
QByteArray streamKeptKey(const analytics::AppShape &shape, const QString &state, const QDateTime &now, const StreamPool &pool, qint64 install)
{
    QByteArray key;
    const qint64 head[] = {shape.inboxId, install, now.toMSecsSinceEpoch()};
    key.append(reinterpret_cast<const char *>(head), sizeof head);
    for (const analytics::CollectionSpan &span : shape.collection) {
        const qint64 bounds[] = {span.from, span.until.value_or(std::numeric_limits<qint64>::max())};
        key.append(reinterpret_cast<const char *>(bounds), sizeof bounds);
    }
    key.append(state.toUtf8()).append('\0');
    // The installs' fields in one block, told by two hashes of it (a pool holds a week of
    // installs; the keys stay in this process's caches).
    QByteArray block;
    block.reserve(pool.installs.size() * 48);
    for (const Install &in : pool.installs) {
        const qint64 fields[] = {in.id, in.day.toJulianDay(), in.secondOfDay, in.debug ? 1 : 0, in.version.size()};
        block.append(reinterpret_cast<const char *>(fields), sizeof fields);
        block.append(reinterpret_cast<const char *>(in.version.constData()), in.version.size() * qsizetype(sizeof(QChar)));
    }
    const quint64 told[] = {quint64(pool.installs.size()), quint64(qHashBits(block.constData(), size_t(block.size()), 0x51ed270b)),
                            quint64(qHashBits(block.constData(), size_t(block.size()), 0x2545f491))};
    key.append(reinterpret_cast<const char *>(told), sizeof told);
    return key;
}

// The last instant the stream draws an install: the end of the sixth day after its first (a
// quarter hour draws from the installs of its day and the six before).
QDateTime lastDrawnAt(const Install &in)
{
    return QDateTime(in.day.addDays(kStreamDrawDays), QTime(0, 0), Qt::UTC).addSecs(-1);
}

// What the stream gave each install in the quarter hours of one day (up to now), as the installs
// list counts it: the install, its newest event there and its sessions.
struct DayRecord {
    qint64 install = 0;
    qint64 last = 0;  // seconds since the epoch
    int opens = 0;
};
using DayRecords = std::vector<DayRecord>;

DayRecords recordsOfDay(qint64 inboxId, const QDate &day, const StreamPool &pool, bool busy, qint64 nowSecs, qint64 silentAfter, OwnEventTimes &own)
{
    QHash<qint64, DayRecord> of;
    const qint64 dayStart = analytics::firstSecondOf(day);
    const qint64 quarterSecs = kStreamQuarterMinutes * 60;
    for (qint64 q = dayStart / quarterSecs; q < (dayStart + 86400) / quarterSecs && q * quarterSecs <= nowSecs; ++q) {
        const StreamQuarterDraws draws = drawQuarter(inboxId, q, pool, busy, std::nullopt, true);
        for (auto it = draws.firstAndLast.constBegin(); it != draws.firstAndLast.constEnd(); ++it) {
            const Install &in = *draws.drawn[it->first].item.install;
            if (clashesInQuarter(own, in, q))
                continue;
            for (qsizetype i = it->first; i <= it->second; ++i) {
                const StreamDraw &d = draws.drawn[i];
                if (!d.item.hasInstall || d.item.install->id != in.id || d.atSecs > nowSecs || d.atSecs >= silentAfter)
                    continue;
                DayRecord &r = of[in.id];
                r.install = in.id;
                r.last = std::max(r.last, d.atSecs);
                r.opens += i == it->first;  // the session's first event opens the app
            }
        }
    }
    DayRecords out;
    out.reserve(size_t(of.size()));
    for (const DayRecord &r : std::as_const(of))
        out.push_back(r);
    return out;
}

} // namespace

// One install's events in the stream up to now, oldest first: those its page lists. They are
// those of the week after its first open, which the stream drew from the installs of that week
// and the six days before it: a past one reads the same however late it is asked.
QList<TimelineEvent> streamOfInstall(Api &api, const analytics::AppShape &shape, const QDateTime &now, const Install &in)
{
    const QString state = streamState(api, shape.inboxId);
    const QDateTime until = std::min(now, lastDrawnAt(in));
    PastInstalls past;
    const StreamPool pool = recentInstalls(shape, until, 2 * kStreamDrawDays - 1, &past);
    // Once its week is over (and out of a quiet stream's silent hour) the answer is of that week alone.
    const bool settled = until < now && until < streamSilentAfter(now, state);
    const QByteArray key = streamKeptKey(shape, state, settled ? until : now, pool, in.id);
    static StreamKept<QList<TimelineEvent>> kept(64);
    if (auto found = kept.find(key))
        return *found;
    const qint64 opened = QDateTime(in.day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + in.secondOfDay;
    const QDateTime from = QDateTime::fromSecsSinceEpoch(opened / 60 / kStreamQuarterMinutes * kStreamQuarterMinutes * 60, Qt::UTC);
    QList<LiveItem> stream = streamBetween(shape.inboxId, from, now, pool, state, std::numeric_limits<int>::max(), in.id, until);
    std::reverse(stream.begin(), stream.end());
    QList<TimelineEvent> out;
    for (const LiveItem &item : stream) {
        QJsonObject props = item.props.isObject() ? item.props.toObject() : QJsonObject{};
        if (item.props.isArray())
            for (const QJsonValue &kv : item.props.toArray())
                props.insert(kv[QLatin1String("key")].toString(), kv[QLatin1String("value")]);
        out.append({item.id, item.at, item.name.value_or(QString()), props, item.debug});
    }
    kept.keep(key, out);
    return out;
}

QHash<qint64, LiveRecord> liveRecordsOf(Api &api, const analytics::AppShape &shape, const QDateTime &now, const QDate &firstDay)
{
    QHash<qint64, LiveRecord> out;
    const QString state = streamState(api, shape.inboxId);
    if (state == QLatin1String("rejected"))
        return out;
    const qint64 nowSecs = now.toSecsSinceEpoch();
    const qint64 silentAfter = streamSilentAfter(now, state).toSecsSinceEpoch();
    // A day's records, once the day is over (and out of a quiet stream's silent hour), read the
    // same at every later now: they are kept by the day and the installs its quarters draw from.
    static StreamKept<DayRecords> kept(2048);
    OwnEventTimes own;
    QHash<qint64, qint64> last;  // by install id, in seconds since the epoch
    PastInstalls past;  // each day's installs made once for the pools of the seven days after it
    for (QDate day = firstDay; day <= now.date(); day = day.addDays(1)) {
        const QDateTime dayEnd(day, QTime(23, 59, 59), Qt::UTC);
        const StreamPool pool = recentInstalls(shape, std::min(now, dayEnd), kStreamDrawDays, &past);
        if (pool.isEmpty())
            continue;
        const bool settled = dayEnd < now && dayEnd.toSecsSinceEpoch() < silentAfter;
        const QByteArray key = streamKeptKey(shape, state, settled ? dayEnd : now, pool, -day.toJulianDay());
        std::optional<DayRecords> records = kept.find(key);
        if (!records) {
            records = recordsOfDay(shape.inboxId, day, pool, state == QLatin1String("busy"), nowSecs, silentAfter, own);
            kept.keep(key, *records);
        }
        for (const DayRecord &r : *records) {
            out[r.install].opens += r.opens;
            qint64 &newest = last[r.install];
            newest = std::max(newest, r.last);
        }
    }
    for (auto it = last.constBegin(); it != last.constEnd(); ++it)
        out[it.key()].last = QDateTime::fromSecsSinceEpoch(it.value(), Qt::UTC);
    return out;
}

} // namespace standin::livestream
