// The paths, paywall and retention reports: answers read through the analytics key rule, whose
// saved copy (field names as keys) must read back as the same value, and the saved copies
// themselves.
#include "FuzzKit.h"
#include "analytics/reports/AnalyticsReportModels.h"

QM_FUZZ_DECODERS(fuzzkit::analytics<AnalyticsPathsReport>, fuzzkit::analytics<PaywallReport>, fuzzkit::analytics<RetentionReport>,
                 fuzzkit::plain<AnalyticsPathsReport>, fuzzkit::plain<PaywallReport>, fuzzkit::plain<RetentionReport>)
