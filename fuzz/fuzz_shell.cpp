// The shell's and sign-in's answers: password sign-in and registration, the signed-in user kept
// between runs, the minimum version, the web hand-off and the password reset.
#include "FuzzKit.h"
#include "app/UpdateGateStore.h"
#include "app/WebHandoff.h"
#include "app/signin/ForgotPassword.h"
#include "service/AccountRecords.h"
#include "service/AuthStore.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<AuthStore::LoginResult>, backend<AuthStore::RegisterResult>, plain<User>,
                 backend<std::optional<UpdateGateStore::MinVersionResponse>>, backend<WebHandoff::Response>,
                 backend<ForgotPassword::Response>)
