// The account answers: the user, sign-in providers and the social sign-in exchange.
#include "FuzzKit.h"
#include "service/AccountRecords.h"
#include "service/SocialSignIn.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<UserEnvelope>, backend<User>, backend<SocialSignIn::ProvidersResponse>, backend<SocialSignIn::ExchangeResult>,
                 backend<QList<Storefront>>)
