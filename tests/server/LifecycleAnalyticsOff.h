// The relation "analytics receives nothing while it is off" of tst_lifecycle_relations.cpp, which
// includes this after its own helpers (idOf, nameOf, done, offeredForAnalytics, answerText).
#pragma once

#include "support/RouteWalk.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace lifecycle_relations {

// ---- a collection has its stretches -----------------------------------------------------

// Moves the stand-in's one clock (every route's now) to `at`.
void setClock(RouteWalk &walk, const QDateTime &at)
{
    walk.api().setSetting(QStringLiteral("clock.now"), at.toUTC().toString(Qt::ISODate));
    walk.forget();
}

// One app of the relation: when it stopped receiving (turned off now, or off since its last event)
// and what it showed then.
struct Silenced {
    // The inbox id is what the analytics routes are addressed by. Both places that build a
    // Silenced list its values by position, so a field added in the middle shifts what follows it.
    qint64 inbox = 0;
    // Needed to turn an app on again, as that write names the tracked app and not the inbox. It
    // stays 0 for a listed app until the offered apps supply it.
    qint64 trackedApp = 0;
    // Name and id together, as a violation is read without the answers it came from.
    QString label;
    // Differs by app: the common instant of turning off for those listed at the start, the last
    // event for those that were off before.
    QDateTime quietFrom;       // nothing arrives after this ...
    QJsonValue lastBefore;     // its header's last event then
    bool collects = false;     // accepting, not stopped, and it had sent before: it receives again once on
    QJsonArray dailyBefore;    // its funnel's days up to the day it stopped, as they read then
    // The activity report's days over the same period, kept because the later check compares
    // sessions as well as installs.
    QJsonArray activityBefore;
    bool paused = false;       // its collection paused on the Setup page rather than analytics turned off
};

// Whether an answer's instant lies in the quiet stretch: after `from`, before `until`.
bool withinQuiet(const QJsonValue &at, const QDateTime &from, const QDateTime &until)
{
    // Both ends are exclusive: an event stamped exactly at the moment of turning off or on is no
    // violation. A null or unreadable instant is not inside either, so an app that never received
    // passes here.
    const QDateTime t = instantOf(at);
    return at.isString() && t.isValid() && t > from && t < until;
}

// Runs in phases on the one clock: read what each app shows, silence it, look a day later, switch
// it on, then look after ten minutes and after three days. The order matters, because the first
// readings are the measure for the later ones and must be taken before the first write. Violations
// are collected and the walk goes on after each, so one run reports as many as it finds.
Violations analyticsReceivesNothingWhileItIsOff(RouteWalk &walk)
{
    Violations out;
    // Taken once before anything is written; the later instants are counted from it, and each move
    // of the clock goes forward.
    const QDateTime off = standInNow(walk);
    // On again a fortnight and a few hours later (every day of a whole week lies between), and
    // asked three days after that.
    const QDateTime on = off.addDays(15).addSecs(5 * 3600);
    // With off at 10 March 12:00, on is 25 March 17:00 and asked is 28 March 17:00. The days
    // strictly between, 11 to 24 March, are the ones that must be empty.
    const QDateTime asked = on.addDays(3);
    // Three days before the stop give past figures to compare: in the example 7, 8 and 9 March.
    const QDate from = off.date().addDays(-3);
    QList<Silenced> apps;
    // Builds the query part shared by the reports, with ISO dates, so that the readings before and
    // after differ in their last day and in nothing else.
    const auto periodOf = [](const QDate &first, const QDate &last) {
        return QStringLiteral("from=%1&to=%2").arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
    };
    for (const QJsonValue &a : walk.analyticsApps()) {
        // This loop reads without writing. Were an app silenced inside it, the next app's figures
        // would still be of the old state but its own would no longer be.
        const QString base = QStringLiteral("analytics/%1/").arg(idOf(a));
        // The header is the source for both the last event and the three flags that decide whether
        // the app is expected to receive again.
        const QJsonObject header = walk.get(base + QStringLiteral("header"))[QLatin1String("app")].toObject();
        // The tracked app id is given as 0 and filled in further down. An app that accepts but has
        // never received does not count as collecting, since nothing could be expected of it after
        // it is on again.
        Silenced s{idOf(a), 0, QStringLiteral("%1 (%2)").arg(nameOf(a)).arg(idOf(a)), off, header[QLatin1String("last_received_at")],
                   header[QLatin1String("accepting")].toBool() && !header[QLatin1String("suspended")].toBool() && header[QLatin1String("received")].toBool(),
                   {}, {}};
        // Read up to the day of turning off, while the app still collects; that last day is
        // incomplete and is left out when the figures are compared.
        s.dailyBefore = walk.get(base + QStringLiteral("funnel?") + periodOf(from, off.date()))[QLatin1String("daily")].toArray();
        s.activityBefore = walk.get(base + QStringLiteral("activity?") + periodOf(from, off.date()))[QLatin1String("daily")].toArray();
        apps << s;
    }
    // Every app with analytics turned off now, every other one that collects paused on its Setup
    // page instead; those off already stay off (since their last event).
    int collecting = 0;
    // By reference, because the way each app was silenced is stored in it and decides how it is
    // switched on later.
    for (Silenced &s : apps) {
        // The counter rises only for apps that collect, as the left side is tested first. Of four
        // collecting apps the first and third are turned off, the second and fourth paused; an app
        // that does not collect is turned off and does not disturb the alternation.
        s.paused = s.collects && collecting++ % 2 == 1;
        const auto w = s.paused ? walk.write("PATCH", QStringLiteral("analytics/%1/settings").arg(s.inbox), {{QStringLiteral("events_accepting"), false}})
                                : walk.write("POST", QStringLiteral("analytics/%1/disable").arg(s.inbox));
        // A refused write is a violation of its own, and the app stays in the list, so the checks
        // below run on it as well.
        if (!done(w.status))
            out << QStringLiteral("%1: %2: %3").arg(s.label, s.paused ? QStringLiteral("paused") : QStringLiteral("turned off")).arg(w.status);
    }
    // The writes changed what the routes answer, so the list of offered apps is read anew.
    walk.forget();
    for (const QJsonValue &a : offeredForAnalytics(walk, false)) {
        // An app offered without kept data has no earlier events that could be compared.
        if (!a[QLatin1String("kept_data")].toBool())
            continue;
        const qint64 inbox = a[QLatin1String("inbox_id")].toInteger();
        // An app silenced above is offered here too, and is recognised by its inbox so that it is
        // not entered twice.
        const auto known = std::find_if(apps.begin(), apps.end(), [&](const Silenced &s) { return s.inbox == inbox; });
        if (known != apps.end()) {
            // An app not found here keeps 0. For a paused one this does no harm, because it is
            // resumed through its inbox.
            known->trackedApp = a[QLatin1String("tracked_app_id")].toInteger();
            continue;
        }
        // From here on the app is one that was off before the walk began, so its state is read
        // from its header now.
        const QJsonObject header = walk.get(QStringLiteral("analytics/%1/header").arg(inbox))[QLatin1String("app")].toObject();
        const QJsonValue last = header[QLatin1String("last_received_at")];
        // Its quiet stretch reaches back to its last event, or starts at off where there is none.
        // It has no earlier daily figures, so the comparison of past days finds nothing to check
        // for it, and paused stays false, so it is turned on through the enable route.
        apps << Silenced{inbox, a[QLatin1String("tracked_app_id")].toInteger(), QStringLiteral("%1 (%2, off before)").arg(nameOf(a)).arg(inbox),
                         last.isString() ? instantOf(last) : off, last,
                         header[QLatin1String("accepting")].toBool() && !header[QLatin1String("suspended")].toBool() && header[QLatin1String("received")].toBool(),
                         {}, {}};
    }
    // Guards against a relation that holds because there was hardly anything to test: with an
    // empty list the loops below would report nothing.
    if (apps.size() < 6)
        out << QStringLiteral("%1 analytics apps to turn off and on: too few").arg(apps.size());
    // A day later, while off: nothing arrived after it was turned off.
    setClock(walk, off.addDays(1));
    // The comparison is for equality, not order: the last event may neither move forward nor
    // vanish. An app that had none before must still have none.
    for (const Silenced &s : apps) {
        const QJsonObject header = walk.get(QStringLiteral("analytics/%1/header").arg(s.inbox))[QLatin1String("app")].toObject();
        if (header[QLatin1String("last_received_at")] != s.lastBefore)
            out << QStringLiteral("%1, a day after it was turned off at %2: its last event %3, %4 before")
                       .arg(s.label, s.quietFrom.toString(Qt::ISODate), answerText(header[QLatin1String("last_received_at")]), answerText(s.lastBefore));
    }
    // On again, each (resumed, where it was paused).
    setClock(walk, on);
    // Each app is brought back by the counterpart of the write that silenced it. A paused app gets
    // its setting back by inbox, the others are enabled by tracked app id.
    for (const Silenced &s : apps) {
        const auto w = s.paused ? walk.write("PATCH", QStringLiteral("analytics/%1/settings").arg(s.inbox), {{QStringLiteral("events_accepting"), true}})
                                : walk.write("POST", QStringLiteral("analytics/enable"), {{QStringLiteral("tracked_app_id"), s.trackedApp}});
        if (!done(w.status))
            out << QStringLiteral("%1: %2 again (app %3): %4").arg(s.label, s.paused ? QStringLiteral("resumed") : QStringLiteral("turned on")).arg(s.trackedApp).arg(w.status);
    }
    // Ten minutes on: Live shows nothing of the quiet stretch, and what arrived before it stays
    // (the last event never goes back).
    setClock(walk, on.addSecs(600));
    // Skipped where there was no last event before. The negated >= is deliberate in effect: an
    // answer that yields no valid time is reported too, where a plain < might let it pass.
    const auto neverBack = [&](const Silenced &s, const QString &when, const QJsonValue &last) {
        if (s.lastBefore.isString() && !(instantOf(last) >= instantOf(s.lastBefore)))
            out << QStringLiteral("%1, %2: its last event %3, %4 before it was off").arg(s.label, when, answerText(last), answerText(s.lastBefore));
    };
    for (const Silenced &s : apps) {
        // Tested this early because the app may have received nothing new yet; the old last event
        // must then still be shown.
        neverBack(s, QStringLiteral("ten minutes after it was on again"),
                  walk.get(QStringLiteral("analytics/%1/header").arg(s.inbox))[QLatin1String("app")][QLatin1String("last_received_at")]);
        const QJsonObject live = walk.get(QStringLiteral("analytics/%1/live").arg(s.inbox));
        // Accepted events and rejected ones are both arrivals, so neither list may hold an instant
        // of the quiet stretch.
        for (const char *list : {"events", "rejections"})
            for (const QJsonValue &e : live[QLatin1String(list)].toArray())
                if (withinQuiet(e[QLatin1String("at")], s.quietFrom, on))
                    out << QStringLiteral("%1: Live's %2 holds one at %3, while it was off (%4 to %5)")
                               .arg(s.label, QLatin1String(list), e[QLatin1String("at")].toString(), s.quietFrom.toString(Qt::ISODate), on.toString(Qt::ISODate));
    }
    // Three days on: every route reads the same stretches.
    setClock(walk, asked);
    // One period for the reports below, from three days before the stop to the day of asking, so
    // it includes the whole common stretch and days on both sides of it. In the example it is 7 to
    // 28 March.
    const QString period = periodOf(from, asked.date());
    // The home's rows by inbox id, read after the last move of the clock, so that they are of the
    // same moment as the headers they are held against.
    QHash<qint64, QJsonObject> home;
    for (const QJsonValue &a : walk.analyticsApps())
        home.insert(idOf(a), a.toObject());
    for (const Silenced &s : apps) {
        const QString base = QStringLiteral("analytics/%1/").arg(s.inbox);
        const QString quiet = QStringLiteral("(off %1 to %2)").arg(s.quietFrom.toString(Qt::ISODate), on.toString(Qt::ISODate));
        // Used for each single timestamp below; what names the place it was found in. A missing
        // timestamp passes, as withinQuiet takes strings only.
        const auto instant = [&](const QString &what, const QJsonValue &at) {
            if (withinQuiet(at, s.quietFrom, on))
                out << QStringLiteral("%1: %2 %3 %4").arg(s.label, what, at.toString(), quiet);
        };
        // The day of turning off and the day of turning on are excluded, since both may rightly
        // hold events of their other hours. With 10 and 25 March the 11th is the first quiet day
        // and the 24th the last.
        const auto quietDay = [&](const QJsonValue &day) {
            const QDate d = QDate::fromString(day.toString(), Qt::ISODate);
            return d.isValid() && d > s.quietFrom.date() && d < on.date();
        };
        // Without its row there is nothing to compare the header with, so this one violation
        // stands for the app and the rest is skipped.
        if (!home.contains(s.inbox)) {
            out << QStringLiteral("%1: not among the home's apps once on again").arg(s.label);
            continue;
        }
        const QJsonObject header = walk.get(base + QStringLiteral("header"))[QLatin1String("app")].toObject();
        const QJsonValue last = header[QLatin1String("last_received_at")];
        instant(QStringLiteral("its last event"), last);
        neverBack(s, QStringLiteral("three days after it was on again"), last);
        // Two routes state the same fact at one instant, so the values must be equal as JSON, null
        // included.
        if (home.value(s.inbox)[QLatin1String("summary")][QLatin1String("last_received_at")] != last)
            out << QStringLiteral("%1: the home's last event %2, its header's %3").arg(s.label, answerText(home.value(s.inbox)[QLatin1String("summary")][QLatin1String("last_received_at")]), answerText(last));
        // The opposite side of the relation: an app that received before must receive again.
        // Without this, an app that stayed silent for good would meet the other checks.
        if (s.collects && !(instantOf(last) >= on))
            out << QStringLiteral("%1: on again at %2, its last event %3").arg(s.label, on.toString(Qt::ISODate), answerText(last));
        // An app not expected to collect must show exactly the last event it had, even though it
        // was switched on.
        if (!s.collects && last != s.lastBefore)
            out << QStringLiteral("%1: collects nothing, its last event %2, %3 before").arg(s.label, answerText(last), answerText(s.lastBefore));
        // The installs list, every page, and the pages of a few installs from either side.
        QString page = base + QStringLiteral("installs");
        // Installs whose own pages are opened afterwards.
        QList<qint64> opened;
        bool arrivedAgain = false;
        // The limit of 40 pages ends the walk even if the cursor never does; normally an empty
        // page path ends it.
        for (int pages = 0; pages < 40 && !page.isEmpty(); ++pages) {
            const QJsonObject installs = walk.get(page);
            for (const QJsonValue &in : installs[QLatin1String("installs")].toArray()) {
                const QString what = QStringLiteral("install %1").arg(in[QLatin1String("id")].toInteger());
                instant(what + QStringLiteral(" first seen"), in[QLatin1String("first_seen_at")]);
                instant(what + QStringLiteral(" last seen"), in[QLatin1String("last_seen_at")]);
                // One install first seen at or after the moment of turning on is enough, on
                // whichever page it is.
                arrivedAgain |= instantOf(in[QLatin1String("first_seen_at")]) >= on;
                // Picks up to four installs seen both before and after the stretch. Their history
                // crosses it, so an event wrongly placed inside would show on their pages.
                if (opened.size() < 4 && instantOf(in[QLatin1String("first_seen_at")]) <= s.quietFrom && instantOf(in[QLatin1String("last_seen_at")]) >= on)
                    opened << in[QLatin1String("id")].toInteger();
            }
            // The next page is asked for by the cursor of this one. Where it is no string the path
            // becomes empty and the loop stops.
            page = installs[QLatin1String("next_before")].isString() ? base + QStringLiteral("installs?before=") + installs[QLatin1String("next_before")].toString() : QString();
        }
        if (s.collects && !arrivedAgain)
            out << QStringLiteral("%1: on again at %2, no install first seen since").arg(s.label, on.toString(Qt::ISODate));
        for (const qint64 row : opened) {
            const QJsonObject one = walk.get(base + QStringLiteral("installs/%1").arg(row));
            const QString what = QStringLiteral("install %1's").arg(row);
            // The install's own page states last seen again, beside its stages and events, and
            // each must keep out of the stretch separately from the list.
            instant(what + QStringLiteral(" last seen"), one[QLatin1String("header")][QLatin1String("last_seen_at")]);
            for (const QJsonValue &stage : one[QLatin1String("header")][QLatin1String("stages")].toArray())
                instant(what + QStringLiteral(" stage ") + stage[QLatin1String("kind")].toString(), stage[QLatin1String("at")]);
            // Events are nested in sessions, so a session that began before the stop does not hide
            // an event inside the stretch.
            for (const QJsonValue &session : one[QLatin1String("sessions")].toArray())
                for (const QJsonValue &e : session[QLatin1String("events")].toArray())
                    instant(what + QStringLiteral(" event ") + e[QLatin1String("name")].toString(), e[QLatin1String("at")]);
        }
        const QJsonObject live = walk.get(base + QStringLiteral("live"));
        instant(QStringLiteral("Live's last event"), live[QLatin1String("last_received_at")]);
        // The days between hold nothing: no install, session, active install or event.
        const QJsonObject funnel = walk.get(base + QStringLiteral("funnel?") + period);
        // A day left out of the series passes like a day of 0; a quiet day violates only when it
        // holds something.
        for (const QJsonValue &d : funnel[QLatin1String("daily")].toArray())
            if (quietDay(d[QLatin1String("date")]) && d[QLatin1String("installs")].toDouble() != 0)
                out << QStringLiteral("%1: the funnel's %2 holds %3 installs %4").arg(s.label, d[QLatin1String("date")].toString()).arg(d[QLatin1String("installs")].toDouble()).arg(quiet);
        // Sessions and active installs are tested separately, as one of them could be 0 while the
        // other is not.
        for (const QJsonValue &d : walk.get(base + QStringLiteral("activity?") + period)[QLatin1String("daily")].toArray())
            for (const char *key : {"sessions", "active"})
                if (quietDay(d[QLatin1String("date")]) && d[QLatin1String(key)].toDouble() != 0)
                    out << QStringLiteral("%1: the activity's %2 holds %3 %4 %5").arg(s.label, d[QLatin1String("date")].toString()).arg(d[QLatin1String(key)].toDouble()).arg(QLatin1String(key), quiet);
        // Each event's first and last sighting are instants and are tested to the second, while
        // its daily counts are tested by whole days.
        for (const QJsonValue &e : walk.get(base + QStringLiteral("events?") + period)[QLatin1String("events")].toArray()) {
            instant(e[QLatin1String("name")].toString() + QStringLiteral(" first seen"), e[QLatin1String("first_seen_at")]);
            instant(e[QLatin1String("name")].toString() + QStringLiteral(" last seen"), e[QLatin1String("last_seen_at")]);
            for (const QJsonValue &d : e[QLatin1String("daily")].toArray())
                if (quietDay(d[QLatin1String("date")]) && d[QLatin1String("events")].toDouble() != 0)
                    out << QStringLiteral("%1: %2 on %3: %4 events %5").arg(s.label, e[QLatin1String("name")].toString(), d[QLatin1String("date")].toString()).arg(d[QLatin1String("events")].toDouble()).arg(quiet);
        }
        // A cohort counts only if its first and last day are both quiet. With 11 to 24 March
        // quiet, 14 to 20 March must be empty, but 8 to 14 March may hold installs of its first
        // days.
        for (const QJsonValue &c : walk.get(base + QStringLiteral("retention?") + period)[QLatin1String("cohorts")].toArray())
            if (quietDay(c[QLatin1String("start")]) && quietDay(c[QLatin1String("end")]) && c[QLatin1String("installs")].toDouble() != 0)
                out << QStringLiteral("%1: retention's week %2 holds %3 installs %4").arg(s.label, c[QLatin1String("week")].toString()).arg(c[QLatin1String("installs")].toDouble()).arg(quiet);
        // A past day's figure stays: the days before it was turned off read as they did then.
        const auto stays = [&](const QString &what, const QJsonArray &before, const QJsonArray &after, const char *key) {
            // Looked up by date and not by position, because the later series covers more days
            // than the earlier one.
            QHash<QString, double> now;
            for (const QJsonValue &d : after)
                now.insert(d[QLatin1String("date")].toString(), d[QLatin1String(key)].toDouble());
            for (const QJsonValue &d : before) {
                const QString day = d[QLatin1String("date")].toString();
                // The day of turning off is left out, as it was still running when first read. A
                // day missing from the later series reads as -1, which no count equals, so it is
                // reported as well.
                if (QDate::fromString(day, Qt::ISODate) < s.quietFrom.date() && now.value(day, -1) != d[QLatin1String(key)].toDouble())
                    out << QStringLiteral("%1: %2 of %3 read %4, then %5 once on again").arg(s.label, what, day).arg(d[QLatin1String(key)].toDouble()).arg(now.value(day, -1));
            }
        };
        // The funnel answer from above serves again; its period starts on the same day as the
        // earlier reading, so each past day can be found in it.
        stays(QStringLiteral("the funnel's installs"), s.dailyBefore, funnel[QLatin1String("daily")].toArray(), "installs");
        stays(QStringLiteral("the activity's sessions"), s.activityBefore, walk.get(base + QStringLiteral("activity?") + period)[QLatin1String("daily")].toArray(), "sessions");
    }
    return out;
}

// ---- a period spans its days ------------------------------------------------------------

// One period, the same days on every route, whether the app collects, was paused (one of them
// now, asked a day later), stopped or turned on within the period: Activity's, the funnel's and
// every event's daily series list one run of the period's days, through its last for an app that
// collects still; Activity's headline states those days and compares them with the period of as
// many days before it, as that period's own report spans it; the funnel's markers fall on days of
// its series.
Violations aPeriodSpansItsDaysOnEveryRoute(RouteWalk &walk)
{
    Violations out;
    // Kept from before the clock moves: the pause happens on this day, and the reports are asked
    // on the next.
    const QDateTime paused = standInNow(walk);
    bool pausedOne = false;
    for (const QJsonValue &a : walk.analyticsApps()) {
        const QJsonObject header = walk.get(QStringLiteral("analytics/%1/header").arg(idOf(a)))[QLatin1String("app")].toObject();
        // Passes over apps that could show no difference when paused. Once one is paused the rest
        // keep collecting, so both cases are present in the same run.
        if (pausedOne || !header[QLatin1String("accepting")].toBool() || !header[QLatin1String("received")].toBool())
            continue;
        // Set from the outcome of the write, so if one app refuses the pause the next suitable one
        // is tried.
        pausedOne = done(walk.write("PATCH", QStringLiteral("analytics/%1/settings").arg(idOf(a)), {{QStringLiteral("events_accepting"), false}}).status);
    }
    // Without a paused app one of the cases would go untested in silence.
    if (!pausedOne)
        out << QStringLiteral("no app to pause");
    // A day later the paused app has had a day without collection, which the first period includes
    // as its last.
    setClock(walk, paused.addDays(1));
    const QDate day = paused.date();
    // Ten days ending today, 40 days ending on the day of the pause, and 13 days wholly in the
    // past, both ends counted. Today is day plus one here.
    const QList<std::pair<QDate, QDate>> periods = {{day.addDays(-8), day.addDays(1)}, {day.addDays(-39), day}, {day.addDays(-24), day.addDays(-12)}};
    // An unreadable date is kept as an invalid QDate and not dropped, so it fails the range test
    // below and does not shorten the list unnoticed.
    const auto datesOf = [](const QJsonArray &daily) {
        QList<QDate> dates;
        for (const QJsonValue &d : daily)
            dates << QDate::fromString(d[QLatin1String("date")].toString(), Qt::ISODate);
        return dates;
    };
    const auto spanText = [](const QList<QDate> &dates) {
        return dates.isEmpty() ? QStringLiteral("no day") : QStringLiteral("%1 days, %2 to %3").arg(dates.size()).arg(dates.first().toString(Qt::ISODate), dates.last().toString(Qt::ISODate));
    };
    // Gives an invalid date for null or a missing value, which the checks of the headline rely on.
    const auto dayOf = [](const QJsonValue &v) { return QDate::fromString(v.toString(), Qt::ISODate); };
    for (const QJsonValue &a : walk.analyticsApps()) {
        const QString label = QStringLiteral("%1 (%2)").arg(nameOf(a)).arg(idOf(a));
        const QString base = QStringLiteral("analytics/%1/").arg(idOf(a));
        const QJsonObject header = walk.get(base + QStringLiteral("header"))[QLatin1String("app")].toObject();
        const bool collects = header[QLatin1String("accepting")].toBool() && !header[QLatin1String("suspended")].toBool();
        // Invalid where the header states no such instant; the test against the period's end then
        // does not apply.
        const QDate enabled = instantOf(header[QLatin1String("enabled_at")]).date();
        for (const auto &[from, to] : periods) {
            const QString period = QStringLiteral("from=%1&to=%2").arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
            const QJsonObject activity = walk.get(base + QStringLiteral("activity?") + period);
            const QJsonObject funnel = walk.get(base + QStringLiteral("funnel?") + period);
            // Activity's days are the reference that the funnel, the events and the headline are
            // measured against.
            const QList<QDate> days = datesOf(activity[QLatin1String("daily")].toArray());
            bool run = true;
            // Each day must lie in the period and follow the one before it by exactly one. The
            // first has no predecessor, and an empty list counts as a run, so emptiness is judged
            // separately below.
            for (qsizetype i = 0; i < days.size(); ++i)
                run &= days[i] >= from && days[i] <= to && (i == 0 || days[i - 1].addDays(1) == days[i]);
            const bool enabledSince = enabled.isValid() && enabled > to;  // a period before it was turned on holds no day
            // The end is demanded only of an app that collects; a paused or stopped one may end
            // earlier. The start is not demanded of either, since an app turned on within the
            // period has no earlier days.
            if (!run || (collects && !enabledSince && (days.isEmpty() || days.last() < std::min(to, day.addDays(1)))))
                out << QStringLiteral("%1, %2: activity lists %3%4").arg(label, period, spanText(days), collects ? QStringLiteral(", while it collects") : QString());
            QList<std::pair<QString, QList<QDate>>> series = {{QStringLiteral("the funnel"), datesOf(funnel[QLatin1String("daily")].toArray())}};
            // Each event's series is tested under its own name, so a violation tells which one
            // differs.
            for (const QJsonValue &e : walk.get(base + QStringLiteral("events?") + period)[QLatin1String("events")].toArray())
                series.append({QStringLiteral("the events' ") + e[QLatin1String("name")].toString(), datesOf(e[QLatin1String("daily")].toArray())});
            // The lists must be equal day for day, so a series that is shorter, longer or shifted
            // by a day is reported.
            for (const auto &[route, dates] : std::as_const(series))
                if (dates != days)
                    out << QStringLiteral("%1, %2: %3 lists %4, activity %5").arg(label, period, route, spanText(dates), spanText(days));
            const QJsonObject headline = activity[QLatin1String("headline")].toObject();
            const QJsonObject previous = headline[QLatin1String("previous")].toObject();
            const QDate hFrom = dayOf(headline[QLatin1String("from")]), hTo = dayOf(headline[QLatin1String("to")]);
            const QDate pFrom = dayOf(previous[QLatin1String("from")]), pTo = dayOf(previous[QLatin1String("to")]);
            // With no day listed the headline must state no span either; otherwise its two ends
            // are the first and last day of the series.
            const bool stated = days.isEmpty() ? !hFrom.isValid() && !hTo.isValid() : hFrom == days.first() && hTo == days.last();
            // For 11 to 20 March daysTo gives 9, so before is 11 March less 10 days, 1 March. The
            // previous period is then 1 to 10 March, as long as the period itself and ending the
            // day before it.
            const QDate before = from.addDays(-from.daysTo(std::min(to, day.addDays(1))) - 1);
            const QJsonObject own = walk.get(base + QStringLiteral("activity?from=%1&to=%2").arg(before.toString(Qt::ISODate), from.addDays(-1).toString(Qt::ISODate)))[QLatin1String("headline")].toObject();
            // Both ends must equal those of the separately asked report; two invalid dates are
            // equal, so a previous period without days agrees with a report without days. A valid
            // end must also lie before the period, so that no day is counted on both sides.
            const bool compared = pFrom == dayOf(own[QLatin1String("from")]) && pTo == dayOf(own[QLatin1String("to")]) && (!pTo.isValid() || pTo < from);
            // A previous period with only one of its ends stated is a violation even if the other
            // report states the same.
            if (!stated || !compared || (pFrom.isValid() != pTo.isValid()))
                out << QStringLiteral("%1, %2: the headline spans %3 to %4 beside the series' %5, its previous period %6 to %7, that period's own report %8 to %9")
                           .arg(label, period, hFrom.toString(Qt::ISODate), hTo.toString(Qt::ISODate), spanText(days), pFrom.toString(Qt::ISODate), pTo.toString(Qt::ISODate))
                           .arg(own[QLatin1String("from")].toString(), own[QLatin1String("to")].toString());
            // Searched in activity's days; a funnel whose own series differs from them has been
            // reported above.
            for (const QJsonValue &m : funnel[QLatin1String("markers")].toArray())
                if (!days.contains(dayOf(m[QLatin1String("date")])))
                    out << QStringLiteral("%1, %2: the funnel's marker %3 (%4) lies outside its series, %5")
                               .arg(label, period, m[QLatin1String("date")].toString(), m[QLatin1String("label")].toString(), spanText(days));
        }
    }
    return out;
}

} // namespace lifecycle_relations
