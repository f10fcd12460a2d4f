#pragma once
// The filters of the conversation list, the query they turn into for GET "inbox/threads", and
// the response-cache keys of the feedback inbox.
#include "service/APIClient.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

enum class FeedbackStatusFilter { open, resolved, all };

namespace feedbackstatus {
QString rawValue(FeedbackStatusFilter status);
// Exactly the raw value (case and surrounding space count); nothing otherwise.
std::optional<FeedbackStatusFilter> fromRaw(const QString &text);
// "Open", "Resolved", "All".
QString title(FeedbackStatusFilter status);
const QList<FeedbackStatusFilter> &allCases();
} // namespace feedbackstatus

struct FeedbackFilters {
    std::optional<qint64> inbox;
    FeedbackStatusFilter status = FeedbackStatusFilter::open;
    std::optional<QString> category;
    std::optional<QString> platform;
    bool needsReply = false;
    QString query;  // as typed, untrimmed

    bool operator==(const FeedbackFilters &) const = default;

    bool hasActiveFilters() const;
    QueryMap queryItems(qint64 limit, qint64 offset) const;
    // Nothing while a search text is in force.
    std::optional<QString> cacheKey() const;

    // The query trimmed of white space and line breaks, cut to its first 100 characters as the
    // user sees them.
    static QString searchText(const QString &query);
    static constexpr int maxQueryCharacters = 100;
};
Q_DECLARE_METATYPE(FeedbackFilters)

namespace feedbackcache {
inline constexpr const char *inboxesKey = "feedback_inboxes";
QString threadKey(qint64 id);  // "feedback_thread_<id>"
} // namespace feedbackcache
