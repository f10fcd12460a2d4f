// The onboarding answers: the referral prompt and its dismissal, and the App Store Connect
// connection the wizard reads.
#include "FuzzKit.h"
#include "account/AccountRecords.h"
#include "appstoreconnect/IntegrationsResponse.h"
#include "onboarding/ReferralPromptStore.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<std::optional<ReferralResponse>>, backend<std::optional<ReferralPromptStore::DismissResponse>>,
                 backend<IntegrationsResponse>)
