// The apps ranking for a keyword in one storefront of one store, page by page
// (GET keywords/competitors), and the images under "/icons/": the apps' icons their icon_url points
// at and the listings' made-up screenshots.
//
// The ranking is made up but stable: a fixed catalogue (generated apps and the apps the stand-in
// shows under names of their own) walked in an order drawn from the term, the country and the
// store. Pages hold 30 apps; "offset" says how many came before.
#include "core/Api.h"
#include "routes/Catalogue.h"
#include "routes/CatalogueApps.h"
#include "routes/RequestChecks.h"
#include "routes/Routes.h"
#include "routes/StoreDay.h"
#include "routes/TrackedApps.h"
#include "routes/StoreIcons.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace standin {

namespace {

constexpr int kPageSize = 30;

// The catalogue: the generated apps first, then the apps the stand-in shows under names of their
// own (kKnownStoreApps), then an empty place; a store's ranking walks the places its apps hold.
constexpr int kGeneratedApps = 97;
constexpr int kCatalogueSize = 131;  // prime, so every stride walks the whole catalogue
constexpr qint64 kFirstItunesId = 1500000000;
constexpr qint64 kItunesIdStep = 7919;
// The Apple stores share one id space: a generated app of the Mac App Store has an id of its own,
// apart from the App Store's, so no id names an app of both.
constexpr qint64 kFirstMacId = 1600000000;

// The apps of the catalogue that the demo account tracks (routes/AppDetail.cpp): they keep their
// store ids here, so research, the competitors pages, a store search and reverse lookup show them
// under their own names, ratings and icons. The Apple stores share one id space. For the keywords
// each is known for (the ones the demo tracks for it) it holds a rank of its own, mostly on the
// first pages; for any other keyword it takes its place in the ranking as every catalogue app does.
struct NamedStoreApp {
    const char *platform;  // the one store it is an app of
    int index;
    const char *name;
    const char *packageName;  // Google Play only
    const char *keywords[8];  // the first null ends them
    const char *genre;        // as the App Store names it (catalogueGenres(), routes/CatalogueApps.h)
};
const NamedStoreApp kNamedStoreApps[] = {
    {"ios", 1, "Habit Forge", nullptr, {"habit tracker", "daily planner", "routine", "streaks", "goal tracker", "focus timer", "self care"}, "Productivity"},
    {"ios", 2, "Penny Budget", nullptr, {"budget app", "expense tracker", "money manager"}, "Finance"},
    {"mac", 3, "Focus Desk", nullptr, {"focus timer", "pomodoro", "menu bar"}, "Productivity"},
    {"android", 1, "Trail Notes", "com.quenmoor.trailnotes", {"hiking map", "trail log", "offline maps", "trail finder", "hiking log", "topo map", "gps tracker"}, "Travel"},
    {"android", 2, "Night Sky", "com.quenmoor.nightsky", {"star map", "astronomy", "constellations", "night sky", "planets"}, "Education"},
};

// The apps beyond the generated ones that the stand-in itself shows (knownCatalogueApps(),
// routes/CatalogueApps.h): the demo's analytics and feedback apps, the other apps it tracks beside
// them, and Habit Forge's tracked competitors. Each is an app of its one store, ranked as every
// catalogue app is, so research lists it wherever a route shows its position. Like the named apps,
// the competitors hold ranks of their own for the keywords they are known for (the terms of Habit
// Forge's field, where its page finds its opportunities), on every day.
struct KnownStoreApp {
    QString platform;
    QString storeId;
    QString name;
    QStringList keywords;
};

const QList<KnownStoreApp> &knownStoreApps()
{
    static const QList<KnownStoreApp> apps = [] {
        QList<KnownStoreApp> out;
        for (const KnownCatalogueApp &k : knownCatalogueApps())
            out.append({k.platform, k.storeId, k.entry.name, k.keywords});
        return out;
    }();
    return apps;
}

const KnownStoreApp *knownStoreApp(int index)
{
    const qsizetype at = qsizetype(index) - kGeneratedApps;
    return at >= 0 && at < knownStoreApps().size() ? &knownStoreApps().at(at) : nullptr;
}

bool isApple(const QString &platform)
{
    return platform != QLatin1String("android");
}

const NamedStoreApp *namedApp(int index, const QString &platform)
{
    for (const NamedStoreApp &n : kNamedStoreApps)
        if (n.index == index && platform == QLatin1String(n.platform))
            return &n;
    return nullptr;
}

// Whether the generated place is a named app of the other Apple store: its id is that app's, so the
// place holds no app in this one.
bool namedInOtherAppleStore(int index, const QString &platform)
{
    if (!isApple(platform))
        return false;
    for (const NamedStoreApp &n : kNamedStoreApps)
        if (n.index == index && isApple(QLatin1String(n.platform)) && platform != QLatin1String(n.platform))
            return true;
    return false;
}

// Whether the catalogue place belongs to an app of the store: every generated app is in every
// store but a named app's place, which is in its own store only, and a known app is in its own.
bool inStore(int index, const QString &platform)
{
    if (index < kGeneratedApps)
        return !namedInOtherAppleStore(index, platform);
    const KnownStoreApp *known = knownStoreApp(index);
    return known && known->platform == platform;
}

int storeAppCount(const QString &platform)
{
    int n = 0;
    for (int index = 0; index < kGeneratedApps; ++index)
        n += inStore(index, platform);
    for (const KnownStoreApp &k : knownStoreApps())
        n += k.platform == platform;
    return n;
}

// The store id of a generated (or named) app of an Apple store.
qint64 appleIdOf(int index, const QString &platform)
{
    const bool macRange = platform == QLatin1String("mac") && !namedApp(index, platform);
    return (macRange ? kFirstMacId : kFirstItunesId) + index * kItunesIdStep;
}

QString appName(int index)
{
    return generatedCatalogueApps().at(index).name;
}

// The app's seller: a studio named after the app's first word.
QString sellerName(int index)
{
    static const char *const kinds[] = {"Labs", "Apps", "Software", "Studio", "Inc.", "GmbH", "Ltd"};
    return appName(index).section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + QString::fromLatin1(kinds[index % int(std::size(kinds))]);
}

QString packageName(int index)
{
    if (const NamedStoreApp *n = namedApp(index, QStringLiteral("android")))
        return QString::fromLatin1(n->packageName);
    return cataloguePackageName(sellerName(index).section(QLatin1Char(' '), 0, 0), appName(index)) + QString::number(index);
}

// A known app of the catalogue as a wire object, its seller named after it as its page names it.
QJsonObject knownAppJson(Api &api, const KnownStoreApp &known, const QString &country)
{
    QJsonObject app{{QStringLiteral("name"), known.name},
                    {QStringLiteral("seller_name"), QString(known.name.section(QLatin1Char(' '), 0, 0) + QStringLiteral(" Labs"))},
                    {QStringLiteral("icon_url"), storeIconUrl(api, known.storeId, known.name)},
                    {QStringLiteral("store_id"), known.storeId},
                    {QStringLiteral("platform"), known.platform}};
    insertStoreRating(app, known.name, country, storeToday(api));
    if (known.platform == QLatin1String("android"))
        app.insert(QStringLiteral("installs"), qint64(stableInt({known.storeId, QStringLiteral("installs")}, 1, 500)) * 10000);
    else
        app.insert(QStringLiteral("itunes_id"), known.storeId.toLongLong());
    return app;
}

QJsonObject appJson(Api &api, int index, const QString &country, const QString &platform)
{
    if (const KnownStoreApp *known = knownStoreApp(index))
        return knownAppJson(api, *known, country);
    const NamedStoreApp *named = namedApp(index, platform);
    const QString name = named ? QString::fromLatin1(named->name) : appName(index);
    // A named app's seller reads as its page shows it.
    const QString seller = named ? name.section(QLatin1Char(' '), 0, 0) + QStringLiteral(" Labs") : sellerName(index);
    QJsonObject o{{QStringLiteral("name"), name},
                  {QStringLiteral("seller_name"), seller},
                  {QStringLiteral("platform"), platform}};
    // Its rating as its page and every other route give it.
    insertStoreRating(o, name, country, storeToday(api));
    QString storeId;
    if (platform == QLatin1String("android")) {
        storeId = packageName(index);
        o.insert(QStringLiteral("installs"), qint64(std::pow(10, stableInt({name, QStringLiteral("installs")}, 3, 9))));
    } else {
        const qint64 itunesId = appleIdOf(index, platform);
        o.insert(QStringLiteral("itunes_id"), itunesId);
        storeId = QString::number(itunesId);
    }
    o.insert(QStringLiteral("store_id"), storeId);
    o.insert(QStringLiteral("icon_url"), storeIconUrl(api, storeId, name));
    return o;
}

// How many apps rank for a term: Google Play shows one short list (30, at most 50); the App
// Stores list more.
int rankedCount(const QString &term, const QString &country, const QString &platform)
{
    // A term without a letter or digit finds nothing.
    if (!std::any_of(term.begin(), term.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return 0;
    if (platform == QLatin1String("android"))
        return stableInt({term, country, platform, QStringLiteral("count")}, 24, 50);
    return stableInt({term, country, platform, QStringLiteral("count")}, 12, 90);
}

// The rank an app holds by itself for a term on a day, keyed by its store: one keyword in five
// never ranks, unless `steady` (a competitor on the terms of its field, which it ranks for on
// every day); the others move around a base rank of their own, a slow swing over the weeks (a
// straight line between made-up points four weeks apart, so ranks climb and fall for a while) and
// a small daily wobble.
std::optional<int> ownRank(const QString &key, const QString &term, const QString &country, const QDate &day, bool steady)
{
    if (!steady && stableInt({key, term, country, QStringLiteral("ranked")}, 0, 9) < 2)
        return std::nullopt;
    constexpr qint64 kSwingDays = 28;
    // Bases lean towards the first pages, as for keywords chosen for an app: 1 to 80, a third
    // of them in the top 10.
    const int lean = stableInt({key, term, country, QStringLiteral("base")}, 0, 89);
    const int base = 1 + lean * lean / 100;
    const qint64 julian = day.toJulianDay();
    const qint64 knot = julian / kSwingDays;
    const int from = stableInt({key, term, country, u"swing", QString::number(knot)}, -14, 14);
    const int to = stableInt({key, term, country, u"swing", QString::number(knot + 1)}, -14, 14);
    const double along = double(julian - knot * kSwingDays) / double(kSwingDays);
    const int swing = int(std::lround(from + (to - from) * along));
    const int wobble = stableInt({key, term, country, dayText(day)}, -4, 4);
    return std::max(1, base + swing + wobble);
}

QString storeKeyOf(const QString &platform, const QString &storeId)
{
    return platform + QLatin1Char('|') + storeId;
}

QString catalogueStoreId(int index, const QString &platform)
{
    if (const KnownStoreApp *known = knownStoreApp(index))
        return known->storeId;
    return isApple(platform) ? QString::number(appleIdOf(index, platform)) : packageName(index);
}

// The keywords the catalogue app at `index` is known for in the store, where it holds a rank of
// its own; none for most apps.
QStringList keywordsAt(int index, const QString &platform)
{
    QStringList out;
    if (const KnownStoreApp *known = knownStoreApp(index))
        return known->platform == platform ? known->keywords : out;
    if (const NamedStoreApp *n = namedApp(index, platform))
        for (const char *k : n->keywords)
            if (k)
                out.append(QString::fromLatin1(k));
    return out;
}

// The catalogue app at `index` as its listing reads in the store: its name, genre and the field of
// keywords it is about (a named app's are the keywords it is known for).
CatalogueEntry entryAt(int index, const QString &platform)
{
    if (knownStoreApp(index))
        return knownCatalogueApps().at(index - kGeneratedApps).entry;
    if (const NamedStoreApp *n = namedApp(index, platform))
        return {QString::fromLatin1(n->name), catalogueGenreOf(QString::fromLatin1(n->genre)), keywordsAt(index, platform)};
    return generatedCatalogueApps().at(index);
}

// The words of the field (its keywords alone, and with its genre) of every catalogue place in the
// store, worked out once a store.
struct PlaceWords {
    QSet<QString> keywords;
    QSet<QString> withGenre;
};
const QList<PlaceWords> &fieldWordsOf(const QString &platform)
{
    static const auto build = [](const QString &store) {
        QList<PlaceWords> out;
        for (int index = 0; index < kCatalogueSize; ++index) {
            const bool listed = index < kGeneratedApps || knownStoreApp(index);
            const CatalogueEntry e = listed ? entryAt(index, store) : CatalogueEntry{};
            out.append(listed ? PlaceWords{catalogueFieldWords(e.field, -1), catalogueFieldWords(e.field, e.genre)} : PlaceWords{});
        }
        return out;
    };
    static const QList<PlaceWords> ios = build(QStringLiteral("ios"));
    static const QList<PlaceWords> mac = build(QStringLiteral("mac"));
    static const QList<PlaceWords> android = build(QStringLiteral("android"));
    return platform == QLatin1String("android") ? android : platform == QLatin1String("mac") ? mac : ios;
}

// The catalogue index of a store id in the store; nothing for an app the catalogue does not list.
std::optional<int> catalogueIndex(const QString &platform, const QString &storeId)
{
    for (qsizetype k = 0; k < knownStoreApps().size(); ++k)
        if (knownStoreApps().at(k).platform == platform && knownStoreApps().at(k).storeId == storeId)
            return kGeneratedApps + int(k);
    if (isApple(platform)) {
        bool ok = false;
        const qint64 id = storeId.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        for (const qint64 first : {kFirstItunesId, kFirstMacId}) {
            if (id < first || (id - first) % kItunesIdStep != 0)
                continue;
            const qint64 index = (id - first) / kItunesIdStep;
            if (index < kGeneratedApps && inStore(int(index), platform) && appleIdOf(int(index), platform) == id)
                return int(index);
        }
        return std::nullopt;
    }
    for (int index = 0; index < kGeneratedApps; ++index)
        if (packageName(index) == storeId)
            return index;
    return std::nullopt;
}

// The places in a ranking (rank 0 = first) of the apps known for the term (the named apps and the
// known apps with keywords) and its length. Such an app takes the rank it holds by itself (the
// next free one when another holds it) within the places the other apps can fill; the ranking is
// long enough to hold every one of them in it. One that holds no rank of its own stays out of the
// ranking: it fills no place among the other apps.
struct Anchors {
    QMap<int, int> placed;  // rank -> catalogue index
    QList<int> absent;      // catalogue indexes
    int total = 0;
    bool takesPart(int index) const
    {
        return !absent.contains(index) && std::find(placed.cbegin(), placed.cend(), index) == placed.cend();
    }
};

Anchors anchorsOf(const QString &norm, const QString &country, const QString &platform, const QDate &day)
{
    Anchors a;
    a.total = rankedCount(norm, country, platform);
    if (a.total == 0)
        return a;
    // The apps of the store known for some keywords: the named apps and the known apps with keywords.
    QList<int> anchored;
    for (const NamedStoreApp &n : kNamedStoreApps)
        if (platform == QLatin1String(n.platform))
            anchored.append(n.index);
    for (qsizetype k = 0; k < knownStoreApps().size(); ++k)
        if (knownStoreApps().at(k).platform == platform && !knownStoreApps().at(k).keywords.isEmpty())
            anchored.append(kGeneratedApps + int(k));
    // Beyond these the other apps could not fill every place before an anchored app's.
    const int places = storeAppCount(platform) - int(anchored.size());
    for (const int index : std::as_const(anchored)) {
        if (!keywordsAt(index, platform).contains(norm))
            continue;
        // A known app keeps its place on the terms of its field: past the ranking's end it holds
        // the last place. For a named app a rank beyond the end is none: near the end it enters
        // and leaves the ranking.
        const bool steady = index >= kGeneratedApps;
        std::optional<int> own = ownRank(storeKeyOf(platform, catalogueStoreId(index, platform)), norm, country, day, steady);
        if (own && steady)
            own = std::min(*own, rankedCount(norm, country, platform));
        if (!own || *own > rankedCount(norm, country, platform)) {
            a.absent.append(index);
            continue;
        }
        int rank = *own - 1;
        while (a.placed.contains(rank))
            ++rank;
        if (rank >= places) {
            a.absent.append(index);
            continue;
        }
        a.placed.insert(rank, index);
        a.total = std::max(a.total, rank + 1);
    }
    return a;
}

// A well-spread number drawn from a seed and two numbers (splitmix64), for the day-to-day moves of
// a ranking: worked out for every app of the catalogue, so no text is hashed.
quint64 mixed(quint64 seed, qint64 a, qint64 b)
{
    quint64 z = seed + 0x9e3779b97f4a7c15ull * quint64(a + 1) + 0xbf58476d1ce4e5b9ull * quint64(b + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The catalogue indexes of a ranking, first rank first, at most `limit` of them: the named apps
// at their places, the other apps filling the rest. Those stand in an order drawn from the term,
// the country and the store, each moving a few places around its own: a slow swing over the
// weeks (a straight line between made-up points four weeks apart) and a small daily wobble, so
// the apps near the end of the ranking enter and leave it.
QList<int> workOutRankingOf(const QString &norm, const QString &country, const QString &platform, const QDate &day, int limit);

// The ranking of a term in a storefront on a day, worked out once (the routes of a page ask
// the same rankings over and over) and kept for a while.
QList<int> rankingOf(const QString &norm, const QString &country, const QString &platform, const QDate &day,
                     int limit = kCatalogueSize)
{
    static std::mutex lock;
    static QHash<QString, QList<int>> kept;
    const QString key = norm + QLatin1Char('\n') + country + QLatin1Char('\n') + platform + QLatin1Char('\n') + QString::number(day.toJulianDay());
    QList<int> whole;
    {
        const std::lock_guard guard(lock);
        if (const auto it = kept.constFind(key); it != kept.constEnd())
            whole = *it;
    }
    if (whole.isEmpty()) {
        whole = workOutRankingOf(norm, country, platform, day, kCatalogueSize);
        const std::lock_guard guard(lock);
        if (kept.size() >= 20000)
            kept.clear();
        kept.insert(key, whole);
    }
    return limit < whole.size() ? whole.first(std::max(0, limit)) : whole;
}

QList<int> workOutRankingOf(const QString &norm, const QString &country, const QString &platform, const QDate &day, int limit)
{
    const Anchors a = anchorsOf(norm, country, platform, day);
    const int start = stableInt({norm, country, platform, QStringLiteral("start")}, 0, kCatalogueSize - 1);
    const int stride = stableInt({norm, platform, QStringLiteral("stride")}, 1, kCatalogueSize - 1);
    const quint64 seed = stableHash({norm, country, platform, QStringLiteral("moves")});
    constexpr qint64 kSwingDays = 28;
    constexpr int kSpacing = 4;  // a place in the order is worth this much of a move
    const qint64 julian = day.toJulianDay();
    const qint64 knot = julian / kSwingDays;
    const double along = double(julian - knot * kSwingDays) / double(kSwingDays);
    struct Standing {
        double score;
        int walk;
        int index;
    };
    // The apps whose field and genre hold every word of the term come first, then those whose
    // keywords hold the words that qualify its last one; no other app ranks: a store ranks what a
    // listing is about (catalogueRankTier).
    const QStringList words = catalogueTermWords(norm);
    const QList<PlaceWords> &fieldWords = fieldWordsOf(platform);
    constexpr double kTierSpan = 100000;
    QList<Standing> others;
    others.reserve(kCatalogueSize);
    for (int walk = 0; walk < kCatalogueSize; ++walk) {
        const int index = (start + walk * stride) % kCatalogueSize;
        if (!inStore(index, platform) || !a.takesPart(index))
            continue;
        const std::optional<int> tier = catalogueRankTier(words, fieldWords.at(index).keywords, fieldWords.at(index).withGenre);
        if (!tier)
            continue;
        const int from = int(mixed(seed, index, knot) % 25) - 12;
        const int to = int(mixed(seed, index, knot + 1) % 25) - 12;
        const int wobble = int(mixed(seed ^ 0x5bd1e995ull, index, julian) % 5) - 2;
        // Each app's place in the order is among the apps about the term, so neighbours stand a
        // few moves apart and trade places now and then.
        const int place = int(others.size());
        others.append({*tier * kTierSpan + place * kSpacing + from + (to - from) * along + wobble, walk, index});
    }
    std::sort(others.begin(), others.end(),
              [](const Standing &x, const Standing &y) { return x.score != y.score ? x.score < y.score : x.walk < y.walk; });
    // Where fewer apps are about the term than the ranking would hold, it is as long as they are:
    // the places of the apps known for it close up behind the others.
    QList<int> ranking;
    ranking.reserve(std::min(a.total, limit));
    qsizetype next = 0;
    for (int rank = 0; rank < a.total && ranking.size() < limit; ++rank) {
        if (const auto it = a.placed.constFind(rank); it != a.placed.constEnd())
            ranking.append(*it);
        else if (next < others.size())
            ranking.append(others.at(next++).index);
    }
    return ranking;
}

QDate rankingDay(Api &api, const QDate &day)
{
    return day.isValid() ? day : storeToday(api);
}

QJsonObject competitorsFieldError(const char *field, const char *message)
{
    return QJsonObject{{QString::fromLatin1(field), QJsonArray{QString::fromLatin1(message)}}};
}

// An app's icon (a PNG tile with its initial, routes/StoreIcons.cpp), or a made-up screenshot of
// a listing: a simple square with a letter on a colour of its own.
Reply iconImage(const QString &file)
{
    if (file.endsWith(QLatin1String(".png"))) {
        const std::optional<QByteArray> png = storeIconPng(file);
        if (!png)
            return Reply::error(404, QStringLiteral("Not found."));
        Reply r;
        r.body = *png;
        r.contentType = "image/png";
        r.withHeader("Cache-Control", "public, max-age=86400");
        return r;
    }
    static const QRegularExpression valid(QStringLiteral("\\A([A-Za-z0-9._-]{1,120})\\.svg\\z"));
    const auto m = valid.match(file);
    if (!m.hasMatch())
        return Reply::error(404, QStringLiteral("Not found."));
    const QString id = m.captured(1);
    const int hue = stableInt({id, QStringLiteral("hue")}, 0, 359);
    const int hue2 = (hue + 40) % 360;
    const QString letter = QString(QChar(QLatin1Char("ABCDEFGHJKLMNPRSTUVWZ"[stableInt({id}, 0, 20)])));
    const QString svg = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">"
        "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
        "<stop offset=\"0\" stop-color=\"hsl(%1,70%,58%)\"/><stop offset=\"1\" stop-color=\"hsl(%2,65%,42%)\"/>"
        "</linearGradient></defs><rect width=\"128\" height=\"128\" fill=\"url(#g)\"/>%3</svg>")
                            .arg(hue)
                            .arg(hue2)
                            .arg(storeIconLetterSvg(letter.at(0), 64, 40, 44, QStringLiteral("#ffffff")));
    Reply r;
    r.body = svg.toUtf8();
    r.contentType = "image/svg+xml";
    r.withHeader("Cache-Control", "public, max-age=86400");
    return r;
}

} // namespace

int rankedAppCount(Api &api, const QString &norm, const QString &country, const QString &platform, const QDate &day)
{
    return int(rankingOf(norm, country, platform, rankingDay(api, day)).size());
}

QJsonArray rankedApps(Api &api, const QString &norm, const QString &country, const QString &platform, int offset,
                      int count, const QDate &day)
{
    const QList<int> ranking = rankingOf(norm, country, platform, rankingDay(api, day), std::max(0, offset) + std::max(0, count));
    QJsonArray apps;
    const qsizetype end = std::min<qsizetype>(ranking.size(), qsizetype(std::max(0, offset)) + std::max(0, count));
    for (qsizetype rank = std::max(0, offset); rank < end; ++rank)
        apps.append(appJson(api, ranking.at(rank), country, platform));
    return apps;
}

QJsonArray storeSearchApps(Api &api, const QString &norm, const QString &country, const QString &platform, int count)
{
    const QDate day = storeToday(api);
    const QStringList words = catalogueTermWords(norm);
    QList<int> found;
    // The apps whose name holds every word of the query, in catalogue order.
    for (int index = 0; !words.isEmpty() && index < kCatalogueSize && found.size() < count; ++index) {
        if ((index >= kGeneratedApps && !knownStoreApp(index)) || !inStore(index, platform))
            continue;
        const QStringList nameWords = catalogueTermWords(entryAt(index, platform).name);
        if (std::all_of(words.cbegin(), words.cend(), [&](const QString &w) { return nameWords.contains(w); }))
            found.append(index);
    }
    for (const int index : rankingOf(norm, country, platform, day, count + int(found.size())))
        if (found.size() < count && !found.contains(index))
            found.append(index);
    QJsonArray apps;
    for (const int index : std::as_const(found))
        apps.append(appJson(api, index, country, platform));
    return apps;
}

std::optional<int> storeRank(const QString &platformText, const QString &storeId, const QString &term, const QString &country,
                             const QDate &day)
{
    const QString platform = (platformText == QLatin1String("android") || platformText == QLatin1String("mac")) ? platformText
                                                                                                               : QStringLiteral("ios");
    const QString norm = term.toLower().trimmed();
    // An app the catalogue does not list (one tracked by an id of the user's) ranks nowhere: no
    // ranking of research lists it.
    const std::optional<int> index = catalogueIndex(platform, storeId);
    if (!index)
        return std::nullopt;
    // A catalogue app's position is its place in the one ranking the competitors pages list.
    const QList<int> ranking = rankingOf(norm, country, platform, day);
    const qsizetype at = ranking.indexOf(*index);
    return at < 0 ? std::nullopt : std::optional<int>(int(at) + 1);
}

QStringList knownKeywords(const QString &platform, const QString &storeId)
{
    const std::optional<int> index = catalogueIndex(platform, storeId);
    return index ? entryAt(*index, platform).field : QStringList();
}

std::optional<QString> catalogueGenre(const QString &platform, const QString &storeId)
{
    const std::optional<int> index = catalogueIndex(platform, storeId);
    const int genre = index ? entryAt(*index, platform).genre : -1;
    if (genre < 0 || genre >= catalogueGenres().size())
        return std::nullopt;
    const CatalogueGenre &g = catalogueGenres().at(genre);
    return QString::fromUtf8(platform == QLatin1String("android") ? g.play : g.apple);
}

std::optional<QString> catalogueAppleStore(const QString &storeId)
{
    for (const QString &store : {QStringLiteral("ios"), QStringLiteral("mac")})
        if (catalogueIndex(store, storeId))
            return store;
    return std::nullopt;
}

std::optional<QJsonObject> catalogueApp(Api &api, const QString &platform, const QString &storeId, const QString &country)
{
    const std::optional<int> index = catalogueIndex(platform, storeId);
    if (!index)
        return std::nullopt;
    return appJson(api, *index, country, platform);
}

QJsonObject storeApp(Api &api, const QString &platformText, const QString &storeId, const QString &country)
{
    const QString platform = (platformText == QLatin1String("android") || platformText == QLatin1String("mac")) ? platformText
                                                                                                               : QStringLiteral("ios");
    if (const std::optional<int> index = catalogueIndex(platform, storeId))
        return appJson(api, *index, country, platform);
    // An app the catalogue does not list is known by the name it was first tracked under, as its
    // page shows it (the demo's analytics apps); else by its id. The Apple stores share one id
    // space: an id's App Store and Mac App Store listings are one app's.
    QString name = QStringLiteral("App ") + storeId.right(6);
    QString seller = QStringLiteral("Studio ") + QString::number(stableInt({storeId}, 1, 99));
    ensureTrackedAppsSchema(api);
    const QString sameApp = platform == QLatin1String("android") ? QStringLiteral("platform = 'android'") : QStringLiteral("platform IN ('ios', 'mac')");
    if (const auto tracked = api.db().one(QStringLiteral("SELECT name, seller_name FROM tracked_apps WHERE %1 AND store_id = ?"
                                                         " AND name <> '' ORDER BY id LIMIT 1").arg(sameApp),
                                          {storeId})) {
        name = tracked->value(QStringLiteral("name")).toString();
        const QString trackedSeller = tracked->value(QStringLiteral("seller_name")).toString();
        seller = trackedSeller.isEmpty() ? name.section(QLatin1Char(' '), 0, 0) + QStringLiteral(" Labs") : trackedSeller;
    }
    QJsonObject app{{QStringLiteral("name"), name},
                    {QStringLiteral("seller_name"), seller},
                    {QStringLiteral("icon_url"), storeIconUrl(api, storeId, name)},
                    {QStringLiteral("store_id"), storeId},
                    {QStringLiteral("platform"), platform}};
    insertStoreRating(app, name, country, storeToday(api));
    bool numeric = false;
    const qint64 itunes = storeId.toLongLong(&numeric);
    if (numeric && platform != QLatin1String("android"))
        app.insert(QStringLiteral("itunes_id"), itunes);
    if (platform == QLatin1String("android"))
        app.insert(QStringLiteral("installs"), qint64(stableInt({storeId, QStringLiteral("installs")}, 1, 500)) * 10000);
    return app;
}

void registerCompetitorRoutes(Api &api)
{
    Api *a = &api;
    api.get(QStringLiteral("keywords/competitors"), [a](const Call &call) {
        const QString term = call.query("term").value_or(QString()).trimmed();
        if (term.isEmpty())
            return Reply::validation(competitorsFieldError("term", "The term field is required."), QStringLiteral("The term field is required."));
        const Checked<StoreQuery> store = askedStoreQuery(a->db(), call, QString());
        if (!store)
            return store.refusal();
        if (store->country.isEmpty())
            return fieldRefusal(QStringLiteral("country"), QStringLiteral("The country field is required."));
        const Checked<qint64> from = askedQueryNumber(call, "offset", Asked::offset, 0);
        if (!from)
            return from.refusal();
        const QString &country = store->country;
        const QString &platform = store->platform;
        const int offset = int(*from);

        const QString norm = term.toLower();
        const int total = rankedAppCount(*a, norm, country, platform);
        const QJsonArray competitors = rankedApps(*a, norm, country, platform, offset, kPageSize);
        const int end = std::min(total, offset + kPageSize);
        return Reply::json(QJsonObject{{QStringLiteral("competitors"), competitors},
                                       {QStringLiteral("has_more"), end < total}});
    });
    api.page("GET", QStringLiteral("icons/:file"), [](const Call &call) { return iconImage(call.param(0)); });
}

} // namespace standin
