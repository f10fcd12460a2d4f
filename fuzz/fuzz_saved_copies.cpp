// The saved copies of the feedback inbox, the analytics pages and the account settings, read
// back from their files as the screens read them.
#include "FuzzKit.h"
#include "account/AccountRecords.h"
#include "account/SecurityRecords.h"
#include "analytics/data/AnalyticsModels.h"
#include "analytics/events/AnalyticsEventModels.h"
#include "analytics/overview/ActivityReport.h"
#include "analytics/overview/AnalyticsViewCard.h"
#include "feedback/inbox/FeedbackRecords.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(cached<FeedbackInboxesResponse>, cached<FeedbackThreadsResponse>, cached<FeedbackThreadDetail>,
                 cached<AnalyticsIndexResponse>, cached<AnalyticsViewsResponse>, cached<ActivityReport>, cached<AnalyticsViewCard>,
                 cached<AnalyticsEventsReport>, cached<AnalyticsEventAdoptionReport>, cached<AnalyticsEventTrendReport>,
                 cached<AnalyticsPropTrendReport>, cached<NotificationPreferences>, cached<std::optional<ReferralResponse>>,
                 cached<SecurityResponse>)
