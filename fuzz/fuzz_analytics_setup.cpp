// The analytics setup page's answers: the setup, its writes (settings, revenue secret, pausing,
// erasing) and the alert rules.
#include "FuzzKit.h"
#include "analytics/setup/AnalyticsAlertModels.h"
#include "analytics/setup/AnalyticsSetupModels.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(analytics<AnalyticsSetupResponse>, analytics<AnalyticsSetupEnvelope>, analytics<AnalyticsRevenueSecret>,
                 analytics<AnalyticsDisableResponse>, analytics<AnalyticsEraseResponse>,
                 analytics<AnalyticsAlertsResponse>, analytics<AnalyticsAlertEnvelope>)
