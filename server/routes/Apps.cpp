// Tracked apps of the stand-in server: the apps index with the user's tracked apps, keyword lists,
// storefronts, store search results and the count of own apps still to import (GET apps), tracking
// a store app (POST apps), importing the own apps (POST apps/import-owned), stopping tracking
// (DELETE apps/{id}) and adding keywords and competitors to a tracked app.
//
// Ranks are made up but stable for an app, keyword and day, and move from day to day.
#include "core/Api.h"
#include "routes/AppListing.h"
#include "routes/Catalogue.h"
#include "routes/Integrations.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"
#include "routes/StoreIcons.h"
#include "routes/Storefronts.h"
#include "routes/TrackedApps.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace standin {

void ensureTrackedAppsSchema(Api &api)
{
    // As ensureAnalyticsSchema(): tables made outside a request's transaction are not checked again.
    static const QString made = QStringLiteral("tracked_apps.schema");
    if (api.remembers(made))
        return;
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS tracked_apps (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
        " name TEXT NOT NULL DEFAULT '', platform TEXT NOT NULL, store_id TEXT NOT NULL, country TEXT NOT NULL,"
        " owned INTEGER NOT NULL DEFAULT 0, seller_name TEXT, icon_url TEXT, store_url TEXT NOT NULL DEFAULT '',"
        " created_at TEXT NOT NULL DEFAULT '', created_ms INTEGER NOT NULL DEFAULT 0, imported INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS tracked_keywords (id INTEGER PRIMARY KEY AUTOINCREMENT, app_id INTEGER NOT NULL,"
        " term TEXT NOT NULL, country TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT '', created_ms INTEGER NOT NULL DEFAULT 0,"
        " due_ms INTEGER NOT NULL DEFAULT 0, last_checked_ms INTEGER, in_listing INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS tracked_competitors (id INTEGER PRIMARY KEY AUTOINCREMENT, app_id INTEGER NOT NULL,"
        " platform TEXT NOT NULL, store_id TEXT NOT NULL, name TEXT, seller_name TEXT, icon_url TEXT);"
        // The apps whose tracking stopped while an inbox of the account was of them (stopTrackingApp).
        "CREATE TABLE IF NOT EXISTS stopped_apps (id INTEGER PRIMARY KEY, user_id INTEGER NOT NULL,"
        " name TEXT NOT NULL DEFAULT '', platform TEXT NOT NULL, store_id TEXT NOT NULL, country TEXT NOT NULL,"
        " owned INTEGER NOT NULL DEFAULT 0, seller_name TEXT, icon_url TEXT, store_url TEXT NOT NULL DEFAULT '',"
        " created_at TEXT NOT NULL DEFAULT '', created_ms INTEGER NOT NULL DEFAULT 0, imported INTEGER NOT NULL DEFAULT 0);"));
    if (!api.db().inTransaction())
        api.remember(made);
}

std::optional<Row> trackedApp(Api &api, qint64 userId, qint64 appId)
{
    return api.db().one(QStringLiteral("SELECT * FROM tracked_apps WHERE id = ? AND user_id = ?"), {appId, userId});
}

namespace {

// The columns of a tracked app, which a stopped app's record keeps.
const QString kTrackedAppColumns = QStringLiteral("id, user_id, name, platform, store_id, country, owned, seller_name, icon_url, store_url,"
                                           " created_at, created_ms, imported");

bool appsHasTable(Api &api, const QString &name)
{
    return api.db().one(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {name}).has_value();
}

// Whether an analytics or feedback inbox of the account is of the app.
bool appsInboxIsOf(Api &api, qint64 appId)
{
    return (appsHasTable(api, QStringLiteral("analytics_inboxes"))
            && api.db().one(QStringLiteral("SELECT id FROM analytics_inboxes WHERE tracked_app_id = ?"), {appId}))
           || (appsHasTable(api, QStringLiteral("fb_inbox_setup"))
               && api.db().one(QStringLiteral("SELECT inbox_id FROM fb_inbox_setup WHERE tracked_app_id = ?"), {appId}));
}

} // namespace

std::optional<Row> appRecord(Db &db, qint64 appId)
{
    if (auto tracked = db.one(QStringLiteral("SELECT * FROM tracked_apps WHERE id = ?"), {appId}))
        return tracked;
    return db.one(QStringLiteral("SELECT * FROM stopped_apps WHERE id = ?"), {appId});
}

void stopTrackingApp(Api &api, qint64 appId)
{
    // What the account keeps of the app as one it tracks goes with it.
    for (const char *table : {"tracked_keywords", "tracked_competitors", "optimizer_drafts", "live_listings", "listing_versions",
                              "keyword_history_notes", "owned_app_territories"})
        if (appsHasTable(api, QString::fromLatin1(table)))
            api.db().exec(QStringLiteral("DELETE FROM %1 WHERE app_id = ?").arg(QLatin1String(table)), {appId});
    const bool kept = appsInboxIsOf(api, appId);
    if (kept)
        api.db().exec(QStringLiteral("INSERT OR REPLACE INTO stopped_apps(%1) SELECT %1 FROM tracked_apps WHERE id = ?").arg(kTrackedAppColumns), {appId});
    else
        // How the stand-in shows the app's store side follows its id: an id never tracked again.
        for (const char *table : {"app_panel_variants", "app_listing_variants"})
            if (appsHasTable(api, QString::fromLatin1(table)))
                api.db().exec(QStringLiteral("DELETE FROM %1 WHERE app_id = ?").arg(QLatin1String(table)), {appId});
    api.db().exec(QStringLiteral("DELETE FROM tracked_apps WHERE id = ?"), {appId});
}

void forgetStoppedAppUnlessInboxed(Api &api, qint64 appId)
{
    if (appsInboxIsOf(api, appId))
        return;
    api.db().exec(QStringLiteral("DELETE FROM stopped_apps WHERE id = ?"), {appId});
    for (const char *table : {"app_panel_variants", "app_listing_variants"})
        if (appsHasTable(api, QString::fromLatin1(table)) && !api.db().one(QStringLiteral("SELECT id FROM tracked_apps WHERE id = ?"), {appId}))
            api.db().exec(QStringLiteral("DELETE FROM %1 WHERE app_id = ?").arg(QLatin1String(table)), {appId});
}

std::optional<qint64> reviveStoppedApp(Api &api, qint64 userId, const QString &platform, const QString &storeId, const QString &country)
{
    const auto stopped = api.db().one(QStringLiteral("SELECT id FROM stopped_apps WHERE user_id = ? AND platform = ? AND store_id = ? ORDER BY id LIMIT 1"),
                                      {userId, platform, storeId});
    if (!stopped)
        return std::nullopt;
    const qint64 id = stopped->value(QStringLiteral("id")).toLongLong();
    // Tracked anew (no keywords, its history from now), in the storefront asked for.
    api.db().exec(QStringLiteral("INSERT INTO tracked_apps(%1) SELECT id, user_id, name, platform, store_id, ?, owned, seller_name, icon_url,"
                                 " store_url, ?, ?, imported FROM stopped_apps WHERE id = ?")
                      .arg(kTrackedAppColumns),
                  {country, isoNow(api), api.nowMs(), id});
    api.db().exec(QStringLiteral("DELETE FROM stopped_apps WHERE id = ?"), {id});
    return id;
}

QList<Row> trackedKeywords(Api &api, qint64 appId)
{
    return api.db().query(QStringLiteral("SELECT id, term, country, created_ms, due_ms, last_checked_ms FROM tracked_keywords WHERE app_id = ? ORDER BY id"),
                          {appId});
}

std::optional<QDateTime> trackedKeywordCheckedAt(Api &api, const Row &keyword)
{
    const QVariant last = keyword.value(QStringLiteral("last_checked_ms"));
    return keywordCheckedAt(api, keyword.value(QStringLiteral("due_ms")).toLongLong(),
                            last.isNull() ? std::nullopt : std::optional<qint64>(last.toLongLong()));
}

std::optional<QDate> trackedKeywordFirstDay(Api &api, const Row &keyword)
{
    if (!trackedKeywordCheckedAt(api, keyword))
        return std::nullopt;
    const QDate today = storeToday(api);
    const qint64 tracked = keyword.value(QStringLiteral("created_ms")).toLongLong();
    // A row from before tracking times were kept: the month its page always showed.
    if (tracked <= 0)
        return today.addDays(-(kUnknownTrackingDays - 1));
    // The store's day at its tracking: the first check read that day's ranks. A tracking later
    // than the store's now (a fixed day in the past) is checked on that day.
    const QDate first = latestDailyAt(QDateTime::fromMSecsSinceEpoch(tracked, Qt::UTC), QTime(kStoreCheckHour, 0)).date();
    return std::min(first, today);
}

bool trackedKeywordCheckedOn(Api &api, const Row &keyword, const QDate &day)
{
    const std::optional<QDate> first = trackedKeywordFirstDay(api, keyword);
    return first && *first <= day && day <= storeToday(api);
}

QList<Row> checkedKeywords(Api &api, const QList<Row> &keywords)
{
    QList<Row> out;
    for (const Row &k : keywords)
        if (trackedKeywordCheckedAt(api, k))
            out.append(k);
    return out;
}

std::optional<QDateTime> trackedAppCheckedAt(Api &api, const QList<Row> &keywords)
{
    std::optional<QDateTime> latest;
    for (const Row &k : keywords)
        if (const auto at = trackedKeywordCheckedAt(api, k); at && (!latest || *at > *latest))
            latest = at;
    return latest;
}

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<int> rankOn(const Row &trackedApp, const QString &term, const QString &country, const QDate &day)
{
    return storeRank(trackedApp.value(QStringLiteral("platform")).toString(), trackedApp.value(QStringLiteral("store_id")).toString(), term,
                     country, day);
}

QList<int> topTenByWeek(Api &api, const Row &trackedApp, const QList<Row> &keywords, const QDate &today)
{
    QList<std::pair<Row, QDate>> checked;
    std::optional<QDate> earliest;
    for (const Row &k : keywords)
        if (const auto first = trackedKeywordFirstDay(api, k)) {
            checked.append({k, *first});
            earliest = earliest ? std::min(*earliest, *first) : *first;
        }
    QList<int> out;
    for (int back = 11; earliest && back >= 0; --back) {
        const QDate day = today.addDays(-back * 7);
        if (day < *earliest)
            continue;
        int count = 0;
        for (const auto &[k, first] : checked) {
            if (day < first)
                continue;
            const auto rank = rankOn(trackedApp, k.value(QStringLiteral("term")).toString(), k.value(QStringLiteral("country")).toString(), day);
            count += rank && *rank <= 10;
        }
        out.append(count);
    }
    return out;
}

namespace {

// The ids of the account's own apps that the service reads through its App Store Connect
// connection and imports (POST apps/import-owned).
const QString kOwnedSeeds[] = {QStringLiteral("1500023757"), QStringLiteral("1500166299")};

// An own app: the store app of its id in the one Apple store the catalogue lists it in.
struct OwnStoreApp {
    QString platform;
    QString storeId;
};
QList<OwnStoreApp> ownStoreApps()
{
    QList<OwnStoreApp> out;
    for (const QString &id : kOwnedSeeds)
        out.append({catalogueAppleStore(id).value_or(QStringLiteral("ios")), id});
    return out;
}

QJsonObject listItem(Api &api, const Row &row)
{
    const qint64 id = row.value(QStringLiteral("id")).toLongLong();
    const QString country = row.value(QStringLiteral("country")).toString();
    const QList<Row> keywords = trackedKeywords(api, id);
    // The counts read the ranks the app's page shows: a keyword still pending has none yet.
    const QList<Row> checked = checkedKeywords(api, keywords);
    const QDate today = storeToday(api);
    int top10 = 0, top50 = 0;
    for (const Row &k : checked) {
        const auto rank = rankOn(row, k.value(QStringLiteral("term")).toString(), k.value(QStringLiteral("country")).toString(), today);
        top10 += rank && *rank <= 10;
        top50 += rank && *rank <= 50;
    }
    // The top-10 count week by week; none for an app whose ranks were never checked.
    QJsonArray visibility;
    for (const int count : topTenByWeek(api, row, checked, today))
        visibility.append(count);
    const QString name = row.value(QStringLiteral("name")).toString();
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("country"), country},
                  {QStringLiteral("owned"), row.value(QStringLiteral("owned")).toInt() != 0},
                  {QStringLiteral("keywords_count"), qint64(keywords.size())},
                  {QStringLiteral("in_top10"), top10},
                  {QStringLiteral("in_top50"), top50},
                  {QStringLiteral("visibility_series"), visibility},
                  {QStringLiteral("synced_at"), trackedAppSyncedAt(api, row)},
                  {QStringLiteral("platform"), row.value(QStringLiteral("platform")).toString()},
                  {QStringLiteral("store_id"), row.value(QStringLiteral("store_id")).toString()}};
    // An app without a keyword checked has never had its ranks checked.
    const std::optional<QDateTime> checkedAt = trackedAppCheckedAt(api, keywords);
    o.insert(QStringLiteral("last_checked_at"), checkedAt ? QJsonValue(storeInstantText(*checkedAt)) : QJsonValue(QJsonValue::Null));
    if (const QString seller = row.value(QStringLiteral("seller_name")).toString(); !seller.isEmpty())
        o.insert(QStringLiteral("seller_name"), seller);
    o.insert(QStringLiteral("icon_url"), trackedAppIconUrl(api, row));
    if (const std::optional<StoreRating> rating = storeRating(name, country, today))
        o.insert(QStringLiteral("rating"), rating->average);
    return o;
}

QJsonArray keywordLists(Api &api, qint64 userId)
{
    QJsonArray out;
    for (const Row &r : api.db().query(QStringLiteral("SELECT l.id, l.name, l.country, (SELECT COUNT(*) FROM keyword_list_terms t "
                                                      "WHERE t.list_id = l.id) AS n FROM keyword_lists l WHERE l.user_id = ? ORDER BY l.id"),
                                       {userId}))
        out.append(QJsonObject{{QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
                               {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
                               {QStringLiteral("country"), r.value(QStringLiteral("country")).toString()},
                               {QStringLiteral("keywords_count"), r.value(QStringLiteral("n")).toLongLong()}});
    return out;
}

// The account's tracked app of the store app, in whichever storefront it tracks it (in `country`
// first); none when it tracks it nowhere.
std::optional<qint64> trackedAnywhere(Api &api, qint64 userId, const QString &platform, const QString &storeId, const QString &country)
{
    const auto row = api.db().one(QStringLiteral("SELECT id FROM tracked_apps WHERE user_id = ? AND platform = ? AND store_id = ?"
                                                 " ORDER BY country = ? DESC, id LIMIT 1"),
                                  {userId, platform, storeId, country});
    return row ? std::optional<qint64>(row->value(QStringLiteral("id")).toLongLong()) : std::nullopt;
}

// The own apps the account does not track in any storefront: those an import would track.
int importableCount(Api &api, qint64 userId)
{
    int n = 0;
    for (const OwnStoreApp &own : ownStoreApps())
        n += !trackedAnywhere(api, userId, own.platform, own.storeId, QString());
    return n;
}

// Tracks the store app (the existing tracked app when it is tracked already); its id, and in
// `made` whether the account had not been tracking it there.
qint64 track(Api &api, qint64 userId, const QString &platform, const QString &storeId, const QString &country, bool owned, bool *made = nullptr)
{
    if (made)
        *made = false;
    if (auto row = api.db().one(
            QStringLiteral("SELECT id FROM tracked_apps WHERE user_id = ? AND platform = ? AND store_id = ? AND country = ?"),
            {userId, platform, storeId, country})) {
        if (owned)
            api.db().exec(QStringLiteral("UPDATE tracked_apps SET owned = 1 WHERE id = ?"), {row->value(QStringLiteral("id"))});
        return row->value(QStringLiteral("id")).toLongLong();
    }
    // An app an inbox kept since its tracking stopped comes back as itself.
    if (const auto revived = reviveStoppedApp(api, userId, platform, storeId, country)) {
        if (owned)
            api.db().exec(QStringLiteral("UPDATE tracked_apps SET owned = 1 WHERE id = ?"), {*revived});
        if (made)
            *made = true;
        return *revived;
    }
    if (made)
        *made = true;
    // The store app as every route names it.
    const QJsonObject app = storeApp(api, platform, storeId, country);
    api.db().exec(QStringLiteral("INSERT INTO tracked_apps(user_id, platform, store_id, name, seller_name, icon_url, country, owned, created_at)"
                                 " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {userId, platform, storeId, app.value(QStringLiteral("name")).toString(), app.value(QStringLiteral("seller_name")).toString(),
                   app.value(QStringLiteral("icon_url")).toString(), country, owned ? 1 : 0, isoNow(api)});
    return api.db().lastInsertId();
}

} // namespace

void registerAppsRoutes(Api &api)
{
    ensureTrackedAppsSchema(api);
    Api *a = &api;

    api.get(QStringLiteral("apps"), [a](const Call &call) {
        const Checked<StoreQuery> store = askedStoreQuery(a->db(), call);
        if (!store)
            return store.refusal();
        const QString &country = store->country;
        const qint64 user = *call.userId;
        QJsonArray apps;
        for (const Row &r : a->db().query(QStringLiteral("SELECT * FROM tracked_apps WHERE user_id = ? ORDER BY id"), {user}))
            apps.append(listItem(*a, r));
        QJsonObject body{{QStringLiteral("apps"), apps},
                         {QStringLiteral("keyword_lists"), keywordLists(*a, user)},
                         {QStringLiteral("storefronts"), storefrontsJson()},
                         {QStringLiteral("importable_count"), importableCount(*a, user)}};
        if (const auto q = call.query("q"); q && !q->trimmed().isEmpty()) {
            body.insert(QStringLiteral("search_results"), storeSearchApps(*a, q->trimmed().toLower(), country, store->platform, 20));
        } else {
            body.insert(QStringLiteral("search_results"), QJsonArray());
        }
        return Reply::json(body);
    });

    // Tracks a store app: {"itunes_id"} for the App Store, {"itunes_id", "platform": "mac"} for
    // the Mac App Store, {"platform": "android", "store_id"} for Google Play, with "country".
    api.post(QStringLiteral("apps"), [a](const Call &call) {
        const QJsonObject body = call.body();
        if (auto refused = refusedNumbers(body, {{"itunes_id", 1, kMostStoreNumber}}))
            return *refused;
        const Checked<QString> platform = askedField(a->db(), call, body, "platform", Asked::storePlatform, QStringLiteral("ios"));
        if (!platform)
            return platform.refusal();
        const AskedStoreId asked = askedStoreId(*platform, bodyStoreNumber(body), bodyStoreText(body));
        const QString &storeId = asked.value;
        if (storeId.isEmpty())
            return fieldRefusal(asked.field, QStringLiteral("Choose an app to track."));
        if (const auto problem = storeIdProblem(*platform, storeId))
            return fieldRefusal(asked.field, *problem);
        const Checked<QString> country = askedField(a->db(), call, body, "country", Asked::storefront, QStringLiteral("us"));
        if (!country)
            return country.refusal();
        // Tracking an app tracked already answers it as it stands: nothing is made.
        bool made = false;
        const qint64 id = track(*a, *call.userId, *platform, storeId, *country, false, &made);
        return Reply::json(QJsonObject{{QStringLiteral("tracked_app"), QJsonObject{{QStringLiteral("id"), id}}}}, made ? 201 : 200);
    });

    // The account's own apps, read through its App Store Connect connection: each is tracked in
    // the storefront asked for unless the account tracks it already (in any storefront), which then
    // becomes its own; the answer counts the apps it tracked.
    api.post(QStringLiteral("apps/import-owned"), [a](const Call &call) {
        const Checked<QString> country = askedField(a->db(), call, call.body(), "country", Asked::storefront, QStringLiteral("us"));
        if (!country)
            return country.refusal();
        const qint64 user = *call.userId;
        if (!ascConnected(*a, user))
            return Reply::error(409, QString::fromLatin1(kImportNeedsConnection));
        int imported = 0;
        for (const OwnStoreApp &own : ownStoreApps()) {
            if (const auto tracked = trackedAnywhere(*a, user, own.platform, own.storeId, *country)) {
                a->db().exec(QStringLiteral("UPDATE tracked_apps SET owned = 1 WHERE id = ?"), {*tracked});
                continue;
            }
            track(*a, user, own.platform, own.storeId, *country, true);
            ++imported;
        }
        return Reply::json(QJsonObject{{QStringLiteral("imported"), imported},
                                       {QStringLiteral("message"), QStringLiteral("Imported %1 app%2.").arg(imported).arg(imported == 1 ? "" : "s")}});
    });
    // Removing an app, its keywords and competitors are answered with the app page's routes
    // (routes/AppDetail.cpp).
}

} // namespace standin
