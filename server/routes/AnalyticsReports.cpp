// GET analytics/{id}/paths, retention and paywall, from the simulator's installs and events.
#include "routes/AnalyticsReports.h"

#include "core/Api.h"
#include "routes/AnalyticsOverview.h"
#include "routes/AnalyticsModel.h"
#include "routes/AnalyticsRevenue.h"
#include "routes/AnalyticsStore.h"
#include "routes/Routes.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace standin {

namespace {

using analytics::Event;
using analytics::Install;

constexpr int kReportsKeptDays = 30;  // single events are kept this long
// An install adds at most this many steps after the chosen event, so the tree never gets deeper
// than five levels below its root.
constexpr int kReportsPathsDepth = 5;

// The reports multiply a figure by this for "count" and the amounts, while shares and rates divide
// unscaled figures, since the factor would cancel out.
double reportsSampleScale(const analytics::AppShape &shape)
{
    return analytics::sampleScale(shape);
}

// The period is always echoed, the other filters only when set, so a client can tell an absent
// filter from a given one.
QJsonObject reportsFiltersEcho(const analytics::Filter &f)
{
    QJsonObject o{{"from", f.from.toString(Qt::ISODate)}, {"to", f.to.toString(Qt::ISODate)}};
    const std::pair<const char *, const std::optional<QString> *> items[] = {
        {"version", &f.version}, {"platform", &f.platform}, {"country", &f.country}, {"experiment", &f.experiment}, {"variant", &f.variant},
        {"uprop", &f.uprop},     {"uval", &f.uval},         {"did", &f.did},         {"didnt", &f.didnt}};
    for (const auto &[key, value] : items)
        if (*value)
            o.insert(QString::fromLatin1(key), **value);
    return o;
}

// Every install of the period that passes the filters, with its arrived events and their journey.
void forEachReportInstall(Api &api, const Row &inbox, const analytics::Filter &f, const analytics::PeriodVisitor &visit,
                          analytics::EventSet events = analytics::EventSet::all)
{
    // The paywall report asks for the milestone set. Paths and retention keep the default of all
    // events, as the one follows each step and the other may count any event as a return.
    analytics::forEachPeriodInstall(analyticsShape(inbox), f, analyticsToday(api), analyticsNowSecond(api), visit, nullptr, events);
}

// ---- paths ----

struct PathsTrie {
    // A node is one step, reached by the steps above it, and counts the installs that came that
    // way. The root stands for the chosen event itself and has no label.
    QString label;
    QString kind;
    double installs = 0;
    // Held by pointer so that a node stays where it is when the list grows: the paths report keeps
    // a bare pointer to the current node while it adds children.
    std::vector<std::unique_ptr<PathsTrie>> children;

    // Finds or creates the child, in first-seen order. A new node starts at zero, so the caller
    // must add the install itself. Both label and kind must match, which keeps an event that
    // happens to be named "left" apart from the leavers' node.
    PathsTrie *child(const QString &childLabel, const QString &childKind)
    {
        for (auto &c : children)
            if (c->label == childLabel && c->kind == childKind)
                return c.get();
        children.push_back(std::make_unique<PathsTrie>());
        children.back()->label = childLabel;
        children.back()->kind = childKind;
        return children.back().get();
    }
};

// Gives the label and kind under which an event enters the tree. A screen view goes by its screen,
// so that two screens make two branches. Every other event goes by its name.
std::pair<QString, QString> pathsStepOf(const Install &in, const Event &e)
{
    if (e.name == QLatin1String("screen_view")) {
        // Every fifth install lands on a screen the report lumps with the rarer ones.
        const QString screen = in.id % 5 == 0 ? QStringLiteral("__other__") : e.props.value(QStringLiteral("screen"), QStringLiteral("__other__"));
        return {screen, QStringLiteral("screen")};
    }
    return {e.name, QStringLiteral("event")};
}

// Turns the children of one node into JSON and calls itself for each child that is shown. Shares
// are of the parent's installs, not of the root's. Each install at a node with children went to
// exactly one of them, so the shares of one list add up to 1.
QJsonArray pathsNodesJson(const PathsTrie &parent, double scale, int level)
{
    // The most common steps first, the leavers last; beyond the first few, lumped as "other".
    QList<const PathsTrie *> kept, left;
    for (const auto &c : parent.children)
        (c->kind == QLatin1String("left") ? left : kept).append(c.get());
    // Stable, so that steps with equal counts keep their first-seen order and the answer doesn't
    // change between calls.
    std::stable_sort(kept.begin(), kept.end(), [](const PathsTrie *a, const PathsTrie *b) { return a->installs > b->installs; });
    // With seven steps of 10, 8, 6, 5, 4, 2 and 1 installs below the root, the first five are
    // listed and "other" gets 3. Deeper down only three would be listed and "other" would get 12.
    const int keep = level == 0 ? 5 : 3;
    double otherCount = 0;
    QJsonArray out;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const PathsTrie *c = kept[i];
        // A lumped step loses its own subtree too: "other" has a count but no children.
        if (i >= keep) {
            otherCount += c->installs;
            continue;
        }
        QJsonObject o{{"label", c->label}, {"kind", c->kind}, {"count", c->installs * scale}, {"installs", qint64(c->installs)},
                      {"share", parent.installs > 0 ? c->installs / parent.installs : 0.0}};
        // A step where no path went on has no "children" member at all, rather than an empty list.
        if (!c->children.empty())
            o.insert(QStringLiteral("children"), pathsNodesJson(*c, scale, level + 1));
        out.append(o);
    }
    // A positive count here means the parent has installs, so the division needs no guard. The
    // same holds for the leavers below.
    if (otherCount > 0)
        out.append(QJsonObject{{"label", "other"}, {"kind", "other"}, {"count", otherCount * scale}, {"installs", qint64(otherCount)},
                               {"share", otherCount / parent.installs}});
    for (const PathsTrie *c : std::as_const(left))
        out.append(QJsonObject{{"label", "left"}, {"kind", "left"}, {"count", c->installs * scale}, {"installs", qint64(c->installs)},
                               {"share", c->installs / parent.installs}});
    return out;
}

// ---- retention ----

struct RetentionWeek {
    // The installs of one calendar week, keyed by its Monday. They are counted unscaled.
    QDate start;
    double installs = 0;
    // The latest install day in the week, which decides how many of the return days can be shown.
    // It starts as a null date, which compares below every valid one, so the first install sets
    // it.
    QDate newest;
    // Installs that came back, one slot for each entry of kRetentionDays.
    double returned[5] = {0, 0, 0, 0, 0};
};
// This array, the keys below and the counters of a week are matched by index: a change to one
// needs the same change in the others and in the loops that run to 5.
constexpr int kRetentionDays[5] = {1, 3, 7, 14, 30};
const char *const kRetentionKeys[5] = {"d1", "d3", "d7", "d14", "d30"};

} // namespace

// The retention report accepts only these names for "start" and "return", so an event missing from
// this list is refused there even if installs sent it.
const QStringList &analyticsSimulatedEventNames()
{
    static const QStringList names{QStringLiteral("app_open"),         QStringLiteral("onboarding_start"),    QStringLiteral("onboarding_step"),
                                   QStringLiteral("onboarding_complete"), QStringLiteral("onboarding_skip"), QStringLiteral("screen_view"),
                                   QStringLiteral("paywall_view"),     QStringLiteral("permission_result"),   QStringLiteral("trial_start"),
                                   QStringLiteral("purchase"),         QStringLiteral("refund"),              QStringLiteral("share_trail"),
                                   QStringLiteral("app_background")};
    return names;
}

// Builds a tree of what installs did after the first time they sent "event". The event isn't
// checked against the known names: one that no install sent gives zero installs and an empty tree,
// not an error.
QJsonObject analyticsPathsReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query)
{
    const QDate today = analyticsToday(api);
    analytics::Filter f = analytics::Filter::fromQuery(query, today, 30);
    const QString event = query.value(QStringLiteral("event"));
    const analytics::AppShape shape = analyticsShape(inbox);
    const double scale = reportsSampleScale(shape);
    QJsonObject out{{"event", event}, {"sampled", shape.sampleRate < 1.0}, {"ignored_filters", QJsonArray()}};
    QJsonArray ignored;
    // Only filters with a value are reported as ignored, so an empty parameter goes unmentioned.
    for (const char *key : {"uprop", "did", "didnt"})
        if (query.contains(QString::fromLatin1(key)) && !query.value(QString::fromLatin1(key)).isEmpty())
            ignored.append(QString::fromLatin1(key));
    out.insert(QStringLiteral("ignored_filters"), ignored);
    // They must be cleared before the installs are visited, or the report would still be narrowed
    // by filters it has just called ignored. The version, platform, country and experiment filters
    // stay in force.
    f.uprop.reset();
    f.uval.reset();
    f.did.reset();
    f.didnt.reset();

    // Today is one of the 30 days, hence the 1: on 30 June the oldest kept day is 1 June.
    const QDate oldest = today.addDays(1 - kReportsKeptDays);
    if (f.to < oldest) {
        // Every single event of the period is gone: no period, nothing to show.
        out.insert(QStringLiteral("installs"), QJsonObject{{"count", 0}, {"installs", 0}});
        out.insert(QStringLiteral("tree"), QJsonArray());
        return out;
    }
    // Moving the start changes both the installs visited and the "period" sent, so this has to
    // come before either. "clamped" is present only when the start was moved.
    if (f.from < oldest) {
        f.from = oldest;
        out.insert(QStringLiteral("clamped"), true);
    }
    out.insert(QStringLiteral("period"), QJsonObject{{"from", f.from.toString(Qt::ISODate)}, {"to", f.to.toString(Qt::ISODate)}});

    PathsTrie root;
    // For these two events the report gives only the number of installs and leaves the tree empty.
    const bool sessionEdge = event == QLatin1String("app_open") || event == QLatin1String("app_background");
    forEachReportInstall(api, inbox, f, [&](const Install &in, const QList<Event> &arrived, const analytics::Journey &) {
        // The list handed in is const, so a copy is sorted. The sort is stable, which keeps events
        // of the same second in the order they were handed over.
        QList<Event> events = arrived;
        std::stable_sort(events.begin(), events.end(),
                         [](const Event &a, const Event &b) { return std::pair(a.dayOffset, a.secondOfDay) < std::pair(b.dayOffset, b.secondOfDay); });
        // The path starts at the first occurrence only. Later ones can appear as steps, and an
        // install counts once however often it sent the event.
        const auto first = std::find_if(events.cbegin(), events.cend(), [&](const Event &e) { return e.name == event; });
        if (first == events.cend())
            return;
        root.installs += 1;
        if (sessionEdge)
            return;
        PathsTrie *at = &root;
        auto it = first + 1;
        // A skip needs two events left, so it always lands on a real one. Take install 12 with
        // plenty of events: at level 0, 84 % 5 is 4 and 12 % 9 is 3, so its step is recorded. At
        // level 1, 85 % 5 is 0, so one event is skipped, then 13 % 9 is 4 and it leaves.
        for (int level = 0; level < kReportsPathsDepth; ++level, ++it) {
            // The simulator's installs follow one script; some skip a step or leave early here,
            // so that the tree branches.
            if (it != events.cend() && std::next(it) != events.cend() && (in.id * 7 + level) % 5 == 0)
                ++it;
            // Checked before the event is read, as the iterator may be at the end. An install that
            // gets through all five levels is not a leaver and adds no "left" node.
            if (it == events.cend() || (in.id + level) % 9 == 4) {
                at->child(QStringLiteral("left"), QStringLiteral("left"))->installs += 1;
                break;
            }
            const auto [label, kind] = pathsStepOf(in, *it);
            // The pointer moves down first, so the install is counted at the step reached and the
            // next one becomes its child.
            at = at->child(label, kind);
            at->installs += 1;
        }
    });
    out.insert(QStringLiteral("installs"), QJsonObject{{"count", root.installs * scale}, {"installs", qint64(root.installs)}});
    out.insert(QStringLiteral("tree"), pathsNodesJson(root, scale, 0));
    return out;
}

// Groups installs by the week of their install and works out which part of each group came back
// after 1, 3, 7, 14 and 30 days. For an unknown event name it returns an empty object and fills
// fieldErrors, which is left untouched on success. A caller must therefore check the errors before
// using the result.
QJsonObject analyticsRetentionReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query, QJsonObject *fieldErrors)
{
    const QDate today = analyticsToday(api);
    const analytics::Filter f = analytics::Filter::fromQuery(query, today, 90);
    const QString start = query.value(QStringLiteral("start"));
    const QString back = query.value(QStringLiteral("return"));
    QJsonObject errors;
    // An empty name is no error: without "start" every install joins its cohort, and without
    // "return" any event counts as coming back.
    if (!start.isEmpty() && !analyticsSimulatedEventNames().contains(start))
        errors.insert(QStringLiteral("start"), QJsonArray{QStringLiteral("This app never sent %1.").arg(start)});
    if (!back.isEmpty() && !analyticsSimulatedEventNames().contains(back))
        errors.insert(QStringLiteral("return"), QJsonArray{QStringLiteral("This app never sent %1.").arg(back)});
    if (!errors.isEmpty()) {
        if (fieldErrors)
            *fieldErrors = errors;
        return {};
    }
    const analytics::AppShape shape = analyticsShape(inbox);
    const double scale = reportsSampleScale(shape);

    QMap<QDate, RetentionWeek> weeks;
    forEachReportInstall(api, inbox, f, [&](const Install &in, const QList<Event> &events, const analytics::Journey &) {
        // "start" only decides who is in the cohort. The days are still counted from the install,
        // not from when that event was sent.
        if (!start.isEmpty() && std::none_of(events.cbegin(), events.cend(), [&](const Event &e) { return e.name == start; }))
            return;
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back two days and
        // a Sunday six.
        const QDate monday = in.day.addDays(1 - in.day.dayOfWeek());
        // Creates the week on its first install, so no week here is empty. The map is sorted by
        // date, which puts the cohorts in time order.
        RetentionWeek &w = weeks[monday];
        w.start = monday;
        w.installs += 1;
        w.newest = std::max(w.newest, in.day);
        for (int i = 0; i < 5; ++i) {
            const int d = kRetentionDays[i];
            // The simulator's sessions fall on even days: a return within the day or the next counts.
            const bool came = std::any_of(events.cbegin(), events.cend(), [&](const Event &e) {
                // A return counts for its own day only, not for the earlier ones: an event on day
                // 8 counts for d7, while one on day 9 counts for none of the five.
                return (back.isEmpty() || e.name == back) && (e.dayOffset == d || e.dayOffset == d + 1);
            });
            w.returned[i] += came;
        }
    });

    QJsonArray cohorts;
    double pooledBack[5] = {0, 0, 0, 0, 0}, pooledCount[5] = {0, 0, 0, 0, 0};
    for (const RetentionWeek &w : std::as_const(weeks)) {
        const QDate sunday = w.start.addDays(6);
        int isoYear = 0;
        // The year must be the one the week number belongs to, not the date's own: Monday 30
        // December 2024 is in 2025-W01.
        const int isoWeek = w.start.weekNumber(&isoYear);
        QJsonObject c{{"week", QStringLiteral("%1-W%2").arg(isoYear).arg(isoWeek, 2, 10, QLatin1Char('0'))},
                      {"start", w.start.toString(Qt::ISODate)},
                      {"end", sunday.toString(Qt::ISODate)},
                      // Cut by the period, or not over yet (the week that ends today is too).
                      {"partial", w.start < f.from || sunday > f.to || sunday >= today},
                      {"count", w.installs * scale},
                      {"installs", qint64(w.installs)}};
        // With the newest install on 10 June, d7 needs days 7 and 8, which are 17 and 18 June, to
        // be over. It is left out until 19 June. A missing key thus means too early to tell, while
        // 0 means that nobody came back.
        for (int i = 0; i < 5; ++i) {
            // Left out until the week's newest install has lived through the day, plus a margin.
            if (w.newest.addDays(kRetentionDays[i] + 1) >= today)
                continue;
            c.insert(QString::fromLatin1(kRetentionKeys[i]), w.installs > 0 ? w.returned[i] / w.installs : 0.0);
            // Only weeks old enough for this day are pooled, on both sides of the division. The
            // average is thus weighted by installs: 20 of 100 and 30 of 300 give 50 / 400 = 0.125,
            // not the 0.15 halfway between the two rates.
            pooledBack[i] += w.returned[i];
            pooledCount[i] += w.installs;
        }
        cohorts.append(c);
    }
    QJsonObject average;
    for (int i = 0; i < 5; ++i) {
        QJsonObject a{{"count", pooledCount[i] * scale}, {"installs", qint64(pooledCount[i])}};
        // All five days are always listed. One that no week is old enough for has a count of 0 and
        // no "rate".
        if (pooledCount[i] > 0)
            a.insert(QStringLiteral("rate"), pooledBack[i] / pooledCount[i]);
        average.insert(QString::fromLatin1(kRetentionKeys[i]), a);
    }
    // Unknown names were turned away above, so both flags can only be false here.
    QJsonObject out{{"filters", reportsFiltersEcho(f)}, {"sampled", shape.sampleRate < 1.0}, {"cohorts", cohorts}, {"average", average},
                    {"start_unknown", false}, {"return_unknown", false}};
    if (!start.isEmpty())
        out.insert(QStringLiteral("start"), start);
    if (!back.isEmpty())
        out.insert(QStringLiteral("return"), back);
    return out;
}

// Reports trials, payments, refunds and revenue by the first paywall an install saw, together with
// the views of each paywall. The inbox row must already carry the revenue rows, which the route's
// prepare step adds.
QJsonObject analyticsPaywallReportJson(Api &api, const Row &inbox, const QHash<QString, QString> &query)
{
    const QDate today = analyticsToday(api);
    const analytics::Filter f = analytics::Filter::fromQuery(query, today, 30);
    const analytics::AppShape shape = analyticsShape(inbox);
    const double scale = reportsSampleScale(shape);
    // The fair figures take the funnel's windows: both count the same installs the same way.
    analytics::WindowFigures trialWindow{analytics::kFunnelTrialDays}, paidWindow{analytics::kFunnelPaidDays};
    // Without a provider connected the revenue is what the app reported itself, through its own
    // purchase and refund events.
    const QString variant = analyticsRevenueVariant(api, inbox.value(QStringLiteral("id")).toLongLong());
    // Single view events are kept 30 days: the views of the period are those since then.
    const QDate oldest = today.addDays(1 - kReportsKeptDays);

    // The figures have two bases. Views belong to the paywall that was shown, while everything
    // else belongs to the first paywall of the install.
    struct Row_ {
        double count = 0, views = 0, trials = 0, paid = 0, refunds = 0, cents = 0;
    };
    QMap<QString, Row_> rows;
    // Names in first-seen order, which the map, sorted by name, would lose. Each name is added
    // just before its row is created, so the contains check has to come before the row is
    // accessed.
    QStringList order;
    // These totals take in installs that never saw a paywall, except for the viewers, so they can
    // exceed the sum of the rows.
    double installs = 0, viewers = 0, trials = 0, paid = 0, refunds = 0, cents = 0;
    // Payers and revenue by the source that reported each install's.
    QHash<QString, std::pair<double, double>> bySource;
    // Every figure is read from the events that have arrived, as the funnel and the events pages
    // read them: a trial, a purchase or a refund still to come does not count yet.
    forEachReportInstall(api, inbox, f, [&](const Install &in, const QList<Event> &events, const analytics::Journey &journey) {
        using analytics::Milestone;
        installs += 1;
        const double installCents = double(journey.cents);
        const bool trial = journey.reached(Milestone::trial), paying = journey.reached(Milestone::paid),
                   refunded = journey.reached(Milestone::refunded);
        QHash<QString, double> viewsOf;  // kept paywall views of this install, by paywall
        // The day of a view is the install day plus its offset. An install from before the kept
        // days can still add recent views, but not its older ones.
        for (const Event &e : events)
            if (e.name == QLatin1String("paywall_view") && in.day.addDays(e.dayOffset) >= oldest)
                viewsOf[e.props.value(QStringLiteral("paywall"))] += 1;
        trials += trial;
        paid += paying;
        refunds += refunded;
        cents += installCents;
        if (paying) {
            auto &source = bySource[analyticsRevenueSourceOf(variant, in)];
            source.first += 1;
            source.second += installCents;
        }
        analytics::countInWindow(trialWindow, in, journey, Milestone::trial, today);
        analytics::countInWindow(paidWindow, in, journey, Milestone::paid, today);
        // Has to come before the return below. A paywall that was only ever seen second gets a row
        // this way, with views but a count of 0.
        for (auto it = viewsOf.constBegin(); it != viewsOf.constEnd(); ++it) {
            if (!rows.contains(it.key()))
                order.append(it.key());
            rows[it.key()].views += it.value();
        }
        // Whatever counts for all installs must stand above this line. What follows is for
        // installs that saw a paywall.
        if (!journey.reached(Milestone::paywall))
            return;
        // Every install under the first paywall it saw (the `paywall` prop of its first view).
        const QString &paywall = journey.firstPaywall;
        viewers += 1;
        if (!rows.contains(paywall))
            order.append(paywall);
        Row_ &r = rows[paywall];
        r.count += 1;
        r.trials += trial;
        r.paid += paying;
        r.refunds += refunded;
        r.cents += installCents;
    }, analytics::EventSet::milestones);

    QJsonArray paywalls;
    // Every name in the list already has a row, so the lookups in the comparison create none.
    std::stable_sort(order.begin(), order.end(), [&](const QString &a, const QString &b) { return rows[a].count > rows[b].count; });
    // When the period ends before the kept days, "views" is left out of the rows instead of being
    // sent as 0, which would read as never shown.
    const bool viewsKnown = f.to >= oldest;
    for (const QString &name : std::as_const(order)) {
        const Row_ &r = rows[name];
        QJsonObject o{{"paywall", name},          {"count", r.count * scale},     {"installs", qint64(r.count)},
                      {"trials", r.trials * scale}, {"paid", r.paid * scale},     {"refunds", r.refunds * scale},
                      {"revenue_usd_cents", r.cents * scale}};
        if (viewsKnown)
            o.insert(QStringLiteral("views"), r.views * scale);
        // A paywall that was nobody's first has no installs to divide by, so it gets no rates.
        if (r.count > 0) {
            o.insert(QStringLiteral("trial_rate"), r.trials / r.count);
            o.insert(QStringLiteral("paid_rate"), r.paid / r.count);
        }
        paywalls.append(o);
    }
    QJsonObject totals{{"count", installs * scale}, {"installs", qint64(installs)}, {"paywall_viewers", viewers * scale},
                       {"trials", trials * scale},   {"paid", paid * scale},          {"refunds", refunds * scale},
                       {"revenue_usd_cents", cents * scale}};
    // Divided by all installs, not by viewers: 10 trials among 200 installs, 50 of whom saw a
    // paywall, give 0.05 here, while a single paywall's row would show 10 / 50 = 0.2.
    if (installs > 0) {
        totals.insert(QStringLiteral("trial_rate"), trials / installs);
        totals.insert(QStringLiteral("paid_rate"), paid / installs);
    }
    // False when the period starts before the kept days. The window below then begins at the
    // oldest kept day, so a reader can see which days the views cover.
    QJsonObject views{{"complete", f.from >= oldest}};
    if (viewsKnown) {
        views.insert(QStringLiteral("window"), QJsonObject{{"from", std::max(f.from, oldest).toString(Qt::ISODate)}, {"to", f.to.toString(Qt::ISODate)}});
        views.insert(QStringLiteral("total"), [&] {
            double total = 0;
            for (const Row_ &r : std::as_const(rows))
                total += r.views * scale;
            return total;
        }());
    }
    // The revenue sources and the providers' health, as the Setup page's revenue section has them.
    QJsonArray sources;
    for (const QString &name : analyticsRevenueSources(variant)) {
        // A source without payers isn't in the hash and comes back as two zeros, so it is still
        // listed unless the check below drops it.
        const auto [payers, amount] = bySource.value(name);
        // Without a provider the app's own purchases are listed once it has any.
        if (name == QLatin1String("client") && variant == QLatin1String("none") && payers == 0)
            continue;
        sources.append(QJsonObject{{"source", name}, {"count", payers * scale}, {"installs", qint64(std::llround(payers * scale))},
                                   {"revenue_usd_cents", amount * scale}});
    }
    const QJsonArray integrations = analyticsRevenueIntegrationsJson(analyticsRevenueProviders(api, inbox, analyticsRevenueProviderCodes(api)));
    return QJsonObject{{"filters", reportsFiltersEcho(f)},
                       {"sampled", shape.sampleRate < 1.0},
                       {"totals", totals},
                       {"paywalls", paywalls},
                       {"views", views},
                       {"within_window", QJsonObject{{"trial", analytics::windowFiguresJson(trialWindow, scale)},
                                                     {"paid", analytics::windowFiguresJson(paidWindow, scale)}}},
                       {"revenue_sources", sources},
                       {"integrations", integrations}};
}

void registerAnalyticsReportRoutes(Api &api)
{
    // Registers one report under the common steps of gate, preparation, delay and computation. The
    // answer is a plain function pointer, so the lambdas passed in can't capture anything. The
    // handler copies the name and both pointers because it runs long after this call has returned,
    // but it refers to the Api, which must outlive it.
    const auto route = [&api](const QString &name, Reply (*answer)(Api &, const Call &, const Row &), Row (*prepare)(Api &, Row) = nullptr) {
        api.get(QStringLiteral("analytics/:id/") + name, [&api, name, answer, prepare](const Call &call) {
            Row inbox;
            // The gate fills in the inbox row or gives the reply to send instead. A refused
            // request goes no further, so it is neither delayed nor computed.
            if (auto refused = analyticsGate(api, call, name, false, inbox))
                return *refused;
            // Must happen before the computation, which runs without the handler lock: whatever
            // the report needs from the database has to be in the row by then.
            if (prepare)
                inbox = prepare(api, inbox);
            analyticsDelay(api, name);
            // The reports read no database: they run with the handler lock released.
            return analyticsCompute(api, [&] { return answer(api, call, inbox); });
        }, Auth::required, Lane::reports);
    };
    route(QStringLiteral("paths"), [](Api &a, const Call &call, const Row &inbox) {
        return Reply::json(analyticsPathsReportJson(a, inbox, analyticsQueryOf(call)));
    });
    route(QStringLiteral("retention"), [](Api &a, const Call &call, const Row &inbox) {
        QJsonObject errors;
        const QJsonObject body = analyticsRetentionReportJson(a, inbox, analyticsQueryOf(call), &errors);
        // The report is an empty object in this case, so the errors have to be looked at before
        // the body is sent.
        if (!errors.isEmpty())
            return Reply::validation(errors, QStringLiteral("The events are not known for this app."));
        return Reply::json(body);
    });
    route(QStringLiteral("paywall"), [](Api &a, const Call &call, const Row &inbox) {
        return Reply::json(analyticsPaywallReportJson(a, inbox, analyticsQueryOf(call)));
    }, &analyticsWithRevenueRows);

    // The Overview's cards of pinned paths and retention views answer with the same reports.
    registerViewCardComputation(QStringLiteral("paths"), [](Api &a, const Row &inbox, const QJsonObject &definition,
                                                            const QHash<QString, QString> &query) -> std::optional<QJsonObject> {
        // A paths view can't be computed without its event, so the card fails instead of showing
        // an empty tree.
        const QString event = definition.value(QStringLiteral("event")).toString();
        if (event.isEmpty())
            return std::nullopt;
        QHash<QString, QString> withEvent = query;
        // Replaces any "event" already in the query: the saved definition wins.
        withEvent.insert(QStringLiteral("event"), event);
        return analyticsPathsReportJson(a, inbox, withEvent);
    });
    registerViewCardComputation(QStringLiteral("retention"), [](Api &a, const Row &inbox, const QJsonObject &definition,
                                                                const QHash<QString, QString> &query) -> std::optional<QJsonObject> {
        QHash<QString, QString> withEvents = query;
        // A member that is missing, null, empty or not a string is not copied over, so the report
        // treats it as no condition unless the query already has one.
        for (const char *key : {"start", "return"})
            if (const QJsonValue v = definition.value(QString::fromLatin1(key)); v.isString() && !v.toString().isEmpty())
                withEvents.insert(QString::fromLatin1(key), v.toString());
        QJsonObject errors;
        QJsonObject report = analyticsRetentionReportJson(a, inbox, withEvents, &errors);
        // A saved view that names an unknown event makes its card say "failed", as a card has no
        // place for errors by field.
        if (!errors.isEmpty())
            return std::nullopt;
        return report;
    });
}

} // namespace standin
