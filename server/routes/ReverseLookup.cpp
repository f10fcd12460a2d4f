// The keywords an app ranks for: any store app by its store id (GET reverse-lookup) and a tracked
// app (GET apps/{id}/ranking-keywords), and the request to widen the index for an app
// (POST reverse-lookup/deepen).
//
// Rows are made up but stable (stableInt over the store, the store id, the storefront and the row
// number). A lookup's status follows its store id: ids ending in "0000" are not found, ids ending in
// "9999" are temporarily unavailable, every other id is found. The service knows a base number of
// ranking keywords for an app; once deepening starts, that number grows to the threshold (50) over
// "reverse_lookup.deepen_ms" (50 s by default), and the answer stays pending until it is reached.
// Tracked apps answer in the top-level deepen_pending / deepen_threshold form when their id is odd.
#include "core/Api.h"
#include "routes/Catalogue.h"
#include "routes/KeywordResearch.h"
#include "routes/Routes.h"
#include "routes/StoreIcons.h"
#include "routes/TrackedApps.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace standin {

namespace {

constexpr int kThreshold = 50;

const char *const kReverseLookupFirstWords[] = {"photo", "habit", "budget", "focus", "sleep", "recipe", "workout", "journal",
                                   "travel", "music", "study", "water", "daily", "mood", "plant", "money"};
const char *const kReverseLookupSecondWords[] = {"tracker", "editor", "planner", "timer", "app", "journal", "coach", "log",
                                    "widget", "notes", "guide", "reminder", "diary", "scanner", "maker", "list"};

void ensureReverseLookupTables(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS reverse_deepen (store_key TEXT PRIMARY KEY, started_ms INTEGER NOT NULL);"));
}

QString storeKey(const QString &platform, const QString &storeId, const QString &country)
{
    return platform + QLatin1Char('|') + storeId + QLatin1Char('|') + country;
}

int baseTotal(const QString &key)
{
    return stableInt({key, QStringLiteral("total")}, 8, 45);
}

struct Coverage {
    int total = 0;
    bool pending = false;
};

Coverage coverage(Api &api, const QString &key)
{
    const int base = baseTotal(key);
    const auto row = api.db().one(QStringLiteral("SELECT started_ms FROM reverse_deepen WHERE store_key = ?"), {key});
    if (!row)
        return {base, false};
    const qint64 span = std::max<qint64>(1, api.setting(QStringLiteral("reverse_lookup.deepen_ms"), QStringLiteral("50000")).toLongLong());
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - row->value(QStringLiteral("started_ms")).toLongLong();
    const int total = base + int((kThreshold - base) * std::clamp<qint64>(elapsed, 0, span) / span);
    return {total, total < kThreshold};
}

// The made-up term of row `i` of an app: every app uses its own slice of the word grid.
QString rowTerm(const QString &key, int i)
{
    const int offset = stableInt({key, QStringLiteral("offset")}, 0, 255);
    const int n = (offset + i * 7) % 256;
    return QString::fromLatin1(kReverseLookupFirstWords[n / 16]) + QLatin1Char(' ') + QString::fromLatin1(kReverseLookupSecondWords[n % 16]);
}

QJsonObject demandBand(int band)
{
    static const char *const labels[] = {"Very low", "Low", "Moderate", "High", "Very high"};
    return QJsonObject{{QStringLiteral("band"), band}, {QStringLiteral("label"), QString::fromLatin1(labels[band - 1])}};
}

QJsonArray rows(Api &api, const QString &platform, const QString &key, int total, const QHash<QString, std::optional<int>> &checked)
{
    QJsonArray out;
    const QString captured = QDateTime::currentDateTimeUtc().date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T06:00:00Z");
    for (int i = 0; i < std::min(total, 200); ++i) {
        const QString term = rowTerm(key, i);
        const QString n = QString::number(i);
        QJsonObject r{{QStringLiteral("keyword_id"), keywordId(api, term)}, {QStringLiteral("term"), term},
                      {QStringLiteral("captured_at"), captured}};
        if (const auto it = checked.constFind(term); it != checked.constEnd()) {
            r.insert(QStringLiteral("position_source"), QStringLiteral("rank_check"));
            if (*it)
                r.insert(QStringLiteral("position"), **it);
        } else {
            // The index lists the keywords the app ranks for: every index row has its position.
            // Only a rank check of a tracked keyword can find the app missing from the results.
            r.insert(QStringLiteral("position_source"), QStringLiteral("index"));
            r.insert(QStringLiteral("position"), stableInt({key, n, QStringLiteral("position")}, 1, 180));
        }
        if (platform == QLatin1String("ios")) {
            const int popularity = stableInt({key, n, QStringLiteral("popularity")}, 0, 80);
            if (popularity < 6)
                r.insert(QStringLiteral("popularity_source"), QStringLiteral("below_floor"));
            else
                r.insert(QStringLiteral("popularity"), popularity);
        } else {
            r.insert(QStringLiteral("demand"), demandBand(stableInt({key, n, QStringLiteral("band")}, 1, 5)));
        }
        r.insert(QStringLiteral("difficulty"), stableInt({key, n, QStringLiteral("difficulty")}, 5, 95));
        QJsonArray trend;
        const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
        for (int w = 7; w >= 0; --w) {
            const QString week = dayText(monday.addDays(-7 * w));
            trend.append(QJsonObject{{QStringLiteral("week"), week},
                                     {QStringLiteral("value"), stableInt({key, n, week}, 5, 80)}});
        }
        r.insert(QStringLiteral("popularity_trend"), trend);
        out.append(r);
    }
    return out;
}

QJsonObject lookedUpApp(Api &api, const QString &platform, const QString &storeId, const QString &country)
{
    if (auto app = catalogueApp(api, platform, storeId, country))
        return *app;
    QJsonObject app{{QStringLiteral("name"), QString(QStringLiteral("App ") + storeId.right(6))},
                    {QStringLiteral("seller_name"), QString(QStringLiteral("Studio ") + QString::number(stableInt({storeId}, 1, 99)))},
                    {QStringLiteral("icon_url"), storeIconUrl(api, storeId, QString(QStringLiteral("App ") + storeId.right(6)))},
                    {QStringLiteral("rating"), stableInt({storeId, QStringLiteral("rating")}, 30, 49) / 10.0},
                    {QStringLiteral("rating_count"), stableInt({storeId, QStringLiteral("count")}, 10, 90000)},
                    {QStringLiteral("store_id"), storeId},
                    {QStringLiteral("platform"), platform}};
    bool numeric = false;
    const qint64 itunes = storeId.toLongLong(&numeric);
    if (numeric && platform != QLatin1String("android"))
        app.insert(QStringLiteral("itunes_id"), itunes);
    if (platform == QLatin1String("android"))
        app.insert(QStringLiteral("installs"), qint64(stableInt({storeId, QStringLiteral("installs")}, 1, 500)) * 10000);
    return app;
}

// The store id of a request: "store_id" for Google Play, "itunes_id" for the Apple stores.
QString requestedStoreId(const QString &platform, const std::optional<QString> &itunesId, const std::optional<QString> &storeId)
{
    if (platform == QLatin1String("android"))
        return storeId.value_or(QString()).trimmed();
    return itunesId.value_or(storeId.value_or(QString())).trimmed();
}

Reply lookup(Api &api, const Call &call)
{
    const QString platform = platformOf(call.query("platform").value_or(QStringLiteral("ios")));
    const QString storeId = requestedStoreId(platform, call.query("itunes_id"), call.query("store_id"));
    const QString country = call.query("country").value_or(QStringLiteral("us")).trimmed().toLower();
    if (storeId.isEmpty())
        return Reply::validation(QJsonObject{{QStringLiteral("store_id"), QJsonArray{QStringLiteral("An app is required.")}}});
    const QString key = storeKey(platform, storeId, country);
    QJsonObject body{{QStringLiteral("country"), country}};
    if (storeId.endsWith(QLatin1String("0000"))) {
        body.insert(QStringLiteral("selected_app_status"), QStringLiteral("not_found"));
        body.insert(QStringLiteral("rows"), QJsonArray());
        body.insert(QStringLiteral("total"), 0);
        body.insert(QStringLiteral("deepen"), QJsonObject{{QStringLiteral("threshold"), kThreshold}, {QStringLiteral("pending"), false}});
        return Reply::json(body);
    }
    const Coverage c = coverage(api, key);
    if (storeId.endsWith(QLatin1String("9999")))
        body.insert(QStringLiteral("selected_app_status"), QStringLiteral("unavailable"));
    else {
        body.insert(QStringLiteral("selected_app_status"), QStringLiteral("found"));
        body.insert(QStringLiteral("selected_app"), lookedUpApp(api, platform, storeId, country));
    }
    body.insert(QStringLiteral("rows"), rows(api, platform, key, c.total, {}));
    body.insert(QStringLiteral("total"), c.total);
    body.insert(QStringLiteral("deepen"), QJsonObject{{QStringLiteral("threshold"), kThreshold}, {QStringLiteral("pending"), c.pending}});
    return Reply::json(body);
}

Reply rankingKeywords(Api &api, const Call &call)
{
    bool ok = false;
    const qint64 id = call.param(0).toLongLong(&ok);
    const auto app = ok ? trackedApp(api, *call.userId, id) : std::nullopt;
    if (!app)
        return Reply::error(404, QStringLiteral("App not found."));
    const QString platform = platformOf(app->value(QStringLiteral("platform")).toString());
    const QString storeId = app->value(QStringLiteral("store_id")).toString();
    const QString country = call.query("country").value_or(app->value(QStringLiteral("country")).toString()).trimmed().toLower();
    const QString key = storeKey(platform, storeId, country);
    // The app's tracked keywords of this storefront rank by their own rank checks.
    QHash<QString, std::optional<int>> checked;
    const Coverage c = coverage(api, key);
    for (int i = 0; i < std::min(c.total, 200); ++i) {
        const QString term = rowTerm(key, i);
        for (const Row &k : trackedKeywords(api, id)) {
            if (k.value(QStringLiteral("term")).toString() == term && k.value(QStringLiteral("country")).toString() == country)
                checked.insert(term, rankOn(id, term, country, QDate::currentDate()));
        }
    }
    QJsonObject body{{QStringLiteral("rows"), rows(api, platform, key, c.total, checked)},
                     {QStringLiteral("total"), c.total},
                     {QStringLiteral("country"), country}};
    if (id % 2 == 1) {
        body.insert(QStringLiteral("deepen_pending"), c.pending);
        body.insert(QStringLiteral("deepen_threshold"), kThreshold);
    } else {
        body.insert(QStringLiteral("deepen"), QJsonObject{{QStringLiteral("threshold"), kThreshold}, {QStringLiteral("pending"), c.pending}});
    }
    return Reply::json(body);
}

Reply deepen(Api &api, const Call &call)
{
    const QJsonObject body = call.body();
    const QString platform = platformOf(body.value(QStringLiteral("platform")).toString());
    const QJsonValue itunes = body.value(QStringLiteral("itunes_id"));
    const std::optional<QString> itunesText =
        itunes.isDouble() ? std::optional<QString>(QString::number(itunes.toInteger())) : std::nullopt;
    const QJsonValue store = body.value(QStringLiteral("store_id"));
    const std::optional<QString> storeText = store.isString() ? std::optional<QString>(store.toString()) : std::nullopt;
    const QString storeId = requestedStoreId(platform, itunesText, storeText);
    const QString country = body.value(QStringLiteral("country")).toString().trimmed().toLower();
    QJsonObject errors;
    if (storeId.isEmpty())
        errors.insert(QStringLiteral("store_id"), QJsonArray{QStringLiteral("An app is required.")});
    if (country.isEmpty())
        errors.insert(QStringLiteral("country"), QJsonArray{QStringLiteral("The country field is required.")});
    if (!errors.isEmpty())
        return Reply::validation(errors);
    const QString key = storeKey(platform, storeId, country);
    api.db().exec(QStringLiteral("INSERT OR IGNORE INTO reverse_deepen(store_key, started_ms) VALUES(?, ?)"),
                  {key, QDateTime::currentMSecsSinceEpoch()});
    return Reply::json(QJsonObject{{QStringLiteral("pending"), coverage(api, key).pending}});
}

} // namespace

void registerReverseLookupRoutes(Api &api)
{
    ensureTrackedAppsSchema(api);
    ensureReverseLookupTables(api);
    Api *a = &api;
    api.get(QStringLiteral("reverse-lookup"), [a](const Call &call) { return lookup(*a, call); });
    api.get(QStringLiteral("apps/:id/ranking-keywords"), [a](const Call &call) { return rankingKeywords(*a, call); });
    api.post(QStringLiteral("reverse-lookup/deepen"), [a](const Call &call) { return deepen(*a, call); });
}

} // namespace standin
