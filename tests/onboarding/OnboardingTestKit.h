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
#include "onboarding/OnboardingStore.h"
#include "onboarding/OnboardingWizard.h"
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

// The onboarding store after its integrations probe, and the wizard over it at the window's
// default size, shown.
struct OnboardingShownWizard {
    explicit OnboardingShownWizard(OnboardingEnv &env)
        : store(env.client, env.auth, env.keys)
        , asksToShow(probed(store))
        , wizard(store, env.context)
    {
        wizard.resize(1180, 760);
        wizard.show();
    }

    OnboardingStore store;
    bool asksToShow;  // what the store said once probed, before the wizard was made
    OnboardingWizardView wizard;

private:
    static bool probed(OnboardingStore &s)
    {
        testsupport::run(s.probeIntegrations());
        return s.shouldShow();
    }
};
