// The writes a user makes to the demo account, each then read back through every route that shows
// its thing (support/RouteWalk.h), at a fixed day and at the real today, over every demo app, each
// relation reporting every violation it finds:
//   - stopping tracking an app removes it, and nothing it does not name: it goes from every route
//     that showed it (the apps list, the Overview, its page and tabs, the analytics home's apps to
//     set up, the feedback setup's apps), while every analytics app and feedback inbox stays with
//     its app's name, store, store id and figures, and none is left without a name;
//   - tracking an app again is the same app: it comes back under its id with its analytics and
//     feedback inbox joined, which are then neither offered to set up nor made a second time;
//   - what is made twice is made once: tracking an app, adding a competitor (or the app itself),
//     a keyword, a list term, analytics, an alert or a feedback inbox a second time adds nothing
//     (and an app or a list term is not answered as created);
//   - a removal reports what it removed: a removal answered as done took its thing away, and one
//     of a thing no longer there, or one that names nothing, is refused;
//   - a keyword's ranks start at its tracking: a keyword tracked again has one check, today's, on
//     every route that shows its ranks (its page's history and best, the Overview's moves and
//     top-10 trend, the apps list's trend, the optimizer's week, the keyword history's positions
//     around a release), and no move;
//   - a count reads what the page shows: while new keywords are pending, the apps list's and the
//     Overview's keyword counts, top-10 and top-50 counts are those of the app's page, and the
//     account's count of tracked apps (Settings) is the apps list's;
//   - a feedback inbox's life starts when it is made: asking for an app's inbox when it has one
//     (made with its analytics, or before) makes none and says so, a new inbox holds nothing dated
//     before it was made (no conversation, message or review request; the unread count stays),
//     and it is verified, at that moment, exactly where a connected store confirms the app as the
//     account's own (App Store Connect, for an App Store or Mac App Store app of its own);
//   - analytics receives nothing before it is turned on: an app's analytics turned on now has
//     no install, event, live event, refused event or last event from before the moment it says it
//     was turned on,
//     it says it has received something only once it has, and it takes the inbox the analytics
//     home named for it;
//   - analytics receives nothing while it is off: every analytics app turned off (or its
//     collection paused), then on again a fortnight later, received nothing in between (its header's and the home's last event, Live,
//     the installs list and pages, the funnel's and the activity's days, the events and their
//     days, retention's weeks), receives again from the moment it is on (where it collects), and
//     the days before it was turned off read as they did then.
#include "support/RouteWalk.h"

#include "core/Api.h"
#include "routes/StoreDay.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>
#include <mutex>

namespace lifecycle_relations {

using testsupport::answerText;
using testsupport::RouteWalk;
using Violations = QStringList;

qint64 idOf(const QJsonValue &v)
{
    return v[QLatin1String("id")].toInteger();
}

QString nameOf(const QJsonValue &v)
{
    return v[QLatin1String("name")].toString();
}

bool done(int status)
{
    return status >= 200 && status < 300;
}

// The body that tracks a tracked app's store app in its storefront, as the app's store names it.
QJsonObject trackBody(const QJsonObject &app)
{
    const QString platform = app[QLatin1String("platform")].toString();
    QJsonObject body{{QStringLiteral("platform"), platform}, {QStringLiteral("country"), app[QLatin1String("country")]}};
    if (platform == QLatin1String("android"))
        body.insert(QStringLiteral("store_id"), app[QLatin1String("store_id")]);
    else
        body.insert(QStringLiteral("itunes_id"), app[QLatin1String("store_id")].toString().toLongLong());
    return body;
}

QString storeKey(const QJsonValue &app)
{
    return app[QLatin1String("platform")].toString() + QLatin1Char('|') + app[QLatin1String("store_id")].toString();
}

// The routes of one tracked app (its page and tabs).
QStringList appRoutes(RouteWalk &walk, const QJsonObject &app)
{
    const qint64 id = idOf(app);
    QStringList out{QStringLiteral("apps/%1").arg(id), walk.rankingKeywordsPath(app), QStringLiteral("apps/%1/optimize").arg(id)};
    if (app[QLatin1String("platform")].toString() != QLatin1String("android"))
        out << QStringLiteral("apps/%1/keyword-history").arg(id);
    return out;
}

// Stops tracking every tracked app of the walk; the apps as the apps list showed them.
QJsonArray stopTrackingEvery(RouteWalk &walk, Violations &out)
{
    const QJsonArray apps = walk.trackedApps();
    for (const QJsonValue &a : apps)
        if (const auto w = walk.write("DELETE", QStringLiteral("apps/%1").arg(idOf(a))); !done(w.status))
            out << QStringLiteral("DELETE apps/%1 (%2): %3").arg(idOf(a)).arg(nameOf(a)).arg(w.status);
    walk.forget();
    return apps;
}

// The analytics home's apps to set up (every page of them), and its recent ones with `recent`.
QJsonArray offeredForAnalytics(RouteWalk &walk, bool recent)
{
    QJsonArray out;
    for (qint64 offset = 0;;) {
        const QJsonObject home = walk.get(QStringLiteral("analytics/apps?offset=%1").arg(offset));
        for (const char *list : {"available", "recent"})
            if (recent || QLatin1String(list) == QLatin1String("available"))
                for (const QJsonValue &a : home[QLatin1String(list)].toArray())
                    out.append(a);
        if (!home[QLatin1String("available_next_offset")].isDouble())
            return out;
        offset = home[QLatin1String("available_next_offset")].toInteger();
    }
}

// ---- removing ------------------------------------------------------------------------------

// The stopped apps are gone from every route that showed them.
void goneEverywhere(RouteWalk &walk, const QJsonArray &apps, Violations &out)
{
    QHash<qint64, QString> stopped;
    for (const QJsonValue &a : apps)
        stopped.insert(idOf(a), nameOf(a));
    const auto listed = [&](const QString &route, const QJsonArray &list, const char *key) {
        for (const QJsonValue &a : list)
            if (const qint64 id = a[QLatin1String(key)].toInteger(); stopped.contains(id))
                out << QStringLiteral("%1 still lists %2 (%3)").arg(route, stopped.value(id)).arg(id);
    };
    listed(QStringLiteral("apps"), walk.get(QStringLiteral("apps"))[QLatin1String("apps")].toArray(), "id");
    const QJsonObject dashboard = walk.get(QStringLiteral("dashboard"));
    listed(QStringLiteral("dashboard"), dashboard[QLatin1String("apps")].toArray(), "id");
    if (!dashboard[QLatin1String("portfolio")].isNull())
        out << QStringLiteral("dashboard: a portfolio of %1 keywords without a tracked app").arg(answerText(dashboard[QLatin1String("portfolio")][QLatin1String("keywords")]));
    listed(QStringLiteral("analytics/apps"), offeredForAnalytics(walk, true), "tracked_app_id");
    listed(QStringLiteral("inbox/setup trackable"), walk.get(QStringLiteral("inbox/setup"))[QLatin1String("trackable")].toArray(), "tracked_app_id");
    for (const QJsonValue &a : apps)
        for (const QString &route : appRoutes(walk, a.toObject()))
            if (const auto w = walk.write("GET", route); w.status != 404)
                out << QStringLiteral("%1 (%2, no longer tracked) answers %3").arg(route, nameOf(a)).arg(w.status);
}

// What an analytics app and a feedback inbox say of their app.
struct InboxApp {
    QString where;
    QJsonObject fields;
};

QHash<qint64, InboxApp> inboxApps(RouteWalk &walk, bool withFigures)
{
    QHash<qint64, InboxApp> out;
    const QString period = walk.periodQuery();
    for (const QJsonValue &a : walk.analyticsApps()) {
        QJsonObject f{{QStringLiteral("name"), a[QLatin1String("name")]},
                      {QStringLiteral("platform"), a[QLatin1String("platform")]},
                      {QStringLiteral("store_id"), a[QLatin1String("store_id")]}};
        const QJsonObject header = walk.get(QStringLiteral("analytics/%1/header").arg(idOf(a)))[QLatin1String("app")].toObject();
        f.insert(QStringLiteral("header name"), header[QLatin1String("name")]);
        f.insert(QStringLiteral("header store_id"), header[QLatin1String("store_id")]);
        if (withFigures) {
            f.insert(QStringLiteral("installs"), a[QLatin1String("summary")][QLatin1String("installs")]);
            f.insert(QStringLiteral("funnel cohort"),
                     walk.get(QStringLiteral("analytics/%1/funnel?%2").arg(idOf(a)).arg(period))[QLatin1String("cohort")][QLatin1String("count")]);
        }
        out.insert(idOf(a), {QStringLiteral("analytics/apps"), f});
    }
    for (const QJsonValue &i : walk.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray()) {
        const QJsonObject f{{QStringLiteral("name"), i[QLatin1String("app")][QLatin1String("name")]},
                            {QStringLiteral("platform"), i[QLatin1String("platform")]},
                            {QStringLiteral("store_id"), i[QLatin1String("store_id")]},
                            {QStringLiteral("store_url"), i[QLatin1String("store_url")]},
                            {QStringLiteral("threads"), i[QLatin1String("thread_count")]}};
        out.insert(-idOf(i), {QStringLiteral("inbox/setup"), f});
    }
    return out;
}

Violations stoppingRemovesTheAppAlone(RouteWalk &walk)
{
    Violations out;
    // Figures are compared at the fixed day: at the real today installs go on arriving.
    const bool figures = !walk.realToday();
    const QHash<qint64, InboxApp> before = inboxApps(walk, figures);
    goneEverywhere(walk, stopTrackingEvery(walk, out), out);
    const QHash<qint64, InboxApp> after = inboxApps(walk, figures);
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        const QString label = QStringLiteral("%1 %2 (%3)").arg(it->where).arg(std::abs(it.key())).arg(it->fields[QLatin1String("name")].toString());
        if (!after.contains(it.key())) {
            out << label + QStringLiteral(": gone once its app is no longer tracked");
            continue;
        }
        const QJsonObject now = after.value(it.key()).fields;
        for (auto f = it->fields.constBegin(); f != it->fields.constEnd(); ++f)
            if (now.value(f.key()) != f.value())
                out << QStringLiteral("%1: %2 %3, then %4").arg(label, f.key(), answerText(f.value()), answerText(now.value(f.key())));
    }
    for (const InboxApp &i : after)
        for (const char *key : {"name", "store_id", "header name", "header store_id"})
            if (i.fields.contains(QLatin1String(key)) && (i.fields[QLatin1String(key)].toString().isEmpty() || i.fields[QLatin1String(key)].toString() == QLatin1String("App")))
                out << QStringLiteral("%1: an app whose %2 is %3").arg(i.where, QLatin1String(key), answerText(i.fields[QLatin1String(key)]));
    return out;
}

// ---- making again ----------------------------------------------------------------------------

// The analytics home's apps and its apps to set up, and the feedback setup's inboxes and apps to
// set up, by what each names (store apps by their store, the offered ones with their inbox).
QStringList homeOf(RouteWalk &walk)
{
    QStringList out;
    for (const QJsonValue &a : walk.analyticsApps())
        out << QStringLiteral("analytics app %1: %2 (%3)").arg(idOf(a)).arg(nameOf(a), storeKey(a));
    for (const QJsonValue &a : offeredForAnalytics(walk, false))
        out << QStringLiteral("offered for analytics: %1 %2, inbox %3, data kept %4")
                   .arg(nameOf(a), a[QLatin1String("platform")].toString(), answerText(a[QLatin1String("inbox_id")]), answerText(a[QLatin1String("kept_data")]));
    const QJsonObject setup = walk.get(QStringLiteral("inbox/setup"));
    for (const QJsonValue &i : setup[QLatin1String("inboxes")].toArray())
        out << QStringLiteral("feedback inbox %1: %2 (%3|%4)").arg(idOf(i)).arg(i[QLatin1String("app")][QLatin1String("name")].toString(),
                                                                       i[QLatin1String("platform")].toString(), i[QLatin1String("store_id")].toString());
    for (const QJsonValue &t : setup[QLatin1String("trackable")].toArray())
        out << QStringLiteral("offered for feedback: %1 %2").arg(nameOf(t), t[QLatin1String("platform")].toString());
    out.sort();
    return out;
}

Violations trackingAgainIsTheSameApp(RouteWalk &walk)
{
    Violations out;
    const QStringList before = homeOf(walk);
    // The apps an inbox is of, by store app: their ids.
    QHash<QString, qint64> inboxed;
    for (const QJsonValue &a : walk.analyticsApps())
        for (const QJsonValue &t : walk.trackedApps())
            if (storeKey(t) == storeKey(a))
                inboxed.insert(storeKey(t), idOf(t));
    for (const QJsonValue &i : walk.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray())
        for (const QJsonValue &t : walk.trackedApps())
            if (t[QLatin1String("store_id")] == i[QLatin1String("store_id")] && t[QLatin1String("platform")] == i[QLatin1String("platform")])
                inboxed.insert(storeKey(t), idOf(t));
    const QJsonArray apps = stopTrackingEvery(walk, out);
    for (const QJsonValue &a : apps) {
        const auto w = walk.write("POST", QStringLiteral("apps"), trackBody(a.toObject()));
        const qint64 id = w.body[QLatin1String("tracked_app")][QLatin1String("id")].toInteger();
        if (!done(w.status))
            out << QStringLiteral("POST apps %1 again: %2").arg(nameOf(a)).arg(w.status);
        else if (inboxed.contains(storeKey(a)) && id != inboxed.value(storeKey(a)))
            out << QStringLiteral("%1 tracked again as app %2, its inboxes are of app %3").arg(nameOf(a)).arg(id).arg(inboxed.value(storeKey(a)));
    }
    walk.forget();
    if (walk.trackedApps().size() != apps.size())
        out << QStringLiteral("apps: %1 tracked apps again, %2 before").arg(walk.trackedApps().size()).arg(apps.size());
    const QStringList after = homeOf(walk);
    for (const QString &line : before)
        if (!after.contains(line))
            out << QStringLiteral("before: %1; not so once tracked again").arg(line);
    for (const QString &line : after)
        if (!before.contains(line))
            out << QStringLiteral("once tracked again: %1; not so before").arg(line);
    return out;
}

// A write's answer, and what `read` gives of the routes (asked anew) before and after it.
template <class T>
struct Effect {
    int status = 0;
    T before{};
    T after{};
};
template <class T>
Effect<T> effectOf(RouteWalk &walk, const QByteArray &method, const QString &path, const QJsonObject &body, const std::function<T()> &read)
{
    Effect<T> e;
    walk.forget();
    e.before = read();
    e.status = walk.write(method, path, body).status;
    walk.forget();
    e.after = read();
    return e;
}

// Makes something a second time and reports what the second time changed: `count` reads how many
// of the thing the routes show.
// With `notCreated`, the second time is not answered as a creation (201) either.
void madeOnce(RouteWalk &walk, const QString &what, const QByteArray &method, const QString &path, const QJsonObject &body,
              const std::function<int()> &count, Violations &out, bool notCreated = false)
{
    const Effect<int> e = effectOf(walk, method, path, body, count);
    if (e.after != e.before)
        out << QStringLiteral("%1 (%2 %3, answered %4): %5 before, %6 after").arg(what, QString::fromLatin1(method), path).arg(e.status).arg(e.before).arg(e.after);
    else if (notCreated && e.status == 201)
        out << QStringLiteral("%1 (%2 %3): answered 201, made nothing (%4 before and after)").arg(what, QString::fromLatin1(method), path).arg(e.before);
}

Violations madeTwiceIsMadeOnce(RouteWalk &walk)
{
    Violations out;
    const QJsonArray apps = walk.trackedApps();
    const auto trackedCount = [&] { return int(walk.trackedApps().size()); };
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const QJsonObject app = apps[i].toObject();
        const qint64 id = idOf(app);
        const QString name = nameOf(app);
        madeOnce(walk, name + QStringLiteral(" tracked again"), "POST", QStringLiteral("apps"), trackBody(app), trackedCount, out, true);
        const auto competitors = [&] { return int(walk.page(id)[QLatin1String("competitors")].toArray().size()); };
        // Another demo app of its store as a competitor, then the same one again, then the app itself.
        QJsonObject other;
        for (qsizetype j = 1; j < apps.size() && other.isEmpty(); ++j)
            if (apps[(i + j) % apps.size()][QLatin1String("platform")] == app[QLatin1String("platform")])
                other = apps[(i + j) % apps.size()].toObject();
        if (!other.isEmpty()) {
            const QJsonObject competitor{{QStringLiteral("platform"), other[QLatin1String("platform")]}, {QStringLiteral("store_id"), other[QLatin1String("store_id")]}};
            walk.write("POST", QStringLiteral("apps/%1/competitors").arg(id), competitor);
            madeOnce(walk, name + QStringLiteral("'s competitor ") + nameOf(other) + QStringLiteral(" added again"), "POST",
                     QStringLiteral("apps/%1/competitors").arg(id), competitor, competitors, out);
        }
        const QJsonObject itself{{QStringLiteral("platform"), app[QLatin1String("platform")]}, {QStringLiteral("store_id"), app[QLatin1String("store_id")]}};
        madeOnce(walk, name + QStringLiteral(" added as its own competitor"), "POST", QStringLiteral("apps/%1/competitors").arg(id), itself, competitors, out);
        const QJsonArray keywords = walk.page(id)[QLatin1String("keywords")].toArray();
        if (!keywords.isEmpty())
            madeOnce(walk, name + QStringLiteral("'s keyword tracked again"), "POST", QStringLiteral("apps/%1/keywords").arg(id),
                     {{QStringLiteral("keywords"), keywords.first()[QLatin1String("term")].toString().toUpper()},
                      {QStringLiteral("country"), keywords.first()[QLatin1String("country")]}},
                     [&] { return int(walk.page(id)[QLatin1String("keywords")].toArray().size()); }, out);
    }
    const auto analyticsCount = [&] { return int(walk.analyticsApps().size()); };
    for (const QJsonValue &a : walk.analyticsApps())
        for (const QJsonValue &t : apps)
            if (storeKey(t) == storeKey(a))
                madeOnce(walk, nameOf(a) + QStringLiteral("'s analytics turned on again"), "POST", QStringLiteral("analytics/enable"),
                         {{QStringLiteral("tracked_app_id"), idOf(t)}}, analyticsCount, out);
    // An alert of a kind for an event, saved again.
    for (const QJsonValue &a : walk.analyticsApps()) {
        const QString path = QStringLiteral("analytics/%1/alerts").arg(idOf(a));
        const QJsonObject rule{{QStringLiteral("event"), QStringLiteral("purchase")}, {QStringLiteral("kind"), QStringLiteral("drop")},
                               {QStringLiteral("threshold_percent"), 40}};
        walk.write("POST", path, rule);
        madeOnce(walk, nameOf(a) + QStringLiteral("'s purchase drop alert saved again"), "POST", path, rule,
                 [&] { return int(walk.get(path)[QLatin1String("alerts")].toArray().size()); }, out);
    }
    // A view of a report saved again, from the report's pin button and as a custom funnel; a
    // suggestion added again.
    for (const QJsonValue &a : walk.analyticsApps()) {
        const QString path = QStringLiteral("analytics/%1/views").arg(idOf(a));
        const auto views = [&] { return int(walk.get(path)[QLatin1String("views")].toArray().size()); };
        const QJsonObject trend{{QStringLiteral("kind"), QStringLiteral("trend")}, {QStringLiteral("name"), QStringLiteral("Purchases")},
                                {QStringLiteral("definition"), QJsonObject{{QStringLiteral("event"), QStringLiteral("purchase")}}},
                                {QStringLiteral("filters"), QJsonObject{{QStringLiteral("country"), QStringLiteral("us")}}},
                                {QStringLiteral("period_days"), 14}, {QStringLiteral("pinned"), true}};
        walk.write("POST", path, trend);
        madeOnce(walk, nameOf(a) + QStringLiteral("'s pinned purchases trend saved again"), "POST", path, trend, views, out);
        QJsonObject funnel{{QStringLiteral("kind"), QStringLiteral("funnel")}, {QStringLiteral("name"), QStringLiteral("Start to purchase")},
                           {QStringLiteral("definition"), QJsonObject{{QStringLiteral("window"), QStringLiteral("7d")},
                                                                      {QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("event"), QStringLiteral("onboarding_start")}},
                                                                                                           QJsonObject{{QStringLiteral("event"), QStringLiteral("purchase")}}}}}},
                           {QStringLiteral("filters"), QJsonObject()}, {QStringLiteral("period_days"), QJsonValue()}, {QStringLiteral("pinned"), false}};
        walk.write("POST", path, funnel);
        funnel.insert(QStringLiteral("name"), QStringLiteral("Start to purchase, again"));
        madeOnce(walk, nameOf(a) + QStringLiteral("'s custom funnel saved again under another name"), "POST", path, funnel, views, out);
    }
    const auto inboxCount = [&] { return int(walk.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray().size()); };
    for (const QJsonValue &i : walk.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray())
        for (const QJsonValue &t : apps)
            if (t[QLatin1String("store_id")] == i[QLatin1String("store_id")] && t[QLatin1String("platform")] == i[QLatin1String("platform")])
                madeOnce(walk, i[QLatin1String("app")][QLatin1String("name")].toString() + QStringLiteral("'s feedback turned on again"), "POST",
                         QStringLiteral("inbox/inboxes"), {{QStringLiteral("tracked_app_id"), idOf(t)}}, inboxCount, out);
    for (const QJsonValue &l : walk.get(QStringLiteral("keyword-lists"))[QLatin1String("lists")].toArray()) {
        const QString path = QStringLiteral("keyword-lists/%1").arg(idOf(l));
        const QJsonArray rows = walk.get(path)[QLatin1String("keywords")].toArray();
        if (!rows.isEmpty())
            madeOnce(walk, nameOf(l) + QStringLiteral("'s term added again"), "POST", path + QStringLiteral("/keywords"),
                     {{QStringLiteral("term"), rows.first()[QLatin1String("keyword")][QLatin1String("term")]},
                      {QStringLiteral("country"), rows.first()[QLatin1String("country")]},
                      {QStringLiteral("platform"), rows.first()[QLatin1String("platform")]}},
                     [&] { return int(walk.get(path)[QLatin1String("keywords")].toArray().size()); }, out, true);
    }
    return out;
}

// ---- removing, as answered -------------------------------------------------------------------

// Whether a list of the routes holds an entry of the id.
bool holdsId(const QJsonArray &list, qint64 id)
{
    return std::any_of(list.begin(), list.end(), [id](const QJsonValue &v) { return idOf(v) == id; });
}

// Removes something and checks the answer against what the routes show afterwards: `held`
// tells whether the thing is still there.
void removalAsAnswered(RouteWalk &walk, const QString &what, const QByteArray &method, const QString &path, const QJsonObject &body,
                       const std::function<bool()> &held, Violations &out)
{
    const Effect<bool> e = effectOf(walk, method, path, body, held);
    const QString where = QStringLiteral("%1 (%2 %3)").arg(what, QString::fromLatin1(method), path);
    if (done(e.status) && e.after)
        out << QStringLiteral("%1: answered %2, and it is still there").arg(where).arg(e.status);
    else if (done(e.status) && !e.before)
        out << QStringLiteral("%1: answered %2 for what was not there").arg(where).arg(e.status);
    else if (!done(e.status) && e.before && !e.after)
        out << QStringLiteral("%1: refused with %2, yet removed").arg(where).arg(e.status);
}

Violations aRemovalReportsWhatItRemoved(RouteWalk &walk)
{
    Violations out;
    // Every row of every keyword list: asked without its storefront and store, then with them,
    // then once more.
    for (const QJsonValue &l : walk.get(QStringLiteral("keyword-lists"))[QLatin1String("lists")].toArray()) {
        const QString path = QStringLiteral("keyword-lists/%1").arg(idOf(l));
        for (const QJsonValue &r : walk.get(path)[QLatin1String("keywords")].toArray()) {
            const qint64 keyword = r[QLatin1String("keyword")][QLatin1String("id")].toInteger();
            const QString country = r[QLatin1String("country")].toString();
            const QString platform = r[QLatin1String("platform")].toString();
            const auto held = [&] {
                for (const QJsonValue &k : walk.get(path)[QLatin1String("keywords")].toArray())
                    if (k[QLatin1String("keyword")][QLatin1String("id")].toInteger() == keyword && k[QLatin1String("country")] == country && k[QLatin1String("platform")] == platform)
                        return true;
                return false;
            };
            const QString what = QStringLiteral("%1's \"%2\" (%3, %4)").arg(nameOf(l), r[QLatin1String("keyword")][QLatin1String("term")].toString(), country, platform);
            const QString row = path + QStringLiteral("/keywords/%1").arg(keyword);
            removalAsAnswered(walk, what + QStringLiteral(", removed without its storefront"), "DELETE", row, {}, held, out);
            for (int again = 0; again < 2; ++again)
                removalAsAnswered(walk, what, "DELETE", row + QStringLiteral("?country=%1&platform=%2").arg(country, platform), {}, held, out);
        }
    }
    // Removals that name nothing: no row of a list, no keyword.
    for (const QJsonValue &l : walk.get(QStringLiteral("keyword-lists"))[QLatin1String("lists")].toArray()) {
        removalAsAnswered(walk, nameOf(l) + QStringLiteral("'s rows, none named"), "DELETE", QStringLiteral("keyword-lists/%1/keywords").arg(idOf(l)),
                          {{QStringLiteral("rows"), QJsonArray()}}, [] { return false; }, out);
    }
    removalAsAnswered(walk, QStringLiteral("tracked keywords, none named"), "DELETE", QStringLiteral("tracked-keywords"), {{QStringLiteral("ids"), QJsonArray()}},
                      [] { return false; }, out);
    // The account's App Store Connect connection, and two-factor sign-in (which it has not
    // turned on), each twice.
    const auto connected = [&] { return walk.get(QStringLiteral("settings/integrations")).contains(QLatin1String("connection")); };
    for (int again = 0; again < 2; ++again)
        removalAsAnswered(walk, QStringLiteral("the App Store Connect connection"), "DELETE", QStringLiteral("settings/integrations"), {}, connected, out);
    const auto twoFactor = [&] { return walk.get(QStringLiteral("settings/security"))[QLatin1String("two_factor")][QLatin1String("enabled")].toBool(); };
    removalAsAnswered(walk, QStringLiteral("two-factor sign-in"), "DELETE", QStringLiteral("settings/two-factor"),
                      {{QStringLiteral("current_password"), QStringLiteral("secret-pass-1")}}, twoFactor, out);
    // Every app's first keyword, its competitors, then the app, each twice.
    for (const QJsonValue &a : walk.trackedApps()) {
        const qint64 id = idOf(a);
        const QJsonArray keywords = walk.page(id)[QLatin1String("keywords")].toArray();
        if (!keywords.isEmpty()) {
            const qint64 keyword = idOf(keywords.first());
            const auto held = [&] { return holdsId(walk.page(id)[QLatin1String("keywords")].toArray(), keyword); };
            for (int again = 0; again < 2; ++again)
                removalAsAnswered(walk, nameOf(a) + QStringLiteral("'s keyword ") + keywords.first()[QLatin1String("term")].toString(), "DELETE",
                                  QStringLiteral("tracked-keywords"), {{QStringLiteral("ids"), QJsonArray{keyword}}}, held, out);
        }
        for (const QJsonValue &c : walk.page(id)[QLatin1String("competitors")].toArray()) {
            const qint64 competitor = idOf(c);
            const auto held = [&] { return holdsId(walk.page(id)[QLatin1String("competitors")].toArray(), competitor); };
            for (int again = 0; again < 2; ++again)
                removalAsAnswered(walk, nameOf(a) + QStringLiteral("'s competitor ") + nameOf(c), "DELETE", QStringLiteral("competitors/%1").arg(competitor), {},
                                  held, out);
        }
        const auto tracked = [&] { return holdsId(walk.trackedApps(), id); };
        for (int again = 0; again < 2; ++again)
            removalAsAnswered(walk, nameOf(a), "DELETE", QStringLiteral("apps/%1").arg(id), {}, tracked, out);
    }
    return out;
}

// ---- ranks from tracking ------------------------------------------------------------------

// Stops tracking every keyword of every app and tracks it again in its storefront: each is then a
// keyword tracked today, checked once. The re-tracked apps, as the apps list showed them.
QJsonArray trackEveryKeywordAgain(RouteWalk &walk, Violations &out)
{
    QJsonArray apps;
    for (const QJsonValue &a : walk.trackedApps()) {
        const qint64 id = idOf(a);
        QJsonArray ids;
        QHash<QString, QStringList> terms;  // by storefront
        for (const QJsonValue &k : walk.page(id)[QLatin1String("keywords")].toArray()) {
            ids.append(idOf(k));
            terms[k[QLatin1String("country")].toString()] << k[QLatin1String("term")].toString();
        }
        if (ids.isEmpty())
            continue;
        apps.append(a);
        if (const auto w = walk.write("DELETE", QStringLiteral("tracked-keywords"), {{QStringLiteral("ids"), ids}}); !done(w.status))
            out << QStringLiteral("%1: DELETE tracked-keywords answered %2").arg(nameOf(a)).arg(w.status);
        for (auto it = terms.constBegin(); it != terms.constEnd(); ++it)
            if (const auto w = walk.write("POST", QStringLiteral("apps/%1/keywords").arg(id),
                                          {{QStringLiteral("keywords"), it->join(QLatin1Char('\n'))}, {QStringLiteral("country"), it.key()}});
                !done(w.status))
                out << QStringLiteral("%1: tracking its keywords in %2 again answered %3").arg(nameOf(a), it.key()).arg(w.status);
    }
    walk.forget();
    return apps;
}

Violations ranksStartAtTracking(RouteWalk &walk)
{
    Violations out;
    QString today;
    {
        std::lock_guard guard(walk.api().lock());
        today = standin::storeToday(walk.api()).toString(Qt::ISODate);
    }
    const QJsonArray apps = trackEveryKeywordAgain(walk, out);
    if (apps.size() < 5)
        out << QStringLiteral("%1 apps with keywords: too few to tell").arg(apps.size());
    const QJsonObject dashboard = walk.get(QStringLiteral("dashboard"));
    QHash<qint64, QJsonObject> onDashboard;
    for (const QJsonValue &a : dashboard[QLatin1String("apps")].toArray())
        onDashboard.insert(idOf(a), a.toObject());
    QHash<qint64, QJsonObject> listed;
    for (const QJsonValue &a : walk.trackedApps())
        listed.insert(idOf(a), a.toObject());
    for (const QJsonValue &a : apps) {
        const qint64 id = idOf(a);
        const QString name = nameOf(a);
        for (const QJsonValue &k : walk.page(id)[QLatin1String("keywords")].toArray()) {
            const QString what = QStringLiteral("%1's \"%2\" (%3), tracked again").arg(name, k[QLatin1String("term")].toString(), k[QLatin1String("country")].toString());
            const QJsonArray history = k[QLatin1String("history")].toArray();
            if (history.size() != 1 || history.first()[QLatin1String("at")].toString() != today)
                out << QStringLiteral("%1: a history of %2 days from %3 (today %4)").arg(what).arg(history.size()).arg(history.isEmpty() ? QStringLiteral("none") : history.first()[QLatin1String("at")].toString(), today);
            if (k[QLatin1String("best")] != k[QLatin1String("current")])
                out << QStringLiteral("%1: best %2, today's rank %3").arg(what, answerText(k[QLatin1String("best")]), answerText(k[QLatin1String("current")]));
        }
        for (const QJsonValue &m : onDashboard.value(id)[QLatin1String("moves")].toArray())
            out << QStringLiteral("dashboard %1: a move of \"%2\" %3 -> %4 after one check").arg(name, m[QLatin1String("term")].toString(), answerText(m[QLatin1String("from")]), answerText(m[QLatin1String("to")]));
        for (const auto &[route, row] : {std::pair{QStringLiteral("apps"), listed.value(id)}, std::pair{QStringLiteral("dashboard"), onDashboard.value(id)}})
            if (const qsizetype n = row[QLatin1String("visibility_series")].toArray().size(); n > 1)
                out << QStringLiteral("%1 %2: a top-10 trend of %3 weeks for keywords checked once").arg(route, name).arg(n);
        if (onDashboard.value(id).contains(QLatin1String("visibility_delta")))
            out << QStringLiteral("dashboard %1: a week's top-10 change of %2 after one check").arg(name, answerText(onDashboard.value(id)[QLatin1String("visibility_delta")]));
        for (const QJsonValue &r : walk.get(QStringLiteral("apps/%1/optimize").arg(id))[QLatin1String("analysis")][QLatin1String("coverage")].toArray()) {
            const QJsonArray week = r[QLatin1String("history")].toArray();
            for (qsizetype d = 0; d + 1 < week.size(); ++d)
                if (!week.at(d).isNull())
                    out << QStringLiteral("optimizer %1 \"%2\": rank %3 on day %4 of its week, before its first check")
                               .arg(name, r[QLatin1String("term")].toString(), answerText(week.at(d))).arg(d + 1);
        }
        if (a[QLatin1String("platform")].toString() == QLatin1String("android"))
            continue;
        for (const QJsonValue &v : walk.get(QStringLiteral("apps/%1/keyword-history").arg(id))[QLatin1String("history")][QLatin1String("versions")].toArray()) {
            const QJsonObject locales = v[QLatin1String("locales")].toObject();
            for (auto l = locales.constBegin(); l != locales.constEnd(); ++l)
                for (const QJsonValue &row : l.value()[QLatin1String("affected")].toArray())
                    if (row[QLatin1String("before_checked")].toBool() || row.toObject().contains(QLatin1String("before")))
                        out << QStringLiteral("keyword history %1 %2 (%3): \"%4\" read as checked before its release, rank %5")
                                   .arg(name, v[QLatin1String("version")].toString(), v[QLatin1String("date")].toString(), row[QLatin1String("term")].toString(),
                                        answerText(row[QLatin1String("before")]));
        }
    }
    if (const QJsonValue change = dashboard[QLatin1String("portfolio")][QLatin1String("visibility_delta")]; change.toInt() != 0)
        out << QStringLiteral("dashboard portfolio: a week's top-10 change of %1 after one check").arg(answerText(change));
    return out;
}

// ---- counts ----------------------------------------------------------------------------------

std::optional<int> positionOf(const QJsonValue &v)
{
    return v.isDouble() && v.toInt() > 0 ? std::optional<int>(v.toInt()) : std::nullopt;
}

Violations aCountReadsWhatThePageShows(RouteWalk &walk)
{
    Violations out;
    // The account's tracked apps as Settings counts them are the apps list.
    if (const QJsonValue count = walk.get(QStringLiteral("settings/integrations"))[QLatin1String("app_count")]; count.toInteger() != walk.trackedApps().size())
        out << QStringLiteral("settings/integrations app_count %1, the apps list %2").arg(answerText(count)).arg(walk.trackedApps().size());
    // New keywords stay pending for a day: every app tracks its keywords again in a second
    // storefront, where the store ranks it for them too.
    {
        std::lock_guard guard(walk.api().lock());
        walk.api().setSetting(QStringLiteral("appdetail.pending_ms"), QStringLiteral("86400000"));
    }
    int rankedPending = 0;
    for (const QJsonValue &a : walk.trackedApps()) {
        const qint64 id = idOf(a);
        const QString second = a[QLatin1String("country")].toString() == QLatin1String("gb") ? QStringLiteral("us") : QStringLiteral("gb");
        QStringList terms;
        for (const QJsonValue &k : walk.page(id)[QLatin1String("keywords")].toArray())
            terms << k[QLatin1String("term")].toString();
        if (terms.isEmpty())
            continue;
        walk.write("POST", QStringLiteral("apps/%1/keywords").arg(id), {{QStringLiteral("keywords"), terms.join(QLatin1Char(','))}, {QStringLiteral("country"), second}});
        for (const QString &term : terms)
            if (const auto place = walk.placeOf(a[QLatin1String("store_id")].toString(), term, second, a[QLatin1String("platform")].toString()); place && *place <= 50)
                ++rankedPending;
    }
    walk.forget();
    if (rankedPending == 0)
        out << QStringLiteral("no pending keyword the store ranks in the top 50: nothing to count");
    const QJsonObject dashboard = walk.get(QStringLiteral("dashboard"));
    QHash<qint64, QJsonObject> onDashboard;
    for (const QJsonValue &a : dashboard[QLatin1String("apps")].toArray())
        onDashboard.insert(idOf(a), a.toObject());
    int top10 = 0, top50 = 0, keywords = 0;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonArray rows = walk.page(idOf(a))[QLatin1String("keywords")].toArray();
        int pageTop10 = 0, pageTop50 = 0, pending = 0;
        for (const QJsonValue &k : rows) {
            pending += k[QLatin1String("pending")].toBool();
            const auto p = positionOf(k[QLatin1String("current")]);
            pageTop10 += p && *p <= 10;
            pageTop50 += p && *p <= 50;
        }
        top10 += pageTop10;
        top50 += pageTop50;
        keywords += int(rows.size());
        for (const auto &[route, row] : {std::pair{QStringLiteral("apps"), a.toObject()}, std::pair{QStringLiteral("dashboard"), onDashboard.value(idOf(a))}}) {
            for (const auto &[key, value] : {std::pair{"in_top10", pageTop10}, std::pair{"in_top50", pageTop50}, std::pair{"keywords_count", int(rows.size())}})
                if (row[QLatin1String(key)].toInt() != value)
                    out << QStringLiteral("%1 %2: %3 %4, its page (%5 keywords, %6 pending) %7")
                               .arg(route, nameOf(a), QLatin1String(key)).arg(row[QLatin1String(key)].toInt()).arg(rows.size()).arg(pending).arg(value);
            const QJsonArray trend = row[QLatin1String("visibility_series")].toArray();
            if (!trend.isEmpty() && trend.last().toInt() != pageTop10)
                out << QStringLiteral("%1 %2: its top-10 trend ends at %3, its page shows %4 in the top 10").arg(route, nameOf(a)).arg(trend.last().toInt()).arg(pageTop10);
        }
    }
    const QJsonObject portfolio = dashboard[QLatin1String("portfolio")].toObject();
    for (const auto &[key, value] : {std::pair{"in_top10", top10}, std::pair{"in_top50", top50}, std::pair{"keywords", keywords}})
        if (portfolio[QLatin1String(key)].toInt() != value)
            out << QStringLiteral("dashboard portfolio %1: %2, the pages %3").arg(QLatin1String(key)).arg(portfolio[QLatin1String(key)].toInt()).arg(value);
    return out;
}

// ---- a life starts when its thing is made ---------------------------------------------------

// The stand-in's now, to the second (what is made then is dated no earlier).
QDateTime standInNow(RouteWalk &walk)
{
    std::lock_guard guard(walk.api().lock());
    const QDateTime now = standin::storeNow(walk.api());
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch(), Qt::UTC);
}

QDateTime instantOf(const QJsonValue &v)
{
    return QDateTime::fromString(v.toString(), Qt::ISODate);
}

// Reports an instant of `what` that lies before `made` (an instant it does not give passes).
void notBefore(const QString &what, const QJsonValue &at, const QDateTime &made, Violations &out)
{
    if (at.isString() && instantOf(at) < made)
        out << QStringLiteral("%1 %2, before it was made at %3").arg(what, at.toString(), made.toString(Qt::ISODate));
}

QJsonObject setupInboxOf(RouteWalk &walk, qint64 inbox)
{
    for (const QJsonValue &i : walk.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray())
        if (idOf(i) == inbox)
            return i.toObject();
    return {};
}

// What a new inbox holds, against the moment it was made: its conversations, their messages, its
// review requests and its verification.
void heardFromNoOneBefore(RouteWalk &walk, qint64 inbox, const QJsonObject &app, const QDateTime &made, bool ascConnected, Violations &out)
{
    const QString label = QStringLiteral("%1's inbox %2").arg(nameOf(app)).arg(inbox);
    const QJsonObject setup = setupInboxOf(walk, inbox);
    if (setup.isEmpty()) {
        out << label + QStringLiteral(": not in the feedback setup");
        return;
    }
    const QJsonArray threads = walk.get(QStringLiteral("inbox/threads?status=all&limit=100&inbox=%1").arg(inbox))[QLatin1String("threads")].toArray();
    for (qsizetype t = 0; t < threads.size(); ++t) {
        const QString conversation = QStringLiteral("%1: conversation %2").arg(label).arg(idOf(threads[t]));
        notBefore(conversation + QStringLiteral("'s last message at"), threads[t][QLatin1String("last_message_at")], made, out);
        if (t < 3)
            for (const QJsonValue &m : walk.get(QStringLiteral("inbox/threads/%1").arg(idOf(threads[t])))[QLatin1String("messages")].toArray())
                notBefore(conversation + QStringLiteral(": a message of"), m[QLatin1String("created_at")], made, out);
    }
    const QJsonObject stats = setup[QLatin1String("review_stats")].toObject();
    notBefore(label + QStringLiteral(": its first review request went out at"), stats[QLatin1String("first_sent_at")], made, out);
    if (threads.isEmpty() && stats[QLatin1String("sent")].toInteger() != 0)
        out << QStringLiteral("%1: no conversation, %2 review requests sent").arg(label).arg(stats[QLatin1String("sent")].toInteger());
    const bool confirmable = ascConnected && app[QLatin1String("owned")].toBool()
                             && QStringList{QStringLiteral("ios"), QStringLiteral("mac")}.contains(app[QLatin1String("platform")].toString());
    const bool verified = setup[QLatin1String("verified")].toBool();
    if (verified != confirmable)
        out << QStringLiteral("%1 (%2, %3, App Store Connect %4): verified %5 via %6")
                   .arg(label, app[QLatin1String("platform")].toString(), app[QLatin1String("owned")].toBool() ? QStringLiteral("the account's own") : QStringLiteral("another's"),
                        ascConnected ? QStringLiteral("connected") : QStringLiteral("not connected"), answerText(setup[QLatin1String("verified")]),
                        answerText(setup[QLatin1String("verification_source")]));
    if (verified) {
        if (setup[QLatin1String("verification_source")].toString() != QLatin1String("asc"))
            out << QStringLiteral("%1: verified via %2").arg(label, answerText(setup[QLatin1String("verification_source")]));
        notBefore(label + QStringLiteral(": verified at"), setup[QLatin1String("verified_at")], made, out);
    }
}

Violations aFeedbackInboxsLifeStartsWhenItIsMade(RouteWalk &walk)
{
    Violations out;
    const QJsonArray offered = walk.get(QStringLiteral("inbox/setup"))[QLatin1String("trackable")].toArray();
    if (offered.size() < 4)
        out << QStringLiteral("inbox/setup offers %1 apps for feedback: too few to make inboxes of").arg(offered.size());
    QHash<qint64, QJsonObject> tracked;
    for (const QJsonValue &a : walk.trackedApps())
        tracked.insert(idOf(a), a.toObject());
    const auto unread = [&] {
        walk.forget();
        return walk.get(QStringLiteral("inbox/unread-count"))[QLatin1String("unread")].toInteger();
    };
    const qint64 unreadBefore = unread();
    bool ascConnected = walk.get(QStringLiteral("settings/integrations"))[QLatin1String("connection")].isObject();
    for (qsizetype i = 0; i < offered.size(); ++i) {
        // The second half without App Store Connect.
        if (i == offered.size() / 2 && ascConnected) {
            if (const auto w = walk.write("DELETE", QStringLiteral("settings/integrations")); !done(w.status))
                out << QStringLiteral("DELETE settings/integrations: %1").arg(w.status);
            ascConnected = false;
        }
        const qint64 appId = offered[i][QLatin1String("tracked_app_id")].toInteger();
        const QDateTime made = standInNow(walk);
        // Every other app gets its analytics first, whose inbox holds its key: asking for its
        // feedback inbox then finds the one it has.
        const bool analyticsFirst = i % 2 == 1;
        qint64 inbox = 0;
        if (analyticsFirst) {
            const auto enabled = walk.write("POST", QStringLiteral("analytics/enable"), {{QStringLiteral("tracked_app_id"), appId}});
            inbox = enabled.body[QLatin1String("inbox_id")].toInteger();
            walk.forget();
            if (!done(enabled.status) || setupInboxOf(walk, inbox).isEmpty())
                out << QStringLiteral("%1: analytics turned on (%2), its inbox %3 not in the feedback setup").arg(nameOf(tracked.value(appId))).arg(enabled.status).arg(inbox);
        }
        for (int again = 0; again < 2; ++again) {
            walk.forget();
            const qsizetype before = walk.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray().size();
            const auto w = walk.write("POST", QStringLiteral("inbox/inboxes"), {{QStringLiteral("tracked_app_id"), appId}});
            walk.forget();
            const qsizetype after = walk.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray().size();
            const bool created = w.body[QLatin1String("created")].toBool();
            if (!done(w.status) || created != (after > before) || (w.status == 201) != created)
                out << QStringLiteral("%1's feedback turned on%2: answered %3 with created %4; the setup lists %5 inboxes, %6 before")
                           .arg(nameOf(tracked.value(appId)), again ? QStringLiteral(" again") : analyticsFirst ? QStringLiteral(" after its analytics") : QString())
                           .arg(w.status).arg(answerText(w.body[QLatin1String("created")])).arg(after).arg(before);
            if (inbox != 0 && idOf(w.body[QLatin1String("inbox")]) != inbox)
                out << QStringLiteral("%1: feedback inbox %2, its inbox was %3").arg(nameOf(tracked.value(appId))).arg(idOf(w.body[QLatin1String("inbox")])).arg(inbox);
            inbox = idOf(w.body[QLatin1String("inbox")]);
        }
        walk.forget();
        QJsonObject app = tracked.value(appId);
        for (const QJsonValue &a : walk.trackedApps())
            if (idOf(a) == appId)
                app = a.toObject();  // as it is now (analytics makes it the account's own)
        heardFromNoOneBefore(walk, inbox, app, made, ascConnected, out);
    }
    if (const qint64 after = unread(); after != unreadBefore)
        out << QStringLiteral("inbox/unread-count %1 before the new inboxes, %2 after").arg(unreadBefore).arg(after);
    return out;
}

Violations analyticsReceivesNothingBeforeItIsTurnedOn(RouteWalk &walk)
{
    Violations out;
    QList<QJsonObject> offered;
    for (const QJsonValue &a : offeredForAnalytics(walk, false))
        if (!a[QLatin1String("kept_data")].toBool())
            offered << a.toObject();
    if (offered.size() < 4)
        out << QStringLiteral("analytics/apps offers %1 apps without data: too few").arg(offered.size());
    struct TurnedOn {
        QString label;
        QDateTime on;
        qint64 listed = 0;  // installs its list shows
    };
    QHash<qint64, TurnedOn> turnedOn;
    // Every other one: enough apps, each a read of its own.
    for (qsizetype i = 0; i < offered.size(); i += 2) {
        const QJsonObject &a = offered[i];
        const QString name = nameOf(a);
        const QDateTime before = standInNow(walk);
        const auto enabled = walk.write("POST", QStringLiteral("analytics/enable"), {{QStringLiteral("tracked_app_id"), a[QLatin1String("tracked_app_id")]}});
        const qint64 id = enabled.body[QLatin1String("inbox_id")].toInteger();
        if (!done(enabled.status) || id == 0) {
            out << QStringLiteral("%1: analytics turned on: %2").arg(name).arg(enabled.status);
            continue;
        }
        if (a[QLatin1String("inbox_id")].isDouble() && a[QLatin1String("inbox_id")].toInteger() != id)
            out << QStringLiteral("%1: offered with inbox %2, its analytics is %3").arg(name).arg(a[QLatin1String("inbox_id")].toInteger()).arg(id);
        walk.forget();
        const QJsonObject header = walk.get(QStringLiteral("analytics/%1/header").arg(id))[QLatin1String("app")].toObject();
        const QDateTime on = instantOf(header[QLatin1String("enabled_at")]);
        const QDateTime asked = standInNow(walk);
        if (!on.isValid() || on < before || on > asked) {
            out << QStringLiteral("%1: turned on between %2 and %3, its header says %4")
                       .arg(name, before.toString(Qt::ISODate), asked.toString(Qt::ISODate), answerText(header[QLatin1String("enabled_at")]));
            continue;
        }
        const QString label = QStringLiteral("%1 (%2, turned on at %3)").arg(name).arg(id).arg(on.toString(Qt::ISODate));
        const QJsonValue last = header[QLatin1String("last_received_at")];
        notBefore(label + QStringLiteral(": its last event"), last, on, out);
        if (header[QLatin1String("received")].toBool() != last.isString())
            out << QStringLiteral("%1: received %2, its last event %3").arg(label, answerText(header[QLatin1String("received")]), answerText(last));
        qint64 listed = 0;
        QString page = QStringLiteral("analytics/%1/installs").arg(id);
        for (int pages = 0; pages < 3 && !page.isEmpty(); ++pages) {
            const QJsonObject installs = walk.get(page);
            for (const QJsonValue &in : installs[QLatin1String("installs")].toArray()) {
                ++listed;
                notBefore(label + QStringLiteral(": install %1 first seen").arg(in[QLatin1String("id")].toInteger()), in[QLatin1String("first_seen_at")], on, out);
            }
            page = installs[QLatin1String("next_before")].isString()
                       ? QStringLiteral("analytics/%1/installs?before=%2").arg(id).arg(installs[QLatin1String("next_before")].toString())
                       : QString();
        }
        const QJsonObject live = walk.get(QStringLiteral("analytics/%1/live").arg(id));
        for (const QJsonValue &e : live[QLatin1String("events")].toArray())
            notBefore(label + QStringLiteral(": a live event"), e[QLatin1String("at")], on, out);
        for (const QJsonValue &e : live[QLatin1String("rejections")].toArray())
            notBefore(label + QStringLiteral(": an event refused"), e[QLatin1String("at")], on, out);
        turnedOn.insert(id, {label, on, listed});
    }
    // The home's summaries of them, asked once they are all on.
    walk.forget();
    for (const QJsonValue &app : walk.analyticsApps())
        if (const auto it = turnedOn.constFind(idOf(app)); it != turnedOn.constEnd()) {
            const qint64 counted = app[QLatin1String("summary")][QLatin1String("installs")].toInteger();
            if (counted > 0 && it->listed == 0)
                out << QStringLiteral("%1: the home's summary counts %2 installs, none listed").arg(it->label).arg(counted);
            notBefore(it->label + QStringLiteral(": the home's last event"), app[QLatin1String("summary")][QLatin1String("last_received_at")], it->on, out);
        }
    return out;
}

} // namespace lifecycle_relations

#include "LifecycleAnalyticsOff.h"

namespace lifecycle_relations {

struct Relation {
    const char *name;
    Violations (*check)(RouteWalk &);
};
const Relation kRelations[] = {
    {"stopping tracking removes the app alone", stoppingRemovesTheAppAlone},
    {"tracking again is the same app", trackingAgainIsTheSameApp},
    {"made twice is made once", madeTwiceIsMadeOnce},
    {"a removal reports what it removed", aRemovalReportsWhatItRemoved},
    {"a count reads what the page shows", aCountReadsWhatThePageShows},
    {"a keyword's ranks start at its tracking", ranksStartAtTracking},
    {"a feedback inbox's life starts when it is made", aFeedbackInboxsLifeStartsWhenItIsMade},
    {"analytics receives nothing before it is turned on", analyticsReceivesNothingBeforeItIsTurnedOn},
    {"analytics receives nothing while it is off", analyticsReceivesNothingWhileItIsOff},
    {"a period spans its days on every route", aPeriodSpansItsDaysOnEveryRoute},
};

} // namespace lifecycle_relations

class LifecycleRelationsTest : public QObject {
    Q_OBJECT

private slots:
    void relationHolds_data() { testsupport::addRelationRowsOf(lifecycle_relations::kRelations); }
    void relationHolds()
    {
        QFETCH(int, relation);
        QFETCH(bool, realToday);
        // Each relation writes: a demo of its own.
        testsupport::RouteWalk walk(realToday);
        walk.walk();
        QVERIFY2(walk.trackedApps().size() > 30 && walk.analyticsApps().size() >= 5, "the walk saw the demo");
        QVERIFY2(walk.failures().isEmpty(), qPrintable(walk.failures().join(QStringLiteral("; "))));
        const QStringList violations = lifecycle_relations::kRelations[relation].check(walk);
        QVERIFY2(violations.isEmpty(), testsupport::reportViolations(violations).constData());
    }
};

QTEST_GUILESS_MAIN(LifecycleRelationsTest)
#include "tst_lifecycle_relations.moc"
