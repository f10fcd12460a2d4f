#pragma once
// The steps of turning on two-factor sign-in, without any widget: password (confirm the account
// password, or start at once for an account without one), scan (the setup key and QR code, then
// a code from the authenticator app), recovery (the new recovery codes), closed. The sheet feeds
// it the user's actions and the answers of the server, and carries out the effects it returns.
#include "account/SecuritySectionViewModel.h"

#include <QString>
#include <QStringList>

#include <optional>

class EnrollmentFlow {
public:
    enum class Step { password, scan, recovery, closed };

    // What the sheet has to do after an event.
    struct Effects {
        bool start = false;        // ask the server for an enrolment with password()
        std::optional<QString> confirm;  // confirm with this code
        bool withdraw = false;     // withdraw the unconfirmed enrolment with password()
        bool dismiss = false;      // close the sheet
        bool operator==(const Effects &) const = default;
    };

    explicit EnrollmentFlow(bool needsPassword) : m_needsPassword(needsPassword) {}

    Step step() const { return m_step; }
    bool needsPassword() const { return m_needsPassword; }
    bool isWorking() const { return m_working; }
    const std::optional<QString> &errorText() const { return m_error; }
    const std::optional<SecuritySectionViewModel::EnrollmentStart> &enrollment() const { return m_enrollment; }
    const QStringList &recoveryCodes() const { return m_codes; }
    const QString &password() const { return m_password; }
    const QString &code() const { return m_code; }
    void setPassword(const QString &password) { m_password = password; }
    void setCode(const QString &code) { m_code = code; }

    // "Continue" is enabled with a typed password; "Verify" with at least 6 characters (before
    // trimming). Return in either field acts whatever was typed.
    bool canContinue() const { return !m_password.isEmpty() && !m_working; }
    bool canVerify() const { return m_code.size() >= 6 && !m_working; }

    // The sheet came on screen (once): an account without a password starts at once.
    Effects appeared();
    // "Continue" or Return in the password field.
    Effects continuePressed();
    // "Try again" (account without a password, after a failed start).
    Effects tryAgainPressed();
    // "Verify" or Return in the code field.
    Effects verifyPressed();
    // "Close" or "Cancel setup".
    Effects closePressed();
    // The recovery codes' done action.
    Effects codesDone();

    void startSucceeded(SecuritySectionViewModel::EnrollmentStart enrollment);
    void startFailed(QString message);
    void confirmSucceeded(QStringList codes);
    void confirmFailed(QString message);

    // The code as it is sent: without leading and trailing spaces and tabs (line breaks stay).
    static QString trimmedCode(const QString &code);

private:
    Effects begin();

    bool m_needsPassword;
    Step m_step = Step::password;
    bool m_appeared = false;
    bool m_working = false;
    std::optional<QString> m_error;
    std::optional<SecuritySectionViewModel::EnrollmentStart> m_enrollment;
    QStringList m_codes;
    QString m_password;
    QString m_code;
};
