// Figures of the analytics and feedback pages that two routes show, asked of the demo account at
// a fixed day and at the real today, each relation over every demo app (or inbox) and reporting
// every violation with its route and values:
//   - an inbox's "rating now" is its app's rating on the app's page, and its "rating when first
//     asked" the page's rating history on that day; its requests sent and followed are those its
//     conversations hold; its store page is its app's, and its conversations' review links too;
//     its conversations come from releases its app had;
//   - Revenue's providers are the connected ones of Setup's revenue section, with the same
//     status, events received, last event and error;
//   - a provider that reports an app's revenue has received at least one event per payer of the
//     period, and two apps' providers read the same count and last event only where their
//     events are the same;
//   - "a day" is of the days the app collected on: the funnel's and the activity's daily series
//     begin on the first day of the app's data and end on its last, one entry per day;
//   - the funnel's store downloads follow the country filter and no other;
//   - the funnel, Setup and Compare list the same onboarding steps;
//   - the funnel's store downloads are the app page's store series over the days of the period
//     the app collected on, and the first opens of those days no more than the store installed;
//   - the funnel's store comparison spans one set of days: the downloads name the first and the
//     last day that both the store reported and the app collected on (none, with 0 downloads,
//     when there is no such day), and the daily installs add up to the cohort;
//   - a funnel stage's share of the one it is measured against is of the installs that reached
//     both, and what it dropped the rest;
//   - the filter options count as the reports (a scaled count, the installs collected);
//   - Activity's screens come the most views first;
//   - what Live showed of an install stays on its page and in the installs list later on;
//   - one trial and one paid window for an app's funnel, paywalls and comparisons, and one pair
//     for the home's summaries;
//   - retention's averages pool the weeks that show each day, fewer for a later day.
#include "support/RouteWalk.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace literal_relations {

using testsupport::RouteWalk;

QString text(const QJsonValue &v)
{
    return testsupport::answerText(v);
}

bool sameNumber(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

qint64 idOf(const QJsonValue &v)
{
    return v[QLatin1String("id")].toInteger();
}

QString appLabel(const QJsonValue &app)
{
    return QStringLiteral("%1 (%2)").arg(app[QLatin1String("name")].toString()).arg(idOf(app));
}

// The analytics app's report under its path, for the home's period.
QJsonObject report(RouteWalk &walk, const QJsonValue &app, const QString &route, const QString &filters = {})
{
    QString path = QStringLiteral("analytics/%1/%2?%3").arg(idOf(app)).arg(route, walk.periodQuery());
    if (!filters.isEmpty())
        path += QLatin1Char('&') + filters;
    return walk.get(path);
}

// ---- the feedback setup's review statistics ----

// A "major.minor" version as a number that orders releases.
int versionOrder(const QString &version)
{
    return version.section(u'.', 0, 0).toInt() * 1000 + version.section(u'.', 1, 1).toInt();
}

// The demo's inboxes (its analytics apps' too, once their Setup pages were seen), and an inbox
// for a few tracked apps enabled as the setup page does.
QJsonArray setupInboxes(RouteWalk &walk)
{
    walk.get(QStringLiteral("inbox/inboxes"));
    for (const QJsonValue &app : walk.analyticsApps())
        walk.get(QStringLiteral("analytics/%1/setup").arg(idOf(app)));
    const QJsonArray trackable = walk.askAgain(QStringLiteral("inbox/setup"))[QLatin1String("trackable")].toArray();
    for (qsizetype i = 0; i < std::min<qsizetype>(4, trackable.size()); ++i)
        walk.post(QStringLiteral("inbox/inboxes"), QJsonObject{{QStringLiteral("tracked_app_id"), trackable[i][QLatin1String("tracked_app_id")]}});
    return walk.askAgain(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray();
}

QStringList inboxRatingIsItsAppsRating(RouteWalk &walk)
{
    QStringList out;
    QHash<QString, QJsonObject> trackedByName;
    for (const QJsonValue &a : walk.trackedApps())
        trackedByName.insert(a[QLatin1String("name")].toString(), a.toObject());
    int matched = 0;
    for (const QJsonValue &inbox : setupInboxes(walk)) {
        const QString name = inbox[QLatin1String("app")][QLatin1String("name")].toString();
        const QJsonObject stats = inbox[QLatin1String("review_stats")].toObject();
        const QString label = QStringLiteral("inbox %1 (%2)").arg(idOf(inbox)).arg(name);
        // Requests sent and followed: those its conversations hold.
        qint64 requested = 0;
        qint64 aThread = 0;
        QSet<QString> versions;
        for (qint64 offset = 0;;) {
            const QJsonObject page = walk.get(QStringLiteral("inbox/threads?inbox=%1&status=all&limit=100&offset=%2").arg(idOf(inbox)).arg(offset));
            for (const QJsonValue &t : page[QLatin1String("threads")].toArray()) {
                requested += t[QLatin1String("review_requested")].toBool();
                aThread = idOf(t);
                if (const QString v = t[QLatin1String("app_version")].toString(); !v.isEmpty())
                    versions.insert(v);
            }
            if (!page[QLatin1String("next_offset")].isDouble())
                break;
            offset = page[QLatin1String("next_offset")].toInteger();
        }
        if (stats[QLatin1String("sent")].toInteger() != requested)
            out << QStringLiteral("%1: %2 review requests sent, %3 conversations with one").arg(label).arg(stats[QLatin1String("sent")].toInteger()).arg(requested);
        if (stats[QLatin1String("clicked")].toInteger() > stats[QLatin1String("sent")].toInteger())
            out << QStringLiteral("%1: %2 followed of %3 sent").arg(label).arg(stats[QLatin1String("clicked")].toInteger()).arg(stats[QLatin1String("sent")].toInteger());
        // A conversation's review link is its inbox's store page.
        if (aThread != 0) {
            const QJsonValue link = walk.get(QStringLiteral("inbox/threads/%1").arg(aThread))[QLatin1String("review")][QLatin1String("store_url")];
            if (text(link) != text(inbox[QLatin1String("store_url")]))
                out << QStringLiteral("%1: conversation %2 links its review to %3, the inbox's store page is %4")
                           .arg(label).arg(aThread).arg(text(link), text(inbox[QLatin1String("store_url")]));
        }
        if (!trackedByName.contains(name))
            continue;
        ++matched;
        const QJsonObject page = walk.page(idOf(trackedByName.value(name)));
        const QJsonObject tracked = page[QLatin1String("tracked_app")].toObject();
        // Its conversations come from releases the app had: none past the page's version.
        const QString current = tracked[QLatin1String("version")].toString();
        for (const QString &v : std::as_const(versions))
            if (versionOrder(v) > versionOrder(current))
                out << QStringLiteral("%1: a conversation from version %2, the app's page is at %3").arg(label, v, current);
        if (inbox[QLatin1String("store_url")] != tracked[QLatin1String("store_url")])
            out << QStringLiteral("%1: store page %2, its page's %3").arg(label, text(inbox[QLatin1String("store_url")]), text(tracked[QLatin1String("store_url")]));
        const QJsonObject now = stats[QLatin1String("rating_now")].toObject();
        if (!sameNumber(now[QLatin1String("average")].toDouble(), tracked[QLatin1String("rating")].toDouble())
            || now[QLatin1String("count")].toInteger() != tracked[QLatin1String("rating_count")].toInteger())
            out << QStringLiteral("%1: rating now %2 (%3), its page %4 (%5)")
                       .arg(label, text(now[QLatin1String("average")]), text(now[QLatin1String("count")]), text(tracked[QLatin1String("rating")]),
                            text(tracked[QLatin1String("rating_count")]));
        // The rating when first asked: the page's rating history on that day, when it reaches it.
        const QString firstDay = stats[QLatin1String("first_sent_at")].toString().left(10);
        for (const QJsonValue &day : page[QLatin1String("rating_history")].toArray()) {
            if (firstDay.isEmpty() || day[QLatin1String("date")].toString() != firstDay)
                continue;
            const QJsonObject then = stats[QLatin1String("rating_then")].toObject();
            if (!sameNumber(then[QLatin1String("average")].toDouble(), day[QLatin1String("average_rating")].toDouble())
                || then[QLatin1String("count")].toInteger() != day[QLatin1String("ratings_count")].toInteger())
                out << QStringLiteral("%1: rating on %2 %3 (%4), its page's history %5 (%6)")
                           .arg(label, firstDay, text(then[QLatin1String("average")]), text(then[QLatin1String("count")]),
                                text(day[QLatin1String("average_rating")]), text(day[QLatin1String("ratings_count")]));
        }
    }
    if (matched < 4)
        out << QStringLiteral("only %1 inboxes of tracked apps to compare").arg(matched);
    return out;
}

// ---- revenue ----

QJsonArray setupRevenue(RouteWalk &walk, const QJsonValue &app)
{
    return walk.get(QStringLiteral("analytics/%1/setup").arg(idOf(app)))[QLatin1String("setup")][QLatin1String("revenue")].toArray();
}

QStringList revenueProvidersAreSetups(RouteWalk &walk)
{
    QStringList out;
    for (const QJsonValue &app : walk.analyticsApps()) {
        QHash<QString, QJsonObject> connected;
        for (const QJsonValue &row : setupRevenue(walk, app))
            if (row[QLatin1String("connected")].toBool())
                connected.insert(row[QLatin1String("provider")].toString(), row.toObject());
        const QJsonObject paywall = report(walk, app, QStringLiteral("paywall"));
        if (paywall.isEmpty())
            continue;  // an app whose analytics is off shows no Revenue page
        const QJsonArray integrations = paywall[QLatin1String("integrations")].toArray();
        QSet<QString> listed;
        for (const QJsonValue &health : integrations) {
            const QString provider = health[QLatin1String("provider")].toString();
            listed.insert(provider);
            if (!connected.contains(provider)) {
                out << QStringLiteral("%1: Revenue lists %2 (%3, %4 received), Setup has it not connected")
                           .arg(appLabel(app), provider, text(health[QLatin1String("status")]), text(health[QLatin1String("events_received")]));
                continue;
            }
            const QJsonObject row = connected.value(provider);
            for (const char *key : {"status", "events_received", "last_received_at", "last_error", "last_error_at"})
                if (health[QLatin1String(key)] != row.value(QLatin1String(key)))
                    out << QStringLiteral("%1 %2: Revenue's %3 %4, Setup's %5")
                               .arg(appLabel(app), provider, QLatin1String(key), text(health[QLatin1String(key)]), text(row.value(QLatin1String(key))));
        }
        for (auto it = connected.constBegin(); it != connected.constEnd(); ++it)
            if (!listed.contains(it.key()))
                out << QStringLiteral("%1: Setup has %2 connected (%3), Revenue does not list it").arg(appLabel(app), it.key(), text(it->value(QLatin1String("status"))));
    }
    return out;
}

QStringList receivedEventsFollowThePayers(RouteWalk &walk)
{
    QStringList out;
    // provider -> "events|last" -> the app that read it
    QHash<QString, QHash<QString, QString>> readings;
    for (const QJsonValue &app : walk.analyticsApps()) {
        const QJsonObject paywall = report(walk, app, QStringLiteral("paywall"));
        QHash<QString, qint64> payers;
        for (const QJsonValue &s : paywall[QLatin1String("revenue_sources")].toArray())
            payers.insert(s[QLatin1String("source")].toString(), s[QLatin1String("installs")].toInteger());
        const QDateTime asked = walk.askedAt(QStringLiteral("analytics/%1/paywall?%2").arg(idOf(app)).arg(walk.periodQuery()));
        for (const QJsonValue &health : paywall[QLatin1String("integrations")].toArray()) {
            const QString provider = health[QLatin1String("provider")].toString();
            const qint64 received = health[QLatin1String("events_received")].toInteger();
            const QString status = health[QLatin1String("status")].toString();
            if (payers.contains(provider) && received < payers.value(provider))
                out << QStringLiteral("%1 %2: %3 events received beside %4 payers").arg(appLabel(app), provider).arg(received).arg(payers.value(provider));
            if (health[QLatin1String("unmatched_events")].toInteger() > received)
                out << QStringLiteral("%1 %2: %3 unmatched of %4 received").arg(appLabel(app), provider, text(health[QLatin1String("unmatched_events")])).arg(received);
            if (status == QLatin1String("ok") && received == 0)
                out << QStringLiteral("%1 %2: working with no event received").arg(appLabel(app), provider);
            const QDateTime last = QDateTime::fromString(health[QLatin1String("last_received_at")].toString(), Qt::ISODate);
            if (last.isValid() && last > asked)
                out << QStringLiteral("%1 %2: last event %3, asked at %4").arg(appLabel(app), provider, last.toString(Qt::ISODate), asked.toString(Qt::ISODate));
            if (!last.isValid() || received == 0)
                continue;
            const QString reading = QStringLiteral("%1|%2").arg(received).arg(last.toString(Qt::ISODate));
            if (const QString other = readings[provider].value(reading); !other.isEmpty())
                out << QStringLiteral("%1 and %2: %3 both read %4 events, the last at %5")
                           .arg(other, appLabel(app), provider).arg(received).arg(last.toString(Qt::ISODate));
            readings[provider].insert(reading, appLabel(app));
        }
    }
    return out;
}

// ---- "a day" ----

QStringList aDayIsOfTheDaysOfData(RouteWalk &walk)
{
    QStringList out;
    const QString today = walk.today().toString(Qt::ISODate);
    for (const QJsonValue &app : walk.analyticsApps()) {
        const QJsonObject funnel = report(walk, app, QStringLiteral("funnel"));
        const QJsonArray daily = funnel[QLatin1String("daily")].toArray();
        const QJsonArray activity = report(walk, app, QStringLiteral("activity"))[QLatin1String("daily")].toArray();
        if (funnel[QLatin1String("cohort")][QLatin1String("count")].toDouble() <= 0 || daily.isEmpty())
            continue;
        const QString label = appLabel(app);
        // One entry per day, in order.
        for (qsizetype i = 1; i < daily.size(); ++i)
            if (QDate::fromString(daily[i - 1][QLatin1String("date")].toString(), Qt::ISODate).addDays(1)
                != QDate::fromString(daily[i][QLatin1String("date")].toString(), Qt::ISODate))
                out << QStringLiteral("%1: the funnel's days %2 and %3 follow each other")
                           .arg(label, daily[i - 1][QLatin1String("date")].toString(), daily[i][QLatin1String("date")].toString());
        // Its first and last days (today aside, which may have none yet) are days of data.
        for (const QJsonValue &end : {daily.first(), daily.last()}) {
            const QString day = end[QLatin1String("date")].toString();
            if (day != today && end[QLatin1String("installs")].toDouble() <= 0)
                out << QStringLiteral("%1: \"a day\" counts %2, a day without installs at an end of its %3 days (%4 new installs, %5 a day)")
                           .arg(label, day)
                           .arg(daily.size())
                           .arg(funnel[QLatin1String("cohort")][QLatin1String("count")].toDouble())
                           .arg(funnel[QLatin1String("cohort")][QLatin1String("count")].toDouble() / double(daily.size()), 0, 'f', 1);
        }
        // The activity's series spans the same days.
        if (activity.isEmpty() || activity.first()[QLatin1String("date")] != daily.first()[QLatin1String("date")]
            || activity.last()[QLatin1String("date")] != daily.last()[QLatin1String("date")] || activity.size() != daily.size())
            out << QStringLiteral("%1: activity's days %2..%3 (%4), the funnel's %5..%6 (%7)")
                       .arg(label, activity.isEmpty() ? QStringLiteral("none") : text(activity.first()[QLatin1String("date")]),
                            activity.isEmpty() ? QStringLiteral("none") : text(activity.last()[QLatin1String("date")]))
                       .arg(activity.size())
                       .arg(text(daily.first()[QLatin1String("date")]), text(daily.last()[QLatin1String("date")]))
                       .arg(daily.size());
    }
    return out;
}

// ---- the funnel's store downloads ----

QStringList storeDownloadsFollowTheCountryAlone(RouteWalk &walk)
{
    QStringList out;
    int changed = 0;
    for (const QJsonValue &app : walk.analyticsApps()) {
        const QJsonObject all = report(walk, app, QStringLiteral("funnel"));
        if (!all.contains(QLatin1String("store_downloads")))
            continue;
        const double downloads = all[QLatin1String("store_downloads")].toDouble();
        const QJsonObject options = report(walk, app, QStringLiteral("options"))[QLatin1String("filters")].toObject();
        QStringList others;
        for (const QJsonValue &o : options[QLatin1String("platforms")].toArray())
            others << QStringLiteral("platform=") + o[QLatin1String("value")].toString();
        const QJsonArray versions = options[QLatin1String("versions")].toArray();
        if (!versions.isEmpty())
            others << QStringLiteral("version=") + versions.first()[QLatin1String("value")].toString();
        for (const QJsonValue &e : options[QLatin1String("experiments")].toArray())
            if (const QJsonArray variants = e[QLatin1String("variants")].toArray(); !variants.isEmpty())
                others << QStringLiteral("experiment=%1&variant=%2")
                              .arg(e[QLatin1String("experiment")].toString(), variants.first()[QLatin1String("value")].toString());
        // At the real today installs go on arriving between two asks: the narrowed figure is the
        // whole one as asked just before or just after it, or between the two.
        for (const QString &filter : std::as_const(others)) {
            const double before = report(walk, app, QStringLiteral("funnel"))[QLatin1String("store_downloads")].toDouble(-1);
            const double narrowed = report(walk, app, QStringLiteral("funnel"), filter)[QLatin1String("store_downloads")].toDouble(-1);
            const double after = report(walk, app, QStringLiteral("funnel"))[QLatin1String("store_downloads")].toDouble(-1);
            const bool within = sameNumber(narrowed, before) || sameNumber(narrowed, after)
                || (narrowed >= std::min(before, after) && narrowed <= std::max(before, after));
            if (!within)
                out << QStringLiteral("%1: store downloads %2, with %3 %4").arg(appLabel(app)).arg(before).arg(filter).arg(narrowed);
        }
        // The country narrows them to that country's days, as it narrows the installs.
        const QJsonArray countries = options[QLatin1String("countries")].toArray();
        for (qsizetype i = 0; i < std::min<qsizetype>(2, countries.size()); ++i) {
            const QString filter = QStringLiteral("country=") + countries[i][QLatin1String("value")].toString();
            const QJsonObject narrowed = report(walk, app, QStringLiteral("funnel"), filter);
            const double inCountry = narrowed[QLatin1String("store_downloads")].toDouble(-1);
            const double after = report(walk, app, QStringLiteral("funnel"))[QLatin1String("store_downloads")].toDouble(-1);
            if (inCountry > std::max(downloads, after) || inCountry < 0)
                out << QStringLiteral("%1: store downloads %2, with %3 %4").arg(appLabel(app)).arg(downloads).arg(filter).arg(inCountry);
            changed += downloads > 0 && inCountry < downloads;
        }
    }
    if (changed == 0)
        out << QStringLiteral("no app's store downloads narrowed by its country");
    return out;
}

// ---- one list of onboarding steps ----

QStringList stepIds(const QJsonArray &steps)
{
    QStringList ids;
    for (const QJsonValue &s : steps)
        if (s[QLatin1String("kind")].toString() == QLatin1String("step"))
            ids << s[QLatin1String("id")].toString();
    return ids;
}

QStringList oneListOfSteps(RouteWalk &walk)
{
    QStringList out;
    for (const QJsonValue &app : walk.analyticsApps()) {
        const QStringList funnel = stepIds(report(walk, app, QStringLiteral("funnel"))[QLatin1String("steps")].toArray());
        if (funnel.isEmpty())
            continue;
        QStringList setup;
        for (const QJsonValue &s : walk.get(QStringLiteral("analytics/%1/setup").arg(idOf(app)))[QLatin1String("setup")][QLatin1String("steps")].toArray())
            setup << s[QLatin1String("key")].toString();
        for (const QString &key : std::as_const(setup))
            if (!funnel.contains(key))
                out << QStringLiteral("%1: Setup lists %2, the funnel's steps are %3").arg(appLabel(app), key, funnel.join(u','));
        for (const char *dimension : {"variant", "platform", "version"}) {
            const QJsonObject compare = report(walk, app, QStringLiteral("compare"), QStringLiteral("dimension=") + QLatin1String(dimension))[QLatin1String("report")].toObject();
            for (const char *segment : {"a", "b"}) {
                if (!compare[QLatin1String(segment)].isObject())
                    continue;
                const QStringList compared = stepIds(compare[QLatin1String(segment)][QLatin1String("steps")].toArray());
                if (compared != funnel)
                    out << QStringLiteral("%1: Compare by %2 (%3) lists %4 (%5 steps), the funnel %6 (%7)")
                               .arg(appLabel(app), QLatin1String(dimension), QLatin1String(segment), compared.join(u','))
                               .arg(compared.size())
                               .arg(funnel.join(u','))
                               .arg(funnel.size());
            }
        }
    }
    return out;
}

// ---- one record of an app's downloads ----

// The tracked app behind an analytics app (the same store id and store).
QJsonObject trackedAppOf(RouteWalk &walk, const QJsonValue &app)
{
    for (const QJsonValue &t : walk.trackedApps())
        if (t[QLatin1String("store_id")] == app[QLatin1String("store_id")] && t[QLatin1String("platform")] == app[QLatin1String("platform")])
            return t.toObject();
    return {};
}

// The days an analytics app collected on, as the home lists it: from the day it was enabled to
// the day of the last event it received; none when it never received one.
std::optional<std::pair<QString, QString>> collectedDays(const QJsonValue &app)
{
    const QDateTime enabled = QDateTime::fromString(app[QLatin1String("enabled_at")].toString(), Qt::ISODate);
    const QDateTime last = QDateTime::fromString(app[QLatin1String("last_received_at")].toString(), Qt::ISODate);
    if (!enabled.isValid() || !last.isValid())
        return std::nullopt;
    return std::pair(enabled.toUTC().date().toString(Qt::ISODate), last.toUTC().date().toString(Qt::ISODate));
}

// The days of the app page's store series within the funnel's period on which the app collected
// too, with the store's figure of each (App Store first-time downloads, Google Play user installs)
// and its installations (first downloads and reinstalls).
struct StoreDaysOfTheFunnel {
    QMap<QString, double> downloads;
    QMap<QString, double> installed;
    bool hasSeries = false;
};
StoreDaysOfTheFunnel storeDaysOfTheFunnel(RouteWalk &walk, const QJsonValue &app, const QJsonObject &funnel)
{
    StoreDaysOfTheFunnel out;
    const QString from = funnel[QLatin1String("filters")][QLatin1String("from")].toString();
    const QString to = funnel[QLatin1String("filters")][QLatin1String("to")].toString();
    const auto collected = collectedDays(app);
    const bool play = app[QLatin1String("platform")].toString() == QLatin1String("android");
    const QJsonArray series = walk.page(idOf(trackedAppOf(walk, app)))[QLatin1String(play ? "play_console" : "app_store")][QLatin1String("series")].toArray();
    out.hasSeries = !series.isEmpty();
    for (const QJsonValue &day : series) {
        const QString date = day[QLatin1String("date")].toString();
        if (date < from || date > to || !collected || date < collected->first || date > collected->second)
            continue;
        out.downloads.insert(date, day[QLatin1String(play ? "installs" : "downloads")].toDouble());
        out.installed.insert(date, play ? day[QLatin1String("installs")].toDouble()
                                        : day[QLatin1String("downloads")].toDouble() + day[QLatin1String("redownloads")].toDouble());
    }
    return out;
}

// The funnel's store downloads are the app page's store series over the days of the funnel's
// period on which the app collected, absent exactly when the page shows no store figures; and the
// installs the SDK saw on those days are no more than the store's installations of them.
QStringList storeDownloadsAreTheStoresRecord(RouteWalk &walk)
{
    QStringList out;
    int compared = 0;
    for (const QJsonValue &app : walk.analyticsApps()) {
        if (trackedAppOf(walk, app).isEmpty()) {
            out << QStringLiteral("%1: no tracked app with its store id").arg(appLabel(app));
            continue;
        }
        const QJsonObject funnel = report(walk, app, QStringLiteral("funnel"));
        const StoreDaysOfTheFunnel store = storeDaysOfTheFunnel(walk, app, funnel);
        if (!store.hasSeries) {
            if (funnel.contains(QLatin1String("store_downloads")))
                out << QStringLiteral("%1: store downloads %2 while its page shows no store series")
                           .arg(appLabel(app))
                           .arg(funnel[QLatin1String("store_downloads")].toDouble());
            continue;
        }
        double downloads = 0, installed = 0;
        for (auto it = store.downloads.constBegin(); it != store.downloads.constEnd(); ++it) {
            downloads += *it;
            installed += store.installed.value(it.key());
        }
        ++compared;
        if (!funnel.contains(QLatin1String("store_downloads")) || !sameNumber(funnel[QLatin1String("store_downloads")].toDouble(), downloads))
            out << QStringLiteral("%1: funnel store downloads %2 for %3..%4, its page's series over the %5 days of it the app collected on %6")
                       .arg(appLabel(app), funnel[QLatin1String("store_downloads")].toVariant().toString(),
                            text(funnel[QLatin1String("filters")][QLatin1String("from")]), text(funnel[QLatin1String("filters")][QLatin1String("to")]))
                       .arg(store.downloads.size())
                       .arg(downloads);
        // First opens on those days, against what the store installed on them.
        double opened = 0;
        for (const QJsonValue &day : funnel[QLatin1String("daily")].toArray())
            if (store.downloads.contains(day[QLatin1String("date")].toString()))
                opened += day[QLatin1String("installs")].toDouble();
        if (opened > installed)
            out << QStringLiteral("%1: %2 first opens on the store's days, the store installed %3").arg(appLabel(app)).arg(opened).arg(installed);
    }
    if (compared == 0)
        out << QStringLiteral("no analytics app has store figures on its page");
    return out;
}

// The funnel's store comparison sets installs and downloads of one span beside each other: the
// downloads name their first and last day, those of the page's store series within the period
// on which the app collected (every day between them reported by the store and listed among the
// funnel's daily installs, the installs set beside them), and none with 0 downloads when the two
// have no day in common; the daily installs over the period add up to the cohort.
QStringList theStoreComparisonSpansOneSetOfDays(RouteWalk &walk)
{
    QStringList out;
    int compared = 0, narrowed = 0;
    for (const QJsonValue &app : walk.analyticsApps()) {
        const QJsonObject funnel = report(walk, app, QStringLiteral("funnel"));
        const QString from = funnel[QLatin1String("filters")][QLatin1String("from")].toString();
        const QString to = funnel[QLatin1String("filters")][QLatin1String("to")].toString();
        double daily = 0;
        QSet<QString> listed;
        for (const QJsonValue &day : funnel[QLatin1String("daily")].toArray()) {
            listed.insert(day[QLatin1String("date")].toString());
            if (day[QLatin1String("date")].toString() >= from && day[QLatin1String("date")].toString() <= to)
                daily += day[QLatin1String("installs")].toDouble();
        }
        if (!sameNumber(daily, funnel[QLatin1String("cohort")][QLatin1String("count")].toDouble()))
            out << QStringLiteral("%1: %2 installs counted, its daily installs %3..%4 add up to %5")
                       .arg(appLabel(app)).arg(funnel[QLatin1String("cohort")][QLatin1String("count")].toDouble()).arg(from, to).arg(daily);
        if (!funnel.contains(QLatin1String("store_downloads")))
            continue;
        const StoreDaysOfTheFunnel store = storeDaysOfTheFunnel(walk, app, funnel);
        ++compared;
        const QString first = funnel[QLatin1String("store_downloads_from")].toString();
        const QString through = funnel[QLatin1String("store_downloads_through")].toString();
        const auto said = [](const QString &day) { return day.isEmpty() ? QStringLiteral("(none said)") : day; };
        if (store.downloads.isEmpty()) {
            if (!first.isEmpty() || !through.isEmpty() || funnel[QLatin1String("store_downloads")].toDouble(-1) != 0)
                out << QStringLiteral("%1: installs of %2..%3 (collected %4) beside %5 store downloads of %6..%7, though the store reported none of the days it collected on")
                           .arg(appLabel(app), from, to, collectedDays(app) ? collectedDays(app)->first + QStringLiteral("..") + collectedDays(app)->second : QStringLiteral("never"))
                           .arg(funnel[QLatin1String("store_downloads")].toDouble())
                           .arg(said(first), said(through));
            continue;
        }
        if (first != store.downloads.firstKey() || through != store.downloads.lastKey()) {
            out << QStringLiteral("%1: store downloads of %2..%3, the days of %4..%5 both the store reported and the app collected on are %6..%7")
                       .arg(appLabel(app), said(first), said(through), from, to, store.downloads.firstKey(), store.downloads.lastKey());
            continue;
        }
        narrowed += first > from || through < to;
        for (QDate d = QDate::fromString(first, Qt::ISODate); d.isValid() && d <= QDate::fromString(through, Qt::ISODate); d = d.addDays(1)) {
            if (!store.downloads.contains(d.toString(Qt::ISODate)))
                out << QStringLiteral("%1: store downloads of %2..%3 without the store's %4").arg(appLabel(app), first, through, d.toString(Qt::ISODate));
            if (!listed.contains(d.toString(Qt::ISODate)))
                out << QStringLiteral("%1: store downloads of %2..%3, the funnel lists no installs of %4").arg(appLabel(app), first, through, d.toString(Qt::ISODate));
        }
    }
    if (compared == 0)
        out << QStringLiteral("no funnel compares its installs with store downloads");
    else if (narrowed == 0)
        out << QStringLiteral("no funnel's store comparison spans fewer days than its period");
    return out;
}

// ---- a stage measured against the one before it ----

// Every stage's share of the one it is measured against is a share (the installs that reached
// both), at most 1, and what was dropped is the rest of that stage; a funnel step goes up only
// past an optional step.
QStringList stagesAreSharesOfTheStageBefore(RouteWalk &walk)
{
    QStringList out;
    for (const QJsonValue &app : walk.analyticsApps()) {
        const QJsonArray steps = report(walk, app, QStringLiteral("funnel"))[QLatin1String("steps")].toArray();
        QHash<QString, double> countOf;
        for (const QJsonValue &st : steps)
            countOf.insert(st[QLatin1String("id")].toString(), st[QLatin1String("count")].toDouble());
        // A stage that holds more installs than the one listed above it comes after an optional
        // step, measured against the stage above that step.
        for (qsizetype i = 1; i < steps.size(); ++i)
            if (steps[i][QLatin1String("count")].toDouble() > steps[i - 1][QLatin1String("count")].toDouble() && !steps[i - 1][QLatin1String("optional")].toBool()
                && !steps[i][QLatin1String("optional")].toBool())
                out << QStringLiteral("%1: %2 (%3) after %4 (%5), which is not optional")
                           .arg(appLabel(app), steps[i][QLatin1String("id")].toString())
                           .arg(steps[i][QLatin1String("count")].toDouble())
                           .arg(steps[i - 1][QLatin1String("id")].toString())
                           .arg(steps[i - 1][QLatin1String("count")].toDouble());
        for (const QJsonValue &st : steps) {
            if (!st[QLatin1String("from_previous")].isDouble())
                continue;
            const double share = st[QLatin1String("from_previous")].toDouble();
            const double previous = countOf.value(st[QLatin1String("previous")].toString());
            if (share > 1 + 1e-9 || share < 0)
                out << QStringLiteral("%1: %2 is %3 of %4").arg(appLabel(app), st[QLatin1String("id")].toString()).arg(share).arg(st[QLatin1String("previous")].toString());
            if (share * previous > st[QLatin1String("count")].toDouble() + 1e-6)
                out << QStringLiteral("%1: %2 of %3 reached %4, more than its %5").arg(appLabel(app)).arg(share * previous).arg(st[QLatin1String("previous")].toString(), st[QLatin1String("id")].toString()).arg(st[QLatin1String("count")].toDouble());
            if (st[QLatin1String("drop_off")].isDouble() && !sameNumber(st[QLatin1String("drop_off")].toDouble() + share * previous, previous))
                out << QStringLiteral("%1: %2 dropped %3 of %4 with a share of %5")
                           .arg(appLabel(app), st[QLatin1String("id")].toString())
                           .arg(st[QLatin1String("drop_off")].toDouble())
                           .arg(previous)
                           .arg(share);
        }
    }
    return out;
}

// ---- the filter options count as the reports do ----

// Each value of the options' filters and user properties carries the reports' scaled count and
// its collected installs: over a filter, the counts add up to the funnel's cohort and the
// installs to its installs (a sampled app's too).
QStringList optionsCountAsTheReports(RouteWalk &walk)
{
    QStringList out;
    int sampled = 0;
    for (const QJsonValue &app : walk.analyticsApps()) {
        const QJsonObject cohort = report(walk, app, QStringLiteral("funnel"))[QLatin1String("cohort")].toObject();
        const QJsonObject options = report(walk, app, QStringLiteral("options"))[QLatin1String("filters")].toObject();
        sampled += cohort[QLatin1String("count")].toDouble() > cohort[QLatin1String("installs")].toDouble();
        for (const char *filter : {"versions", "platforms", "countries"}) {
            double count = 0;
            qint64 installs = 0;
            for (const QJsonValue &o : options[QLatin1String(filter)].toArray()) {
                count += o[QLatin1String("count")].toDouble();
                installs += o[QLatin1String("installs")].toInteger();
            }
            if (!sameNumber(count, cohort[QLatin1String("count")].toDouble()) || installs != cohort[QLatin1String("installs")].toInteger())
                out << QStringLiteral("%1: %2 count %3 and installs %4, the funnel's cohort %5 and %6")
                           .arg(appLabel(app), QLatin1String(filter))
                           .arg(count)
                           .arg(installs)
                           .arg(cohort[QLatin1String("count")].toDouble())
                           .arg(cohort[QLatin1String("installs")].toInteger());
        }
    }
    if (sampled == 0)
        out << QStringLiteral("no sampled analytics app");
    return out;
}

// ---- a top list in the order of its figure ----

// Activity's screens come the most views first, "Other screens" placed by its views too (the
// list is drawn as sent, as a top list).
QStringList screensComeByViews(RouteWalk &walk)
{
    QStringList out;
    for (const QJsonValue &app : walk.analyticsApps()) {
        const QJsonArray screens = report(walk, app, QStringLiteral("activity"))[QLatin1String("screens")].toArray();
        for (qsizetype i = 1; i < screens.size(); ++i) {
            const QJsonValue a = screens[i - 1], b = screens[i];
            if (a[QLatin1String("events")].toDouble() < b[QLatin1String("events")].toDouble())
                out << QStringLiteral("%1: %2 (%3) before %4 (%5)")
                           .arg(appLabel(app), a[QLatin1String("value")].toString())
                           .arg(a[QLatin1String("events")].toDouble())
                           .arg(b[QLatin1String("value")].toString())
                           .arg(b[QLatin1String("events")].toDouble());
        }
    }
    return out;
}

// ---- one install, one record ----

// What Live showed of an install at one minute stays on its page and in its row of the installs
// list later on (asked 20 minutes later, when more installs have opened the app): its events are
// still its own, it was last seen no earlier and had no fewer sessions; and every row of the
// list's first page, asked again an hour and a half later, has no fewer sessions and was last seen
// no earlier (a past session stays). Asked at the fixed day alone (the stand-in's clock is set
// three times), then set back; the installs followed are the first four by row id.
QStringList anInstallIsOneRecord(RouteWalk &walk)
{
    QStringList out;
    if (walk.realToday())
        return out;
    const QString at = walk.today().toString(Qt::ISODate);
    const QString first = at + QStringLiteral("T12:05:00Z"), later = at + QStringLiteral("T12:25:00Z"), muchLater = at + QStringLiteral("T13:35:00Z");
    int followed = 0;
    for (const QJsonValue &app : walk.analyticsApps()) {
        walk.api().setSetting(QStringLiteral("clock.now"), first);
        const QString livePath = QStringLiteral("analytics/%1/live").arg(idOf(app));
        const QString listPath = QStringLiteral("analytics/%1/installs").arg(idOf(app));
        QMap<qint64, QSet<qint64>> liveOf;  // install row -> live event ids
        for (const QJsonValue &e : walk.askAgain(livePath)[QLatin1String("events")].toArray())
            if (e[QLatin1String("install_row")].isDouble())
                liveOf[e[QLatin1String("install_row")].toInteger()].insert(e[QLatin1String("id")].toInteger());
        QHash<qint64, QJsonObject> rowsBefore;
        for (const QJsonValue &r : walk.askAgain(listPath)[QLatin1String("installs")].toArray())
            rowsBefore.insert(r[QLatin1String("id")].toInteger(), r.toObject());
        walk.api().setSetting(QStringLiteral("clock.now"), later);
        QHash<qint64, QJsonObject> rowsAfter;
        for (const QJsonValue &r : walk.askAgain(listPath)[QLatin1String("installs")].toArray())
            rowsAfter.insert(r[QLatin1String("id")].toInteger(), r.toObject());
        walk.api().setSetting(QStringLiteral("clock.now"), muchLater);
        for (const QJsonValue &r : walk.askAgain(listPath)[QLatin1String("installs")].toArray()) {
            const auto before = rowsBefore.constFind(r[QLatin1String("id")].toInteger());
            if (before == rowsBefore.cend())
                continue;
            if (r[QLatin1String("sessions")].toInteger() < (*before)[QLatin1String("sessions")].toInteger()
                || r[QLatin1String("last_seen_at")].toString() < (*before)[QLatin1String("last_seen_at")].toString())
                out << QStringLiteral("%1: install %2 last seen %3 with %4 sessions in the list at %5, %6 with %7 at %8")
                           .arg(appLabel(app))
                           .arg(r[QLatin1String("id")].toInteger())
                           .arg((*before)[QLatin1String("last_seen_at")].toString())
                           .arg((*before)[QLatin1String("sessions")].toInteger())
                           .arg(first, r[QLatin1String("last_seen_at")].toString())
                           .arg(r[QLatin1String("sessions")].toInteger())
                           .arg(muchLater);
        }
        walk.api().setSetting(QStringLiteral("clock.now"), later);
        int asked = 0;
        for (auto it = liveOf.constBegin(); it != liveOf.constEnd() && asked < 4; ++it, ++asked) {
            const QString pagePath = QStringLiteral("analytics/%1/installs/%2").arg(idOf(app)).arg(it.key());
            const QJsonObject page = walk.askAgain(pagePath);
            // Every page of its events, newest first.
            QSet<qint64> onPage;
            for (QJsonObject p = page;;) {
                for (const QJsonValue &session : p[QLatin1String("sessions")].toArray())
                    for (const QJsonValue &e : session[QLatin1String("events")].toArray())
                        onPage.insert(e[QLatin1String("id")].toInteger());
                if (!p[QLatin1String("next_before")].isString())
                    break;
                p = walk.askAgain(pagePath + QStringLiteral("?before=") + p[QLatin1String("next_before")].toString());
            }
            for (const qint64 id : it.value())
                if (!onPage.contains(id))
                    out << QStringLiteral("%1: install %2's live event %3 at %4 is not on its page at %5").arg(appLabel(app)).arg(it.key()).arg(id).arg(first, later);
            ++followed;
            if (!rowsBefore.contains(it.key()))
                continue;
            const QJsonObject before = rowsBefore.value(it.key());
            const QJsonObject header = page[QLatin1String("header")].toObject();
            if (header[QLatin1String("last_seen_at")].toString() < before[QLatin1String("last_seen_at")].toString()
                || header[QLatin1String("sessions")].toInteger() < before[QLatin1String("sessions")].toInteger())
                out << QStringLiteral("%1: install %2 last seen %3 with %4 sessions in the list at %5, its page at %6 says %7 and %8")
                           .arg(appLabel(app))
                           .arg(it.key())
                           .arg(before[QLatin1String("last_seen_at")].toString())
                           .arg(before[QLatin1String("sessions")].toInteger())
                           .arg(first, later, header[QLatin1String("last_seen_at")].toString())
                           .arg(header[QLatin1String("sessions")].toInteger());
            if (rowsAfter.contains(it.key()) && rowsAfter.value(it.key())[QLatin1String("last_seen_at")] != header[QLatin1String("last_seen_at")])
                out << QStringLiteral("%1: install %2 last seen %3 in the list, %4 on its page").arg(appLabel(app)).arg(it.key())
                           .arg(rowsAfter.value(it.key())[QLatin1String("last_seen_at")].toString(), header[QLatin1String("last_seen_at")].toString());
        }
    }
    walk.api().setSetting(QStringLiteral("clock.now"), QString());
    if (followed == 0)
        out << QStringLiteral("no install seen live");
    return out;
}

// An install's events on every page of its timeline, oldest page last, by event id.
QMap<qint64, QJsonObject> timelineOf(RouteWalk &walk, const QString &pagePath, QJsonObject *header)
{
    QMap<qint64, QJsonObject> out;
    for (QJsonObject p = walk.askAgain(pagePath);;) {
        if (header && header->isEmpty())
            *header = p[QLatin1String("header")].toObject();
        for (const QJsonValue &session : p[QLatin1String("sessions")].toArray())
            for (const QJsonValue &e : session[QLatin1String("events")].toArray())
                out.insert(e[QLatin1String("id")].toInteger(), e.toObject());
        if (!p[QLatin1String("next_before")].isString())
            return out;
        p = walk.askAgain(pagePath + QStringLiteral("?before=") + p[QLatin1String("next_before")].toString());
    }
}

// A past day of an install reads the same three days later, though nothing of it was removed:
// every event its timeline listed is still there with its time and name, and its row and page
// count no fewer sessions. Every event of a timeline goes by a name the app's Events report or its
// segment options list. The installs followed are the three most recently seen of each app's
// first page (they had live sessions that week). Asked at the fixed day alone, then set back.
QStringList aPastDayOfAnInstallStays(RouteWalk &walk)
{
    QStringList out;
    if (walk.realToday())
        return out;
    const QString first = walk.today().toString(Qt::ISODate) + QStringLiteral("T12:00:00Z");
    const QString later = walk.today().addDays(2).toString(Qt::ISODate) + QStringLiteral("T23:00:00Z");
    int followed = 0;
    for (const QJsonValue &app : walk.analyticsApps()) {
        const QString base = QStringLiteral("analytics/%1/").arg(idOf(app));
        walk.api().setSetting(QStringLiteral("clock.now"), first);
        QSet<QString> known;
        for (const QJsonValue &name : walk.askAgain(base + QStringLiteral("options"))[QLatin1String("segment")][QLatin1String("events")].toArray())
            known.insert(name.toString());
        const QString month = QStringLiteral("from=%1&to=%2").arg(walk.today().addDays(-29).toString(Qt::ISODate), walk.today().toString(Qt::ISODate));
        for (const QJsonValue &e : walk.askAgain(base + QStringLiteral("events?") + month)[QLatin1String("events")].toArray())
            known.insert(e[QLatin1String("name")].toString());
        const QJsonArray rows = walk.askAgain(base + QStringLiteral("installs"))[QLatin1String("installs")].toArray();
        struct Followed {
            QJsonObject row, header;
            QMap<qint64, QJsonObject> events;
        };
        QList<Followed> asked;
        for (qsizetype i = 0; i < std::min<qsizetype>(3, rows.size()); ++i) {
            Followed f{rows[i].toObject(), {}, {}};
            f.events = timelineOf(walk, base + QStringLiteral("installs/%1").arg(f.row[QLatin1String("id")].toInteger()), &f.header);
            for (const QJsonObject &e : std::as_const(f.events))
                if (!known.contains(e[QLatin1String("name")].toString()))
                    out << QStringLiteral("%1: install %2's event %3 at %4 is named \"%5\", which the Events report never lists")
                               .arg(appLabel(app))
                               .arg(f.row[QLatin1String("id")].toInteger())
                               .arg(e[QLatin1String("id")].toInteger())
                               .arg(e[QLatin1String("at")].toString(), e[QLatin1String("name")].toString());
            asked.append(f);
        }
        walk.api().setSetting(QStringLiteral("clock.now"), later);
        for (const Followed &f : std::as_const(asked)) {
            const qint64 row = f.row[QLatin1String("id")].toInteger();
            QJsonObject header;
            const QMap<qint64, QJsonObject> now = timelineOf(walk, base + QStringLiteral("installs/%1").arg(row), &header);
            QStringList gone;
            for (auto it = f.events.constBegin(); it != f.events.constEnd(); ++it)
                if (now.value(it.key()) != it.value())
                    gone << QStringLiteral("%1 %2 (%3)").arg(it.value()[QLatin1String("name")].toString(), it.value()[QLatin1String("at")].toString()).arg(it.key());
            if (!gone.isEmpty())
                out << QStringLiteral("%1: install %2 listed %3 events at %4; at %5 %6 of them are gone or changed, e.g. %7")
                           .arg(appLabel(app))
                           .arg(row)
                           .arg(f.events.size())
                           .arg(first, later)
                           .arg(gone.size())
                           .arg(gone.mid(0, 3).join(QStringLiteral(", ")));
            qint64 listed = -1;
            const QString shortId = f.row[QLatin1String("install_id_short")].toString();
            for (const QJsonValue &r : walk.askAgain(base + QStringLiteral("installs?q=") + shortId)[QLatin1String("installs")].toArray())
                if (r[QLatin1String("id")].toInteger() == row)
                    listed = r[QLatin1String("sessions")].toInteger();
            const qint64 before = f.row[QLatin1String("sessions")].toInteger(), pageBefore = f.header[QLatin1String("sessions")].toInteger();
            if (listed < before || header[QLatin1String("sessions")].toInteger() < pageBefore)
                out << QStringLiteral("%1: install %2 had %3 sessions in the list and %4 on its page at %5, %6 and %7 at %8")
                           .arg(appLabel(app))
                           .arg(row)
                           .arg(before)
                           .arg(pageBefore)
                           .arg(first)
                           .arg(listed)
                           .arg(header[QLatin1String("sessions")].toInteger())
                           .arg(later);
            ++followed;
        }
    }
    walk.api().setSetting(QStringLiteral("clock.now"), QString());
    if (followed == 0)
        out << QStringLiteral("no install followed");
    return out;
}

// ---- conversion windows ----

// One trial window and one paid window for an app's funnel, its paywalls and its comparisons
// (the funnel's stages, Paywall's fair figures, Compare's tests); the home's summary has windows
// of its own (shorter, so that a young period has installs old enough), the same for every app.
QStringList oneWindowPerFigure(RouteWalk &walk)
{
    QStringList out;
    std::optional<std::pair<qint64, qint64>> summaryWindows;
    for (const QJsonValue &app : walk.analyticsApps()) {
        const QJsonObject windows = app[QLatin1String("summary")][QLatin1String("windows")].toObject();
        const std::pair<qint64, qint64> summary{windows[QLatin1String("trial")][QLatin1String("days")].toInteger(),
                                                windows[QLatin1String("paid")][QLatin1String("days")].toInteger()};
        if (!summaryWindows)
            summaryWindows = summary;
        else if (*summaryWindows != summary)
            out << QStringLiteral("%1: the summary's windows %2 and %3 days, another app's %4 and %5")
                       .arg(appLabel(app))
                       .arg(summary.first)
                       .arg(summary.second)
                       .arg(summaryWindows->first)
                       .arg(summaryWindows->second);
        QHash<QString, QHash<QString, qint64>> days;  // metric -> route -> days
        for (const QJsonValue &st : report(walk, app, QStringLiteral("funnel"))[QLatin1String("steps")].toArray())
            if (st[QLatin1String("within_window")].isObject())
                days[st[QLatin1String("kind")].toString()].insert(QStringLiteral("funnel"), st[QLatin1String("within_window")][QLatin1String("days")].toInteger());
        const QJsonObject paywall = report(walk, app, QStringLiteral("paywall"))[QLatin1String("within_window")].toObject();
        for (const char *metric : {"trial", "paid"})
            if (paywall[QLatin1String(metric)].isObject())
                days[QLatin1String(metric)].insert(QStringLiteral("paywall"), paywall[QLatin1String(metric)][QLatin1String("days")].toInteger());
        const QJsonObject compare = report(walk, app, QStringLiteral("compare"), QStringLiteral("dimension=variant"))[QLatin1String("report")].toObject();
        for (const QJsonValue &t : compare[QLatin1String("tests")].toArray())
            days[t[QLatin1String("metric")].toString()].insert(QStringLiteral("compare"), t[QLatin1String("window_days")].toInteger());
        for (const char *metric : {"trial", "paid"}) {
            const QHash<QString, qint64> of = days.value(QLatin1String(metric));
            if (of.size() < 2 || QSet<qint64>(of.cbegin(), of.cend()).size() != 1) {
                QStringList told;
                for (auto it = of.constBegin(); it != of.constEnd(); ++it)
                    told << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
                out << QStringLiteral("%1: %2 windows %3").arg(appLabel(app), QLatin1String(metric), told.join(QStringLiteral(", ")));
            }
        }
    }
    return out;
}

// ---- retention's days ----

// Each day's average pools the weeks that show that day, and a later day is shown by no more
// weeks than an earlier one (a week shows day N once its newest install has lived through it).
QStringList retentionPoolsTheWeeksThatShowADay(RouteWalk &walk)
{
    QStringList out;
    const QStringList keys = {"d1", "d3", "d7", "d14", "d30"};
    for (const QJsonValue &app : walk.analyticsApps()) {
        const QJsonObject r = walk.get(QStringLiteral("analytics/%1/retention").arg(idOf(app)));
        const QJsonArray cohorts = r[QLatin1String("cohorts")].toArray();
        double previous = -1;
        for (const QString &key : keys) {
            double pooled = 0;
            for (const QJsonValue &c : cohorts)
                if (c[key].isDouble())
                    pooled += c[QLatin1String("count")].toDouble();
            const double average = r[QLatin1String("average")][key][QLatin1String("count")].toDouble();
            if (!sameNumber(average, pooled))
                out << QStringLiteral("%1: %2 averages %3 installs, its weeks that show it hold %4").arg(appLabel(app), key).arg(average).arg(pooled);
            if (previous >= 0 && average > previous)
                out << QStringLiteral("%1: %2 counts %3 installs, more than the day before it (%4)").arg(appLabel(app), key).arg(average).arg(previous);
            previous = average;
        }
    }
    return out;
}

struct Relation {
    const char *name;
    std::function<QStringList(RouteWalk &)> check;
};

const QList<Relation> &relations()
{
    static const QList<Relation> all = {
        {"an inbox's rating is its app's", inboxRatingIsItsAppsRating},
        {"Revenue's providers are Setup's", revenueProvidersAreSetups},
        {"received events follow the payers", receivedEventsFollowThePayers},
        {"a day is of the days of data", aDayIsOfTheDaysOfData},
        {"store downloads follow the country alone", storeDownloadsFollowTheCountryAlone},
        {"one list of steps", oneListOfSteps},
        {"store downloads are the store's record", storeDownloadsAreTheStoresRecord},
        {"the store comparison spans one set of days", theStoreComparisonSpansOneSetOfDays},
        {"a stage is a share of the one before", stagesAreSharesOfTheStageBefore},
        {"options count as the reports", optionsCountAsTheReports},
        {"screens come by views", screensComeByViews},
        {"an install is one record", anInstallIsOneRecord},
        {"a past day of an install stays", aPastDayOfAnInstallStays},
        {"one window per figure", oneWindowPerFigure},
        {"retention pools the weeks that show a day", retentionPoolsTheWeeksThatShowADay},
    };
    return all;
}

} // namespace literal_relations

namespace literal_relations {

// Every violation as a warning (the first 40), then whether there were none.
bool noViolations(const QStringList &violations)
{
    for (const QString &v : violations.mid(0, 40))
        qWarning().noquote() << v;
    if (violations.size() > 40)
        qWarning().noquote() << "... and" << violations.size() - 40 << "more";
    return violations.isEmpty();
}

} // namespace literal_relations

class TestAnalyticsLiteralRelations : public QObject {
    Q_OBJECT
    // The walk of each day setting (a fixed day, the real today), made by its first row.
    std::unique_ptr<testsupport::RouteWalk> m_walks[2];

private slots:
    void cleanupTestCase()
    {
        for (auto &walk : m_walks)
            walk.reset();
    }

    // Each relation at the fixed day, then each at the real today.
    void relationHolds_data()
    {
        QTest::addColumn<int>("index");
        const QList<literal_relations::Relation> &all = literal_relations::relations();
        for (int n = 0; n < 2 * int(all.size()); ++n)
            QTest::newRow(qPrintable(QLatin1String(all[n % all.size()].name) + (n < all.size() ? QStringLiteral(", a fixed day") : QStringLiteral(", the real today"))))
                << n;
    }
    void relationHolds()
    {
        QFETCH(int, index);
        const QList<literal_relations::Relation> &all = literal_relations::relations();
        const bool realToday = index >= all.size();
        if (!m_walks[realToday])
            m_walks[realToday] = std::make_unique<testsupport::RouteWalk>(realToday);
        QVERIFY(m_walks[realToday]->analyticsApps().size() >= 5);
        const QStringList violations = all[index % all.size()].check(*m_walks[realToday]);
        QVERIFY2(literal_relations::noViolations(violations), qPrintable(QStringLiteral("%1 violations (listed above)").arg(violations.size())));
    }
};

QTEST_MAIN(TestAnalyticsLiteralRelations)
#include "tst_analytics_literal_relations.moc"
