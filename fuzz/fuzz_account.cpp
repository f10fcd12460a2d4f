// The account answers: the user, sign-in providers, the social sign-in exchange, and the
// error body every backend failure carries.
#include "FuzzKit.h"
#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/SocialSignIn.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<UserEnvelope>, backend<User>, backend<SocialSignIn::ProvidersResponse>, backend<SocialSignIn::ExchangeResult>,
                 backend<QList<Storefront>>, backend<APIClient::ErrorBody>)
