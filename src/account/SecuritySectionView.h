#pragma once
// The security card of Settings: set or change the password, the two-factor state with its
// actions (turn on, continue or cancel a setup, recovery codes, turn off), and the passkeys,
// which are only listed (they are added and managed on the web). It owns its model and loads it
// when first shown.
#include "account/SecuritySheets.h"
#include "ui/controls/Cards.h"

#include <QDateTime>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

class APIClient;
class AuthStore;
class SecuritySectionViewModel;
class SymbolView;
class ThemedLabel;

class SecuritySectionView : public Card {
    Q_OBJECT
public:
    SecuritySectionView(APIClient &api, AuthStore &auth, QWidget *parent = nullptr);

    SecuritySectionViewModel &model() const { return *m_model; }
    // Whether the account has a password: the signed-in user's flag, true when unknown.
    bool hasPassword() const;

    // The password change of "Save" and Return in the inputs.
    QCoro::Task<void> savePassword();

    SecureInput *currentPasswordInput() const { return m_current; }
    SecureInput *newPasswordInput() const { return m_new; }
    SecureInput *confirmPasswordInput() const { return m_confirm; }
    AppButton *saveButton() const { return m_save; }
    ThemedLabel *passwordHeading() const { return m_heading; }
    ThemedLabel *passwordMessage() const { return m_message; }
    ThemedLabel *twoFactorStatus() const { return m_status; }
    AppButton *enableButton() const { return m_enable; }
    AppButton *continueSetupButton() const { return m_continueSetup; }
    AppButton *cancelSetupButton() const { return m_cancelSetup; }
    AppButton *recoveryCodesButton() const { return m_codes; }
    AppButton *regenerateButton() const { return m_regenerate; }
    AppButton *disableButton() const { return m_disable; }
    // The open sheets, if any.
    TwoFactorEnrollmentSheet *enrollmentSheet() const { return m_enrollment; }
    PasswordPromptSheet *promptSheet() const { return m_prompt; }
    RecoveryCodesSheet *codesSheet() const { return m_codesSheet; }
    // The passkey rows' texts: name, authenticator, date.
    QStringList passkeyTexts() const;

    void setNowForTesting(std::function<QDateTime()> now) { m_now = std::move(now); }

    void openEnrollment();
    void openPrompt(PasswordAction action);
    void showCodes(const QStringList &codes);

signals:
    // The password change ended (tests wait for it).
    void passwordSaveFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void renderPasswordForm();
    void renderTwoFactor();
    void renderPasskeys();
    void startSave();

    AuthStore &m_auth;
    SecuritySectionViewModel *m_model;
    std::function<QDateTime()> m_now;
    bool m_loaded = false;

    ThemedLabel *m_heading;
    ThemedLabel *m_explanation;
    QWidget *m_currentBlock;
    SecureInput *m_current;
    ThemedLabel *m_currentError;
    SecureInput *m_new;
    ThemedLabel *m_newError;
    SecureInput *m_confirm;
    ThemedLabel *m_confirmError;
    AppButton *m_save;
    ThemedLabel *m_message;
    PasswordFieldErrors m_errors;
    bool m_saving = false;
    bool m_saved = false;

    ThemedLabel *m_unavailable;
    QWidget *m_twoFactorRow;
    SymbolView *m_statusSymbol;
    ThemedLabel *m_status;
    AppButton *m_enable;
    AppButton *m_continueSetup;
    AppButton *m_cancelSetup;
    AppButton *m_codes;
    AppButton *m_regenerate;
    AppButton *m_disable;

    QWidget *m_passkeyRows;

    QPointer<TwoFactorEnrollmentSheet> m_enrollment;
    QPointer<PasswordPromptSheet> m_prompt;
    QPointer<RecoveryCodesSheet> m_codesSheet;
};
