#pragma once
// The account of a person who has been through onboarding and verified their email, as the
// application-level tests sign in with it: straight into the stand-in's table.
#include "core/Api.h"
#include "routes/Auth.h"

namespace testsupport {

inline constexpr const char *kReturningUserEmail = "ada@example.com";
inline constexpr const char *kReturningUserPassword = "analytical-1";

// Creates the account; the caller holds the api's lock. Its id.
inline qint64 createReturningUser(standin::Api &api)
{
    standin::NewUser user;
    user.name = QStringLiteral("Ada Lovelace");
    user.email = QString::fromLatin1(kReturningUserEmail);
    user.password = QString::fromLatin1(kReturningUserPassword);
    user.onboarded = true;
    user.emailVerified = true;
    return standin::createUser(api, user);
}

} // namespace testsupport
