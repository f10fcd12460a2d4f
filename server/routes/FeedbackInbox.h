#pragma once
// The feedback inboxes of the stand-in: inboxes, conversations with messages and attachments,
// replies, review requests, spam and deletion, the unread count and the feedback prompt.
//
// These helpers touch the database without taking Api::lock(); outside a handler hold it.
#include <QString>

#include <optional>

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

// Feedback inboxes and analytics apps share one id space: an app's analytics id is the id of its
// feedback inbox, whose publishable key is the analytics app key. A new inbox never takes an id an
// analytics app holds, and a new analytics app's id is above every id both hold.

// Makes an inbox for the user with its made-up conversations (the days before now: an inbox that
// has been in use, as the demo's) and returns its id: `id` when given (the id of the user's
// analytics app of the same app), else the next free one. An inbox a user makes now has none.
qint64 createFeedbackInbox(Api &api, qint64 userId, const NewFeedbackInbox &inbox, std::optional<qint64> id = std::nullopt);
// Adds the made-up conversations of `inbox` to the existing inbox `inboxId`, as if its users had
// written over the days before now.
void seedFeedbackConversations(Api &api, qint64 inboxId, const NewFeedbackInbox &inbox);
// The demo account's two inboxes (Focus Timer, Pocket Notes) with their conversations, made once
// when the demo is seeded.
void seedDemoFeedbackInboxes(Api &api);

// The id of a new analytics app: above every id of both (and at least `floor`).
qint64 nextAppInboxId(Api &api, qint64 floor);

// The wording of a review request when the inbox's settings have none of their own: the setup
// page shows it as the default and a request sent without a custom text carries it.
QString feedbackDefaultReviewRequestMessage();

// Settings tests may set:
//   "feedback.link_ttl"  seconds an attachment link stays valid (default 900)
} // namespace standin
