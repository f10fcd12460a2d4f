// The metadata optimizer of a tracked app: the saved draft of one market with its analysis, the
// live copy and the markets (GET apps/{id}/optimize), the analysis of an unsaved draft sent as
// query items (GET apps/{id}/optimize/analyze) and the save (PUT apps/{id}/optimize). Drafts are
// kept per app and market. The analysis measures the texts in Unicode scalars against the
// store's limits and matches them against the app's tracked keywords in the market.
#include "core/Api.h"
#include "routes/AppListing.h"
#include "routes/Catalogue.h"
#include "routes/KeywordResearch.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"
#include "routes/StoreIcons.h"
#include "routes/Storefronts.h"
#include "routes/TrackedApps.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace standin {

namespace {

// The entries must be lower case, because the words compared with them come lower-cased out of
// words(). The set serves both the indexed words of a draft and the words of a keyword.
const QSet<QString> &stopWords()
{
    static const QSet<QString> words = {"a", "an", "and", "the", "for", "of", "to", "in", "on", "with", "by", "your", "my", "app", "or", "at"};
    return words;
}

// The key of app and country in optimizer_drafts is what lets the save replace a market's draft
// instead of adding a second row. The body of a listing_versions row is JSON text, which
// historyJson parses.
void ensureOptimizerTables(Api &api)
{
    ensureTrackedAppsSchema(api);
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS optimizer_drafts (app_id INTEGER NOT NULL, country TEXT NOT NULL, title TEXT NOT NULL,"
        " subtitle TEXT NOT NULL, keywords TEXT NOT NULL, description TEXT, updated_at TEXT NOT NULL, PRIMARY KEY(app_id, country));"
        "CREATE TABLE IF NOT EXISTS live_listings (app_id INTEGER NOT NULL, country TEXT NOT NULL, title TEXT,"
        "  subtitle TEXT, keywords TEXT, updated_at TEXT NOT NULL, PRIMARY KEY(app_id, country));"
        "CREATE TABLE IF NOT EXISTS listing_versions (app_id INTEGER NOT NULL, version_id TEXT NOT NULL, body TEXT NOT NULL,"
        "  PRIMARY KEY(app_id, version_id));"));
}

QString optimizerStr(const Row &r, const char *k) { return r.value(QLatin1String(k)).toString(); }

// Counts a surrogate pair once by skipping its second half: a letter followed by an emoji outside
// the basic plane has a size() of 3 and a result of 2. The length shown for a field and the
// one-character test in ignoredWord both rest on this.
qint64 scalars(const QString &text)
{
    qint64 n = 0;
    for (QChar c : text)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

// Lower-cased runs of letters and numbers.
QStringList words(const QString &text)
{
    QStringList out;
    QString cur;
    // Working on whole code points lets a letter outside the basic plane be tested as one
    // character; as UTF-16 halves it would look like two separators.
    const QList<uint> ucs = text.toLower().toUcs4();
    for (uint c : ucs) {
        if (QChar::isLetterOrNumber(char32_t(c))) {
            cur += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
        } else if (!cur.isEmpty()) {
            // Any other character ends the word, so "Don't-Stop 2" gives don, t, stop and 2. The
            // emptiness test keeps a run of separators from adding empty words.
            out.append(cur);
            cur.clear();
        }
    }
    // A text that ends in a letter or number has no separator to close its last word, so it is
    // added here.
    if (!cur.isEmpty())
        out.append(cur);
    return out;
}

// Words of one character are dropped along with the stop words, such as the "t" left over from
// "don't".
bool ignoredWord(const QString &w) { return stopWords().contains(w) || scalars(w) < 2; }

// Compares whole words at every start position, so "run" is not found in "running". Overlapping
// finds each count: "a b a" occurs twice in "a b a b a". An empty phrase has to return 0 early,
// since it would otherwise match at every position.
int countPhrase(const QStringList &haystack, const QStringList &needle)
{
    if (needle.isEmpty() || haystack.size() < needle.size())
        return 0;
    int n = 0;
    for (qsizetype i = 0; i + needle.size() <= haystack.size(); ++i)
        if (std::equal(needle.begin(), needle.end(), haystack.begin() + i))
            ++n;
    return n;
}

// Filled by position in savedDraft and in the routes, so the order of the fields matters. For
// Google Play the subtitle holds the short description, hence its limit of 80 there.
struct Draft {
    QString title, subtitle, keywords, description;
};

// The country is the app's own storefront and serves as the default market; the market being
// worked on is passed beside this struct. The row is kept whole for the helpers that take a
// tracked app's row.
struct AppInfo {
    qint64 id = 0;
    QString platform;  // ios, mac, android
    QString country;
    QString storeId;
    Row row;
};

// A text exactly at its limit is not over: 30 of 30 passes and 31 does not. The value is returned
// in full, never cut.
QJsonObject fieldJson(const QString &value, int limit)
{
    const qint64 len = scalars(value);
    return {{"value", value}, {"length", len}, {"limit", limit}, {"over", len > limit}};
}

// Builds the set of words the draft covers, then splits each tracked keyword of the market into
// words and looks them up in it; words not found become the suggestions. The draft comes in as an
// argument and is not written, so saved and unsaved texts take the same path.
QJsonObject analyze(Api &api, const AppInfo &app, const QString &country, const Draft &d)
{
    const bool play = app.platform == QLatin1String("android");
    QJsonObject fields{{"title", fieldJson(d.title, 30)}, {"subtitle", fieldJson(d.subtitle, play ? 80 : 30)}};
    if (play)
        fields.insert("description", fieldJson(d.description, 4000));
    else
        fields.insert("keywords", fieldJson(d.keywords, 100));

    // The words the store indexes: every field for Google Play, title, subtitle and keyword field otherwise.
    const QStringList titleWords = words(d.title);
    const QStringList subtitleWords = words(d.subtitle);
    const QStringList descWords = words(d.description);
    QStringList all = titleWords + subtitleWords + (play ? descWords : words(d.keywords));
    QStringList indexed, duplicates, ignored;
    QSet<QString> seen;
    // Ignored words leave the loop before the duplicate test, so a repeated "the" is not reported
    // as a duplicate. Each list keeps the order in which its words first appear, title first.
    for (const QString &w : all) {
        if (ignoredWord(w)) {
            if (!ignored.contains(w))
                ignored.append(w);
            continue;
        }
        if (seen.contains(w)) {
            // Google Play descriptions repeat words by nature; only the short fields count there.
            if (!duplicates.contains(w) && (!play || titleWords.count(w) + subtitleWords.count(w) > 1))
                duplicates.append(w);
            continue;
        }
        seen.insert(w);
        indexed.append(w);
    }

    // Taken once, so that all figures and positions in one analysis refer to the same day.
    const QDate today = storeToday(api);
    QJsonArray coverage;
    QJsonArray warnings;
    int covered = 0, partial = 0;
    // A QHash has no order of its own, so this list remembers which missing word was met first,
    // while `unlocks` holds the keywords that need it.
    QList<QString> suggestionOrder;
    QHash<QString, QStringList> unlocks;
    // The three time columns are not read in this function; they are there because the whole row
    // is handed to trackedKeywordCheckedOn.
    const auto keywordRows = api.db().query(QStringLiteral("SELECT term, country, created_ms, due_ms, last_checked_ms FROM tracked_keywords"
                                                           " WHERE app_id = ? AND country = ? ORDER BY id"),
                                            {app.id, country});
    // Read once for all keywords. It feeds `in_listing`, which speaks of the live listing, whereas
    // `status` speaks of the draft, so the two can differ.
    const std::optional<AppListing> listing = appListing(api, app.row, country);
    for (const Row &k : keywordRows) {
        const QString term = optimizerStr(k, "term");
        // Stop words do not count against a keyword: "photo editor for kids" needs only photo,
        // editor and kids.
        QStringList termWords;
        for (const QString &w : words(term))
            if (!stopWords().contains(w))
                termWords.append(w);
        QJsonArray missing;
        int have = 0;
        for (const QString &w : termWords) {
            if (seen.contains(w)) {
                ++have;
            } else {
                missing.append(w);
                // This test has to come before the append below, because unlocks[w] creates the
                // entry; in the other order no word would ever reach the suggestions.
                if (!unlocks.contains(w))
                    suggestionOrder.append(w);
                unlocks[w].append(term);
            }
        }
        // A keyword made only of stop words has nothing left to miss and counts as covered. With
        // three words, finding all three is covered, one or two is partial and none is missing.
        const QString status = termWords.isEmpty() || have == termWords.size() ? QStringLiteral("covered")
            : have > 0                                                    ? QStringLiteral("partial")
                                                                          : QStringLiteral("missing");
        // Each comparison adds 0 or 1. Missing keywords have no counter of their own; they are the
        // total less these two.
        covered += status == QLatin1String("covered");
        partial += status == QLatin1String("partial");
        QJsonObject row{{"term", term}, {"status", status}, {"missing_words", missing}, {"in_listing", inAppListing(listing, term)}};
        // The keyword's figures as research shows them.
        insertKeywordFigures(row, keywordFigures(term, country, app.platform, today), app.platform);
        // Its positions of the last week as its checks read them: none before its first check.
        QJsonArray history;
        // Runs from six days ago to today, so the array has seven entries with the oldest first. A
        // day without a check or without a position still gets a null, which keeps every entry on
        // its day.
        for (int back = 6; back >= 0; --back) {
            const QDate day = today.addDays(-back);
            std::optional<int> pos;
            if (trackedKeywordCheckedOn(api, k, day))
                pos = rankOn(app.row, term, country, day);
            history.append(pos ? QJsonValue(*pos) : QJsonValue(QJsonValue::Null));
        }
        // Unlike the history, a missing position today leaves the key out instead of writing null.
        if (trackedKeywordCheckedOn(api, k, today))
            if (const auto pos = rankOn(app.row, term, country, today))
                row.insert("position", *pos);
        row.insert("history", history);
        if (play) {
            // Stop words stay in here, because mentions and the title and short description
            // placements look for the exact phrase, while the status above only asks for its words
            // anywhere.
            const QStringList phrase = words(term);
            const int mentions = countPhrase(descWords, phrase);
            QString placement;
            // The title wins over the short description. The last case needs no exact phrase, only
            // that every counted word of the keyword is among the indexed ones.
            if (countPhrase(titleWords, phrase) > 0)
                placement = QStringLiteral("title");
            else if (countPhrase(subtitleWords, phrase) > 0)
                placement = QStringLiteral("short_description");
            else if (!termWords.isEmpty() && have == termWords.size())
                placement = QStringLiteral("description");
            if (!placement.isEmpty())
                row.insert("placement", placement);
            row.insert("mentions", mentions);
            // The share of the description's words taken up by the phrase, in percent with one
            // decimal: 3 mentions of a two-word phrase in 150 words are 6 words, so 4.0. An empty
            // description gives 0 and avoids a division by zero.
            const double density = descWords.isEmpty() ? 0 : std::round(1000.0 * mentions * phrase.size() / descWords.size()) / 10.0;
            row.insert("density", density);
            // Stuffed: more than 4 mentions, or 3 to 4 that take over 3 % of the description's words.
            if (mentions > 4 || (mentions >= 3 && density > 3.0)) {
                row.insert("density_flag", "high");
                warnings.append(QJsonObject{{"term", term}, {"mentions", mentions}, {"density", density}});
            }
        }
        coverage.append(row);
    }

    // Words that would help more keywords come first, and the stable sort leaves ties in the order
    // they were met. Every word in the list already has an entry, so the lookups in the comparison
    // add none.
    std::stable_sort(suggestionOrder.begin(), suggestionOrder.end(),
                     [&](const QString &a, const QString &b) { return unlocks[a].size() > unlocks[b].size(); });
    QJsonArray suggestions, details;
    for (const QString &w : suggestionOrder) {
        suggestions.append(w);
        QJsonObject detail{{"word", w}, {"count", int(unlocks[w].size())}, {"keywords", QJsonArray::fromStringList(unlocks[w])}};
        // The word's figures as research shows them: a popularity on the App Store, a demand band
        // on Google Play, both on the Mac App Store.
        const KeywordFigures figures = keywordFigures(w, country, app.platform, today);
        // A word below the floor is marked as such for the App Store; for the other two stores its
        // figures are simply left out.
        if (app.platform == QLatin1String("ios")) {
            if (figures.belowFloor)
                detail.insert("popularity_source", "below_floor");
            else
                detail.insert("popularity", figures.popularity);
        } else if (!figures.belowFloor) {
            detail.insert("demand", demandBandJson(figures.demandBand));
            if (app.platform == QLatin1String("mac"))
                detail.insert("popularity", figures.popularity);
        }
        details.append(detail);
    }

    QJsonObject a{{"store", app.platform},
                  {"fields", fields},
                  {"indexed_words", QJsonArray::fromStringList(indexed)},
                  {"duplicates", QJsonArray::fromStringList(duplicates)},
                  {"ignored", QJsonArray::fromStringList(ignored)},
                  {"coverage", coverage},
                  {"covered_count", covered},
                  {"partial_count", partial},
                  {"total_count", int(keywordRows.size())},
                  {"suggestions", suggestions},
                  {"suggestion_details", details}};
    // These two keys exist for Google Play alone, so a reader must not expect them for the other
    // stores.
    if (play) {
        a.insert("density_warnings", warnings);
        a.insert("description_words", int(descWords.size()));
    }
    return a;
}

// A malformed id, a call without a user and an app that trackedApp does not find for that user all
// give nullopt, which each route turns into the same 404.
std::optional<AppInfo> appFor(Api &api, const Call &call)
{
    bool ok = false;
    const qint64 id = call.param(0).toLongLong(&ok);
    if (!ok || !call.userId)
        return std::nullopt;
    const auto row = trackedApp(api, *call.userId, id);
    if (!row)
        return std::nullopt;
    // Any platform other than android and mac is treated as ios, so later code has just three
    // values to tell apart.
    QString platform = optimizerStr(*row, "platform").toLower();
    if (platform != QLatin1String("android") && platform != QLatin1String("mac"))
        platform = QStringLiteral("ios");
    return AppInfo{id, platform, optimizerStr(*row, "country"), optimizerStr(*row, "store_id"), *row};
}

// The app's own storefront first, then the markets of its tracked keywords, then "us" and "jp".
QJsonArray marketsJson(Api &api, const AppInfo &app)
{
    // The contains tests keep each market single: an app at home in "us" with keywords in "de" and
    // "us" gets us, de and jp.
    QStringList codes{app.country};
    for (const Row &r : api.db().query(QStringLiteral("SELECT DISTINCT country FROM tracked_keywords WHERE app_id = ? ORDER BY country"), {app.id}))
        if (!codes.contains(optimizerStr(r, "country")))
            codes.append(optimizerStr(r, "country"));
    for (const char *extra : {"us", "jp"})
        if (!codes.contains(QLatin1String(extra)))
            codes.append(QLatin1String(extra));
    QJsonArray out;
    for (const QString &code : codes) {
        // COUNT gives a row even when nothing matches, which is why the result is read below
        // without a test.
        const auto count = api.db().one(QStringLiteral("SELECT COUNT(*) AS n FROM tracked_keywords WHERE app_id = ? AND country = ?"), {app.id, code});
        const bool draft = api.db().one(QStringLiteral("SELECT 1 FROM optimizer_drafts WHERE app_id = ? AND country = ?"), {app.id, code}).has_value();
        out.append(QJsonObject{{"code", code}, {"name", storefrontName(code)}, {"keyword_count", count->value("n").toInt()}, {"has_draft", draft}});
    }
    return out;
}

// The live copy of the market: the app's one listing there (appListing), as the "in your listing"
// marks of its keywords read it.
std::optional<QJsonObject> liveJson(Api &api, const AppInfo &app, const QString &country)
{
    // Without a listing the route leaves `live` out of its answer altogether.
    const std::optional<AppListing> l = appListing(api, app.row, country);
    if (!l)
        return std::nullopt;
    QJsonObject o{{"synced_at", l->syncedAt}};
    if (!l->title.isEmpty())
        o.insert("title", l->title);
    if (l->subtitle)
        o.insert("subtitle", *l->subtitle);
    if (l->keywords)
        o.insert("keywords", *l->keywords);
    if (l->description)
        o.insert("description", *l->description);
    // Exactly one of the two keys is written: a listing from the store names its source, and any
    // other says whether it is stale.
    if (l->fromStore)
        o.insert("source", "store");
    else
        o.insert("stale", l->stale);
    if (l->storeTitle)
        o.insert("store_title", *l->storeTitle);
    if (l->storeSyncedAt)
        o.insert("store_synced_at", *l->storeSyncedAt);
    return o;
}

QJsonObject historyJson(Api &api, const AppInfo &app)
{
    QList<Row> versions;
    // Takes the versions of the first id that has some; once the list is filled, later ids are not
    // queried.
    for (qint64 id : listingUploadIds(api, app.row))
        if (versions.isEmpty())
            versions = api.db().query(QStringLiteral("SELECT body FROM listing_versions WHERE app_id = ? ORDER BY version_id"), {id});
    // Leaving here when there are no versions also ensures that parsed.last() below has an
    // element.
    if (versions.isEmpty() || app.platform == QLatin1String("android"))
        return {{"status", "off"}, {"settings_url", QString(api.siteAddress() + QStringLiteral("/settings/integrations"))}};
    // Terms of every version but the newest one that the newest no longer uses.
    QList<QJsonObject> parsed;
    for (const Row &r : versions)
        parsed.append(QJsonDocument::fromJson(optimizerStr(r, "body").toUtf8()).object());
    std::sort(parsed.begin(), parsed.end(), [](const QJsonObject &a, const QJsonObject &b) { return a["version"].toString() < b["version"].toString(); });
    QSet<QString> current;
    // The newest version's terms from all locales go into one set, so a term dropped in one locale
    // but kept in another does not count as past.
    for (const QJsonValue &l : parsed.last()["localizations"].toArray())
        for (const QString &t : l["keywords"].toString().split(u','))
            current.insert(t.trimmed().toLower());
    QJsonArray past;
    QSet<QString> added;
    // Stops one short of the newest version, so the entry at i + 1 always exists.
    for (qsizetype i = 0; i + 1 < parsed.size(); ++i) {
        for (const QJsonValue &l : parsed[i]["localizations"].toArray()) {
            for (const QString &t : l["keywords"].toString().split(u',', Qt::SkipEmptyParts)) {
                const QString term = t.trimmed().toLower();
                // A term found in several locales or versions is listed once, from where it is met
                // first. The empty test catches parts that were only spaces.
                if (term.isEmpty() || current.contains(term) || added.contains(term))
                    continue;
                added.insert(term);
                past.append(QJsonObject{{"term", term}, {"locale", l["locale"].toString()},
                                        {"first_version", parsed[i]["version"].toString()},
                                        {"removed_in", parsed[i + 1]["version"].toString()}, {"versions", 1}});
            }
        }
    }
    return {{"status", "on"}, {"access", "owner"}, {"past_terms", past}};
}

// The starting draft is only returned, not stored, so a market's `has_draft` stays false until the
// first save. The save also calls this, for the values of fields its request leaves out.
Draft savedDraft(Api &api, const AppInfo &app, const QString &country)
{
    if (const auto r = api.db().one(QStringLiteral("SELECT title, subtitle, keywords, description FROM optimizer_drafts WHERE app_id = ? AND country = ?"),
                                    {app.id, country}))
        return {optimizerStr(*r, "title"), optimizerStr(*r, "subtitle"), optimizerStr(*r, "keywords"), optimizerStr(*r, "description")};
    // No draft yet: start from the app's name.
    return {optimizerStr(app.row, "name"), QString(), QString(), QString()};
}

// The description is shown for Google Play alone, though the save stores whatever was sent on any
// platform.
QJsonObject draftJson(const Draft &d, bool play)
{
    QJsonObject o{{"title", d.title}, {"subtitle", d.subtitle}, {"keywords", d.keywords}};
    if (play)
        o.insert("description", d.description);
    return o;
}

qint64 keywordCount(Api &api, const AppInfo &app, const QString &country)
{
    return api.db().one(QStringLiteral("SELECT COUNT(*) AS n FROM tracked_keywords WHERE app_id = ? AND country = ?"), {app.id, country})->value("n").toLongLong();
}

Reply optimizerNotFound() { return Reply::error(404, QStringLiteral("App not found.")); }

} // namespace

void registerOptimizerRoutes(Api &api)
{
    // The tables come first because the handlers below query them. The handlers keep a pointer to
    // the Api, which therefore has to outlive them.
    ensureOptimizerTables(api);
    Api *a = &api;

    api.get(QStringLiteral("apps/:id/optimize"), [a](const Call &call) {
        // The app is looked up before the market, since its own country is the default when the
        // query names none.
        const auto app = appFor(*a, call);
        if (!app)
            return optimizerNotFound();
        const Checked<QString> market = askedQuery(a->db(), call, "country", Asked::storefront, app->country);
        if (!market)
            return market.refusal();
        const QString &country = *market;
        // Test knob: the answer for the market the setting names waits until the setting changes
        // (Api::kMostHoldMs at most).
        const auto heldHere = [a, &country] {
            // The setting is read anew on every call, which is how a change to it ends the wait.
            const QString held = a->setting(QStringLiteral("optimizer.hold_country"));
            return !held.isEmpty() && held == country;
        };
        if (heldHere())
            a->holdWhile(heldHere);
        const bool play = app->platform == QLatin1String("android");
        // Read after the hold, so a draft saved while the answer waited is the one shown.
        const Draft d = savedDraft(*a, *app, country);
        const qint64 count = keywordCount(*a, *app, country);
        QJsonObject tracked{{"id", app->id}, {"name", optimizerStr(app->row, "name")}, {"country", app->country}, {"platform", app->platform},
                            {"store_id", app->storeId}};
        tracked.insert("icon_url", trackedAppIconUrl(*a, app->row));
        // toLongLong gives 0 for an id that is not a number, so only a numeric store id is sent as
        // `itunes_id`.
        if (!play && app->storeId.toLongLong() > 0)
            tracked.insert("itunes_id", app->storeId.toLongLong());
        QJsonObject body{{"tracked_app", tracked},
                         {"country", country},
                         {"markets", marketsJson(*a, *app)},
                         {"metadata", draftJson(d, play)},
                         {"analysis", analyze(*a, *app, country, d)},
                         {"target_count", count},
                         {"history", historyJson(*a, *app)}};
        if (const auto live = liveJson(*a, *app, country))
            body.insert("live", *live);
        if (app->platform == QLatin1String("mac")) {
            static const char *const kinds[] = {"mac_only", "universal", "uses_iphone_field"};
            // Chosen from the app's id and not its market. The bounds 0 and 2 are indexes into
            // `kinds` and must follow its length.
            body.insert("mac_listing", QLatin1String(kinds[stableInt({QString::number(app->id), QStringLiteral("mac")}, 0, 2)]));
        }
        return Reply::json(body);
    });

    api.get(QStringLiteral("apps/:id/optimize/analyze"), [a](const Call &call) {
        const auto app = appFor(*a, call);
        if (!app)
            return optimizerNotFound();
        const Checked<QString> market = askedQuery(a->db(), call, "country", Asked::storefront, app->country);
        if (!market)
            return market.refusal();
        const QString &country = *market;
        // A text missing from the query counts as empty and does not fall back to the saved draft,
        // so the caller has to send every field it wants analysed.
        const Draft d{call.query("meta_title").value_or(QString()), call.query("meta_subtitle").value_or(QString()),
                      call.query("meta_keywords").value_or(QString()), call.query("meta_description").value_or(QString())};
        return Reply::json(QJsonObject{{"country", country}, {"analysis", analyze(*a, *app, country, d)},
                                       {"target_count", keywordCount(*a, *app, country)}});
    });

    api.put(QStringLiteral("apps/:id/optimize"), [a](const Call &call) {
        const auto app = appFor(*a, call);
        if (!app)
            return optimizerNotFound();
        const QJsonObject b = call.body();
        QJsonObject errors;
        // An empty string passes, so a title or subtitle can be cleared; only a missing or
        // non-string value is refused.
        for (const char *k : {"meta_title", "meta_subtitle"})
            if (!b.value(QLatin1String(k)).isString())
                errors.insert(QLatin1String(k), QJsonArray{QStringLiteral("The %1 field is required.").arg(QLatin1String(k))});
        // These two may be absent or null, with different results in the save below.
        for (const char *k : {"meta_keywords", "meta_description"})
            if (b.contains(QLatin1String(k)) && !b.value(QLatin1String(k)).isString() && !b.value(QLatin1String(k)).isNull())
                errors.insert(QLatin1String(k), QJsonArray{QStringLiteral("The %1 field must be a string.").arg(QLatin1String(k))});
        const Checked<QString> market = askedField(a->db(), call, b, "country", Asked::storefront, app->country);
        if (!market)
            errors.insert(QStringLiteral("country"), QJsonArray{market.problem()});
        // Must come before the market is read below, as a refused market has only put its problem
        // among the errors. Collecting them first lets one answer name every bad field.
        if (!errors.isEmpty())
            return Reply::validation(errors, QStringLiteral("The given data was invalid."));
        const QString &country = *market;
        const bool play = app->platform == QLatin1String("android");
        // The save replaces the whole row, so the stored values are needed first to carry over the
        // fields that were not sent.
        const Draft old = savedDraft(*a, *app, country);
        // An absent keywords or description field keeps its old text, while null turns into an
        // empty string and clears it.
        Draft d{b.value("meta_title").toString(), b.value("meta_subtitle").toString(),
                b.contains("meta_keywords") ? b.value("meta_keywords").toString() : old.keywords,
                b.contains("meta_description") ? b.value("meta_description").toString() : old.description};
        // Lengths are not checked on saving: a title of 31 characters is stored, and the analysis
        // then marks it as over.
        a->db().exec(QStringLiteral("INSERT OR REPLACE INTO optimizer_drafts(app_id, country, title, subtitle, keywords, description, updated_at) "
                                    "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                     {app->id, country, d.title, d.subtitle, d.keywords, d.description,
                      isoNow(*a)});
        return Reply::json(QJsonObject{{"country", country}, {"metadata", draftJson(d, play)}, {"message", "Draft saved."}});
    });
}

} // namespace standin
