// The events routes of one analytics app: the events list with an event's split by a prop,
// the adoption of each event by new installs, a prop's daily trend, and the alert rules with
// their writes. Everything is worked out from the simulator: debug installs never count,
// sampled apps are scaled up to all installs, and single events (installs, prop values) are
// known for the last 30 days only.
//
// Settings that steer it (besides those of AnalyticsStore.h):
//   "analytics.prop_trend_lists"  "1": every prop-trend day carries its values as a list, by the
//                                 position of the value in "values"
#include "routes/AnalyticsEvents.h"
#include "routes/AnalyticsModel.h"

#include "routes/AnalyticsStore.h"
#include "routes/Routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QTimeZone>

#include <variant>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

// Today counts as one of them: with today 30 June, the first kept day is 1 June.
constexpr int kEventsKeptDays = 30;   // single events are kept this long
// Matches the latest return day in kLaterReturnDays (21, 30, 44): an install made 44 days before
// the period can still open the app on the period's first day. A later return day added there
// needs a longer lookback here, or its events would be missing from the counts.
constexpr int kEventsLookback = 44;   // installs this many days before the period still send events in it
constexpr int kEventsTopValues = 20;  // values of a prop listed at most
// The values beyond these are added up into one "__other__" entry by analyticsPropTrendJson().
constexpr int kTrendTopValues = 5;    // values of a prop drawn in its trend before "__other__"

// eventsList() marks the names found here with "standard"; other events get no such key. The set
// is built once, on first use, and only read afterwards, so reports running at the same time can
// share it.
const QSet<QString> &standardEventNames()
{
    static const QSet<QString> names{"app_open", "app_background", "screen_view", "onboarding_start", "onboarding_step", "onboarding_complete",
                                     "onboarding_skip", "permission_result", "paywall_view", "paywall_close", "trial_start", "purchase"};
    return names;
}

// Must stay in ascending order: readAlertBody() takes the first and last as the bounds of what it
// accepts. The list holds the choices offered, but a whole number between them, such as 30, is
// accepted too.
const QList<qint64> kDropThresholds{10, 25, 50, 75, 100};
// A rise has no natural limit, so this goes past 100, while a drop ends at 100, which means no
// events at all.
const QList<qint64> kSpikeThresholds{10, 50, 100, 200, 500, 1000};

// The props one event carried: the simulator's, and a "trail" on most shares (over 20 values).
QHash<QString, QString> eventPropsOf(const analytics::Install &in, const analytics::Event &e)
{
    // A copy, because the simulator shares one table of props among all events of a kind. Adding
    // the trail detaches this copy and leaves the shared table as it was.
    QHash<QString, QString> props = e.props;
    if (e.name == QLatin1String("share_trail")) {
        // Depends only on the install and the day, so every report sees the same trail for the
        // same share, and two shares of one install on one day carry the same one. The product may
        // wrap, which is well defined for unsigned numbers.
        const quint64 h = quint64(in.id) * 2654435761ULL + quint64(e.dayOffset) * 40503ULL;
        // A hash divisible by 5 leaves the prop out, so that reports also meet events without it.
        // Otherwise the value runs from trail-01 to trail-32: a hash of 36 gives 36 % 5 = 1, then
        // 36 / 7 = 5, and so trail-06.
        if (h % 5 != 0)
            props.insert(QStringLiteral("trail"), QStringLiteral("trail-%1").arg(1 + int((h / 7) % 32), 2, 10, QLatin1Char('0')));
    }
    return props;
}

// One event that falls in the period, with its day already worked out from the install day and the
// offset, so the reports need no date arithmetic of their own.
struct SeenEvent {
    // Points into EventsScope::installs. That list must be complete before the first event is made
    // and must not grow afterwards, as a reallocation would leave this dangling. Moving the scope
    // is fine: the list's buffer moves with it.
    const analytics::Install *install;
    QString name;
    QDate day;
    int second;
    QHash<QString, QString> props;
};

// Everything the events of a period need: the app's shape, the kept window and every event
// received in the period by installs that the counting filters keep.
struct EventsScope {
    analytics::AppShape shape;
    // Read once together with the second of the day and used for the whole report, so that its
    // parts agree even if the clock passes midnight meanwhile.
    QDate today;
    int now = 0;
    analytics::Filter filter;
    QStringList ignored;
    std::optional<std::pair<QDate, QDate>> window;  // the days of the period whose single events are kept
    // Reaches back before the period by the lookback, so its size is not the number of installs of
    // the period. It also owns what the events point to.
    QList<analytics::Install> installs;
    QList<SeenEvent> events;
    // The factor from received to estimated counts. The events above are unscaled, so each report
    // multiplies by it exactly once; shares are taken before that, as the factor cancels out.
    double scale = 1.0;
};

// The counts obey the version and platform filters only; the others are named as ignored.
EventsScope eventsScope(Api &api, const Row &inbox, const analytics::Filter &requested)
{
    EventsScope s;
    s.shape = analyticsShape(inbox);
    s.today = analyticsToday(api);
    s.now = analyticsNowSecond(api);
    s.filter = requested;
    s.scale = analytics::sampleScale(s.shape);
    // Pairs each name with a pointer to the caller's own field, so nothing is copied. A filter the
    // counts learn to obey must leave this list and join the counting filter below.
    const std::pair<const char *, const std::optional<QString> *> ignorable[] = {
        {"country", &requested.country}, {"experiment", &requested.experiment}, {"variant", &requested.variant}, {"uprop", &requested.uprop},
        {"uval", &requested.uval},       {"did", &requested.did},               {"didnt", &requested.didnt}};
    for (const auto &[name, value] : ignorable)
        if (*value)
            s.ignored << QString::fromLatin1(name);
    const QDate keptFrom = s.today.addDays(1 - kEventsKeptDays);
    // With today 30 June, a period from 20 May to 10 June has the window 1 to 10 June, and one
    // ending on 31 May has none. Reports then leave out their figures for single events instead of
    // sending zeros.
    if (requested.to >= keptFrom)
        s.window = std::make_pair(std::max(requested.from, keptFrom), requested.to);

    // A second filter picks the installs: it starts 44 days earlier and takes over only version
    // and platform. For a period from 14 July, installs from 31 May on are looked at.
    analytics::Filter counting;
    counting.from = requested.from.addDays(-kEventsLookback);
    counting.to = requested.to;
    counting.version = requested.version;
    counting.platform = requested.platform;
    for (QDate d = counting.from; d <= counting.to; d = d.addDays(1))
        for (const analytics::Install &in : analytics::installsOn(s.shape, d, s.today, s.now))
            if (!in.debug && counting.matches(in, s.today, s.now))
                s.installs.append(in);
    // A loop of its own, after the installs are all collected: the events store the address of
    // their install, which further appends could move.
    for (const analytics::Install &in : s.installs)
        for (const analytics::Event &e : analytics::eventsOf(in, s.today, s.now)) {
            const QDate day = in.day.addDays(e.dayOffset);
            // The earlier installs bring events from before the period too; these are dropped
            // here, so no report has to check the period again.
            if (day >= requested.from && day <= requested.to)
                s.events.append(SeenEvent{&in, e.name, day, e.secondOfDay, eventPropsOf(in, e)});
        }
    return s;
}

// Without a window no day is inside, so callers need no separate test for a period that is too
// old.
bool inWindow(const EventsScope &s, const QDate &day)
{
    return s.window && day >= s.window->first && day <= s.window->second;
}

// Takes a second from 0 to 86399. QTime wraps at midnight, so 86400 would give 00:00 of the same
// day and not of the next.
QString instantOf(const QDate &day, int second)
{
    return QDateTime(day, QTime(0, 0).addSecs(second), Qt::UTC).toString(Qt::ISODate);
}

// Both days belong to the range.
QJsonObject dayRangeJson(const QDate &from, const QDate &to)
{
    return QJsonObject{{"from", from.toString(Qt::ISODate)}, {"to", to.toString(Qt::ISODate)}};
}

// Repeats every filter that was asked for, including those the counts do not obey;
// "ignored_filters" tells these apart. A filter that is not set has no key.
QJsonObject filtersEchoJson(const analytics::Filter &f)
{
    QJsonObject o = dayRangeJson(f.from, f.to);
    const std::pair<const char *, const std::optional<QString> *> items[] = {
        {"version", &f.version}, {"platform", &f.platform}, {"country", &f.country}, {"experiment", &f.experiment}, {"variant", &f.variant},
        {"uprop", &f.uprop},     {"uval", &f.uval},         {"did", &f.did},         {"didnt", &f.didnt}};
    for (const auto &[name, value] : items)
        if (*value)
            o.insert(QString::fromLatin1(name), **value);
    return o;
}

// The split of one event by a prop over the kept window; the server picks the prop when none
// is asked (the one most of the event's recent events carry).
QJsonObject breakdownJson(const EventsScope &s, const QString &event, std::optional<QString> prop)
{
    // The props of the last two days of the period (of a past period too).
    QHash<QString, int> recentProps;
    // A period may end after today, where no events exist yet; without this cap the two days
    // looked at could both lie in the future and yield no props.
    const QDate lastDay = std::min(s.filter.to, s.today);
    const QDate twoDaysAgo = lastDay.addDays(-1);
    for (const SeenEvent &e : s.events)
        if (e.name == event && e.day >= twoDaysAgo && e.day <= lastDay)
            for (auto it = e.props.constBegin(); it != e.props.constEnd(); ++it)
                ++recentProps[it.key()];
    QStringList props = recentProps.keys();
    // The most carried prop comes first and ties go by name. A QHash gives its keys in no fixed
    // order, so without the tie rule the prop picked below could change from one run to the next.
    std::sort(props.begin(), props.end(), [&](const QString &a, const QString &b) {
        return recentProps.value(a) != recentProps.value(b) ? recentProps.value(a) > recentProps.value(b) : a < b;
    });
    // A prop that was asked for is used even when the last two days never carried it; the report
    // then simply shows what the window holds.
    if (!prop && !props.isEmpty())
        prop = props.first();
    QJsonObject out{{"event", event}, {"props", QJsonArray::fromStringList(props)}};
    // Nothing asked and nothing carried lately: the answer is the event with an empty list of
    // props.
    if (!prop)
        return out;
    out.insert(QStringLiteral("prop"), *prop);
    // The period lies wholly before the kept days, so the prop is named but there is no report on
    // it.
    if (!s.window)
        return out;
    struct Tally {
        double events = 0;
        // A set, so an install that sent the event ten times counts once here and ten times in the
        // events.
        QSet<qint64> installs;
    };
    QHash<QString, Tally> byValue;
    // Events sent without the prop. They become a row with a null value, so the shares are parts
    // of all the event's events and not only of those that carry the prop.
    Tally unset;
    double total = 0;
    for (const SeenEvent &e : s.events) {
        if (e.name != event || !inWindow(s, e.day))
            continue;
        total += 1;
        // Refers to the value's own tally, made on first sight, or to the unset one. The reference
        // is good for this turn only, as the next new value may move the table's entries.
        Tally &t = e.props.contains(*prop) ? byValue[e.props.value(*prop)] : unset;
        t.events += 1;
        t.installs.insert(e.install->id);
    }
    // No value stands for "prop not set" and stays distinct from a prop set to an empty string.
    QList<std::pair<std::optional<QString>, Tally>> rows;
    for (auto it = byValue.constBegin(); it != byValue.constEnd(); ++it)
        rows.append({it.key(), it.value()});
    if (unset.events > 0)
        rows.append({std::nullopt, unset});
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.second.events != b.second.events ? a.second.events > b.second.events : a.first.value_or(QString()) < b.first.value_or(QString());
    });
    QJsonArray values;
    // The total covers the rows cut off here too, so with more than 20 values the listed shares
    // add up to less than 1. A value with 30 of 120 events has the share 0.25, sampled or not.
    for (qsizetype i = 0; i < rows.size() && i < kEventsTopValues; ++i) {
        QJsonObject v{{"value", rows[i].first ? QJsonValue(*rows[i].first) : QJsonValue(QJsonValue::Null)},
                      {"events", rows[i].second.events * s.scale},
                      {"installs", double(rows[i].second.installs.size()) * s.scale},
                      {"share", total > 0 ? rows[i].second.events / total : 0.0}};
        values.append(v);
    }
    out.insert(QStringLiteral("report"), QJsonObject{{"name", event},
                                                     {"prop", *prop},
                                                     {"window", dayRangeJson(s.window->first, s.window->second)},
                                                     {"total_events", total * s.scale},
                                                     {"sampled", s.scale > 1.0},
                                                     {"values", values}});
    return out;
}

// Collects the period's events once, tallies them by name, and answers one row per event, the most
// frequent first. When the query names an event, its split by a prop is made from the same
// collected events, so both parts of the page agree.
Reply eventsList(Api &api, const Call &call, const Row &inbox)
{
    const QHash<QString, QString> query = analyticsQueryOf(call);
    const analytics::Filter filter = analytics::Filter::fromQuery(query, analyticsToday(api), 30);
    const EventsScope s = eventsScope(api, inbox, filter);

    struct Stat {
        double events = 0;
        QSet<qint64> installs;
        QMap<QDate, double> daily;
        // Day and second as a pair, which compares by day first and then by second, so the order
        // the events are visited in does not matter.
        std::optional<std::pair<QDate, int>> first, last;
    };
    QHash<QString, Stat> stats;
    for (const SeenEvent &e : s.events) {
        Stat &st = stats[e.name];
        st.events += 1;
        st.daily[e.day] += 1;
        // Events count over the whole period but installs only over the kept days. For a long
        // period the two cover different spans, which is why "installs_window" is sent along.
        if (inWindow(s, e.day))
            st.installs.insert(e.install->id);
        const auto at = std::make_pair(e.day, e.second);
        if (!st.first || at < *st.first)
            st.first = at;
        if (!st.last || at > *st.last)
            st.last = at;
    }
    QStringList names = stats.keys();
    std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        return stats.value(a).events != stats.value(b).events ? stats.value(a).events > stats.value(b).events : a < b;
    });
    QJsonArray events;
    const std::optional<analytics::ReportDays> shown = analytics::reportDaysOf(s.shape, filter, s.today);
    for (const QString &name : names) {
        const Stat &st = stats[name];
        QJsonArray daily;
        // Every shown day gets an entry, with 0 where nothing came, so a chart has no gaps. When
        // there are no days to show, the condition fails at once and the list stays empty.
        for (QDate d = shown ? shown->first : QDate(); shown && d <= shown->last; d = d.addDays(1))
            daily.append(QJsonObject{{"date", d.toString(Qt::ISODate)}, {"events", st.daily.value(d) * s.scale}});
        // Both instants are set without a check: a name is in the table only because at least one
        // event put it there.
        QJsonObject o{{"name", name}, {"events", st.events * s.scale}, {"daily", daily},
                      {"first_seen_at", instantOf(st.first->first, st.first->second)},
                      {"last_seen_at", instantOf(st.last->first, st.last->second)}};
        if (standardEventNames().contains(name))
            o.insert(QStringLiteral("standard"), true);
        // Left out, not sent as 0, when the period has no kept days: the number is unknown then.
        if (s.window)
            o.insert(QStringLiteral("installs"), double(st.installs.size()) * s.scale);
        events.append(o);
    }
    QJsonObject out{{"filters", filtersEchoJson(filter)},
                    {"ignored_filters", QJsonArray::fromStringList(s.ignored)},
                    {"sampled", s.scale > 1.0},
                    {"events", events}};
    if (s.window)
        out.insert(QStringLiteral("installs_window"), dayRangeJson(s.window->first, s.window->second));
    // An empty parameter counts as not given, for the event and for the prop. An event name that
    // never occurred is no error and gives a split without props.
    if (const QString event = query.value(QStringLiteral("event")); !event.isEmpty()) {
        const QString prop = query.value(QStringLiteral("prop"));
        out.insert(QStringLiteral("breakdown"), breakdownJson(s, event, prop.isEmpty() ? std::nullopt : std::optional<QString>(prop)));
    }
    return Reply::json(out);
}

// Of the installs first seen in the period (every filter applies), how many ever did each
// event, and the median time from their first open to the first time.
Reply eventsAdoption(Api &api, const Call &call, const Row &inbox)
{
    const QDate today = analyticsToday(api);
    const int now = analyticsNowSecond(api);
    const analytics::Filter filter = analytics::Filter::fromQuery(analyticsQueryOf(call), today, 30);
    const analytics::AppShape shape = analyticsShape(inbox);
    const double scale = analytics::sampleScale(shape);
    // Counts every install visited, also one that sent no event at all, as it is what the rates
    // are divided by.
    qint64 cohort = 0;
    QHash<QString, QList<double>> firstTimes;  // seconds from the first open, per install that did it
    analytics::forEachPeriodInstall(shape, filter, today, now, [&](const analytics::Install &in, const QList<analytics::Event> &events, const analytics::Journey &) {
        ++cohort;
        QHash<QString, double> first;
        for (const analytics::Event &e : events) {
            const double seconds = analytics::secondsAfterFirstOpen(in, e);
            // Keeps the earliest time of each event whatever order they come in. A time before the
            // first open is held at 0, so it cannot pull the median below zero.
            if (!first.contains(e.name) || seconds < first.value(e.name))
                first.insert(e.name, std::max(0.0, seconds));
        }
        // Each install adds one time per event name, so the length of a list is the number of
        // distinct installs that did it.
        for (auto it = first.constBegin(); it != first.constEnd(); ++it)
            firstTimes[it.key()].append(it.value());
    });
    QStringList names = firstTimes.keys();
    std::sort(names.begin(), names.end());
    QJsonArray rows;
    for (const QString &name : names) {
        QList<double> times = firstTimes.value(name);
        std::sort(times.begin(), times.end());
        // Of 10, 40 and 90 the median is 40; of 10, 40, 60 and 90 it is 50, the mean of the middle
        // two. The list is never empty, since a name exists only once a time was added.
        const double median = times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
        const double count = double(times.size()) * scale;
        // The rate divides the received installs, not the scaled count: 30 of a cohort of 120 is
        // 0.25 at any sample rate.
        rows.append(QJsonObject{{"name", name},
                                {"adoption", QJsonObject{{"count", count},
                                                         {"installs", qint64(times.size())},
                                                         {"rate", cohort ? double(times.size()) / double(cohort) : 0.0},
                                                         {"median_seconds", median},
                                                         {"median_sample", qint64(times.size())}}}});
    }
    // A count is scaled up by the sample rate; its installs are the distinct installs behind it,
    // as every other report sends them.
    return Reply::json(QJsonObject{{"cohort", QJsonObject{{"count", double(cohort) * scale}, {"installs", cohort}}},
                                   {"sampled", scale > 1.0},
                                   {"events", rows}});
}

// Refuses a missing event or prop, leaves the report itself to analyticsPropTrendJson(), and can
// then rewrite its days from objects into lists.
Reply propTrend(Api &api, const Call &call, const Row &inbox)
{
    const QHash<QString, QString> query = analyticsQueryOf(call);
    const QString event = query.value(QStringLiteral("event"));
    const QString prop = query.value(QStringLiteral("prop"));
    if (event.isEmpty() || prop.isEmpty())
        return Reply::validation(QJsonObject{{"prop", QJsonArray{QStringLiteral("Choose an event and a prop.")}}}, QStringLiteral("Choose an event and a prop."));
    const analytics::Filter filter = analytics::Filter::fromQuery(query, analyticsToday(api), 30);
    QJsonObject out = analyticsPropTrendJson(api, inbox, event, prop, filter);
    if (api.setting(QStringLiteral("analytics.prop_trend_lists")) == QLatin1String("1")) {
        // The same days with their values by position.
        QStringList order;
        // The order of "values" fixes the positions, with "__other__" last when it is there.
        for (const QJsonValue &v : out.value(QStringLiteral("values")).toArray())
            order << v.toObject().value(QStringLiteral("value")).toString();
        QJsonArray daily;
        for (const QJsonValue &d : out.value(QStringLiteral("daily")).toArray()) {
            const QJsonObject values = d.toObject().value(QStringLiteral("values")).toObject();
            QJsonArray list;
            // A value that did not come on a day becomes null and keeps its place: with the values
            // a and b, a day of {"b": 4} turns into [null, 4]. Skipping it would shift the numbers
            // after it to the wrong value.
            for (const QString &v : order)
                list.append(values.contains(v) ? values.value(v) : QJsonValue(QJsonValue::Null));
            daily.append(QJsonObject{{"date", d.toObject().value(QStringLiteral("date"))}, {"values", list}});
        }
        out.insert(QStringLiteral("daily"), daily);
    }
    return Reply::json(out);
}

// ---- alert rules ----

void ensureAlertColumns(Api &api)
{
    // Looks for the column first, because adding one that exists is an error in SQLite. This makes
    // the method fit to be called before every write.
    bool hasMinDaily = false;
    for (const Row &c : api.db().query(QStringLiteral("PRAGMA table_info(analytics_alerts)")))
        hasMinDaily |= c.value(QStringLiteral("name")).toString() == QLatin1String("min_daily");
    // Rules stored before the column existed get 10; new ones get their level from alertCreate().
    if (!hasMinDaily)
        api.db().exec(QStringLiteral("ALTER TABLE analytics_alerts ADD COLUMN min_daily INTEGER NOT NULL DEFAULT 10"));
}

// The daily counts of every event over the last two weeks and yesterday (the last is yesterday):
// a silence of up to a week still has the week before it.
constexpr int kAlertDays = 15;
// An event that never came in these days has no entry. Looked up with value() it gives an empty
// list, for which analyticsAlertState() answers "ok".
QHash<QString, QList<double>> recentDailyCounts(Api &api, const Row &inbox)
{
    const QDate today = analyticsToday(api);
    analytics::Filter f;
    // Today is left out, as a day still running would look like a drop. With today 30 June,
    // position 0 is 15 June and position 14 is 29 June.
    f.from = today.addDays(-kAlertDays);
    f.to = today.addDays(-1);
    const EventsScope s = eventsScope(api, inbox, f);
    QHash<QString, QList<double>> out;
    for (const SeenEvent &e : s.events) {
        QList<double> &days = out[e.name];
        // The first event of a name lays out all 15 days as zeros, so days without events count as
        // silent ones. The length must match the period above, or the position below would fall
        // outside the list.
        if (days.isEmpty())
            days = QList<double>(kAlertDays, 0.0);
        days[int(f.from.daysTo(e.day))] += s.scale;
    }
    return out;
}

} // namespace

// Judges a rule from the counts alone, the oldest day first and yesterday last, without a clock or
// a database. A drop or spike compares yesterday with the seven days before it; any other kind is
// judged as a silence.
QString analyticsAlertState(const QString &kind, double threshold, qint64 minDaily, const QList<double> &days)
{
    const auto ok = QStringLiteral("ok");
    const auto firing = QStringLiteral("firing");
    // Seven days for the usual level and one to compare with it. Fewer, or no counts at all, never
    // fire.
    if (days.size() < 8)
        return ok;
    const auto mean = [&](qsizetype from, qsizetype to) {  // of days[from, to)
        double sum = 0;
        for (qsizetype i = from; i < to; ++i)
            sum += days[i];
        return sum / double(to - from);
    };
    const qsizetype last = days.size() - 1;
    const double yesterday = days[last];
    if (kind == QLatin1String("drop") || kind == QLatin1String("spike")) {
        const double usual = mean(last - 7, last);
        // An event that is rare anyway swings widely by chance, so below the rule's own minimum
        // per day it is not judged.
        if (usual < double(minDaily))
            return ok;
        // With a usual 40 a day and a threshold of 50, a drop fires at 20 or fewer and a spike at
        // 60 or more; the limit itself fires. A drop of 100 fires only at zero.
        const bool broke = kind == QLatin1String("drop") ? yesterday <= usual * (1 - threshold / 100) : yesterday >= usual * (1 + threshold / 100);
        return broke ? firing : ok;
    }
    // Stopped: silent since some day up to yesterday, after arriving at a usual level in the week
    // before the silence began (the silent days are not part of that level).
    qsizetype silentFrom = days.size();
    // Walks back over the silent days at the end. With 15 days whose last 3 are zero it stops at
    // 12, so the usual level comes from days 5 to 11.
    while (silentFrom > 0 && days[silentFrom - 1] == 0)
        --silentFrom;
    if (silentFrom == days.size() || silentFrom == 0)
        return ok;  // not silent, or silent for as long as the counts reach back
    // A long silence leaves less than a week before it: when it starts at position 5, the mean is
    // of days 0 to 4. At least one day is left, as a start at 0 was answered above, so mean()
    // never divides by zero.
    const double usual = mean(std::max<qsizetype>(0, silentFrom - 7), silentFrom);
    return usual >= double(minDaily) ? firing : ok;
}

namespace {

// Joins a stored rule with its state as of now; the state is worked out for each answer and is not
// read from the row. The column "direction" is sent as "kind".
QJsonObject alertJson(Api &api, const Row &a, const QHash<QString, QList<double>> &counts)
{
    const QString kind = a.value(QStringLiteral("direction")).toString();
    const QString event = a.value(QStringLiteral("event")).toString();
    // Every kind but these two is treated as a silence, as in analyticsAlertState(); it has no
    // threshold, so null is sent in place of the stored 0.
    const bool stopped = kind != QLatin1String("drop") && kind != QLatin1String("spike");
    const double threshold = a.value(QStringLiteral("threshold")).toDouble();
    const qint64 minDaily = a.value(QStringLiteral("min_daily")).toLongLong();
    // Worked out for a disabled rule too: the state shows what the counts say, and "enabled" is
    // sent next to it.
    const QString state = analyticsAlertState(kind, threshold, minDaily, counts.value(event));
    QJsonObject o{{"id", a.value(QStringLiteral("id")).toLongLong()},
                  {"event", event},
                  {"kind", kind},
                  {"threshold_percent", stopped ? QJsonValue(QJsonValue::Null) : QJsonValue(qint64(std::llround(threshold)))},
                  {"min_daily", minDaily},
                  {"enabled", a.value(QStringLiteral("enabled")).toBool()},
                  {"state", state}};
    // Follows from the state and is not stored: a firing rule shows 06:00 UTC of today, any other
    // shows null.
    o.insert(QStringLiteral("last_fired_at"), state == QLatin1String("firing")
                                                  ? QJsonValue(instantOf(analyticsToday(api), 6 * 3600))
                                                  : QJsonValue(QJsonValue::Null));
    return o;
}

// Sends the same two lists that readAlertBody() takes its bounds from, so what a page offers is
// accepted when saved.
QJsonObject thresholdsJson()
{
    auto list = [](const QList<qint64> &l) {
        QJsonArray a;
        for (qint64 v : l)
            a.append(v);
        return a;
    };
    return QJsonObject{{"drop", list(kDropThresholds)}, {"spike", list(kSpikeThresholds)}};
}

Reply alertsList(Api &api, const Call &, const Row &inbox)
{
    return Reply::json(analyticsAlertsJson(api, inbox));
}

// A rule as read from a request. The threshold stays empty for "stopped" and is then stored as 0.
struct AlertInput {
    QString event;
    QString kind;
    std::optional<qint64> threshold;
    bool enabled = true;
};

// The body of a save, or the 422 that refuses it.
std::variant<AlertInput, Reply> readAlertBody(const QJsonObject &body)
{
    AlertInput in;
    // Gathers the errors of all fields, so that one answer names everything to correct.
    QJsonObject errors;
    in.event = body.value(QStringLiteral("event")).toString().trimmed();
    if (in.event.isEmpty())
        errors.insert(QStringLiteral("event"), QJsonArray{QStringLiteral("Choose an event.")});
    static const Choices kinds{{QStringLiteral("drop"), QStringLiteral("spike"), QStringLiteral("stopped")}, QStringLiteral("Choose drop, spike or stopped.")};
    const Checked<QString> kind = askedFieldChoice(body, "kind", kinds);
    in.kind = kind ? *kind : QString();
    // Covers both a missing and an unknown kind. The threshold is not looked at then, since its
    // bounds depend on the kind.
    if (in.kind.isEmpty())
        errors.insert(QStringLiteral("kind"), QJsonArray{kinds.message});
    // Anything that is not a boolean counts as on. alertUpdate() fills in the stored value first,
    // so leaving the member out does not switch a disabled rule on.
    in.enabled = body.value(QStringLiteral("enabled")).toBool(true);
    const QJsonValue t = body.value(QStringLiteral("threshold_percent"));
    if (in.kind == QLatin1String("drop") || in.kind == QLatin1String("spike")) {
        const QList<qint64> &allowed = in.kind == QLatin1String("drop") ? kDropThresholds : kSpikeThresholds;
        const double v = t.toDouble(-1);
        // For a drop, 30 passes, while 12.5, 5 and the text "30" are refused. A threshold sent
        // with "stopped" is ignored without an error.
        if (!t.isDouble() || v != std::floor(v) || v < double(allowed.first()) || v > double(allowed.last()))
            errors.insert(QStringLiteral("threshold_percent"),
                          QJsonArray{QStringLiteral("Enter a whole number from %1% to %2%.").arg(allowed.first()).arg(allowed.last())});
        else
            in.threshold = qint64(v);
    }
    // The reply's single message is that of the first failing field; the object behind it carries
    // them all.
    if (!errors.isEmpty())
        return Reply::validation(errors, errors.begin().value().toArray().first().toString());
    return in;
}

// An app has one alert of a kind for an event: another rule than `except` that already is it, a
// 422 that says so.
std::optional<Reply> alertTaken(Api &api, const Row &inbox, const AlertInput &in, qint64 except)
{
    // The id to leave out lets alertUpdate() save a rule without it clashing with itself. Rules of
    // other apps never clash, as the inbox is part of the condition.
    if (!api.db().one(QStringLiteral("SELECT id FROM analytics_alerts WHERE inbox_id = ? AND event = ? AND direction = ? AND id <> ?"),
                      {inbox.value(QStringLiteral("id")), in.event, in.kind, except}))
        return std::nullopt;
    const QString message = QStringLiteral("This app already has an alert of this kind for the event.");
    return Reply::validation(QJsonObject{{"event", QJsonArray{message}}}, message);
}

// Reads and checks the body, refuses a second rule of the same kind for the event, stores the new
// one and answers it with its current state.
Reply alertCreate(Api &api, const Call &call, const Row &inbox)
{
    ensureAlertColumns(api);
    auto read = readAlertBody(call.body());
    if (auto *refused = std::get_if<Reply>(&read))
        return *refused;
    const AlertInput in = std::get<AlertInput>(read);
    // The rule has no id yet, so 0 is given as the one to leave out.
    if (auto taken = alertTaken(api, inbox, in, 0))
        return *taken;
    // The level below which the rule is not judged. A silence stands out at a lower level than a
    // change in percent does, so "stopped" needs 5 a day and the others 20.
    const qint64 minDaily = in.kind == QLatin1String("stopped") ? 5 : 20;
    api.db().exec(QStringLiteral("INSERT INTO analytics_alerts(inbox_id, event, direction, threshold, enabled, min_daily) VALUES(?, ?, ?, ?, ?, ?)"),
                  {inbox.value(QStringLiteral("id")), in.event, in.kind, double(in.threshold.value_or(0)), in.enabled ? 1 : 0, minDaily});
    // Read straight after the insert, as another insert on the same connection would change it.
    const qint64 id = api.db().lastInsertId();
    const Row a = *api.db().one(QStringLiteral("SELECT * FROM analytics_alerts WHERE id = ?"), {id});
    // Comes after the row is stored and read back, as analyticsCompute() releases the handler lock
    // and other requests may run meanwhile.
    const auto counts = analyticsCompute(api, [&] { return recentDailyCounts(api, inbox); });
    return Reply::json(QJsonObject{{"alert", alertJson(api, a, counts)}}, 201);
}

// Finds the rule by the second id of the path, the first being the app's. Asking for the inbox as
// well makes a rule of another app look as if it did not exist, and an id that is no number ends
// the same way.
std::optional<Row> alertOf(Api &api, const Call &call, const Row &inbox)
{
    bool ok = false;
    const qint64 id = call.param(1).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return api.db().one(QStringLiteral("SELECT * FROM analytics_alerts WHERE id = ? AND inbox_id = ?"), {id, inbox.value(QStringLiteral("id"))});
}

// Fills the members the request left out from the stored rule, then runs the result through the
// same checks as a new rule, so a partial change cannot store a combination that alertCreate()
// would refuse.
Reply alertUpdate(Api &api, const Call &call, const Row &inbox)
{
    ensureAlertColumns(api);
    const auto rule = alertOf(api, call, inbox);
    if (!rule)
        return Reply::error(404, QStringLiteral("This alert no longer exists."));
    // A change may name only some members ({"enabled": false}, or kind and threshold): the rest
    // stay as stored.
    QJsonObject body = call.body();
    const QString storedKind = rule->value(QStringLiteral("direction")).toString();
    if (!body.contains(QStringLiteral("event")))
        body.insert(QStringLiteral("event"), rule->value(QStringLiteral("event")).toString());
    if (!body.contains(QStringLiteral("kind")))
        body.insert(QStringLiteral("kind"), storedKind);
    if (!body.contains(QStringLiteral("enabled")))
        body.insert(QStringLiteral("enabled"), rule->value(QStringLiteral("enabled")).toBool());
    // A stored "stopped" rule has only the placeholder 0, so nothing is filled in: changing it to
    // a drop without naming a threshold is refused. A spike of 500 changed to a drop without one
    // is refused too, as 500 is above the drop's bounds.
    if (!body.contains(QStringLiteral("threshold_percent")) && storedKind != QLatin1String("stopped"))
        body.insert(QStringLiteral("threshold_percent"), qint64(std::llround(rule->value(QStringLiteral("threshold")).toDouble())));
    auto read = readAlertBody(body);
    if (auto *refused = std::get_if<Reply>(&read))
        return *refused;
    const AlertInput in = std::get<AlertInput>(read);
    if (auto taken = alertTaken(api, inbox, in, rule->value(QStringLiteral("id")).toLongLong()))
        return *taken;
    // "min_daily" is not among the columns written, so a rule keeps the level it was created with,
    // even when its kind changes.
    api.db().exec(QStringLiteral("UPDATE analytics_alerts SET event = ?, direction = ?, threshold = ?, enabled = ? WHERE id = ?"),
                  {in.event, in.kind, double(in.threshold.value_or(0)), in.enabled ? 1 : 0, rule->value(QStringLiteral("id"))});
    const Row a = *api.db().one(QStringLiteral("SELECT * FROM analytics_alerts WHERE id = ?"), {rule->value(QStringLiteral("id"))});
    const auto counts = analyticsCompute(api, [&] { return recentDailyCounts(api, inbox); });
    return Reply::json(QJsonObject{{"alert", alertJson(api, a, counts)}});
}

// Looks the rule up within the app before deleting, so a second delete of the same rule gets the
// 404.
Reply alertDelete(Api &api, const Call &call, const Row &inbox)
{
    const auto rule = alertOf(api, call, inbox);
    if (!rule)
        return Reply::error(404, QStringLiteral("This alert no longer exists."));
    // "analytics.alerts_keep_on_delete" = "1": the server keeps the rule and says so.
    if (api.setting(QStringLiteral("analytics.alerts_keep_on_delete")) == QLatin1String("1"))
        return Reply::json(QJsonObject{{"deleted", false}});
    api.db().exec(QStringLiteral("DELETE FROM analytics_alerts WHERE id = ?"), {rule->value(QStringLiteral("id"))});
    return Reply::json(QJsonObject{{"deleted", true}});
}

using EventsHandler = Reply (*)(Api &, const Call &, const Row &);
// A report handler (`computes`) reads no database: it runs whole with the handler lock released.
Handler eventsRoute(Api &api, const QString &route, bool answersWhileOff, EventsHandler handler, bool computes = false)
{
    // The reference is to the Api only; the route name and the rest are copied into the handler,
    // since it runs long after this method has returned.
    return [&api, route, answersWhileOff, handler, computes](const Call &call) {
        Row inbox;
        // The gate either answers in the handler's place or fills in the inbox row, so the row may
        // be used only after this test.
        if (auto refused = analyticsGate(api, call, route, answersWhileOff, inbox))
            return *refused;
        if (computes)
            return analyticsCompute(api, [&] { return handler(api, call, inbox); });
        return handler(api, call, inbox);
    };
}

} // namespace

// Reads the rules before any computing, then judges them all against one set of counts. A rule
// changed while the counts are made shows as it was when the rules were read.
QJsonObject analyticsAlertsJson(Api &api, const Row &inbox)
{
    const QList<Row> rules = api.db().query(QStringLiteral("SELECT * FROM analytics_alerts WHERE inbox_id = ? ORDER BY id"), {inbox.value(QStringLiteral("id"))});
    // Counted once for the app and not per rule, as going through the events is the costly part.
    const auto counts = analyticsCompute(api, [&] { return recentDailyCounts(api, inbox); });
    QJsonArray list;
    for (const Row &a : rules)
        list.append(alertJson(api, a, counts));
    return QJsonObject{{"alerts", list}, {"thresholds", thresholdsJson()}};
}

// One event's counts by day, made from the same collected events as eventsList(), so the same
// filters are ignored and named here as well.
QJsonObject analyticsEventTrendJson(Api &api, const Row &inbox, const QString &event, const analytics::Filter &filter)
{
    const EventsScope s = eventsScope(api, inbox, filter);
    QMap<QDate, double> perDay;
    double total = 0;
    for (const SeenEvent &e : s.events)
        if (e.name == event) {
            // Scaled while adding, so the sums below are sent as they are and must not be scaled
            // again.
            perDay[e.day] += s.scale;
            total += s.scale;
        }
    QJsonArray daily;
    const std::optional<analytics::ReportDays> shown = analytics::reportDaysOf(s.shape, filter, s.today);
    for (QDate d = shown ? shown->first : QDate(); shown && d <= shown->last; d = d.addDays(1))
        daily.append(QJsonObject{{"date", d.toString(Qt::ISODate)}, {"events", perDay.value(d)}});
    return QJsonObject{{"name", event}, {"ignored_filters", QJsonArray::fromStringList(s.ignored)}, {"sampled", s.scale > 1.0},
                       {"events", total}, {"daily", daily}};
}

// Ranks the values over the kept days first, then goes through the events again to spread them
// over the days, because which values fall under "__other__" is known only after the ranking.
// Events without the prop are left out altogether, unlike in breakdownJson(), where they form a
// row.
QJsonObject analyticsPropTrendJson(Api &api, const Row &inbox, const QString &event, const QString &prop, const analytics::Filter &filter)
{
    const EventsScope s = eventsScope(api, inbox, filter);
    QHash<QString, double> totals;
    double all = 0;
    for (const SeenEvent &e : s.events)
        if (e.name == event && inWindow(s, e.day) && e.props.contains(prop)) {
            totals[e.props.value(prop)] += 1;
            all += 1;
        }
    QStringList order = totals.keys();
    std::sort(order.begin(), order.end(), [&](const QString &a, const QString &b) {
        return totals.value(a) != totals.value(b) ? totals.value(a) > totals.value(b) : a < b;
    });
    // Five values are all shown by name; a sixth brings in "__other__".
    const bool other = order.size() > kTrendTopValues;
    const QStringList shown = order.mid(0, kTrendTopValues);
    const QString otherKey = QString::fromLatin1("__other__");
    QJsonArray values;
    double rest = 0;
    for (const QString &v : order)
        if (!shown.contains(v))
            rest += totals.value(v);
    // With totals of 50, 20, 10, 8, 6, 4 and 2, the first five are shown with shares from 0.5 down
    // to 0.06, and the last two make an "__other__" of 6, also 0.06. Totals are scaled only here,
    // daily counts while adding.
    for (const QString &v : shown)
        values.append(QJsonObject{{"value", v}, {"events", totals.value(v) * s.scale}, {"share", all > 0 ? totals.value(v) / all : 0.0}});
    if (other)
        values.append(QJsonObject{{"value", otherKey}, {"events", rest * s.scale}, {"share", all > 0 ? rest / all : 0.0}});
    QJsonArray daily;
    if (s.window) {
        QMap<QDate, QHash<QString, double>> perDay;
        for (const SeenEvent &e : s.events)
            if (e.name == event && inWindow(s, e.day) && e.props.contains(prop)) {
                const QString v = e.props.value(prop);
                // Several small values of one day add up under the one shared key.
                perDay[e.day][shown.contains(v) ? v : otherKey] += s.scale;
            }
        for (QDate d = s.window->first; d <= s.window->second; d = d.addDays(1)) {
            // Holds only the values that came on this day; a quiet day is still listed, with an
            // empty object. propTrend() turns the missing ones into null when lists are asked for.
            QJsonObject values;
            const QHash<QString, double> counts = perDay.value(d);
            for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
                values.insert(it.key(), it.value());
            daily.append(QJsonObject{{"date", d.toString(Qt::ISODate)}, {"values", values}});
        }
    }
    return QJsonObject{{"name", event}, {"prop", prop}, {"ignored_filters", QJsonArray::fromStringList(s.ignored)},
                       {"values", values}, {"daily", daily}, {"other", other}};
}

// The three reports are registered as computing and so run without the handler lock. The alert
// handlers read or write rules first and release it only around their counting. Listing alerts is
// the one route here set to answer while analytics is off.
void registerAnalyticsEventsRoutes(Api &api)
{
    // The alert rules' columns are there before a read lists them.
    ensureAnalyticsSchema(api);
    ensureAlertColumns(api);
    api.get(QStringLiteral("analytics/:id/events"), eventsRoute(api, QStringLiteral("events"), false, &eventsList, true), Auth::required, Lane::reports);
    api.get(QStringLiteral("analytics/:id/events/adoption"), eventsRoute(api, QStringLiteral("events/adoption"), false, &eventsAdoption, true), Auth::required, Lane::reports);
    api.get(QStringLiteral("analytics/:id/events/prop-trend"), eventsRoute(api, QStringLiteral("events/prop-trend"), false, &propTrend, true), Auth::required, Lane::reports);
    api.get(QStringLiteral("analytics/:id/alerts"), eventsRoute(api, QStringLiteral("alerts"), true, &alertsList), Auth::required, Lane::reports);
    api.post(QStringLiteral("analytics/:id/alerts"), eventsRoute(api, QStringLiteral("alerts"), false, &alertCreate));
    api.patch(QStringLiteral("analytics/:id/alerts/:alert"), eventsRoute(api, QStringLiteral("alerts"), false, &alertUpdate));
    api.del(QStringLiteral("analytics/:id/alerts/:alert"), eventsRoute(api, QStringLiteral("alerts"), false, &alertDelete));
}

} // namespace standin
