// The store's one ranking as the demo account's routes show it, at a fixed day and at the real
// today, each relation reporting every violation it finds:
//   - a store id names one app of one store: the apps list and the ranking apps of every tracked
//     keyword give it one platform, and a keyword's ranking lists only apps of the page's store;
//   - an app a tracked keyword's ranking places is found by the reverse lookup of that app in the
//     keyword's storefront, for the term and at that place, and every app its whole ranking lists
//     is one the lookup finds;
//   - a store id names one app: the apps list, the app pages (the app, its competitors, its
//     keywords' ranking apps), research and the whole rankings, reverse lookup, the Overview, the
//     analytics home and headers, the feedback inboxes and their conversations and the keyword
//     lists give it one name, every name is one app's in its store, and no two apps of a store are
//     told apart by a number alone;
//   - a term's ranking is led by apps about it: each of its first three holds every word of the
//     term among its own keywords or its genre, for every tracked keyword, keyword gap and keyword
//     list term;
//   - a store id reads as its store names apps (a package name on Google Play, a number on the
//     Apple stores), and a tracked app's store page is its store's page of that id;
//   - a term's count of results is its ranking's length and the apps beside it its first ones;
//   - an app ranks only for terms its listing is about (its keywords and genre);
//   - research's figures date from the walk's day;
//   - a ranking's total is what its list holds (ranking keywords and reverse lookup);
//   - a competitor added from a page reads as its store app does in research and reverse lookup;
//   - an app has one rating in a storefront on every route that shows it, or none on every one
//     (its page's histogram, rating history, ratings by country and reviews agree), the demo shows
//     both, and the store search for its name finds it;
//   - a listing's first ratings in a storefront come on their day: none before, some from then
//     on, and a day shown reads the same asked later.
#include "support/RouteWalk.h"

#include "core/Api.h"
#include "routes/Catalogue.h"
#include "routes/CatalogueApps.h"
#include "routes/TrackedApps.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>

namespace ranking_relations {

using testsupport::answerText;
using testsupport::RouteWalk;
using Violations = QStringList;

QString appName(const QJsonObject &page)
{
    return page[QLatin1String("tracked_app")][QLatin1String("name")].toString();
}

QString platformOfPage(const QJsonObject &page)
{
    return page[QLatin1String("tracked_app")][QLatin1String("platform")].toString();
}

// Calls `visit(page, keyword, app, place)` for every app (place 1 = first) of every tracked
// keyword's ranking apps on every tracked app's page.
template <class Visit>
void forEachRankedApp(RouteWalk &walk, Visit visit)
{
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
        for (const QJsonValue &k : page[QLatin1String("keywords")].toArray()) {
            const QJsonArray apps = k[QLatin1String("apps_in_ranking")].toArray();
            for (qsizetype i = 0; i < apps.size(); ++i)
                visit(page, k.toObject(), apps.at(i).toObject(), int(i) + 1);
        }
    }
}

Violations aStoreIdIsOneStoresApp(RouteWalk &walk)
{
    Violations out;
    QHash<QString, QString> platformOf;  // store id -> platform, and where it was first read
    QHash<QString, QString> firstSeen;
    const auto note = [&](const QString &storeId, const QString &platform, const QString &where) {
        const auto it = platformOf.constFind(storeId);
        if (it == platformOf.constEnd()) {
            platformOf.insert(storeId, platform);
            firstSeen.insert(storeId, where);
        } else if (*it != platform) {
            out << QStringLiteral("%1: %2 is %3, but %4 on %5").arg(where, storeId, platform, *it, firstSeen.value(storeId));
        }
    };
    for (const QJsonValue &a : walk.trackedApps())
        note(a[QLatin1String("store_id")].toString(), a[QLatin1String("platform")].toString(), QStringLiteral("apps"));
    forEachRankedApp(walk, [&](const QJsonObject &page, const QJsonObject &keyword, const QJsonObject &app, int place) {
        const QString where = QStringLiteral("%1 \"%2\" %3 #%4").arg(appName(page), keyword[QLatin1String("term")].toString(),
                                                                   keyword[QLatin1String("country")].toString())
                                  .arg(place);
        const QString platform = app[QLatin1String("platform")].toString();
        if (platform != platformOfPage(page))
            out << QStringLiteral("%1: %2 of %3 in a ranking of %4").arg(where, answerText(app[QLatin1String("store_id")]), platform,
                                                                        platformOfPage(page));
        note(app[QLatin1String("store_id")].toString(), platform, where);
    });
    return out;
}

Violations aRankedAppsLookupListsTheTerm(RouteWalk &walk)
{
    Violations out;
    forEachRankedApp(walk, [&](const QJsonObject &page, const QJsonObject &keyword, const QJsonObject &app, int place) {
        const QString term = keyword[QLatin1String("term")].toString().toLower().trimmed();
        const QString country = keyword[QLatin1String("country")].toString();
        QJsonObject ref = app;
        ref.insert(QStringLiteral("country"), country);
        const QString path = walk.reverseLookupPath(ref);
        const QJsonArray rows = walk.get(path)[QLatin1String("rows")].toArray();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const QJsonValue &r) {
            return r[QLatin1String("term")].toString().toLower().trimmed() == term;
        });
        const QString where = QStringLiteral("%1 \"%2\" %3 lists %4 at #%5").arg(appName(page), term, country,
                                                                               app[QLatin1String("store_id")].toString())
                                  .arg(place);
        if (row == rows.end())
            out << QStringLiteral("%1; %2 has no row for the term (%3 rows)").arg(where, path).arg(rows.size());
        else if ((*row)[QLatin1String("position")].toInt() != place)
            out << QStringLiteral("%1; %2 places it %3").arg(where, path, answerText((*row)[QLatin1String("position")]));
    });
    return out;
}

// Every app the whole ranking of a tracked keyword lists is one its reverse lookup finds (the
// lookup says "not_found" only for an id no store lists).
Violations aRankedAppIsFoundByItsLookup(RouteWalk &walk)
{
    Violations out;
    QSet<QString> asked;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
        for (const QJsonValue &k : page[QLatin1String("keywords")].toArray()) {
            const QString term = k[QLatin1String("term")].toString(), country = k[QLatin1String("country")].toString();
            const QString key = platformOfPage(page) + QLatin1Char('|') + country + QLatin1Char('|') + term.toLower();
            if (asked.contains(key))
                continue;
            asked.insert(key);
            for (const QJsonValue &app : walk.ranking(term, country, platformOfPage(page))) {
                QJsonObject ref = app.toObject();
                ref.insert(QStringLiteral("country"), country);
                const QString path = walk.reverseLookupPath(ref);
                const QString status = walk.get(path)[QLatin1String("selected_app_status")].toString();
                if (status == QLatin1String("not_found"))
                    out << QStringLiteral("\"%1\" %2 %3 lists %4, but %5 does not find it").arg(term, country, platformOfPage(page),
                                                                                          ref[QLatin1String("store_id")].toString(), path);
            }
        }
    }
    return out;
}

// Every name a route gives a store app, by its store and store id; a violation where two routes
// name one id apart, or two ids of one store share one name.
Violations anIdNamesOneApp(RouteWalk &walk)
{
    Violations out;
    QHash<QString, std::pair<QString, QString>> nameOf;  // "platform|store id" -> name, where first read
    QHash<QString, QString> idOf;                         // "platform|name" -> "platform|store id"
    const auto note = [&](const QJsonValue &platform, const QJsonValue &storeId, const QJsonValue &name, const QString &where) {
        if (!storeId.isString() || storeId.toString().isEmpty() || !name.isString())
            return;
        const QString key = platform.toString(QStringLiteral("ios")) + QLatin1Char('|') + storeId.toString();
        const auto it = nameOf.constFind(key);
        if (it == nameOf.constEnd())
            nameOf.insert(key, {name.toString(), where});
        else if (it->first != name.toString())
            out << QStringLiteral("%1 names %2 \"%3\", %4 \"%5\"").arg(where, key, name.toString(), it->second, it->first);
        // A name is one app of a store (an app of two stores may carry one name in both).
        const QString nameKey = platform.toString(QStringLiteral("ios")) + QLatin1Char('|') + name.toString();
        const auto named = idOf.constFind(nameKey);
        if (named == idOf.constEnd())
            idOf.insert(nameKey, key);
        else if (*named != key)
            out << QStringLiteral("%1: \"%2\" names %3 and %4").arg(where, name.toString(), key, *named);
    };
    const auto noteApp = [&](const QJsonValue &app, const QString &where) {
        note(app[QLatin1String("platform")], app[QLatin1String("store_id")], app[QLatin1String("name")], where);
    };
    QHash<qint64, QJsonObject> trackedById;
    for (const QJsonValue &a : walk.trackedApps()) {
        trackedById.insert(a[QLatin1String("id")].toInteger(), a.toObject());
        noteApp(a, QStringLiteral("apps"));
    }
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        const QJsonObject page = walk.page(app[QLatin1String("id")].toInteger());
        const QString where = QStringLiteral("apps/%1").arg(app[QLatin1String("id")].toInteger());
        noteApp(page[QLatin1String("tracked_app")], where);
        for (const QJsonValue &c : page[QLatin1String("competitors")].toArray())
            noteApp(c, where + QStringLiteral(" competitors"));
        for (const QJsonValue &k : page[QLatin1String("keywords")].toArray()) {
            const QString term = k[QLatin1String("term")].toString(), country = k[QLatin1String("country")].toString();
            for (const QJsonValue &r : k[QLatin1String("apps_in_ranking")].toArray())
                noteApp(r, QStringLiteral("%1 \"%2\" ranking apps").arg(where, term));
            for (const QJsonValue &r : walk.ranking(term, country, platformOfPage(page)))
                noteApp(r, QStringLiteral("ranking of \"%1\" %2").arg(term, country));
            for (const QJsonValue &r : walk.research(term, country, platformOfPage(page))[QLatin1String("competitors")].toArray())
                noteApp(r, QStringLiteral("research of \"%1\" %2").arg(term, country));
        }
        noteApp(walk.get(walk.reverseLookupPath(app))[QLatin1String("selected_app")], walk.reverseLookupPath(app));
    }
    for (const QJsonValue &d : walk.get(QStringLiteral("dashboard"))[QLatin1String("apps")].toArray()) {
        const QJsonObject tracked = trackedById.value(d[QLatin1String("id")].toInteger());
        note(tracked[QLatin1String("platform")], tracked[QLatin1String("store_id")], d[QLatin1String("name")], QStringLiteral("dashboard"));
    }
    for (const QJsonValue &a : walk.analyticsApps()) {
        noteApp(a, QStringLiteral("analytics/apps"));
        const QString header = QStringLiteral("analytics/%1/header").arg(a[QLatin1String("id")].toInteger());
        noteApp(walk.get(header)[QLatin1String("app")], header);
    }
    const QJsonObject home = walk.get(QStringLiteral("analytics/apps"));
    for (const char *list : {"available", "recent"})
        for (const QJsonValue &a : home[QLatin1String(list)].toArray()) {
            const QJsonObject tracked = trackedById.value(a[QLatin1String("tracked_app_id")].toInteger());
            note(tracked[QLatin1String("platform")], tracked[QLatin1String("store_id")], a[QLatin1String("name")],
                 QStringLiteral("analytics/apps %1").arg(QLatin1String(list)));
        }
    QHash<qint64, QJsonObject> inboxes;
    for (const QJsonValue &i : walk.get(QStringLiteral("inbox/setup"))[QLatin1String("inboxes")].toArray()) {
        inboxes.insert(i[QLatin1String("id")].toInteger(), i.toObject());
        note(i[QLatin1String("platform")], i[QLatin1String("store_id")], i[QLatin1String("app")][QLatin1String("name")], QStringLiteral("inbox/setup"));
    }
    for (const QJsonValue &t : walk.get(QStringLiteral("inbox/threads?status=all&limit=100"))[QLatin1String("threads")].toArray()) {
        const QJsonObject inbox = inboxes.value(t[QLatin1String("inbox_id")].toInteger());
        note(inbox[QLatin1String("platform")], inbox[QLatin1String("store_id")], t[QLatin1String("app")][QLatin1String("name")],
             QStringLiteral("inbox/threads %1").arg(t[QLatin1String("id")].toInteger()));
    }
    for (const QJsonValue &l : walk.get(QStringLiteral("keyword-lists"))[QLatin1String("lists")].toArray())
        for (const QJsonValue &k : walk.get(QStringLiteral("keyword-lists/%1").arg(l[QLatin1String("id")].toInteger()))[QLatin1String("keywords")].toArray())
            for (const QJsonValue &r : k[QLatin1String("apps_in_ranking")].toArray())
                noteApp(r, QStringLiteral("keyword list \"%1\"").arg(k[QLatin1String("keyword")][QLatin1String("term")].toString()));
    // Names of their own: no two apps of a store are told apart by a number alone ("Notes 01",
    // "Notes 02").
    QHash<QString, QStringList> byWords;
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    for (auto it = idOf.constBegin(); it != idOf.constEnd(); ++it)
        byWords[QString(it.key()).remove(digits).simplified()].append(it.key().section(QLatin1Char('|'), 1));
    for (auto it = byWords.constBegin(); it != byWords.constEnd(); ++it)
        if (it->size() > 1)
            out << QStringLiteral("%1 apps are named \"%2\" but for a number: %3")
                       .arg(it->size())
                       .arg(it.key().section(QLatin1Char('|'), 1), it->mid(0, 4).join(QStringLiteral(", ")));
    return out;
}

// The words of a text as a store's search matches them: lower case, split at spaces and "&", a
// plural as its singular.
QSet<QString> wordsOf(const QString &text)
{
    QSet<QString> out;
    for (QString w : text.toLower().split(QRegularExpression(QStringLiteral("[\\s&]+")), Qt::SkipEmptyParts)) {
        if (w.size() > 3 && w.endsWith(QLatin1Char('s')) && !w.endsWith(QLatin1String("ss")))
            w.chop(1);
        out.insert(w);
    }
    return out;
}

// Each of the first three apps of the ranking of every term the demo shows (its tracked keywords,
// its keyword gaps and its keyword lists' terms) holds every word of the term (but "app") among
// the words of its own keywords or its genre.
Violations aRankingsLeadersFitTheTerm(RouteWalk &walk)
{
    Violations out;
    struct Term {
        QString term, country, platform;
    };
    QList<Term> terms;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
        for (const QJsonValue &k : page[QLatin1String("keywords")].toArray())
            terms.append({k[QLatin1String("term")].toString(), k[QLatin1String("country")].toString(), platformOfPage(page)});
        for (const QJsonValue &g : page[QLatin1String("gap")].toArray())
            terms.append({g[QLatin1String("term")].toString(), a[QLatin1String("country")].toString(), platformOfPage(page)});
    }
    for (const QJsonValue &l : walk.get(QStringLiteral("keyword-lists"))[QLatin1String("lists")].toArray())
        for (const QJsonValue &k : walk.get(QStringLiteral("keyword-lists/%1").arg(l[QLatin1String("id")].toInteger()))[QLatin1String("keywords")].toArray())
            terms.append({k[QLatin1String("keyword")][QLatin1String("term")].toString(), k[QLatin1String("country")].toString(),
                          k[QLatin1String("platform")].toString(QStringLiteral("ios"))});
    QSet<QString> asked;
    for (const Term &t : std::as_const(terms)) {
        const QString key = t.platform + QLatin1Char('|') + t.country + QLatin1Char('|') + t.term.toLower();
        if (asked.contains(key))
            continue;
        asked.insert(key);
        QSet<QString> wanted = wordsOf(t.term);
        wanted.remove(QStringLiteral("app"));
        const QJsonArray ranking = walk.ranking(t.term, t.country, t.platform);
        for (qsizetype i = 0; i < std::min<qsizetype>(3, ranking.size()); ++i) {
            const QString storeId = ranking[i][QLatin1String("store_id")].toString();
            QSet<QString> own;
            for (const QString &k : standin::knownKeywords(t.platform, storeId))
                own += wordsOf(k);
            // Its genre as its listing gives it.
            const QString genre = standin::storeAppTexts(t.platform, storeId, ranking[i][QLatin1String("name")].toString()).genres.join(QLatin1Char(' '));
            own += wordsOf(genre);
            if (!own.contains(wanted))
                out << QStringLiteral("\"%1\" %2 %3 #%4 is %5 (keywords %6, genre %7)")
                           .arg(t.term, t.country, t.platform)
                           .arg(i + 1)
                           .arg(answerText(ranking[i][QLatin1String("name")]),
                                standin::knownKeywords(t.platform, storeId).join(QStringLiteral(", ")), genre.isEmpty() ? QStringLiteral("none") : genre);
        }
    }
    return out;
}

// A store id reads as its store names apps: a package name on Google Play, a number on the Apple
// stores; and a tracked app's store page is its store's page of that id.
Violations aStoreIdIsOfItsStoresForm(RouteWalk &walk)
{
    Violations out;
    static const QRegularExpression package(QStringLiteral("^[a-z][a-z0-9_]*(\\.[a-z][a-z0-9_]*)+$"));
    static const QRegularExpression number(QStringLiteral("^[1-9][0-9]*$"));
    const auto check = [&](const QJsonValue &app, const QString &where) {
        const QString platform = app[QLatin1String("platform")].toString(QStringLiteral("ios"));
        const QString storeId = app[QLatin1String("store_id")].toString();
        const bool fits = (platform == QLatin1String("android") ? package : number).match(storeId).hasMatch();
        if (!fits)
            out << QStringLiteral("%1: %2 app %3 has store id %4").arg(where, platform, answerText(app[QLatin1String("name")]), answerText(storeId));
    };
    for (const QJsonValue &a : walk.trackedApps()) {
        const qint64 id = a[QLatin1String("id")].toInteger();
        const QString where = QStringLiteral("apps/%1").arg(id);
        check(a, QStringLiteral("apps"));
        const QJsonObject page = walk.page(id);
        const QJsonObject tracked = page[QLatin1String("tracked_app")].toObject();
        check(tracked, where);
        const QString storeId = tracked[QLatin1String("store_id")].toString();
        const QString url = tracked[QLatin1String("store_url")].toString();
        const QString wanted = platformOfPage(page) == QLatin1String("android")
            ? QStringLiteral("https://play.google.com/store/apps/details?id=") + storeId
            : QStringLiteral("/id") + storeId;
        if (!url.endsWith(wanted))
            out << QStringLiteral("%1: store_url %2 for store id %3").arg(where, url, storeId);
        for (const QJsonValue &c : page[QLatin1String("competitors")].toArray())
            check(c, where + QStringLiteral(" competitors"));
        for (const QJsonValue &k : page[QLatin1String("keywords")].toArray())
            for (const QJsonValue &r : walk.ranking(k[QLatin1String("term")].toString(), k[QLatin1String("country")].toString(), platformOfPage(page)))
                check(r, QStringLiteral("ranking of \"%1\" %2 %3").arg(k[QLatin1String("term")].toString(), k[QLatin1String("country")].toString(),
                                                                      platformOfPage(page)));
    }
    return out;
}

// The store ids of apps, in order.
QStringList storeIdsOf(const QJsonArray &apps)
{
    QStringList out;
    for (const QJsonValue &a : apps)
        out << a[QLatin1String("store_id")].toString();
    return out;
}

// A term's count of results is its ranking's length, and the apps a row shows beside it are its
// ranking's first ones: on the app pages' keywords, research and the keyword lists.
Violations aTermsCountIsItsRanking(RouteWalk &walk)
{
    Violations out;
    const auto check = [&](const QString &term, const QString &country, const QString &platform, const QJsonValue &count,
                           const QJsonArray &leading, const QString &where) {
        const QJsonArray ranking = walk.ranking(term, country, platform);
        if (count.toInteger(-1) != ranking.size())
            out << QStringLiteral("%1 \"%2\" %3 %4: results_count %5, its ranking lists %6 apps")
                       .arg(where, term, country, platform, answerText(count))
                       .arg(ranking.size());
        const QStringList wanted = storeIdsOf(ranking).mid(0, std::min<qsizetype>(6, ranking.size()));
        if (storeIdsOf(leading) != wanted)
            out << QStringLiteral("%1 \"%2\" %3 %4: shows %5 beside it, its ranking starts %6")
                       .arg(where, term, country, platform, storeIdsOf(leading).join(u','), wanted.join(u','));
    };
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
        const QString where = QStringLiteral("apps/%1").arg(a[QLatin1String("id")].toInteger());
        for (const QJsonValue &k : page[QLatin1String("keywords")].toArray()) {
            if (k[QLatin1String("pending")].toBool() || k[QLatin1String("rank_checked_at")].isNull())
                continue;
            const QString term = k[QLatin1String("term")].toString(), country = k[QLatin1String("country")].toString();
            check(term, country, platformOfPage(page), k[QLatin1String("results_count")], k[QLatin1String("apps_in_ranking")].toArray(), where);
            const QJsonObject research = walk.research(term, country, platformOfPage(page));
            check(term, country, platformOfPage(page), research[QLatin1String("results_count")], research[QLatin1String("competitors")].toArray(),
                  QStringLiteral("research"));
        }
    }
    for (const QJsonValue &l : walk.get(QStringLiteral("keyword-lists"))[QLatin1String("lists")].toArray())
        for (const QJsonValue &k : walk.get(QStringLiteral("keyword-lists/%1").arg(l[QLatin1String("id")].toInteger()))[QLatin1String("keywords")].toArray())
            if (!k[QLatin1String("pending")].toBool())
                check(k[QLatin1String("keyword")][QLatin1String("term")].toString(), k[QLatin1String("country")].toString(),
                      k[QLatin1String("platform")].toString(QStringLiteral("ios")), k[QLatin1String("results_count")],
                      k[QLatin1String("apps_in_ranking")].toArray(), QStringLiteral("keyword list"));
    return out;
}

// The words of a term a store weighs: wordsOf() without the words every listing says.
QStringList weighedWords(const QString &term)
{
    static const QSet<QString> common{QStringLiteral("app"), QStringLiteral("the"), QStringLiteral("for"), QStringLiteral("and"),
                                      QStringLiteral("to"),  QStringLiteral("my"),  QStringLiteral("of"),  QStringLiteral("a"),
                                      QStringLiteral("best"), QStringLiteral("free")};
    QStringList out;
    for (const QString &w : term.toLower().split(QRegularExpression(QStringLiteral("[\\s&]+")), Qt::SkipEmptyParts)) {
        const QString one = wordsOf(w).values().value(0);
        if (!common.contains(one) && !out.contains(one))
            out << one;
    }
    return out;
}

// Whether a store app's listing is about a term: its keywords and genre hold every word of it, or
// its keywords hold every word but the last (the ones that say which kind of the last it is).
bool listingIsAbout(const QString &platform, const QString &storeId, const QString &name, const QString &term)
{
    const QStringList words = weighedWords(term);
    QSet<QString> own;
    for (const QString &k : standin::knownKeywords(platform, storeId))
        own += wordsOf(k);
    QSet<QString> withGenre = own + wordsOf(standin::storeAppTexts(platform, storeId, name).genres.join(QLatin1Char(' ')));
    if (words.isEmpty() || std::all_of(words.cbegin(), words.cend(), [&](const QString &w) { return withGenre.contains(w); }))
        return true;
    return words.size() > 1 && std::all_of(words.cbegin(), words.cend() - 1, [&](const QString &w) { return own.contains(w); });
}

// An app ranks only for terms its listing is about: every app of the ranking of every tracked
// keyword, and every term an app's ranking keywords and reverse lookup place it for.
Violations anAppRanksForTermsAboutIt(RouteWalk &walk)
{
    Violations out;
    QSet<QString> asked;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        const QString platform = app[QLatin1String("platform")].toString(), storeId = app[QLatin1String("store_id")].toString();
        const QString name = app[QLatin1String("name")].toString();
        for (const QString &path : {walk.rankingKeywordsPath(app), walk.reverseLookupPath(app)})
            for (const QJsonValue &r : walk.get(path)[QLatin1String("rows")].toArray())
                if (r[QLatin1String("position")].isDouble() && !listingIsAbout(platform, storeId, name, r[QLatin1String("term")].toString()))
                    out << QStringLiteral("%1: %2 #%3 for \"%4\" (keywords %5)")
                               .arg(path, name)
                               .arg(r[QLatin1String("position")].toInt())
                               .arg(r[QLatin1String("term")].toString(), standin::knownKeywords(platform, storeId).join(QStringLiteral(", ")));
        for (const QJsonValue &k : walk.page(app[QLatin1String("id")].toInteger())[QLatin1String("keywords")].toArray()) {
            const QString term = k[QLatin1String("term")].toString(), country = k[QLatin1String("country")].toString();
            if (asked.contains(platform + country + term.toLower()))
                continue;
            asked.insert(platform + country + term.toLower());
            const QJsonArray ranking = walk.ranking(term, country, platform);
            for (qsizetype i = 0; i < ranking.size(); ++i)
                if (!listingIsAbout(platform, ranking[i][QLatin1String("store_id")].toString(), ranking[i][QLatin1String("name")].toString(), term))
                    out << QStringLiteral("\"%1\" %2 %3 #%4 is %5 (keywords %6)")
                               .arg(term, country, platform)
                               .arg(i + 1)
                               .arg(ranking[i][QLatin1String("name")].toString(),
                                    standin::knownKeywords(platform, ranking[i][QLatin1String("store_id")].toString()).join(QStringLiteral(", ")));
        }
    }
    return out;
}

// Research's figures were computed at an instant of the walk's day or the day before, never later
// than the walk's day ends: a settled term's figures date from the store's daily check.
Violations researchIsComputedRecently(RouteWalk &walk)
{
    Violations out;
    const QDateTime earliest(walk.today().addDays(-1), QTime(0, 0), Qt::UTC), latest(walk.today().addDays(1), QTime(0, 0), Qt::UTC);
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
        for (const QJsonValue &k : page[QLatin1String("keywords")].toArray()) {
            const QString term = k[QLatin1String("term")].toString(), country = k[QLatin1String("country")].toString();
            const QString at = walk.research(term, country, platformOfPage(page))[QLatin1String("computed_at")].toString();
            const QDateTime instant = QDateTime::fromString(at, Qt::ISODate);
            if (!instant.isValid() || instant < earliest || instant >= latest)
                out << QStringLiteral("research \"%1\" %2 %3: computed_at %4 on %5").arg(term, country, platformOfPage(page), answerText(at),
                                                                                       walk.today().toString(Qt::ISODate));
        }
    }
    return out;
}

// A ranking's total is what its list holds: the ranking keywords of every tracked app and its
// reverse lookup (the tab's count and the lookup's "of N" read the total), whether the index is
// deepening or not.
Violations aRankingsTotalIsItsRows(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &a : walk.trackedApps()) {
        for (const QString &path : {walk.rankingKeywordsPath(a.toObject()), walk.reverseLookupPath(a.toObject())}) {
            const QJsonObject ranking = walk.get(path);
            const qsizetype rows = ranking[QLatin1String("rows")].toArray().size();
            if (ranking[QLatin1String("total")].toInteger() != rows)
                out << QStringLiteral("%1 (%2): total %3, %4 rows").arg(a[QLatin1String("name")].toString(), path).arg(ranking[QLatin1String("total")].toInteger()).arg(rows);
        }
    }
    return out;
}

// The rating an answer gives an app: its average and its count (where the route gives one), or
// "no rating" where it gives neither.
QString ratingText(const QJsonValue &app)
{
    const QJsonObject o = app.toObject();
    if (!o.contains(QLatin1String("rating")) && !o.contains(QLatin1String("rating_count")))
        return QStringLiteral("no rating");
    if (!o.contains(QLatin1String("rating_count")))
        return answerText(o.value(QLatin1String("rating")));
    return QStringLiteral("%1 (%2 ratings)").arg(answerText(o.value(QLatin1String("rating"))), answerText(o.value(QLatin1String("rating_count"))));
}

// What of an app's page disagrees with the rating its header gives on the store's `today`. Rated:
// the histogram adds up to the count, the rating history is a run of days up to today that ends
// on the rating and whose count never falls, the storefront's row among the ratings by country
// and a Play Console summary read the rating. Without a rating: no count, no histogram, an empty
// history, no storefront row with a rating, no written review and no insights.
Violations pageRatingFaults(const QJsonObject &page, const QDate &today, const QString &what)
{
    Violations out;
    const QJsonObject tracked = page[QLatin1String("tracked_app")].toObject();
    const bool rated = tracked.contains(QLatin1String("rating"));
    const QJsonValue rating = tracked.value(QLatin1String("rating"));
    const QJsonValue count = tracked.value(QLatin1String("rating_count"));
    const auto fault = [&](const QString &text) { out << QStringLiteral("%1; its page, %2 in its header: %3").arg(what, ratingText(tracked), text); };
    if (rated != tracked.contains(QLatin1String("rating_count")))
        fault(QStringLiteral("a rating without a count, or a count without a rating"));
    const QJsonValue histogram = page.value(QLatin1String("rating_histogram"));
    qint64 stars = 0;
    if (histogram.isArray())
        for (const QJsonValue &n : histogram.toArray())
            stars += n.toInteger();
    else
        for (const QJsonValue &n : histogram.toObject())
            stars += n.toInteger();
    if (rated ? stars != count.toInteger() : !histogram.isUndefined())
        fault(QStringLiteral("the histogram %1").arg(answerText(histogram)));
    const QJsonArray history = page[QLatin1String("rating_history")].toArray();
    if (rated) {
        const QJsonObject last = history.isEmpty() ? QJsonObject() : history.last().toObject();
        if (history.isEmpty() || last.value(QLatin1String("date")).toString() != today.toString(Qt::ISODate)
            || last.value(QLatin1String("average_rating")) != rating || last.value(QLatin1String("ratings_count")) != count)
            fault(QStringLiteral("the rating history ends on %1").arg(answerText(last)));
        for (qsizetype i = 1; i < history.size(); ++i) {
            const QDate day = QDate::fromString(history[i][QLatin1String("date")].toString(), Qt::ISODate);
            if (QDate::fromString(history[i - 1][QLatin1String("date")].toString(), Qt::ISODate).addDays(1) != day
                || history[i][QLatin1String("ratings_count")].toInteger() < history[i - 1][QLatin1String("ratings_count")].toInteger())
                fault(QStringLiteral("the rating history goes from %1 to %2").arg(answerText(history[i - 1]), answerText(history[i])));
        }
    } else if (!history.isEmpty()) {
        fault(QStringLiteral("the rating history holds %1 days, the first %2").arg(history.size()).arg(answerText(history.first())));
    }
    const QString country = tracked.value(QLatin1String("country")).toString();
    for (const QJsonValue &c : page[QLatin1String("country_ratings")].toArray())
        if (c[QLatin1String("country")].toString() == country
            && (c[QLatin1String("average_rating")] != rating || (rated && c[QLatin1String("ratings_count")] != count)))
            fault(QStringLiteral("its storefront's row of the ratings by country reads %1").arg(answerText(c)));
    if (rated && !std::any_of(page[QLatin1String("country_ratings")].toArray().begin(), page[QLatin1String("country_ratings")].toArray().end(),
                              [&](const QJsonValue &c) { return c[QLatin1String("country")].toString() == country; }))
        fault(QStringLiteral("no row of its storefront among the ratings by country"));
    if (!rated && (!page[QLatin1String("reviews")].toArray().isEmpty() || page[QLatin1String("review_insights")][QLatin1String("total")].toInteger() > 0))
        fault(QStringLiteral("%1 written reviews, %2 analysed").arg(page[QLatin1String("reviews")].toArray().size())
                  .arg(page[QLatin1String("review_insights")][QLatin1String("total")].toInteger()));
    const QJsonValue summary = page[QLatin1String("play_console")][QLatin1String("summary")];
    if (summary.isObject() && summary[QLatin1String("rating")] != rating)
        fault(QStringLiteral("the Play Console summary reads %1").arg(answerText(summary[QLatin1String("rating")])));
    return out;
}

struct Relation {
    const char *name;
    Violations (*check)(RouteWalk &);
};
const Relation kRelations[] = {
    {"a store id is one store's app", aStoreIdIsOneStoresApp},
    {"a ranked app's lookup lists the term", aRankedAppsLookupListsTheTerm},
    {"a ranked app is found by its lookup", aRankedAppIsFoundByItsLookup},
    {"a store id names one app", anIdNamesOneApp},
    {"a ranking's leaders fit the term", aRankingsLeadersFitTheTerm},
    {"a store id is of its store's form", aStoreIdIsOfItsStoresForm},
    {"a term's count is its ranking", aTermsCountIsItsRanking},
    {"an app ranks for terms about it", anAppRanksForTermsAboutIt},
    {"research is computed recently", researchIsComputedRecently},
    {"a ranking's total is its rows", aRankingsTotalIsItsRows},
};

} // namespace ranking_relations

class RankingRelationsTest : public QObject {
    Q_OBJECT
    testsupport::RouteWalks m_walks;

private slots:
    void cleanupTestCase() { m_walks.reset(); }

    void relationHolds_data() { testsupport::addRelationRowsOf(ranking_relations::kRelations); }
    void relationHolds()
    {
        QFETCH(int, relation);
        QFETCH(bool, realToday);
        testsupport::RouteWalk &walk = m_walks.of(realToday);
        QVERIFY2(walk.trackedApps().size() > 30, "the walk saw the demo");
        const QStringList violations = ranking_relations::kRelations[relation].check(walk);
        QVERIFY2(walk.failures().isEmpty(), qPrintable(walk.failures().join(QStringLiteral("; "))));
        QVERIFY2(violations.isEmpty(), testsupport::reportViolations(violations).constData());
    }

    // An app has one rating in a storefront on every route that shows it, or none on every one:
    // the ranking of a term, research's competitors, reverse lookup of its id, the store search by
    // its name (which finds it), its page and the apps list give the same average and count (where
    // they give one), or leave both out, for every app the demo tracks and every app the first
    // places of the demo's keywords' rankings hold (tracked for the purpose); its page's histogram,
    // rating history, ratings by country, reviews and Play Console summary agree with it. The demo
    // shows both states: among its tracked apps and in research's competitors.
    void anAppHasOneRatingOnEveryRoute_data()
    {
        QTest::addColumn<bool>("realToday");
        QTest::newRow("a fixed day") << false;
        QTest::newRow("the real today") << true;
    }
    void anAppHasOneRatingOnEveryRoute()
    {
        QFETCH(bool, realToday);
        testsupport::RouteWalk walk(realToday);
        const QDate today = walk.storeToday();
        QStringList violations;
        QSet<QString> terms, seen, researched;
        int compared = 0;
        QHash<QString, int> states;  // "tracked apps, rated" and the like -> how many
        const auto state = [](const QJsonValue &app) { return app.toObject().contains(QLatin1String("rating")) ? QStringLiteral("rated") : QStringLiteral("unrated"); };
        // Compares what each route shows of the app with `app`, and its page with its own header.
        const auto compare = [&](const QString &what, const QJsonValue &app, const QList<std::pair<QString, QJsonValue>> &shown, const QJsonObject &page) {
            for (const auto &[route, other] : shown) {
                ++compared;
                const bool counted = route != QLatin1String("the apps list");  // the list gives the average alone
                if (other[QLatin1String("rating")] != app[QLatin1String("rating")]
                    || (counted && other[QLatin1String("rating_count")] != app[QLatin1String("rating_count")]))
                    violations << QStringLiteral("%1: %2 on %3").arg(what, ranking_relations::ratingText(other), route);
            }
            violations << ranking_relations::pageRatingFaults(page, today, what);
        };
        const auto searchedFor = [&](const QString &name, const QString &storeId, const QString &country, const QString &platform) {
            for (const QJsonValue &r : walk.get(QStringLiteral("apps?q=%1&country=%2&platform=%3")
                                                    .arg(QString::fromUtf8(QUrl::toPercentEncoding(name)), country, platform))[QLatin1String("search_results")].toArray())
                if (r[QLatin1String("store_id")].toString() == storeId)
                    return r;
            return QJsonValue();
        };
        // Every tracked app: its page's header against the apps list, its lookup and the search.
        for (const QJsonValue &a : walk.trackedApps()) {
            const QJsonObject page = walk.page(a[QLatin1String("id")].toInteger());
            const QJsonObject tracked = page[QLatin1String("tracked_app")].toObject();
            const QString name = tracked[QLatin1String("name")].toString(), storeId = tracked[QLatin1String("store_id")].toString();
            const QString platform = tracked[QLatin1String("platform")].toString(), country = tracked[QLatin1String("country")].toString();
            const QString what = QStringLiteral("%1 (%2, %3), %4 on its page").arg(name, platform, country, ranking_relations::ratingText(tracked));
            ++states[QStringLiteral("tracked apps, ") + state(tracked)];
            QList<std::pair<QString, QJsonValue>> shown{{QStringLiteral("the apps list"), a},
                                                        {QStringLiteral("reverse lookup"), walk.get(walk.reverseLookupPath(a.toObject()))[QLatin1String("selected_app")]}};
            const QJsonValue found = searchedFor(name, storeId, country, platform);
            if (found.isUndefined())
                violations << what + QStringLiteral(": the store search for its name does not find it");
            else
                shown.append({QStringLiteral("the store search for its name"), found});
            compare(what, tracked, shown, page);
        }
        // The first places of the rankings of the demo's keywords, and research's competitors.
        for (const QJsonValue &a : walk.trackedApps()) {
            const QJsonArray keywords = walk.page(a[QLatin1String("id")].toInteger())[QLatin1String("keywords")].toArray();
            const QString platform = a[QLatin1String("platform")].toString();
            QHash<QString, QStringList> termsIn;  // by storefront, asked in batches
            for (const QJsonValue &k : keywords)
                termsIn[k[QLatin1String("country")].toString()] << k[QLatin1String("term")].toString();
            for (auto it = termsIn.cbegin(); it != termsIn.cend(); ++it)
                walk.researchAll(it.value(), it.key(), platform);
            for (const QJsonValue &k : keywords) {
                const QString term = k[QLatin1String("term")].toString(), country = k[QLatin1String("country")].toString();
                if (researched.contains(platform + country + term))
                    continue;
                researched.insert(platform + country + term);
                for (const QJsonValue &c : walk.research(term, country, platform)[QLatin1String("competitors")].toArray())
                    ++states[QStringLiteral("research's competitors, ") + state(c)];
            }
            if (keywords.isEmpty() || terms.size() >= 6)
                continue;
            const QString term = keywords.first()[QLatin1String("term")].toString();
            const QString country = keywords.first()[QLatin1String("country")].toString();
            if (terms.contains(platform + country + term))
                continue;
            terms.insert(platform + country + term);
            QHash<QString, QJsonObject> competitors;
            for (const QJsonValue &c : walk.research(term, country, platform)[QLatin1String("competitors")].toArray())
                competitors.insert(c[QLatin1String("store_id")].toString(), c.toObject());
            const QJsonArray ranking = walk.ranking(term, country, platform);
            for (qsizetype i = 0; i < std::min<qsizetype>(ranking.size(), 10); ++i) {
                const QJsonObject app = ranking.at(i).toObject();
                const QString storeId = app[QLatin1String("store_id")].toString();
                if (seen.contains(platform + country + storeId))
                    continue;
                seen.insert(platform + country + storeId);
                const QString name = app[QLatin1String("name")].toString();
                const QString what = QStringLiteral("%1 (%2, %3), %4 in the ranking of \"%5\"").arg(name, platform, country, ranking_relations::ratingText(app), term);
                QList<std::pair<QString, QJsonValue>> shown;
                if (competitors.contains(storeId))
                    shown.append({QStringLiteral("research's competitors"), competitors.value(storeId)});
                const QJsonObject ref{{QStringLiteral("store_id"), storeId}, {QStringLiteral("platform"), platform}, {QStringLiteral("country"), country}};
                shown.append({QStringLiteral("reverse lookup"), walk.get(walk.reverseLookupPath(ref))[QLatin1String("selected_app")]});
                const QJsonValue found = searchedFor(name, storeId, country, platform);
                if (found.isUndefined())
                    violations << what + QStringLiteral(": the store search for its name does not find it");
                else
                    shown.append({QStringLiteral("the store search for its name"), found});
                QJsonObject track{{QStringLiteral("platform"), platform}, {QStringLiteral("country"), country}};
                track.insert(platform == QLatin1String("android") ? QStringLiteral("store_id") : QStringLiteral("itunes_id"),
                             platform == QLatin1String("android") ? QJsonValue(storeId) : QJsonValue(storeId.toLongLong()));
                const qint64 id = walk.write("POST", QStringLiteral("apps"), track).body[QLatin1String("tracked_app")][QLatin1String("id")].toInteger();
                walk.forget();
                const QJsonObject page = walk.page(id);
                shown.append({QStringLiteral("its page"), page[QLatin1String("tracked_app")]});
                for (const QJsonValue &t : walk.trackedApps())
                    if (t[QLatin1String("id")].toInteger() == id)
                        shown.append({QStringLiteral("the apps list"), t});
                compare(what, app, shown, page);
            }
        }
        QStringList held;
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            held << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
        held.sort();
        const QByteArray shownStates = held.join(QStringLiteral("; ")).toUtf8();
        QVERIFY2(terms.size() >= 4 && compared > 100, qPrintable(QStringLiteral("%1 terms, %2 comparisons").arg(terms.size()).arg(compared)));
        for (const char *kind : {"tracked apps, rated", "tracked apps, unrated", "research's competitors, rated", "research's competitors, unrated"})
            QVERIFY2(states.value(QLatin1String(kind)) > 0, QByteArray(kind + QByteArrayLiteral(" missing; ") + shownStates).constData());
        QVERIFY2(violations.isEmpty(), testsupport::reportViolations(violations).constData());
    }

    // A listing new to a storefront gets its first ratings on a day of its own: the day before, the
    // store search, reverse lookup and its page give it no rating; from that day on they give one,
    // its rating history starts on that day, and a day it showed reads the same asked later (one
    // data folder served on each day in turn).
    void aListingsFirstRatingsComeOnTheirDay()
    {
        const QString country = QStringLiteral("us"), platform = QStringLiteral("ios");
        QString name;
        QDate first;
        for (const standin::CatalogueEntry &e : standin::generatedCatalogueApps())
            if (const std::optional<QDate> from = standin::storeRatingsFrom(e.name, country);
                name.isEmpty() && from && *from > QDate(2021, 6, 1) && *from < QDate(2026, 6, 1)) {
                name = e.name;
                first = *from;
            }
        QVERIFY2(!name.isEmpty(), "a catalogue app whose first ratings came on a day of its own");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QJsonObject firstDay;  // its first day's point, as its first day's page gave it
        for (const int after : {-1, 0, 5}) {
            const QDate day = first.addDays(after);
            testsupport::RouteWalk walk(dir.path(), day);
            const QString what = QStringLiteral("%1 (first rated %2) on %3").arg(name, first.toString(Qt::ISODate), day.toString(Qt::ISODate));
            QJsonObject found;
            for (const QJsonValue &r : walk.get(QStringLiteral("apps?q=%1&country=%2&platform=%3")
                                                    .arg(QString::fromUtf8(QUrl::toPercentEncoding(name)), country, platform))[QLatin1String("search_results")].toArray())
                if (r[QLatin1String("name")].toString() == name)
                    found = r.toObject();
            QVERIFY2(!found.isEmpty(), qPrintable(what + QStringLiteral(": the store search does not find it")));
            const QString storeId = found[QLatin1String("store_id")].toString();
            qint64 id = 0;
            for (const QJsonValue &t : walk.trackedApps())
                if (t[QLatin1String("store_id")].toString() == storeId)
                    id = t[QLatin1String("id")].toInteger();
            if (id == 0) {
                id = walk.write("POST", QStringLiteral("apps"), {{QStringLiteral("itunes_id"), storeId.toLongLong()}, {QStringLiteral("platform"), platform},
                                                                 {QStringLiteral("country"), country}})
                         .body[QLatin1String("tracked_app")][QLatin1String("id")].toInteger();
                walk.forget();
            }
            const QJsonObject page = walk.page(id);
            const QJsonObject ref{{QStringLiteral("store_id"), storeId}, {QStringLiteral("platform"), platform}, {QStringLiteral("country"), country}};
            const QJsonValue looked = walk.get(walk.reverseLookupPath(ref))[QLatin1String("selected_app")];
            for (const auto &[route, app] : {std::pair{"the store search", QJsonValue(found)}, std::pair{"reverse lookup", looked},
                                             std::pair{"its page", page[QLatin1String("tracked_app")]}})
                QVERIFY2(app.toObject().contains(QLatin1String("rating")) == (after >= 0) && app[QLatin1String("rating")] == found.value(QLatin1String("rating"))
                             && app[QLatin1String("rating_count")] == found.value(QLatin1String("rating_count")),
                         qPrintable(QStringLiteral("%1: %2 on %3").arg(what, ranking_relations::ratingText(app), QLatin1String(route))));
            const QStringList faults = ranking_relations::pageRatingFaults(page, walk.storeToday(), what);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
            const QJsonArray history = page[QLatin1String("rating_history")].toArray();
            QCOMPARE(history.size(), after + 1);
            if (after < 0)
                continue;
            QCOMPARE(history.first()[QLatin1String("date")].toString(), first.toString(Qt::ISODate));
            if (after == 0)
                firstDay = history.first().toObject();
            QCOMPARE(history.first().toObject(), firstDay);
        }
    }

    // A data folder of an earlier version holds the Google Play apps tracked beside the demo's own
    // (and a competitor added of one) under the numbers they had: after a restart each reads by
    // its package name, with its store page of that name.
    void olderNumberedPlayAppsReadByTheirPackageName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QHash<QString, QString> numberOf;  // package name -> the number an earlier version gave it
        {
            testsupport::RouteWalk first(dir.path(), QDate(2024, 3, 10));
            qint64 owner = 0;
            for (const QJsonValue &a : first.trackedApps())
                if (a[QLatin1String("platform")].toString() == QLatin1String("ios") && a[QLatin1String("owned")].toBool())
                    owner = a[QLatin1String("id")].toInteger();
            auto &api = first.api();
            std::lock_guard guard(api.lock());
            for (const standin::KnownCatalogueApp &k : standin::knownCatalogueApps())
                if (!k.formerStoreId.isEmpty()) {
                    numberOf.insert(k.storeId, k.formerStoreId);
                    api.db().exec(QStringLiteral("UPDATE tracked_apps SET store_id = ? WHERE platform = ? AND store_id = ?"),
                                  {k.formerStoreId, k.platform, k.storeId});
                    api.db().exec(QStringLiteral("INSERT INTO tracked_competitors (app_id, platform, store_id, name) VALUES (?, ?, ?, ?)"),
                                  {owner, k.platform, k.formerStoreId, k.entry.name});
                }
        }
        QVERIFY(numberOf.size() >= 7);
        testsupport::RouteWalk second(dir.path(), QDate(2024, 3, 11));
        QStringList read;
        for (const QJsonValue &a : second.trackedApps()) {
            const QString storeId = a[QLatin1String("store_id")].toString();
            QVERIFY2(!std::any_of(numberOf.cbegin(), numberOf.cend(), [&](const QString &n) { return n == storeId; }),
                     qPrintable(QStringLiteral("%1 still reads as %2").arg(a[QLatin1String("name")].toString(), storeId)));
            if (numberOf.contains(storeId)) {
                read << storeId;
                const QJsonObject page = second.page(a[QLatin1String("id")].toInteger());
                QCOMPARE(page[QLatin1String("tracked_app")][QLatin1String("store_url")].toString(),
                         QStringLiteral("https://play.google.com/store/apps/details?id=") + storeId);
                for (const QJsonValue &c : page[QLatin1String("competitors")].toArray())
                    QVERIFY2(!std::any_of(numberOf.cbegin(), numberOf.cend(), [&](const QString &n) { return n == c[QLatin1String("store_id")].toString(); }),
                             qPrintable(QStringLiteral("a competitor of %1 reads as %2").arg(a[QLatin1String("name")].toString(), c[QLatin1String("store_id")].toString())));
            }
        }
        QCOMPARE(read.size(), numberOf.size());
        for (const QJsonValue &a : second.trackedApps())
            if (a[QLatin1String("platform")].toString() == QLatin1String("ios") && a[QLatin1String("owned")].toBool())
                for (const QJsonValue &c : second.page(a[QLatin1String("id")].toInteger())[QLatin1String("competitors")].toArray())
                    QVERIFY2(!std::any_of(numberOf.cbegin(), numberOf.cend(), [&](const QString &n) { return n == c[QLatin1String("store_id")].toString(); }),
                             qPrintable(QStringLiteral("competitor %1").arg(c[QLatin1String("store_id")].toString())));
    }

    // A competitor added from a page is the store app of its id: the name, seller, rating,
    // installs and icon research's ranking and reverse lookup give it, whether the catalogue lists
    // the id or not.
    void addedCompetitorReadsAsItsStoreApp_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("storeId");  // empty: the leader of a ranking of the store
        QTest::newRow("a catalogue app") << "ios" << "";
        QTest::newRow("a Google Play catalogue app") << "android" << "";
        QTest::newRow("an App Store id the catalogue does not list") << "ios" << "987654321";
        QTest::newRow("a Google Play id the catalogue does not list") << "android" << "com.example.unlisted";
    }
    void addedCompetitorReadsAsItsStoreApp()
    {
        QFETCH(QString, platform);
        QFETCH(QString, storeId);
        testsupport::RouteWalk walk(false);
        QJsonObject page;
        for (const QJsonValue &a : walk.trackedApps())
            if (a[QLatin1String("platform")].toString() == platform && a[QLatin1String("owned")].toBool())
                page = a.toObject();
        QVERIFY(!page.isEmpty());
        const QString country = page[QLatin1String("country")].toString();
        QJsonObject listed;
        if (storeId.isEmpty()) {
            const QString term = platform == QLatin1String("android") ? QStringLiteral("offline maps") : QStringLiteral("habit tracker");
            for (const QJsonValue &r : walk.ranking(term, country, platform))
                if (r[QLatin1String("store_id")] != page[QLatin1String("store_id")]) {
                    listed = r.toObject();
                    break;
                }
            storeId = listed[QLatin1String("store_id")].toString();
        }
        QJsonObject ref{{QStringLiteral("store_id"), storeId}, {QStringLiteral("platform"), platform}, {QStringLiteral("country"), country}};
        const QJsonObject looked = walk.get(walk.reverseLookupPath(ref))[QLatin1String("selected_app")].toObject();
        QVERIFY(!looked.isEmpty());
        const qint64 id = page[QLatin1String("id")].toInteger();
        walk.post(QStringLiteral("apps/%1/competitors").arg(id), {{QStringLiteral("store_id"), storeId}, {QStringLiteral("platform"), platform}});
        QJsonObject added;
        for (const QJsonValue &c : walk.page(id)[QLatin1String("competitors")].toArray())
            if (c[QLatin1String("store_id")].toString() == storeId)
                added = c.toObject();
        QVERIFY2(!added.isEmpty(), "the page lists the added competitor");
        for (const char *key : {"name", "seller_name", "rating", "installs", "icon_url"}) {
            const QString k = QLatin1String(key);
            QVERIFY2(added.value(k) == looked.value(k), qPrintable(QStringLiteral("%1: the page's %2, reverse lookup's %3")
                                                                   .arg(k, testsupport::answerText(added.value(k)), testsupport::answerText(looked.value(k)))));
            if (!listed.isEmpty())
                QVERIFY2(added.value(k) == listed.value(k), qPrintable(QStringLiteral("%1: the page's %2, the ranking's %3")
                                                                       .arg(k, testsupport::answerText(added.value(k)), testsupport::answerText(listed.value(k)))));
        }
    }
};

QTEST_GUILESS_MAIN(RankingRelationsTest)
#include "tst_ranking_relations.moc"
