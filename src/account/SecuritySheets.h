#pragma once
// The sheets of the security section: turning on two-factor sign-in, the password prompt in
// front of the guarded two-factor operations, and the recovery codes; with the password input
// and the QR image they use. Every sheet is a window-modal dialog opened with open() and deleted
// when it closes. Their server work runs on the section's model, so a completion outlives the
// sheet. The setup key and the codes live only in the sheet: never logged or stored.
#include "account/EnrollmentFlow.h"
#include "ui/controls/TextFields.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>
#include <optional>

class AppButton;
class BusyIndicator;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class SecuritySectionViewModel;
class ThemedLabel;

// The styled password input: hidden characters, no way to reveal them; red edge while errored.
class SecureInput : public KitTextFieldBase {
    Q_OBJECT
public:
    explicit SecureInput(const QString &placeholder, QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &text);
    bool isErrored() const { return m_errored; }
    void setErrored(bool errored);

signals:
    void textChanged(const QString &text);
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_errored = false;
};

// The QR code of an address: 8 × 8 pixels a module, black on white with a one-module margin;
// a null image when no code can be made.
QImage qrImage(const QString &otpauthUrl);

// A sheet's frame: the title, flexible space and "Close" over a divider, then the content.
class AccountSheet : public QDialog {
    Q_OBJECT
public:
    AccountSheet(const QString &title, int width, QWidget *parent);
    AppButton *closeButton() const { return m_close; }
    QVBoxLayout *body() const { return m_body; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Runs when "Close" is pressed; closes by default.
    virtual void closePressed();

private:
    AppButton *m_close;
    QVBoxLayout *m_body;
};

// The recovery codes with "Copy all" and the done button; a sheet's content or embedded.
class RecoveryCodesView : public QWidget {
    Q_OBJECT
public:
    RecoveryCodesView(QStringList codes, const QString &title, bool embedded, QWidget *parent = nullptr);
    AppButton *copyButton() const { return m_copy; }
    AppButton *doneButton() const { return m_done; }
    bool copied() const { return m_copied; }
    // The codes one a line, the last without a line feed.
    static QString joined(const QStringList &codes);

signals:
    void done();

private:
    void copyAll();
    QStringList m_codes;
    AppButton *m_copy;
    AppButton *m_done;
    bool m_copied = false;
};

class RecoveryCodesSheet : public QDialog {
    Q_OBJECT
public:
    RecoveryCodesSheet(QStringList codes, const QString &title, QWidget *parent);
    RecoveryCodesView *view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RecoveryCodesView *m_view;
};

// The operations guarded by the account password.
enum class PasswordAction { disable, viewCodes, regenerateCodes };

class PasswordPromptSheet : public AccountSheet {
    Q_OBJECT
public:
    // `onDone` gets the codes (or none for disable) after the sheet closed itself; it is called
    // even when the sheet was closed while the operation ran, as long as the model lives.
    using Done = std::function<void(std::optional<QStringList>)>;
    PasswordPromptSheet(PasswordAction action, SecuritySectionViewModel &model, bool needsPassword, Done onDone, QWidget *parent);

    static QString titleFor(PasswordAction action);
    SecureInput *passwordField() const { return m_password; }
    AppButton *confirmButton() const { return m_confirm; }
    ThemedLabel *errorLabel() const { return m_error; }
    bool isWorking() const { return m_working; }
    void submit();

private:
    void render();

    PasswordAction m_action;
    QPointer<SecuritySectionViewModel> m_model;
    bool m_needsPassword;
    Done m_onDone;
    SecureInput *m_password = nullptr;
    AppButton *m_confirm;
    ThemedLabel *m_error;
    bool m_working = false;
};

class TwoFactorEnrollmentSheet : public AccountSheet {
    Q_OBJECT
public:
    TwoFactorEnrollmentSheet(SecuritySectionViewModel &model, bool needsPassword, QWidget *parent);

    const EnrollmentFlow &flow() const { return m_flow; }
    SecureInput *passwordField() const { return m_password; }
    AppButton *continueButton() const { return m_continue; }
    AppButton *tryAgainButton() const { return m_tryAgain; }
    QLineEdit *codeField() const;
    AppButton *verifyButton() const { return m_verify; }
    AppButton *copyKeyButton() const { return m_copyKey; }
    AppButton *cancelSetupButton() const { return m_cancelSetup; }
    QLabel *qrLabel() const { return m_qr; }
    ThemedLabel *keyLabel() const { return m_key; }
    RecoveryCodesView *codesView() const { return m_codesView; }
    // Escape and the window's close button end the sheet like "Close".
    void reject() override;

signals:
    // The flow moved (tests wait for it).
    void stepChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void closePressed() override;

private:
    void carryOut(const EnrollmentFlow::Effects &effects);
    void render();
    void onStarted(std::optional<SecuritySectionViewModel::EnrollmentStart> enrollment, QString failure);
    void onConfirmed(std::optional<QStringList> codes, QString failure);

    EnrollmentFlow m_flow;
    QPointer<SecuritySectionViewModel> m_model;
    QStackedWidget *m_pages;
    QWidget *m_passwordPage;
    QWidget *m_autoPage;
    QWidget *m_scanPage;
    QWidget *m_recoveryPage;
    SecureInput *m_password = nullptr;
    AppButton *m_continue = nullptr;
    ThemedLabel *m_passwordError = nullptr;
    BusyIndicator *m_busy = nullptr;
    ThemedLabel *m_autoError = nullptr;
    AppButton *m_tryAgain = nullptr;
    QLabel *m_qr = nullptr;
    ThemedLabel *m_key = nullptr;
    AppButton *m_copyKey = nullptr;
    AppTextField *m_code = nullptr;
    ThemedLabel *m_scanError = nullptr;
    ThemedLabel *m_clockHint = nullptr;
    AppButton *m_cancelSetup = nullptr;
    AppButton *m_verify = nullptr;
    RecoveryCodesView *m_codesView = nullptr;
};
