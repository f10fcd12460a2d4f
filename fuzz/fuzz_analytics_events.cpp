// The events page's answers: the events report, adoption, an event's and a property's trend, and
// an alert written from the page.
#include "FuzzKit.h"
#include "analytics/events/AnalyticsEventModels.h"
#include "analytics/setup/AnalyticsAlertModels.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(analytics<AnalyticsEventsReport>, analytics<AnalyticsEventAdoptionReport>, analytics<AnalyticsEventTrendReport>,
                 analytics<AnalyticsPropTrendReport>, analytics<AnalyticsAlertEnvelope>)
