// The analytics relations of tst_route_relations.cpp, which includes this after its own helpers
// (text, appName, positionText).
#pragma once

#include "support/RouteWalk.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace route_relations {

// ---- analytics -----------------------------------------------------------------------------

QString reportPath(RouteWalk &walk, qint64 inbox, const QString &route)
{
    // The period is joined with & where the route brings a query of its own:
    // compare?dimension=variant becomes analytics/7/compare?dimension=variant& and then the
    // period. The three texts go in with one arg call, so a percent sign in one of them is not
    // taken for a placeholder.
    return QStringLiteral("analytics/%1/%2%3%4").arg(inbox).arg(route, route.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"), walk.periodQuery());
}

// Returns the first step of that kind. With none it gives an empty object, whose figures read as
// 0, so a caller that takes the count as an upper limit reports whatever exceeds 0.
QJsonObject stepOfKind(const QJsonObject &report, const QString &kind)
{
    for (const QJsonValue &s : report[QLatin1String("steps")].toArray())
        if (s[QLatin1String("kind")].toString() == kind)
            return s.toObject();
    return {};
}

// Holds two sources against each other and one against itself: the home's windowed rates against
// the funnel's full counts, then each funnel step's window against that step. What happened within
// a limited number of days can at most equal what happened at any time.
Violations windowedCountsAtMostAll(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &a : walk.analyticsApps()) {
        const qint64 inbox = a[QLatin1String("id")].toInteger();
        // The home's figures come with the list of apps, so they need no further request.
        const QJsonObject summary = a[QLatin1String("summary")].toObject();
        const QString name = a[QLatin1String("name")].toString();
        const QJsonObject funnel = walk.get(reportPath(walk, inbox, QStringLiteral("funnel")));
        // The size of the cohort is the limit for the number of installs old enough for a window.
        const double installs = funnel[QLatin1String("cohort")][QLatin1String("count")].toDouble();
        // The home's "Trial in 3 days" and "Paid in 14 days" over the same 30 days as the funnel.
        for (const auto &[window, kind] : {std::pair{"trial", "trial"}, std::pair{"paid", "paid"}}) {
            const QJsonObject w = summary[QLatin1String("windows")][QLatin1String(window)].toObject();
            const double eligible = w[QLatin1String("eligible")].toDouble();
            // The full count of the step has no limit of days, which makes it the upper bound for
            // the home's windowed figure.
            const double all = stepOfKind(funnel, QLatin1String(kind))[QLatin1String("count")].toDouble();
            // The old enough installs are a part of the summary's own count, so this is tested
            // within the home's answer alone.
            if (eligible > summary[QLatin1String("count")].toDouble())
                out << QStringLiteral("%1 analytics/apps: %2 of its installs are old enough for the %3-day %4 window, of %5 installs")
                           .arg(name).arg(eligible).arg(w[QLatin1String("days")].toInt()).arg(QLatin1String(window)).arg(summary[QLatin1String("count")].toDouble());
            // The key is put together from the window, as in trial_rate. A rate that is not a
            // number gives nothing to compute, and only this comparison is left out.
            const QJsonValue rate = summary[QLatin1String(window) + QStringLiteral("_rate")];
            if (!rate.isDouble())
                continue;
            // The home states a rate and not a count, so the count is recovered from it: 0.35 of
            // 20 eligible gives 7. Rounding removes the small error of the division; 0.333333 of 3
            // is 0.999999 and becomes 1, not a fraction that would blur the comparison.
            const double within = std::round(rate.toDouble() * eligible);
            if (within > all)
                out << QStringLiteral("%1 analytics/apps: %2 %3 within %4 days (%5 % of %6), the funnel's %2 step over the same days %7")
                           .arg(name, QLatin1String(window)).arg(within).arg(w[QLatin1String("days")].toInt()).arg(rate.toDouble() * 100, 0, 'f', 1).arg(eligible).arg(all);
        }
        // The funnel's own windows.
        for (const QJsonValue &s : funnel[QLatin1String("steps")].toArray()) {
            // A step without a window yields an empty object and is passed over.
            const QJsonObject w = s[QLatin1String("within_window")].toObject();
            if (w.isEmpty())
                continue;
            // Here both counts are stated by the same step, so no rounding is needed.
            if (w[QLatin1String("count")].toDouble() > s[QLatin1String("count")].toDouble())
                out << QStringLiteral("%1 funnel step %2: %3 within %4 days, %5 in all")
                           .arg(name, s[QLatin1String("id")].toString()).arg(w[QLatin1String("count")].toDouble()).arg(w[QLatin1String("days")].toInt()).arg(s[QLatin1String("count")].toDouble());
            // Measured against the whole cohort and not against the step's count: installs can be
            // old enough without having reached the step.
            if (w[QLatin1String("eligible")][QLatin1String("count")].toDouble() > installs)
                out << QStringLiteral("%1 funnel step %2: %3 installs old enough, of %4")
                           .arg(name, s[QLatin1String("id")].toString()).arg(w[QLatin1String("eligible")][QLatin1String("count")].toDouble()).arg(installs);
        }
    }
    return out;
}

// The steps of a funnel-shaped report in order, with the ones that bound the next: present and
// not optional.
void checkStages(const QString &where, const QJsonArray &steps, Violations &out)
{
    // The last step that was not passed over; empty until the first one is met, which therefore
    // has nothing to exceed.
    QJsonObject earlier;
    for (const QJsonValue &v : steps) {
        const QJsonObject s = v.toObject();
        // A step counts as present unless it says false outright, so one without the field is
        // checked. Skipped steps do not become the bound either: with 100 installs, an optional
        // step of 40 and then 70, the 70 is held against 100 and passes.
        if (s[QLatin1String("present")] == QJsonValue(false) || s[QLatin1String("optional")].toBool())
            continue;
        if (!earlier.isEmpty()) {
            // The name for the message falls back from label to key to id, because the kinds of
            // reports do not name their steps by the same field.
            const QString stage = s[QLatin1String("label")].toString(s[QLatin1String("key")].toString(s[QLatin1String("id")].toString()));
            const QString before = earlier[QLatin1String("label")].toString(earlier[QLatin1String("key")].toString(earlier[QLatin1String("id")].toString()));
            // Each figure is compared only where both steps state it as a number. The small
            // tolerance keeps two equal shares, computed by different divisions, from being
            // reported.
            for (const char *figure : {"installs", "from_start"})
                if (s[QLatin1String(figure)].isDouble() && earlier[QLatin1String(figure)].isDouble()
                    && s[QLatin1String(figure)].toDouble() > earlier[QLatin1String(figure)].toDouble() + 1e-9)
                    out << QStringLiteral("%1: %2 %3 %4 after %5 %6").arg(where, stage, QLatin1String(figure)).arg(s[QLatin1String(figure)].toDouble()).arg(before).arg(earlier[QLatin1String(figure)].toDouble());
            // A rate over the same window's installs.
            if (s[QLatin1String("rate")].isDouble() && earlier[QLatin1String("rate")].isDouble()
                && s[QLatin1String("window_days")] == earlier[QLatin1String("window_days")]
                && s[QLatin1String("rate")].toDouble() > earlier[QLatin1String("rate")].toDouble() + 1e-9)
                out << QStringLiteral("%1: %2 at %3 % after %4 at %5 %")
                           .arg(where, stage).arg(s[QLatin1String("rate")].toDouble() * 100, 0, 'f', 1).arg(before).arg(earlier[QLatin1String("rate")].toDouble() * 100, 0, 'f', 1);
        }
        // Assigned even after a violation, so the next step is measured against its direct
        // predecessor and one jump is not reported again for each step after it.
        earlier = s;
    }
}

// Feeds checkStages with the steps of three kinds of reports: the funnel, the two sides of each
// comparison and the cards of the saved views. They have steps of the same form, so a single check
// serves them.
Violations laterStagesAtMostEarlier(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &a : walk.analyticsApps()) {
        const qint64 inbox = a[QLatin1String("id")].toInteger();
        const QString name = a[QLatin1String("name")].toString();
        // The text passed first opens each message, so it must say which report of which app the
        // steps are from.
        checkStages(name + QStringLiteral(" funnel"), walk.get(reportPath(walk, inbox, QStringLiteral("funnel")))[QLatin1String("steps")].toArray(), out);
        for (const char *dimension : {"variant", "version", "platform"}) {
            // The two segments are inside the report object; a comparison that has none gives
            // empty step lists, which pass.
            const QJsonObject report = walk.get(reportPath(walk, inbox, QStringLiteral("compare?dimension=") + QLatin1String(dimension)))[QLatin1String("report")].toObject();
            // Each side is checked on its own. Nothing is demanded between the sides, since one
            // segment may well do better than the other.
            for (const char *side : {"a", "b"})
                checkStages(QStringLiteral("%1 compare by %2, segment %3 (%4)")
                                .arg(name, QLatin1String(dimension), QString::fromLatin1(side).toUpper(), report[QLatin1String(side)][QLatin1String("value")].toString()),
                            report[QLatin1String(side)][QLatin1String("steps")].toArray(), out);
        }
        // A view's card is asked for without the walk's period. That does not matter here, because
        // steps are compared only within one card.
        for (const QJsonValue &v : walk.get(QStringLiteral("analytics/%1/views").arg(inbox))[QLatin1String("views")].toArray()) {
            const QJsonObject card = walk.get(QStringLiteral("analytics/%1/views/%2/card").arg(inbox).arg(v[QLatin1String("id")].toInteger()));
            checkStages(QStringLiteral("%1 view \"%2\"").arg(name, v[QLatin1String("name")].toString()), card[QLatin1String("report")][QLatin1String("steps")].toArray(), out);
        }
    }
    return out;
}

// Decides by the name of a field whether its number must lie between 0 and 1. A new share under
// another name goes untested until it is added here, and a percentage from 0 to 100 under one of
// these names would be reported.
bool isRateKey(const QString &key)
{
    return key == QLatin1String("rate") || key.endsWith(QLatin1String("_rate")) || key == QLatin1String("from_start") || key == QLatin1String("from_previous")
        || key == QLatin1String("share") || key == QLatin1String("stickiness");
}

// Goes down through objects and arrays and builds the path on the way, so a message reads like
// analytics/apps.apps[0].summary.trial_rate = 1.2. It adds to out and never clears it, which lets
// one list serve many answers.
void collectRates(const QString &where, const QJsonValue &value, Violations &out)
{
    // Array elements have no key, so a bare number in a list is not judged; objects inside the
    // list are.
    if (value.isArray()) {
        const QJsonArray list = value.toArray();
        for (qsizetype i = 0; i < list.size(); ++i)
            collectRates(QStringLiteral("%1[%2]").arg(where).arg(i), list[i], out);
        return;
    }
    // Any value that is no object becomes an empty one here, so the recursion ends at numbers,
    // texts and null.
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // A null rate is allowed, as it is no number. The limits themselves are allowed and there
        // is no tolerance: 1 passes, the slightest excess does not.
        if (it.value().isDouble() && isRateKey(it.key()) && (it.value().toDouble() < 0 || it.value().toDouble() > 1))
            out << QStringLiteral("%1.%2 = %3").arg(where, it.key()).arg(it.value().toDouble());
        if (it.value().isObject() || it.value().isArray())
            collectRates(where + QLatin1Char('.') + it.key(), it.value(), out);
    }
}

// Applies collectRates to whole answers, so a rate is found wherever it is nested and no list of
// its places has to be kept.
Violations ratesWithinUnit(RouteWalk &walk)
{
    Violations out;
    // The home is one answer for the apps together, so it is searched once, outside the loop.
    collectRates(QStringLiteral("analytics/apps"), walk.get(QStringLiteral("analytics/apps")), out);
    for (const QJsonValue &a : walk.analyticsApps()) {
        const qint64 inbox = a[QLatin1String("id")].toInteger();
        // These routes are asked for the walk's period; the paths with a query of their own rely
        // on reportPath to join it properly.
        for (const QString &route : {QStringLiteral("funnel"), QStringLiteral("activity"), QStringLiteral("events"), QStringLiteral("events/adoption"), QStringLiteral("paywall"),
                                     QStringLiteral("compare?dimension=variant"), QStringLiteral("compare?dimension=version"), QStringLiteral("compare?dimension=platform")})
            collectRates(QStringLiteral("analytics/%1/%2").arg(inbox).arg(route), walk.get(reportPath(walk, inbox, route)), out);
        // These two are asked without a period, so they do not go through reportPath.
        for (const QString &route : {QStringLiteral("retention"), QStringLiteral("setup")})
            collectRates(QStringLiteral("analytics/%1/%2").arg(inbox).arg(route), walk.get(QStringLiteral("analytics/%1/%2").arg(inbox).arg(route)), out);
    }
    return out;
}

// An install that the list shows as seen within the time Live reaches back must have at least one
// event in Live. Live's span is measured from its own events, so the relation does not depend on
// how many it keeps.
Violations liveHoldsWhatUsersSaw(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &a : walk.analyticsApps()) {
        const qint64 inbox = a[QLatin1String("id")].toInteger();
        const QString livePath = QStringLiteral("analytics/%1/live").arg(inbox);
        const QJsonArray events = walk.get(livePath)[QLatin1String("events")].toArray();
        // With no event there is no span, and nothing can be said about who should be in it.
        if (events.isEmpty())
            continue;
        // The span Live reaches back: from its oldest event to when it was asked.
        QDateTime oldest = QDateTime::fromString(events.last()[QLatin1String("at")].toString(), Qt::ISODate), newest = oldest;
        // Installs are matched by their short id, the form that both answers carry.
        QSet<QString> live;
        for (const QJsonValue &e : events) {
            live.insert(e[QLatin1String("install")].toString());
            const QDateTime at = QDateTime::fromString(e[QLatin1String("at")].toString(), Qt::ISODate);
            // The last entry is just a starting value; the minimum over the list makes the span
            // right whatever the order of the events.
            oldest = std::min(oldest, at);
            newest = std::max(newest, at);
        }
        // The upper end is when Live was asked, not its newest event: an install seen after the
        // newest event but before the question is missing as well.
        const QDateTime asked = walk.askedAt(livePath);
        for (const QJsonValue &r : walk.get(QStringLiteral("analytics/%1/installs").arg(inbox))[QLatin1String("installs")].toArray()) {
            const QDateTime seen = QDateTime::fromString(r[QLatin1String("last_seen_at")].toString(), Qt::ISODate);
            // An install last seen before the span has rightly dropped out of Live, and one seen
            // after Live was asked could not be in it yet. The remaining ones must be among the
            // collected ids.
            if (seen < oldest || seen > asked || live.contains(r[QLatin1String("install_id_short")].toString()))
                continue;
            out << QStringLiteral("%1: Users saw %2 at %3, Live's %4 events from %5 to %6 leave it out")
                       .arg(a[QLatin1String("name")].toString(), r[QLatin1String("install_id_short")].toString(), seen.toString(Qt::ISODate))
                       .arg(events.size())
                       .arg(oldest.toString(Qt::ISODate), newest.toString(Qt::ISODate));
        }
    }
    return out;
}

// Rebuilds from the daily series what the lines would draw and holds their last point against the
// headline's number. Then it compares the days drawn from activity with those drawn from the
// funnel, so that lines side by side share one axis.
Violations sparklinesEndAtTheirHeadline(RouteWalk &walk)
{
    Violations out;
    // ISO dates sort as text in the order of time, so the comparisons below need no parsing.
    const QString today = walk.today().toString(Qt::ISODate);
    for (const QJsonValue &a : walk.analyticsApps()) {
        const qint64 inbox = a[QLatin1String("id")].toInteger();
        const QString name = a[QLatin1String("name")].toString();
        const QJsonObject activity = walk.get(reportPath(walk, inbox, QStringLiteral("activity")));
        // The days the headline's lines draw: those before today, from the first with activity.
        QList<QJsonObject> days;
        for (const QJsonValue &d : activity[QLatin1String("daily")].toArray()) {
            // A day counts as active through its 28 day figure too, even if nobody was active on
            // the day itself.
            const bool active = d[QLatin1String("active")].toDouble() > 0 || d[QLatin1String("active_28d")].toDouble() > 0 || d[QLatin1String("sessions")].toDouble() > 0;
            // Idle days are dropped only at the start. Once a day is in the list the later ones
            // are kept, so 0, 0, 5, 0, 7 becomes 5, 0, 7 and the line keeps its gaps. Today is
            // left out as it is not over.
            if (d[QLatin1String("date")].toString() < today && (active || !days.isEmpty()))
                days.append(d.toObject());
        }
        // An app without activity before today draws no line.
        if (days.isEmpty())
            continue;
        const QJsonObject headline = activity[QLatin1String("headline")].toObject();
        const QJsonObject last = days.last();
        // The headline must name the day of its figures, and that is the last full day of the
        // series.
        if (headline[QLatin1String("date")].toString() != last[QLatin1String("date")].toString())
            out << QStringLiteral("%1 activity: the headline's figures are of %2, its lines end on %3")
                       .arg(name, headline[QLatin1String("date")].toString(), last[QLatin1String("date")].toString());
        for (const auto &[figure, day] : {std::pair{"dau", "active"}, std::pair{"wau", "active_7d"}, std::pair{"mau", "active_28d"}}) {
            // A line leaves out the days not above 0: it ends at its last such day's value.
            const double value = headline[QLatin1String(figure)].toDouble();
            // Stays empty when no day is above 0, which the message then says in words.
            QString drawnDay;
            double drawn = 0;
            for (const QJsonObject &d : std::as_const(days))
                if (d[QLatin1String(day)].toDouble() > 0) {
                    // Overwritten by each later day above 0, so the last one remains.
                    drawnDay = d[QLatin1String("date")].toString();
                    drawn = d[QLatin1String(day)].toDouble();
                }
            // Both the day and the value must agree. A line whose last day is 0 ends earlier and
            // is reported, even if the headline's figure is 0 as well.
            if (drawnDay != last[QLatin1String("date")].toString() || drawn != value)
                out << QStringLiteral("%1 activity: the %2 line ends at %3 on %4 beside the headline's %2 %5 (its last day %6)")
                           .arg(name, QLatin1String(figure)).arg(drawn).arg(drawnDay.isEmpty() ? QStringLiteral("no day") : drawnDay).arg(value)
                           .arg(last[QLatin1String("date")].toString());
        }
        // The funnel's lines beside them span the same days.
        QStringList funnelDays;
        // Cut to the same range as the activity days, from their first day to yesterday. Idle days
        // are kept on both sides, so a day missing from either series shows up as a difference.
        for (const QJsonValue &d : walk.get(reportPath(walk, inbox, QStringLiteral("funnel")))[QLatin1String("daily")].toArray())
            if (d[QLatin1String("date")].toString() < today && d[QLatin1String("date")].toString() >= days.first()[QLatin1String("date")].toString())
                funnelDays << d[QLatin1String("date")].toString();
        QStringList activityDays;
        for (const QJsonObject &d : std::as_const(days))
            activityDays << d[QLatin1String("date")].toString();
        // Compared as ordered lists, so equal length alone is not enough. The activity days cannot
        // be empty here, but the funnel's can, hence the dashes in the message.
        if (funnelDays != activityDays)
            out << QStringLiteral("%1 overview: the activity lines span %2 days (%3 to %4), the funnel lines %5 days (%6 to %7)")
                       .arg(name).arg(activityDays.size()).arg(activityDays.first(), activityDays.last()).arg(funnelDays.size())
                       .arg(funnelDays.value(0, QStringLiteral("-")), funnelDays.isEmpty() ? QStringLiteral("-") : funnelDays.last());
    }
    return out;
}

// Matches the two reports by step key. What the funnel shows must exist in Setup under the same
// label, while a Setup step missing from the funnel is no violation. Setup's sightings are then
// held against the app's last event.
Violations setupStepsAreTheFunnels(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &a : walk.analyticsApps()) {
        const qint64 inbox = a[QLatin1String("id")].toInteger();
        const QString name = a[QLatin1String("name")].toString();
        // Empty when the app has not received anything; the comparison of times is then left out.
        const QString lastEvent = walk.get(QStringLiteral("analytics/%1/header").arg(inbox))[QLatin1String("app")][QLatin1String("last_received_at")].toString();
        // Each step key the app sends is a step of Setup, under the name the funnel's stage of it
        // has (a funnel may leave out an optional step), and was sent while the app collected.
        QHash<QString, QJsonObject> setup;
        // Keyed by step key, so the later lookups do not depend on the order in which the two
        // reports list their steps.
        for (const QJsonValue &s : walk.get(QStringLiteral("analytics/%1/setup").arg(inbox))[QLatin1String("setup")][QLatin1String("steps")].toArray())
            setup.insert(s[QLatin1String("key")].toString(), s.toObject());
        QHash<QString, QJsonObject> funnel;
        // Only steps of this kind are taken; the funnel also has kinds such as trial, paid and
        // complete, which are not looked for in Setup.
        for (const QJsonValue &s : walk.get(reportPath(walk, inbox, QStringLiteral("funnel")))[QLatin1String("steps")].toArray())
            if (s[QLatin1String("kind")].toString() == QLatin1String("step"))
                funnel.insert(s[QLatin1String("key")].toString(), s.toObject());
        // Sorted because a QHash has no fixed order, and the same violation should read the same
        // in each run.
        QStringList setupKeys = setup.keys();
        setupKeys.sort();
        for (auto it = funnel.cbegin(); it != funnel.cend(); ++it) {
            // A step marked as not present may be missing from Setup; one without that field
            // counts as shown.
            if (it.value()[QLatin1String("present")] != QJsonValue(false) && !setup.contains(it.key()))
                out << QStringLiteral("%1: the funnel shows the step %2, Setup's steps are %3").arg(name, it.key(), setupKeys.join(QStringLiteral(", ")));
            // For a key that Setup lacks this gives no text, so the missing step is reported above
            // and not a second time for its name.
            const QJsonValue label = setup.value(it.key())[QLatin1String("label")];
            if (label.isString() && it.value()[QLatin1String("label")].isString() && label != it.value()[QLatin1String("label")])
                out << QStringLiteral("%1: Setup names the step %2 \"%3\", the funnel \"%4\"").arg(name, it.key(), label.toString(), it.value()[QLatin1String("label")].toString());
        }
        for (auto it = setup.cbegin(); it != setup.cend(); ++it) {
            const QString seen = it.value()[QLatin1String("last_seen_at")].toString();
            if (seen.isEmpty())
                continue;
            // Both are parsed before they are compared, so the comparison is one of instants and
            // not of spellings. Equal times pass, as the last event may be that very step.
            if (!lastEvent.isEmpty() && QDateTime::fromString(seen, Qt::ISODate) > QDateTime::fromString(lastEvent, Qt::ISODate))
                out << QStringLiteral("%1: Setup saw the step %2 at %3, after the app's last event at %4").arg(name, it.key(), seen, lastEvent);
        }
    }
    return out;
}

// The home's row of an app against its funnel over the same 30 days and its header.
void homeFiguresOfApp(const QJsonObject &a, const QJsonObject &funnel, const QJsonObject &header, Violations &out)
{
    // Each line below pairs one field of the home with the field of another report that states the
    // same, and names both in the message.
    const QString name = a[QLatin1String("name")].toString();
    const QJsonObject summary = a[QLatin1String("summary")].toObject();
    const auto compare = [&](const QString &figure, const QJsonValue &home, const QString &route, const QJsonValue &there) {
        // Numbers may differ by less than 1e-9, which covers rates computed in two places. Other
        // values must match in type as well: null equals null, but null against 0 is a difference.
        const bool same = home.isDouble() && there.isDouble() ? std::abs(home.toDouble() - there.toDouble()) < 1e-9 : home == there;
        if (!same)
            out << QStringLiteral("%1 %2: analytics/apps %3, %4 %5").arg(name, figure, text(home), route, text(there));
    };
    // The summary's period is the reports' 30 days to the server's current day (the dashboard's
    // analytics_through is another figure: the last day of App Store Connect's reach series).
    compare(QStringLiteral("first day"), summary[QLatin1String("from")], QStringLiteral("funnel"), funnel[QLatin1String("filters")][QLatin1String("from")]);
    // The period is compared along with the figures, since a shifted period could be the cause of
    // the differences that follow.
    compare(QStringLiteral("last day"), summary[QLatin1String("to")], QStringLiteral("funnel"), funnel[QLatin1String("filters")][QLatin1String("to")]);
    compare(QStringLiteral("new installs"), summary[QLatin1String("count")], QStringLiteral("funnel"), funnel[QLatin1String("cohort")][QLatin1String("count")]);
    compare(QStringLiteral("installs"), summary[QLatin1String("installs")], QStringLiteral("funnel"), funnel[QLatin1String("cohort")][QLatin1String("installs")]);
    // With no new installs there is no rate to complete onboarding, and the two reports need not
    // express that in the same way.
    if (summary[QLatin1String("count")].toDouble() > 0)
        compare(QStringLiteral("completed onboarding"), summary[QLatin1String("completion_rate")], QStringLiteral("funnel"),
                stepOfKind(funnel, QStringLiteral("complete"))[QLatin1String("from_start")]);
    compare(QStringLiteral("last event"), a[QLatin1String("last_received_at")], QStringLiteral("header"), header[QLatin1String("last_received_at")]);
}

// Asks for the home, then for each app's funnel and header, and leaves the comparison to
// homeFiguresOfApp. A difference that goes away when asked again was an arrival between two
// answers; one that remains after the last attempt is reported.
Violations homeFiguresAreTheReports(RouteWalk &walk)
{
    Violations out;
    // At the real today an install can arrive between two answers: they are asked again, one
    // right after the other, until they are of one moment (three times at most).
    for (int attempt = 0; attempt < (walk.realToday() ? 3 : 1); ++attempt) {
        // Cleared for each attempt, so the result holds the differences of the last one and not
        // those already resolved.
        out.clear();
        // The first attempt may use answers the walk has; from the second on they must be fetched
        // anew, or the same difference would come back each time.
        const auto ask = [&walk, attempt](const QString &path) { return attempt > 0 ? walk.askAgain(path) : walk.get(path); };
        // The home is asked by its path and not through analyticsApps, so that it is renewed
        // together with the reports it is compared with.
        for (const QJsonValue &a : ask(QStringLiteral("analytics/apps"))[QLatin1String("apps")].toArray()) {
            const qint64 inbox = a[QLatin1String("id")].toInteger();
            const QJsonObject funnel = ask(reportPath(walk, inbox, QStringLiteral("funnel")));
            homeFiguresOfApp(a.toObject(), funnel, ask(QStringLiteral("analytics/%1/header").arg(inbox))[QLatin1String("app")].toObject(), out);
        }
        // Full agreement ends the attempts early; at a fixed today there is only one.
        if (out.isEmpty())
            break;
    }
    return out;
}

// The account's own apps are one set: an app it sends analytics from (the analytics home's apps,
// and an app whose analytics data it keeps) or keeps a verified feedback inbox for is a tracked app
// marked its own ("Yours"), and every tracked app's page shows the panels of its ownership.
Violations ownAppsAreOneSet(RouteWalk &walk)
{
    // Indexes the tracked apps in three ways, because the other lists refer to them by different
    // means: store id, tracked app id or, as a last resort, name.
    Violations out;
    QHash<QString, QJsonObject> trackedByStoreId;  // "platform|store id"
    QHash<QString, QJsonObject> trackedByName;
    QHash<qint64, QJsonObject> trackedById;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        // The platform is part of the key, so equal store ids in two stores stay two apps.
        trackedByStoreId.insert(app[QLatin1String("platform")].toString() + QLatin1Char('|') + app[QLatin1String("store_id")].toString(), app);
        // Names need not be unique; of two apps with the same name the later one remains, so this
        // index is the weakest of the three.
        trackedByName.insert(appName(app), app);
        trackedById.insert(app[QLatin1String("id")].toInteger(), app);
    }
    // Tells two violations apart: the app is not tracked, or it is tracked but not marked as
    // owned. what says which list claims it as the account's own.
    const auto ownedOne = [&](const std::optional<QJsonObject> &tracked, const QString &what) {
        if (!tracked)
            out << QStringLiteral("%1 is no tracked app").arg(what);
        else if (!(*tracked)[QLatin1String("owned")].toBool())
            out << QStringLiteral("%1 is tracked (apps/%2) as another's app: owned false").arg(what).arg((*tracked)[QLatin1String("id")].toInteger());
    };
    // Returns no value for an app that is not found, which ownedOne reports as not tracked.
    const auto byStoreId = [&](const QJsonValue &platform, const QJsonValue &storeId) -> std::optional<QJsonObject> {
        const auto it = trackedByStoreId.constFind(platform.toString() + QLatin1Char('|') + storeId.toString());
        return it == trackedByStoreId.constEnd() ? std::nullopt : std::optional<QJsonObject>(*it);
    };
    for (const QJsonValue &a : walk.analyticsApps())
        ownedOne(byStoreId(a[QLatin1String("platform")], a[QLatin1String("store_id")]),
                 QStringLiteral("analytics \"Your apps\" %1").arg(appName(a.toObject())));
    // Apps that could be turned on are listed here whether or not they were used before; kept data
    // is what shows that one belongs to the account.
    for (const QJsonValue &a : walk.get(QStringLiteral("analytics/apps"))[QLatin1String("available")].toArray())
        if (a[QLatin1String("kept_data")].toBool()) {
            // These rows name their tracked app directly, so no store id is needed.
            const auto it = trackedById.constFind(a[QLatin1String("tracked_app_id")].toInteger());
            ownedOne(it == trackedById.constEnd() ? std::nullopt : std::optional<QJsonObject>(*it),
                     QStringLiteral("analytics app with kept data %1").arg(appName(a.toObject())));
        }
    for (const QJsonValue &i : walk.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray()) {
        if (!i[QLatin1String("verified")].toBool())
            continue;  // an inbox of an app its store does not confirm as the account's
        const QString name = i[QLatin1String("app")][QLatin1String("name")].toString();
        // The store id decides first. The name is tried only when that finds nothing, so an inbox
        // whose store id matches is never judged by an app that merely shares its name.
        std::optional<QJsonObject> tracked = byStoreId(i[QLatin1String("platform")], i[QLatin1String("store_id")]);
        if (!tracked && trackedByName.contains(name))
            tracked = trackedByName.value(name);
        ownedOne(tracked, QStringLiteral("feedback inbox %1 (%2)").arg(name, text(i[QLatin1String("store_id")])));
    }
    // The second half goes the other way, from each tracked app to its page, and so covers apps of
    // others too: a panel must not claim ownership where the list denies it.
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
        const bool owned = a[QLatin1String("owned")].toBool();
        for (const char *panel : {"app_store", "play_console"}) {
            // A page without this panel, or a panel without the field, gives no boolean and is
            // passed over.
            const QJsonValue shown = page[QLatin1String(panel)][QLatin1String("owned")];
            if (shown.isBool() && shown.toBool() != owned)
                out << QStringLiteral("%1: apps says owned %2, its page's %3 %4").arg(appName(a.toObject()), text(owned), QLatin1String(panel), text(shown));
        }
    }
    return out;
}

// The tracked app of the same store id sets the platform, and each analytics answer that names a
// platform is held against it: filter options, installs, Live and the comparison. At the end the
// funnel is filtered to the other platforms and must count no installs.
Violations anInstallsPlatformIsItsApps(RouteWalk &walk)
{
    Violations out;
    // An entry exists only for a pair that is tracked, so a failed lookup means that no tracked
    // app has this platform and store id.
    QHash<QString, QString> platformOf;  // a tracked app's store, by "platform|store id"
    for (const QJsonValue &t : walk.trackedApps())
        platformOf.insert(t[QLatin1String("platform")].toString() + QLatin1Char('|') + t[QLatin1String("store_id")].toString(), t[QLatin1String("platform")].toString());
    const QString period = walk.periodQuery();
    for (const QJsonValue &a : walk.analyticsApps()) {
        const qint64 inbox = a[QLatin1String("id")].toInteger();
        const QString base = QStringLiteral("analytics/%1/").arg(inbox);
        const QString label = QStringLiteral("%1 (%2)").arg(appName(a.toObject()), text(a[QLatin1String("platform")]));
        const auto store = platformOf.constFind(a[QLatin1String("platform")].toString() + QLatin1Char('|') + a[QLatin1String("store_id")].toString());
        // Without a tracked app there is no platform to compare with, so the app is reported once
        // and its reports are not read.
        if (store == platformOf.constEnd()) {
            out << QStringLiteral("%1: no tracked app of its store id %2").arg(label, text(a[QLatin1String("store_id")]));
            continue;
        }
        // A platform that is missing or null reads as an empty text, which differs from the store
        // and is reported.
        const auto ofTheApp = [&](const QString &where, const QJsonValue &platform) {
            if (platform.toString() != *store)
                out << QStringLiteral("%1: %2 is %3, the app is on %4").arg(label, where, text(platform), *store);
        };
        // The options offer the platforms that can be filtered by, so another store here would
        // lead to a report that must be empty.
        for (const QJsonValue &o : walk.get(base + QStringLiteral("options?") + period)[QLatin1String("filters")][QLatin1String("platforms")].toArray())
            ofTheApp(QStringLiteral("a platform of the filter options"), o[QLatin1String("value")]);
        const QJsonArray installs = walk.get(base + QStringLiteral("installs"))[QLatin1String("installs")].toArray();
        for (const QJsonValue &r : installs)
            ofTheApp(QStringLiteral("install %1 of the list").arg(r[QLatin1String("install_id_short")].toString()), r[QLatin1String("platform")]);
        // An App Store install runs on an iPhone or an iPad, a Mac App Store one on a Mac.
        const QStringList devices = *store == QLatin1String("ios") ? QStringList{QStringLiteral("iPhone"), QStringLiteral("iPad")}
                                    : *store == QLatin1String("mac") ? QStringList{QStringLiteral("Mac")} : QStringList();
        // Up to three installs are opened, as each costs a request of its own; the platform of the
        // listed ones has been tested above.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, installs.size()); ++i) {
            const qint64 row = installs[i][QLatin1String("id")].toInteger();
            const QJsonObject header = walk.get(base + QStringLiteral("installs/%1").arg(row))[QLatin1String("header")].toObject();
            ofTheApp(QStringLiteral("install page %1").arg(row), header[QLatin1String("platform")]);
            // Compared by its beginning, since a model goes on after the family name: iPhone15,2
            // is accepted for an iPhone. For a store without a list of devices this test is left
            // out.
            const QString device = header[QLatin1String("device_model")].toString();
            if (!devices.isEmpty() && std::none_of(devices.cbegin(), devices.cend(), [&](const QString &d) { return device.startsWith(d); }))
                out << QStringLiteral("%1: install page %2 runs on %3, the app is on %4").arg(label).arg(row).arg(device, *store);
        }
        // Events that name no install are skipped, as they cannot be assigned to one.
        for (const QJsonValue &e : walk.get(base + QStringLiteral("live"))[QLatin1String("events")].toArray())
            if (e[QLatin1String("install")].isString())
                ofTheApp(QStringLiteral("Live's event %1 of install %2").arg(text(e[QLatin1String("id")]), e[QLatin1String("install")].toString()), e[QLatin1String("platform")]);
        // The period follows the & directly. The sides named here are the platforms compared, and
        // a side that is no text was not filled, so it is skipped.
        const QJsonObject compare = walk.get(base + QStringLiteral("compare?dimension=platform&") + period);
        for (const char *side : {"a", "b"})
            if (compare[QLatin1String(side)].isString())
                ofTheApp(QStringLiteral("the platform comparison's side %1").arg(QLatin1String(side)), compare[QLatin1String(side)]);
        // A report filtered to another store holds none of the app's installs.
        for (const QString &other : {QStringLiteral("ios"), QStringLiteral("android"), QStringLiteral("mac")})
            if (other != *store)
                if (const double n = walk.get(base + QStringLiteral("funnel?platform=%1&").arg(other) + period)[QLatin1String("cohort")][QLatin1String("installs")].toDouble(); n != 0)
                    out << QStringLiteral("%1: the funnel filtered to %2 counts %3 installs").arg(label, other).arg(n);
    }
    return out;
}

} // namespace route_relations
