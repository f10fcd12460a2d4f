#pragma once
// What other areas of the stand-in read of a feedback inbox's setup: its publishable key (made on
// first use) and the key the last rotation replaced.
#include "core/Api.h"

#include <QString>

#include <optional>

namespace standin {

struct FeedbackInboxKeys {
    QString publicKey;
    std::optional<QString> previousKey;
    std::optional<QString> previousKeyExpiresAt;
};
// The keys of the user's inbox `inboxId` (an analytics app's id: the id of its feedback inbox).
// Makes the user's inbox row (named `appName`, for tracked app `trackedAppId`) when the id has
// none yet, so that the inbox's key rotation answers for it. Nothing when the id is another
// account's inbox: its keys are never read. Call with the handler lock held.
// The address of the icon of inbox `inboxId` (its app named `appName`), the same picture the
// setup page shows: its tracked app's store icon, else a tile of the inbox's own. Reads only, on
// `db` (any connection of the stand-in's database).
QString feedbackInboxIconUrl(Api &api, Db &db, qint64 inboxId, const QString &appName);
// The address of the store page of inbox `inboxId`'s app: its tracked app's, none for an inbox
// made by name alone. Reads only, on `db`.
std::optional<QString> feedbackInboxStoreUrl(Db &db, qint64 inboxId);

std::optional<FeedbackInboxKeys> feedbackInboxKeys(Api &api, qint64 userId, qint64 inboxId, const QString &appName, qint64 trackedAppId);

} // namespace standin
