// Keyword lists of the stand-in server: the index of a user's lists, creating one with its terms,
// one list with a row per term, storefront and store (carrying the research figures of that term,
// pending while the term is new), adding and removing rows, renaming and deleting a list.
//
// A list that does not exist or belongs to another account answers 404.
#include "routes/KeywordLists.h"

#include "core/Api.h"
#include "routes/KeywordResearch.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/Storefronts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace standin {

namespace {

const QString kListNotFound = QStringLiteral("Keyword list not found.");

void ensureKeywordListsSchema(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS keyword_lists (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
        " name TEXT NOT NULL, country TEXT NOT NULL, created_at TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS keyword_list_terms (id INTEGER PRIMARY KEY AUTOINCREMENT, list_id INTEGER NOT NULL,"
        " keyword_id INTEGER NOT NULL, term TEXT NOT NULL, country TEXT NOT NULL, platform TEXT NOT NULL);"
        "CREATE INDEX IF NOT EXISTS keyword_list_terms_list ON keyword_list_terms(list_id);"));
}

// Typed text split at commas and line breaks, pieces trimmed, empties dropped.
QStringList splitTerms(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n\\x{2028}\\x{2029}]"));
    QStringList out;
    for (const QString &piece : text.split(separators, Qt::SkipEmptyParts)) {
        const QString term = piece.trimmed();
        if (!term.isEmpty())
            out.append(term);
    }
    return out;
}

// The list when it exists and belongs to the caller.
std::optional<Row> ownList(Api &api, const Call &call, const QString &idText)
{
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return api.db().one(QStringLiteral("SELECT id, name, country FROM keyword_lists WHERE id = ? AND user_id = ?"), {id, *call.userId});
}

QJsonObject listJson(Api &api, const Row &list)
{
    const qint64 id = list.value(QStringLiteral("id")).toLongLong();
    const auto count = api.db().one(QStringLiteral("SELECT COUNT(*) AS n FROM keyword_list_terms WHERE list_id = ?"), {id});
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), list.value(QStringLiteral("name")).toString()},
                       {QStringLiteral("country"), list.value(QStringLiteral("country")).toString()},
                       {QStringLiteral("keywords_count"), count ? count->value(QStringLiteral("n")).toLongLong() : 0}};
}

// Adds the terms for a storefront and store; rows already on the list are left alone. Returns how
// many rows were added.
int addTerms(Api &api, qint64 listId, const QStringList &terms, const QString &country, const QString &platform)
{
    int added = 0;
    for (const QString &term : terms) {
        const qint64 keyword = keywordId(api, term);
        if (api.db().one(QStringLiteral("SELECT id FROM keyword_list_terms WHERE list_id = ? AND keyword_id = ? AND country = ? AND platform = ?"),
                         {listId, keyword, country, platform}))
            continue;
        api.db().exec(QStringLiteral("INSERT INTO keyword_list_terms(list_id, keyword_id, term, country, platform) VALUES(?, ?, ?, ?, ?)"),
                      {listId, keyword, normalizedTerm(term), country, platform});
        // Asking now starts the computation, so a new row is pending for a few seconds.
        startComputing(api, term, country, platform);
        ++added;
    }
    return added;
}

// One row of a list: the research figures of its term, or a pending row while they are computed.
QJsonObject keywordListRowJson(Api &api, const Row &row)
{
    const QString term = row.value(QStringLiteral("term")).toString();
    const QString country = row.value(QStringLiteral("country")).toString();
    const QString platform = row.value(QStringLiteral("platform")).toString();
    const QJsonObject keyword{{QStringLiteral("id"), row.value(QStringLiteral("keyword_id")).toLongLong()}, {QStringLiteral("term"), term}};
    QJsonObject out{{QStringLiteral("keyword"), keyword}, {QStringLiteral("country"), country}, {QStringLiteral("platform"), platform}};
    const auto result = researchResult(api, term, country, platform);
    if (!result) {
        out.insert(QStringLiteral("pending"), true);
        out.insert(QStringLiteral("results_count"), 0);
        return out;
    }
    out.insert(QStringLiteral("pending"), false);
    for (const char *key : {"popularity", "popularity_source", "difficulty", "results_count", "demand"}) {
        const QString k = QString::fromLatin1(key);
        if (result->contains(k))
            out.insert(k, result->value(k));
    }
    out.insert(QStringLiteral("apps_in_ranking"), result->value(QStringLiteral("competitors")));
    return out;
}

const QString kListRowNotFound = QStringLiteral("That keyword is not on this list.");

// A row of a list: its keyword, storefront and store.
struct ListRowKey {
    qint64 keyword = 0;
    QString country;
    QString platform;
};

// Removes the rows from the list when it holds every one of them: how many went, -1 (and none
// removed) when one of them is not on the list.
int removeListRows(Api &api, qint64 listId, const QList<ListRowKey> &rows)
{
    const QString where = QStringLiteral(" FROM keyword_list_terms WHERE list_id = ? AND keyword_id = ? AND country = ? AND platform = ?");
    for (const ListRowKey &r : rows)
        if (!api.db().one(QStringLiteral("SELECT id") + where, {listId, r.keyword, r.country, r.platform}))
            return -1;
    int removed = 0;
    for (const ListRowKey &r : rows)
        removed += api.db().exec(QStringLiteral("DELETE") + where, {listId, r.keyword, r.country, r.platform});
    return removed;
}

Reply invalid(const QString &field, const QString &message)
{
    return Reply::validation(QJsonObject{{field, QJsonArray{message}}}, message);
}

} // namespace

qint64 createKeywordList(Api &api, qint64 userId, const QString &name, const QString &country, const QStringList &terms,
                         const QString &platform)
{
    ensureKeywordListsSchema(api);
    api.db().exec(QStringLiteral("INSERT INTO keyword_lists(user_id, name, country, created_at) VALUES(?, ?, ?, ?)"),
                  {userId, name, country, isoNow(api)});
    const qint64 listId = api.db().lastInsertId();
    addTerms(api, listId, terms, country, platform);
    return listId;
}

void registerKeywordListRoutes(Api &api)
{
    ensureKeywordListsSchema(api);

    // The caller's lists, newest first, with the storefronts offered for new lists.
    api.get(QStringLiteral("keyword-lists"), [&api](const Call &call) {
        QJsonArray lists;
        for (const Row &row : api.db().query(QStringLiteral("SELECT id, name, country FROM keyword_lists WHERE user_id = ? ORDER BY id DESC"),
                                             {*call.userId}))
            lists.append(listJson(api, row));
        return Reply::json(QJsonObject{{QStringLiteral("lists"), lists}, {QStringLiteral("storefronts"), storefrontsJson()}});
    });

    // Creates a list from {name, terms, country, platform}; the terms are split at commas and line breaks.
    api.post(QStringLiteral("keyword-lists"), [&api](const Call &call) {
        const QJsonObject body = call.body();
        const QString name = body.value(QStringLiteral("name")).toString().trimmed();
        QJsonObject errors;
        if (name.isEmpty())
            errors.insert(QStringLiteral("name"), QJsonArray{QStringLiteral("The name field is required.")});
        else if (name.size() > 120)
            errors.insert(QStringLiteral("name"), QJsonArray{QStringLiteral("The name may not be greater than 120 characters.")});
        else if (const auto problem = keptTextProblem(name, QStringLiteral("The name")))
            errors.insert(QStringLiteral("name"), QJsonArray{*problem});
        const Checked<QString> country = askedField(api.db(), call, body, "country", Asked::storefront, QStringLiteral("us"));
        if (!country)
            errors.insert(QStringLiteral("country"), QJsonArray{country.problem()});
        if (const auto problem = keptTextProblem(body.value(QStringLiteral("terms")).toString(), QStringLiteral("The terms"), true))
            errors.insert(QStringLiteral("terms"), QJsonArray{*problem});
        const Checked<QString> platform = askedField(api.db(), call, body, "platform", Asked::storePlatform, QStringLiteral("ios"));
        if (!platform)
            errors.insert(QStringLiteral("platform"), QJsonArray{platform.problem()});
        if (!errors.isEmpty())
            return Reply::validation(errors, errors.begin().value().toArray().first().toString());

        api.db().exec(QStringLiteral("INSERT INTO keyword_lists(user_id, name, country, created_at) VALUES(?, ?, ?, ?)"),
                      {*call.userId, name, *country, isoNow(api)});
        const qint64 listId = api.db().lastInsertId();
        addTerms(api, listId, splitTerms(body.value(QStringLiteral("terms")).toString()), *country, *platform);
        const auto list = api.db().one(QStringLiteral("SELECT id, name, country FROM keyword_lists WHERE id = ?"), {listId});
        return Reply::json(QJsonObject{{QStringLiteral("list"), listJson(api, *list)}}, 201);
    });

    // One list: its head, one row per term, storefront and store (oldest first), the storefronts.
    api.get(QStringLiteral("keyword-lists/:id"), [&api](const Call &call) {
        const auto list = ownList(api, call, call.param(0));
        if (!list)
            return Reply::error(404, kListNotFound);
        QJsonArray keywords;
        for (const Row &row : api.db().query(QStringLiteral("SELECT keyword_id, term, country, platform FROM keyword_list_terms "
                                                            "WHERE list_id = ? ORDER BY id"),
                                             {list->value(QStringLiteral("id")).toLongLong()}))
            keywords.append(keywordListRowJson(api, row));
        const QJsonObject head{{QStringLiteral("id"), list->value(QStringLiteral("id")).toLongLong()},
                               {QStringLiteral("name"), list->value(QStringLiteral("name")).toString()},
                               {QStringLiteral("country"), list->value(QStringLiteral("country")).toString()}};
        return Reply::json(QJsonObject{{QStringLiteral("list"), head}, {QStringLiteral("keywords"), keywords},
                                       {QStringLiteral("storefronts"), storefrontsJson()}});
    });

    // Renames a list: {name}; a blank name is refused.
    api.patch(QStringLiteral("keyword-lists/:id"), [&api](const Call &call) {
        const auto list = ownList(api, call, call.param(0));
        if (!list)
            return Reply::error(404, kListNotFound);
        const QString name = call.body().value(QStringLiteral("name")).toString().trimmed();
        if (name.isEmpty())
            return invalid(QStringLiteral("name"), QStringLiteral("The name field is required."));
        if (name.size() > 120)
            return invalid(QStringLiteral("name"), QStringLiteral("The name may not be greater than 120 characters."));
        if (auto refused = refusedTexts(call.body(), {"name"}))
            return *refused;
        const qint64 id = list->value(QStringLiteral("id")).toLongLong();
        api.db().exec(QStringLiteral("UPDATE keyword_lists SET name = ? WHERE id = ?"), {name, id});
        const auto updated = api.db().one(QStringLiteral("SELECT id, name, country FROM keyword_lists WHERE id = ?"), {id});
        return Reply::json(QJsonObject{{QStringLiteral("list"), listJson(api, *updated)}});
    });

    // Deletes a list with its rows.
    api.del(QStringLiteral("keyword-lists/:id"), [&api](const Call &call) {
        const auto list = ownList(api, call, call.param(0));
        if (!list)
            return Reply::error(404, kListNotFound);
        const qint64 id = list->value(QStringLiteral("id")).toLongLong();
        api.db().exec(QStringLiteral("DELETE FROM keyword_list_terms WHERE list_id = ?"), {id});
        api.db().exec(QStringLiteral("DELETE FROM keyword_lists WHERE id = ?"), {id});
        return Reply::noContent();
    });

    // Adds keywords: {term, country, platform}; the term text is split at commas and line breaks.
    api.post(QStringLiteral("keyword-lists/:id/keywords"), [&api](const Call &call) {
        const auto list = ownList(api, call, call.param(0));
        if (!list)
            return Reply::error(404, kListNotFound);
        const QJsonObject body = call.body();
        const QStringList terms = splitTerms(body.value(QStringLiteral("term")).toString());
        if (terms.isEmpty())
            return invalid(QStringLiteral("term"), QStringLiteral("The term field is required."));
        if (auto refused = refusedTexts(body, {"term"}, true))
            return *refused;
        const Checked<QString> country = askedField(api.db(), call, body, "country", Asked::storefront, list->value(QStringLiteral("country")).toString());
        if (!country)
            return country.refusal();
        const Checked<QString> platform = askedField(api.db(), call, body, "platform", Asked::storePlatform, QStringLiteral("ios"));
        if (!platform)
            return platform.refusal();
        // Terms the list holds already in that storefront and store are not added again: the
        // answer counts what was added, and is a creation only when something was.
        const int added = addTerms(api, list->value(QStringLiteral("id")).toLongLong(), terms, *country, *platform);
        return Reply::json(QJsonObject{{QStringLiteral("added"), added}}, added > 0 ? 201 : 200);
    });

    // Removes one row: the keyword id in the path, the query items country and platform (the
    // list's storefront and the App Store where they are left out, as an add takes them). A row
    // the list does not hold answers 404: nothing was removed.
    api.del(QStringLiteral("keyword-lists/:id/keywords/:keyword"), [&api](const Call &call) {
        const auto list = ownList(api, call, call.param(0));
        if (!list)
            return Reply::error(404, kListNotFound);
        bool ok = false;
        const qint64 keyword = call.param(1).toLongLong(&ok);
        if (!ok)
            return Reply::error(404, kListRowNotFound);
        const Checked<QString> country = askedQuery(api.db(), call, "country", Asked::storefront,
                                                    list->value(QStringLiteral("country")).toString());
        if (!country)
            return country.refusal();
        const Checked<QString> platform = askedQuery(api.db(), call, "platform", Asked::storePlatform, QStringLiteral("ios"));
        if (!platform)
            return platform.refusal();
        if (removeListRows(api, list->value(QStringLiteral("id")).toLongLong(), {ListRowKey{keyword, *country, *platform}}) <= 0)
            return Reply::error(404, kListRowNotFound);
        return Reply::noContent();
    });

    // Removes several rows at once: {"rows": [{id, country, platform}, ...]}, each country and
    // platform as above. Either every row named is on the list and all go, or none goes (404).
    api.del(QStringLiteral("keyword-lists/:id/keywords"), [&api](const Call &call) {
        const auto list = ownList(api, call, call.param(0));
        if (!list)
            return Reply::error(404, kListNotFound);
        const QJsonValue rows = call.body().value(QStringLiteral("rows"));
        if (!rows.isArray())
            return invalid(QStringLiteral("rows"), QStringLiteral("The rows field is required."));
        // A removal that names nothing removes nothing: it is not answered as done.
        if (rows.toArray().isEmpty())
            return invalid(QStringLiteral("rows"), QStringLiteral("Name the rows to remove."));
        const qint64 listId = list->value(QStringLiteral("id")).toLongLong();
        QList<ListRowKey> keys;
        for (const QJsonValue &v : rows.toArray()) {
            const QJsonObject r = v.toObject();
            keys.append({r.value(QStringLiteral("id")).toVariant().toLongLong(),
                         countryCode(r.value(QStringLiteral("country")).toString(list->value(QStringLiteral("country")).toString())),
                         platformOf(r.value(QStringLiteral("platform")).toString())});
        }
        if (removeListRows(api, listId, keys) < 0)
            return Reply::error(404, kListRowNotFound);
        return Reply::noContent();
    });
}

} // namespace standin
