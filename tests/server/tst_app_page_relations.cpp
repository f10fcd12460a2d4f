// The app pages of the demo against the apps index, the dashboard and themselves, at a fixed day
// and at the real today, over every tracked app, each relation reporting every violation it finds:
//   - an app has one ownership: the index's "owned" is what its Google Play and App Store panels
//     say, and only the user's own apps show store figures;
//   - an app has one list of listing changes: its own timeline entries are the changes its App
//     Store panel marks and measures, on the same days;
//   - the markets an app is live in are those it has a listing in;
//   - one listing reads the same everywhere: the page's screenshots and texts are its own
//     storefront's listing's, and the app has one sync instant on every route;
//   - a keyword's best is the best of its history;
//   - a store's listing changes name only fields of that store, and a competitor's changes come
//     from a competitor the app tracks;
//   - a listing's history is a chain: each change of a field in a market starts from what the
//     change before it left, and none sets the value the field already had;
//   - a listing shows what it was at its read: the page's own listing, each market listing and
//     the optimizer's live copy (and the store's title beside an outdated one) show, of every
//     field their market's timeline changes, what the newest change captured by their read left,
//     and what the first change after it starts from; the title among them;
//   - a store title carries the app's name: the market listings, the title changes and the
//     optimizer's copies show its name and a tagline, while the index, the page and the timeline
//     name the app by its name, and a timeline with changes of the app's own lists its title;
//   - an app's texts are its own: its description names what it is for, its reviews are not
//     another app's word for word, and a review's stars and title tell one story;
//   - an app has one release history: its page's version, its timeline's release, its market
//     listings, its reviews' versions, its sessions by version and its keyword history's live
//     version are the releases its analytics reports (the funnel's release markers over the
//     whole history, the version filter, the comparison and the installs' versions), on the days
//     the markers give (the days the app's analytics collected on, which the markers are of);
//   - an app's listing changes are its own: the funnel's listing markers are its timeline's own
//     changes of those days, and two apps share neither the days and times of their changes nor the texts
//     they changed to (unless they are known for the same words);
//   - builds rise with versions: the conversations of a feedback inbox say one build for a
//     version, and a later version a later build;
//   - a new install opens the version the store has on its day: the release the funnel marks
//     current on the day it first opened, and no older version after a release;
//   - an owned app's store series starts at its first release (or 400 days back): where its
//     analytics mark a release that far back it holds the 400 days, and the Overview's series
//     starts where its apps' do.
#include "support/RouteWalk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QVersionNumber>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace app_page_relations {

using testsupport::RouteWalk;
using Violations = QStringList;

QString compact(const QJsonValue &v)
{
    return testsupport::answerText(v);
}

QString appName(const QJsonObject &page)
{
    return page[QLatin1String("tracked_app")][QLatin1String("name")].toString();
}

// Every tracked app with its page.
struct AppPage {
    QJsonObject listed;  // the apps index's item
    QJsonObject page;
    QString where;       // "apps/3 (Trail Notes)"
};

QList<AppPage> appPages(RouteWalk &walk)
{
    QList<AppPage> out;
    for (const QJsonValue &a : walk.trackedApps()) {
        const qint64 id = a[QLatin1String("id")].toInteger();
        const QJsonObject page = walk.page(id);
        out.append({a.toObject(), page, QStringLiteral("apps/%1 (%2)").arg(id).arg(appName(page))});
    }
    return out;
}

Violations ownershipIsOnePerApp(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk)) {
        const bool owned = p.listed[QLatin1String("owned")].toBool();
        const QJsonObject play = p.page[QLatin1String("play_console")].toObject();
        if (play.contains(QLatin1String("owned")) && play[QLatin1String("owned")].toBool() != owned)
            out << QStringLiteral("%1: play_console.owned %2, the apps index says owned %3").arg(p.where, compact(play[QLatin1String("owned")]), compact(owned));
        if (!play[QLatin1String("series")].toArray().isEmpty() && !owned)
            out << QStringLiteral("%1: Play Console figures of an app the index does not tag as the user's").arg(p.where);
        const QJsonObject appStore = p.page[QLatin1String("app_store")].toObject();
        if (appStore[QLatin1String("connected")].toBool() && appStore.contains(QLatin1String("owned")) && appStore[QLatin1String("owned")].toBool() != owned)
            out << QStringLiteral("%1: app_store.owned %2, the apps index says owned %3").arg(p.where, compact(appStore[QLatin1String("owned")]), compact(owned));
        if (!appStore[QLatin1String("series")].toArray().isEmpty() && !owned)
            out << QStringLiteral("%1: App Store Connect figures of an app the index does not tag as the user's").arg(p.where);
    }
    return out;
}

// "2026-12-20 version" for each changed field of a list of dated changes.
QStringList datedFields(const QJsonArray &items, const char *dateKey)
{
    QStringList out;
    for (const QJsonValue &e : items)
        for (const QJsonValue &c : e[QLatin1String("changes")].toArray())
            out << e[QLatin1String(dateKey)].toString().left(10) + QLatin1Char(' ') + c[QLatin1String("field")].toString();
    std::sort(out.begin(), out.end());
    return out;
}

Violations listingChangesAreOneList(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk)) {
        const QJsonObject appStore = p.page[QLatin1String("app_store")].toObject();
        if (!appStore.contains(QLatin1String("change_events")))
            continue;
        QJsonArray own;
        for (const QJsonValue &item : p.page[QLatin1String("metadata_changes")].toArray())
            if (item[QLatin1String("is_self")].toBool())
                own.append(item);
        const QStringList timeline = datedFields(own, "date");
        const QStringList events = datedFields(appStore[QLatin1String("change_events")].toArray(), "date");
        const QStringList impacts = datedFields(appStore[QLatin1String("change_impacts")].toArray(), "date");
        if (timeline != events)
            out << QStringLiteral("%1: the timeline's own changes %2, the App Store panel's change events %3").arg(p.where, timeline.join(u','), events.join(u','));
        if (impacts != events)
            out << QStringLiteral("%1: the change impacts measure %2, the change events are %3").arg(p.where, impacts.join(u','), events.join(u','));
    }
    return out;
}

Violations liveWhereItHasAListing(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk)) {
        QStringList listed;
        for (const QJsonValue &l : p.page[QLatin1String("market_listings")].toArray())
            listed << l[QLatin1String("country")].toString();
        for (const QJsonValue &a : p.page[QLatin1String("availability")].toArray()) {
            const QString country = a[QLatin1String("country")].toString();
            const bool live = a[QLatin1String("available")].toBool();
            if (live != listed.contains(country))
                out << QStringLiteral("%1: %2 available %3 while its market listings are %4").arg(p.where, country, compact(live), listed.join(u','));
            if (a[QLatin1String("lost_recently")].toBool() && live)
                out << QStringLiteral("%1: %2 lost recently and live").arg(p.where, country);
        }
    }
    return out;
}

Violations oneListingOneSync(RouteWalk &walk)
{
    Violations out;
    QHash<qint64, QString> dashboard;
    for (const QJsonValue &a : walk.get(QStringLiteral("dashboard"))[QLatin1String("apps")].toArray())
        dashboard.insert(a[QLatin1String("id")].toInteger(), a[QLatin1String("synced_at")].toString());
    for (const AppPage &p : appPages(walk)) {
        const QJsonObject app = p.page[QLatin1String("tracked_app")].toObject();
        const QString country = app[QLatin1String("country")].toString();
        QJsonObject own;
        for (const QJsonValue &l : p.page[QLatin1String("market_listings")].toArray())
            if (l[QLatin1String("country")].toString() == country)
                own = l.toObject();
        const QString synced = app[QLatin1String("synced_at")].toString();
        if (synced.isEmpty())
            out << QStringLiteral("%1: tracked_app.synced_at is empty").arg(p.where);
        const QStringList others{p.listed[QLatin1String("synced_at")].toString(), dashboard.value(p.listed[QLatin1String("id")].toInteger()),
                                 own.isEmpty() ? synced : own[QLatin1String("synced_at")].toString()};
        for (const QString &other : others)
            if (other != synced) {
                out << QStringLiteral("%1: synced at %2 on its page, %3 in the apps index, %4 on the dashboard, %5 in its listing")
                           .arg(p.where, synced, others[0], others[1], others[2]);
                break;
            }
        if (own.isEmpty())
            continue;
        for (const char *key : {"screenshots", "genres", "description", "version", "short_description"})
            if (own.contains(QLatin1String(key)) && own[QLatin1String(key)] != app[QLatin1String(key)])
                out << QStringLiteral("%1: tracked_app.%2 %3, its %4 listing's %5").arg(p.where, QLatin1String(key), compact(app[QLatin1String(key)]), country,
                                                                                  compact(own[QLatin1String(key)]));
    }
    return out;
}

// The optimizer's live copy of a Google Play app is its store page: the short description and
// description its page shows, word for word.
Violations optimizerLiveIsThePage(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk)) {
        const QJsonObject app = p.page[QLatin1String("tracked_app")].toObject();
        if (app[QLatin1String("platform")].toString() != QLatin1String("android"))
            continue;
        const QString path = QStringLiteral("apps/%1/optimize").arg(app[QLatin1String("id")].toInteger());
        const QJsonObject live = walk.get(path)[QLatin1String("live")].toObject();
        if (live.isEmpty()) {
            out << QStringLiteral("%1: %2 has no live listing in its own storefront").arg(p.where, path);
            continue;
        }
        for (const auto &[liveKey, pageKey] : {std::pair{"subtitle", "short_description"}, std::pair{"description", "description"}})
            if (live[QLatin1String(liveKey)] != app[QLatin1String(pageKey)])
                out << QStringLiteral("%1: %2 live.%3 %4, the page's %5 %6")
                           .arg(p.where, path, QLatin1String(liveKey), compact(live[QLatin1String(liveKey)]), QLatin1String(pageKey),
                                compact(app[QLatin1String(pageKey)]));
    }
    return out;
}

// Every link to the integrations settings is the service's own page, as the settings give it.
Violations oneIntegrationsLink(RouteWalk &walk)
{
    Violations out;
    const QString link = walk.get(QStringLiteral("settings/integrations"))[QLatin1String("web_integrations_url")].toString();
    if (!link.endsWith(QLatin1String("/settings/integrations")))
        out << QStringLiteral("settings/integrations: web_integrations_url %1").arg(compact(link));
    for (const AppPage &p : appPages(walk)) {
        const QJsonValue panel = p.page[QLatin1String("play_console")][QLatin1String("settings_url")];
        if (!panel.isUndefined() && panel.toString() != link)
            out << QStringLiteral("%1: play_console.settings_url %2, the settings' %3").arg(p.where, compact(panel), link);
        const qint64 id = p.listed[QLatin1String("id")].toInteger();
        if (p.listed[QLatin1String("platform")].toString() == QLatin1String("android"))
            continue;
        const QJsonObject history = walk.get(QStringLiteral("apps/%1/keyword-history").arg(id));
        const QJsonValue historyLink = history[QLatin1String("settings_url")];
        if (!historyLink.isUndefined() && historyLink.toString() != link)
            out << QStringLiteral("%1: keyword-history settings_url %2, the settings' %3").arg(p.where, compact(historyLink), link);
    }
    return out;
}

Violations bestIsTheHistorysBest(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk))
        for (const QJsonValue &k : p.page[QLatin1String("keywords")].toArray()) {
            std::optional<qint64> best;
            for (const QJsonValue &h : k[QLatin1String("history")].toArray())
                if (h[QLatin1String("position")].isDouble())
                    best = std::min(best.value_or(h[QLatin1String("position")].toInteger()), h[QLatin1String("position")].toInteger());
            if (k[QLatin1String("current")].isDouble())
                best = std::min(best.value_or(k[QLatin1String("current")].toInteger()), k[QLatin1String("current")].toInteger());
            const QJsonValue shown = k[QLatin1String("best")];
            if (shown.isDouble() != best.has_value() || (best && shown.toInteger() != *best))
                out << QStringLiteral("%1 \"%2\": best %3, its history's best %4")
                           .arg(p.where, k[QLatin1String("term")].toString(), compact(shown), best ? QString::number(*best) : QStringLiteral("none"));
        }
    return out;
}

Violations changesNameTheirStoresFields(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk)) {
        const QJsonObject app = p.page[QLatin1String("tracked_app")].toObject();
        QHash<QString, QString> competitors;  // name -> platform
        for (const QJsonValue &c : p.page[QLatin1String("competitors")].toArray())
            competitors.insert(c[QLatin1String("name")].toString(), c[QLatin1String("platform")].toString(QStringLiteral("ios")));
        const QJsonArray items = p.page[QLatin1String("metadata_changes")].toArray();
        for (const QJsonValue &item : items) {
            const bool self = item[QLatin1String("is_self")].toBool();
            const QString name = item[QLatin1String("app_name")].toString();
            if (!self && !competitors.contains(name))
                out << QStringLiteral("%1: a change of %2, which it does not track as a competitor").arg(p.where, name);
            const QString platform = self ? app[QLatin1String("platform")].toString(QStringLiteral("ios")) : competitors.value(name, QStringLiteral("ios"));
            const QString foreign = platform == QLatin1String("android") ? QStringLiteral("subtitle") : QStringLiteral("short_description");
            for (const QJsonValue &c : item[QLatin1String("changes")].toArray()) {
                const QString field = c[QLatin1String("field")].toString();
                if (field == foreign)
                    out << QStringLiteral("%1: %2's %3 listing changed its %4").arg(p.where, name, platform, field);
            }
        }
    }
    return out;
}

QString reviewsText(const QJsonObject &page)
{
    QStringList out;
    for (const QJsonValue &r : page[QLatin1String("reviews")].toArray())
        out << r[QLatin1String("title")].toString() + QStringLiteral(": ") + r[QLatin1String("body")].toString();
    return out.join(QStringLiteral(" / "));
}

Violations textsAreTheAppsOwn(RouteWalk &walk)
{
    Violations out;
    const QList<AppPage> pages = appPages(walk);
    static const QRegularExpression fault(QStringLiteral("crash|slow|broken|bug|freez"), QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const AppPage &p = pages[i];
        const QJsonObject app = p.page[QLatin1String("tracked_app")].toObject();
        const QJsonArray keywords = p.page[QLatin1String("keywords")].toArray();
        // An app tracked for what it is known for: its description names one of those terms.
        bool named = keywords.isEmpty();
        for (const QJsonValue &k : keywords)
            named |= app[QLatin1String("description")].toString().contains(k[QLatin1String("term")].toString(), Qt::CaseInsensitive);
        if (!named)
            out << QStringLiteral("%1: the description %2 names none of its keywords").arg(p.where, compact(app[QLatin1String("description")]));
        for (const QJsonValue &r : p.page[QLatin1String("reviews")].toArray()) {
            const bool complaint = fault.match(r[QLatin1String("title")].toString()).hasMatch();
            const bool bodyComplains = fault.match(r[QLatin1String("body")].toString()).hasMatch();
            if (complaint && (r[QLatin1String("rating")].toInt() > 3 || !bodyComplains))
                out << QStringLiteral("%1: review %2 \"%3\" with %4 stars reads \"%5\"")
                           .arg(p.where, compact(r[QLatin1String("id")]), r[QLatin1String("title")].toString(), compact(r[QLatin1String("rating")]),
                                r[QLatin1String("body")].toString());
        }
        for (qsizetype j = i + 1; j < pages.size(); ++j)
            if (!keywords.isEmpty() && pages[j].page[QLatin1String("keywords")].toArray() != keywords && reviewsText(p.page) == reviewsText(pages[j].page))
                out << QStringLiteral("%1 and %2 have the same reviews word for word: %3").arg(p.where, pages[j].where, reviewsText(p.page).left(120));
    }
    return out;
}

// ---- one release history -------------------------------------------------------------------

// The store's day of the walk: the day of the store's latest morning check (06:00 UTC).
QDate storeDayOf(RouteWalk &walk)
{
    return walk.storeToday();
}

// An analytics app of the home with its tracked app's page.
struct AnalyticsAppPage {
    QString base;  // "analytics/3/"
    AppPage app;
};

QList<AnalyticsAppPage> analyticsAppPages(RouteWalk &walk)
{
    QList<AnalyticsAppPage> out;
    const QList<AppPage> pages = appPages(walk);
    for (const QJsonValue &a : walk.analyticsApps())
        for (const AppPage &p : pages)
            if (p.listed[QLatin1String("store_id")] == a[QLatin1String("store_id")] && p.listed[QLatin1String("platform")] == a[QLatin1String("platform")])
                out.append({QStringLiteral("analytics/%1/").arg(a[QLatin1String("id")].toInteger()), p});
    return out;
}

// The funnel over the whole kept history (400 days up to today).
QJsonObject wholeHistoryFunnel(RouteWalk &walk, const QString &base)
{
    return walk.get(base + QStringLiteral("funnel?from=%1&to=%2").arg(walk.today().addDays(-399).toString(Qt::ISODate), walk.today().toString(Qt::ISODate)));
}

// A release as a funnel marks it: its day and its version as the installs report it.
struct MarkedRelease {
    QString day;
    QString version;
};

// The funnel's release markers, oldest first.
QList<MarkedRelease> releaseMarkers(const QJsonObject &funnel)
{
    QList<MarkedRelease> out;
    for (const QJsonValue &m : funnel[QLatin1String("markers")].toArray())
        if (m[QLatin1String("kind")].toString() == QLatin1String("version"))
            out.append({m[QLatin1String("date")].toString(), m[QLatin1String("label")].toString()});
    std::sort(out.begin(), out.end(), [](const MarkedRelease &a, const MarkedRelease &b) { return a.day < b.day; });
    return out;
}

// The version (as the installs report it) current on `day` by the markers; empty before them.
QString markedVersionOn(const QList<MarkedRelease> &releases, const QString &day)
{
    QString out;
    for (const MarkedRelease &r : releases)
        if (r.day <= day)
            out = r.version;
    return out;
}

// The own timeline entry that changed the version; none when the timeline has none.
std::optional<QJsonObject> ownRelease(const QJsonObject &page)
{
    for (const QJsonValue &item : page[QLatin1String("metadata_changes")].toArray())
        if (item[QLatin1String("is_self")].toBool())
            for (const QJsonValue &c : item[QLatin1String("changes")].toArray())
                if (c[QLatin1String("field")].toString() == QLatin1String("version"))
                    return item.toObject();
    return std::nullopt;
}

QJsonObject versionChangeOf(const QJsonObject &item)
{
    for (const QJsonValue &c : item[QLatin1String("changes")].toArray())
        if (c[QLatin1String("field")].toString() == QLatin1String("version"))
            return c.toObject();
    return QJsonObject();
}

// The page's own figures of its versions: one version on the page, its listings, its timeline's
// release, its sessions by version and its keyword history.
void pageVersionsAgree(RouteWalk &walk, const AppPage &p, Violations &out)
{
    const QString version = p.page[QLatin1String("tracked_app")][QLatin1String("version")].toString();
    for (const QJsonValue &l : p.page[QLatin1String("market_listings")].toArray())
        if (l[QLatin1String("version")].toString() != version)
            out << QStringLiteral("%1: the page's version %2, its %3 listing's %4").arg(p.where, version, l[QLatin1String("country")].toString(), compact(l[QLatin1String("version")]));
    if (const auto release = ownRelease(p.page); release && versionChangeOf(*release)[QLatin1String("to")].toString() != version)
        out << QStringLiteral("%1: the page's version %2, its timeline's release to %3").arg(p.where, version, compact(versionChangeOf(*release)[QLatin1String("to")]));
    const QJsonArray bySessions = p.page[QLatin1String("app_store")][QLatin1String("sessions_by_app_version")][QLatin1String("sources")].toArray();
    if (!bySessions.isEmpty() && bySessions.last().toString() != version)
        out << QStringLiteral("%1: the page's version %2, its newest sessions by version %3").arg(p.where, version, compact(bySessions.last()));
    if (p.listed[QLatin1String("platform")].toString() != QLatin1String("android"))
        for (const QJsonValue &v : walk.get(QStringLiteral("apps/%1/keyword-history").arg(p.listed[QLatin1String("id")].toInteger()))[QLatin1String("history")][QLatin1String("versions")].toArray())
            if (v[QLatin1String("live")].toBool() && v[QLatin1String("version")].toString() != version)
                out << QStringLiteral("%1: the page's version %2, its keyword history's live version %3").arg(p.where, version, compact(v[QLatin1String("version")]));
}

Violations releaseHistoryIsOnePerApp(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk))
        pageVersionsAgree(walk, p, out);
    const QDate storeDay = storeDayOf(walk);
    const QString period = walk.periodQuery();
    const QList<AnalyticsAppPage> analytics = analyticsAppPages(walk);
    if (analytics.size() < 5)
        out << QStringLiteral("only %1 analytics apps found with their pages").arg(analytics.size());
    for (const AnalyticsAppPage &a : analytics) {
        const AppPage &p = a.app;
        const QJsonObject funnel = wholeHistoryFunnel(walk, a.base);
        const QList<MarkedRelease> releases = releaseMarkers(funnel);
        const QString version = p.page[QLatin1String("tracked_app")][QLatin1String("version")].toString();
        // The markers are of the days the funnel's series holds, those the app collected on: a
        // release before its analytics began or after they ended is marked nowhere.
        const QJsonArray daily = funnel[QLatin1String("daily")].toArray();
        const auto held = [&](const QString &day) {
            return !daily.isEmpty() && day >= daily.first()[QLatin1String("date")].toString() && day <= daily.last()[QLatin1String("date")].toString();
        };
        const std::optional<QJsonObject> ownLatest = ownRelease(p.page);
        if (releases.isEmpty() && (!ownLatest || !held((*ownLatest)[QLatin1String("date")].toString())))
            continue;
        if (releases.isEmpty()) {
            out << QStringLiteral("%1: no release marked over the history, the page is at %2").arg(p.where, version);
            continue;
        }
        // The page's version is the newest release the store's today has (as the installs report it).
        const QString current = markedVersionOn(releases, storeDay.toString(Qt::ISODate));
        if (held(storeDay.toString(Qt::ISODate)) && current != version + QStringLiteral(".0"))
            out << QStringLiteral("%1: the page's version %2, its analytics' release current on %3 is %4 (released %5)")
                       .arg(p.where, version, storeDay.toString(Qt::ISODate), current, releases.last().day);
        QSet<QString> known;
        for (const MarkedRelease &r : releases)
            known.insert(r.version);
        // The timeline's release came out the day the funnel marks it.
        if (const auto release = ownLatest; release && held((*release)[QLatin1String("date")].toString())) {
            const QString day = (*release)[QLatin1String("date")].toString();
            const QString from = versionChangeOf(*release)[QLatin1String("from")].toString() + QStringLiteral(".0");
            const bool marked = std::any_of(releases.begin(), releases.end(), [&](const MarkedRelease &r) { return r.day == day && r.version == version + QStringLiteral(".0"); });
            if (!marked)
                out << QStringLiteral("%1: the timeline's release of %2 on %3 is no release marker of its funnel (newest: %4 on %5)")
                           .arg(p.where, version, day, releases.last().version, releases.last().day);
            if (markedVersionOn(releases, QDate::fromString(day, Qt::ISODate).addDays(-1).toString(Qt::ISODate)) != from)
                out << QStringLiteral("%1: the timeline's release on %2 came after %3, the funnel has %4 the day before")
                           .arg(p.where, day, from, markedVersionOn(releases, QDate::fromString(day, Qt::ISODate).addDays(-1).toString(Qt::ISODate)));
        }
        // A review is of the version the app had the day it was written.
        for (const QJsonValue &r : p.page[QLatin1String("reviews")].toArray()) {
            const int daysAgo = r[QLatin1String("at")].toString().section(QLatin1Char(' '), 0, 0).toInt();
            const QString day = storeDay.addDays(-daysAgo).toString(Qt::ISODate);
            if (held(day) && r[QLatin1String("version")].toString() + QStringLiteral(".0") != markedVersionOn(releases, day))
                out << QStringLiteral("%1: review %2 of %3 written on %4, when its analytics ran %5")
                           .arg(p.where, compact(r[QLatin1String("id")]), compact(r[QLatin1String("version")]), day, markedVersionOn(releases, day));
        }
        // Every version the analytics report is one of the history's.
        QStringList reported;
        for (const QJsonValue &o : walk.get(a.base + QStringLiteral("options?") + period)[QLatin1String("filters")][QLatin1String("versions")].toArray())
            reported << QStringLiteral("the version filter's ") + o[QLatin1String("value")].toString();
        for (const QJsonValue &i : walk.get(a.base + QStringLiteral("installs"))[QLatin1String("installs")].toArray())
            reported << QStringLiteral("install %1's ").arg(i[QLatin1String("id")].toInteger()) + i[QLatin1String("app_version")].toString();
        const QJsonObject compare = walk.get(a.base + QStringLiteral("compare?dimension=version&") + period);
        for (const char *side : {"a", "b"})
            if (compare.contains(QLatin1String(side)))
                reported << QStringLiteral("the comparison's %1 ").arg(QLatin1String(side)) + compare[QLatin1String(side)].toString();
        for (const QString &r : std::as_const(reported))
            if (!known.contains(r.section(QLatin1Char(' '), -1)))
                out << QStringLiteral("%1: %2 is no release of the page's history (newest %3, page at %4)").arg(p.where, r, releases.last().version, version);
    }
    return out;
}

// ---- one list of an app's own listing changes --------------------------------------------------

QJsonArray ownItems(const QJsonObject &page)
{
    QJsonArray own;
    for (const QJsonValue &item : page[QLatin1String("metadata_changes")].toArray())
        if (item[QLatin1String("is_self")].toBool())
            own.append(item);
    return own;
}

Violations listingChangesAreTheAppsOwn(RouteWalk &walk)
{
    Violations out;
    // The funnel marks the app's own changes (the fields besides the version) on their days.
    const QString first = walk.today().addDays(-399).toString(Qt::ISODate);
    const QString last = walk.today().toString(Qt::ISODate);
    for (const AnalyticsAppPage &a : analyticsAppPages(walk)) {
        QStringList timeline, marked;
        // Of the days the funnel's series holds (those the app collected on).
        const QJsonObject funnel = wholeHistoryFunnel(walk, a.base);
        const QJsonArray daily = funnel[QLatin1String("daily")].toArray();
        const QString held[2] = {daily.isEmpty() ? last : std::max(first, daily.first()[QLatin1String("date")].toString()),
                                 daily.isEmpty() ? first : std::min(last, daily.last()[QLatin1String("date")].toString())};
        for (const QJsonValue &item : ownItems(a.app.page)) {
            const QString day = item[QLatin1String("date")].toString();
            if (day < held[0] || day > held[1])
                continue;
            for (const QJsonValue &c : item[QLatin1String("changes")].toArray())
                if (c[QLatin1String("field")].toString() != QLatin1String("version"))
                    timeline << day + QLatin1Char(' ') + c[QLatin1String("field")].toString();
        }
        for (const QJsonValue &m : funnel[QLatin1String("markers")].toArray())
            if (m[QLatin1String("kind")].toString() != QLatin1String("version"))
                for (const QJsonValue &f : m[QLatin1String("fields")].toArray())
                    marked << m[QLatin1String("date")].toString() + QLatin1Char(' ') + f.toString();
        timeline.removeDuplicates();
        marked.removeDuplicates();
        std::sort(timeline.begin(), timeline.end());
        std::sort(marked.begin(), marked.end());
        if (timeline != marked)
            out << QStringLiteral("%1: the funnel marks the listing changes %2, the timeline's own changes are %3").arg(a.app.where, marked.join(u','), timeline.join(u','));
    }
    // Two apps share neither their days and times nor, when known for other words, the texts.
    struct Own {
        QString where;
        QString keywords;
        QStringList moments;
        QHash<QString, QString> texts;  // the text changed to, by "field: text"
    };
    QList<Own> apps;
    for (const AppPage &p : appPages(walk)) {
        const QJsonArray own = ownItems(p.page);
        if (own.isEmpty())
            continue;
        QStringList terms;
        for (const QJsonValue &k : p.page[QLatin1String("keywords")].toArray())
            terms << k[QLatin1String("term")].toString().toLower();
        terms.removeDuplicates();
        std::sort(terms.begin(), terms.end());
        Own o{p.where, terms.join(u','), {}, {}};
        for (const QJsonValue &item : own) {
            o.moments << item[QLatin1String("date")].toString() + QLatin1Char(' ') + item[QLatin1String("at")].toString();
            for (const QJsonValue &c : item[QLatin1String("changes")].toArray())
                if (c[QLatin1String("to")].isString() && c[QLatin1String("field")].toString() != QLatin1String("version"))
                    o.texts.insert(c[QLatin1String("to")].toString(), c[QLatin1String("field")].toString());
        }
        std::sort(o.moments.begin(), o.moments.end());
        apps.append(o);
    }
    for (qsizetype i = 0; i < apps.size(); ++i)
        for (qsizetype j = i + 1; j < apps.size(); ++j) {
            if (apps[i].moments == apps[j].moments)
                out << QStringLiteral("%1 and %2 change their listings at the same moments: %3").arg(apps[i].where, apps[j].where, apps[i].moments.join(u','));
            if (apps[i].keywords == apps[j].keywords || apps[i].keywords.isEmpty() || apps[j].keywords.isEmpty())
                continue;
            for (auto it = apps[i].texts.cbegin(); it != apps[i].texts.cend(); ++it)
                if (apps[j].texts.contains(it.key()))
                    out << QStringLiteral("%1 and %2 both change their %3 to \"%4\"").arg(apps[i].where, apps[j].where, it.value(), it.key());
        }
    return out;
}

// ---- a listing's history is a chain, and a listing shows what it was at its read ---------------

// When the store captured a timeline entry: its day and its time ("06:14 UTC").
QDateTime capturedAt(const QJsonValue &item)
{
    return QDateTime(QDate::fromString(item[QLatin1String("date")].toString(), Qt::ISODate),
                     QTime::fromString(item[QLatin1String("at")].toString().left(5), QStringLiteral("HH:mm")), Qt::UTC);
}

// One change of a field, with when it was captured.
struct CapturedChange {
    QDateTime at;
    QJsonObject change;
};

// The changes of each field of each app in each market ("Penny Budget | us | description"), in
// the order they were captured.
QMap<QString, QList<CapturedChange>> fieldChains(const QJsonObject &page)
{
    QMap<QString, QList<CapturedChange>> out;
    for (const QJsonValue &item : page[QLatin1String("metadata_changes")].toArray())
        for (const QJsonValue &c : item[QLatin1String("changes")].toArray())
            out[QStringLiteral("%1 | %2 | %3").arg(item[QLatin1String("app_name")].toString(), item[QLatin1String("country")].toString(),
                                                   c[QLatin1String("field")].toString())]
                .append({capturedAt(item), c.toObject()});
    for (QList<CapturedChange> &chain : out)
        std::stable_sort(chain.begin(), chain.end(), [](const CapturedChange &a, const CapturedChange &b) { return a.at < b.at; });
    return out;
}

Violations listingHistoryIsAChain(RouteWalk &walk)
{
    Violations out;
    for (const AppPage &p : appPages(walk)) {
        const QMap<QString, QList<CapturedChange>> chains = fieldChains(p.page);
        for (auto it = chains.cbegin(); it != chains.cend(); ++it)
            for (qsizetype i = 0; i < it->size(); ++i) {
                const QJsonObject &c = it->at(i).change;
                const QString when = it->at(i).at.toString(Qt::ISODate);
                if (c.contains(QLatin1String("from")) && c[QLatin1String("from")] == c[QLatin1String("to")])
                    out << QStringLiteral("%1 %2 on %3: changes to %4, the value it already had").arg(p.where, it.key(), when, compact(c[QLatin1String("to")]));
                if (i > 0 && c[QLatin1String("from")] != it->at(i - 1).change[QLatin1String("to")])
                    out << QStringLiteral("%1 %2 on %3: changes from %4, the change before it (%5) left %6")
                               .arg(p.where, it.key(), when, compact(c[QLatin1String("from")]), it->at(i - 1).at.toString(Qt::ISODate),
                                    compact(it->at(i - 1).change[QLatin1String("to")]));
            }
    }
    return out;
}

// What a listing says of a field the timeline changes: the number of its screenshots, else the
// member of that name (the title is the listing's name).
QJsonValue listedValue(const QJsonObject &listing, const QString &field)
{
    if (field == QLatin1String("screenshots"))
        return listing[QLatin1String("screenshots")].isArray() ? QJsonValue(listing[QLatin1String("screenshots")].toArray().size()) : QJsonValue(QJsonValue::Undefined);
    return listing[field == QLatin1String("title") ? QStringLiteral("name") : field];
}

// A listing read at `read` against the app's own changes of its market: it shows what the newest
// change captured by then left, and what the first one after it started from. Gives the fields
// it held against a change.
QStringList listingAgreesAtItsRead(const AppPage &p, const QString &what, const QJsonObject &listing, const QString &country, Violations &out)
{
    QStringList held;
    const QDateTime read = QDateTime::fromString(listing[QLatin1String("synced_at")].toString(), Qt::ISODate).toUTC();
    if (!read.isValid())
        return held;
    const QMap<QString, QList<CapturedChange>> chains = fieldChains(p.page);
    const QString own = QStringLiteral("%1 | %2 | ").arg(appName(p.page), country);
    for (auto it = chains.cbegin(); it != chains.cend(); ++it) {
        if (!it.key().startsWith(own))
            continue;
        const QString field = it.key().mid(own.size());
        const QJsonValue shown = listedValue(listing, field);
        if (shown.isUndefined())
            continue;
        std::optional<CapturedChange> before, after;
        for (const CapturedChange &c : *it)
            if (c.at <= read)
                before = c;
            else if (!after)
                after = c;
        if (before || after)
            held << field;
        if (before && before->change[QLatin1String("to")] != shown)
            out << QStringLiteral("%1: %2 read %3 shows %4 %5, the change of %6 left %7")
                       .arg(p.where, what, read.toString(Qt::ISODate), field, compact(shown), before->at.toString(Qt::ISODate), compact(before->change[QLatin1String("to")]));
        if (after && after->change.contains(QLatin1String("from")) && after->change[QLatin1String("from")] != shown)
            out << QStringLiteral("%1: %2 read %3 shows %4 %5, the change of %6 (after the read) starts from %7")
                       .arg(p.where, what, read.toString(Qt::ISODate), field, compact(shown), after->at.toString(Qt::ISODate), compact(after->change[QLatin1String("from")]));
    }
    return held;
}

Violations aListingShowsWhatItWasAtItsRead(RouteWalk &walk)
{
    Violations out;
    int listings = 0, titles = 0;
    for (const AppPage &p : appPages(walk)) {
        const QJsonObject app = p.page[QLatin1String("tracked_app")].toObject();
        // The page's own listing shows no title: the name it carries is the app's.
        QJsonObject own = app;
        own.remove(QStringLiteral("name"));
        listingAgreesAtItsRead(p, QStringLiteral("the page's listing"), own, app[QLatin1String("country")].toString(), out);
        for (const QJsonValue &l : p.page[QLatin1String("market_listings")].toArray()) {
            ++listings;
            titles += listingAgreesAtItsRead(p, QStringLiteral("the %1 listing").arg(l[QLatin1String("country")].toString()), l.toObject(),
                                             l[QLatin1String("country")].toString(), out)
                          .contains(QStringLiteral("title"));
        }
        // The optimizer's live copy of its own storefront: its subtitle is the listing's second
        // line (a Google Play app's short description, with its description).
        const QJsonObject live = walk.get(QStringLiteral("apps/%1/optimize").arg(app[QLatin1String("id")].toInteger()))[QLatin1String("live")].toObject();
        if (live.isEmpty())
            continue;
        const bool play = app[QLatin1String("platform")].toString() == QLatin1String("android");
        QJsonObject copy{{QStringLiteral("synced_at"), live[QLatin1String("synced_at")]}, {QStringLiteral("name"), live[QLatin1String("title")]},
                         {play ? QStringLiteral("short_description") : QStringLiteral("subtitle"), live[QLatin1String("subtitle")]}};
        if (play)
            copy.insert(QStringLiteral("description"), live[QLatin1String("description")]);
        titles += listingAgreesAtItsRead(p, QStringLiteral("the optimizer's live copy"), copy, app[QLatin1String("country")].toString(), out)
                      .contains(QStringLiteral("title"));
        // Beside an outdated copy, the title the store page showed at its own read.
        if (live.contains(QLatin1String("store_title")))
            titles += listingAgreesAtItsRead(p, QStringLiteral("the optimizer's store title"),
                                             QJsonObject{{QStringLiteral("synced_at"), live[QLatin1String("store_synced_at")]},
                                                         {QStringLiteral("name"), live[QLatin1String("store_title")]}},
                                             app[QLatin1String("country")].toString(), out)
                          .contains(QStringLiteral("title"));
    }
    if (listings < 30)
        out << QStringLiteral("only %1 market listings").arg(listings);
    if (titles < 10)
        out << QStringLiteral("only %1 listings show a title their timeline changes").arg(titles);
    return out;
}

// The store's title of an app is its name and a tagline wherever a listing shows it (its market
// listings, its timeline's title changes, the optimizer's live copy and the store's title beside
// an outdated one), while its name is the app's own in the apps index, on its page and in its
// timeline; a timeline that lists changes of the app's own listing lists the title it had then.
Violations titlesCarryTheAppsName(RouteWalk &walk)
{
    Violations out;
    int changed = 0;
    for (const AppPage &p : appPages(walk)) {
        const QString name = appName(p.page);
        if (p.listed[QLatin1String("name")].toString() != name)
            out << QStringLiteral("%1: named %2 in the apps index").arg(p.where, compact(p.listed[QLatin1String("name")]));
        QList<std::pair<QString, QJsonValue>> titles;  // where, the title shown
        for (const QJsonValue &l : p.page[QLatin1String("market_listings")].toArray())
            titles.append({QStringLiteral("the %1 listing's name").arg(l[QLatin1String("country")].toString()), l[QLatin1String("name")]});
        bool own = false, titleChanged = false;
        for (const QJsonValue &item : p.page[QLatin1String("metadata_changes")].toArray()) {
            if (!item[QLatin1String("is_self")].toBool())
                continue;
            own = true;
            if (item[QLatin1String("app_name")].toString() != name)
                out << QStringLiteral("%1: a change of its own listing names the app %2").arg(p.where, compact(item[QLatin1String("app_name")]));
            for (const QJsonValue &c : item[QLatin1String("changes")].toArray())
                if (c[QLatin1String("field")].toString() == QLatin1String("title")) {
                    titleChanged = true;
                    for (const char *side : {"from", "to"})
                        titles.append({QStringLiteral("the title change of %1 %2").arg(item[QLatin1String("date")].toString(), QLatin1String(side)), c[QLatin1String(side)]});
                }
        }
        changed += titleChanged;
        if (own && !titleChanged)
            out << QStringLiteral("%1: its timeline lists changes of its own listing but not its title").arg(p.where);
        const QJsonObject live = walk.get(QStringLiteral("apps/%1/optimize").arg(p.listed[QLatin1String("id")].toInteger()))[QLatin1String("live")].toObject();
        for (const char *key : {"title", "store_title"})
            if (live.contains(QLatin1String(key)))
                titles.append({QStringLiteral("the optimizer's live %1").arg(QLatin1String(key)), live[QLatin1String(key)]});
        for (const auto &[where, title] : std::as_const(titles))
            if (!title.isString() || !title.toString().startsWith(name) || title.toString().size() > 30)
                out << QStringLiteral("%1: %2 is %3, not its name and a tagline of at most 30 characters").arg(p.where, where, compact(title));
    }
    if (changed < 3)
        out << QStringLiteral("only %1 timelines change a title").arg(changed);
    return out;
}

// ---- versions and builds on both sides --------------------------------------------------------

// The version and build a conversation's sender ran ("6.9 (412)"), by version, of every inbox of
// a tracked app: a later version has a later build, and one version one build.
Violations buildsRiseWithVersions(RouteWalk &walk)
{
    Violations out;
    int seen = 0;
    for (const QJsonValue &i : walk.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray()) {
        const qint64 inbox = i[QLatin1String("id")].toInteger();
        QMap<QVersionNumber, QSet<qint64>> builds;
        qint64 offset = 0;
        for (int page = 0; page < 50; ++page) {
            const QJsonObject answer = walk.get(QStringLiteral("inbox/threads?status=all&inbox=%1&limit=100&offset=%2").arg(inbox).arg(offset));
            for (const QJsonValue &t : answer[QLatin1String("threads")].toArray()) {
                const QJsonObject context = walk.get(QStringLiteral("inbox/threads/%1").arg(t[QLatin1String("id")].toInteger()))[QLatin1String("context")].toObject();
                if (context[QLatin1String("app_version")].isString() && context[QLatin1String("build")].isString()) {
                    builds[QVersionNumber::fromString(context[QLatin1String("app_version")].toString())].insert(context[QLatin1String("build")].toString().toLongLong());
                    ++seen;
                }
            }
            if (!answer[QLatin1String("next_offset")].isDouble())
                break;
            offset = answer[QLatin1String("next_offset")].toInteger();
        }
        std::optional<std::pair<QVersionNumber, qint64>> before;  // the newest build of the version before
        for (auto it = builds.cbegin(); it != builds.cend(); ++it) {
            if (it->size() > 1)
                out << QStringLiteral("inbox %1 (%2): version %3 as %4 builds").arg(inbox).arg(i[QLatin1String("app")][QLatin1String("name")].toString(), it.key().toString()).arg(it->size());
            const qint64 lowest = *std::min_element(it->begin(), it->end());
            if (before && lowest <= before->second)
                out << QStringLiteral("inbox %1 (%2): %3 (%4) beside %5 (%6)")
                           .arg(inbox).arg(i[QLatin1String("app")][QLatin1String("name")].toString(), it.key().toString()).arg(lowest)
                           .arg(before->first.toString()).arg(before->second);
            before = std::pair{it.key(), *std::max_element(it->begin(), it->end())};
        }
    }
    if (seen < 100)
        out << QStringLiteral("only %1 conversations say their version and build").arg(seen);
    return out;
}

// A new install opens the version the store has on its day: every install the Users page lists
// ran the release its funnel marks current on the day it first opened, and after a release no
// install of an older version is first opened (the comparison by version of the days since holds
// none).
Violations aNewInstallOpensTheCurrentVersion(RouteWalk &walk)
{
    Violations out;
    int installs = 0;
    for (const AnalyticsAppPage &a : analyticsAppPages(walk)) {
        const QList<MarkedRelease> releases = releaseMarkers(wholeHistoryFunnel(walk, a.base));
        if (releases.isEmpty())
            continue;
        for (const QJsonValue &i : walk.get(a.base + QStringLiteral("installs"))[QLatin1String("installs")].toArray()) {
            ++installs;
            const QString day = QDateTime::fromString(i[QLatin1String("first_seen_at")].toString(), Qt::ISODate).toUTC().date().toString(Qt::ISODate);
            if (i[QLatin1String("app_version")].toString() != markedVersionOn(releases, day))
                out << QStringLiteral("%1: install %2 first opened on %3 runs %4, the release then was %5")
                           .arg(a.app.where, i[QLatin1String("install_id_short")].toString(), day, i[QLatin1String("app_version")].toString(), markedVersionOn(releases, day));
        }
        const MarkedRelease newest = releases.last();
        if (newest.day > walk.today().toString(Qt::ISODate))
            continue;
        const QJsonObject compare = walk.get(a.base + QStringLiteral("compare?dimension=version&from=%1&to=%2").arg(newest.day, walk.today().toString(Qt::ISODate)));
        for (const char *side : {"a", "b"}) {
            const QString version = compare[QLatin1String(side)].toString();
            const qint64 cohort = compare[QLatin1String("report")][QLatin1String(side)][QLatin1String("cohort")][QLatin1String("installs")].toInteger();
            if (!version.isEmpty() && version != newest.version && cohort > 0)
                out << QStringLiteral("%1: the comparison of %2 to %3 holds %4 installs of %5 first opened since %6 came out")
                           .arg(a.app.where, newest.day, walk.today().toString(Qt::ISODate)).arg(cohort).arg(version, newest.version);
        }
    }
    if (installs < 40)
        out << QStringLiteral("only %1 installs listed").arg(installs);
    return out;
}

// ---- an app's store series start at its first release -----------------------------------------

// Every owned app's App Store series ends on the day the morning's sync holds and begins at its
// first release or 400 days before its end: an app whose analytics mark a release 400 days back
// holds all 400 days. The Overview adds the owned apps up over the days their series hold.
Violations storeSeriesStartAtTheFirstRelease(RouteWalk &walk)
{
    Violations out;
    QHash<QString, QList<MarkedRelease>> markers;  // by store id
    for (const AnalyticsAppPage &a : analyticsAppPages(walk))
        markers.insert(a.app.listed[QLatin1String("store_id")].toString(), releaseMarkers(wholeHistoryFunnel(walk, a.base)));
    QString earliest;
    int known = 0;
    for (const AppPage &p : appPages(walk)) {
        const QJsonArray series = p.page[QLatin1String("app_store")][QLatin1String("series")].toArray();
        if (series.isEmpty() || !p.listed[QLatin1String("owned")].toBool())
            continue;
        const QDate first = QDate::fromString(series.first()[QLatin1String("date")].toString(), Qt::ISODate);
        const QDate last = QDate::fromString(series.last()[QLatin1String("date")].toString(), Qt::ISODate);
        if (earliest.isEmpty() || first.toString(Qt::ISODate) < earliest)
            earliest = first.toString(Qt::ISODate);
        const QList<MarkedRelease> releases = markers.value(p.listed[QLatin1String("store_id")].toString());
        if (releases.isEmpty())
            continue;
        ++known;
        const QDate released = QDate::fromString(releases.first().day, Qt::ISODate);
        const QDate expected = std::max(released, last.addDays(-399));
        if (first > expected)
            out << QStringLiteral("%1: its App Store series starts on %2 (%3 days), though %4 came out on %5")
                       .arg(p.where, first.toString(Qt::ISODate)).arg(series.size()).arg(releases.first().version, releases.first().day);
    }
    const QJsonObject portfolio = walk.get(QStringLiteral("dashboard"))[QLatin1String("portfolio")].toObject();
    if (!earliest.isEmpty() && portfolio[QLatin1String("series_from")].toString() != earliest)
        out << QStringLiteral("the Overview's series starts on %1, its apps' on %2").arg(portfolio[QLatin1String("series_from")].toString(), earliest);
    if (known < 3)
        out << QStringLiteral("only %1 owned apps with analytics and an App Store series").arg(known);
    return out;
}

} // namespace app_page_relations

class AppPageRelationsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testsupport::RouteWalk> m_walks[2];

    testsupport::RouteWalk &walkOf(bool realToday)
    {
        auto &walk = m_walks[realToday ? 1 : 0];
        if (!walk)
            walk = std::make_unique<testsupport::RouteWalk>(realToday);
        return *walk;
    }

    // The violations the relation finds, shown as warnings above the failure.
    void holds(const std::function<QStringList(testsupport::RouteWalk &)> &relation)
    {
        QFETCH(bool, realToday);
        testsupport::RouteWalk &walk = walkOf(realToday);
        QVERIFY2(walk.trackedApps().size() >= 30, "the demo's tracked apps");
        const QString failure = testsupport::violationsShown(relation(walk));
        QVERIFY2(walk.failures().isEmpty(), qPrintable(walk.failures().join(u',')));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

private slots:
    void cleanupTestCase() { m_walks[0].reset(), m_walks[1].reset(); }

    void anAppHasOneOwnership_data() { testsupport::bothDaysRows(); }
    void anAppHasOneOwnership() { holds(app_page_relations::ownershipIsOnePerApp); }
    void anAppHasOneListOfListingChanges_data() { testsupport::bothDaysRows(); }
    void anAppHasOneListOfListingChanges() { holds(app_page_relations::listingChangesAreOneList); }
    void anAppIsLiveWhereItHasAListing_data() { testsupport::bothDaysRows(); }
    void anAppIsLiveWhereItHasAListing() { holds(app_page_relations::liveWhereItHasAListing); }
    void aListingReadsTheSameEverywhere_data() { testsupport::bothDaysRows(); }
    void aListingReadsTheSameEverywhere() { holds(app_page_relations::oneListingOneSync); }
    void aKeywordsBestIsItsHistorysBest_data() { testsupport::bothDaysRows(); }
    void aKeywordsBestIsItsHistorysBest() { holds(app_page_relations::bestIsTheHistorysBest); }
    void listingChangesNameTheirStoresFields_data() { testsupport::bothDaysRows(); }
    void listingChangesNameTheirStoresFields() { holds(app_page_relations::changesNameTheirStoresFields); }
    void anAppsTextsAreItsOwn_data() { testsupport::bothDaysRows(); }
    void anAppsTextsAreItsOwn() { holds(app_page_relations::textsAreTheAppsOwn); }
    void anAppHasOneReleaseHistory_data() { testsupport::bothDaysRows(); }
    void anAppHasOneReleaseHistory() { holds(app_page_relations::releaseHistoryIsOnePerApp); }
    void anAppsListingChangesAreItsOwn_data() { testsupport::bothDaysRows(); }
    void anAppsListingChangesAreItsOwn() { holds(app_page_relations::listingChangesAreTheAppsOwn); }
    void theOptimizersLiveCopyIsThePage_data() { testsupport::bothDaysRows(); }
    void theOptimizersLiveCopyIsThePage() { holds(app_page_relations::optimizerLiveIsThePage); }
    void aListingsHistoryIsAChain_data() { testsupport::bothDaysRows(); }
    void aListingsHistoryIsAChain() { holds(app_page_relations::listingHistoryIsAChain); }
    void aListingShowsWhatItWasAtItsRead_data() { testsupport::bothDaysRows(); }
    void aListingShowsWhatItWasAtItsRead() { holds(app_page_relations::aListingShowsWhatItWasAtItsRead); }
    void aTitleCarriesTheAppsName_data() { testsupport::bothDaysRows(); }
    void aTitleCarriesTheAppsName() { holds(app_page_relations::titlesCarryTheAppsName); }
    void buildsRiseWithVersions_data() { testsupport::bothDaysRows(); }
    void buildsRiseWithVersions() { holds(app_page_relations::buildsRiseWithVersions); }
    void aNewInstallOpensTheCurrentVersion_data() { testsupport::bothDaysRows(); }
    void aNewInstallOpensTheCurrentVersion() { holds(app_page_relations::aNewInstallOpensTheCurrentVersion); }
    void storeSeriesStartAtTheFirstRelease_data() { testsupport::bothDaysRows(); }
    void storeSeriesStartAtTheFirstRelease() { holds(app_page_relations::storeSeriesStartAtTheFirstRelease); }
    void oneIntegrationsLink_data() { testsupport::bothDaysRows(); }
    void oneIntegrationsLink() { holds(app_page_relations::oneIntegrationsLink); }
};

QTEST_GUILESS_MAIN(AppPageRelationsTest)
#include "tst_app_page_relations.moc"
