/*
 * Registers three hooks with the shell: a factory that builds the onboarding store for a context,
 * the shared referral store, and a presenter that opens the support sheet.
 */
#include "onboarding/Onboarding.h"

#include "app/AppContext.h"
#include "app/ShellHooks.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "onboarding/OnboardingStore.h"
#include "onboarding/ReferralPromptStore.h"
#include "onboarding/SupportSheet.h"

void registerOnboarding()
{
    // The lambda runs only when the shell calls it; registering builds no store.
    shellhooks::setOnboardingFactory([](AppContext &context, QObject *parent) -> OnboardingSource * {
        return new OnboardingStore(context.api, context.auth, AdminKeyStore::shared(), parent);
    });
    shellhooks::setReferralSource(&ReferralPromptStore::shared());
    shellhooks::setSupportSheetPresenter([](AppContext &context, QString pageURL, std::optional<QString> email, QWidget *parent) {
        auto *sheet = new SupportSheet(context.api, std::move(pageURL), std::move(email), parent);
        sheet->open();
    });
}
