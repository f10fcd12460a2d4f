// One walk over every route of the demo account that shows a figure, at a fixed day and at the
// real today, and a table of what must hold between the answers, each row a relation over every
// demo app, term, storefront and page (equal, at most, monotone, sum, within [0, 1], member of),
// reporting every violation it finds with its route, figure and values:
//   - every route answers;
//   - one position per app, term and storefront wherever it shows (research's ranking, the app
//     page's keywords and their history, ranking keywords, reverse lookup, the Overview's movers,
//     the optimizer and its history), also for an app no ranking of research lists (none);
//   - every app the demo shows (tracked apps and their competitors) is one research ranks;
//   - an app's ranking keywords hold every term research ranks it for there;
//   - a keyword in a storefront has one popularity, difficulty and demand on every route;
//   - the "in your listing" mark of a keyword is the live version's keyword field, and the
//     optimizer's live listing is that version's;
//   - an opportunity's score rises with demand and falls with difficulty, and an opportunity
//     counts the app's competitors research ranks for it (those in its top 10 where its reason
//     counts them);
//   - a portfolio figure is the sum of its apps' (the Overview's 30 days and counts, the inbox);
//   - a count over the installs old enough for a window is at most the count over all of them;
//   - a later funnel stage is at most an earlier one unless it is optional;
//   - a rate lies in [0, 1];
//   - an install Users saw within the span Live reaches back is in Live's list;
//   - a headline's sparkline ends at the headline's figure, and the headline's sparklines span
//     the same days;
//   - the funnel's onboarding steps are Setup's, under one name, sent while the app collected;
//   - the analytics home's figures are the reports' figures;
//   - the account's own apps are one set: every app of the analytics home and of a feedback inbox
//     is a tracked app of its own, and a page's panels show the app's ownership;
//   - the analytics home offers an app once: its available page, its recent apps and its apps
//     with analytics share none, page by page;
//   - an install's platform is its app's store, wherever one shows: the filter options, the
//     installs list and pages (an App Store install on an iPhone or an iPad, a Mac App Store one
//     on a Mac), Live's events, the platform comparison, a report filtered to another store
//     (which holds none).
#include "support/RouteWalk.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace route_relations {

using testsupport::RouteWalk;
using Violations = QStringList;

QString text(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull())
        return QStringLiteral("none");
    if (v.isString())
        return v.toString();
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).chopped(1).mid(1);
}

QString positionText(std::optional<int> p)
{
    return p ? QStringLiteral("#%1").arg(*p) : QStringLiteral("unranked");
}

std::optional<int> positionOf(const QJsonValue &v)
{
    if (!v.isDouble() || v.toInt() <= 0)
        return std::nullopt;
    return v.toInt();
}

QString appName(const QJsonObject &app)
{
    return app[QLatin1String("name")].toString();
}

// ---- store ---------------------------------------------------------------------------------

// A position some route shows for an app and a term in a storefront.
struct PositionClaim {
    QString route;
    QString term;
    QString country;
    std::optional<int> position;
};

// Every position the routes show for the tracked app.
QList<PositionClaim> positionClaims(RouteWalk &walk, const QJsonObject &app)
{
    const qint64 id = app[QLatin1String("id")].toInteger();
    const QString country = app[QLatin1String("country")].toString();
    QList<PositionClaim> out;
    for (const QJsonValue &k : walk.page(id)[QLatin1String("keywords")].toArray()) {
        const QString term = k[QLatin1String("term")].toString();
        const QString rowCountry = k[QLatin1String("country")].toString(country);
        if (k[QLatin1String("pending")].toBool())
            continue;
        out.append({QStringLiteral("apps/%1 keywords' current").arg(id), term, rowCountry, positionOf(k[QLatin1String("current")])});
        const QJsonArray history = k[QLatin1String("history")].toArray();
        if (!history.isEmpty())
            out.append({QStringLiteral("apps/%1 keywords' history, last point").arg(id), term, rowCountry,
                        positionOf(history.last()[QLatin1String("position")])});
    }
    const QJsonObject ranking = walk.get(walk.rankingKeywordsPath(app));
    for (const QJsonValue &r : ranking[QLatin1String("rows")].toArray())
        out.append({QStringLiteral("apps/%1/ranking-keywords").arg(id), r[QLatin1String("term")].toString(),
                    ranking[QLatin1String("country")].toString(country), positionOf(r[QLatin1String("position")])});
    const QJsonObject lookup = walk.get(walk.reverseLookupPath(app));
    for (const QJsonValue &r : lookup[QLatin1String("rows")].toArray())
        out.append({QStringLiteral("reverse-lookup"), r[QLatin1String("term")].toString(), lookup[QLatin1String("country")].toString(country),
                    positionOf(r[QLatin1String("position")])});
    for (const QJsonValue &a : walk.get(QStringLiteral("dashboard"))[QLatin1String("apps")].toArray())
        if (a[QLatin1String("id")].toInteger() == id)
            for (const QJsonValue &m : a[QLatin1String("moves")].toArray())
                out.append({QStringLiteral("dashboard movers"), m[QLatin1String("term")].toString(), country, positionOf(m[QLatin1String("to")])});
    const QJsonObject optimizer = walk.get(QStringLiteral("apps/%1/optimize").arg(id));
    const QString optimizerCountry = optimizer[QLatin1String("country")].toString(country);
    for (const QJsonValue &c : optimizer[QLatin1String("analysis")][QLatin1String("coverage")].toArray()) {
        const QString term = c[QLatin1String("term")].toString();
        out.append({QStringLiteral("apps/%1/optimize coverage").arg(id), term, optimizerCountry, positionOf(c[QLatin1String("position")])});
        const QJsonArray history = c[QLatin1String("history")].toArray();
        if (!history.isEmpty())
            out.append({QStringLiteral("apps/%1/optimize history, last point").arg(id), term, optimizerCountry, positionOf(history.last())});
    }
    return out;
}

// The positions of the apps research lists for some term they claim (`listed`), or of those it
// lists for none of them.
Violations positionsOfApps(RouteWalk &walk, bool listed)
{
    Violations out;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        const QString storeId = app[QLatin1String("store_id")].toString();
        const QString platform = app[QLatin1String("platform")].toString();
        Violations found;
        bool placed = false;
        for (const PositionClaim &c : positionClaims(walk, app)) {
            const std::optional<int> place = walk.placeOf(storeId, c.term, c.country, platform);
            placed |= place.has_value();
            if (place != c.position)
                found << QStringLiteral("%1 \"%2\" (%3): research's ranking %4, %5 %6")
                             .arg(appName(app), c.term, c.country, positionText(place), c.route, positionText(c.position));
        }
        if (placed == listed)
            out << found;
    }
    return out;
}

// Every store app the demo shows is one research ranks: each tracked app for some term it claims
// a position for, each of a page's competitors for some term of its opportunities. An app that
// no ranking lists would hold no position anywhere, and its screens would show none.
Violations everyDemoAppIsRanked(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        const QString storeId = app[QLatin1String("store_id")].toString();
        const QString platform = app[QLatin1String("platform")].toString();
        bool placed = false;
        for (const PositionClaim &c : positionClaims(walk, app))
            if ((placed = walk.placeOf(storeId, c.term, c.country, platform).has_value()))
                break;
        if (!placed)
            out << QStringLiteral("%1 (%2): research ranks it for none of the terms its routes show").arg(appName(app), storeId);
        const QJsonObject page = walk.page(app[QLatin1String("id")].toInteger());
        for (const QJsonValue &c : page[QLatin1String("competitors")].toArray()) {
            bool ranks = false;
            for (const QJsonValue &g : page[QLatin1String("gap")].toArray())
                if ((ranks = walk.placeOf(c[QLatin1String("store_id")].toString(), g[QLatin1String("term")].toString(),
                                          app[QLatin1String("country")].toString(), c[QLatin1String("platform")].toString(platform))
                                 .has_value()))
                    break;
            if (!ranks)
                out << QStringLiteral("%1's competitor %2: research ranks it for none of the app's opportunities")
                           .arg(appName(app), c[QLatin1String("name")].toString());
        }
    }
    return out;
}

Violations rankingKeywordsHoldEveryRankedTerm(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        const QJsonObject ranking = walk.get(walk.rankingKeywordsPath(app));
        const QString country = ranking[QLatin1String("country")].toString(app[QLatin1String("country")].toString());
        QSet<QString> held;
        for (const QJsonValue &r : ranking[QLatin1String("rows")].toArray())
            held.insert(r[QLatin1String("term")].toString().toLower());
        QSet<QString> asked;
        for (const PositionClaim &c : positionClaims(walk, app)) {
            const QString term = c.term.toLower();
            if (c.country != country || held.contains(term) || asked.contains(term))
                continue;
            asked.insert(term);
            if (const auto place = walk.placeOf(app[QLatin1String("store_id")].toString(), c.term, country, app[QLatin1String("platform")].toString()))
                out << QStringLiteral("%1: research ranks it #%2 for \"%3\" (%4), %5 leaves the term out (%6 shows it)")
                           .arg(appName(app)).arg(*place).arg(c.term, country, walk.rankingKeywordsPath(app), c.route);
        }
    }
    return out;
}

QStringList listingEntries(const QString &field)
{
    QStringList out;
    for (const QString &e : field.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!e.trimmed().isEmpty())
            out.append(e.trimmed().toLower());
    return out;
}

Violations listingMarkIsTheLiveListing(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        const qint64 id = app[QLatin1String("id")].toInteger();
        const QJsonObject history = walk.get(QStringLiteral("apps/%1/keyword-history").arg(id))[QLatin1String("history")].toObject();
        if (history[QLatin1String("status")].toString() != QLatin1String("ready"))
            continue;
        // The live version's keyword field of each storefront's locale.
        QHash<QString, QString> localeOf;
        for (const QJsonValue &l : history[QLatin1String("locales")].toArray())
            localeOf.insert(l[QLatin1String("country")].toString(), l[QLatin1String("locale")].toString());
        QJsonObject live;
        for (const QJsonValue &v : history[QLatin1String("versions")].toArray())
            if (v[QLatin1String("live")].toBool())
                live = v.toObject();
        if (live.isEmpty())
            continue;
        const auto fieldOf = [&](const QString &country) -> std::optional<QString> {
            if (!localeOf.contains(country) || !live[QLatin1String("locales")].toObject().contains(localeOf.value(country)))
                return std::nullopt;
            return live[QLatin1String("locales")][localeOf.value(country)][QLatin1String("keywords")].toString();
        };
        const QString version = live[QLatin1String("version")].toString();
        const auto checkMark = [&](const QString &route, const QString &term, const QString &country, bool marked) {
            const auto field = fieldOf(country);
            if (!field)
                return;
            const bool inField = listingEntries(*field).contains(term.toLower());
            if (marked != inField)
                out << QStringLiteral("%1 \"%2\" (%3): %4 marks it %5, the keyword field of live version %6 is \"%7\"")
                           .arg(appName(app), term, country, route, marked ? QStringLiteral("in the listing") : QStringLiteral("not in the listing"), version,
                                *field);
        };
        for (const QJsonValue &k : walk.page(id)[QLatin1String("keywords")].toArray())
            checkMark(QStringLiteral("apps/%1 keywords").arg(id), k[QLatin1String("term")].toString(),
                      k[QLatin1String("country")].toString(app[QLatin1String("country")].toString()), k[QLatin1String("in_listing")].toBool());
        const QJsonObject optimizer = walk.get(QStringLiteral("apps/%1/optimize").arg(id));
        const QString country = optimizer[QLatin1String("country")].toString(app[QLatin1String("country")].toString());
        for (const QJsonValue &c : optimizer[QLatin1String("analysis")][QLatin1String("coverage")].toArray())
            checkMark(QStringLiteral("apps/%1/optimize coverage").arg(id), c[QLatin1String("term")].toString(), country, c[QLatin1String("in_listing")].toBool());
        // One listing per app and version: the optimizer's live listing is that version's.
        const auto field = fieldOf(country);
        if (field && optimizer.contains(QStringLiteral("live"))) {
            const QString liveKeywords = optimizer[QLatin1String("live")][QLatin1String("keywords")].toString();
            QStringList a1 = listingEntries(liveKeywords), b1 = listingEntries(*field);
            a1.sort();
            b1.sort();
            if (a1 != b1)
                out << QStringLiteral("%1 (%2): apps/%3/optimize's live listing has the keywords \"%4\", live version %5's field (keyword history) \"%6\"")
                           .arg(appName(app), country).arg(id).arg(liveKeywords, version, *field);
        }
    }
    return out;
}

// A keyword row of some route, with the storefront and store it is of.
struct KeywordRow {
    QString route;
    QString country;
    QString platform;
    QJsonObject row;
};

Violations aKeywordHasOneSetOfFigures(RouteWalk &walk)
{
    QList<KeywordRow> rows;
    const auto add = [&rows](const QString &route, const QString &country, const QString &platform, const QJsonArray &list) {
        for (const QJsonValue &r : list) {
            QJsonObject row = r.toObject();
            if (!row.contains(QStringLiteral("term")))
                row.insert(QStringLiteral("term"), row[QLatin1String("keyword")][QLatin1String("term")]);
            if (!row[QLatin1String("pending")].toBool())
                rows.append({route, row[QLatin1String("country")].toString(country), platform, row});
        }
    };
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        const qint64 id = app[QLatin1String("id")].toInteger();
        const QString country = app[QLatin1String("country")].toString(), platform = app[QLatin1String("platform")].toString();
        add(QStringLiteral("apps/%1 keywords").arg(id), country, platform, walk.page(id)[QLatin1String("keywords")].toArray());
        add(QStringLiteral("apps/%1 opportunities").arg(id), country, platform, walk.page(id)[QLatin1String("gap")].toArray());
        const QJsonObject ranking = walk.get(walk.rankingKeywordsPath(app));
        add(walk.rankingKeywordsPath(app), ranking[QLatin1String("country")].toString(country), platform, ranking[QLatin1String("rows")].toArray());
        add(QStringLiteral("reverse-lookup of %1").arg(appName(app)), country, platform, walk.get(walk.reverseLookupPath(app))[QLatin1String("rows")].toArray());
        const QJsonObject optimizer = walk.get(QStringLiteral("apps/%1/optimize").arg(id));
        add(QStringLiteral("apps/%1/optimize").arg(id), optimizer[QLatin1String("country")].toString(country), platform,
            optimizer[QLatin1String("analysis")][QLatin1String("coverage")].toArray());
    }
    for (const QJsonValue &l : walk.get(QStringLiteral("keyword-lists"))[QLatin1String("lists")].toArray()) {
        const QJsonObject list = walk.get(QStringLiteral("keyword-lists/%1").arg(l[QLatin1String("id")].toInteger()));
        for (const QJsonValue &k : list[QLatin1String("keywords")].toArray())
            add(QStringLiteral("keyword list \"%1\"").arg(l[QLatin1String("name")].toString()), l[QLatin1String("country")].toString(),
                k[QLatin1String("platform")].toString(QStringLiteral("ios")), QJsonArray{k});
    }
    QHash<QString, QStringList> terms;  // by "country|platform"
    for (const KeywordRow &r : std::as_const(rows))
        terms[r.country + QLatin1Char('|') + r.platform] << r.row[QLatin1String("term")].toString();
    for (auto it = terms.cbegin(); it != terms.cend(); ++it)
        walk.researchAll(it.value(), it.key().section(QLatin1Char('|'), 0, 0), it.key().section(QLatin1Char('|'), 1, 1));
    Violations out;
    for (const KeywordRow &r : std::as_const(rows)) {
        const QString term = r.row[QLatin1String("term")].toString();
        const QJsonObject research = walk.research(term, r.country, r.platform);
        for (const char *key : {"popularity", "difficulty", "demand"})
            if (r.row.contains(QLatin1String(key)) && r.row[QLatin1String(key)] != research[QLatin1String(key)])
                out << QStringLiteral("\"%1\" (%2, %3): %4 %5 %6, research %7")
                           .arg(term, r.country, r.platform, r.route, QLatin1String(key), text(r.row[QLatin1String(key)]), text(research[QLatin1String(key)]));
    }
    return out;
}

// An opportunity's demand: the App Store popularity, else the demand band.
std::optional<double> demandOf(const QJsonObject &row)
{
    if (row[QLatin1String("popularity")].isDouble())
        return row[QLatin1String("popularity")].toDouble();
    if (row[QLatin1String("demand")][QLatin1String("band")].isDouble())
        return row[QLatin1String("demand")][QLatin1String("band")].toDouble();
    return std::nullopt;
}

Violations opportunityScoresFollowDemandAndDifficulty(RouteWalk &walk)
{
    Violations out;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        const QJsonArray gap = walk.page(app[QLatin1String("id")].toInteger())[QLatin1String("gap")].toArray();
        for (const QJsonValue &x : gap)
            for (const QJsonValue &y : gap) {
                const QJsonObject hi = x.toObject(), lo = y.toObject();
                const auto dh = demandOf(hi), dl = demandOf(lo);
                if (!dh || !dl || !hi[QLatin1String("score")].isDouble() || !lo[QLatin1String("score")].isDouble()
                    || !hi[QLatin1String("difficulty")].isDouble() || !lo[QLatin1String("difficulty")].isDouble())
                    continue;
                const double kh = hi[QLatin1String("difficulty")].toDouble(), kl = lo[QLatin1String("difficulty")].toDouble();
                // As much demand or more, as hard or less, and better in one: it scores at least as much.
                if (*dh >= *dl && kh <= kl && (*dh > *dl || kh < kl) && hi[QLatin1String("score")].toDouble() < lo[QLatin1String("score")].toDouble())
                    out << QStringLiteral("%1 opportunities: \"%2\" (demand %3, difficulty %4) scores %5, below \"%6\" (demand %7, difficulty %8) at %9")
                               .arg(appName(app), hi[QLatin1String("term")].toString())
                               .arg(*dh).arg(kh).arg(hi[QLatin1String("score")].toDouble())
                               .arg(lo[QLatin1String("term")].toString())
                               .arg(*dl).arg(kl).arg(lo[QLatin1String("score")].toDouble());
            }
    }
    return out;
}

// The opportunities of the apps without competitors or with one research lists for some of their
// terms (`listed`), or of those whose competitors research lists for none of them.
Violations opportunitiesOfApps(RouteWalk &walk, bool listed)
{
    static const QHash<QString, int> kCounts{{QStringLiteral("One"), 1}, {QStringLiteral("Two"), 2}, {QStringLiteral("Three"), 3},
                                             {QStringLiteral("Four"), 4}, {QStringLiteral("Five"), 5}, {QStringLiteral("Six"), 6}};
    Violations out;
    for (const QJsonValue &a : walk.trackedApps()) {
        const QJsonObject app = a.toObject();
        const QJsonObject page = walk.page(app[QLatin1String("id")].toInteger());
        QStringList competitors;
        for (const QJsonValue &c : page[QLatin1String("competitors")].toArray())
            competitors << c[QLatin1String("store_id")].toString();
        const QString country = app[QLatin1String("country")].toString();
        const QString platform = app[QLatin1String("platform")].toString();
        Violations found;
        bool placed = competitors.isEmpty();
        for (const QJsonValue &g : page[QLatin1String("gap")].toArray()) {
            const QString term = g[QLatin1String("term")].toString();
            int ranking = 0, top10 = 0;
            for (const QString &c : std::as_const(competitors))
                if (const auto place = walk.placeOf(c, term, country, platform)) {
                    ++ranking;
                    top10 += *place <= 10;
                }
            placed |= ranking > 0;
            const int claimed = g[QLatin1String("competitor_count")].toInt();
            if (ranking == 0 || claimed != ranking)
                found << QStringLiteral("%1 opportunity \"%2\": competitor_count %3, research ranks %5 of its %4 competitors for it")
                             .arg(appName(app), term).arg(claimed).arg(competitors.size()).arg(ranking);
            // A reason that counts the competitors in the top 10 counts research's.
            const QString reason = g[QLatin1String("reason")].toString();
            const QString first = reason.section(QLatin1Char(' '), 0, 0);
            if (kCounts.contains(first) && reason.contains(QStringLiteral("top 10")) && kCounts.value(first) != top10)
                found << QStringLiteral("%1 opportunity \"%2\": the reason \"%3\", research ranks %4 of its competitors in the top 10").arg(appName(app), term, reason).arg(top10);
        }
        if (placed == listed)
            out << found;
    }
    return out;
}

// The sum of a metric over the points of a series dated from `from` to `to`.
double seriesSum(const QJsonArray &series, const QString &metric, const QString &from, const QString &to)
{
    double total = 0;
    for (const QJsonValue &p : series) {
        const QString day = p[QLatin1String("date")].toString();
        if (day >= from && day <= to)
            total += p[metric].toDouble();
    }
    return total;
}

Violations portfolioIsTheSumOfItsApps(RouteWalk &walk)
{
    Violations out;
    const QJsonObject dashboard = walk.get(QStringLiteral("dashboard"));
    const QJsonObject portfolio = dashboard[QLatin1String("portfolio")].toObject();
    const QJsonArray series = portfolio[QLatin1String("series")].toArray();
    if (series.isEmpty())
        return {QStringLiteral("dashboard: no portfolio series")};
    const QString to = series.last()[QLatin1String("date")].toString();
    const QString from = QDate::fromString(to, Qt::ISODate).addDays(-29).toString(Qt::ISODate);
    // The portfolio's 30 days against the owned apps' pages over the same days; page views travel
    // as "page_views" on the Overview and "product_page_views" on a page.
    const std::pair<const char *, const char *> metrics[] = {{"impressions", "impressions"}, {"downloads", "downloads"}, {"page_views", "product_page_views"}};
    QHash<QString, double> apps;
    QStringList owned;
    for (const QJsonValue &a : walk.trackedApps()) {
        if (!a[QLatin1String("owned")].toBool())
            continue;
        owned << appName(a.toObject());
        const QJsonArray days = walk.page(a[QLatin1String("id")].toInteger())[QLatin1String("app_store")][QLatin1String("series")].toArray();
        for (const auto &[mine, theirs] : metrics)
            apps[QString::fromLatin1(mine)] += seriesSum(days, QString::fromLatin1(theirs), from, to);
    }
    for (const auto &[mine, theirs] : metrics) {
        const QString key = QString::fromLatin1(mine);
        const double sum = seriesSum(series, key, from, to);
        if (sum != apps.value(key))
            out << QStringLiteral("dashboard portfolio %1 from %2 to %3: %4, the owned apps' pages (%5) %6")
                       .arg(key, from, to).arg(sum, 0, 'f', 0).arg(owned.join(QStringLiteral(", "))).arg(apps.value(key), 0, 'f', 0);
    }
    // Its conversion, downloads over page views, over the same apps on both sides: the downloads
    // of the days an app reports its page views (sent beside them as "page_view_downloads" when
    // they are not all the downloads).
    double viewDownloads = 0;
    for (const QJsonValue &a : walk.trackedApps())
        if (a[QLatin1String("owned")].toBool())
            for (const QJsonValue &p : walk.page(a[QLatin1String("id")].toInteger())[QLatin1String("app_store")][QLatin1String("series")].toArray())
                if (p[QLatin1String("date")].toString() >= from && p[QLatin1String("date")].toString() <= to && p[QLatin1String("product_page_views")].isDouble())
                    viewDownloads += p[QLatin1String("downloads")].toDouble();
    bool beside = false;
    for (const QJsonValue &p : series)
        beside |= p.toObject().contains(QStringLiteral("page_view_downloads"));
    const double views = seriesSum(series, QStringLiteral("page_views"), from, to);
    const double downloads = seriesSum(series, beside ? QStringLiteral("page_view_downloads") : QStringLiteral("downloads"), from, to);
    if (apps.value(QStringLiteral("page_views")) > 0 && (views != apps.value(QStringLiteral("page_views")) || downloads != viewDownloads))
        out << QStringLiteral("dashboard portfolio conversion: %1 downloads over %2 page views, the owned apps' %3 over %4")
                   .arg(downloads).arg(views).arg(viewDownloads).arg(apps.value(QStringLiteral("page_views")));
    // Its counts are its apps' counts, and an app's counts are its keywords' ranks.
    QHash<qint64, QJsonObject> listed;
    for (const QJsonValue &a : walk.trackedApps())
        listed.insert(a[QLatin1String("id")].toInteger(), a.toObject());
    double top10 = 0, top50 = 0, keywords = 0;
    for (const QJsonValue &a : dashboard[QLatin1String("apps")].toArray()) {
        top10 += a[QLatin1String("in_top10")].toDouble();
        top50 += a[QLatin1String("in_top50")].toDouble();
        keywords += a[QLatin1String("keywords_count")].toDouble();
        int pageTop10 = 0, pageTop50 = 0;
        const QJsonArray rows = walk.page(a[QLatin1String("id")].toInteger())[QLatin1String("keywords")].toArray();
        for (const QJsonValue &k : rows) {
            const auto p = positionOf(k[QLatin1String("current")]);
            pageTop10 += p && *p <= 10;
            pageTop50 += p && *p <= 50;
        }
        for (const auto &[key, value] : {std::pair{"in_top10", pageTop10}, std::pair{"in_top50", pageTop50}, std::pair{"keywords_count", int(rows.size())}})
            for (const auto &[route, row] : {std::pair{QStringLiteral("dashboard"), a.toObject()},
                                             std::pair{QStringLiteral("apps"), listed.value(a[QLatin1String("id")].toInteger())}})
                if (row[QLatin1String(key)].toInt() != value)
                    out << QStringLiteral("%1 %2: %3 %4, its page's keywords %5").arg(appName(a.toObject()), route, QLatin1String(key)).arg(row[QLatin1String(key)].toInt()).arg(value);
    }
    for (const auto &[key, sum] : {std::pair{"in_top10", top10}, std::pair{"in_top50", top50}, std::pair{"keywords", keywords}})
        if (portfolio[QLatin1String(key)].toDouble() != sum)
            out << QStringLiteral("dashboard portfolio %1: %2, its apps' %3").arg(QLatin1String(key)).arg(portfolio[QLatin1String(key)].toDouble()).arg(sum);
    // The inbox's unread count is its inboxes'.
    double unread = 0;
    for (const QJsonValue &i : walk.get(QStringLiteral("inbox/inboxes"))[QLatin1String("inboxes")].toArray())
        unread += i[QLatin1String("unread_count")].toDouble();
    if (walk.get(QStringLiteral("inbox/unread-count"))[QLatin1String("unread")].toDouble() != unread)
        out << QStringLiteral("inbox/unread-count: %1, its inboxes' %2").arg(walk.get(QStringLiteral("inbox/unread-count"))[QLatin1String("unread")].toDouble()).arg(unread);
    return out;
}

} // namespace route_relations

#include "RouteRelationsAnalytics.h"

namespace route_relations {

Violations everyRouteAnswers(RouteWalk &walk)
{
    Violations out;
    for (const QString &f : walk.failures())
        if (!f.endsWith(QLatin1String(" 404")) && !f.endsWith(QLatin1String(" 409")))
            out << f;
    return out;
}

// The analytics home offers each app once in an answer: no tracked app both on a page of
// `available` and in `recent`, none listed twice, and none that already has analytics (by name:
// an app's name is one on every route).
Violations theHomeOffersAnAppOnce(RouteWalk &walk)
{
    Violations out;
    QSet<QString> withAnalytics;
    for (const QJsonValue &a : walk.analyticsApps())
        withAnalytics.insert(a[QLatin1String("name")].toString());
    int pages = 0;
    for (qint64 offset = 0; pages < 10; ++pages) {
        const QString path = offset == 0 ? QStringLiteral("analytics/apps") : QStringLiteral("analytics/apps?offset=%1").arg(offset);
        const QJsonObject home = walk.get(path);
        QHash<qint64, QString> offered;  // by tracked app, the list that offered it first
        for (const char *list : {"available", "recent"})
            for (const QJsonValue &a : home[QLatin1String(list)].toArray()) {
                const qint64 id = a[QLatin1String("tracked_app_id")].toInteger();
                const QString where = QStringLiteral("%1 %2").arg(path, QLatin1String(list));
                if (offered.contains(id))
                    out << QStringLiteral("%1 (%2) is offered in %3 and again in %4").arg(a[QLatin1String("name")].toString()).arg(id).arg(offered.value(id), where);
                else
                    offered.insert(id, where);
                if (withAnalytics.contains(a[QLatin1String("name")].toString()))
                    out << QStringLiteral("%1 (%2) has analytics and is offered in %3").arg(a[QLatin1String("name")].toString()).arg(id).arg(where);
            }
        if (!home[QLatin1String("available_next_offset")].isDouble())
            break;
        offset = home[QLatin1String("available_next_offset")].toInteger();
    }
    if (pages == 0)
        out << QStringLiteral("the analytics home has a single page of available apps: nothing to page through");
    return out;
}

// A row of the table: the relation, and the fault it still finds where one is known (the row
// is then an expected failure until the fault is fixed).
struct RelationRow {
    const char *name;
    std::function<Violations(RouteWalk &)> check;
    const char *knownFault = nullptr;
};

const QList<RelationRow> &relations()
{
    static const QList<RelationRow> table{
        {"every route answers", everyRouteAnswers},
        {"one position per app, term and storefront", [](RouteWalk &walk) { return positionsOfApps(walk, true); }},
        {"an app no ranking lists holds no position", [](RouteWalk &walk) { return positionsOfApps(walk, false); }},
        {"every app the demo shows is ranked", everyDemoAppIsRanked},
        {"ranking keywords hold every ranked term", rankingKeywordsHoldEveryRankedTerm},
        {"a keyword has one set of figures", aKeywordHasOneSetOfFigures},
        {"the listing mark is the live listing", listingMarkIsTheLiveListing},
        {"opportunity scores follow demand and difficulty", opportunityScoresFollowDemandAndDifficulty},
        {"opportunities name ranking competitors", [](RouteWalk &walk) { return opportunitiesOfApps(walk, true); }},
        {"opportunities of competitors no ranking lists", [](RouteWalk &walk) { return opportunitiesOfApps(walk, false); }},
        {"a portfolio is the sum of its apps", portfolioIsTheSumOfItsApps},
        {"a windowed count is at most the count over all", windowedCountsAtMostAll},
        {"a later stage is at most an earlier one", laterStagesAtMostEarlier},
        {"a rate lies in [0, 1]", ratesWithinUnit},
        {"Live holds what Users saw", liveHoldsWhatUsersSaw},
        {"a sparkline ends at its headline", sparklinesEndAtTheirHeadline},
        {"Setup's steps are the funnel's", setupStepsAreTheFunnels},
        {"the home's figures are the reports'", homeFiguresAreTheReports},
        {"the account's own apps are one set", ownAppsAreOneSet},
        {"the analytics home offers an app once", theHomeOffersAnAppOnce},
        {"an install's platform is its app's", anInstallsPlatformIsItsApps},
    };
    return table;
}

} // namespace route_relations

class RouteRelationsTest : public QObject {
    Q_OBJECT
    testsupport::RouteWalks m_walks;

    // The walk saw the demo: its store apps and its analytics apps, each with installs.
    static bool sawTheDemo(testsupport::RouteWalk &walk)
    {
        int owned = 0, withInstalls = 0;
        for (const QJsonValue &a : walk.trackedApps())
            owned += a[QLatin1String("owned")].toBool();
        for (const QJsonValue &a : walk.analyticsApps())
            withInstalls += a[QLatin1String("summary")][QLatin1String("count")].toDouble() > 0;
        // The demo's own apps: Habit Forge and Penny Budget on the App Store, Trail Notes and Night
        // Sky on Google Play, the seven it sends analytics from and the two of its feedback inboxes.
        return owned == 13 && walk.trackedApps().size() > 30 && withInstalls >= 5;
    }

private slots:
    void cleanupTestCase() { m_walks.reset(); }

    void relationHolds_data() { testsupport::addRelationRowsOf(route_relations::relations()); }
    void relationHolds()
    {
        QFETCH(int, relation);
        QFETCH(bool, realToday);
        testsupport::RouteWalk &walk = m_walks.of(realToday);
        QVERIFY(sawTheDemo(walk));
        const route_relations::RelationRow &row = route_relations::relations()[relation];
        const QStringList violations = row.check(walk);
        const QByteArray failure = testsupport::reportViolations(violations);
        if (row.knownFault)
            QEXPECT_FAIL("", row.knownFault, Continue);
        QVERIFY2(violations.isEmpty(), failure.constData());
    }
};

QTEST_GUILESS_MAIN(RouteRelationsTest)
#include "tst_route_relations.moc"
