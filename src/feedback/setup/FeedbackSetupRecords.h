/*
 * Defines plain value types for the JSON exchanged about feedback setup. Each record lists its
 * keys and members in jsonFields(), and the answers of most changes hold a whole
 * FeedbackSetupInbox, which can replace the old record without merging. FeedbackInboxPatch goes
 * the other way: its builders compare edited values with such a record and keep the difference.
 * The defaulted comparison takes in a new member by itself, but jsonFields() does not, so a member
 * added to a record needs an entry there too.
 */
#pragma once
// The feedback setup as the backend describes it: every inbox of the account with its whole
// configuration, the apps that can still get one, and the answer of each change (the changed
// inbox whole, as the server sees it afterwards); the body of a settings change and the builders
// of the review and webhook changes. An inbox's mode and a webhook's format stay the server's
// text, so a value this client does not know still decodes.
#include "feedback/inbox/FeedbackRecords.h"

#include <QList>
#include <QString>

#include <optional>

// A new mode also has to be added to rawValue() and feedbackInboxModeFromRaw(). The first tests
// only for collect and gives "conversation" for everything else, so a forgotten mode would be sent
// under the wrong text.
enum class FeedbackInboxMode { conversation, collect };
QString rawValue(FeedbackInboxMode mode);
// Matches the exact text, case included: "collect" gives a mode, "Collect" gives nothing. Callers
// have to handle the empty result.
std::optional<FeedbackInboxMode> feedbackInboxModeFromRaw(const QString &raw);

// feedbackWebhookFormatFromRaw() walks a written-out list, so a new format needs an entry there as
// well as a case in rawValue().
enum class FeedbackWebhookFormat { json, slack, discord };
QString rawValue(FeedbackWebhookFormat format);
std::optional<FeedbackWebhookFormat> feedbackWebhookFormatFromRaw(const QString &raw);

struct FeedbackWebhookState {
    std::optional<QString> url;
    // An absent value counts as not masked: FeedbackInboxPatch::webhook() reads it with
    // value_or(false).
    std::optional<bool> urlMasked;
    QString format;
    bool hasSecret = false;
    qint64 failures = 0;
    // Its presence is the flag for a disabled webhook. There is no separate bool, and the patch
    // builder tests only whether a value is there, not what time it names.
    std::optional<QString> disabledAt;
    std::optional<QString> lastDeliveryAt;
    // Optional, so no status at all and a status of 0 remain different.
    std::optional<qint64> lastStatus;
    bool operator==(const FeedbackWebhookState &) const = default;
    // The return type is deduced from the tuple, so the body has to stay in the header where
    // callers can see it.
    static auto jsonFields()
    {
        using R = FeedbackWebhookState;
        return std::make_tuple(json::field("url", &R::url), json::field("urlMasked", &R::urlMasked), json::field("format", &R::format),
                               json::field("hasSecret", &R::hasSecret), json::field("failures", &R::failures),
                               json::field("disabledAt", &R::disabledAt), json::field("lastDeliveryAt", &R::lastDeliveryAt),
                               json::field("lastStatus", &R::lastStatus));
    }
};

// A missing average is not the same as 0.0. Doubles are compared exactly, so the smallest change
// of the average makes the rating, and with it the whole inbox record, unequal.
struct FeedbackRating {
    std::optional<double> average;
    std::optional<qint64> count;
    bool operator==(const FeedbackRating &) const = default;
    static auto jsonFields() { return std::make_tuple(json::field("average", &FeedbackRating::average), json::field("count", &FeedbackRating::count)); }
};

struct FeedbackReviewStats {
    qint64 sent = 0;
    qint64 clicked = 0;
    // Taken as the server gives it, not computed here from clicked and sent. Check that it is
    // there before using it.
    std::optional<double> ctr;
    std::optional<QString> firstSentAt;
    std::optional<FeedbackRating> ratingThen;
    std::optional<FeedbackRating> ratingNow;
    bool operator==(const FeedbackReviewStats &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackReviewStats;
        return std::make_tuple(json::field("sent", &R::sent), json::field("clicked", &R::clicked), json::field("ctr", &R::ctr),
                               json::field("firstSentAt", &R::firstSentAt), json::field("ratingThen", &R::ratingThen),
                               json::field("ratingNow", &R::ratingNow));
    }
};

// Holds the webhook state and the review figures by value, so those types have to be defined above
// it.
struct FeedbackSetupInbox {
    qint64 id = 0;
    FeedbackAppRef app;
    QString platform;
    QString storeId;
    QString publicKey;
    // This key and its expiry are two separate optionals, and nothing here makes them come
    // together, so test each one before use.
    std::optional<QString> previousPublicKey;
    std::optional<QString> previousKeyExpiresAt;
    QString hostedUrl;
    std::optional<QString> storeUrl;
    bool verified = false;
    std::optional<QString> verifiedAt;
    std::optional<QString> verificationSource;
    bool accepting = false;
    // The server's text, to be read through feedbackInboxModeFromRaw(). An unknown text gives no
    // mode there and should not be taken for either of the known ones.
    QString mode;
    bool suspended = false;
    qint64 threadCount = 0;
    bool autoReviewRequest = false;
    // Absent when there is no custom text; FeedbackInboxPatch::review() then compares with an
    // empty text. The default message is not part of that comparison, so saving the default's
    // wording over no custom text sends it as a custom one.
    std::optional<QString> reviewRequestMessage;
    QString defaultReviewRequestMessage;
    bool hasIdentitySecret = false;
    FeedbackWebhookState webhook;
    FeedbackReviewStats reviewStats;
    std::optional<QString> webSetupUrl;
    // Compares the nested app, webhook and reviewStats as well, so one more webhook failure is
    // enough to make two records of the same inbox unequal.
    bool operator==(const FeedbackSetupInbox &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackSetupInbox;
        // Many members share the type QString, so a key paired with the wrong one, such as
        // hostedUrl with publicKey, would still compile. Keep each key next to its own member.
        return std::make_tuple(
            json::field("id", &R::id), json::field("app", &R::app), json::field("platform", &R::platform), json::field("storeId", &R::storeId),
            json::field("publicKey", &R::publicKey), json::field("previousPublicKey", &R::previousPublicKey),
            json::field("previousKeyExpiresAt", &R::previousKeyExpiresAt), json::field("hostedUrl", &R::hostedUrl),
            json::field("storeUrl", &R::storeUrl), json::field("verified", &R::verified), json::field("verifiedAt", &R::verifiedAt),
            json::field("verificationSource", &R::verificationSource), json::field("accepting", &R::accepting), json::field("mode", &R::mode),
            json::field("suspended", &R::suspended), json::field("threadCount", &R::threadCount),
            json::field("autoReviewRequest", &R::autoReviewRequest), json::field("reviewRequestMessage", &R::reviewRequestMessage),
            json::field("defaultReviewRequestMessage", &R::defaultReviewRequestMessage),
            json::field("hasIdentitySecret", &R::hasIdentitySecret), json::field("webhook", &R::webhook),
            json::field("reviewStats", &R::reviewStats), json::field("webSetupUrl", &R::webSetupUrl));
    }
};

struct FeedbackTrackableApp {
    // Not an inbox id, though both are qint64 and the compiler cannot tell them apart.
    qint64 trackedAppId = 0;
    QString name;
    std::optional<QString> iconUrl;
    QString platform;
    bool operator==(const FeedbackTrackableApp &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackTrackableApp;
        return std::make_tuple(json::field("trackedAppId", &R::trackedAppId), json::field("name", &R::name),
                               json::field("iconUrl", &R::iconUrl), json::field("platform", &R::platform));
    }
};

struct FeedbackOwnershipHelp {
    bool hasAsc = false;
    bool hasPlay = false;
    bool operator==(const FeedbackOwnershipHelp &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("hasAsc", &FeedbackOwnershipHelp::hasAsc), json::field("hasPlay", &FeedbackOwnershipHelp::hasPlay));
    }
};

struct FeedbackIntegrationPrompts {
    QString native;
    QString hosted;
    // Only the identity texts are optional, so code that picks one has to be ready for it to be
    // missing.
    std::optional<QString> nativeIdentity;
    std::optional<QString> hostedIdentity;
    bool operator==(const FeedbackIntegrationPrompts &) const = default;
    static auto jsonFields()
    {
        using R = FeedbackIntegrationPrompts;
        return std::make_tuple(json::field("native", &R::native), json::field("hosted", &R::hosted),
                               json::field("nativeIdentity", &R::nativeIdentity), json::field("hostedIdentity", &R::hostedIdentity));
    }
};

// Names the inbox it belongs to, so a late answer can be told from one for the inbox now on
// screen.
struct FeedbackIntegrationPromptsResponse {
    bool operator==(const FeedbackIntegrationPromptsResponse &) const = default;
    qint64 inboxId = 0;
    FeedbackIntegrationPrompts prompts;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("inboxId", &FeedbackIntegrationPromptsResponse::inboxId),
                               json::field("prompts", &FeedbackIntegrationPromptsResponse::prompts));
    }
};

// Everything outside the two lists holds for the account as a whole, not for a single inbox.
struct FeedbackSetupResponse {
    bool operator==(const FeedbackSetupResponse &) const = default;
    QList<FeedbackSetupInbox> inboxes;
    QList<FeedbackTrackableApp> trackable;
    FeedbackOwnershipHelp ownershipHelp;
    QString apiBase;
    qint64 keyGraceDays = 0;
    std::optional<FeedbackAttachmentLimits> attachmentLimits;
    // Not optional here, while FeedbackSetupInbox has an optional member of the same name.
    QString webSetupUrl;
    static auto jsonFields()
    {
        using R = FeedbackSetupResponse;
        return std::make_tuple(json::field("inboxes", &R::inboxes), json::field("trackable", &R::trackable),
                               json::field("ownershipHelp", &R::ownershipHelp), json::field("apiBase", &R::apiBase),
                               json::field("keyGraceDays", &R::keyGraceDays), json::field("attachmentLimits", &R::attachmentLimits),
                               json::field("webSetupUrl", &R::webSetupUrl));
    }
};
// Counterpart of QM_JSON_INSTANTIATE in the source file; both lines have to name the same type.
QM_JSON_EXTERN(FeedbackSetupResponse)

struct FeedbackEnableResponse {
    bool operator==(const FeedbackEnableResponse &) const = default;
    // The inbox beside it is not optional, so a false value still comes with a record.
    bool created = false;
    FeedbackSetupInbox inbox;
    static auto jsonFields() { return std::make_tuple(json::field("created", &FeedbackEnableResponse::created), json::field("inbox", &FeedbackEnableResponse::inbox)); }
};

struct FeedbackRotateKeyResponse {
    bool operator==(const FeedbackRotateKeyResponse &) const = default;
    FeedbackSetupInbox inbox;
    qint64 keyGraceDays = 0;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("inbox", &FeedbackRotateKeyResponse::inbox), json::field("keyGraceDays", &FeedbackRotateKeyResponse::keyGraceDays));
    }
};

struct FeedbackVerifyResponse {
    bool operator==(const FeedbackVerifyResponse &) const = default;
    // Separate from inbox.verified; nothing here keeps the two in step.
    bool verified = false;
    QString message;
    FeedbackSetupInbox inbox;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("verified", &FeedbackVerifyResponse::verified), json::field("message", &FeedbackVerifyResponse::message),
                               json::field("inbox", &FeedbackVerifyResponse::inbox));
    }
};

struct FeedbackIdentitySecretResponse {
    bool operator==(const FeedbackIdentitySecretResponse &) const = default;
    // The secret's text is not in the inbox record, which has only hasIdentitySecret, so it has to
    // be taken from this answer.
    std::optional<QString> identitySecret;
    FeedbackSetupInbox inbox;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("identitySecret", &FeedbackIdentitySecretResponse::identitySecret),
                               json::field("inbox", &FeedbackIdentitySecretResponse::inbox));
    }
};

struct FeedbackWebhookTestResponse {
    bool operator==(const FeedbackWebhookTestResponse &) const = default;
    qint64 status = 0;
    // A field of its own, not derived here from status.
    bool delivered = false;
    QString message;
    FeedbackSetupInbox inbox;
    static auto jsonFields()
    {
        using R = FeedbackWebhookTestResponse;
        return std::make_tuple(json::field("status", &R::status), json::field("delivered", &R::delivered), json::field("message", &R::message),
                               json::field("inbox", &R::inbox));
    }
};

struct FeedbackInboxUpdateResponse {
    bool operator==(const FeedbackInboxUpdateResponse &) const = default;
    FeedbackSetupInbox inbox;
    // As with the identity secret, the record tells only that one exists (webhook.hasSecret), so a
    // text not taken from this answer cannot be read from the inbox later.
    std::optional<QString> webhookSecret;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("inbox", &FeedbackInboxUpdateResponse::inbox),
                               json::field("webhookSecret", &FeedbackInboxUpdateResponse::webhookSecret));
    }
};

struct FeedbackInboxDeleteResponse {
    bool operator==(const FeedbackInboxDeleteResponse &) const = default;
    bool deleted = false;
    std::optional<QString> message;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("deleted", &FeedbackInboxDeleteResponse::deleted), json::field("message", &FeedbackInboxDeleteResponse::message));
    }
};

// The body of a settings change: a present field is a new value, an absent one stays as it is.
// The empty patch means there is nothing to save.
struct FeedbackInboxPatch {
    // False is a value to send: a patch with accepting set to false is not empty. Only an unset
    // optional leaves the setting out.
    std::optional<bool> accepting;
    std::optional<QString> mode;
    std::optional<bool> autoReviewRequest;
    std::optional<QString> reviewRequestMessage;
    // The empty text is a present value too: clearing a stored address puts it here, which differs
    // from leaving the field unset.
    std::optional<QString> webhookUrl;
    std::optional<QString> webhookFormat;
    bool operator==(const FeedbackInboxPatch &) const = default;
    // Compares with a fresh patch, so a field added later is covered without a change here, as
    // long as it starts unset.
    bool isEmpty() const { return *this == FeedbackInboxPatch{}; }

    // What differs from the inbox: the trimmed message (the empty text goes back to the default;
    // a blank field over no custom text changes nothing) and the switch.
    static FeedbackInboxPatch review(const FeedbackSetupInbox &inbox, const QString &message, bool autoReviewRequest);
    // What is to change: a different trimmed address, or the same one again to turn a disabled
    // webhook back on, and a chosen format other than the stored one. While the server gives the
    // address masked, the unchanged (masked) text is never sent as the new address.
    static FeedbackInboxPatch webhook(const FeedbackSetupInbox &inbox, const QString &url, std::optional<FeedbackWebhookFormat> format);

    // Lists the fields whether they are set or not, so leaving the unset ones out of the body
    // depends on how the JSON layer writes an empty optional.
    static auto jsonFields()
    {
        using R = FeedbackInboxPatch;
        return std::make_tuple(json::field("accepting", &R::accepting), json::field("mode", &R::mode),
                               json::field("autoReviewRequest", &R::autoReviewRequest),
                               json::field("reviewRequestMessage", &R::reviewRequestMessage), json::field("webhookUrl", &R::webhookUrl),
                               json::field("webhookFormat", &R::webhookFormat));
    }
};

// Texts compared as Unicode text: canonically equivalent forms are equal, case counts.
bool sameUnicodeText(const QString &a, const QString &b);
