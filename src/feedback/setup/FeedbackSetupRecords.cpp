/*
 * Converts the settings enums to the server's texts and back, and works out what an edit has to
 * send. Both patch builders compare the edited values with the stored inbox and set only the
 * fields that differ, so an untouched form gives an empty patch, except where it turns a disabled
 * webhook back on.
 */
#include "feedback/setup/FeedbackSetupRecords.h"

QString rawValue(FeedbackInboxMode mode)
{
    return mode == FeedbackInboxMode::collect ? QStringLiteral("collect") : QStringLiteral("conversation");
}

std::optional<FeedbackInboxMode> feedbackInboxModeFromRaw(const QString &raw)
{
    if (raw == QLatin1String("conversation"))
        return FeedbackInboxMode::conversation;
    if (raw == QLatin1String("collect"))
        return FeedbackInboxMode::collect;
    return std::nullopt;
}

QString rawValue(FeedbackWebhookFormat format)
{
    switch (format) {
    case FeedbackWebhookFormat::json: return QStringLiteral("json");
    case FeedbackWebhookFormat::slack: return QStringLiteral("slack");
    case FeedbackWebhookFormat::discord: return QStringLiteral("discord");
    }
    // Reached only by a value that is none of the enumerators.
    return QStringLiteral("json");
}

std::optional<FeedbackWebhookFormat> feedbackWebhookFormatFromRaw(const QString &raw)
{
    for (FeedbackWebhookFormat f : {FeedbackWebhookFormat::json, FeedbackWebhookFormat::slack, FeedbackWebhookFormat::discord}) {
        if (raw == rawValue(f))
            return f;
    }
    return std::nullopt;
}

bool sameUnicodeText(const QString &a, const QString &b)
{
    // Form C joins e and U+0301 into U+00E9, so both ways of writing é match.
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

FeedbackInboxPatch FeedbackInboxPatch::review(const FeedbackSetupInbox &inbox, const QString &message, bool autoReviewRequest)
{
    FeedbackInboxPatch patch;
    const QString trimmed = message.trimmed();
    // With "Hi" stored, " Hi " sets nothing, while a blank message sets the empty text.
    if (!sameUnicodeText(trimmed, inbox.reviewRequestMessage.value_or(QString())))
        patch.reviewRequestMessage = trimmed;
    if (autoReviewRequest != inbox.autoReviewRequest)
        patch.autoReviewRequest = autoReviewRequest;
    return patch;
}

FeedbackInboxPatch FeedbackInboxPatch::webhook(const FeedbackSetupInbox &inbox, const QString &url, std::optional<FeedbackWebhookFormat> format)
{
    FeedbackInboxPatch patch;
    const QString trimmed = url.trimmed();
    const QString stored = inbox.webhook.url.value_or(QString());
    const bool masked = inbox.webhook.urlMasked.value_or(false);
    // A cleared field differs from a stored address, masked or not, so it is sent as an empty
    // text.
    if (!sameUnicodeText(trimmed, stored)) {
        patch.webhookUrl = trimmed;
    } else if (inbox.webhook.disabledAt && !trimmed.isEmpty() && !masked) {
        // Saving the same address again turns a disabled webhook back on. A masked address is
        // not the real one: sending it would overwrite the endpoint, so the user types it anew.
        patch.webhookUrl = trimmed;
    }
    // Compared as text, so choosing json over an unknown stored format still counts as a change.
    if (format && rawValue(*format) != inbox.webhook.format)
        patch.webhookFormat = rawValue(*format);
    return patch;
}

QM_JSON_INSTANTIATE(FeedbackSetupResponse)
