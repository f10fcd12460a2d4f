#pragma once
// What the App Store Connect section of Settings needs of the onboarding store, behind an
// interface until the onboarding wizard's store exists: hand it the integrations, probe them
// again, and force the wizard to show.
#include "appstoreconnect/IntegrationsResponse.h"

#include <QCoro/QCoroTask>

#include <optional>

class OnboardingAccess {
public:
    virtual ~OnboardingAccess() = default;
    virtual void setIntegrations(std::optional<IntegrationsResponse> integrations) = 0;
    // GET "settings/integrations"; never throws.
    virtual QCoro::Task<void> probeIntegrations() = 0;
    virtual void setCompleted(bool completed) = 0;
    virtual void setDismissed(bool dismissed) = 0;
    // While forced, the window shows the onboarding wizard.
    virtual void setForced(bool forced) = 0;
};

// The window's store (nothing until one is installed).
inline OnboardingAccess *&onboardingAccess()
{
    static OnboardingAccess *access = nullptr;
    return access;
}
