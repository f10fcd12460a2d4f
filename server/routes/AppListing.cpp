#include "routes/AppListing.h"

#include "routes/ListingHistory.h"
#include "routes/Routes.h"
#include "routes/MadeUpCalendar.h"
#include "routes/StoreDay.h"
#include "routes/TrackedApps.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace standin {

namespace {

void ensureListingTables(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS live_listings (app_id INTEGER NOT NULL, country TEXT NOT NULL, title TEXT,"
        "  subtitle TEXT, keywords TEXT, updated_at TEXT NOT NULL, PRIMARY KEY(app_id, country));"
        "CREATE TABLE IF NOT EXISTS listing_versions (app_id INTEGER NOT NULL, version_id TEXT NOT NULL, body TEXT NOT NULL,"
        "  PRIMARY KEY(app_id, version_id));"));
}

QString text(const Row &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

} // namespace

QList<qint64> listingUploadIds(Api &api, const Row &app)
{
    QList<qint64> ids{app.value(QStringLiteral("id")).toLongLong()};
    if (const auto owned = api.db().one(QStringLiteral("SELECT id FROM tracked_apps WHERE user_id = ? AND store_id = ? AND platform = ?"
                                                       " AND owned = 1 ORDER BY id LIMIT 1"),
                                        {app.value(QStringLiteral("user_id")), text(app, "store_id"), text(app, "platform")}))
        if (!ids.contains(owned->value(QStringLiteral("id")).toLongLong()))
            ids.append(owned->value(QStringLiteral("id")).toLongLong());
    return ids;
}

namespace {

// The keyword field of the newest released version for a locale of the storefront.
std::optional<std::pair<QString, QString>> releasedKeywordField(Api &api, qint64 appId, const QString &country)
{
    QJsonObject newest;
    for (const Row &r : api.db().query(QStringLiteral("SELECT body FROM listing_versions WHERE app_id = ?"), {appId})) {
        const QJsonObject v = QJsonDocument::fromJson(text(r, "body").toUtf8()).object();
        if (!isReleasedState(v.value(QStringLiteral("state")).toString()))
            continue;
        const auto key = [](const QJsonObject &o) {
            return std::pair{o.value(QStringLiteral("created_at")).toString(), o.value(QStringLiteral("id")).toString()};
        };
        if (newest.isEmpty() || key(v) > key(newest))
            newest = v;
    }
    for (const QJsonValue &l : newest.value(QStringLiteral("localizations")).toArray())
        if (localeStorefront(l.toObject().value(QStringLiteral("locale")).toString()) == country)
            return std::pair{newest.value(QStringLiteral("version")).toString(), l.toObject().value(QStringLiteral("keywords")).toString()};
    return std::nullopt;
}

// The day an outdated copy was last read: such a copy is read again only every few weeks, on
// days of its own (a cycle from a fixed day), and a read shows up three days later; so its sync
// day stays what it was until the next read shows. A new release of the app is read at once, on
// the day it came out: a copy is never older than the version it shows.
QDate staleSyncDay(const QString &seed, const QString &name, const QDate &today)
{
    const int every = stableInt({seed, u"stale-reads"}, 18, 24);
    const QDate first = kMadeUpHistoryFrom.addDays(stableInt({seed, u"stale-reads-start"}, 0, every - 1));
    return std::max(first.addDays(latestOccurrence(first, every, today.addDays(-3)) * every), appReleaseOn(name, today).day);
}

} // namespace

std::optional<AppListing> appListing(Api &api, const Row &app, const QString &country)
{
    ensureListingTables(api);
    const qint64 id = app.value(QStringLiteral("id")).toLongLong();
    const QString name = text(app, "name");
    const QString platform = text(app, "platform");
    const QDate today = storeToday(api);
    const QString readToday = storeSyncedAtText(today);
    if (platform == QLatin1String("android")) {
        const bool tracked = api.db().one(QStringLiteral("SELECT 1 AS x FROM tracked_keywords WHERE app_id = ? AND country = ? LIMIT 1"), {id, country}).has_value();
        if (!tracked && country != text(app, "country"))
            return std::nullopt;
        // The texts of its store page as the day's read found them, as the app's page reads them.
        const OwnListingState read = ownListingAt(api, app, listingReadAt(api, readToday));
        AppListing l;
        l.title = read.title;
        l.subtitle = read.secondLine;
        l.description = read.description;
        l.syncedAt = readToday;
        l.fromStore = true;
        return l;
    }
    const QList<qint64> ids = listingUploadIds(api, app);
    // The live texts read from App Store Connect win.
    for (qint64 upload : ids)
        if (const auto stored = api.db().one(QStringLiteral("SELECT title, subtitle, keywords, updated_at FROM live_listings WHERE app_id = ? AND country = ?"),
                                             {upload, country})) {
            AppListing l;
            const auto optional = [&](const char *key) {
                const QVariant v = stored->value(QLatin1String(key));
                return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
            };
            l.title = optional("title").value_or(QString());
            l.subtitle = optional("subtitle");
            l.keywords = optional("keywords");
            l.syncedAt = text(*stored, "updated_at");
            return l;
        }
    // Else the newest released version's keyword field, read with the app's page today.
    for (qint64 upload : ids)
        if (const auto field = releasedKeywordField(api, upload, country)) {
            const OwnListingState read = ownListingAt(api, app, listingReadAt(api, readToday));
            AppListing l;
            l.title = read.title;
            l.subtitle = read.secondLine;
            l.version = field->first;
            l.keywords = field->second;
            l.syncedAt = readToday;
            return l;
        }
    const bool tracked = api.db().one(QStringLiteral("SELECT 1 AS x FROM tracked_keywords WHERE app_id = ? AND country = ? LIMIT 1"), {id, country}).has_value();
    if (!tracked && country != text(app, "country"))
        return std::nullopt;
    // A made-up copy: the keywords imported from it, else a few plain words. Some copies are
    // outdated (taken at an earlier daily read), with or without the title the store page shows
    // at its daily read.
    QStringList imported;
    for (const Row &k : api.db().query(QStringLiteral("SELECT term FROM tracked_keywords WHERE app_id = ? AND country = ? AND in_listing = 1 ORDER BY id"),
                                       {id, country}))
        imported.append(text(k, "term").toLower());
    const QString seed = QString::number(id) + country;
    const int variant = stableInt({seed, QStringLiteral("live")}, 0, 3);
    AppListing l;
    l.keywords = imported.isEmpty() ? QStringLiteral("daily,simple,tool") : imported.join(QLatin1Char(','));
    const QDate day = variant >= 2 ? staleSyncDay(seed, name, today) : today;
    l.stale = day < today;
    l.syncedAt = storeSyncedAtText(day);
    // The title and subtitle the listing had when it was read.
    const OwnListingState read = ownListingAt(api, app, listingReadAt(api, l.syncedAt));
    l.title = read.title;
    l.subtitle = read.secondLine;
    if (variant == 3) {
        l.storeTitle = ownListingAt(api, app, listingReadAt(api, readToday)).title;
        l.storeSyncedAt = readToday;
    }
    return l;
}

QString trackedAppSyncedAt(Api &api, const Row &app)
{
    // The last read of the app's own listing: the daily read, or an outdated copy's earlier one.
    const std::optional<AppListing> own = appListing(api, app, text(app, "country"));
    return own ? own->syncedAt : storeSyncedAtText(api);
}

QStringList keywordFieldTerms(const QString &field)
{
    QStringList out;
    for (QString piece : field.split(QRegularExpression(QStringLiteral("[,\\x{FF0C}\\x{3001}]")))) {
        piece = piece.simplified().toLower();
        if (!piece.isEmpty() && !out.contains(piece))
            out.append(piece);
    }
    return out;
}

bool inAppListing(const std::optional<AppListing> &listing, const QString &term)
{
    return listing && listing->keywords && keywordFieldTerms(*listing->keywords).contains(term.simplified().toLower());
}

QString localeStorefront(const QString &locale)
{
    const QStringList parts = locale.split(QLatin1Char('-'));
    if (parts.size() >= 2 && parts.last().size() == 2)
        return parts.last().toLower();
    static const QHash<QString, QString> byLanguage{{QStringLiteral("ja"), QStringLiteral("jp")}, {QStringLiteral("de"), QStringLiteral("de")},
                                                    {QStringLiteral("fr"), QStringLiteral("fr")}, {QStringLiteral("it"), QStringLiteral("it")},
                                                    {QStringLiteral("ko"), QStringLiteral("kr")}, {QStringLiteral("en"), QStringLiteral("us")}};
    return byLanguage.value(parts.first().toLower());
}

bool isReleasedState(const QString &state)
{
    static const QSet<QString> released{QStringLiteral("READY_FOR_SALE"), QStringLiteral("REPLACED_WITH_NEW_VERSION"),
                                        QStringLiteral("REMOVED_FROM_SALE"), QStringLiteral("DEVELOPER_REMOVED_FROM_SALE"),
                                        QStringLiteral("READY_FOR_DISTRIBUTION")};
    return state.isEmpty() || released.contains(state);
}

} // namespace standin
