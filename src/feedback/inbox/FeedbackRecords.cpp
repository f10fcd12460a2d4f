/*
 * Holds the out-of-line parts of the feedback records: the hash overloads, which all hand over to
 * json::hashRecord, the reply address and list row drawn from a conversation, and the JSON
 * instantiations.
 */
#include "feedback/inbox/FeedbackRecords.h"

#include "service/RecordHash.h"

size_t qHash(const FeedbackAppRef &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const FeedbackInboxSummary &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const FeedbackEndUser &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const FeedbackThreadRow &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const FeedbackAttachment &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const FeedbackMessage &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const FeedbackContext &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const FeedbackRelatedThread &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const FeedbackReviewState &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const FeedbackThreadDetail &v, size_t seed) noexcept { return json::hashRecord(v, seed); }
size_t qHash(const FeedbackAttachmentLimits &v, size_t seed) noexcept { return json::hashRecord(v, seed); }

std::optional<QString> FeedbackThreadDetail::replyEmail() const
{
    if (!context.email)
        return std::nullopt;
    const QString &text = *context.email;
    // Spaces of any width and tabs go; line breaks stay.
    auto trimmable = [](QChar c) {
        // QChar::isSpace also accepts these line breaks, so they are ruled out before it is asked.
        // A line break stops the trimming as well: " \n x" loses only its first space.
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x0B) || c == QChar(0x0C)
            || c == QChar(0x85))
            return false;
        return c.isSpace();
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trimmable(text.at(start)))
        ++start;
    while (end > start && trimmable(text.at(end - 1)))
        --end;
    // The two ends meet when the text is empty or holds nothing but spaces and tabs.
    if (start == end)
        return std::nullopt;
    return text.mid(start, end - start);
}

FeedbackThreadRow FeedbackThreadDetail::row() const
{
    // The values are matched by position, so they must follow the member order of
    // FeedbackThreadRow. Swapping neighbours of one type, such as unread and needsReply, would
    // still compile.
    return FeedbackThreadRow{id,       inboxId,    app,           category, status,     preview,        endUser,
                             platform, appVersion, lastMessageAt, unread,   needsReply, reviewRequested};
}

QM_JSON_INSTANTIATE(FeedbackThreadDetail)
QM_JSON_INSTANTIATE(FeedbackThreadsResponse)
