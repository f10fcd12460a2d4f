/*
 * Plain value records, each tied to its JSON keys by a jsonFields() tuple that pairs a key with a
 * member pointer. A list body carries FeedbackThreadRow values; a whole conversation repeats the
 * same members through a shared macro and can be turned back into such a row. Codes and timestamps
 * stay text as received, so an unknown code does not fail a body; small helpers and the functions
 * of FeedbackText interpret them. Records own their nested records by value and compare member by
 * member.
 */
#pragma once
// The records of the feedback inbox as the backend sends them and the response cache keeps
// them: inboxes, conversation rows, whole conversations with messages, attachments, context,
// related conversations and review state, the reply limits and the bodies of the inbox
// endpoints. Every non-optional member is required: one malformed row fails the whole body.
#include "service/Json.h"

#include <QList>
#include <QString>

#include <optional>

// Embedded by value in inboxes, rows and conversations, so each holds its own copy and a changed
// name or icon makes the holder compare unequal.
struct FeedbackAppRef {
    QString name;
    std::optional<QString> iconUrl;
    QString platform;
    // A new member joins the comparison by itself, but it is only read from JSON once it also has
    // an entry in jsonFields().
    bool operator==(const FeedbackAppRef &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackAppRef;
        return std::make_tuple(json::field("name", &R::name), json::field("iconUrl", &R::iconUrl),
                               json::field("platform", &R::platform));
    }
};

struct FeedbackInboxSummary {
    qint64 id = 0;
    FeedbackAppRef app;
    bool verified = false;
    qint64 unreadCount = 0;
    bool accepting = false;
    // Optional here but required in FeedbackThreadDetail: a body without it still parses as an
    // inbox and fails as a conversation.
    std::optional<QString> mode;
    bool operator==(const FeedbackInboxSummary &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackInboxSummary;
        return std::make_tuple(json::field("id", &R::id), json::field("app", &R::app), json::field("verified", &R::verified),
                               json::field("unreadCount", &R::unreadCount), json::field("accepting", &R::accepting),
                               json::field("mode", &R::mode));
    }
};

// Only the label has to be there; an end user with neither e-mail nor external id is a valid
// record.
struct FeedbackEndUser {
    QString label;
    // Not the address a reply goes to: FeedbackThreadDetail::replyEmail() reads the e-mail of the
    // context instead.
    std::optional<QString> email;
    std::optional<QString> externalUserId;
    bool operator==(const FeedbackEndUser &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackEndUser;
        return std::make_tuple(json::field("label", &R::label), json::field("email", &R::email),
                               json::field("externalUserId", &R::externalUserId));
    }
};

// The members a conversation row and a whole conversation share, in their order.
#define QM_FEEDBACK_ROW_FIELDS(R)                                                                                      \
    json::field("id", &R::id), json::field("inboxId", &R::inboxId), json::field("app", &R::app),                        \
        json::field("category", &R::category), json::field("status", &R::status), json::field("preview", &R::preview), \
        json::field("endUser", &R::endUser), json::field("platform", &R::platform),                                    \
        json::field("appVersion", &R::appVersion), json::field("lastMessageAt", &R::lastMessageAt),                    \
        json::field("unread", &R::unread), json::field("needsReply", &R::needsReply),                                  \
        json::field("reviewRequested", &R::reviewRequested)

// A member added here must also go into the field macro, into FeedbackThreadDetail and, at the
// same position, into its row().
struct FeedbackThreadRow {
    qint64 id = 0;
    qint64 inboxId = 0;
    FeedbackAppRef app;
    // feedbackCategoryLabel shows a missing or unknown code as "Feedback", so readers need not
    // check it first.
    std::optional<QString> category;
    QString status;
    QString preview;
    FeedbackEndUser endUser;
    // The conversation's own platform code, which may be missing; app.platform is a separate and
    // required value.
    std::optional<QString> platform;
    std::optional<QString> appVersion;
    // parseFeedbackTimestamp reads this text for display. One it cannot read gives an empty time
    // text, not a failed record.
    std::optional<QString> lastMessageAt;
    bool unread = false;
    bool needsReply = false;
    bool reviewRequested = false;
    bool operator==(const FeedbackThreadRow &) const = default;
    // The macro takes the type as its argument, so the same keys bind to this struct's members
    // here and to those of FeedbackThreadDetail there.
    static auto jsonFields() { return std::make_tuple(QM_FEEDBACK_ROW_FIELDS(FeedbackThreadRow)); }
};

struct FeedbackAttachment {
    qint64 id = 0;
    QString name;
    QString mime;
    qint64 size = 0;
    // Width and height are optional independently of each other, so having one does not promise
    // the other.
    std::optional<qint64> width;
    std::optional<qint64> height;
    QString url;
    bool operator==(const FeedbackAttachment &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackAttachment;
        return std::make_tuple(json::field("id", &R::id), json::field("name", &R::name), json::field("mime", &R::mime),
                               json::field("size", &R::size), json::field("width", &R::width),
                               json::field("height", &R::height), json::field("url", &R::url));
    }
};

struct FeedbackMessage {
    qint64 id = 0;
    // Only "developer" is ever compared against, in isDeveloper(); any other text, an unknown one
    // included, counts as not the developer.
    QString author;
    QString kind;
    QString body;
    std::optional<QString> createdAt;
    // Nothing ties this to the kind: a click time parses on any message, so ask isReviewRequest()
    // what the message is.
    std::optional<QString> reviewClickedAt;
    // Required even when there are none: an empty array parses, a missing key fails the message
    // and with it the whole body.
    QList<FeedbackAttachment> attachments;
    bool operator==(const FeedbackMessage &) const = default;
    bool isDeveloper() const { return author == QLatin1String("developer"); }
    bool isReviewRequest() const { return kind == QLatin1String("review_request"); }
    static auto jsonFields()
    {
        using R = FeedbackMessage;
        return std::make_tuple(json::field("id", &R::id), json::field("author", &R::author), json::field("kind", &R::kind),
                               json::field("body", &R::body), json::field("createdAt", &R::createdAt),
                               json::field("reviewClickedAt", &R::reviewClickedAt),
                               json::field("attachments", &R::attachments));
    }
};

// Each member is optional, so an empty object is a valid context and equals a default-made one.
struct FeedbackContext {
    // Separate from the platform and appVersion of the conversation itself.
    // FeedbackThreadDetail::row() copies those, not these, and the two may differ.
    std::optional<QString> platform;
    std::optional<QString> appVersion;
    std::optional<QString> build;
    std::optional<QString> osVersion;
    std::optional<QString> deviceModel;
    std::optional<QString> locale;
    std::optional<QString> source;
    // Untrimmed, as received. Use replyEmail() for addressing, which turns a blank value into
    // nothing.
    std::optional<QString> email;
    std::optional<QString> externalUserId;
    std::optional<QString> installId;
    std::optional<QString> createdAt;
    bool operator==(const FeedbackContext &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackContext;
        return std::make_tuple(json::field("platform", &R::platform), json::field("appVersion", &R::appVersion),
                               json::field("build", &R::build), json::field("osVersion", &R::osVersion),
                               json::field("deviceModel", &R::deviceModel), json::field("locale", &R::locale),
                               json::field("source", &R::source), json::field("email", &R::email),
                               json::field("externalUserId", &R::externalUserId), json::field("installId", &R::installId),
                               json::field("createdAt", &R::createdAt));
    }
};

// Holds less than a FeedbackThreadRow: no inbox, app, end user or flags, so a full list row cannot
// be built from it.
struct FeedbackRelatedThread {
    qint64 id = 0;
    QString preview;
    QString status;
    std::optional<QString> lastMessageAt;
    bool operator==(const FeedbackRelatedThread &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackRelatedThread;
        return std::make_tuple(json::field("id", &R::id), json::field("preview", &R::preview),
                               json::field("status", &R::status), json::field("lastMessageAt", &R::lastMessageAt));
    }
};

struct FeedbackReviewState {
    // Starts as false, so a default-made state permits no request until a body says otherwise.
    bool allowed = false;
    std::optional<QString> blockedReason;
    std::optional<QString> storeUrl;
    // reviewRequestBlockedText takes a plain number of days, so a caller has to settle on a value
    // for when this is missing.
    std::optional<qint64> cooldownDays;
    bool operator==(const FeedbackReviewState &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackReviewState;
        return std::make_tuple(json::field("allowed", &R::allowed), json::field("blockedReason", &R::blockedReason),
                               json::field("storeUrl", &R::storeUrl), json::field("cooldownDays", &R::cooldownDays));
    }
};

// The JSON object is flat: the thirteen members of a row stand beside the messages and the rest
// instead of in a nested FeedbackThreadRow, and row() gathers them.
struct FeedbackThreadDetail {
    qint64 id = 0;
    qint64 inboxId = 0;
    FeedbackAppRef app;
    std::optional<QString> category;
    QString status;
    QString preview;
    FeedbackEndUser endUser;
    std::optional<QString> platform;
    std::optional<QString> appVersion;
    std::optional<QString> lastMessageAt;
    bool unread = false;
    bool needsReply = false;
    bool reviewRequested = false;
    QString mode;
    QList<FeedbackMessage> messages;
    FeedbackContext context;
    QList<FeedbackRelatedThread> relatedThreads;
    FeedbackReviewState review;
    // Goes through all messages and their attachments, so the cost grows with the conversation,
    // and a changed attachment url alone makes two copies unequal.
    bool operator==(const FeedbackThreadDetail &) const = default;

    // The address a reply by e-mail goes to: the context's e-mail without surrounding spaces and
    // tabs (line breaks stay); nothing when missing or empty.
    std::optional<QString> replyEmail() const;
    // The row of the conversation list this conversation shows as.
    FeedbackThreadRow row() const;
    // An exact, case-sensitive match; any other status, an unknown one included, counts as not
    // resolved.
    bool isResolved() const { return status == QLatin1String("resolved"); }
    bool isCollectOnly() const { return mode == QLatin1String("collect"); }

    static auto jsonFields()
    {
        using R = FeedbackThreadDetail;
        return std::make_tuple(QM_FEEDBACK_ROW_FIELDS(R), json::field("mode", &R::mode), json::field("messages", &R::messages),
                               json::field("context", &R::context), json::field("relatedThreads", &R::relatedThreads),
                               json::field("review", &R::review));
    }
};
// Has its counterpart in QM_JSON_INSTANTIATE at the end of the source file; keep the two lists
// alike.
QM_JSON_EXTERN(FeedbackThreadDetail)

struct FeedbackAttachmentLimits {
    // These values belong to a default-made object only. None of the six members is optional, so a
    // body that sends limits must send them all.
    qint64 maxFiles = 5;
    qint64 maxImageKb = 10240;
    qint64 maxLogKb = 1024;
    // Can be reached before maxFiles: three images at the full 10240 KB come to 30720 KB, above
    // this total, though five files are allowed.
    qint64 maxTotalKb = 24576;
    QList<QString> imageTypes{QStringLiteral("image/jpeg"), QStringLiteral("image/png"), QStringLiteral("image/webp")};
    // Extensions without the dot, while imageTypes holds MIME types, so a file needs a different
    // test against each list.
    QList<QString> logExtensions{QStringLiteral("txt"), QStringLiteral("log")};
    bool operator==(const FeedbackAttachmentLimits &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackAttachmentLimits;
        return std::make_tuple(json::field("maxFiles", &R::maxFiles), json::field("maxImageKb", &R::maxImageKb),
                               json::field("maxLogKb", &R::maxLogKb), json::field("maxTotalKb", &R::maxTotalKb),
                               json::field("imageTypes", &R::imageTypes), json::field("logExtensions", &R::logExtensions));
    }
};

struct FeedbackInboxesResponse {
    // A defaulted comparison covers the members declared after it too.
    bool operator==(const FeedbackInboxesResponse &) const = default;
    QList<FeedbackInboxSummary> inboxes;
    static auto jsonFields() { return std::make_tuple(json::field("inboxes", &FeedbackInboxesResponse::inboxes)); }
};

struct FeedbackThreadsResponse {
    bool operator==(const FeedbackThreadsResponse &) const = default;
    QList<FeedbackThreadRow> threads;
    // The backend's own count, separate from threads.size(), which covers only the rows of this
    // body.
    qint64 total = 0;
    std::optional<qint64> nextOffset;
    // Nothing when the body carries no limits, which is not the same as limits with their default
    // values; the reader must decide what then applies.
    std::optional<FeedbackAttachmentLimits> attachmentLimits;
    static auto jsonFields()
    {
        using R = FeedbackThreadsResponse;
        return std::make_tuple(json::field("threads", &R::threads), json::field("total", &R::total),
                               json::field("nextOffset", &R::nextOffset), json::field("attachmentLimits", &R::attachmentLimits));
    }
};
QM_JSON_EXTERN(FeedbackThreadsResponse)

struct FeedbackUnreadResponse {
    bool operator==(const FeedbackUnreadResponse &) const = default;
    qint64 unread = 0;
    static auto jsonFields() { return std::make_tuple(json::field("unread", &FeedbackUnreadResponse::unread)); }
};

struct FeedbackRemovalResponse {
    bool operator==(const FeedbackRemovalResponse &) const = default;
    bool deleted = false;
    // Has three states: missing, false and true. Testing the optional itself only tells whether a
    // value came, so the value has to be read as well.
    std::optional<bool> blocked;
    std::optional<QString> message;
    static auto jsonFields()
    {
        using R = FeedbackRemovalResponse;
        return std::make_tuple(json::field("deleted", &R::deleted), json::field("blocked", &R::blocked),
                               json::field("message", &R::message));
    }
};

// Declared beside the records so that QHash and QSet find them by argument-dependent lookup. The
// four response bodies have no overload here and cannot serve as keys through this header.
size_t qHash(const FeedbackAppRef &v, size_t seed = 0) noexcept;
size_t qHash(const FeedbackInboxSummary &v, size_t seed = 0) noexcept;
size_t qHash(const FeedbackEndUser &v, size_t seed = 0) noexcept;
size_t qHash(const FeedbackThreadRow &v, size_t seed = 0) noexcept;
size_t qHash(const FeedbackAttachment &v, size_t seed = 0) noexcept;
size_t qHash(const FeedbackMessage &v, size_t seed = 0) noexcept;
size_t qHash(const FeedbackContext &v, size_t seed = 0) noexcept;
size_t qHash(const FeedbackRelatedThread &v, size_t seed = 0) noexcept;
size_t qHash(const FeedbackReviewState &v, size_t seed = 0) noexcept;
size_t qHash(const FeedbackThreadDetail &v, size_t seed = 0) noexcept;
size_t qHash(const FeedbackAttachmentLimits &v, size_t seed = 0) noexcept;
