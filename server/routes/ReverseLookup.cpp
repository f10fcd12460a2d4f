// The keywords an app ranks for: any store app by its store id (GET reverse-lookup) and a tracked
// app (GET apps/{id}/ranking-keywords), and the request to widen the index for an app
// (POST reverse-lookup/deepen).
//
// Rows are made up but stable: the app's own terms (a tracked app's keywords, the keywords the store
// knows the app for), the terms a keyword gap looks at (routes/CompetitorSections.h) and the terms
// of the store's listings (those near its own field first), from a place drawn from the store, the
// store id and the storefront, each at the
// app's position in the term's ranking (storeRank, routes/Catalogue.h), so an app's ranking
// keywords hold every term it ranks for at the position every route shows.
// A lookup's status follows its store id: ids ending in "0000" are not found (but for the
// catalogue's apps, which the rankings list), ids ending in
// "9999" are temporarily unavailable, every other id is found. The index covers a base number of
// terms for an app; once deepening starts, that number grows to the threshold (50) over
// "reverse_lookup.deepen_ms" (50 s by default), and the answer stays pending until it is reached.
// The rows are every term within that coverage the app ranks for, and the total is their number:
// an app that ranks for fewer terms than the index covers has fewer ranking keywords.
// Tracked apps answer in the top-level deepen_pending / deepen_threshold form when their id is odd.
#include "core/Api.h"
#include "routes/Catalogue.h"
#include "routes/CatalogueApps.h"
#include "routes/CompetitorSections.h"
#include "routes/KeywordResearch.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"
#include "routes/StoreIcons.h"
#include "routes/TrackedApps.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <iterator>

namespace standin {

namespace {

constexpr int kThreshold = 50;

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
    const qint64 elapsed = api.nowMs() - row->value(QStringLiteral("started_ms")).toLongLong();
    const int total = base + int((kThreshold - base) * std::clamp<qint64>(elapsed, 0, span) / span);
    return {total, total < kThreshold};
}

// The terms the store's listings are about (every catalogue app's field), each once.
const QStringList &listingTerms()
{
    static const QStringList terms = [] {
        QStringList out;
        for (const CatalogueEntry &e : generatedCatalogueApps())
            for (const QString &k : e.field)
                if (!out.contains(k))
                    out.append(k);
        for (const KnownCatalogueApp &k : knownCatalogueApps())
            for (const QString &t : k.entry.field)
                if (!out.contains(t))
                    out.append(t);
        return out;
    }();
    return terms;
}

// The made-up term of row `i` of an app: every app reads the listings' terms from a place of its own.
QString rowTerm(const QString &key, int i)
{
    const int offset = stableInt({key, QStringLiteral("offset")}, 0, 255);
    return listingTerms().at((offset + i * 7) % listingTerms().size());
}

// The row of a term at the app's position in the term's ranking (storeRank), with the term's
// figures as research shows them; nothing when the app does not rank for it. A tracked keyword
// of `checked` reads its own rank check instead, which can find the app missing from the results.
struct RankCheck {
    std::optional<int> position;
    QDateTime at;  // when the check was
};
std::optional<QJsonObject> termRow(Api &api, const QString &platform, const QString &storeId, const QString &country, const QString &term,
                                   const QDate &today, const QHash<QString, RankCheck> &checked)
{
    // The index is taken at the store's daily check, the one the day's ranks come from; a rank
    // check's row was captured when the check was.
    QJsonObject r{{QStringLiteral("term"), term}, {QStringLiteral("captured_at"), storeInstantText(storeCheckedAt(api))}};
    if (const auto it = checked.constFind(term); it != checked.constEnd()) {
        r.insert(QStringLiteral("captured_at"), storeInstantText(it->at));
        r.insert(QStringLiteral("position_source"), QStringLiteral("rank_check"));
        if (it->position)
            r.insert(QStringLiteral("position"), *it->position);
    } else {
        // The index lists the keywords the app ranks for: every index row has its position.
        const std::optional<int> position = storeRank(platform, storeId, term, country, today);
        if (!position)
            return std::nullopt;
        r.insert(QStringLiteral("position_source"), QStringLiteral("index"));
        r.insert(QStringLiteral("position"), *position);
    }
    r.insert(QStringLiteral("keyword_id"), keywordIdOf(api, term));
    const KeywordFigures figures = keywordFigures(term, country, platform, today);
    insertKeywordFigures(r, figures, platform);
    if (platform == QLatin1String("ios") && figures.trended)
        r.insert(QStringLiteral("popularity_trend"), popularityTrend(term, country, platform, today));
    return r;
}

// The terms tracked for the apps of the store in the storefront, by any account: the index holds
// each of them, so an app a tracked keyword's ranking places is found for the term.
QStringList indexedTrackedTerms(Api &api, const QString &platform, const QString &country)
{
    QStringList out;
    const auto found = api.db().query(QStringLiteral("SELECT k.term FROM tracked_keywords k JOIN tracked_apps a ON a.id = k.app_id"
                                                     " WHERE a.platform = ? AND k.country = ? ORDER BY k.id"),
                                      {platform, country});
    for (const Row &r : found)
        out.append(r.value(QStringLiteral("term")).toString());
    return out;
}

// The rows of an app: first its own terms (`own`: its tracked keywords of the storefront, which
// `checked` holds, and the keywords the store knows it for), the terms a keyword gap looks at and
// the terms tracked in the storefront (indexedTrackedTerms), every one it ranks for; then the terms of its slice of the word grid that it ranks for (or that
// a rank check of a tracked keyword found it missing for), up to `total` rows in all.
QJsonArray rows(Api &api, const QString &platform, const QString &storeId, const QString &country, const QString &key, int total,
                const QStringList &own, const QHash<QString, RankCheck> &checked)
{
    QJsonArray out;
    const QDate today = storeToday(api);
    QSet<QString> listed;
    // A competitor's lookup lists every gap term the ranking places it for, as the gap counts it.
    for (const QString &raw : own + keywordGapTerms() + indexedTrackedTerms(api, platform, country)) {
        const QString term = normalizedTerm(raw);
        if (term.isEmpty() || listed.contains(term))
            continue;
        listed.insert(term);
        if (const auto r = termRow(api, platform, storeId, country, term, today, checked); r && r->contains(QStringLiteral("position")))
            out.append(*r);
    }
    const int wanted = std::min(total, 200);
    // The long tail of its own keywords the index holds, as people search them ("focus timer
    // free", "focus timer widget"): each ranks the apps about the keyword.
    static const char *const kTails[] = {"app", "free", "pro", "widget", "offline", "for beginners", "planner", "tracker", "best", "ai"};
    const QStringList field = knownKeywords(platform, storeId);
    for (int i = 0; i < int(field.size() * std::size(kTails)) && out.size() < wanted; ++i) {
        const QString keyword = normalizedTerm(field.at(i % field.size()));
        const QString tail = QString::fromLatin1(kTails[i / field.size()]);
        const QString term = tail == QLatin1String("best") ? tail + QLatin1Char(' ') + keyword : keyword + QLatin1Char(' ') + tail;
        if (keyword.contains(tail) || listed.contains(term))
            continue;
        listed.insert(term);
        if (const auto r = termRow(api, platform, storeId, country, term, today, checked); r && r->contains(QStringLiteral("position")))
            out.append(*r);
    }
    // Beyond those, the index holds the listings' terms: first those near the app's own field
    // (sharing a word with its keywords or genre), then the others.
    const QSet<QString> fieldWords = catalogueFieldWords(knownKeywords(platform, storeId), catalogueGenreOf(catalogueGenre(platform, storeId).value_or(QString())));
    const int gridTerms = int(listingTerms().size());
    for (int i = 0; i < 2 * gridTerms && out.size() < wanted; ++i) {
        const QString term = rowTerm(key, i % gridTerms);
        const bool near = catalogueFit(catalogueTermWords(term), fieldWords) < 2;
        if (listed.contains(term) || near != (i < gridTerms))
            continue;
        listed.insert(term);
        if (const auto r = termRow(api, platform, storeId, country, term, today, checked))
            out.append(*r);
    }
    return out;
}

QJsonObject lookedUpApp(Api &api, const QString &platform, const QString &storeId, const QString &country)
{
    return storeApp(api, platform, storeId, country);
}

// The store id of a request (askedStoreId()), trimmed, with the field it came in.
AskedStoreId requestedStoreId(const QString &platform, const std::optional<QString> &itunesId, const std::optional<QString> &storeId)
{
    AskedStoreId asked = askedStoreId(platform, itunesId, storeId);
    asked.value = asked.value.trimmed();
    return asked;
}

Reply lookup(Api &api, const Call &call)
{
    const Checked<StoreQuery> store = askedStoreQuery(api.db(), call);
    if (!store)
        return store.refusal();
    const QString &platform = store->platform;
    const QString &country = store->country;
    const AskedStoreId asked = requestedStoreId(platform, call.query("itunes_id"), call.query("store_id"));
    const QString &storeId = asked.value;
    if (storeId.isEmpty())
        return fieldRefusal(asked.field, QStringLiteral("An app is required."));
    if (const auto problem = storeIdProblem(platform, storeId))
        return fieldRefusal(asked.field, *problem);
    const QString key = storeKey(platform, storeId, country);
    QJsonObject body{{QStringLiteral("country"), country}};
    // An app a ranking lists is always found.
    if (storeId.endsWith(QLatin1String("0000")) && !catalogueApp(api, platform, storeId, country)) {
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
    const QJsonArray found = rows(api, platform, storeId, country, key, c.total, knownKeywords(platform, storeId), {});
    body.insert(QStringLiteral("rows"), found);
    body.insert(QStringLiteral("total"), found.size());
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
    const Checked<QString> asked = askedQuery(api.db(), call, "country", Asked::storefront, app->value(QStringLiteral("country")).toString());
    if (!asked)
        return asked.refusal();
    const QString &country = *asked;
    const QString platform = platformOf(app->value(QStringLiteral("platform")).toString());
    const QString storeId = app->value(QStringLiteral("store_id")).toString();
    const QString key = storeKey(platform, storeId, country);
    // The app's tracked keywords of this storefront rank by their own rank checks, once they had one.
    QHash<QString, RankCheck> checked;
    QStringList own;
    const Coverage c = coverage(api, key);
    for (const Row &k : trackedKeywords(api, id)) {
        if (k.value(QStringLiteral("country")).toString() != country)
            continue;
        const QString term = normalizedTerm(k.value(QStringLiteral("term")).toString());
        own.append(term);
        if (const auto at = trackedKeywordCheckedAt(api, k))
            checked.insert(term, {rankOn(*app, term, country, storeToday(api)), *at});
    }
    own.append(knownKeywords(platform, storeId));
    const QJsonArray found = rows(api, platform, storeId, country, key, c.total, own, checked);
    QJsonObject body{{QStringLiteral("rows"), found},
                     {QStringLiteral("total"), found.size()},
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
    QJsonObject errors;
    const Checked<QString> asked = askedField(api.db(), call, body, "platform", Asked::storePlatform, QStringLiteral("ios"));
    const QString platform = asked ? *asked : QString();
    const QJsonValue itunes = body.value(QStringLiteral("itunes_id"));
    const std::optional<QString> itunesText =
        itunes.isDouble() ? std::optional<QString>(QString::number(itunes.toInteger())) : std::nullopt;
    const QJsonValue store = body.value(QStringLiteral("store_id"));
    const std::optional<QString> storeText = store.isString() ? std::optional<QString>(store.toString()) : std::nullopt;
    const AskedStoreId named = requestedStoreId(platform, itunesText, storeText);
    const QString &storeId = named.value;
    const Checked<QString> country = askedField(api.db(), call, body, "country", Asked::storefront);
    if (storeId.isEmpty())
        errors.insert(named.field, QJsonArray{QStringLiteral("An app is required.")});
    else if (const auto problem = asked ? storeIdProblem(platform, storeId) : std::nullopt)
        errors.insert(named.field, QJsonArray{*problem});
    if (!country)
        errors.insert(QStringLiteral("country"), QJsonArray{country.problem()});
    else if (country->isEmpty())
        errors.insert(QStringLiteral("country"), QJsonArray{QStringLiteral("The country field is required.")});
    if (!asked)
        errors.insert(QStringLiteral("platform"), QJsonArray{asked.problem()});
    if (const auto problem = wholeNumberProblem(itunes, 1, kMostStoreNumber); problem && itunes.isDouble())
        errors.insert(QStringLiteral("itunes_id"), QJsonArray{*problem});
    if (!errors.isEmpty())
        return Reply::validation(errors, errors.begin().value().toArray().first().toString());
    const QString key = storeKey(platform, storeId, *country);
    api.db().exec(QStringLiteral("INSERT OR IGNORE INTO reverse_deepen(store_key, started_ms) VALUES(?, ?)"),
                  {key, api.nowMs()});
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
