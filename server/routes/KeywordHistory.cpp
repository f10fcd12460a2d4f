// The keyword history of a tracked app (GET apps/{id}/keyword-history), built from the listing
// versions the desktop uploaded for it (apps/{id}/listing-versions): every version newest first
// with its keyword field per locale, the terms it added, removed and brought back, how the app's
// tracked keywords moved around the release (from the stand-in's own made-up ranks), and each term's
// runs per locale with the user's verdict and note (PUT apps/{id}/keyword-history/note).
//
// An owned app without uploaded versions answers "pending"; any other app without versions has no
// history ({}). Version dates are the App Store Connect creation days (date_exact false).
#include "core/Api.h"
#include "routes/AppListing.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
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

// The refusal in putNote spells this number out in its text, so the two have to change together.
constexpr int kNoteLimit = 500;
// Caps the rows listed per locale and version; affected_total still counts every matching keyword.
constexpr int kAffectedShown = 5;
// Length of the window after a release, counted from the version's date: a version of 1 March is
// watched until 15 March.
constexpr int kWindowDays = 14;

// Runs at each registration; IF NOT EXISTS leaves tables and rows already there alone. The primary
// keys carry the rules: one body per app and version id, and one verdict and note per app, locale
// and term, which putNote relies on to replace instead of adding a second row.
void ensureKeywordHistoryTables(Api &api)
{
    api.db().script(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS listing_versions (app_id INTEGER NOT NULL, version_id TEXT NOT NULL, body TEXT NOT NULL,"
        "  PRIMARY KEY(app_id, version_id));"
        "CREATE TABLE IF NOT EXISTS keyword_history_notes (app_id INTEGER NOT NULL, locale TEXT NOT NULL, term TEXT NOT NULL,"
        "  retest TEXT, note TEXT, PRIMARY KEY(app_id, locale, term));"));
}

// One uploaded version, decoded from its stored JSON body. The locale list keeps the upload order,
// which later decides the order of locales in the answer; the hash beside it only serves lookups.
struct Version {
    QString id;
    QString version;
    QString state;
    // Invalid when created_at is missing or does not start with a yyyy-MM-dd day; such a version
    // sorts last and gets no affected rows.
    QDate date;
    QList<std::pair<QString, QStringList>> locales;  // locale -> terms, in upload order
    QHash<QString, QString> keywordField;            // locale -> the field as shipped
};

// Reads the bodies in whatever order the database gives them and sorts afterwards, because the
// date lives inside the JSON and not in a column. The result is oldest first, as history() needs
// it.
QList<Version> storedVersions(Api &api, qint64 appId)
{
    QList<Version> out;
    for (const Row &r : api.db().query(QStringLiteral("SELECT body FROM listing_versions WHERE app_id = ?"), {appId})) {
        const QJsonObject o = QJsonDocument::fromJson(r.value(QStringLiteral("body")).toString().toUtf8()).object();
        Version v;
        v.id = o.value(QStringLiteral("id")).toString();
        v.version = o.value(QStringLiteral("version")).toString();
        v.state = o.value(QStringLiteral("state")).toString();
        // Only the first ten characters count, so "2024-03-05T23:10:00-08:00" is 5 March as
        // written, with no time zone conversion.
        v.date = QDate::fromString(o.value(QStringLiteral("created_at")).toString().left(10), QStringLiteral("yyyy-MM-dd"));
        for (const QJsonValue &l : o.value(QStringLiteral("localizations")).toArray()) {
            const QString locale = l.toObject().value(QStringLiteral("locale")).toString();
            // Everything later is keyed by locale, so an entry without one has nowhere to go.
            if (locale.isEmpty())
                continue;
            const QString field = l.toObject().value(QStringLiteral("keywords")).toString();
            v.locales.append({locale, keywordFieldTerms(field)});
            v.keywordField.insert(locale, field);
        }
        out.append(v);
    }
    // Oldest first for the walk; undated versions count as the newest.
    std::sort(out.begin(), out.end(), [](const Version &a, const Version &b) {
        // A dated version comes before an undated one, and two undated ones count as equal here
        // and fall through to the id. The id is compared as text, so on the same day "10" comes
        // before "9"; it only makes the order repeatable.
        if (a.date != b.date)
            return !b.date.isValid() || (a.date.isValid() && a.date < b.date);
        return a.id < b.id;
    });
    return out;
}

QJsonArray strings(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

// The words of a keyword change (its added and removed terms), lower-cased.
QSet<QString> changedWords(const QStringList &added, const QStringList &removed)
{
    // Terms are broken into single words: adding "photo editor" and removing "Photo filter" gives
    // photo, editor and filter. The set drops the repeated word.
    QSet<QString> words;
    for (const QStringList *list : {&added, &removed})
        for (const QString &term : *list)
            for (const QString &word : term.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                words.insert(word);
    return words;
}

// The app's tracked keywords of the locale's storefront that contain a word of the change, around
// a release: ranks the day before and at the end of the window (cut short by the next version,
// open while inside 14 days).
QJsonArray affectedRows(Api &api, const Row &app, const QList<Row> &tracked, const QString &country, const QSet<QString> &words,
                        const QDate &date, const QDate &nextDate, const QDate &today, qint64 &total)
{
    QJsonArray rows;
    // Set before the early return, so the caller gets a count even when nothing can be compared.
    total = 0;
    if (!date.isValid() || country.isEmpty() || words.isEmpty())
        return rows;
    // For a release of 1 March the window ends on 15 March. A next version dated 10 March ends it
    // on 9 March, so ranks moved by that later change are not credited to this one; a next version
    // on 15 March itself also cuts it, to 14 March.
    QDate end = date.addDays(kWindowDays);
    const bool cutShort = nextDate.isValid() && nextDate <= end;
    if (cutShort)
        end = nextDate.addDays(-1);
    // Has to be decided before the end is pulled back to today: after that step the end is never
    // later than today, and every window would look finished.
    const bool settled = cutShort || end <= today;
    if (end > today)
        end = today;
    // Pairs a finished row with its sort key, which stays out of the answer.
    struct Move {
        QJsonObject row;
        int size;
    };
    QList<Move> moves;
    for (const Row &k : tracked) {
        if (k.value(QStringLiteral("country")).toString() != country)
            continue;
        const QString term = k.value(QStringLiteral("term")).toString();
        const QStringList termWords = term.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Whole words are compared, and one shared word is enough: a change of "photo" touches the
        // keyword "photo editor" but not "photos".
        if (std::none_of(termWords.begin(), termWords.end(), [&words](const QString &w) { return words.contains(w); }))
            continue;
        // Ranks as its checks read them: a keyword tracked after the day before the release has
        // no rank from before it.
        const bool beforeChecked = trackedKeywordCheckedOn(api, k, date.addDays(-1));
        const bool afterChecked = trackedKeywordCheckedOn(api, k, end);
        // An empty rank has two meanings, no check on that day or a check that found no rank. The
        // before_checked and after_checked flags in the row tell them apart.
        std::optional<int> before, after;
        if (beforeChecked)
            before = rankOn(app, term, country, date.addDays(-1));
        if (afterChecked)
            after = rankOn(app, term, country, end);
        QJsonObject row{{QStringLiteral("term"), term}, {QStringLiteral("country"), country},
                        {QStringLiteral("before_checked"), beforeChecked}, {QStringLiteral("after_checked"), afterChecked},
                        {QStringLiteral("settled"), settled}, {QStringLiteral("cut_short"), cutShort}};
        if (before)
            row.insert(QStringLiteral("before"), *before);
        if (after)
            row.insert(QStringLiteral("after"), *after);
        // A move is between two checks.
        const int size = !(beforeChecked && afterChecked) ? 0 : (before && after) ? std::abs(*before - *after) : (before || after) ? 100 : 0;
        // Worked sizes: from 40 to 12 is 28, and so is 12 to 40, as direction does not count.
        // Entering or leaving the ranking counts as 100. Unranked on both days, or a day without a
        // check, gives 0, so those rows sink to the end.
        moves.append({row, size});
    }
    // Taken before the list is cut to the shown few.
    total = moves.size();
    // Stable, so keywords with equal moves keep the order in which the tracked keywords were read.
    std::stable_sort(moves.begin(), moves.end(), [](const Move &a, const Move &b) { return a.size > b.size; });
    for (int i = 0; i < moves.size() && i < kAffectedShown; ++i)
        rows.append(moves[i].row);
    return rows;
}

// What the walk in history() gathers about one term in one locale. It is only right when versions
// are fed oldest first, since the first fields are set once and the last ones are overwritten.
struct TermLife {
    QString firstVersion;
    QDate firstDate;
    QString lastVersion;
    // Filled only while the term is out of the field; a return clears both removal fields again.
    QString removedIn;
    QDate removedDate;
    // Counts separate runs, while the next field counts the versions that carried the term.
    // Present in 1.0 and 1.1, gone in 1.2 and back in 1.3 makes two stints and three versions.
    int stints = 0;
    int versions = 0;
    bool live = false;
};

// Walks the versions once, oldest first, comparing each locale with the last version that had it.
// The same pass fills the per-version changes and the per-term lives, so the order of updates
// inside the loop matters. The answer is assembled afterwards, with the versions turned round to
// newest first.
QJsonObject history(Api &api, const Row &app, const QList<Version> &oldestFirst)
{
    const qint64 appId = app.value(QStringLiteral("id")).toLongLong();
    const QList<Row> tracked = trackedKeywords(api, appId);

    QStringList localeOrder;
    QHash<QString, QStringList> previous;   // locale -> terms of the last version that had it
    QHash<QString, QSet<QString>> ever;     // locale -> every term used so far
    QHash<QString, QStringList> termOrder;  // locale -> terms in order of first use
    QHash<QString, QHash<QString, TermLife>> lives;
    QList<QJsonObject> versionsOut;
    // Points into oldestFirst, which stays unchanged here. The loop overwrites it at each released
    // version, so it ends on the newest one, or stays null when none is released.
    const Version *live = nullptr;
    for (const Version &v : oldestFirst) {
        if (isReleasedState(v.state))
            live = &v;
    }

    for (qsizetype i = 0; i < oldestFirst.size(); ++i) {
        const Version &v = oldestFirst[i];
        // The next version ends the window whether or not it is released. The last version has
        // none, and its invalid date means no cut.
        const QDate nextDate = i + 1 < oldestFirst.size() ? oldestFirst[i + 1].date : QDate();
        QJsonObject locales;
        for (const auto &[locale, terms] : v.locales) {
            if (!localeOrder.contains(locale))
                localeOrder.append(locale);
            // Tests for the key and not for an empty list: a locale whose earlier field was empty
            // has still been seen, so its next terms count as added.
            const bool baseline = !previous.contains(locale);
            const QStringList before = previous.value(locale);
            // With fields "photo, edit", then "photo, filter", then "photo, edit", the second
            // version adds filter and removes edit. The third adds edit again, lists it as readded
            // too, and removes filter.
            QStringList added, removed, readded;
            for (const QString &t : terms) {
                if (!before.contains(t)) {
                    added.append(t);
                    if (ever[locale].contains(t))
                        readded.append(t);
                }
            }
            for (const QString &t : before) {
                if (!terms.contains(t))
                    removed.append(t);
            }
            // In a locale's first version every term would count as added, so the list is left
            // empty and the baseline flag says why.
            QJsonObject entry{{QStringLiteral("keywords"), v.keywordField.value(locale)}, {QStringLiteral("baseline"), baseline},
                              {QStringLiteral("added"), strings(baseline ? QStringList() : added)},
                              {QStringLiteral("removed"), strings(removed)}, {QStringLiteral("readded"), strings(readded)}};
            // A first version has nothing to compare with and an unreleased one cannot have moved
            // ranks yet; both go without the affected keys instead of carrying empty ones.
            if (!baseline && isReleasedState(v.state)) {
                qint64 total = 0;
                entry.insert(QStringLiteral("affected"),
                             affectedRows(api, app, tracked, localeStorefront(locale), changedWords(added, removed), v.date, nextDate, storeToday(api), total));
                entry.insert(QStringLiteral("affected_total"), total);
            }
            locales.insert(locale, entry);

            auto &lifeOf = lives[locale];
            for (const QString &t : terms) {
                TermLife &life = lifeOf[t];
                // Must come before the term is inserted into the set at the end of this loop, or
                // no term would ever count as new.
                if (!ever[locale].contains(t)) {
                    life.firstVersion = v.version;
                    life.firstDate = v.date;
                    termOrder[locale].append(t);
                }
                if (!before.contains(t))
                    ++life.stints;
                ++life.versions;
                life.lastVersion = v.version;
                life.removedIn.clear();
                life.removedDate = QDate();
                ever[locale].insert(t);
            }
            // Each of these terms was in the previous field, so the loop above has already made
            // its entry in an earlier version.
            for (const QString &t : removed) {
                lifeOf[t].removedIn = v.version;
                lifeOf[t].removedDate = v.date;
            }
            // Comes last, once the comparison is done. A version that lacks a locale never reaches
            // this, so its terms are not marked as removed and the next version is compared across
            // the gap.
            previous.insert(locale, terms);
        }
        QJsonObject out{{QStringLiteral("id"), v.id}, {QStringLiteral("version"), v.version},
                        {QStringLiteral("pending"), !isReleasedState(v.state)}, {QStringLiteral("live"), live == &v},
                        {QStringLiteral("date_exact"), false}, {QStringLiteral("locales"), locales}};
        if (v.date.isValid())
            out.insert(QStringLiteral("date"), dayText(v.date));
        versionsOut.append(out);
    }

    // Only the newest released version counts: a term added in a version still pending is not
    // live, nor is one in a locale the live version does not carry.
    QHash<QString, QSet<QString>> liveTerms;
    if (live) {
        for (const auto &[locale, terms] : live->locales)
            liveTerms[locale] = QSet<QString>(terms.cbegin(), terms.cend());
    }
    QJsonObject termsOut;
    for (const QString &locale : localeOrder) {
        // Read once per locale and looked up by the exact term, so a note for a term no version
        // used is stored but does not show here.
        QHash<QString, Row> notes;
        for (const Row &r : api.db().query(QStringLiteral("SELECT term, retest, note FROM keyword_history_notes WHERE app_id = ? AND locale = ?"),
                                           {appId, locale}))
            notes.insert(r.value(QStringLiteral("term")).toString(), r);
        QJsonArray list;
        for (const QString &t : termOrder.value(locale)) {
            const TermLife &life = lives[locale][t];
            QJsonObject o{{QStringLiteral("term"), t}, {QStringLiteral("live"), liveTerms.value(locale).contains(t)},
                          {QStringLiteral("first_version"), life.firstVersion}, {QStringLiteral("last_version"), life.lastVersion},
                          {QStringLiteral("stints"), life.stints}, {QStringLiteral("versions"), life.versions}};
            if (life.firstDate.isValid())
                o.insert(QStringLiteral("first_date"), dayText(life.firstDate));
            if (!life.removedIn.isEmpty()) {
                o.insert(QStringLiteral("removed_in"), life.removedIn);
                if (life.removedDate.isValid())
                    o.insert(QStringLiteral("removed_date"), dayText(life.removedDate));
            }
            if (const auto it = notes.constFind(t); it != notes.constEnd()) {
                // A null column leaves its key out of the answer, which is how a cleared verdict
                // or note appears.
                const QVariant retest = it->value(QStringLiteral("retest"));
                const QVariant note = it->value(QStringLiteral("note"));
                if (!retest.isNull())
                    o.insert(QStringLiteral("retest"), retest.toString());
                if (!note.isNull())
                    o.insert(QStringLiteral("note"), note.toString());
            }
            list.append(o);
        }
        termsOut.insert(locale, list);
    }

    QJsonArray localesOut;
    for (const QString &locale : localeOrder) {
        QJsonObject l{{QStringLiteral("locale"), locale}};
        // A locale without a storefront is still listed, but has no country and, for the same
        // reason, no affected rows.
        if (const QString c = localeStorefront(locale); !c.isEmpty())
            l.insert(QStringLiteral("country"), c);
        localesOut.append(l);
    }
    QJsonArray versionsNewestFirst;
    for (auto it = versionsOut.crbegin(); it != versionsOut.crend(); ++it)
        versionsNewestFirst.append(*it);

    QJsonObject h{{QStringLiteral("status"), QStringLiteral("ready")},
                  {QStringLiteral("settings_url"), QString(api.siteAddress() + QStringLiteral("/settings/integrations"))},
                  {QStringLiteral("synced_at"), storeSyncedAtText(api)},
                  {QStringLiteral("locales"), localesOut},
                  {QStringLiteral("truncated"), false},
                  {QStringLiteral("versions"), versionsNewestFirst},
                  {QStringLiteral("terms"), termsOut}};
    // en-US wins wherever it appears; otherwise the first locale of the oldest version that has
    // any. With no locales at all the key is absent.
    if (localeOrder.contains(QStringLiteral("en-US")))
        h.insert(QStringLiteral("default_locale"), QStringLiteral("en-US"));
    else if (!localeOrder.isEmpty())
        h.insert(QStringLiteral("default_locale"), localeOrder.first());
    const QString platform = app.value(QStringLiteral("platform")).toString();
    // A Mac app's history is labelled ios; any other platform passes through unchanged.
    h.insert(QStringLiteral("source_platform"), platform == QLatin1String("mac") ? QStringLiteral("ios") : platform);
    return h;
}

// Needs a call with a user. An id that is not a number and an app this user does not track get the
// same 404.
Reply getHistory(Api &api, const Call &call)
{
    bool ok = false;
    const qint64 id = call.param(0).toLongLong(&ok);
    const auto app = ok ? trackedApp(api, *call.userId, id) : std::nullopt;
    if (!app)
        return Reply::error(404, QStringLiteral("App not found."));
    const QList<Version> versions = storedVersions(api, id);
    if (versions.isEmpty()) {
        // Here terms is an empty array, while a ready history has an object keyed by locale.
        if (app->value(QStringLiteral("owned")).toInt() == 0)
            return Reply::json(QJsonObject());
        // Owned: the versions are on their way from App Store Connect.
        return Reply::json(QJsonObject{{QStringLiteral("history"),
                                        QJsonObject{{QStringLiteral("status"), QStringLiteral("pending")},
                                                    {QStringLiteral("settings_url"),
                                                     QString(api.siteAddress() + QStringLiteral("/settings/integrations"))},
                                                    {QStringLiteral("locales"), QJsonArray()},
                                                    {QStringLiteral("versions"), QJsonArray()},
                                                    {QStringLiteral("terms"), QJsonArray()}}}});
    }
    return Reply::json(QJsonObject{{QStringLiteral("history"), history(api, *app, versions)}});
}

// Replaces the whole entry for the term: a request that sends only the note also clears the stored
// verdict, and the other way round.
Reply putNote(Api &api, const Call &call)
{
    bool ok = false;
    const qint64 id = call.param(0).toLongLong(&ok);
    if (!ok || !trackedApp(api, *call.userId, id))
        return Reply::error(404, QStringLiteral("App not found."));
    const QJsonObject body = call.body();
    const QJsonValue locale = body.value(QStringLiteral("locale"));
    const QJsonValue term = body.value(QStringLiteral("term"));
    const QJsonValue note = body.value(QStringLiteral("note"));
    if (auto refused = refusedTexts(body, {"note"}, true))
        return *refused;
    // Problems are collected first, so one answer names every field that fails.
    QJsonObject errors;
    if (!locale.isString() || locale.toString().isEmpty())
        errors.insert(QStringLiteral("locale"), QJsonArray{QStringLiteral("The locale field is required.")});
    if (!term.isString() || term.toString().isEmpty())
        errors.insert(QStringLiteral("term"), QJsonArray{QStringLiteral("The term field is required.")});
    static const Choices retests{{QStringLiteral("retest"), QStringLiteral("skip")}, QStringLiteral("The selected retest is invalid.")};
    const Checked<QString> retestChoice = askedFieldChoice(body, "retest", retests);
    if (!retestChoice)
        errors.insert(QStringLiteral("retest"), QJsonArray{retestChoice.problem()});
    // A missing or null note passes both tests, since its text is empty. Five hundred emoji of two
    // UTF-16 units each are also accepted, as each counts once.
    if (!note.isUndefined() && !note.isNull() && !note.isString())
        errors.insert(QStringLiteral("note"), QJsonArray{QStringLiteral("The note must be a string.")});
    else if (note.toString().toUcs4().size() > kNoteLimit)  // counted in characters, not UTF-16 units
        errors.insert(QStringLiteral("note"), QJsonArray{QStringLiteral("The note may not be greater than 500 characters.")});
    if (!errors.isEmpty())
        return Reply::validation(errors);
    // Empty text is stored as null, the same as a field left out, so history() needs only one test
    // for "nothing set".
    const QVariant retestValue = retestChoice->isEmpty() ? QVariant() : QVariant(*retestChoice);
    const QVariant noteValue = note.isString() && !note.toString().isEmpty() ? QVariant(note.toString()) : QVariant();
    api.db().exec(QStringLiteral("INSERT OR REPLACE INTO keyword_history_notes(app_id, locale, term, retest, note) VALUES(?, ?, ?, ?, ?)"),
                  {id, locale.toString(), term.toString(), retestValue, noteValue});
    // Echoes what was stored, leaving out the cleared fields just as the history does.
    QJsonObject answer{{QStringLiteral("term"), term.toString()}, {QStringLiteral("locale"), locale.toString()}};
    if (!retestValue.isNull())
        answer.insert(QStringLiteral("retest"), retestValue.toString());
    if (!noteValue.isNull())
        answer.insert(QStringLiteral("note"), noteValue.toString());
    return Reply::json(QJsonObject{{QStringLiteral("note"), answer}});
}

} // namespace

// Creates the tables before adding the routes, because both handlers query them without checking.
// The handlers keep a pointer to api, which therefore has to outlive them.
void registerKeywordHistoryRoutes(Api &api)
{
    ensureTrackedAppsSchema(api);
    ensureKeywordHistoryTables(api);
    Api *a = &api;
    api.get(QStringLiteral("apps/:id/keyword-history"), [a](const Call &call) { return getHistory(*a, call); });
    api.put(QStringLiteral("apps/:id/keyword-history/note"), [a](const Call &call) { return putNote(*a, call); });
}

} // namespace standin
