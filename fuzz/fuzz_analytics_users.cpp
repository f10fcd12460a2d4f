// The users pages' answers: the install search, one install's timeline, and the live feed.
#include "FuzzKit.h"
#include "analytics/users/InstallRecords.h"
#include "analytics/users/LiveRecords.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(analytics<AnalyticsInstallSearchResult>, analytics<AnalyticsInstallTimeline>, analytics<LiveReport>)
