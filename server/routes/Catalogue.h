#pragma once
// The stand-in server's one catalogue of store apps: the ranking of apps for a term in one
// storefront of one store, shared by the competitors pages and the research results, so both show
// the same apps and every icon_url points at the app's icon on this server (routes/StoreIcons.h).
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace standin {
class Api;

// How many apps rank for the (lower-cased, trimmed) term in the storefront and store on the day
// (storeToday, routes/StoreDay.h, when not given).
int rankedAppCount(Api &api, const QString &norm, const QString &country, const QString &platform, const QDate &day = QDate());
// The ranked apps from rank `offset` (0 = first), at most `count` of them and never past the end
// of the ranking, as wire objects, on the day (storeToday when not given).
QJsonArray rankedApps(Api &api, const QString &norm, const QString &country, const QString &platform, int offset,
                      int count, const QDate &day = QDate());
// The store search for a (lower-cased, trimmed) query in the storefront and store, as wire objects,
// at most `count` of them: the apps whose name holds every word of it, then the ranking of the
// query as a term (rankedApps), each app once.
QJsonArray storeSearchApps(Api &api, const QString &norm, const QString &country, const QString &platform, int count);
// The position (1 = first) of the store app with that store id for the term in the storefront on
// the day; nothing when it does not rank. Every position the server shows comes from here (the
// rankings above, a tracked app's keywords and ranking keywords, reverse lookup, the dashboard's
// moves, the keyword history and the optimizer), so an app holds one position wherever it
// appears. A catalogue app's position is its place in the one ranking the rankings above list
// (each app placed once). The catalogue holds every app the stand-in shows (its generated apps, the
// demo's tracked apps, their competitors, the analytics apps and the filler apps); an app it does
// not list ranks nowhere, as no ranking lists it.
std::optional<int> storeRank(const QString &platform, const QString &storeId, const QString &term, const QString &country,
                             const QDate &day);
// The catalogue app with that store id in the store, as a wire object; nothing when the catalogue
// has no such app.
std::optional<QJsonObject> catalogueApp(Api &api, const QString &platform, const QString &storeId, const QString &country);
// The Apple store ("ios" or "mac") whose catalogue lists an app of that id: the Apple stores share
// one id space, so an id the catalogue lists is an app of one of them; nothing for an id it does
// not list.
std::optional<QString> catalogueAppleStore(const QString &storeId);
// The store app with that store id in the store as a wire object, the same wherever the id
// appears: the catalogue's app, or for an id the catalogue does not list an app made up from the
// id alone.
QJsonObject storeApp(Api &api, const QString &platform, const QString &storeId, const QString &country);
// The keywords a catalogue app's listing is about, its field: a named app of the demo's those it
// is known for (in the order its account tracks them), a competitor of its apps those it holds a
// rank of its own for; none for an app the catalogue does not list. With its genre they make the
// rankings: a term's ranking lists first the apps whose field and genre hold every word of the
// term, then those whose field holds the words qualifying its last one, and no other app
// (catalogueRankTier, routes/CatalogueApps.h).
QStringList knownKeywords(const QString &platform, const QString &storeId);
// The catalogue app's genre as its store names it; nothing for an app the catalogue does not list.
std::optional<QString> catalogueGenre(const QString &platform, const QString &storeId);
} // namespace standin
