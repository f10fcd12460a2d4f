// The account settings' answers: the profile, e-mail notifications, referrals, the verification
// e-mail, and the password and two-factor section (its state, enrolment and recovery codes).
#include "FuzzKit.h"
#include "account/AccountRecords.h"
#include "account/SecurityRecords.h"
#include "account/SecuritySectionViewModel.h"
#include "account/SettingsViewModel.h"

using namespace fuzzkit;
QM_FUZZ_DECODERS(backend<std::optional<ProfileResponse>>, backend<NotificationPreferences>, backend<std::optional<ReferralResponse>>,
                 backend<SettingsViewModel::VerificationResponse>, backend<SecurityResponse>,
                 backend<SecuritySectionViewModel::EnrollmentResponse>, backend<SecuritySectionViewModel::CodesResponse>)
