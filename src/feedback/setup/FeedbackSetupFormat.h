#pragma once
// The short texts the feedback setup screens derive from the setup records: an inbox's one-line
// status, who verified it, review rates and ratings, the last webhook delivery, the key rotation
// grace sentence, the deletion warning and its typed-name check, and the site path of the web
// setup page. Pure functions: the same record always gives the same text.
#include "feedback/setup/FeedbackSetupRecords.h"

#include <QDateTime>

namespace FeedbackSetupFormat {

enum class PromptVariant { native, hosted };
QString rawValue(PromptVariant variant);
std::optional<PromptVariant> promptVariantFromRaw(const QString &raw);

// "iOS", "Android" or "Mac App Store", then "Feedback only", "Unverified", "Paused" and
// "Suspended" where they hold, joined by " · ".
QString statusSummary(const FeedbackSetupInbox &inbox);
// "via App Store Connect", "via Play Console", "by Quenmoor support", else the empty text.
QString verificationSourceText(const std::optional<QString> &source);
// A ratio as a whole percentage, halves away from zero: 0.125 → "13%".
QString percentText(double ratio);
// "4.50 (1,234)", or "-" without an average.
QString ratingText(const std::optional<FeedbackRating> &rating);
// "none yet", or "HTTP 503 · 2h ago" / "no response · 2h ago".
QString deliveryText(const FeedbackWebhookState &webhook, const QDateTime &now);
QString keyGraceText(qint64 days);
QString deleteWarningText(const FeedbackSetupInbox &inbox);
// The typed name against the app's name: blanks and tabs around either ignored, any case.
bool appNameMatches(const QString &typed, const QString &name);
// The path (and query) of the web setup page on the site, "feedback/setup" by default.
QString webSetupPath(const std::optional<QString> &address);

} // namespace FeedbackSetupFormat
