#pragma once
// The analytics announcements of the signed-in user: whether the app should announce analytics
// (while nothing was stored for the user: true when they track apps and none has analytics), the
// dismissal, and the demo account's allowance notice.
#include <QtGlobal>

namespace standin {
class Api;
// The "analytics_prompt" of a user who has no stored answer.
bool analyticsPromptDefault(Api &api, qint64 userId);
// Stores the demo account's analytics allowance notice (kept when one is already stored).
void seedAnalyticsUsageNotice(Api &api, qint64 userId);
} // namespace standin
