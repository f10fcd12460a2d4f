#pragma once
// A signed-in account against the in-process stand-in with App Store Connect pointed at its
// "/asc", the shared Admin key store and importer replaced by test instances (AscEnv), plus the
// session store and the router the onboarding store and wizard work with.
#include "../appstoreconnect/AscTestKit.h"
#include "app/AppContext.h"
#include "app/AppRouter.h"
#include "app/SyncClock.h"
#include "app/SyncManager.h"
#include "app/UpdateGateStore.h"
#include "service/AuthStore.h"

#include <QCoro/QCoroSignal>

struct OnboardingEnv : AscEnv {
    class StillClock : public SyncClock {
    public:
        QCoro::Task<void> sleep(double, std::shared_ptr<SyncCancelToken> token) override
        {
            if (token->isCancelled())
                co_return;
            co_await qCoro(token.get(), &SyncCancelToken::cancelled);
        }
    };

    AuthStore auth{client, keychain};
    AppRouter router;
    UpdateGateStore gate{client, QStringLiteral("1.0.0")};
    StillClock syncClock;
    SyncManager sync{client, auth, gate, syncClock, QList<SyncStepEntry>{}};
    AppContext context{client, auth, router, gate, sync};

    OnboardingEnv() { testsupport::run(auth.restoreSession()); }

    // The stand-in's record of the account.
    bool serverOnboarded()
    {
        const auto rows = query(QStringLiteral("SELECT onboarded FROM users WHERE id = ?"), {userId});
        return !rows.isEmpty() && rows.first().value(QStringLiteral("onboarded")).toLongLong() != 0;
    }
};
