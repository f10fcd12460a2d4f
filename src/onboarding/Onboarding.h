#pragma once
// Hands the shell its onboarding store factory, the referral banner's store and the support sheet.
void registerOnboarding();
