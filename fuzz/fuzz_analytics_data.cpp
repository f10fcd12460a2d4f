// The analytics answers every page shares: an app's header, the filter options, the saved views
// and one saved view, a deletion, and the analytics home's list of apps and turning analytics on
// (those two read with the backend's own keys).
#include "FuzzKit.h"
#include "analytics/data/AnalyticsModels.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(analytics<AnalyticsHeaderResponse>, analytics<AnalyticsOptionsResponse>, analytics<AnalyticsViewsResponse>,
                 analytics<AnalyticsViewEnvelope>, analytics<AnalyticsDeletedResponse>, backend<AnalyticsIndexResponse>,
                 backend<AnalyticsEnableResponse>)
