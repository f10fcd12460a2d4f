#pragma once
// What other routes read of the account's App Store Connect connection (settings/integrations).
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

namespace standin {
class Api;

// Whether the account has connected App Store Connect (a verified key is stored for it).
bool ascConnected(Api &api, qint64 userId);
// The refusal of an import of the account's own apps (apps/import-owned, apps/sync-owned) while it
// has not: the service reads and keeps its own apps through that connection.
inline constexpr const char *kImportNeedsConnection = "Connect App Store Connect with a read-only key first, then import your apps.";
// Connects the account to the stand-in's App Store Connect team as the web form would: a new
// Sales and Finance key of the team, with a vendor number (the demo account's connection).
void connectAscTeamKey(Api &api, qint64 userId, const QString &name);
// Stores one listing version of an app as apps/{id}/listing-versions does (replacing one of the
// same id): {"id", "version", "state", "created_at", "localizations": [{"locale", "keywords"}]}.
void storeListingVersion(Api &api, qint64 appId, const QJsonObject &version);

} // namespace standin
