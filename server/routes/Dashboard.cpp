// GET dashboard: the account's tracked apps with their rank figures and latest moves, the
// storefronts, the default country, the number of keyword lists, the portfolio summary (once
// some app has keywords) with a daily reach series (once owned apps are imported), and whether
// App Store Connect is connected.
//
// What the dashboard needs of the tracked apps is gathered by `gatherPortfolio` (over the
// tracked-app tables and made-up ranks of the apps routes); everything after it works on plain
// facts. The reach of the owned apps (impressions, downloads, page views) is what their pages show
// day by day (appStorePageSeries), so the portfolio is the sum of its apps; beside its page views go
// the downloads of the apps that report them (page_view_downloads), the other side of the
// conversion.
// The server setting "dashboard.fail_status" (tests) makes the endpoint answer with that status.
#include "core/Api.h"
#include "routes/AppDetail.h"
#include "routes/AppListing.h"
#include "routes/Integrations.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"
#include "routes/StoreDays.h"
#include "routes/StoreIcons.h"
#include "routes/Storefronts.h"
#include "routes/TrackedApps.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

struct KeywordFacts {
    QString term;
    // Whether its rank was checked: a keyword still pending shows no position on its page, and
    // counts only among the keywords.
    bool checked = false;
    // Position at each of the last two rank checks it had, oldest first; none where the app was
    // not ranked.
    QList<std::optional<int>> checks;
};

// One day of an app's App Store figures as its page shows them; a figure the page does not report
// that day is absent.
struct DayReach {
    std::optional<qint64> impressions;
    std::optional<qint64> downloads;
    std::optional<qint64> pageViews;
    std::optional<qint64> pageViewDownloads;  // the downloads of the apps that report page views
};

struct AppFacts {
    qint64 id = 0;
    QString name;
    QString iconUrl;
    QString country;
    QString platform;
    bool owned = false;                    // imported from App Store Connect
    std::optional<QString> lastCheckedAt;  // none until the first rank check
    std::optional<QString> syncedAt;
    QList<KeywordFacts> keywords;
    QList<int> topTenWeeks;  // the keywords in the top 10 week by week, the last today (topTenByWeek)
    QMap<QString, DayReach> reach;  // by day "yyyy-MM-dd"; empty for an app without App Store figures
};

struct PortfolioFacts {
    QList<AppFacts> apps;
    qint64 keywordLists = 0;
    bool ascConnected = false;
};

bool dashboardHasTable(Api &api, const char *name)
{
    return api.db().one(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
                        {QString::fromLatin1(name)})
        .has_value();
}

QString dashboardText(const Row &row, const char *column)
{
    return row.value(QString::fromLatin1(column)).toString();
}

std::optional<qint64> dashboardFigure(const QJsonObject &day, const char *key)
{
    const QJsonValue v = day.value(QLatin1String(key));
    return v.isDouble() ? std::optional<qint64>(qint64(std::llround(v.toDouble()))) : std::nullopt;
}

QMap<QString, DayReach> reachOf(const QJsonArray &series)
{
    QMap<QString, DayReach> out;
    for (const QJsonValue &v : series) {
        const QJsonObject day = v.toObject();
        out.insert(day.value(QStringLiteral("date")).toString().left(10),
                   DayReach{dashboardFigure(day, "impressions"), dashboardFigure(day, "downloads"), dashboardFigure(day, "product_page_views"), std::nullopt});
    }
    return out;
}

// Reads the tracked apps with their keywords and the ranks of the last two rank checks, the
// keyword lists and the App Store Connect connection of one account. A rank check runs every
// morning once an app has keywords; an app without keywords has never been checked.
PortfolioFacts gatherPortfolio(Api &api, qint64 userId)
{
    ensureTrackedAppsSchema(api);
    PortfolioFacts facts;
    if (dashboardHasTable(api, "keyword_lists"))
        facts.keywordLists = api.db()
                                 .one(QStringLiteral("SELECT COUNT(*) AS n FROM keyword_lists WHERE user_id = ?"), {userId})
                                 ->value(QStringLiteral("n"))
                                 .toLongLong();
    facts.ascConnected = ascConnected(api, userId);
    const QDate today = storeToday(api);
    const QList<QDate> checkDays = {today.addDays(-1), today};
    for (const Row &row : api.db().query(QStringLiteral("SELECT * FROM tracked_apps WHERE user_id = ? ORDER BY id"), {userId})) {
        AppFacts app;
        const QList<Row> keywordRows = trackedKeywords(api, row.value(QStringLiteral("id")).toLongLong());
        app.id = row.value(QStringLiteral("id")).toLongLong();
        app.name = dashboardText(row, "name");
        app.iconUrl = trackedAppIconUrl(api, row);
        app.country = dashboardText(row, "country");
        app.platform = dashboardText(row, "platform");
        app.owned = row.value(QStringLiteral("owned")).toInt() != 0;
        app.syncedAt = trackedAppSyncedAt(api, row);
        for (const Row &k : keywordRows) {
            KeywordFacts kw;
            kw.term = dashboardText(k, "term");
            kw.checked = trackedKeywordCheckedAt(api, k).has_value();
            // The positions every route shows for the days its checks read (rankOn): a keyword
            // enters the ranking at the last check when its app had no position the day before;
            // a keyword tracked since the last check has had one check alone.
            for (const QDate &day : checkDays)
                if (trackedKeywordCheckedOn(api, k, day))
                    kw.checks.append(rankOn(row, kw.term, dashboardText(k, "country"), day));
            app.keywords.append(kw);
        }
        app.topTenWeeks = topTenByWeek(api, row, checkedKeywords(api, keywordRows), today);
        if (const auto checked = trackedAppCheckedAt(api, keywordRows))
            app.lastCheckedAt = storeInstantText(*checked);
        if (app.owned)
            app.reach = reachOf(appStorePageSeries(api, row, today));
        facts.apps.append(app);
    }
    return facts;
}

// ---- figures ----------------------------------------------------------------------------------

std::optional<int> latest(const KeywordFacts &k)
{
    return k.checks.isEmpty() ? std::nullopt : k.checks.last();
}

int countWithin(const AppFacts &app, int limit)
{
    int n = 0;
    for (const KeywordFacts &k : app.keywords)
        if (auto p = latest(k); k.checked && p && *p <= limit)
            ++n;
    return n;
}

// The change in the keywords in the top 10 over the last week; none without two weeks of checks.
std::optional<qint64> topTenWeekChange(const AppFacts &app)
{
    const qsizetype n = app.topTenWeeks.size();
    if (n < 2)
        return std::nullopt;
    return qint64(app.topTenWeeks.at(n - 1) - app.topTenWeeks.at(n - 2));
}

QJsonArray movesOf(const AppFacts &app)
{
    QJsonArray out;
    for (const KeywordFacts &k : app.keywords) {
        // A move is between two checks.
        if (k.checks.size() < 2 || !k.checked)
            continue;
        const std::optional<int> to = k.checks.last();
        const std::optional<int> from = k.checks.at(k.checks.size() - 2);
        if (!to || from == to)
            continue;
        QJsonObject move{{QStringLiteral("term"), k.term}, {QStringLiteral("to"), *to}};
        if (from) {
            // A newly ranked keyword has no earlier position: no from and no delta.
            move.insert(QStringLiteral("from"), *from);
            move.insert(QStringLiteral("delta"), *from - *to);
        }
        out.append(move);
    }
    return out;
}

std::optional<qint64> impressionsOn(const AppFacts &app, const QDate &day)
{
    return app.reach.value(day.toString(Qt::ISODate)).impressions;
}

void addFigure(std::optional<qint64> &sum, const std::optional<qint64> &v)
{
    if (v)
        sum = sum.value_or(0) + *v;
}

QJsonObject dashboardAppJson(const AppFacts &app)
{
    QJsonObject o{{QStringLiteral("id"), app.id},
                  {QStringLiteral("name"), app.name},
                  {QStringLiteral("country"), app.country},
                  {QStringLiteral("keywords_count"), qint64(app.keywords.size())},
                  {QStringLiteral("in_top10"), countWithin(app, 10)},
                  {QStringLiteral("in_top50"), countWithin(app, 50)},
                  {QStringLiteral("last_checked_at"),
                   app.lastCheckedAt ? QJsonValue(*app.lastCheckedAt) : QJsonValue(QJsonValue::Null)}};
    if (!app.iconUrl.isEmpty())
        o.insert(QStringLiteral("icon_url"), app.iconUrl);
    if (!app.platform.isEmpty())
        o.insert(QStringLiteral("platform"), app.platform);
    if (app.syncedAt)
        o.insert(QStringLiteral("synced_at"), *app.syncedAt);
    // The top-10 trend and its change over the last week, as the apps list draws it.
    QJsonArray visibility;
    for (const int count : app.topTenWeeks)
        visibility.append(count);
    o.insert(QStringLiteral("visibility_series"), visibility);
    if (const auto change = topTenWeekChange(app))
        o.insert(QStringLiteral("visibility_delta"), *change);
    // The impressions of the 30 days its page counts: those ending on the last day it reports them.
    QDate last;
    for (auto it = app.reach.constBegin(); it != app.reach.constEnd(); ++it)
        if (it->impressions)
            last = QDate::fromString(it.key(), Qt::ISODate);
    if (app.owned && last.isValid()) {
        qint64 total = 0;
        QJsonArray series;
        for (int d = 29; d >= 0; --d) {
            const qint64 v = impressionsOn(app, last.addDays(-d)).value_or(0);
            total += v;
            series.append(v);
        }
        o.insert(QStringLiteral("impressions"), total);
        o.insert(QStringLiteral("impressions_series"), series);
    }
    o.insert(QStringLiteral("moves"), movesOf(app));
    return o;
}

QJsonObject portfolioJson(const QList<AppFacts> &apps, const QDate &today)
{
    qint64 keywords = 0, top10 = 0, top50 = 0, visibilityDelta = 0;
    QSet<QString> countries;
    std::optional<QString> lastChecked;
    bool anyOwned = false;
    QString firstDay;  // the first day an owned app's series holds
    for (const AppFacts &a : apps) {
        keywords += a.keywords.size();
        top10 += countWithin(a, 10);
        top50 += countWithin(a, 50);
        countries.insert(a.country);
        if (a.lastCheckedAt && (!lastChecked || *a.lastCheckedAt > *lastChecked))
            lastChecked = a.lastCheckedAt;
        // The top-10 count's change over the week is the sum of its apps'.
        visibilityDelta += topTenWeekChange(a).value_or(0);
        anyOwned = anyOwned || a.owned;
        if (a.owned && !a.reach.isEmpty() && (firstDay.isEmpty() || a.reach.firstKey() < firstDay))
            firstDay = a.reach.firstKey();
    }
    QJsonObject o{{QStringLiteral("apps"), qint64(apps.size())},
                  {QStringLiteral("keywords"), keywords},
                  {QStringLiteral("storefronts"), qint64(countries.size())},
                  {QStringLiteral("in_top10"), top10},
                  {QStringLiteral("in_top50"), top50},
                  {QStringLiteral("last_checked_at"), lastChecked ? QJsonValue(*lastChecked) : QJsonValue(QJsonValue::Null)},
                  {QStringLiteral("visibility_delta"), visibilityDelta}};
    QJsonArray series;
    if (anyOwned) {
        // The reach of the owned apps over the days their pages' series hold (each from the app's
        // first release, 400 days at most; 120 days when none has figures yet) up to the last day
        // the morning's sync holds: each day the sum of what their pages show that day; a figure
        // no page reports that day is left out.
        const QDate end = appStoreThrough(today);
        const QDate start = firstDay.isEmpty() ? end.addDays(-119) : QDate::fromString(firstDay, Qt::ISODate);
        for (QDate d = start; d <= end; d = d.addDays(1)) {
            const QString day = d.toString(Qt::ISODate);
            DayReach sum;
            // Each figure is the sum of the apps that report it, so the portfolio's page views
            // are never fewer than one app's. Page views turn into downloads: beside them go the
            // downloads of the same apps, so the two sides of the conversion come from the same
            // apps (an app whose analytics reports are still being prepared has downloads and no
            // page views yet).
            for (const AppFacts &a : apps) {
                const DayReach r = a.reach.value(day);
                addFigure(sum.impressions, r.impressions);
                addFigure(sum.downloads, r.downloads);
                addFigure(sum.pageViews, r.pageViews);
                if (r.pageViews)
                    addFigure(sum.pageViewDownloads, r.downloads.value_or(0));
            }
            QJsonObject point{{QStringLiteral("date"), day}};
            if (sum.impressions)
                point.insert(QStringLiteral("impressions"), *sum.impressions);
            if (sum.downloads)
                point.insert(QStringLiteral("downloads"), *sum.downloads);
            if (sum.pageViews) {
                point.insert(QStringLiteral("page_views"), *sum.pageViews);
                point.insert(QStringLiteral("page_view_downloads"), *sum.pageViewDownloads);
            }
            series.append(point);
        }
        o.insert(QStringLiteral("series_from"), start.toString(Qt::ISODate));
        // The last day the series holds (a day, not the instant it ends: that may be to come).
        o.insert(QStringLiteral("analytics_through"), end.toString(Qt::ISODate));
    }
    o.insert(QStringLiteral("series"), series);
    return o;
}

} // namespace

void registerDashboardRoutes(Api &api)
{
    Api *a = &api;
    api.get(QStringLiteral("dashboard"), [a](const Call &call) {
        // Tests make the endpoint fail with a status of their choice.
        if (const int status = a->setting(QStringLiteral("dashboard.fail_status")).toInt(); status >= 400)
            return Reply::error(status, QStringLiteral("The dashboard is unavailable right now."));
        const PortfolioFacts facts = gatherPortfolio(*a, *call.userId);
        const QDate today = storeToday(*a);
        QJsonArray apps;
        bool anyKeywords = false;
        for (const AppFacts &app : facts.apps) {
            apps.append(dashboardAppJson(app));
            anyKeywords = anyKeywords || !app.keywords.isEmpty();
        }
        QJsonObject o{{QStringLiteral("apps"), apps},
                      {QStringLiteral("storefronts"), storefrontsJson()},
                      {QStringLiteral("default_country"), facts.apps.isEmpty() ? QStringLiteral("us") : facts.apps.first().country},
                      {QStringLiteral("keyword_lists_count"), facts.keywordLists},
                      {QStringLiteral("asc_connected"), facts.ascConnected}};
        // No portfolio while no tracked app has keywords.
        o.insert(QStringLiteral("portfolio"), anyKeywords ? QJsonValue(portfolioJson(facts.apps, today)) : QJsonValue(QJsonValue::Null));
        return Reply::json(o);
    });
}

} // namespace standin
