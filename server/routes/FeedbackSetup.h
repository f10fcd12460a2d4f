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
// The keys of inbox `inboxId`; makes the user's inbox row (named `appName`) when it has none yet,
// so that the inbox's key rotation answers for it. Call with the handler lock held.
FeedbackInboxKeys feedbackInboxKeys(Api &api, qint64 userId, qint64 inboxId, const QString &appName);

} // namespace standin
