// App Store Connect answers (Apple's own key spelling) and the backend's integrations answer.
#include "FuzzKit.h"
#include "appstoreconnect/ASCModels.h"
#include "appstoreconnect/IntegrationsResponse.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(plain<ASCList<ASCAppAttrs>>, plain<ASCList<AnalyticsRequestAttrs>>, plain<ASCList<ASCLocalization>>, plain<ASCList<EmptyAttrs>>,
                 plain<ASCSingle<EmptyAttrs>>, plain<ASCSingle<AnalyticsRequestAttrs>>, plain<ASCListingVersionsPage>,
                 plain<TerritoryAvailabilityList>, plain<ASCErrorEnvelope>, backend<IntegrationsResponse>)
