#pragma once
// What other areas of the stand-in read of a feedback inbox's setup: its publishable key (made
// with the inbox) and the key the last rotation replaced.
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
// Reads only. Nothing when the id is another account's inbox (its keys are never read) or has no
// inbox. Call with the handler lock held.
// The address of the icon of inbox `inboxId` (its app named `appName`), the same picture the
// setup page shows: its tracked app's store icon, else a tile of the inbox's own. Reads only, on
// `db` (any connection of the stand-in's database).
QString feedbackInboxIconUrl(Api &api, Db &db, qint64 inboxId, const QString &appName);
// The address of the store page of inbox `inboxId`'s app: its tracked app's, none for an inbox
// made by name alone. Reads only, on `db`.
std::optional<QString> feedbackInboxStoreUrl(Db &db, qint64 inboxId);

std::optional<FeedbackInboxKeys> feedbackInboxKeys(Api &api, qint64 userId, qint64 inboxId);
// Makes the feedback inbox of the user's analytics app `inboxId` (its id) for tracked app
// `trackedAppId` when the id has none yet: named and of the platform of the tracked app, with no
// conversation and no review request sent, so that the app key and the inbox's key rotation
// answer for it. Made where the analytics app is (and at start for older data), never by a read.
void ensureAnalyticsFeedbackInbox(Api &api, qint64 userId, qint64 inboxId, qint64 trackedAppId);
// Makes the setup of a new inbox, as the inboxes made elsewhere (the demo's) get it: every second
// one has a webhook the service turned off after five failures in a row.
void makeFeedbackInboxSetup(Api &api, qint64 inboxId);

} // namespace standin
