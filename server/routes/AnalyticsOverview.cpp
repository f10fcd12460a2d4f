// GET activity, POST views, POST/DELETE views/{id}/pin and GET views/{id}/card.
#include "routes/AnalyticsOverview.h"

#include "routes/AnalyticsEvents.h"
#include "routes/AnalyticsReports.h"
#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsStore.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace standin {

namespace {

// Used for dates in replies and for the "from" and "to" a card puts in its query, so a card's
// period reads back as the same days.
QString overviewDay(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Reads a JSON column back. An object or an array comes back as stored; a null, empty or
// unparsable text yields an empty object, so callers can read members without checking for a parse
// error.
QJsonValue overviewStoredJson(const QVariant &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toString().toUtf8());
    return doc.isObject() ? QJsonValue(doc.object()) : doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(QJsonObject());
}

// One calendar day's totals. They are doubles because each install or session adds the sample
// scale rather than 1. active7 and active28 count distinct installs that opened the app on that
// day or in the 6 or 27 days before it.
struct ActivityDayFigures {
    double active = 0, active7 = 0, active28 = 0, sessions = 0, seconds = 0;
};

// Builds the headline and its "previous" part. The index arguments are offsets from `base` into
// `days`, and must lie within it once the range is not empty. An empty range (last before first)
// answers an empty object.
QJsonObject activityFiguresJson(const QList<ActivityDayFigures> &days, int firstIndex, int lastIndex, int figureIndex, const QDate &base)
{
    QJsonObject o;
    if (lastIndex < firstIndex)
        return o;
    o.insert(QStringLiteral("from"), overviewDay(base.addDays(firstIndex)));
    o.insert(QStringLiteral("to"), overviewDay(base.addDays(lastIndex)));
    // This happens when the period is today alone: its last full day falls before its first day,
    // so the reply names the period but states no figures.
    if (figureIndex < firstIndex)
        return o;
    const ActivityDayFigures &f = days[figureIndex];
    o.insert(QStringLiteral("date"), overviewDay(base.addDays(figureIndex)));
    o.insert(QStringLiteral("dau"), f.active);
    o.insert(QStringLiteral("wau"), f.active7);
    o.insert(QStringLiteral("mau"), f.active28);
    // The summary figures are those of every day the figures state (from..to).
    double active = 0, monthly = 0, sessions = 0, seconds = 0;
    // Sums over the range first and divides after, so busy days weigh more than quiet ones: 10 and
    // 20 active against 100 and 100 monthly gives 30 / 200 = 0.15. The range takes in today when
    // the period does, although the day's own figures above come from the last full day.
    for (int i = firstIndex; i <= lastIndex; ++i) {
        active += days[i].active;
        monthly += days[i].active28;
        sessions += days[i].sessions;
        seconds += days[i].seconds;
    }
    // Each ratio is left out when its divisor is zero, so a period without activity sends no such
    // member rather than a 0.
    if (monthly > 0)
        o.insert(QStringLiteral("stickiness"), active / monthly);
    if (active > 0)
        o.insert(QStringLiteral("sessions_per_active"), sessions / active);
    if (sessions > 0)
        o.insert(QStringLiteral("mean_session_seconds"), seconds / sessions);
    return o;
}

// Guards cardComputations(). Both are function-local statics, built on first use, so registration
// works whatever the order in which other statics are set up. Take the lock for each read or write
// of the table.
std::mutex &cardComputationsLock()
{
    static std::mutex m;
    return m;
}
QHash<QString, ViewCardComputation> &cardComputations()
{
    static QHash<QString, ViewCardComputation> table;
    return table;
}

// Finds a view by the id in the path. An id that is not a number, or one that belongs to another
// inbox, gives none, which the callers answer as a 404. Keep the inbox condition: it stops one
// app's routes from reaching another app's views.
std::optional<Row> overviewViewRow(Api &api, const Row &inbox, const QString &id)
{
    bool ok = false;
    const qint64 viewId = id.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return api.db().one(QStringLiteral("SELECT * FROM analytics_views WHERE id = ? AND inbox_id = ?"), {viewId, inbox.value(QStringLiteral("id"))});
}

// The place after the last pinned view. MAX skips null positions, so unpinned views don't count:
// positions 0, 1 and 4 give 5, and an inbox with nothing pinned gives 0. Gaps left by unpinning
// are not filled.
qint64 nextViewPosition(Api &api, const Row &inbox)
{
    const auto row = api.db().one(QStringLiteral("SELECT MAX(position) AS p FROM analytics_views WHERE inbox_id = ?"), {inbox.value(QStringLiteral("id"))});
    return row && !row->value(QStringLiteral("p")).isNull() ? row->value(QStringLiteral("p")).toLongLong() + 1 : 0;
}

// A saved part of a view (its definition or filters) as what it shows: a member saved as null is
// none.
QJsonObject viewPartShown(const QJsonValue &part)
{
    // A part that is missing, null or not an object becomes an empty object, so it compares equal
    // to a saved "{}". Nulls are dropped at the top level alone; nested ones still count as a
    // difference.
    QJsonObject out;
    const QJsonObject saved = part.toObject();
    for (auto it = saved.begin(); it != saved.end(); ++it)
        if (!it->isNull() && !it->isUndefined())
            out.insert(it.key(), *it);
    return out;
}

} // namespace

// Finds the saved view that shows the same report: same kind, definition, filters and number of
// days. The name is not compared, so renaming a report does not make it a new one. `except` leaves
// out one view by id, and the lowest id wins when several match.
std::optional<Row> analyticsSameView(Api &api, const Row &inbox, const QString &kind, const QJsonValue &definition, const QJsonValue &filters,
                                     std::optional<qint64> periodDays, qint64 except)
{
    const QJsonObject shownDefinition = viewPartShown(definition), shownFilters = viewPartShown(filters);
    for (const Row &v : api.db().query(QStringLiteral("SELECT * FROM analytics_views WHERE inbox_id = ? AND kind = ? AND id <> ? ORDER BY id"),
                                       {inbox.value(QStringLiteral("id")), kind, except})) {
        // Goes through analyticsSavedViewJson() so the columns are parsed just as they are sent.
        // JSON objects compare by their members, so the order in which keys were written makes no
        // difference.
        const QJsonObject saved = analyticsSavedViewJson(v);
        // A view saved without its own days is compared by its default, and a request without days
        // by kViewDefaultDays below. Leaving the period out and naming that same number therefore
        // count as one report.
        const qint64 savedDays = saved.contains(QStringLiteral("period_days")) ? saved.value(QStringLiteral("period_days")).toInteger()
                                                                                : saved.value(QStringLiteral("default_days")).toInteger();
        if (viewPartShown(saved.value(QStringLiteral("definition"))) == shownDefinition && viewPartShown(saved.value(QStringLiteral("filters"))) == shownFilters
            && savedDays == periodDays.value_or(kViewDefaultDays))
            return v;
    }
    return std::nullopt;
}

// Turns a match from analyticsSameView() into the refusal to send, or gives none when the report
// may be saved. Callers must ask before they write, as nothing here changes the table.
std::optional<Reply> analyticsViewTaken(Api &api, const Row &inbox, const QString &kind, const QJsonValue &definition, const QJsonValue &filters,
                                        std::optional<qint64> periodDays, qint64 except, bool pinning)
{
    const auto same = analyticsSameView(api, inbox, kind, definition, filters, periodDays, except);
    if (!same)
        return std::nullopt;
    const QString name = same->value(QStringLiteral("name")).toString();
    // A position that is not null is what marks a view as pinned. That case is tested first, so a
    // report already pinned gets the same message whether or not the request wanted to pin it.
    const bool pinned = !same->value(QStringLiteral("position")).isNull();
    const QString message = pinned ? QStringLiteral("This report is already pinned to the Overview, as \u201c%1\u201d.").arg(name)
                            : pinning ? QStringLiteral("This report is already saved, as \u201c%1\u201d: pin it from the Overview's saved views.").arg(name)
                                      : QStringLiteral("This report is already saved, as \u201c%1\u201d.").arg(name);
    // The error is filed under the field the user acted on: "pinned" when they were pinning,
    // "definition" when they were saving.
    return Reply::validation(QJsonObject{{pinning ? QStringLiteral("pinned") : QStringLiteral("definition"), QJsonArray{message}}}, message);
}

namespace {

// Checks the request in steps and writes nothing until all have passed: required texts, refused
// texts, the range of the days, then a view of the same report. The reply carries the new row as
// stored, with status 201.
Reply createView(Api &api, const Call &call, const Row &inbox)
{
    const QJsonObject body = call.body();
    // toString() gives an empty string for a value that is not a string, so a name sent as a
    // number, or one of spaces alone, is reported below as missing.
    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
    const QString kind = body.value(QStringLiteral("kind")).toString().trimmed();
    QJsonObject errors;
    // Both missing fields are gathered before replying, so the form can mark them together.
    if (name.isEmpty())
        errors.insert(QStringLiteral("name"), QJsonArray{QStringLiteral("Give the view a name.")});
    if (kind.isEmpty())
        errors.insert(QStringLiteral("kind"), QJsonArray{QStringLiteral("Choose what the view shows.")});
    if (!errors.isEmpty())
        return Reply::validation(errors, QStringLiteral("The view could not be saved."));
    if (auto refused = refusedTexts(body, {"name", "kind"}))
        return *refused;
    if (auto refused = refusedNumbers(body, {{"period_days", 1, analytics::kHistoryDays}}))
        return *refused;
    const QJsonValue definition = body.value(QStringLiteral("definition"));
    const QJsonValue filters = body.value(QStringLiteral("filters"));
    const QJsonValue period = body.value(QStringLiteral("period_days"));
    // A value that is not a JSON boolean reads as false, so "true" sent as text saves the view
    // unpinned.
    const bool pinned = body.value(QStringLiteral("pinned")).toBool();
    // An app keeps one view of a report: the same one saved again is refused, as the alerts are.
    if (auto taken = analyticsViewTaken(api, inbox, kind, definition, filters,
                                        period.isDouble() ? std::optional<qint64>(qint64(period.toDouble())) : std::nullopt, 0, pinned))
        return *taken;
    // The position is worked out after the duplicate check, and a null one stores the view as
    // unpinned.
    const QVariant position = pinned ? QVariant(nextViewPosition(api, inbox)) : QVariant();
    // A definition or filters that is not an object is stored as "{}", which matches how
    // analyticsSameView() compared it above. The days are stored as null when none were sent, so
    // that later reads fall back to the default.
    api.db().exec(QStringLiteral("INSERT INTO analytics_views(inbox_id, kind, name, definition, filters, period_days, position) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {inbox.value(QStringLiteral("id")), kind, name,
                   QString::fromUtf8(QJsonDocument(definition.isObject() ? definition.toObject() : QJsonObject()).toJson(QJsonDocument::Compact)),
                   QString::fromUtf8(QJsonDocument(filters.isObject() ? filters.toObject() : QJsonObject()).toJson(QJsonDocument::Compact)),
                   period.isDouble() ? QVariant(qint64(period.toDouble())) : QVariant(), position});
    // lastInsertId() refers to the latest insert, so no other insert may come between the two
    // calls.
    const auto row = api.db().one(QStringLiteral("SELECT * FROM analytics_views WHERE id = ?"), {api.db().lastInsertId()});
    return Reply::json(QJsonObject{{"view", analyticsSavedViewJson(*row)}}, 201);
}

// Serves both pin routes, and repeating either request changes nothing further.
Reply setViewPin(Api &api, const Call &call, const Row &inbox, bool pinned)
{
    // Parameter 0 is the inbox and parameter 1 the view, in the order of the route's path.
    const auto view = overviewViewRow(api, inbox, call.param(1));
    if (!view)
        return Reply::error(404, QStringLiteral("This view no longer exists."));
    // A view already pinned keeps its place; without the null test, pinning it again would move it
    // to the end.
    if (pinned && view->value(QStringLiteral("position")).isNull())
        api.db().exec(QStringLiteral("UPDATE analytics_views SET position = ? WHERE id = ?"), {nextViewPosition(api, inbox), view->value(QStringLiteral("id"))});
    if (!pinned)
        api.db().exec(QStringLiteral("UPDATE analytics_views SET position = NULL WHERE id = ?"), {view->value(QStringLiteral("id"))});
    // Read again because `view` still holds the position from before the update.
    const auto row = api.db().one(QStringLiteral("SELECT * FROM analytics_views WHERE id = ?"), {view->value(QStringLiteral("id"))});
    return Reply::json(QJsonObject{{"view", analyticsSavedViewJson(*row)}});
}

// Computes one saved view's report. The view is turned into the query its report would get from a
// request, then handed to the computation registered for its kind.
Reply viewCard(Api &api, const Call &call, const Row &inbox)
{
    const auto view = overviewViewRow(api, inbox, call.param(1));
    if (!view)
        return Reply::error(404, QStringLiteral("This view no longer exists."));
    const QJsonObject saved = analyticsSavedViewJson(*view);
    const QString kind = saved.value(QStringLiteral("kind")).toString();
    // The view's own period (its saved days, else its default, within the history) ending today,
    // and its filters.
    const qint64 days = std::clamp<qint64>(saved.contains(QStringLiteral("period_days")) ? saved.value(QStringLiteral("period_days")).toInteger()
                                                                                         : saved.value(QStringLiteral("default_days")).toInteger(30),
                                           1, analytics::kHistoryDays);
    const QDate today = analyticsToday(api);
    QHash<QString, QString> query;
    // Both ends count, hence the 1: 30 days ending on the 30th start at 30 + 1 - 30, the 1st.
    query.insert(QStringLiteral("from"), overviewDay(today.addDays(1 - days)));
    query.insert(QStringLiteral("to"), overviewDay(today));
    const QJsonObject filters = saved.value(QStringLiteral("filters")).toObject();
    // Filters that are not strings are skipped, since the query holds texts alone.
    for (auto it = filters.begin(); it != filters.end(); ++it)
        if (it.value().isString())
            query.insert(it.key(), it.value().toString());
    ViewCardComputation compute;
    {
        // The computation is copied out and the lock released before the report is made, so a slow
        // report does not hold up other cards or a registration.
        std::lock_guard guard(cardComputationsLock());
        compute = cardComputations().value(kind);
    }
    // The lambda refers to this function's locals, so it has to finish before the function
    // returns.
    return analyticsCompute(api, [&] {
        std::optional<QJsonObject> report;
        // A kind with no computation registered leaves `compute` empty. It then ends as a card
        // with status "failed", the same as a computation that returned none, still with the view
        // so that its name can be shown.
        if (compute)
            report = compute(api, inbox, saved.value(QStringLiteral("definition")).toObject(), query);
        QJsonObject card{{"kind", kind}, {"view", saved}, {"status", report ? "ok" : "failed"}};
        if (report)
            card.insert(QStringLiteral("report"), *report);
        return Reply::json(card);
    });
}

} // namespace

// The form in which each route here sends a view, and which analyticsSameView() and viewCard()
// read back.
QJsonObject analyticsSavedViewJson(const Row &v)
{
    QJsonObject o{{"id", v.value(QStringLiteral("id")).toLongLong()},
                  {"kind", v.value(QStringLiteral("kind")).toString()},
                  {"name", v.value(QStringLiteral("name")).toString()},
                  {"definition", overviewStoredJson(v.value(QStringLiteral("definition")))},
                  {"filters", overviewStoredJson(v.value(QStringLiteral("filters")))},
                  {"default_days", v.value(QStringLiteral("default_days")).toLongLong()}};
    // Left out rather than sent as null or 0: callers test contains("period_days") to choose
    // between the view's own days and its default, and "position" is present just for pinned
    // views.
    if (!v.value(QStringLiteral("period_days")).isNull())
        o.insert(QStringLiteral("period_days"), v.value(QStringLiteral("period_days")).toLongLong());
    if (!v.value(QStringLiteral("position")).isNull())
        o.insert(QStringLiteral("position"), v.value(QStringLiteral("position")).toLongLong());
    return o;
}

// Makes one pass over the installs and fills per-day totals for the period, the one before it and
// the run-up its monthly windows need, then cuts the daily series, headline and screens out of
// them. The activity route and the activity card both come here, so they count alike.
QJsonObject activityReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query)
{
    namespace sim = analytics;
    const QDate today = analyticsToday(api);
    const int now = analyticsNowSecond(api);
    const sim::AppShape shape = analyticsShape(inbox);
    sim::Filter f = sim::Filter::fromQuery(query, today, 30);
    // A period reaching past today is cut at today; one wholly in the future becomes today alone.
    // The span is therefore at least 1.
    if (f.to > today)
        f.to = today;
    if (f.from > f.to)
        f.from = f.to;
    const int span = int(f.from.daysTo(f.to)) + 1;
    const std::optional<sim::ReportDays> shown = sim::reportDaysOf(shape, f, today);

    // Activity counts every event, so "did" and "didnt" are not applied; the screens ignore the
    // platform (the screen names differ between platforms).
    QJsonArray ignored;
    if (f.did)
        ignored.append(QStringLiteral("did"));
    if (f.didnt)
        ignored.append(QStringLiteral("didnt"));
    const bool screensIgnorePlatform = f.platform.has_value();

    // Figures from the previous period's first day less 27 (the monthly window), over installs
    // whose sessions can reach into it (some come back up to 44 days after the install).
    const QDate base = f.from.addDays(-span - 27);
    const int total = int(base.daysTo(f.to)) + 1;
    QList<ActivityDayFigures> days(total);
    // For each day, the number of the last install counted in its 7-day or 28-day window. Installs
    // are handled one after another, so this single number is enough to count each of them once a
    // day, with no set of ids.
    QList<int> mark7(total, -1), mark28(total, -1);
    struct ScreenCount {
        double events = 0;
        QHash<int, double> daily;
    };
    QHash<QString, ScreenCount> screens;
    double screenEvents = 0;
    const double scale = sim::sampleScale(shape);

    sim::Filter who = f;
    who.did.reset();
    who.didnt.reset();
    // Widens the days of first open, not the days reported: an install from before the period
    // still counts when it comes back within it.
    who.from = base.addDays(-45);
    // Copied after `who` is widened, so both cover the same installs except for the platform.
    sim::Filter screenWho = who;
    screenWho.platform.reset();
    int installIndex = 0;
    for (QDate day = who.from; day <= f.to; day = day.addDays(1)) {
        for (const sim::Install &in : sim::installsOn(shape, day, today, now)) {
            const bool counted = who.matches(in, today, now);
            const bool screenCounted = screenWho.matches(in, today, now);
            if (!counted && !screenCounted)
                continue;
            // Starts at 1 for the first install, so it never equals the -1 the marks begin with.
            ++installIndex;
            // Lies outside the valid indexes, so the install's first counted open is taken as a
            // new day.
            int lastActive = -1000;
            int session = 0;
            for (const sim::Event &e : sim::eventsOf(in, today, now)) {
                if (e.name != QLatin1String("app_open") && e.name != QLatin1String("screen_view"))
                    continue;
                // Events are dated by the install's day plus their offset, so those from before
                // the run-up get a negative index and must be filtered before `days` is touched.
                const int index = int(base.daysTo(in.day.addDays(e.dayOffset)));
                // Screens are counted over the asked period alone, without the run-up or the
                // previous period.
                const bool inPeriod = index >= int(base.daysTo(f.from)) && index < total;
                // Screen views are the screen_view events (as Events counts them).
                if (e.name == QLatin1String("screen_view")) {
                    if (screenCounted && inPeriod) {
                        ScreenCount &c = screens[e.props.value(QStringLiteral("screen"))];
                        c.events += scale;
                        c.daily[index] += scale;
                        screenEvents += scale;
                    }
                }
                if (e.name != QLatin1String("app_open"))
                    continue;
                // The install's sessions are numbered from its first, whatever period is asked, so
                // that a day's seconds are the same in every report that holds the day.
                ++session;
                // Comes after the session number is raised and before `days` is indexed; moving it
                // either way would change the seconds or read out of range.
                if (!counted || index < 0 || index >= total)
                    continue;
                days[index].sessions += scale;
                // A made-up length that stays the same on each request. On the install's first day
                // it depends on the id: 125 gives 150 + 125 % 60 = 155 seconds. Later the session
                // number counts too: 125 in session 3 gives 300 + 128 % 90 = 338.
                days[index].seconds += scale * (e.dayOffset == 0 ? 150 + double(in.id % 60) : 300 + double((in.id + session) % 90));
                // Counts the install once a day however often it opens, provided that a day's
                // opens come one after another in its events.
                if (index != lastActive) {
                    days[index].active += scale;
                    lastActive = index;
                }
                // An open counts towards the windows of the days after it. One at index 30 adds
                // the install to active7 for 30 to 36 and to active28 for 30 to 57; another at 33
                // then adds only 37 to 39 and 58 to 60, the rest being marked already.
                for (int d = index; d < std::min(total, index + 28); ++d) {
                    if (d < index + 7 && mark7[d] != installIndex) {
                        mark7[d] = installIndex;
                        days[d].active7 += scale;
                    }
                    if (mark28[d] != installIndex) {
                        mark28[d] = installIndex;
                        days[d].active28 += scale;
                    }
                }
            }
        }
    }

    // The days of the period the report spans (reportDaysOf(), as every route spans them), as
    // indexes of `days`: none when the app collected on none of them.
    const int first = shown ? int(base.daysTo(shown->first)) : 0, last = shown ? int(base.daysTo(shown->last)) : -1;
    QJsonArray daily;
    for (int i = first; i <= last; ++i) {
        daily.append(QJsonObject{{"date", overviewDay(base.addDays(i))},
                                 {"active", days[i].active},
                                 {"active_7d", days[i].active7},
                                 {"active_28d", days[i].active28},
                                 {"sessions", days[i].sessions},
                                 {"seconds", std::round(days[i].seconds)}});
    }
    // The headline figures are those of the last full day of the period.
    const int lastFull = base.addDays(last) < today ? last : last - 1;
    QJsonObject headline = activityFiguresJson(days, first, last, lastFull, base);
    // The previous period, by the same rule: its figures are those of its own report.
    const std::optional<sim::ReportDays> previous = sim::previousReportDaysOf(shape, f, today);
    const int previousFirst = previous ? int(base.daysTo(previous->first)) : 0, previousLast = previous ? int(base.daysTo(previous->last)) : -1;
    // The previous period ends before the asked one starts, so its last day is already full and is
    // used as it is. The member is an empty object when no data was collected then.
    headline.insert(QStringLiteral("previous"), activityFiguresJson(days, previousFirst, previousLast, previousLast, base));

    // Screens by views; past the sixth, the rest as one "__other__" entry, placed by its views as
    // every other entry is (the list is drawn as sent, the most viewed first).
    QList<std::pair<QString, ScreenCount>> ranked;
    for (auto it = screens.begin(); it != screens.end(); ++it)
        ranked.append({it.key(), it.value()});
    // Ties are settled by name. The hash gives its entries in no set order, so without this equal
    // screens could change places between requests.
    const auto byViews = [](const auto &a, const auto &b) {
        return a.second.events != b.second.events ? a.second.events > b.second.events : a.first < b.first;
    };
    std::sort(ranked.begin(), ranked.end(), byViews);
    // Seven screens are listed as they are, since folding one alone would save no row. With eight,
    // six stay and two are merged, so the list never exceeds seven entries.
    if (ranked.size() > 7) {
        ScreenCount other;
        for (int i = 6; i < ranked.size(); ++i) {
            other.events += ranked[i].second.events;
            for (auto it = ranked[i].second.daily.begin(); it != ranked[i].second.daily.end(); ++it)
                other.daily[it.key()] += it.value();
        }
        ranked = ranked.mid(0, 6);
        ranked.append({QStringLiteral("__other__"), other});
        std::stable_sort(ranked.begin(), ranked.end(), byViews);
    }
    QJsonArray screenList;
    for (const auto &[name, c] : ranked) {
        QJsonArray perDay;
        // Each entry has a value for each day shown, 0 where it had no views, so its series lines
        // up with "daily".
        for (int i = first; i <= last; ++i)
            perDay.append(QJsonObject{{"date", overviewDay(base.addDays(i))}, {"events", c.daily.value(i)}});
        QJsonObject s{{"value", name}, {"events", c.events}, {"daily", perDay}};
        // Measured against all the screen views counted, including those merged into the last
        // entry, so the shares add up to 1.
        if (screenEvents > 0)
            s.insert(QStringLiteral("share"), c.events / screenEvents);
        screenList.append(s);
    }

    // Echoes the period after it was cut at today, not as it was asked.
    QJsonObject echo{{"from", overviewDay(f.from)}, {"to", overviewDay(f.to)}};
    for (const char *key : {"version", "platform", "country", "experiment", "variant", "uprop", "uval", "did", "didnt"}) {
        const QString v = query.value(QLatin1String(key));
        if (!v.isEmpty())
            echo.insert(QLatin1String(key), v);
    }
    // The codes as the report read them ("US" as "us").
    for (const auto &[key, value] : {std::pair{"platform", &f.platform}, std::pair{"country", &f.country}})
        if (*value)
            echo.insert(QLatin1String(key), **value);
    return QJsonObject{{"filters", echo},
                       {"ignored_filters", ignored},
                       {"screens_ignore_platform", screensIgnorePlatform},
                       {"sampled", scale > 1},
                       {"daily", daily},
                       {"headline", headline},
                       {"screen_events", screenEvents},
                       {"screens", screenList}};
}

// Draws an event's trend, or that of one of its props when the definition names one. A definition
// without an event gives none, which the card reports as "failed".
std::optional<QJsonObject> viewTrendReportJson(Api &api, const Row &inbox, const QJsonObject &definition, const QHash<QString, QString> &query)
{
    const QString event = definition.value(QStringLiteral("event")).toString();
    if (event.isEmpty())
        return std::nullopt;
    const QString prop = definition.value(QStringLiteral("prop")).toString();
    const analytics::Filter filter = analytics::Filter::fromQuery(query, analyticsToday(api), 30);
    return prop.isEmpty() ? analyticsEventTrendJson(api, inbox, event, filter) : analyticsPropTrendJson(api, inbox, event, prop, filter);
}

// Registering a kind a second time replaces its computation. A card asked for before its kind is
// registered answers "failed".
void registerViewCardComputation(const QString &kind, ViewCardComputation computation)
{
    std::lock_guard guard(cardComputationsLock());
    cardComputations().insert(kind, std::move(computation));
}

// Registers the computations for four kinds of card, then the routes.
void registerAnalyticsOverviewRoutes(Api &api)
{
    registerViewCardComputation(QStringLiteral("activity"), [](Api &a, const Row &inbox, const QJsonObject &, const QHash<QString, QString> &query) {
        return std::optional<QJsonObject>(activityReportJson(a, inbox, query));
    });
    registerViewCardComputation(QStringLiteral("trend"), &viewTrendReportJson);
    // Paths and retention views keep their events in the definition ("event"; "start", "return").
    registerViewCardComputation(QStringLiteral("paths"), [](Api &a, const Row &inbox, const QJsonObject &definition, const QHash<QString, QString> &query) {
        QHash<QString, QString> q = query;
        if (definition.value(QStringLiteral("event")).isString())
            q.insert(QStringLiteral("event"), definition.value(QStringLiteral("event")).toString());
        return std::optional<QJsonObject>(analyticsPathsReportJson(a, inbox, q));
    });
    registerViewCardComputation(QStringLiteral("retention"), [](Api &a, const Row &inbox, const QJsonObject &definition, const QHash<QString, QString> &query) {
        QHash<QString, QString> q = query;
        for (const char *key : {"start", "return"})
            if (definition.value(QLatin1String(key)).isString())
                q.insert(QLatin1String(key), definition.value(QLatin1String(key)).toString());
        QJsonObject fieldErrors;
        const QJsonObject report = analyticsRetentionReportJson(a, inbox, q, &fieldErrors);
        // A definition the retention report refuses becomes a failed card instead of a validation
        // reply, as the user has no form here to correct.
        return fieldErrors.isEmpty() ? std::optional<QJsonObject>(report) : std::nullopt;
    });

    analyticsInboxRoute(api, "GET", QStringLiteral("analytics/:id/activity"), QStringLiteral("activity"), false, [](Api &a, const Call &call, const Row &inbox) {
        const QHash<QString, QString> query = analyticsQueryOf(call);
        return analyticsCompute(a, [&] { return Reply::json(activityReportJson(a, inbox, query)); });
    });
    analyticsInboxRoute(api, "POST", QStringLiteral("analytics/:id/views"), QStringLiteral("views"), false, &createView);
    analyticsInboxRoute(api, "POST", QStringLiteral("analytics/:id/views/:view/pin"), QStringLiteral("pin"), false,
                        [](Api &a, const Call &call, const Row &inbox) { return setViewPin(a, call, inbox, true); });
    analyticsInboxRoute(api, "DELETE", QStringLiteral("analytics/:id/views/:view/pin"), QStringLiteral("pin"), false,
                        [](Api &a, const Call &call, const Row &inbox) { return setViewPin(a, call, inbox, false); });
    analyticsInboxRoute(api, "GET", QStringLiteral("analytics/:id/views/:view/card"), QStringLiteral("card"), false, &viewCard);
}

} // namespace standin
