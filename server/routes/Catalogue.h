#pragma once
// The stand-in server's one catalogue of store apps: the ranking of apps for a term in one
// storefront of one store, shared by the competitors pages and the research results, so both show
// the same apps and every icon_url points at the app's icon on this server (routes/StoreIcons.h).
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace standin {
class Api;

// How many apps rank for the (lower-cased, trimmed) term in the storefront and store.
int rankedAppCount(const QString &norm, const QString &country, const QString &platform);
// The ranked apps from rank `offset` (0 = first), at most `count` of them and never past the end
// of the ranking, as wire objects.
QJsonArray rankedApps(Api &api, const QString &norm, const QString &country, const QString &platform, int offset,
                      int count);
// The catalogue app with that store id in the store, as a wire object; nothing when the catalogue
// has no such app.
std::optional<QJsonObject> catalogueApp(Api &api, const QString &platform, const QString &storeId, const QString &country);
// The storefronts the service offers: [{"code", "name"}].
QJsonArray serviceStorefronts();
bool isServiceStorefront(const QString &code);
} // namespace standin
