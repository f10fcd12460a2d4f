// The account's App Store Connect connection (settings/integrations), the import of owned apps
// (apps/sync-owned) and the two uploads that forward what the desktop read from App Store
// Connect (apps/{id}/listing-versions, apps/{id}/live-listing). Imported apps are tracked apps
// (marked owned), so the apps list and the app page show them; their seeds become tracked keywords.
#include "core/Api.h"
#include "routes/AscTeam.h"
#include "routes/Catalogue.h"
#include "routes/Integrations.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"
#include "routes/TrackedApps.h"

#include <QJsonDocument>

namespace standin {

namespace {

// Also called by the functions that other code may use before the routes are registered, so it
// must be harmless to repeat. The tracked apps schema is part of it because the queries here read
// and write those tables.
void ensureIntegrationsTables(Api &api)
{
    ensureTrackedAppsSchema(api);
    // The keys carry the rules of the uploads: one connection per account, one live listing per
    // app and storefront, one body per app and version, and one report request per account, store
    // id and access type. The INSERT OR REPLACE and INSERT OR IGNORE statements below depend on
    // them, so loosening a key would make repeated uploads pile up rows.
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS asc_connections (user_id INTEGER PRIMARY KEY, name TEXT, issuer_id TEXT NOT NULL,"
        "  key_id TEXT NOT NULL, has_vendor INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS owned_app_territories (app_id INTEGER PRIMARY KEY, territories TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS owned_app_report_requests (user_id INTEGER NOT NULL, itunes_id INTEGER NOT NULL,"
        "  access_type TEXT NOT NULL, apple_request_id TEXT NOT NULL, UNIQUE(user_id, itunes_id, access_type));"
        "CREATE TABLE IF NOT EXISTS live_listings (app_id INTEGER NOT NULL, country TEXT NOT NULL, title TEXT,"
        "  subtitle TEXT, keywords TEXT, updated_at TEXT NOT NULL, PRIMARY KEY(app_id, country));"
        "CREATE TABLE IF NOT EXISTS listing_versions (app_id INTEGER NOT NULL, version_id TEXT NOT NULL, body TEXT NOT NULL,"
        "  PRIMARY KEY(app_id, version_id));"));
}

// Builds the settings answer from the tables on each call. Without a connection, "connection" and
// "health" are left out altogether, while the counts and the defaults are still given.
QJsonObject integrations(Api &api, qint64 userId)
{
    QJsonObject out;
    const auto conn = api.db().one(QStringLiteral("SELECT name, issuer_id, key_id, has_vendor, created_at FROM asc_connections WHERE user_id = ?"), {userId});
    if (conn) {
        QJsonObject c{{QStringLiteral("status"), QStringLiteral("active")},
                      {QStringLiteral("key_id"), conn->value(QStringLiteral("key_id")).toString()},
                      {QStringLiteral("issuer_id"), conn->value(QStringLiteral("issuer_id")).toString()},
                      {QStringLiteral("has_vendor_number"), conn->value(QStringLiteral("has_vendor")).toInt() != 0},
                      {QStringLiteral("analytics_enabled"), true},
                      // Synced with the store's daily read, as the app pages' panels say.
                      {QStringLiteral("last_synced_at"), storeSyncedAtText(api)}};
        const QString name = conn->value(QStringLiteral("name")).toString();
        // An unnamed connection has no "name" key at all, in place of an empty text.
        if (!name.isEmpty())
            c.insert(QStringLiteral("name"), name);
        out.insert(QStringLiteral("connection"), c);
        // The health depends only on whether a vendor number came with the connection; the number
        // itself is not kept.
        if (conn->value(QStringLiteral("has_vendor")).toInt() != 0)
            out.insert(QStringLiteral("health"), QJsonObject{{QStringLiteral("state"), QStringLiteral("ok")}});
        else
            out.insert(QStringLiteral("health"), QJsonObject{{QStringLiteral("state"), QStringLiteral("vendor_pending")},
                                                             {QStringLiteral("message"), QStringLiteral("Add your vendor number to sync downloads and proceeds.")}});
    }
    // The apps list's own count: every app the account tracks.
    const auto tracked = api.db().one(QStringLiteral("SELECT COUNT(*) AS n FROM tracked_apps WHERE user_id = ?"), {userId});
    out.insert(QStringLiteral("app_count"), tracked ? tracked->value(QStringLiteral("n")).toLongLong() : 0);
    // Owned apps that are known through their report requests but not tracked yet.
    const auto untracked = api.db().one(QStringLiteral(
        "SELECT COUNT(DISTINCT r.itunes_id) AS n FROM owned_app_report_requests r WHERE r.user_id = ? AND NOT EXISTS "
        "(SELECT 1 FROM tracked_apps a WHERE a.user_id = r.user_id AND a.owned = 1 AND a.store_id = CAST(r.itunes_id AS TEXT))"), {userId});
    // An app with two access types has two request rows, so DISTINCT counts it once. The store id
    // is a number in the requests and text in tracked_apps, hence the CAST. An app that is tracked
    // without the owned mark still counts as untracked here.
    out.insert(QStringLiteral("untracked_owned_count"), untracked ? untracked->value(QStringLiteral("n")).toLongLong() : 0);
    out.insert(QStringLiteral("web_integrations_url"), QString(api.siteAddress() + QStringLiteral("/settings/integrations")));
    out.insert(QStringLiteral("default_country"), QStringLiteral("us"));
    return out;
}

Reply connect(Api &api, const Call &call)
{
    const QJsonObject b = call.body();
    const QString issuer = b.value(QStringLiteral("issuer_id")).toString();
    const QString keyId = b.value(QStringLiteral("key_id")).toString();
    const QString pem = b.value(QStringLiteral("private_key")).toString();
    QJsonObject errors;
    if (issuer.isEmpty())
        errors.insert(QStringLiteral("issuer_id"), QJsonArray{QStringLiteral("The Issuer ID is required.")});
    else if (issuer != ascIssuerId(api))
        errors.insert(QStringLiteral("issuer_id"), QJsonArray{QStringLiteral("This Issuer ID does not match your App Store Connect team.")});
    // Empty when the team has no such key. Both the Key ID check and the private key check below
    // build on it.
    const std::optional<QString> role = ascKeyRole(api, keyId);
    if (keyId.isEmpty())
        errors.insert(QStringLiteral("key_id"), QJsonArray{QStringLiteral("The Key ID is required.")});
    else if (!role)
        errors.insert(QStringLiteral("key_id"), QJsonArray{QStringLiteral("No key with this Key ID exists in your team.")});
    else if (*role != QLatin1String("finance"))
        errors.insert(QStringLiteral("key_id"), QJsonArray{QStringLiteral("Use a key with the Sales or Finance role, not an Admin key.")});
    // A private key is compared only when its Key ID exists. With an unknown Key ID the caller
    // sees that one problem, without a second complaint about a file that can't be matched to
    // anything.
    if (pem.isEmpty())
        errors.insert(QStringLiteral("private_key"), QJsonArray{QStringLiteral("The .p8 key is required.")});
    else if (role && !ascKeyMatches(api, keyId, pem))
        errors.insert(QStringLiteral("private_key"), QJsonArray{QStringLiteral("This .p8 file is not the private key of that Key ID.")});
    if (!errors.isEmpty())
        return Reply::validation(errors, QStringLiteral("The key could not be verified."));
    // The name is looked at last, so a bad name is reported only once the key itself is accepted.
    if (auto refused = refusedTexts(b, {"name"}))
        return *refused;
    const QString vendor = b.value(QStringLiteral("vendor_number")).toString();
    // Connecting again overwrites the account's one row, the creation time included. A second
    // connect without a vendor number therefore sets has_vendor back to 0 and the health to
    // "vendor_pending".
    api.db().exec(QStringLiteral("INSERT INTO asc_connections(user_id, name, issuer_id, key_id, has_vendor, created_at) VALUES(?, ?, ?, ?, ?, ?) "
                                 "ON CONFLICT(user_id) DO UPDATE SET name = excluded.name, issuer_id = excluded.issuer_id, "
                                 "key_id = excluded.key_id, has_vendor = excluded.has_vendor, created_at = excluded.created_at"),
                  {*call.userId, b.value(QStringLiteral("name")).toString(), issuer, keyId, vendor.isEmpty() ? 0 : 1, isoNow(api)});
    return Reply::json(integrations(api, *call.userId));
}

// The refusal of the first store code among `codes` (an app's own storefront, the keys of its
// seeds or live texts by storefront) that is no country's code, under `field`; a key of texts by
// storefront must name one. An own app comes in the storefronts of its listing's languages, offered
// by the service or not: each is a country.
std::optional<Reply> refusedStoreCodes(Api &api, const Call &call, const QString &field, const QStringList &codes, bool keys = false)
{
    for (const QString &code : codes) {
        // A blank key gets its own message, because a text filed under no storefront has nowhere
        // to go.
        if (keys && code.trimmed().isEmpty())
            return fieldRefusal(field, QStringLiteral("Name the storefront of each entry."));
        if (const auto problem = askedProblem(api.db(), call, Asked::country, askedSpelling(Asked::country, code)))
            return fieldRefusal(field, *problem);
    }
    return std::nullopt;
}

// Why the import can't be kept: the first store code of the body that is no country's, or an app
// not of an Apple store (or of the other one than its id's).
std::optional<Reply> refusedImport(Api &api, const Call &call, const QJsonObject &b)
{
    // Only the check matters here; the value is thrown away and syncOwned() reads it again. A
    // missing country counts as "us".
    if (const Checked<QString> country = askedField(api.db(), call, b, "country", Asked::country, QStringLiteral("us")); !country)
        return country.refusal();
    const QJsonArray apps = b.value(QStringLiteral("apps")).toArray();
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const QJsonObject app = apps.at(i).toObject();
        // Points the error at the entry by its position from 0, so a bad country in the second app
        // is reported under "apps.1.country".
        const QString at = QStringLiteral("apps.%1.").arg(i);
        // The fallback differs from the one in syncOwned(), which uses the country of the whole
        // run. That one has passed the check above, so an app without a country of its own is fine
        // either way.
        if (const Checked<QString> country = askedField(api.db(), call, app, "country", Asked::country, QStringLiteral("us")); !country)
            return fieldRefusal(at + QStringLiteral("country"), country.problem());
        const Checked<QString> platform = askedField(api.db(), call, app, "platform", Asked::storePlatform);
        // Going through a variant accepts the id as a number or as numeric text: 123 and "123"
        // both give 123. A missing id or one that isn't numeric gives 0 and is refused. The
        // platform is tested before it is dereferenced.
        if (app.value(QStringLiteral("itunes_id")).toVariant().toLongLong() <= 0 || !platform || (*platform != QLatin1String("ios") && *platform != QLatin1String("mac")))
            return Reply::validation(QJsonObject{{QStringLiteral("apps"), QJsonArray{QStringLiteral("Each app needs an itunes_id and an Apple platform.")}}});
        if (const auto problem = storeIdProblem(*platform, QString::number(app.value(QStringLiteral("itunes_id")).toVariant().toLongLong())))
            return fieldRefusal(at + QStringLiteral("itunes_id"), *problem);
        // A missing map reads as an empty object without keys, so both maps are optional.
        for (const char *byCountry : {"seed_keywords_by_country", "live_by_country"})
            if (auto refused = refusedStoreCodes(api, call, at + QLatin1String(byCountry), app.value(QLatin1String(byCountry)).toObject().keys(), true))
                return refused;
    }
    return std::nullopt;
}

// Imports the apps of the body in two stages: every refusal is settled first, then each app is
// written together with its territories, seed keywords, live texts and report requests. A bad
// entry anywhere in the list therefore stops the import before its first row. Sending the same
// body again is harmless: the app is found, known keywords and requests are skipped, and the
// counts come out as 0.
Reply syncOwned(Api &api, const Call &call)
{
    const QJsonObject b = call.body();
    // A missing "apps" and an empty list get different messages, so the empty case is tested
    // apart.
    if (!b.value(QStringLiteral("apps")).isArray())
        return Reply::validation(QJsonObject{{QStringLiteral("apps"), QJsonArray{QStringLiteral("The apps field must be a list.")}}});
    if (b.value(QStringLiteral("apps")).toArray().isEmpty())
        return Reply::validation(QJsonObject{{QStringLiteral("apps"), QJsonArray{QStringLiteral("Name the apps to import.")}}});
    if (auto refused = refusedImport(api, call, b))
        return *refused;
    const qint64 user = *call.userId;
    // Comes after the checks of the body, so a malformed import is refused as such even when the
    // account is not connected.
    if (!ascConnected(api, user))
        return Reply::error(409, QString::fromLatin1(kImportNeedsConnection));
    // The values refusedImport() accepted, as it read them.
    const QString runCountry = *askedField(api.db(), call, b, "country", Asked::country, QStringLiteral("us"));
    int imported = 0;
    int requests = 0;
    int seeded = 0;
    for (const QJsonValue &v : b.value(QStringLiteral("apps")).toArray()) {
        const QJsonObject app = v.toObject();
        const qint64 itunesId = app.value(QStringLiteral("itunes_id")).toVariant().toLongLong();
        const QString platform = *askedField(api.db(), call, app, "platform", Asked::storePlatform);
        const QString country = *askedField(api.db(), call, app, "country", Asked::country, runCountry);
        const QJsonValue territories = app.value(QStringLiteral("available_territories"));
        // An empty list becomes the text "[]", which is not empty and is stored; a missing list
        // leaves the text empty. That is how the code below tells "no territories" from "not
        // told".
        const QString territoriesText = territories.isArray() ? QString::fromUtf8(QJsonDocument(territories.toArray()).toJson(QJsonDocument::Compact)) : QString();
        const QString storeId = QString::number(itunesId);
        // The store app of the id as every route names it: the catalogue's, else the name its
        // App Store Connect account gives it.
        const std::optional<QJsonObject> listed = catalogueApp(api, platform, storeId, country);
        QString name = listed ? listed->value(QStringLiteral("name")).toString() : app.value(QStringLiteral("name")).toString().trimmed();
        // The last resort when neither the catalogue nor the upload gives a name, or the upload's
        // is only spaces.
        if (name.isEmpty())
            name = storeApp(api, platform, storeId, country).value(QStringLiteral("name")).toString();
        // An app the account tracks already, in whichever storefront, is not imported again.
        const auto existing = api.db().one(QStringLiteral("SELECT id FROM tracked_apps WHERE user_id = ? AND platform = ? AND store_id = ?"
                                                          " ORDER BY country = ? DESC, id LIMIT 1"),
                                           {user, platform, storeId, country});
        // The row that everything below is written under. Where the app is tracked in several
        // storefronts, the query above prefers the one asked for: `country = ?` is 1 for it and 0
        // for the others, so DESC puts it first, and the lowest id decides among the rest.
        qint64 appId = 0;
        // An own app whose tracking stopped while an inbox kept it comes back as itself.
        const std::optional<qint64> revived = existing ? std::nullopt : reviveStoppedApp(api, user, platform, storeId, country);
        // Reviving is tried only when no tracked row was found, so an app can't end up with both.
        // An app found either way keeps its id, and with it the keywords already attached; only
        // its marks and its name are renewed.
        if (existing || revived) {
            appId = existing ? existing->value(QStringLiteral("id")).toLongLong() : *revived;
            api.db().exec(QStringLiteral("UPDATE tracked_apps SET owned = 1, imported = 1, name = ? WHERE id = ?"), {name, appId});
            // A revived app counts as imported, one that was tracked all along does not.
            imported += revived ? 1 : 0;
        } else {
            api.db().exec(QStringLiteral("INSERT INTO tracked_apps(user_id, name, platform, store_id, country, owned, imported, created_at, created_ms)"
                                         " VALUES(?, ?, ?, ?, ?, 1, 1, ?, ?)"),
                          {user, name, platform, storeId, country, isoNow(api), api.nowMs()});
            // Must follow the insert directly, before another insert changes the last id.
            appId = api.db().lastInsertId();
            ++imported;
        }
        // An upload that doesn't tell the territories removes those of an earlier import, so no
        // outdated list stays behind.
        if (territoriesText.isEmpty())
            api.db().exec(QStringLiteral("DELETE FROM owned_app_territories WHERE app_id = ?"), {appId});
        else
            api.db().exec(QStringLiteral("INSERT OR REPLACE INTO owned_app_territories(app_id, territories) VALUES(?, ?)"), {appId, territoriesText});
        const QJsonObject seeds = app.value(QStringLiteral("seed_keywords_by_country")).toObject();
        // Taken once, so all seeds of this app share one moment, used both as their creation and
        // their due time.
        const qint64 now = api.nowMs();
        for (auto it = seeds.constBegin(); it != seeds.constEnd(); ++it)
            for (const QJsonValue &value : it.value().toArray()) {
                // Trimmed and lowercased before the lookup and the insert, so "Focus" and " focus
                // " make one keyword. An entry that isn't a text becomes empty and is skipped.
                const QString term = value.toString().trimmed().toLower();
                // Asks the table each time, which also catches a term repeated within the same
                // upload, since the earlier one is already inserted. The same term in another
                // storefront is a keyword of its own.
                if (term.isEmpty() || api.db().one(QStringLiteral("SELECT id FROM tracked_keywords WHERE app_id = ? AND country = ? AND lower(term) = ?"),
                                                   {appId, countryCode(it.key()), term}))
                    continue;
                // Adds the number of rows written, so skipped seeds don't appear in the answer.
                seeded += api.db().exec(QStringLiteral("INSERT INTO tracked_keywords(app_id, term, country, created_at, created_ms, due_ms) VALUES(?, ?, ?, ?, ?, ?)"),
                                        {appId, term, countryCode(it.key()), isoNow(api), now, now});
            }
        const QJsonObject live = app.value(QStringLiteral("live_by_country")).toObject();
        for (auto it = live.constBegin(); it != live.constEnd(); ++it) {
            const QJsonObject e = it.value().toObject();
            // REPLACE drops the old row of that storefront, so a title, subtitle or keyword text
            // absent from this upload is not carried over from an earlier one. Storefronts the
            // upload doesn't mention keep theirs.
            api.db().exec(QStringLiteral("INSERT OR REPLACE INTO live_listings(app_id, country, title, subtitle, keywords, updated_at) VALUES(?, ?, ?, ?, ?, ?)"),
                          {appId, countryCode(it.key()), e.value(QStringLiteral("title")).toVariant(), e.value(QStringLiteral("subtitle")).toVariant(),
                           e.value(QStringLiteral("keywords")).toVariant(), isoNow(api)});
        }
        for (const QJsonValue &r : app.value(QStringLiteral("report_requests")).toArray()) {
            const QJsonObject rr = r.toObject();
            // Counts new requests only. Two access types give 2 on the first import and 0 when the
            // same import is repeated, and the request id stored first is the one that stays.
            requests += api.db().exec(QStringLiteral("INSERT OR IGNORE INTO owned_app_report_requests(user_id, itunes_id, access_type, apple_request_id) VALUES(?, ?, ?, ?)"),
                                      {user, itunesId, rr.value(QStringLiteral("access_type")).toString(), rr.value(QStringLiteral("apple_request_id")).toString()});
        }
    }
    return Reply::json(QJsonObject{{QStringLiteral("imported"), imported},
                                   {QStringLiteral("analytics_requests"), requests},
                                   {QStringLiteral("keywords_seeded"), seeded}});
}

// Reads the app id from the address and returns it when the signed-in account tracks that app; the
// owned mark is not looked at. An id that isn't a number and an app of another account both give
// nothing, so the callers answer the same 404 and don't reveal which it was.
std::optional<qint64> integrationsOwnedApp(Api &api, const Call &call)
{
    bool ok = false;
    const qint64 id = call.param(0).toLongLong(&ok);
    if (!ok || !trackedApp(api, *call.userId, id))
        return std::nullopt;
    return id;
}

// Checks the whole list before storing any of it, so one bad version leaves the table as it was.
Reply listingVersions(Api &api, const Call &call)
{
    const auto appId = integrationsOwnedApp(api, call);
    if (!appId)
        return Reply::error(404, QStringLiteral("App not found."));
    const QJsonValue versions = call.body().value(QStringLiteral("versions"));
    if (!versions.isArray())
        return Reply::validation(QJsonObject{{QStringLiteral("versions"), QJsonArray{QStringLiteral("The versions field must be a list.")}}});
    const QJsonArray list = versions.toArray();
    // A list of exactly 500 passes; 501 is refused before its entries are looked at.
    if (list.size() > 500)
        return Reply::validation(QJsonObject{{QStringLiteral("versions"), QJsonArray{QStringLiteral("At most 500 versions per request.")}}});
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        // The id becomes part of the table's key, so versions without one would overwrite each
        // other.
        if (o.value(QStringLiteral("id")).toString().isEmpty() || o.value(QStringLiteral("version")).toString().isEmpty())
            return Reply::validation(QJsonObject{{QStringLiteral("versions"), QJsonArray{QStringLiteral("Each version needs an id and a version.")}}});
        // A version without localizations counts as having none and passes.
        if (o.value(QStringLiteral("localizations")).toArray().size() > 80)
            return Reply::validation(QJsonObject{{QStringLiteral("versions"), QJsonArray{QStringLiteral("At most 80 localizations per version.")}}});
    }
    for (const QJsonValue &v : list)
        storeListingVersion(api, *appId, v.toObject());
    // Counts the entries received, not the rows: two entries with the same id count as 2 but leave
    // one row, the later one.
    return Reply::json(QJsonObject{{QStringLiteral("versions"), int(list.size())}});
}

// Stores the live texts of one app by storefront, in the same table and with the same replacing
// insert as syncOwned(). An empty object is accepted and answers 0.
Reply liveListing(Api &api, const Call &call)
{
    const auto appId = integrationsOwnedApp(api, call);
    if (!appId)
        return Reply::error(404, QStringLiteral("App not found."));
    const QJsonValue byCountry = call.body().value(QStringLiteral("by_country"));
    if (!byCountry.isObject())
        return Reply::validation(QJsonObject{{QStringLiteral("by_country"), QJsonArray{QStringLiteral("The by_country field must be an object.")}}});
    const QJsonObject map = byCountry.toObject();
    // All codes are checked before the first write, so a wrong one can't leave half of the upload
    // stored.
    if (auto refused = refusedStoreCodes(api, call, QStringLiteral("by_country"), map.keys(), true))
        return *refused;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QJsonObject e = it.value().toObject();
        // The key goes through countryCode() as it does in syncOwned(), so both uploads meet in
        // the same row of a storefront.
        api.db().exec(QStringLiteral("INSERT OR REPLACE INTO live_listings(app_id, country, title, subtitle, keywords, updated_at) VALUES(?, ?, ?, ?, ?, ?)"),
                      {*appId, countryCode(it.key()), e.value(QStringLiteral("title")).toVariant(), e.value(QStringLiteral("subtitle")).toVariant(),
                       e.value(QStringLiteral("keywords")).toVariant(), isoNow(api)});
    }
    return Reply::json(QJsonObject{{QStringLiteral("countries"), int(map.size())}});
}

} // namespace

void registerIntegrationRoutes(Api &api)
{
    // The tables must exist before a handler can run, since the queries don't create them.
    ensureIntegrationsTables(api);
    Api *a = &api;
    api.get(QStringLiteral("settings/integrations"), [a](const Call &call) { return Reply::json(integrations(*a, *call.userId)); });
    api.post(QStringLiteral("settings/integrations"), [a](const Call &call) { return connect(*a, call); });
    // Only the connection's row goes. Imported apps, their keywords, listings and report requests
    // stay, but syncOwned() answers 409 until the account connects again.
    api.del(QStringLiteral("settings/integrations"), [a](const Call &call) {
        // Disconnecting an account that has no connection removes nothing.
        if (a->db().exec(QStringLiteral("DELETE FROM asc_connections WHERE user_id = ?"), {*call.userId}) == 0)
            return Reply::error(404, QStringLiteral("App Store Connect is not connected."));
        return Reply::noContent();
    });
    api.post(QStringLiteral("apps/sync-owned"), [a](const Call &call) { return syncOwned(*a, call); });
    api.put(QStringLiteral("apps/:id/listing-versions"), [a](const Call &call) { return listingVersions(*a, call); });
    api.put(QStringLiteral("apps/:id/live-listing"), [a](const Call &call) { return liveListing(*a, call); });
}

// Keeps the version as one piece of compact JSON, including fields not checked here, and files it
// under the app and the version's own id. Storing the same id again replaces the whole body. It
// doesn't check the id or the app, so callers other than listingVersions() have to.
void storeListingVersion(Api &api, qint64 appId, const QJsonObject &version)
{
    ensureIntegrationsTables(api);
    api.db().exec(QStringLiteral("INSERT OR REPLACE INTO listing_versions(app_id, version_id, body) VALUES(?, ?, ?)"),
                  {appId, version.value(QStringLiteral("id")).toString(), QString::fromUtf8(QJsonDocument(version).toJson(QJsonDocument::Compact))});
}

// Connects an account without the checks of connect(): it makes a new key with the finance role,
// the one role connect() accepts, and keeps only that key's ID. The connection counts as having a
// vendor number, so its health is "ok" from the start. An existing connection of the account is
// replaced.
void connectAscTeamKey(Api &api, qint64 userId, const QString &name)
{
    ensureIntegrationsTables(api);
    const QString keyId = ascMakeKey(api, QStringLiteral("finance")).first;
    api.db().exec(QStringLiteral("INSERT OR REPLACE INTO asc_connections(user_id, name, issuer_id, key_id, has_vendor, created_at) VALUES(?, ?, ?, ?, 1, ?)"),
                  {userId, name, ascIssuerId(api), keyId, isoNow(api)});
}

bool ascConnected(Api &api, qint64 userId)
{
    // Makes the tables first, so that the question can be asked before the routes are registered;
    // otherwise the query would meet a missing table.
    ensureIntegrationsTables(api);
    return api.db().one(QStringLiteral("SELECT 1 AS x FROM asc_connections WHERE user_id = ?"), {userId}).has_value();
}

} // namespace standin
