#pragma once
// What the made-up senders write about, app by app: the first message; the developer's answer; the
// sender's reply to that answer ("%1" the app version the conversation came from); and the sender's second
// message when nobody answered. The two demo apps each have their own; any other app the general
// ones.
#include <QString>

#include <utility>

namespace standin {

struct FeedbackTopic {
    const char *opener;
    const char *answer;
    const char *reply;
    const char *nudge;
};

// The topics of an app's made-up conversations, and how many there are.
std::pair<const FeedbackTopic *, int> feedbackTopicsOf(const QString &appName);

} // namespace standin
