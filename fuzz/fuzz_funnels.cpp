// The funnel reports: the onboarding funnel, the comparison, a custom funnel and the funnel
// options, read with the analytics keys and kept as saved copies (field names as keys).
#include "FuzzKit.h"
#include "analytics/funnels/AnalyticsComparison.h"
#include "analytics/funnels/AnalyticsCustomFunnel.h"
#include "analytics/funnels/AnalyticsFunnelReport.h"

QM_FUZZ_DECODERS(fuzzkit::analytics<AnalyticsFunnelReport>, fuzzkit::analytics<AnalyticsComparison>, fuzzkit::analytics<AnalyticsCustomFunnelReport>,
                 fuzzkit::analytics<AnalyticsFunnelOptions>)
