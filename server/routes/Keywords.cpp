// Keyword research of the stand-in server: the research context, resolving terms (with terms that
// stay pending for a while and estimates that improve later), suggestions and saving a list.
//
// Every figure is made up but stable for a term, storefront and store, so the same question gets
// the same answer across runs. Two server settings steer the timing (milliseconds):
//   "keywords.pending_ms"  how long a term nobody asked for before stays pending (default 4000)
//   "keywords.estimate_ms" how long an estimated popularity stays an estimate (default 25000)
#include "core/Api.h"
#include "routes/Catalogue.h"
#include "routes/Routes.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

const QString kDefaultPendingMs = QStringLiteral("4000");
const QString kDefaultEstimateMs = QStringLiteral("25000");

struct StorefrontInfo {
    const char *code;
    const char *name;
};

const StorefrontInfo kStorefronts[] = {
    {"us", "United States"}, {"gb", "United Kingdom"}, {"ca", "Canada"},    {"au", "Australia"},
    {"de", "Germany"},       {"fr", "France"},         {"es", "Spain"},     {"it", "Italy"},
    {"nl", "Netherlands"},   {"se", "Sweden"},         {"jp", "Japan"},     {"kr", "South Korea"},
    {"br", "Brazil"},        {"mx", "Mexico"},         {"in", "India"},     {"ie", "Ireland"},
    {"nz", "New Zealand"},   {"ch", "Switzerland"},    {"pl", "Poland"},    {"tr", "Turkey"},
};

QJsonArray storefrontsJson()
{
    QJsonArray out;
    for (const auto &s : kStorefronts)
        out.append(QJsonObject{{QStringLiteral("code"), QString::fromLatin1(s.code)},
                               {QStringLiteral("name"), QString::fromUtf8(s.name)}});
    return out;
}

QString normalized(const QString &term)
{
    return term.toLower().trimmed();
}

QString platformOf(const QString &raw)
{
    const QString p = raw.toLower();
    if (p == QLatin1String("android") || p == QLatin1String("mac"))
        return p;
    return QStringLiteral("ios");
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void ensureSchema(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS keyword_terms (id INTEGER PRIMARY KEY AUTOINCREMENT, norm TEXT NOT NULL UNIQUE, term TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS keyword_seen (norm TEXT NOT NULL, country TEXT NOT NULL, platform TEXT NOT NULL,"
        " first_seen_ms INTEGER NOT NULL, PRIMARY KEY (norm, country, platform));"
        "CREATE TABLE IF NOT EXISTS keyword_recent_searches (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
        " term TEXT NOT NULL, country TEXT NOT NULL, platform TEXT NOT NULL, at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS keyword_resolve_requests (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
        " terms TEXT NOT NULL, country TEXT NOT NULL, platform TEXT NOT NULL, log INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS keyword_lists (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
        " name TEXT NOT NULL, country TEXT NOT NULL, created_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS keyword_list_terms (id INTEGER PRIMARY KEY AUTOINCREMENT, list_id INTEGER NOT NULL,"
        " term TEXT NOT NULL, platform TEXT NOT NULL);"));
}

qint64 keywordId(Api &api, const QString &term)
{
    const QString norm = normalized(term);
    if (auto row = api.db().one(QStringLiteral("SELECT id FROM keyword_terms WHERE norm = ?"), {norm}))
        return row->value(QStringLiteral("id")).toLongLong();
    api.db().exec(QStringLiteral("INSERT INTO keyword_terms(norm, term) VALUES(?, ?)"), {norm, norm});
    return api.db().lastInsertId();
}

// When the server first heard of this term in this storefront and store (now, if never).
qint64 firstSeen(Api &api, const QString &norm, const QString &country, const QString &platform, qint64 now)
{
    if (auto row = api.db().one(QStringLiteral("SELECT first_seen_ms FROM keyword_seen WHERE norm = ? AND country = ? AND platform = ?"),
                                {norm, country, platform}))
        return row->value(QStringLiteral("first_seen_ms")).toLongLong();
    api.db().exec(QStringLiteral("INSERT INTO keyword_seen(norm, country, platform, first_seen_ms) VALUES(?, ?, ?, ?)"),
                  {norm, country, platform, now});
    return now;
}

// The Monday of this week, minus `weeksBack` weeks.
QDate weekStart(int weeksBack)
{
    const QDate today = QDate::currentDate();
    return today.addDays(-(today.dayOfWeek() - 1)).addDays(-7 * weeksBack);
}

QJsonArray trendFor(const QString &norm, const QString &country, const QString &platform, int popularity, bool seasonal)
{
    QJsonArray out;
    const int weeks = 52;
    const double phase = stableInt({norm, QStringLiteral("phase")}, 0, 51) / 52.0 * 2 * M_PI;
    const int drift = stableInt({norm, country, QStringLiteral("drift")}, -12, 12);
    for (int i = 0; i < weeks; ++i) {
        const QString week = weekStart(weeks - 1 - i).toString(QStringLiteral("yyyy-MM-dd"));
        const double wave = std::sin(phase + i / 52.0 * 2 * M_PI) * (seasonal ? 30 : 7);
        const double trend = drift * (i - weeks + 1) / double(weeks);
        const int noise = stableInt({norm, country, platform, week}, -4, 4);
        const int v = int(std::lround(popularity + wave + trend + noise));
        QJsonObject point{{QStringLiteral("week"), week}};
        // Apple reports nothing for weeks below its threshold.
        if (v >= 6)
            point.insert(QStringLiteral("value"), std::clamp(v, 0, 100));
        out.append(point);
    }
    return out;
}

const char *const kBandLabels[] = {"Very low", "Low", "Moderate", "High", "Very high"};

// The made-up result of a term; `estimated` tells whether the popularity is still an estimate.
QJsonObject resultJson(Api &api, qint64 id, const QString &norm, const QString &country, const QString &platform,
                       bool estimated, qint64 computedAtMs)
{
    QJsonObject r;
    r.insert(QStringLiteral("keyword"), QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("term"), norm}});
    r.insert(QStringLiteral("country"), country);
    r.insert(QStringLiteral("platform"), platform);

    const int popularity = stableInt({norm, country, platform, QStringLiteral("pop")}, 5, 82);
    const bool belowFloor = stableInt({norm, country, platform, QStringLiteral("floor")}, 0, 99) < 6;
    const bool seasonal = stableInt({norm, QStringLiteral("seasonal")}, 0, 99) < 20;
    const int difficulty = stableInt({norm, country, platform, QStringLiteral("diff")}, 3, 96);
    const int resultsCount = stableInt({norm, country, platform, QStringLiteral("count")}, 12, 240);

    if (platform == QLatin1String("ios")) {
        if (belowFloor) {
            r.insert(QStringLiteral("popularity_source"), QStringLiteral("below_floor"));
        } else if (estimated) {
            // An estimate lands close to the real figure.
            const int offset = stableInt({norm, country, QStringLiteral("est")}, -6, 6);
            r.insert(QStringLiteral("popularity"), std::clamp(popularity + offset, 0, 100));
            r.insert(QStringLiteral("popularity_source"), QStringLiteral("estimate"));
        } else {
            r.insert(QStringLiteral("popularity"), popularity);
            r.insert(QStringLiteral("popularity_source"), QStringLiteral("asa"));
        }
        if (!belowFloor)
            r.insert(QStringLiteral("popularity_trend"), trendFor(norm, country, platform, popularity, seasonal));
    } else {
        // Google Play and the Mac App Store report demand bands instead of a number.
        if (!belowFloor) {
            const int band = 1 + std::min(4, popularity / 17);
            r.insert(QStringLiteral("demand"), QJsonObject{{QStringLiteral("band"), band},
                                                           {QStringLiteral("label"), QString::fromLatin1(kBandLabels[band - 1])}});
        }
    }
    // Difficulty is computed after the popularity; a fresh estimate may still lack it.
    if (!(estimated && stableInt({norm, QStringLiteral("nodiff")}, 0, 2) == 0))
        r.insert(QStringLiteral("difficulty"), difficulty);
    r.insert(QStringLiteral("results_count"), resultsCount);
    const int shown = stableInt({norm, platform, QStringLiteral("shown")}, 0, 9) == 0 ? 0 : 6;
    // The top of the same ranking the competitors pages list.
    r.insert(QStringLiteral("competitors"), rankedApps(api, norm, country, platform, 0, shown));
    r.insert(QStringLiteral("computed_at"),
             QDateTime::fromMSecsSinceEpoch(computedAtMs, Qt::UTC).toString(Qt::ISODate));
    return r;
}

void logSearch(Api &api, qint64 userId, const QString &term, const QString &country, const QString &platform)
{
    api.db().exec(QStringLiteral("DELETE FROM keyword_recent_searches WHERE user_id = ? AND lower(term) = ? AND country = ? AND platform = ?"),
                  {userId, normalized(term), country, platform});
    api.db().exec(QStringLiteral("INSERT INTO keyword_recent_searches(user_id, term, country, platform, at) VALUES(?, ?, ?, ?, ?)"),
                  {userId, term.trimmed(), country, platform, isoNow()});
    // Keep the twenty newest.
    api.db().exec(QStringLiteral("DELETE FROM keyword_recent_searches WHERE user_id = ? AND id NOT IN "
                                 "(SELECT id FROM keyword_recent_searches WHERE user_id = ? ORDER BY id DESC LIMIT 20)"),
                  {userId, userId});
}

QJsonArray recentSearches(Api &api, qint64 userId)
{
    QJsonArray out;
    const auto rows = api.db().query(QStringLiteral("SELECT term, country, platform, at FROM keyword_recent_searches "
                                                    "WHERE user_id = ? ORDER BY id DESC"), {userId});
    for (const Row &row : rows)
        out.append(QJsonObject{{QStringLiteral("term"), row.value(QStringLiteral("term")).toString()},
                               {QStringLiteral("country"), row.value(QStringLiteral("country")).toString()},
                               {QStringLiteral("platform"), row.value(QStringLiteral("platform")).toString()},
                               {QStringLiteral("at"), row.value(QStringLiteral("at")).toString()}});
    return out;
}

bool isStorefront(const QString &code)
{
    return std::any_of(std::begin(kStorefronts), std::end(kStorefronts),
                       [&](const StorefrontInfo &s) { return code == QLatin1String(s.code); });
}

const QStringList kModifiers = {
    QStringLiteral("app"), QStringLiteral("free"), QStringLiteral("pro"), QStringLiteral("offline"),
    QStringLiteral("for beginners"), QStringLiteral("widget"), QStringLiteral("tracker"), QStringLiteral("planner"),
    QStringLiteral("simple"), QStringLiteral("best"), QStringLiteral("ai"), QStringLiteral("daily"),
};

} // namespace

void registerKeywordRoutes(Api &api)
{
    ensureSchema(api);

    // The research context: storefronts, remembered filters, the per-add limit, recent searches.
    api.get(QStringLiteral("keywords"), [&api](const Call &call) {
        const qint64 user = *call.userId;
        QString country = QStringLiteral("us");
        if (auto row = api.db().one(QStringLiteral("SELECT country FROM keyword_recent_searches WHERE user_id = ? ORDER BY id DESC LIMIT 1"), {user}))
            country = row->value(QStringLiteral("country")).toString();
        const QJsonObject filters{{QStringLiteral("country"), country}};
        return Reply::json(QJsonObject{{QStringLiteral("storefronts"), storefrontsJson()},
                                       {QStringLiteral("filters"), filters},
                                       {QStringLiteral("max_terms_per_add"), 50},
                                       {QStringLiteral("recent_searches"), recentSearches(api, user)}});
    });

    // Resolves terms: results for the terms the server knows, nothing yet for those it is
    // still computing (the client asks again).
    api.post(QStringLiteral("keywords/resolve"), [&api](const Call &call) {
        const QJsonObject body = call.body();
        if (!body.value(QStringLiteral("terms")).isArray())
            return Reply::validation(QJsonObject{{QStringLiteral("terms"), QJsonArray{QStringLiteral("The terms field is required.")}}},
                                     QStringLiteral("The terms field is required."));
        const QJsonArray terms = body.value(QStringLiteral("terms")).toArray();
        if (terms.size() > 100)
            return Reply::validation(QJsonObject{{QStringLiteral("terms"), QJsonArray{QStringLiteral("At most 100 terms at once.")}}},
                                     QStringLiteral("At most 100 terms at once."));
        const QString country = body.value(QStringLiteral("country")).toString(QStringLiteral("us")).toLower();
        if (!isStorefront(country))
            return Reply::validation(QJsonObject{{QStringLiteral("country"), QJsonArray{QStringLiteral("The selected country is invalid.")}}},
                                     QStringLiteral("The selected country is invalid."));
        const QString platform = platformOf(body.value(QStringLiteral("platform")).toString());
        const bool log = body.value(QStringLiteral("log")).toBool(false);
        const qint64 pendingMs = api.setting(QStringLiteral("keywords.pending_ms"), kDefaultPendingMs).toLongLong();
        const qint64 estimateMs = api.setting(QStringLiteral("keywords.estimate_ms"), kDefaultEstimateMs).toLongLong();
        const qint64 now = nowMs();
        // Every resolve request is kept, so the behaviour of clients can be checked.
        api.db().exec(QStringLiteral("INSERT INTO keyword_resolve_requests(user_id, terms, country, platform, log) VALUES(?, ?, ?, ?, ?)"),
                      {*call.userId, QString::fromUtf8(QJsonDocument(terms).toJson(QJsonDocument::Compact)), country, platform, log ? 1 : 0});

        QJsonArray results;
        QSet<QString> done;
        for (const QJsonValue &v : terms) {
            const QString term = v.toString();
            const QString norm = normalized(term);
            if (norm.isEmpty() || done.contains(norm))
                continue;
            done.insert(norm);
            if (log)
                logSearch(api, *call.userId, term, country, platform);
            const qint64 id = keywordId(api, norm);
            const qint64 seen = firstSeen(api, norm, country, platform, now);
            const qint64 age = std::max<qint64>(0, now - seen);
            if (age < pendingMs)
                continue;  // still computing
            // About a third of the terms start as estimates and improve later.
            const bool mayEstimate = stableInt({norm, country, platform, QStringLiteral("estimates")}, 0, 2) == 0;
            const bool estimated = mayEstimate && age < pendingMs + estimateMs;
            const qint64 computedAt = estimated ? seen + pendingMs : seen + pendingMs + (mayEstimate ? estimateMs : 0);
            results.append(resultJson(api, id, norm, country, platform, estimated, computedAt));
        }
        return Reply::json(QJsonObject{{QStringLiteral("results"), results}});
    });

    // Related keywords of a term.
    api.get(QStringLiteral("keywords/suggestions"), [](const Call &call) {
        const QString term = normalized(call.query("term").value_or(QString()));
        const QString country = call.query("country").value_or(QStringLiteral("us")).toLower();
        const QString platform = platformOf(call.query("platform").value_or(QString()));
        QJsonArray out;
        if (!term.isEmpty()) {
            const int count = stableInt({term, country, platform, QStringLiteral("sugg")}, 4, 9);
            const int start = stableInt({term, QStringLiteral("sugg-start")}, 0, int(kModifiers.size()) - 1);
            for (int i = 0; i < count; ++i) {
                const QString mod = kModifiers.at((start + i) % kModifiers.size());
                if (term.contains(mod))
                    continue;
                out.append(i % 3 == 2 ? QString(mod + QLatin1Char(' ') + term) : QString(term + QLatin1Char(' ') + mod));
            }
        }
        return Reply::json(QJsonObject{{QStringLiteral("suggestions"), out}});
    });

    // Creates a keyword list with its terms ("a, b, c").
    api.post(QStringLiteral("keyword-lists"), [&api](const Call &call) {
        const QJsonObject body = call.body();
        const QString name = body.value(QStringLiteral("name")).toString().trimmed();
        QJsonObject errors;
        if (name.isEmpty())
            errors.insert(QStringLiteral("name"), QJsonArray{QStringLiteral("The name field is required.")});
        else if (name.size() > 120)
            errors.insert(QStringLiteral("name"), QJsonArray{QStringLiteral("The name may not be greater than 120 characters.")});
        const QString country = body.value(QStringLiteral("country")).toString(QStringLiteral("us")).toLower();
        if (!isStorefront(country))
            errors.insert(QStringLiteral("country"), QJsonArray{QStringLiteral("The selected country is invalid.")});
        if (!errors.isEmpty())
            return Reply::validation(errors, errors.begin().value().toArray().first().toString());
        const QString platform = platformOf(body.value(QStringLiteral("platform")).toString());

        api.db().exec(QStringLiteral("INSERT INTO keyword_lists(user_id, name, country, created_at) VALUES(?, ?, ?, ?)"),
                      {*call.userId, name, country, isoNow()});
        const qint64 listId = api.db().lastInsertId();
        QSet<QString> seen;
        int count = 0;
        const QStringList parts = body.value(QStringLiteral("terms")).toString().split(QLatin1Char(','));
        for (const QString &part : parts) {
            const QString term = part.trimmed();
            if (term.isEmpty() || seen.contains(term.toLower()))
                continue;
            seen.insert(term.toLower());
            api.db().exec(QStringLiteral("INSERT INTO keyword_list_terms(list_id, term, platform) VALUES(?, ?, ?)"),
                          {listId, term, platform});
            ++count;
        }
        const QJsonObject list{{QStringLiteral("id"), listId},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("country"), country},
                               {QStringLiteral("keywords_count"), count}};
        return Reply::json(QJsonObject{{QStringLiteral("list"), list}}, 201);
    });
}

QJsonArray serviceStorefronts()
{
    return storefrontsJson();
}

bool isServiceStorefront(const QString &code)
{
    return isStorefront(code);
}

} // namespace standin
