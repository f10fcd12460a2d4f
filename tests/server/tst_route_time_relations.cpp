// The walk of every route of the demo account (support/RouteWalk.h), at a fixed day and at the
// real today, and what must hold of its times and of the database it reads:
//   - no instant in an answer is after the answer's time (a time to come, an expiry, aside);
//   - every time of day on the wire is an instant with its zone (a sync time too);
//   - the walk leaves every table of the database as it was: its rows and their values (a read
//     changes nothing);
//   - an app's sync times are one instant, in whole seconds, on every route that says one: the
//     stand-in reads every source at its daily read (the store pages: the apps list, the
//     dashboard, the app page; App Store Connect: the panel and the
//     keyword history, asked twice, and Settings' connection; the Play Console: its panel), the
//     latest at or before the answer; a market's listing was read then or, an outdated copy,
//     before;
//   - when ranks were checked is one value on every route that says it (the apps list, the
//     Overview, the app pages' keywords, ranking keywords, reverse lookup), the latest check at or
//     before the answer's time;
//   - an analytics app's last event is one instant on the home, its header and Live, the newest
//     event Live lists, and no install Users lists was seen after it;
//   - the feedback inbox that holds an analytics app's key is of its app (name and platform), and
//     an inbox without a conversation has sent no review request;
//   - a past day reads the same asked a day later (the demo's data folder served at one day, then
//     by a second stand-in on the same folder the day after): an app's rating history (a day
//     without a rating too) and store series, the feedback setup's rating when first asked, an
//     analytics app's activity, funnel and events by day;
//     and in one day, a day's activity is the same whatever period holds it, and a period's
//     "previous" figures are those of that previous period's own report;
//   - a past week's popularity reads the same asked a week later (two stand-ins a week apart on
//     one data folder): research's weeks and popularity, the app pages' keywords, reverse lookup
//     and the keyword lists, one figure a week on every route.
#include "support/RouteWalk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace route_time_relations {

using testsupport::RouteWalk;
using Violations = QStringList;

QDateTime instantOf(const QJsonValue &v)
{
    return QDateTime::fromString(v.toString(), Qt::ISODate).toUTC();
}

// A member that names a time to come (an expiry, the next check), which may lie after now.
bool namesATimeToCome(const QString &key)
{
    return key.contains(QLatin1String("expires")) || key.startsWith(QLatin1String("next_")) || key.endsWith(QLatin1String("_until"))
           || key.contains(QLatin1String("due"));
}

// An instant on the wire: an ISO 8601 date and time of day with its zone.
const QRegularExpression &instantPattern()
{
    static const QRegularExpression instant(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?(Z|[+-]\\d{2}:\\d{2})$"));
    return instant;
}

// Every text in `value` with where it stands, past the members that name a time to come unless
// `timesToCome`.
void eachText(const QString &where, const QJsonValue &value, bool timesToCome, const std::function<void(const QString &, const QString &)> &f)
{
    if (value.isString()) {
        f(where, value.toString());
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it)
            if (timesToCome || !namesATimeToCome(it.key()))
                eachText(where + QLatin1Char('.') + it.key(), it.value(), timesToCome, f);
    } else if (value.isArray()) {
        const QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            eachText(where + QStringLiteral("[%1]").arg(i), a[i], timesToCome, f);
    }
}

Violations noInstantAfterTheAnswer(RouteWalk &walk)
{
    Violations out;
    for (const QString &path : walk.askedPaths()) {
        const QDateTime answered = walk.answeredAt(path);
        eachText(path, walk.get(path), false, [&](const QString &where, const QString &text) {
            if (!instantPattern().match(text).hasMatch())
                return;
            const QDateTime at = instantOf(text);
            if (at > answered)
                out << QStringLiteral("%1 is %2, after the answer's time %3").arg(where, at.toString(Qt::ISODate), answered.toString(Qt::ISODate));
        });
    }
    return out;
}

// Every text that starts as a day and a time of day ("2026-12-28 06:00", "2026-12-28T06:00") is
// an instant with its zone, times to come too.
Violations everyTimeHasItsZone(RouteWalk &walk)
{
    static const QRegularExpression dayAndTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}"));
    Violations out;
    for (const QString &path : walk.askedPaths())
        eachText(path, walk.get(path), true, [&out](const QString &where, const QString &text) {
            if (dayAndTime.match(text).hasMatch() && !instantPattern().match(text).hasMatch())
                out << QStringLiteral("%1 is %2, a time of day without its zone").arg(where, text);
        });
    return out;
}

Violations theWalkChangesNoRow(RouteWalk &walk)
{
    Violations out;
    const auto before = walk.tablesBeforeWalk(), after = walk.tablesAfterWalk();
    QStringList names = before.keys() + after.keys();
    names.sort();
    names.removeDuplicates();
    for (const QString &table : std::as_const(names)) {
        const RouteWalk::TableState was = before.value(table), is = after.value(table);
        if (was.rows != is.rows)
            out << QStringLiteral("table %1: %2 rows before the walk, %3 after it").arg(table).arg(was.rows).arg(is.rows);
        else if (was.digest != is.digest && was.rows > 0)
            out << QStringLiteral("table %1: the walk changed values of its %2 rows").arg(table).arg(is.rows);
    }
    if (before.isEmpty())
        out << QStringLiteral("the walk read no table");
    return out;
}

// Every check time a route shows, by route.
QMap<QString, QStringList> checkTimes(RouteWalk &walk)
{
    QMap<QString, QStringList> out;
    const auto add = [&out](const QString &route, const QJsonValue &v) {
        if (v.isString() && !out[route].contains(v.toString()))
            out[route].append(v.toString());
    };
    for (const QJsonValue &a : walk.trackedApps())
        add(QStringLiteral("apps last_checked_at"), a[QLatin1String("last_checked_at")]);
    const QJsonObject dashboard = walk.get(QStringLiteral("dashboard"));
    for (const QJsonValue &a : dashboard[QLatin1String("apps")].toArray())
        add(QStringLiteral("dashboard apps last_checked_at"), a[QLatin1String("last_checked_at")]);
    add(QStringLiteral("dashboard portfolio last_checked_at"), dashboard[QLatin1String("portfolio")][QLatin1String("last_checked_at")]);
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        for (const QJsonValue &k : walk.page(app[QLatin1String("id")].toInteger())[QLatin1String("keywords")].toArray())
            add(QStringLiteral("apps/{id} keywords rank_checked_at"), k[QLatin1String("rank_checked_at")]);
        for (const QJsonValue &r : walk.get(walk.rankingKeywordsPath(app))[QLatin1String("rows")].toArray())
            add(QStringLiteral("ranking-keywords captured_at"), r[QLatin1String("captured_at")]);
        for (const QJsonValue &r : walk.get(walk.reverseLookupPath(app))[QLatin1String("rows")].toArray())
            add(QStringLiteral("reverse-lookup captured_at"), r[QLatin1String("captured_at")]);
    }
    return out;
}

Violations theCheckTimeIsOneValue(RouteWalk &walk)
{
    Violations out;
    const QMap<QString, QStringList> byRoute = checkTimes(walk);
    QStringList all;
    for (auto it = byRoute.cbegin(); it != byRoute.cend(); ++it)
        for (const QString &t : it.value())
            if (!all.contains(t))
                all << t;
    if (all.size() != 1)
        for (auto it = byRoute.cbegin(); it != byRoute.cend(); ++it)
            out << QStringLiteral("%1: %2").arg(it.key(), it.value().join(QStringLiteral(", ")));
    // The latest check at or before the answer: within the day before it.
    const QDateTime answered = walk.answeredAt(QStringLiteral("apps"));
    for (const QString &t : std::as_const(all)) {
        const QDateTime at = instantOf(t);
        if (at > answered || at.secsTo(answered) >= 24 * 3600)
            out << QStringLiteral("the check time %1 is not the latest check before the apps list's answer at %2").arg(t, answered.toString(Qt::ISODate));
    }
    if (all.isEmpty())
        out << QStringLiteral("no route says when ranks were checked");
    return out;
}

QString textOf(const QJsonValue &v)
{
    return v.isString() ? v.toString() : QStringLiteral("none");
}

void lastEventOfApp(RouteWalk &walk, const QJsonObject &homeRow, bool again, Violations &out)
{
    const qint64 inbox = homeRow[QLatin1String("id")].toInteger();
    const QString name = homeRow[QLatin1String("name")].toString();
    const auto ask = [&walk, again](const QString &path) { return again ? walk.askAgain(path) : walk.get(path); };
    const QJsonObject live = ask(QStringLiteral("analytics/%1/live").arg(inbox));
    const QJsonValue header = ask(QStringLiteral("analytics/%1/header").arg(inbox))[QLatin1String("app")][QLatin1String("last_received_at")];
    const QJsonValue home = homeRow[QLatin1String("last_received_at")];
    const QJsonValue summary = homeRow[QLatin1String("summary")][QLatin1String("last_received_at")];
    const QJsonValue fromLive = live[QLatin1String("last_received_at")];
    if (header != home || header != summary || header != fromLive)
        out << QStringLiteral("%1: the last event is %2 on the header, %3 on the home's row (%4 in its summary), %5 on Live")
                   .arg(name, textOf(header), textOf(home), textOf(summary), textOf(fromLive));
    const QJsonArray events = live[QLatin1String("events")].toArray();
    if (!events.isEmpty() && events.first()[QLatin1String("at")] != header)
        out << QStringLiteral("%1: Live's newest event is of %2, the header's last event %3").arg(name, textOf(events.first()[QLatin1String("at")]), textOf(header));
    for (const QJsonValue &r : walk.get(QStringLiteral("analytics/%1/installs").arg(inbox))[QLatin1String("installs")].toArray())
        if (header.isString() && instantOf(r[QLatin1String("last_seen_at")]) > instantOf(header)) {
            out << QStringLiteral("%1: Users saw %2 at %3, after the header's last event %4")
                       .arg(name, r[QLatin1String("install_id_short")].toString(), r[QLatin1String("last_seen_at")].toString(), textOf(header));
            break;
        }
}

Violations theLastEventIsOneInstant(RouteWalk &walk)
{
    Violations out;
    // At the real today events go on arriving: the home, the header and Live are asked again, one
    // right after the other, until they are of one moment (three times at most).
    for (int attempt = 0; attempt < (walk.realToday() ? 3 : 1); ++attempt) {
        out.clear();
        const QJsonArray apps = (attempt > 0 ? walk.askAgain(QStringLiteral("analytics/apps")) : walk.get(QStringLiteral("analytics/apps")))[QLatin1String("apps")].toArray();
        for (const QJsonValue &a : apps)
            lastEventOfApp(walk, a.toObject(), attempt > 0, out);
        if (out.isEmpty())
            break;
    }
    return out;
}

// The feedback inbox that holds an analytics app's key is of that app: its name and platform; and
// an inbox without a conversation has asked no one for a review. Asked again after the walk, so
// that an inbox a read of the walk made shows too.
Violations theAnalyticsAppsInboxesAreTheirApps(RouteWalk &walk)
{
    Violations out;
    QHash<qint64, QJsonObject> inboxes;
    for (const QJsonValue &i : walk.askAgain(QStringLiteral("inbox/inboxes"))[QLatin1String("inboxes")].toArray())
        inboxes.insert(i[QLatin1String("id")].toInteger(), i[QLatin1String("app")].toObject());
    for (const QJsonValue &a : walk.analyticsApps()) {
        const qint64 id = a[QLatin1String("id")].toInteger();
        const auto inbox = inboxes.constFind(id);
        if (inbox == inboxes.constEnd())
            out << QStringLiteral("%1 (%2): no feedback inbox holds its key").arg(a[QLatin1String("name")].toString()).arg(id);
        else if ((*inbox)[QLatin1String("name")] != a[QLatin1String("name")] || (*inbox)[QLatin1String("platform")] != a[QLatin1String("platform")])
            out << QStringLiteral("%1 (%2, %3): its feedback inbox is of %4 (%5)")
                       .arg(a[QLatin1String("name")].toString()).arg(id).arg(a[QLatin1String("platform")].toString(),
                                                                             (*inbox)[QLatin1String("name")].toString(), (*inbox)[QLatin1String("platform")].toString());
    }
    for (const QJsonValue &i : walk.askAgain(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray())
        if (i[QLatin1String("thread_count")].toInteger() == 0 && i[QLatin1String("review_stats")][QLatin1String("sent")].toInteger() > 0)
            out << QStringLiteral("inbox %1 (%2): no conversation, %3 review requests sent")
                       .arg(i[QLatin1String("id")].toInteger()).arg(i[QLatin1String("app")][QLatin1String("name")].toString())
                       .arg(i[QLatin1String("review_stats")][QLatin1String("sent")].toInteger());
    return out;
}

// Every sync time an app's routes give, by what says it. The keyword history is asked again after
// the walk, so that a sync time taken from the request's own time shows.
QMap<QString, QString> syncTimesOf(RouteWalk &walk, const QJsonObject &app, const QJsonObject &dashboardRow)
{
    QMap<QString, QString> out;
    const auto add = [&out](const QString &what, const QJsonValue &v) {
        if (v.isString())
            out.insert(what, v.toString());
    };
    const qint64 id = app[QLatin1String("id")].toInteger();
    add(QStringLiteral("apps synced_at"), app[QLatin1String("synced_at")]);
    add(QStringLiteral("dashboard synced_at"), dashboardRow[QLatin1String("synced_at")]);
    const QJsonObject page = walk.page(id);
    add(QStringLiteral("apps/{id} tracked_app.synced_at"), page[QLatin1String("tracked_app")][QLatin1String("synced_at")]);
    add(QStringLiteral("apps/{id} app_store.last_synced_at"), page[QLatin1String("app_store")][QLatin1String("last_synced_at")]);
    add(QStringLiteral("apps/{id} play_console.last_synced_at"), page[QLatin1String("play_console")][QLatin1String("last_synced_at")]);
    if (app[QLatin1String("platform")].toString() != QLatin1String("android")) {
        const QString history = QStringLiteral("apps/%1/keyword-history").arg(id);
        add(QStringLiteral("keyword-history synced_at"), walk.get(history)[QLatin1String("history")][QLatin1String("synced_at")]);
        add(QStringLiteral("keyword-history synced_at, asked again"), walk.askAgain(history)[QLatin1String("history")][QLatin1String("synced_at")]);
    }
    return out;
}

Violations anAppsSyncTimeIsOneInstant(RouteWalk &walk)
{
    Violations out;
    static const QRegularExpression wholeSeconds(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    QHash<qint64, QJsonObject> dashboard;
    for (const QJsonValue &d : walk.get(QStringLiteral("dashboard"))[QLatin1String("apps")].toArray())
        dashboard.insert(d[QLatin1String("id")].toInteger(), d.toObject());
    const QDateTime answered = walk.answeredAt(QStringLiteral("apps"));
    int said = 0;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        const QString name = app[QLatin1String("name")].toString();
        const QMap<QString, QString> times = syncTimesOf(walk, app, dashboard.value(app[QLatin1String("id")].toInteger()));
        said += int(times.size());
        // The listing's read (the apps list, the dashboard, the page's app) may be an outdated
        // copy's earlier read: one instant among themselves, never after the reports' sync.
        QStringList listingReads;
        for (const char *key : {"apps synced_at", "dashboard synced_at", "apps/{id} tracked_app.synced_at"})
            if (times.contains(QLatin1String(key)) && !listingReads.contains(times.value(QLatin1String(key))))
                listingReads << times.value(QLatin1String(key));
        if (listingReads.size() > 1)
            out << QStringLiteral("%1: its listing read at %2").arg(name, listingReads.join(QStringLiteral(" and ")));
        QStringList distinct;
        for (auto it = times.cbegin(); it != times.cend(); ++it) {
            if (!wholeSeconds.match(it.value()).hasMatch())
                out << QStringLiteral("%1: %2 is %3, not an instant in whole seconds").arg(name, it.key(), it.value());
            if (it.key() == QLatin1String("apps synced_at") || it.key() == QLatin1String("dashboard synced_at")
                || it.key() == QLatin1String("apps/{id} tracked_app.synced_at"))
                continue;
            if (!distinct.contains(it.value()))
                distinct << it.value();
        }
        for (const QString &read : std::as_const(listingReads))
            if (instantOf(read) > answered || (!distinct.isEmpty() && instantOf(read) > instantOf(distinct.first())))
                out << QStringLiteral("%1: its listing read at %2, after its reports' sync at %3").arg(name, read, distinct.first());
        if (distinct.size() > 1) {
            QStringList lines;
            for (auto it = times.cbegin(); it != times.cend(); ++it)
                lines << it.key() + QStringLiteral(" ") + it.value();
            out << QStringLiteral("%1: %2 sync times: %3").arg(name).arg(distinct.size()).arg(lines.join(QStringLiteral("; ")));
        }
        for (const QString &t : std::as_const(distinct)) {
            const QDateTime at = instantOf(t);
            if (at > answered || at.secsTo(answered) >= 24 * 3600)
                out << QStringLiteral("%1: synced at %2, not the latest daily read before the answer at %3").arg(name, t, answered.toString(Qt::ISODate));
        }
        // A market's listing says when it was last read: the daily read, or an outdated copy's
        // earlier read; never later, in whole seconds.
        for (const QJsonValue &l : walk.page(app[QLatin1String("id")].toInteger())[QLatin1String("market_listings")].toArray()) {
            const QString t = l[QLatin1String("synced_at")].toString();
            if (t.isEmpty())
                continue;
            ++said;
            if (!wholeSeconds.match(t).hasMatch() || (!distinct.isEmpty() && instantOf(t) > instantOf(distinct.first())))
                out << QStringLiteral("%1: the %2 listing read at %3, after the app's sync or not in whole seconds")
                           .arg(name, l[QLatin1String("country")].toString(), t);
        }
    }
    // The App Store Connect connection in Settings says when it last synced: the panels' sync.
    const QJsonValue connection = walk.get(QStringLiteral("settings/integrations"))[QLatin1String("connection")][QLatin1String("last_synced_at")];
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonValue panel = walk.page(a[QLatin1String("id")].toInteger())[QLatin1String("app_store")][QLatin1String("last_synced_at")];
        if (panel.isString() && panel != connection) {
            out << QStringLiteral("Settings' App Store Connect last synced at %1, %2's App Store panel at %3")
                       .arg(textOf(connection), a[QLatin1String("name")].toString(), panel.toString());
            break;
        }
    }
    if (said == 0)
        out << QStringLiteral("no route says when an app was synced");
    return out;
}

struct RelationRow {
    const char *name;
    std::function<Violations(RouteWalk &)> check;
};

const QList<RelationRow> &relations()
{
    static const QList<RelationRow> table{
        {"no instant is after the answer", noInstantAfterTheAnswer},
        {"every time of day on the wire has its zone", everyTimeHasItsZone},
        {"the walk changes no row", theWalkChangesNoRow},
        {"the check time is one value", theCheckTimeIsOneValue},
        {"an app's sync time is one instant", anAppsSyncTimeIsOneInstant},
        {"the last event is one instant", theLastEventIsOneInstant},
        {"an analytics app's feedback inbox is its app's", theAnalyticsAppsInboxesAreTheirApps},
    };
    return table;
}

// What the demo shows of its past days on one day, by "what | app | day".
using PastDays = QMap<QString, QJsonValue>;
// Violations by their kind, so that each kind shows above the failure.
using Found = QMap<QString, QStringList>;

// The first few violations of each kind and how many there were of it.
Violations foundShown(const Found &found)
{
    Violations out;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        out << it.value().mid(0, 6);
        out << QStringLiteral("(%1: %2 in all)").arg(it.key()).arg(it.value().size());
    }
    return out;
}

QString periodOf(const QDate &from, const QDate &to)
{
    return QStringLiteral("from=%1&to=%2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
}

// The activity by day an analytics app's report of a period shows, by day.
QMap<QString, QJsonObject> activityDays(RouteWalk &demo, qint64 app, const QDate &from, const QDate &to)
{
    QMap<QString, QJsonObject> out;
    for (const QJsonValue &d : demo.get(QStringLiteral("analytics/%1/activity?%2").arg(app).arg(periodOf(from, to)))[QLatin1String("daily")].toArray())
        out.insert(d[QLatin1String("date")].toString(), d.toObject());
    return out;
}

// The listing changes that already happened and that the page lists on both days of the
// relation: those of the 39 days before `first` (a page lists the last 40 days before its today).
bool listedOnBothDays(const QJsonValue &dated, const QDate &first, int days = 39)
{
    const QDate on = QDate::fromString(dated[QLatin1String("date")].toString().left(10), Qt::ISODate);
    return on.isValid() && on >= first.addDays(-days) && on < first;
}

// The entries of `list` listed on both days, in one order (the page may move its late capture),
// each as its text without the address of the stand-in that served it.
QJsonArray listedOnBothDaysOf(const QJsonArray &list, const QDate &first, int days = 39)
{
    static const QRegularExpression site(QStringLiteral("https?://[^/\"]+"));
    QStringList kept;
    for (const QJsonValue &v : list)
        if (listedOnBothDays(v, first, days))
            kept.append(QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact)).replace(site, QString()));
    kept.sort();
    return QJsonArray::fromStringList(kept);
}

// An impact as it reads on both days: its changes and the windows already complete on `first`
// (a complete window's figures and its confounding no longer change).
QJsonObject settledImpact(const QJsonObject &impact, const QDate &first)
{
    const QDate day = QDate::fromString(impact[QLatin1String("date")].toString(), Qt::ISODate);
    QJsonObject windows;
    const QJsonObject all = impact[QLatin1String("windows")].toObject();
    for (auto it = all.constBegin(); it != all.constEnd(); ++it)
        if (day.addDays(it.key().toInt() - 1) < first)
            windows.insert(it.key(), it.value());
    return QJsonObject{{QStringLiteral("date"), impact[QLatin1String("date")]}, {QStringLiteral("changes"), impact[QLatin1String("changes")]},
                       {QStringLiteral("settled_windows"), windows}};
}

// What an app page shows of the listing changes that already happened (its timeline, its App
// Store panel's change events and impacts) and of when its outdated market listings were read.
void listingPastOn(const QJsonObject &page, const QString &name, const QDate &day, const QDate &first, const PastDays &earlier, PastDays &shown,
                   Found &out)
{
    shown.insert(QStringLiteral("metadata_changes | %1 | before %2").arg(name, first.toString(Qt::ISODate)),
                 listedOnBothDaysOf(page[QLatin1String("metadata_changes")].toArray(), first));
    // A written review keeps its day, words and stars: "3 days ago" reads "4 days ago" a day later.
    static const QRegularExpression daysAgo(QStringLiteral("^(\\d+) days? ago$"));
    for (const QJsonValue &r : page[QLatin1String("reviews")].toArray()) {
        QJsonObject review = r.toObject();
        const QRegularExpressionMatch age = daysAgo.match(review.take(QStringLiteral("at")).toString());
        review.insert(QStringLiteral("written"), age.hasMatch() ? day.addDays(-age.captured(1).toInt()).toString(Qt::ISODate) : QStringLiteral("?"));
        shown.insert(QStringLiteral("review | %1 | %2").arg(name).arg(review[QLatin1String("id")].toInteger()), review);
    }
    const QJsonObject panel = page[QLatin1String("app_store")].toObject();
    shown.insert(QStringLiteral("change_events | %1 | before %2").arg(name, first.toString(Qt::ISODate)),
                 listedOnBothDaysOf(panel[QLatin1String("change_events")].toArray(), first));
    QJsonArray impacts;
    for (const QJsonValue &i : panel[QLatin1String("change_impacts")].toArray())
        impacts.append(settledImpact(i.toObject(), first));
    shown.insert(QStringLiteral("change_impacts | %1 | before %2").arg(name, first.toString(Qt::ISODate)), listedOnBothDaysOf(impacts, first));
    // The days the app's own timeline has a release on: a release is read at once.
    QSet<QString> releasedOn;
    for (const QJsonValue &item : page[QLatin1String("metadata_changes")].toArray())
        for (const QJsonValue &c : item[QLatin1String("changes")].toArray())
            if (item[QLatin1String("is_self")].toBool() && c[QLatin1String("field")].toString() == QLatin1String("version"))
                releasedOn.insert(item[QLatin1String("date")].toString());
    for (const QJsonValue &l : page[QLatin1String("market_listings")].toArray()) {
        const QString synced = l[QLatin1String("synced_at")].toString();
        const QString key = QStringLiteral("market listing read | %1 %2 | %3").arg(name, l[QLatin1String("country")].toString(), first.toString(Qt::ISODate));
        // A listing read before the day it shows (an outdated copy) keeps its day until it is
        // read again, and a read shows three days after it was made, but on the day of a release:
        // one the timeline lists, or (a timeline that lists no change) one the listing's version
        // shows, newer than the one it showed the day before.
        if (day == first) {
            if (QDate::fromString(synced.left(10), Qt::ISODate) < first)
                shown.insert(key, QJsonObject{{QStringLiteral("synced_at"), synced}, {QStringLiteral("version"), l[QLatin1String("version")]}});
        } else if (const QJsonObject before = earlier.value(key).toObject();
                   earlier.contains(key) && synced != before[QLatin1String("synced_at")].toString() && synced.left(10) != day.addDays(-3).toString(Qt::ISODate)
                   && !(synced.left(10) == day.toString(Qt::ISODate)
                        && (releasedOn.contains(synced.left(10)) || l[QLatin1String("version")] != before[QLatin1String("version")]))) {
            out[QStringLiteral("an outdated listing's read day a day later")] << QStringLiteral("%1: read %2 (version %3) on %4, %5 (version %6) asked a day later")
                       .arg(key, before[QLatin1String("synced_at")].toString(), testsupport::answerText(before[QLatin1String("version")]), first.toString(Qt::ISODate),
                            synced, testsupport::answerText(l[QLatin1String("version")]));
        }
    }
}

// The account's passkeys as the settings show them: when each was added stays, and no passkey
// was added or used after the stand-in's now (the end of the walk's day).
void passkeysOn(RouteWalk &demo, const QDate &day, PastDays &shown, Found &out)
{
    const QDateTime now = demo.clock();
    for (const QJsonValue &k : demo.get(QStringLiteral("settings/security"))[QLatin1String("passkeys")].toArray()) {
        const QString id = QString::number(k[QLatin1String("id")].toInteger());
        shown.insert(QStringLiteral("passkey added | %1 | %2").arg(k[QLatin1String("name")].toString(), id), k[QLatin1String("created_at")]);
        for (const char *key : {"created_at", "last_used_at"}) {
            const QJsonValue at = k[QLatin1String(key)];
            if (!at.isUndefined() && QDateTime::fromString(at.toString(), Qt::ISODate) > now)
                out[QStringLiteral("a passkey's instant after now")] << QStringLiteral("%1 %2 on %3: %4").arg(k[QLatin1String("name")].toString(), QLatin1String(key), day.toString(Qt::ISODate), at.toString());
        }
    }
}

// The demo's past days as they read at `day`: every tracked app's rating history, store series and
// App Store breakdowns by source and by device, the feedback setup's ratings when first asked,
// every analytics app's activity, funnel and events by day of the 30 days. Violations found within the day (the last day of the history against the header; a day's
// activity in two periods; a previous period against its own report) go to `out`.
PastDays pastDaysOn(RouteWalk &demo, const QDate &day, const QDate &first, const PastDays &earlier, Found &out)
{
    PastDays shown;
    passkeysOn(demo, day, shown, out);
    for (const QJsonValue &a : demo.get(QStringLiteral("apps"))[QLatin1String("apps")].toArray()) {
        const QJsonObject page = demo.get(QStringLiteral("apps/%1").arg(a[QLatin1String("id")].toInteger()));
        const QJsonObject tracked = page[QLatin1String("tracked_app")].toObject();
        const QString name = tracked[QLatin1String("name")].toString();
        listingPastOn(page, name, day, first, earlier, shown, out);
        const QJsonArray history = page[QLatin1String("rating_history")].toArray();
        for (const QJsonValue &h : history)
            shown.insert(QStringLiteral("rating_history | %1 | %2").arg(name, h[QLatin1String("date")].toString()), h);
        // A day of the month without a rating (before the storefront's first) stays without one.
        for (int back = 0; back < 30; ++back) {
            const QString key = QStringLiteral("rating_history | %1 | %2").arg(name, demo.storeToday().addDays(-back).toString(Qt::ISODate));
            if (!shown.contains(key))
                shown.insert(key, QJsonValue(QJsonValue::Null));
        }
        if (!history.isEmpty()
            && (history.last()[QLatin1String("ratings_count")] != tracked[QLatin1String("rating_count")]
                || history.last()[QLatin1String("average_rating")] != tracked[QLatin1String("rating")]))
            out[QStringLiteral("the rating history's last day against the header")] << QStringLiteral("%1 on %2: the rating history ends on %3, the header reads %4 and %5 ratings")
                       .arg(name, day.toString(Qt::ISODate), testsupport::answerText(history.last()), testsupport::answerText(tracked[QLatin1String("rating")]),
                            testsupport::answerText(tracked[QLatin1String("rating_count")]));
        for (const char *panel : {"app_store", "play_console"})
            for (const QJsonValue &d : page[QLatin1String(panel)][QLatin1String("series")].toArray())
                shown.insert(QStringLiteral("%1 series | %2 | %3").arg(QLatin1String(panel), name, d[QLatin1String("date")].toString()), d);
        for (const char *breakdown : {"impressions_by_source", "downloads_by_device"})
            for (const QJsonValue &d : page[QLatin1String("app_store")][QLatin1String(breakdown)][QLatin1String("series")].toArray())
                shown.insert(QStringLiteral("%1 | %2 | %3").arg(QLatin1String(breakdown), name, d[QLatin1String("date")].toString()), d);
    }
    for (const QJsonValue &i : demo.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray()) {
        const QJsonObject stats = i[QLatin1String("review_stats")].toObject();
        if (stats.contains(QLatin1String("rating_then")))
            shown.insert(QStringLiteral("review_stats rating_then | %1 | %2")
                             .arg(i[QLatin1String("app")][QLatin1String("name")].toString(), stats[QLatin1String("first_sent_at")].toString()),
                         stats[QLatin1String("rating_then")]);
    }
    for (const QJsonValue &a : demo.get(QStringLiteral("analytics/apps"))[QLatin1String("apps")].toArray()) {
        const qint64 id = a[QLatin1String("id")].toInteger();
        const QString name = a[QLatin1String("name")].toString();
        const QMap<QString, QJsonObject> month = activityDays(demo, id, day.addDays(-29), day);
        for (auto it = month.cbegin(); it != month.cend(); ++it)
            shown.insert(QStringLiteral("activity | %1 | %2").arg(name, it.key()), it.value());
        // The funnel's days and each event's days of the same 30 days.
        const QString month30 = periodOf(day.addDays(-29), day);
        const QJsonObject funnel = demo.get(QStringLiteral("analytics/%1/funnel?%2").arg(id).arg(month30));
        for (const QJsonValue &d : funnel[QLatin1String("daily")].toArray())
            shown.insert(QStringLiteral("funnel | %1 | %2").arg(name, d[QLatin1String("date")].toString()), d);
        // Its release and listing change markers of the days both months show.
        shown.insert(QStringLiteral("funnel markers | %1 | before %2").arg(name, first.toString(Qt::ISODate)),
                     listedOnBothDaysOf(funnel[QLatin1String("markers")].toArray(), first, 28));
        for (const QJsonValue &e : demo.get(QStringLiteral("analytics/%1/events?%2").arg(id).arg(month30))[QLatin1String("events")].toArray())
            for (const QJsonValue &d : e[QLatin1String("daily")].toArray())
                shown.insert(QStringLiteral("events | %1 %2 | %3").arg(name, e[QLatin1String("name")].toString(), d[QLatin1String("date")].toString()), d);
        // The same days in the report of the last 15.
        const QMap<QString, QJsonObject> half = activityDays(demo, id, day.addDays(-14), day);
        for (auto it = half.cbegin(); it != half.cend(); ++it)
            if (month.contains(it.key()) && month.value(it.key()) != it.value())
                out[QStringLiteral("a day's activity in two periods")] << QStringLiteral("%1 on %2: activity %3 asked for 15 days, %4 for 30")
                           .arg(name, it.key(), testsupport::answerText(it.value()), testsupport::answerText(month.value(it.key())));
        // A week's "previous" figures are the week before's own headline.
        const QJsonObject week = demo.get(QStringLiteral("analytics/%1/activity?%2").arg(id).arg(periodOf(day.addDays(-6), day)));
        const QJsonObject before = demo.get(QStringLiteral("analytics/%1/activity?%2").arg(id).arg(periodOf(day.addDays(-13), day.addDays(-7))));
        const QJsonObject previous = week[QLatin1String("headline")][QLatin1String("previous")].toObject();
        const QJsonObject own = before[QLatin1String("headline")].toObject();
        for (const char *key : {"from", "to", "date", "dau", "wau", "mau", "stickiness", "sessions_per_active", "mean_session_seconds"})
            if (previous.value(QLatin1String(key)) != own.value(QLatin1String(key)))
                out[QStringLiteral("a previous period against its own report")] << QStringLiteral("%1 on %2: the week's previous %3 is %4, the week before's own report %5")
                           .arg(name, day.toString(Qt::ISODate), QLatin1String(key), testsupport::answerText(previous.value(QLatin1String(key))),
                                testsupport::answerText(own.value(QLatin1String(key))));
    }
    return shown;
}

// ---- a past week's popularity ------------------------------------------------------------------

// The Monday that names the week of a day.
QString weekOf(const QDate &day)
{
    return day.addDays(1 - day.dayOfWeek()).toString(Qt::ISODate);
}

// One week's popularity of a keyword as a route shows it, kept by "popularity | term country
// platform | week";
// a route that tells another figure for a week another route told the same day is `out`'s.
void weekShown(PastDays &shown, const QString &route, const QString &keyword, const QString &week, const QJsonValue &value, Found &out)
{
    const QString key = QStringLiteral("popularity | ") + keyword + QStringLiteral(" | ") + week;
    const QJsonValue v = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    const auto known = shown.constFind(key);
    if (known != shown.cend() && *known != v)
        out[QStringLiteral("one week's popularity on two routes")] << QStringLiteral("%1: %2 on %3, %4 before").arg(key, testsupport::answerText(v), route,
                                                                                                                 testsupport::answerText(*known));
    shown.insert(key, v);
}

void trendShown(PastDays &shown, const QString &route, const QString &keyword, const QJsonArray &trend, Found &out)
{
    for (const QJsonValue &w : trend)
        weekShown(shown, route, keyword, w[QLatin1String("week")].toString().left(10), w[QLatin1String("value")], out);
}

// The weekly popularity the demo shows on `day`: the research of every keyword its App Store apps
// and lists track (52 weeks, and its popularity as this week's), the app pages' keywords and
// reverse lookup (the same 52 weeks each) and the keyword lists (this week's).
PastDays popularityWeeksOn(RouteWalk &demo, const QDate &day, Found &out)
{
    PastDays shown;
    const QString week = weekOf(day);
    QHash<QString, QStringList> terms;  // by "country platform"
    for (const QJsonValue &a : demo.trackedApps()) {
        const QString platform = a[QLatin1String("platform")].toString();
        if (platform != QLatin1String("ios"))
            continue;
        for (const QJsonValue &k : demo.page(a[QLatin1String("id")].toInteger())[QLatin1String("keywords")].toArray()) {
            const QString country = k[QLatin1String("country")].toString();
            terms[country + QLatin1Char(' ') + platform] << k[QLatin1String("term")].toString().toLower();
            trendShown(shown, QStringLiteral("the app page"), QStringLiteral("%1 %2 %3").arg(k[QLatin1String("term")].toString().toLower(), country, platform),
                       k[QLatin1String("popularity_trend")].toArray(), out);
        }
        const QString country = a[QLatin1String("country")].toString();
        for (const QJsonValue &r : demo.get(demo.reverseLookupPath(a.toObject()))[QLatin1String("rows")].toArray())
            trendShown(shown, QStringLiteral("reverse lookup"), QStringLiteral("%1 %2 %3").arg(r[QLatin1String("term")].toString().toLower(), country, platform),
                       r[QLatin1String("popularity_trend")].toArray(), out);
    }
    for (const QJsonValue &l : demo.get(QStringLiteral("keyword-lists"))[QLatin1String("lists")].toArray())
        for (const QJsonValue &k : demo.get(QStringLiteral("keyword-lists/%1").arg(l[QLatin1String("id")].toInteger()))[QLatin1String("keywords")].toArray()) {
            const QString keyword = QStringLiteral("%1 %2 %3").arg(k[QLatin1String("keyword")][QLatin1String("term")].toString().toLower(),
                                                                  k[QLatin1String("country")].toString(), k[QLatin1String("platform")].toString());
            if (k[QLatin1String("platform")].toString() == QLatin1String("ios") && !k[QLatin1String("pending")].toBool())
                weekShown(shown, QStringLiteral("the keyword list"), keyword, week, k[QLatin1String("popularity")], out);
            terms[k[QLatin1String("country")].toString() + QLatin1Char(' ') + k[QLatin1String("platform")].toString()]
                << k[QLatin1String("keyword")][QLatin1String("term")].toString().toLower();
        }
    for (auto it = terms.cbegin(); it != terms.cend(); ++it) {
        const QString country = it.key().section(QLatin1Char(' '), 0, 0), platform = it.key().section(QLatin1Char(' '), 1);
        if (platform != QLatin1String("ios"))
            continue;
        demo.researchAll(*it, country, platform);
        for (const QString &term : *it) {
            const QJsonObject result = demo.research(term, country, platform);
            const QString keyword = QStringLiteral("%1 %2 %3").arg(term, country, platform);
            trendShown(shown, QStringLiteral("research"), keyword, result[QLatin1String("popularity_trend")].toArray(), out);
            if (result[QLatin1String("popularity_trend")].isArray())
                weekShown(shown, QStringLiteral("research's popularity"), keyword, week, result[QLatin1String("popularity")], out);
        }
    }
    return shown;
}

// ---- the same data folder on two days -----------------------------------------------------------

// The first day of a relation over two days: the fixed day, or the real today's date.
QDate firstDayOf(bool realToday)
{
    return realToday ? QDateTime::currentDateTimeUtc().date() : QDate(2024, 3, 10);
}

// What the demo shows on two days: its data folder served on the first day of the relation, then
// by a second stand-in on the same folder `later` days after, each read by `shownOn` (the day
// it is asked on, the first day, and what the first day showed). Every past figure shown on both
// that reads otherwise the second time goes to `out` under its kind and `again`; the two days'
// figures and how many both showed.
struct ShownOnTwoDays {
    PastDays first, later;
    int shared = 0;
};
ShownOnTwoDays shownOnTwoDays(bool realToday, int later,
                              const std::function<PastDays(RouteWalk &, const QDate &, const QDate &, const PastDays &, Found &)> &shownOn,
                              const QString &again, Found &out)
{
    ShownOnTwoDays shown;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        out[QStringLiteral("a data folder")] << QStringLiteral("no temporary folder");
        return shown;
    }
    const QDate day = firstDayOf(realToday);
    for (const int after : {0, later}) {
        RouteWalk demo(folder.path(), day.addDays(after));
        (after == 0 ? shown.first : shown.later) = shownOn(demo, day.addDays(after), day, shown.first, out);
        if (!demo.failures().isEmpty())
            out[QStringLiteral("the walk's failures")] << demo.failures();
    }
    for (auto it = shown.first.cbegin(); it != shown.first.cend(); ++it) {
        const auto known = shown.later.constFind(it.key());
        if (known == shown.later.cend())
            continue;
        ++shown.shared;
        if (*known != it.value())
            out[it.key().section(QStringLiteral(" | "), 0, 0) + QLatin1Char(' ') + again] << QStringLiteral("%1: %2 on %3, %4 %5")
                       .arg(it.key(), testsupport::answerText(it.value()), day.toString(Qt::ISODate), testsupport::answerText(*known), again);
    }
    return shown;
}

} // namespace route_time_relations

class RouteTimeRelationsTest : public QObject {
    Q_OBJECT
    testsupport::RouteWalks m_walks;

private slots:
    void cleanupTestCase() { m_walks.reset(); }

    // A keyword tracked now has its first check at once (the walk's stand-in checks without
    // waiting): that check is when the app's ranks were last checked on every route that says
    // it, the same instant, never after the answer (at a fixed day, that day's check).
    void aNewKeywordsCheckIsOneInstant_data()
    {
        QTest::addColumn<bool>("realToday");
        QTest::newRow("a fixed day") << false;
        QTest::newRow("the real today") << true;
    }
    void aNewKeywordsCheckIsOneInstant()
    {
        QFETCH(bool, realToday);
        testsupport::RouteWalk walk(realToday);
        // An owned app and a term the index ranks it for that it does not track yet.
        QJsonObject app;
        for (const QJsonValue &a : walk.trackedApps())
            if (a[QLatin1String("owned")].toBool() && app.isEmpty())
                app = a.toObject();
        QVERIFY(!app.isEmpty());
        const qint64 id = app[QLatin1String("id")].toInteger();
        QString term;
        for (const QJsonValue &r : walk.get(walk.reverseLookupPath(app))[QLatin1String("rows")].toArray())
            if (r[QLatin1String("position_source")] == QJsonValue(QStringLiteral("index")) && term.isEmpty())
                term = r[QLatin1String("term")].toString();
        QVERIFY(!term.isEmpty());
        QVERIFY(!walk.post(QStringLiteral("apps/%1/keywords").arg(id), {{QStringLiteral("keywords"), term}}).isEmpty());

        QMap<QString, QJsonValue> said;
        for (const QJsonValue &a : walk.askAgain(QStringLiteral("apps"))[QLatin1String("apps")].toArray())
            if (a[QLatin1String("id")].toInteger() == id)
                said.insert(QStringLiteral("apps last_checked_at"), a[QLatin1String("last_checked_at")]);
        for (const QJsonValue &a : walk.askAgain(QStringLiteral("dashboard"))[QLatin1String("apps")].toArray())
            if (a[QLatin1String("id")].toInteger() == id)
                said.insert(QStringLiteral("dashboard last_checked_at"), a[QLatin1String("last_checked_at")]);
        for (const QJsonValue &k : walk.askAgain(QStringLiteral("apps/%1").arg(id))[QLatin1String("keywords")].toArray())
            if (k[QLatin1String("term")].toString() == term)
                said.insert(QStringLiteral("apps/{id} rank_checked_at"), k[QLatin1String("rank_checked_at")]);
        for (const QString &path : {walk.reverseLookupPath(app), walk.rankingKeywordsPath(app)})
            for (const QJsonValue &r : walk.askAgain(path)[QLatin1String("rows")].toArray())
                if (r[QLatin1String("term")].toString() == term)
                    said.insert(path.section(QLatin1Char('?'), 0, 0) + QStringLiteral(" captured_at"), r[QLatin1String("captured_at")]);
        QStringList lines;
        for (auto it = said.cbegin(); it != said.cend(); ++it)
            lines << it.key() + QStringLiteral(": ") + route_time_relations::textOf(it.value());
        const QString shown = lines.join(QStringLiteral("; "));
        QVERIFY2(said.size() == 5, qPrintable(shown));
        const QJsonValue first = said.first();
        for (const QJsonValue &v : std::as_const(said))
            QVERIFY2(v.isString() && v == first, qPrintable(shown));
        QVERIFY2(route_time_relations::instantOf(first) <= walk.answeredAt(QStringLiteral("apps")), qPrintable(shown));
        if (!realToday)
            QCOMPARE(first.toString(), QStringLiteral("2024-03-10T06:00:00Z"));
    }

    // The demo's data folder served at a day, then by a second stand-in on the same folder the day
    // after: every past day the first showed reads the same on the second. At the fixed day and at
    // the real today (the feedback inbox's requests are of the clock's days).
    void aPastDayReadsTheSameADayLater_data() { testsupport::bothDaysRows(); }
    void aPastDayReadsTheSameADayLater()
    {
        QFETCH(bool, realToday);
        route_time_relations::Found out;
        const auto [first, later, shared] = route_time_relations::shownOnTwoDays(
            realToday, 1, [](testsupport::RouteWalk &demo, const QDate &on, const QDate &day, const route_time_relations::PastDays &earlier, route_time_relations::Found &found) {
                return route_time_relations::pastDaysOn(demo, on, day, earlier, found);
            }, QStringLiteral("asked a day later"), out);
        QVERIFY2(shared > 1000, qPrintable(QStringLiteral("%1 past days shown on both days").arg(shared)));
        // Each kind of past the relation holds the demo to is there to compare.
        for (const char *kind : {"metadata_changes", "change_events", "change_impacts", "funnel markers", "passkey added", "market listing read", "review |"}) {
            int seen = 0;
            for (auto it = first.cbegin(); it != first.cend(); ++it)
                seen += it.key().startsWith(QLatin1String(kind)) && it.value() != QJsonValue(QJsonArray())
                        && (later.contains(it.key()) || it.key().startsWith(QLatin1String("market listing read")));  // held against the later read as it came
            QVERIFY2(seen > 0, kind);
        }
        QVERIFY2(out.isEmpty(), testsupport::reportViolations(route_time_relations::foundShown(out)).constData());
    }

    // A week's popularity is the week's own: the demo's data folder served on a day, then by a
    // second stand-in on the same folder a week later; every week the first showed (its current
    // week included) reads the same on the second, on every route that shows it.
    void aPastWeekReadsTheSameAWeekLater_data() { testsupport::bothDaysRows(); }
    void aPastWeekReadsTheSameAWeekLater()
    {
        QFETCH(bool, realToday);
        route_time_relations::Found out;
        const auto [first, later, shared] = route_time_relations::shownOnTwoDays(
            realToday, 7, [](testsupport::RouteWalk &demo, const QDate &on, const QDate &, const route_time_relations::PastDays &, route_time_relations::Found &found) {
                return route_time_relations::popularityWeeksOn(demo, on, found);
            }, QStringLiteral("a week later"), out);
        // The first day's own week is among them: this week's popularity stays what it was.
        const QDate day = route_time_relations::firstDayOf(realToday);
        int current = 0;
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            current += it.key().endsWith(route_time_relations::weekOf(day)) && later.contains(it.key());
        QVERIFY2(shared > 200 && current > 20, qPrintable(QStringLiteral("%1 weeks shown on both days, %2 of them the first day's own").arg(shared).arg(current)));
        QVERIFY2(out.isEmpty(), testsupport::reportViolations(route_time_relations::foundShown(out)).constData());
    }

    void relationHolds_data() { testsupport::addRelationRowsOf(route_time_relations::relations()); }
    void relationHolds()
    {
        QFETCH(int, relation);
        QFETCH(bool, realToday);
        testsupport::RouteWalk &walk = m_walks.of(realToday);
        QVERIFY2(walk.analyticsApps().size() >= 5 && walk.trackedApps().size() > 30, "the walk saw the demo");
        const QStringList violations = route_time_relations::relations()[relation].check(walk);
        QVERIFY2(violations.isEmpty(), testsupport::reportViolations(violations).constData());
    }
};

QTEST_GUILESS_MAIN(RouteTimeRelationsTest)
#include "tst_route_time_relations.moc"
