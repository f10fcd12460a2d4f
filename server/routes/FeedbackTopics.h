#pragma once
// What the made-up senders write about, app by app: the first message; the developer's answer; the
// sender's reply to that answer ("%1" the app version the conversation came from); the sender's second
// message when nobody answered; the category the sender files it under (a code of the inbox's
// category table: a report of something broken is a bug, a wish an idea, a how-to a question,
// thanks praise, a charge billing); and two other ways senders put the first message. The two demo
// apps each have their own; any other app the general ones.
#include <QString>

#include <utility>

namespace standin {

struct FeedbackTopic {
    const char *opener;
    const char *answer;
    const char *reply;
    const char *nudge;
    const char *category;
    const char *otherOpeners[2];
};

// The topics of an app's made-up conversations, and how many there are.
std::pair<const FeedbackTopic *, int> feedbackTopicsOf(const QString &appName);

} // namespace standin
