#pragma once
// The feedback inboxes of the stand-in: inboxes, conversations with messages and attachments,
// replies, review requests, spam and deletion, the unread count and the feedback prompt.
//
// These helpers touch the database without taking Api::lock(); outside a handler hold it.
#include <QString>

namespace standin {

class Api;

struct NewFeedbackInbox {
    QString appName;
    QString platform = QStringLiteral("ios");       // the app's store platform
    QString mode = QStringLiteral("conversation");  // or "collect"
    int conversations = 90;                         // made-up conversations (two in three open)
    bool verified = true;
    bool accepting = true;
};

// Makes an inbox for the user with its made-up conversations and returns its id.
qint64 createFeedbackInbox(Api &api, qint64 userId, const NewFeedbackInbox &inbox);

// Settings tests may set:
//   "feedback.link_ttl"  seconds an attachment link stays valid (default 900)
} // namespace standin
