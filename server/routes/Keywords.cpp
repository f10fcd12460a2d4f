// Keyword research of the stand-in server: the research context, resolving terms (with terms that
// stay pending for a while and estimates that improve later) and suggestions.
//
// Every figure is made up but stable for a term, storefront and store, so the same question gets
// the same answer across runs. Two server settings steer the timing (milliseconds):
//   "keywords.pending_ms"  how long a term nobody asked for before stays pending (default 4000)
//   "keywords.estimate_ms" how long an estimated popularity stays an estimate (default 25000)
#include "core/Api.h"
#include "routes/Catalogue.h"
#include "routes/KeywordResearch.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"
#include "routes/Storefronts.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <cmath>

namespace standin {

namespace {

const QString kDefaultPendingMs = QStringLiteral("4000");
constexpr int kRecentSearches = 20;  // recent searches kept per user
const QString kDefaultEstimateMs = QStringLiteral("25000");


QString normalized(const QString &term)
{
    return term.toLower().trimmed();
}

} // namespace

QString platformOf(const QString &raw)
{
    const QString p = askedSpelling(Asked::storePlatform, raw);
    if (p == QLatin1String("android") || p == QLatin1String("mac"))
        return p;
    return QStringLiteral("ios");
}

namespace {

void ensureKeywordsSchema(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS keyword_terms (id INTEGER PRIMARY KEY AUTOINCREMENT, norm TEXT NOT NULL UNIQUE, term TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS keyword_seen (norm TEXT NOT NULL, country TEXT NOT NULL, platform TEXT NOT NULL,"
        " first_seen_ms INTEGER NOT NULL, PRIMARY KEY (norm, country, platform));"
        "CREATE TABLE IF NOT EXISTS keyword_recent_searches (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
        " term TEXT NOT NULL, country TEXT NOT NULL, platform TEXT NOT NULL, at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS keyword_resolve_requests (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
        " terms TEXT NOT NULL, country TEXT NOT NULL, platform TEXT NOT NULL, log INTEGER NOT NULL);"));
}

} // namespace

namespace {

// The id a (normalized) term has or will have: its stored one, else the first id from the one its
// text gives that no other term holds.
qint64 idOfNorm(Api &api, const QString &norm)
{
    if (auto row = api.db().one(QStringLiteral("SELECT id FROM keyword_terms WHERE norm = ?"), {norm}))
        return row->value(QStringLiteral("id")).toLongLong();
    const QByteArray digest = QCryptographicHash::hash(norm.toUtf8(), QCryptographicHash::Sha256);
    qint64 id = qint64(1) << 32;
    for (int i = 0; i < 5; ++i)
        id += qint64(quint8(digest[i])) << (8 * i);
    while (api.db().one(QStringLiteral("SELECT id FROM keyword_terms WHERE id = ?"), {id}))
        ++id;
    return id;
}

qint64 storedIdOfNorm(Api &api, const QString &norm)
{
    const qint64 id = idOfNorm(api, norm);
    api.db().exec(QStringLiteral("INSERT OR IGNORE INTO keyword_terms(id, norm, term) VALUES(?, ?, ?)"), {id, norm, norm});
    return id;
}

} // namespace

qint64 keywordId(Api &api, const QString &term)
{
    return storedIdOfNorm(api, normalized(term));
}

qint64 keywordIdOf(Api &api, const QString &term)
{
    return idOfNorm(api, normalized(term));
}

namespace {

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

constexpr int kTrendWeeks = 52;

// The Mondays of the `weeks` weeks ending with the week of `day` as "yyyy-MM-dd", oldest first.
QStringList weeksEndingAt(const QDate &day, int weeks)
{
    const QDate monday = day.addDays(-(day.dayOfWeek() - 1));
    QStringList out;
    out.reserve(weeks);
    for (int i = 0; i < weeks; ++i)
        out.append(monday.addDays(-7 * (weeks - 1 - i)).toString(QStringLiteral("yyyy-MM-dd")));
    return out;
}

// What one resolve works with: the storefront, the store, the clock and the week texts.
struct ResolveContext {
    QString country;
    QString platform;
    qint64 now = 0;
    qint64 pendingMs = 0;
    qint64 estimateMs = 0;
    QDate today;              // the store's today (storeToday): its week reads the popularity
    QStringList weeks;
    qint64 dailyCheckMs = 0;  // the store's latest daily check (storeCheckedAt)
    qint64 storeNowMs = 0;    // the store's now (storeNow): a fixed day ends its clock
};

// Apple reports no figure for a week below this popularity.
constexpr int kPopularityThreshold = 6;

// The popularity of a keyword in the week that starts on `monday`: the keyword's level with a
// seasonal (or a gentle) swing over the year, a slow drift over three years and a little noise,
// each of them a function of the week itself, so a past week reads the same whenever it is asked.
int weekPopularity(const QString &norm, const QString &country, const QString &platform, const QDate &monday)
{
    const int level = stableInt({norm, country, platform, QStringLiteral("pop")}, 5, 82);
    const bool seasonal = stableInt({norm, QStringLiteral("seasonal")}, 0, 99) < 20;
    const double week = double(monday.toJulianDay() / 7);
    const double phase = stableInt({norm, QStringLiteral("phase")}, 0, 51) / 52.0 * 2 * M_PI;
    const double driftPhase = stableInt({norm, country, QStringLiteral("drift-phase")}, 0, 155) / 156.0 * 2 * M_PI;
    const double drift = stableInt({norm, country, QStringLiteral("drift")}, -12, 12) / 100.0;
    const double swing = (seasonal ? 0.4 : 0.08) * std::sin(phase + week / 52.0 * 2 * M_PI);
    const double slow = drift * std::sin(driftPhase + week / 156.0 * 2 * M_PI);
    const int noise = stableInt({norm, country, platform, monday.toString(QStringLiteral("yyyy-MM-dd"))}, -2, 2);
    return std::clamp(int(std::lround(level * (1 + swing + slow))) + noise, 0, 100);
}

// The popularity of the weeks named (Mondays, oldest first): each week's own figure, none for a
// week below the threshold. The current week's is the keyword's popularity.
QJsonArray trendFor(const QString &norm, const QString &country, const QString &platform, const KeywordFigures &f,
                    const QStringList &weekTexts)
{
    QJsonArray out;
    if (!f.trended)
        return out;
    for (const QString &week : weekTexts) {
        QJsonObject point{{QStringLiteral("week"), week}};
        const int v = weekPopularity(norm, country, platform, QDate::fromString(week, QStringLiteral("yyyy-MM-dd")));
        if (v >= kPopularityThreshold)
            point.insert(QStringLiteral("value"), v);
        out.append(point);
    }
    return out;
}

const char *const kBandLabels[] = {"Very low", "Low", "Moderate", "High", "Very high"};

// The made-up result of a term; `estimated` tells whether the popularity is still an estimate.
QJsonObject resultJson(Api &api, qint64 id, const QString &norm, const QString &country, const QString &platform,
                       bool estimated, qint64 computedAtMs, const QDate &today, const QStringList &weeks)
{
    QJsonObject r;
    r.insert(QStringLiteral("keyword"), QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("term"), norm}});
    r.insert(QStringLiteral("country"), country);
    r.insert(QStringLiteral("platform"), platform);

    const KeywordFigures f = keywordFigures(norm, country, platform, today);
    if (platform == QLatin1String("ios")) {
        if (f.belowFloor) {
            r.insert(QStringLiteral("popularity_source"), QStringLiteral("below_floor"));
        } else if (estimated) {
            // An estimate lands close to the real figure.
            const int offset = stableInt({norm, country, QStringLiteral("est")}, -6, 6);
            r.insert(QStringLiteral("popularity"), std::clamp(f.popularity + offset, 0, 100));
            r.insert(QStringLiteral("popularity_source"), QStringLiteral("estimate"));
        } else {
            r.insert(QStringLiteral("popularity"), f.popularity);
            r.insert(QStringLiteral("popularity_source"), QStringLiteral("asa"));
        }
        if (f.trended)
            r.insert(QStringLiteral("popularity_trend"), trendFor(norm, country, platform, f, weeks));
    } else if (!f.belowFloor) {
        // Google Play and the Mac App Store report demand bands instead of a number.
        r.insert(QStringLiteral("demand"), demandBandJson(f.demandBand));
    }
    // Difficulty is computed after the popularity; a fresh estimate may still lack it.
    if (!(estimated && stableInt({norm, QStringLiteral("nodiff")}, 0, 2) == 0))
        r.insert(QStringLiteral("difficulty"), f.difficulty);
    r.insert(QStringLiteral("results_count"), rankedAppCount(api, norm, country, platform));
    // The top of the same ranking the competitors pages list.
    r.insert(QStringLiteral("competitors"), leadingRankedApps(api, norm, country, platform));
    r.insert(QStringLiteral("computed_at"),
             QDateTime::fromMSecsSinceEpoch(computedAtMs, Qt::UTC).toString(Qt::ISODate));
    return r;
}


// The result of a term with its id, first heard of at `seen`, nothing while it is still computing.
std::optional<QJsonObject> resultOf(Api &api, const ResolveContext &c, qint64 id, const QString &norm, qint64 seen)
{
    const qint64 age = std::max<qint64>(0, c.now - seen);
    if (age < c.pendingMs)
        return std::nullopt;  // still computing
    // About a third of the terms start as estimates and improve later.
    const bool mayEstimate = stableInt({norm, c.country, c.platform, QStringLiteral("estimates")}, 0, 2) == 0;
    const bool estimated = mayEstimate && age < c.pendingMs + c.estimateMs;
    // A settled term's figures are worked out again at every daily check of the store, with the
    // week's popularity: they were computed at the latest check since they settled, never after
    // the store's now.
    const qint64 settledAt = seen + c.pendingMs + (mayEstimate ? c.estimateMs : 0);
    const qint64 computedAt = estimated ? seen + c.pendingMs : std::min(std::max(settledAt, c.dailyCheckMs), c.storeNowMs);
    return resultJson(api, id, norm, c.country, c.platform, estimated, computedAt, c.today, c.weeks);
}

// The context without its week texts, which only the results need.
ResolveContext resolveClock(Api &api, const QString &country, const QString &platform)
{
    return ResolveContext{country,
                          platform,
                          api.nowMs(),
                          api.setting(QStringLiteral("keywords.pending_ms"), kDefaultPendingMs).toLongLong(),
                          api.setting(QStringLiteral("keywords.estimate_ms"), kDefaultEstimateMs).toLongLong(),
                          storeToday(api),
                          {},
                          storeCheckedAt(api).toMSecsSinceEpoch(),
                          storeNow(api).toMSecsSinceEpoch()};
}

ResolveContext resolveContext(Api &api, const QString &country, const QString &platform)
{
    ResolveContext c = resolveClock(api, country, platform);
    c.weeks = weeksEndingAt(c.today, kTrendWeeks);
    return c;
}

QString jsonList(const QStringList &texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

// The ids of many (normalized) terms at once, new terms added in the order given.
QHash<QString, qint64> keywordIds(Api &api, const QStringList &norms)
{
    const QString list = jsonList(norms);
    QHash<QString, qint64> ids;
    const auto rows = api.db().query(
        QStringLiteral("SELECT id, norm FROM keyword_terms WHERE norm IN (SELECT value FROM json_each(?1))"), {list});
    for (const Row &row : rows)
        ids.insert(row.value(QStringLiteral("norm")).toString(), row.value(QStringLiteral("id")).toLongLong());
    for (const QString &norm : norms)
        if (!ids.contains(norm))
            ids.insert(norm, storedIdOfNorm(api, norm));
    return ids;
}

// When the server first heard of each term in the storefront and store; terms never heard of
// are first heard of now.
QHash<QString, qint64> firstSeenAll(Api &api, const ResolveContext &c, const QStringList &norms)
{
    const QString list = jsonList(norms);
    api.db().exec(QStringLiteral("INSERT OR IGNORE INTO keyword_seen(norm, country, platform, first_seen_ms) "
                                 "SELECT value, ?2, ?3, ?4 FROM json_each(?1)"),
                  {list, c.country, c.platform, c.now});
    QHash<QString, qint64> seen;
    const auto rows = api.db().query(QStringLiteral("SELECT norm, first_seen_ms FROM keyword_seen WHERE country = ?2 AND platform = ?3 "
                                                    "AND norm IN (SELECT value FROM json_each(?1))"),
                                     {list, c.country, c.platform});
    for (const Row &row : rows)
        seen.insert(row.value(QStringLiteral("norm")).toString(), row.value(QStringLiteral("first_seen_ms")).toLongLong());
    return seen;
}

// The result of a term at `now`, nothing while it is still computing.
std::optional<QJsonObject> researchResultAt(Api &api, const QString &norm, const ResolveContext &c)
{
    const qint64 id = keywordId(api, norm);
    return resultOf(api, c, id, norm, firstSeen(api, norm, c.country, c.platform, c.now));
}

void logSearch(Api &api, qint64 userId, const QString &term, const QString &country, const QString &platform)
{
    api.db().exec(QStringLiteral("DELETE FROM keyword_recent_searches WHERE user_id = ? AND lower(term) = ? AND country = ? AND platform = ?"),
                  {userId, normalized(term), country, platform});
    api.db().exec(QStringLiteral("INSERT INTO keyword_recent_searches(user_id, term, country, platform, at) VALUES(?, ?, ?, ?, ?)"),
                  {userId, term.trimmed(), country, platform, isoNow(api)});
    // Keep the twenty newest.
    api.db().exec(QStringLiteral("DELETE FROM keyword_recent_searches WHERE user_id = ? AND id NOT IN "
                                 "(SELECT id FROM keyword_recent_searches WHERE user_id = ? ORDER BY id DESC LIMIT ?)"),
                  {userId, userId, kRecentSearches});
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

const QStringList kModifiers = {
    QStringLiteral("app"), QStringLiteral("free"), QStringLiteral("pro"), QStringLiteral("offline"),
    QStringLiteral("for beginners"), QStringLiteral("widget"), QStringLiteral("tracker"), QStringLiteral("planner"),
    QStringLiteral("simple"), QStringLiteral("best"), QStringLiteral("ai"), QStringLiteral("daily"),
};

} // namespace

QString normalizedTerm(const QString &term)
{
    return normalized(term);
}

std::optional<QJsonObject> researchResult(Api &api, const QString &term, const QString &country, const QString &platform)
{
    return researchResultAt(api, normalized(term), resolveContext(api, country, platformOf(platform)));
}

KeywordFigures keywordFigures(const QString &term, const QString &country, const QString &platform, const QDate &day)
{
    const QString norm = normalized(term);
    KeywordFigures f;
    // A few terms are never searched enough to measure; the others have a figure of the week,
    // unless that week stayed below the threshold.
    f.trended = stableInt({norm, country, platform, QStringLiteral("floor")}, 0, 99) >= 6;
    f.popularity = weekPopularity(norm, country, platform, day.addDays(1 - day.dayOfWeek()));
    f.belowFloor = !f.trended || f.popularity < kPopularityThreshold;
    f.seasonal = stableInt({norm, QStringLiteral("seasonal")}, 0, 99) < 20;
    f.difficulty = stableInt({norm, country, platform, QStringLiteral("diff")}, 3, 96);
    f.demandBand = 1 + std::min(4, f.popularity / 17);
    return f;
}

QJsonArray popularityTrend(const QString &term, const QString &country, const QString &platform, const QDate &day)
{
    // A function of the term, the storefront and the day alone: worked out once and kept a while
    // (every page that lists a term draws its trend).
    const QString norm = normalized(term);
    static std::mutex lock;
    static QHash<QString, QJsonArray> kept;
    const QString key = norm + QLatin1Char('\n') + country + QLatin1Char('\n') + platform + QLatin1Char('\n') + QString::number(day.toJulianDay());
    {
        const std::lock_guard guard(lock);
        if (const auto it = kept.constFind(key); it != kept.constEnd())
            return *it;
    }
    const QJsonArray trend = trendFor(norm, country, platform, keywordFigures(norm, country, platform, day), weeksEndingAt(day, kTrendWeeks));
    const std::lock_guard guard(lock);
    if (kept.size() >= 20000)
        kept.clear();
    kept.insert(key, trend);
    return trend;
}

QJsonObject demandBandJson(int band)
{
    band = std::clamp(band, 1, 5);
    return QJsonObject{{QStringLiteral("band"), band}, {QStringLiteral("label"), QString::fromLatin1(kBandLabels[band - 1])}};
}

void insertKeywordFigures(QJsonObject &row, const KeywordFigures &f, const QString &platform)
{
    if (platform == QLatin1String("ios")) {
        if (f.belowFloor) {
            row.insert(QStringLiteral("popularity_source"), QStringLiteral("below_floor"));
        } else {
            row.insert(QStringLiteral("popularity"), f.popularity);
            row.insert(QStringLiteral("popularity_source"), QStringLiteral("asa"));
        }
    } else if (!f.belowFloor) {
        row.insert(QStringLiteral("demand"), demandBandJson(f.demandBand));
    }
    row.insert(QStringLiteral("difficulty"), f.difficulty);
}

QJsonArray leadingRankedApps(Api &api, const QString &term, const QString &country, const QString &platform)
{
    const QString norm = normalized(term);
    return rankedApps(api, norm, country, platform, 0, 6);
}

void startComputing(Api &api, const QString &term, const QString &country, const QString &platform)
{
    firstSeen(api, normalized(term), country, platformOf(platform), api.nowMs());
}

void computedSince(Api &api, const QString &term, const QString &country, const QString &platform, qint64 sinceMs)
{
    api.db().exec(QStringLiteral("INSERT INTO keyword_seen(norm, country, platform, first_seen_ms) VALUES(?, ?, ?, ?)"
                                 " ON CONFLICT(norm, country, platform) DO UPDATE SET first_seen_ms = MIN(first_seen_ms, excluded.first_seen_ms)"),
                  {normalized(term), country, platformOf(platform), sinceMs});
}

void registerKeywordRoutes(Api &api)
{
    ensureKeywordsSchema(api);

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
        const Checked<QString> asked = askedField(api.db(), call, body, "country", Asked::storefront, QStringLiteral("us"));
        if (!asked)
            return asked.refusal();
        const QString country = *asked;
        const Checked<QString> store = askedField(api.db(), call, body, "platform", Asked::storePlatform, QStringLiteral("ios"));
        if (!store)
            return store.refusal();
        const QString platform = *store;
        const bool log = body.value(QStringLiteral("log")).toBool(false);
        ResolveContext context = resolveClock(api, country, platform);
        // Every resolve request is kept, so the behaviour of clients can be checked.
        api.db().exec(QStringLiteral("INSERT INTO keyword_resolve_requests(user_id, terms, country, platform, log) VALUES(?, ?, ?, ?, ?)"),
                      {*call.userId, QString::fromUtf8(QJsonDocument(terms).toJson(QJsonDocument::Compact)), country, platform, log ? 1 : 0});

        // Each term once, in the order first given.
        QStringList given;
        QStringList norms;
        QSet<QString> done;
        for (const QJsonValue &v : terms) {
            const QString term = v.toString();
            const QString norm = normalized(term);
            if (norm.isEmpty() || done.contains(norm))
                continue;
            done.insert(norm);
            given.append(term);
            norms.append(norm);
        }
        // Each logged term becomes the newest recent search and only the twenty newest stay, so
        // logging the last twenty alone leaves the same list.
        if (log)
            for (qsizetype i = std::max<qsizetype>(0, given.size() - kRecentSearches); i < given.size(); ++i)
                logSearch(api, *call.userId, given.at(i), country, platform);

        QHash<QString, qint64> ids = keywordIds(api, norms);
        QHash<QString, qint64> seen = firstSeenAll(api, context, norms);
        // The results are made up from what was read here: they are put together with the lock
        // released, beside other requests.
        return Reply::afterUnlock([&api, context = std::move(context), norms = std::move(norms), ids = std::move(ids),
                                   seen = std::move(seen)]() mutable {
            context.weeks = weeksEndingAt(context.today, kTrendWeeks);
            // The answer is written result by result: a hundred results with their trends come
            // to a few hundred kilobytes, and one document of them all costs more than the results.
            Reply reply;
            reply.body.reserve(qsizetype(norms.size()) * 4096 + 32);
            reply.body.append("{\"results\":[");
            bool first = true;
            for (const QString &norm : std::as_const(norms)) {
                const auto result = resultOf(api, context, ids.value(norm), norm, seen.value(norm, context.now));
                if (!result)
                    continue;
                if (!first)
                    reply.body.append(',');
                first = false;
                reply.body.append(QJsonDocument(*result).toJson(QJsonDocument::Compact));
            }
            reply.body.append("]}");
            return reply;
        });
    });

    // Related keywords of a term.
    api.get(QStringLiteral("keywords/suggestions"), [&api](const Call &call) {
        const Checked<StoreQuery> store = askedStoreQuery(api.db(), call);
        if (!store)
            return store.refusal();
        const QString term = normalized(call.query("term").value_or(QString()));
        const QString &country = store->country;
        const QString &platform = store->platform;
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
}

} // namespace standin
