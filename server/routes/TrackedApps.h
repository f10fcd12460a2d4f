#pragma once
// What the tracked-apps routes share with the app detail routes: the schema, the lookups of the
// user's tracked apps and keywords, and the made-up ranks.
#include "core/Api.h"

#include <QDate>
#include <QList>
#include <optional>

namespace standin {
void ensureTrackedAppsSchema(Api &api);
// The user's tracked app; nothing for an unknown app or another account's.
std::optional<Row> trackedApp(Api &api, qint64 userId, qint64 appId);
QList<Row> trackedKeywords(Api &api, qint64 appId);
// The app's rank for the keyword in the storefront on the day; nothing when it does not rank.
std::optional<int> rankOn(qint64 appId, const QString &term, const QString &country, const QDate &day);
QString dayText(const QDate &day);
} // namespace standin
