// The overview's answers: the activity report and the card report of a pinned saved view (one of
// six report types, picked by the view's kind).
#include "FuzzKit.h"
#include "analytics/overview/ActivityReport.h"
#include "analytics/overview/AnalyticsViewCard.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(analytics<ActivityReport>, analytics<AnalyticsViewCard>)
