// The live feed and the installs of one analytics app: GET analytics/{id}/live, installs and
// installs/{row id}. Everything is made up from the simulator, deterministically: installs,
// their sub-day times and events come from AnalyticsSimulator, and the live stream
// (AnalyticsLiveStream) adds, minute by minute, events of the app's recent installs, so the live
// page, the installs list and one install's page agree. Row and event ids of every other app lie above 2^53.
//
// Settings that steer it:
//   "analytics.live.<inbox id>"   the stream of one app: "steady" (default), "busy" (100+ events
//                                 in 5 minutes), "quiet" (no new events for an hour) or
//                                 "rejected" (only rejections)
//   "analytics.delay_ms.live|installs|install"  a delay before the route answers
#include "core/Api.h"
#include "routes/AnalyticsLiveStream.h"
#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsStore.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

namespace standin {

namespace {

using analytics::Event;
using analytics::Install;
using livestream::bigIdsFor;
using livestream::kBigIds;
using livestream::LiveItem;
using livestream::LiveRecord;
using livestream::StreamPool;
using livestream::TimelineEvent;
using livestream::usersMix;
using livestream::liveRecordsOf;
using livestream::propsJson;
using livestream::recentInstalls;
using livestream::streamLastAt;
using livestream::streamNow;
using livestream::streamOfInstall;
using livestream::streamSilentAfter;
using livestream::streamState;
using livestream::streamUpTo;

constexpr int kInstallsPageSize = 40;
constexpr int kTimelinePageEvents = 9;
constexpr int kKeptDays = 30;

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

// When the app's first install opened it, the first event it sent (none yet by `now`). An app
// whose history began two days before or earlier has sent by then: installs come every day.
std::optional<QDateTime> firstEventAt(const analytics::AppShape &shape, const QDateTime &now)
{
    const QDate today = now.date();
    const std::optional<QDate> firstDay = analytics::collectionFirstDayOf(shape);
    if (!firstDay || *firstDay <= today.addDays(-2))
        return QDateTime(firstDay.value_or(today.addDays(1 - analytics::kHistoryDays)), QTime(0, 0), Qt::UTC);
    const int nowSecond = now.time().msecsSinceStartOfDay() / 1000;
    for (QDate day = *firstDay; day <= today; day = day.addDays(1)) {
        std::optional<int> first;
        for (const Install &in : analytics::installsOn(shape, day, today, nowSecond))
            first = std::min(first.value_or(in.secondOfDay), in.secondOfDay);
        if (first)
            return QDateTime(day, QTime(0, 0).addSecs(*first), Qt::UTC);
    }
    return std::nullopt;
}

// The events the service refused over the last half hour, none before the app's first event
// (`since`; none at all while it has sent nothing) and none while its collection was off.
QJsonArray rejectionsUpTo(const analytics::AppShape &shape, const QDateTime &now, const QString &state, const std::optional<QDateTime> &since)
{
    const qint64 inboxId = shape.inboxId;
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
            if (at > now || !since || at < *since || !analytics::collectsAt(shape.collection, at.toSecsSinceEpoch()))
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
    const StreamPool pool = recentInstalls(shape, now);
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
    QJsonObject out{{"events", events}, {"rejections", rejectionsUpTo(shape, now, state, firstEventAt(shape, now))}};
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
// The list as last worked out for an app, at one now: the pages of one listing (and the routes
// that count it again at the same instant) read it once.
struct KeptSeen {
    analytics::AppShape shape;
    QDateTime now;
    QDate today;
    int nowSecond = 0;
    QString state;
    QList<Seen> seen;
};
bool sameKnobs(const analytics::AppShape &a, const analytics::AppShape &b)
{
    return a.inboxId == b.inboxId && a.sampleRate == b.sampleRate && a.collection == b.collection && a.noEvents == b.noEvents
        && a.erased == b.erased && a.platform == b.platform && a.name == b.name;
}

QList<Seen> workOutSeenInstalls(Api &api, const analytics::AppShape &shape, const QDateTime &now, const QDate &today, int nowSecond);

QList<Seen> seenInstalls(Api &api, const analytics::AppShape &shape, const QDateTime &now)
{
    const QDate today = analyticsToday(api);
    const int nowSecond = analyticsNowSecond(api);
    const QString state = streamState(api, shape.inboxId);
    static std::mutex lock;
    static QList<KeptSeen> kept;  // the newest first, a few apps
    {
        const std::lock_guard guard(lock);
        for (const KeptSeen &k : std::as_const(kept))
            if (k.now == now && k.today == today && k.nowSecond == nowSecond && k.state == state && sameKnobs(k.shape, shape))
                return k.seen;
    }
    QList<Seen> seen = workOutSeenInstalls(api, shape, now, today, nowSecond);
    const std::lock_guard guard(lock);
    kept.prepend({shape, now, today, nowSecond, state, seen});
    if (kept.size() > 8)
        kept.removeLast();
    return seen;
}

QList<Seen> workOutSeenInstalls(Api &api, const analytics::AppShape &shape, const QDateTime &now, const QDate &today, int nowSecond)
{
    constexpr int kListedDays = 90;
    const QHash<qint64, LiveRecord> live = liveRecordsOf(api, shape, now, today.addDays(-kListedDays));
    QList<Seen> out;
    for (QDate day = today.addDays(-kListedDays); day <= today; day = day.addDays(1)) {
        for (const Install &in : analytics::installsOn(shape, day, today, nowSecond)) {  // erased installs are left out
            const QList<Event> events = analytics::eventsOf(in, today, nowSecond);
            Seen s{in, QDateTime(in.day, QTime(0, 0).addSecs(in.secondOfDay), Qt::UTC), {}, live.value(in.id).opens};
            s.lastSeen = events.isEmpty() ? s.firstSeen : eventTime(in, events.last());
            for (const Event &e : events)
                s.lastSeen = std::max(s.lastSeen, eventTime(in, e));
            if (const auto it = live.constFind(in.id); it != live.constEnd())
                s.lastSeen = std::max(s.lastSeen, it->last);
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

// A page cursor: the sort key and the id of the last row (or event) a page showed, which the
// next page starts after. Rows are keyed by when they were last seen, and live events move a row
// up the list as they arrive: a cursor by key lists no row twice and skips none of those that
// stay below it, where one by position would shift with every row that moves up.
struct PageKey {
    QDateTime at;
    qint64 id = 0;
};
QString cursorOf(const PageKey &key)
{
    return QString::fromLatin1(QByteArray::number(key.at.toMSecsSinceEpoch()).append('/').append(QByteArray::number(key.id))
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
std::optional<PageKey> readCursor(const QString &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QList<QByteArray> parts = decoded.decoded.split('/');
    if (parts.size() != 2)
        return std::nullopt;
    const auto number = [](const QByteArray &part) { return wholeNumberOf(QString::fromLatin1(part), 0, std::numeric_limits<qint64>::max()); };
    const std::optional<qint64> ms = number(parts[0]), id = number(parts[1]);
    if (!ms || !id)
        return std::nullopt;
    return PageKey{QDateTime::fromMSecsSinceEpoch(*ms, QTimeZone::utc()), *id};
}
Reply refusedCursor()
{
    return fieldRefusal(QStringLiteral("before"), QStringLiteral("That page cursor is not valid."));
}

// Whether the installs list shows `s` after the row keyed `key`: the most recently seen first,
// then the larger id.
bool listedAfter(const Seen &s, const PageKey &key)
{
    return s.lastSeen != key.at ? s.lastSeen < key.at : s.install.id < key.id;
}

Reply installs(Api &api, const Call &call, const Row &inbox)
{
    const analytics::AppShape shape = analyticsShape(inbox);
    const QDateTime now = streamNow(api, shape);
    const QString q = call.query("q").value_or(QString()).trimmed();
    std::optional<PageKey> after;
    if (const auto before = call.query("before"); before && !before->isEmpty()) {
        after = readCursor(*before);
        if (!after)
            return refusedCursor();
    }
    const QList<Seen> all = seenInstalls(api, shape, now);
    QList<const Seen *> matching;
    for (const Seen &s : all) {
        if (!q.isEmpty()) {
            const bool byId = q.size() >= 6 && installIdText(s.install).startsWith(q, Qt::CaseInsensitive);
            const bool byUser = s.install.userId && *s.install.userId == q;
            if (!byId && !byUser)
                continue;
        }
        if (after && !listedAfter(s, *after))
            continue;
        matching.append(&s);
    }
    const QDate today = analyticsToday(api);
    const int nowSecond = analyticsNowSecond(api);
    QJsonArray rows;
    const qsizetype shown = std::min<qsizetype>(matching.size(), kInstallsPageSize);
    for (qsizetype i = 0; i < shown; ++i)
        rows.append(installRowJson(shape.inboxId, *matching[i], today, nowSecond));
    QJsonObject out{{"installs", rows}};
    if (!q.isEmpty())
        out.insert(QStringLiteral("query"), q);
    if (shown < matching.size())
        out.insert(QStringLiteral("next_before"), cursorOf({matching[shown - 1]->lastSeen, matching[shown - 1]->install.id}));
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
    events += streamOfInstall(api, shape, now, in);
    std::stable_sort(events.begin(), events.end(), [](const TimelineEvent &a, const TimelineEvent &b) { return a.at < b.at; });

    // Single events are kept 30 days.
    const QDateTime keptFrom = QDateTime(today.addDays(-kKeptDays), QTime(0, 0), Qt::UTC);
    QList<TimelineEvent> kept;
    for (const TimelineEvent &e : events)
        if (e.at >= keptFrom)
            kept.append(e);

    // Pages of events, newest first; "before" names the oldest event of the page before, which
    // the next older page ends before (by its key: events drop out of the kept days as they
    // turn, which would shift a position).
    int end = int(kept.size());  // exclusive, counted from the oldest
    if (const auto before = call.query("before"); before && !before->isEmpty()) {
        const std::optional<PageKey> key = readCursor(*before);
        if (!key)
            return refusedCursor();
        const auto at = std::find_if(kept.cbegin(), kept.cend(), [&](const TimelineEvent &e) { return e.at == key->at && e.id == key->id; });
        end = at != kept.cend() ? int(at - kept.cbegin())
                                : int(std::count_if(kept.cbegin(), kept.cend(), [&](const TimelineEvent &e) { return e.at < key->at; }));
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
        out.insert(QStringLiteral("next_before"), cursorOf({kept[start].at, kept[start].id}));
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
