// The Settings screen and the security sheets as drawn, against the stand-in server: every card,
// offline, the notification switch that goes back, the password form, turning two-factor on with
// the QR code and a real code, the recovery codes, the secret copies, the referral copies and the
// scroll to a card another screen asked for. Screenshots light and dark under artifacts/screens.
#include "account/SecuritySectionView.h"
#include "account/SecuritySectionViewModel.h"
#include "account/SettingsScreen.h"
#include "ui/controls/ToggleSwitch.h"
#include "account/SettingsViewModel.h"
#include "app/AppRouter.h"
#include "app/ShellHooks.h"
#include "app/Updater.h"
#include "appstoreconnect/ASCConnectView.h"
#include "routes/Auth.h"
#include "support/AppearanceShots.h"
#include "support/LayoutCheck.h"
#include "support/SignedInEnv.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/SegmentedPills.h"
#include "ui/controls/TextFields.h"
#include "ui/controls/ThemedLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using testsupport::run;

namespace {

// Stands in for the updater's feed download and fails with an exception, so the updater under test
// gets no feed data.
QCoro::Task<QByteArray> noFeed(QUrl)
{
    throw std::runtime_error("no feed in tests");
    // Not reached, but the keyword makes this function a coroutine. Without it the exception would
    // leave the call itself instead of being kept in the task and thrown again where the task is
    // awaited.
    co_return QByteArray();
}

// Has to match the password of the account SignedInEnv signs in. The steps below that expect
// success type this one, and the refusals type something else.
const QString kSettingsScreenPassword = QStringLiteral("secret-pass-1");

// A signed-in window's worth of Settings: the stand-in, the session, the model and the screen.
struct ScreenEnv {
    // Members are destroyed in reverse order, so the screen goes before the model, updater, router
    // and environment it was built on. Keep the environment first and the screen after the others
    // it uses.
    SignedInEnv env;
    AppRouter router;
    UpdaterController updater{QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), QStringLiteral("1.0.0"), noFeed};
    std::unique_ptr<SettingsViewModel> model;
    std::unique_ptr<SettingsScreen> screen;
    // One entry for each request to the support sheet, as page, a bar, then the email, with
    // nothing after the bar when no email was passed.
    QStringList supportRequests;

    // With `social` set, the signed-in account is replaced by a new one that has no password yet.
    // The new token has to be in the keychain before restoreSession runs, so that the restored
    // session belongs to that account.
    explicit ScreenEnv(bool social = false)
    {
        if (social) {
            std::lock_guard guard(env.api().lock());
            const qint64 id = standin::createUser(env.api(), {QStringLiteral("Grace"), QStringLiteral("grace@example.test"), QString()});
            env.keychain.write(env.api().issueToken(id), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        }
        run(env.auth.restoreSession());
        // Created after the session is restored, so the model starts with a signed-in user.
        model = std::make_unique<SettingsViewModel>(env.client, &env.auth);
    }

    // Builds the screen from the current model and returns it once it is exposed and settled. The
    // size is fixed so that the layout checks and screenshots start from the same window. A test
    // that opens a second time drops the old screen first, because the assignment would destroy it
    // only after the new one is built.
    SettingsScreen &open()
    {
        SettingsScreen::Services services{env.client, env.auth, router, *model, updater,
                                          [this](QString page, std::optional<QString> email, QWidget *) {
                                              // Records the request instead of showing a sheet;
                                              // helpOpensTheSupportSheetOfSettings reads the list.
                                              supportRequests << page + QLatin1Char('|') + email.value_or(QString());
                                          }};
        // Without a signed-in user the screen gets a default User instead of an access to an empty
        // optional.
        screen = std::make_unique<SettingsScreen>(std::move(services), env.auth.state().user().value_or(User{}));
        screen->resize(1180, 760);
        screen->show();
        testsupport::expectExposed(screen.get());
        settle();
        return *screen;
    }

    // Waits until the model and the security section have their answers.
    void settle()
    {
        // Generous limits: both answers always come (or the model goes offline); only a busy
        // machine makes them slow.
        env.waitUntil([this] { return model->referrals().has_value() || model->isOffline(); }, 20000);
        // An offline model ends this wait as well, even if the section has not read its saved copy
        // yet. That is why offlineFromSavedCopies waits for the section again by itself.
        env.waitUntil([this] { return screen->securitySection()->model().security().has_value() || model->isOffline(); }, 20000);
        // Qt posts layout requests rather than running them at once, so the pending ones are
        // delivered before the caller measures or clicks.
        testsupport::deliverPostedEvents();
    }

    // Valid only after open(), since the screen does not exist before it.
    SecuritySectionView &security() { return *screen->securitySection(); }

    // Shows the part of the page that holds `widget` and saves both appearances.
    void shoot(QWidget *widget, const QString &name)
    {
        // The widget near the top of the visible part.
        QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
        // The target is 120 pixels above the widget, kept between 0 and the bar's maximum. A
        // widget at y 500 gives 380, one at y 80 gives 0, and with a maximum of 300 the first one
        // gives 300.
        bar->setValue(qMin(bar->maximum(), qMax(0, widget->mapTo(screen->scrollArea()->widget(), QPoint(0, 0)).y() - 120)));
        // QVERIFY returns from the function it stands in. A failed save marks the test as failed,
        // but the calling test carries on after shoot().
        QVERIFY(testsupport::saveInBothAppearances(*screen, name));
    }
};

// True only when the clipboard holds the hint that clipboard managers such as KDE's read, with
// exactly the bytes "secret". Without clipboard data, or without that format, the answer is false.
// The tests use it both ways: the setup key and the recovery codes must carry the mark, the
// referral code must not.
bool clipboardIsSecret()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->data(QStringLiteral("x-kde-passwordManagerHint")) == QByteArray("secret");
}

} // namespace

// Every test builds its own ScreenEnv, so accounts, answers and models do not carry over. The
// settings store, the theme, the clipboard and the shell hooks belong to the whole process: init()
// resets the first two, and a test that sets a hook clears it. Requests run asynchronously, so a
// test clicks or types, waits for a state of the model, sheet or section, and then checks what is
// drawn.
class TestSettingsScreen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function. Without it, the appearance picked in
    // profileAndAppearance or left by an earlier run could decide how the next test starts.
    void init()
    {
        QSettings().remove(QStringLiteral("appearance"));
        Theme::shared().setAppearance(Theme::Appearance::light);
    }

    void everyCardInOrder()
    {
        ScreenEnv s;
        SettingsScreen &screen = s.open();
        QM_VERIFY_LAYOUT(&screen);
        QCOMPARE(screen.nameField()->text(), QStringLiteral("Ada"));
        QCOMPARE(screen.emailField()->text(), QStringLiteral("ada@example.test"));
        QVERIFY(screen.resendButton()->isVisible());
        QVERIFY(screen.referralCard()->isVisible());
        QVERIFY(screen.digestSwitch()->isEnabled() && screen.digestSwitch()->isChecked());
        QVERIFY(!screen.marketingSwitch()->isChecked());
        QCOMPARE(screen.securitySection()->twoFactorStatus()->text(), QStringLiteral("Add a second step when signing in"));
        QVERIFY(screen.securitySection()->enableButton()->isVisible());
        QVERIFY(screen.securitySection()->currentPasswordInput()->isVisible());
        // At most 760 wide, centred.
        QWidget *column = screen.securitySection()->parentWidget();
        QVERIFY(column->width() <= 760);
        // The column's left edge is due at half the space left over, give or take 2 pixels. With a
        // viewport 1180 wide and a column of 760 that is 210, so 208 to 212 pass. Measuring from
        // the screen's edge assumes that the viewport starts there too.
        QVERIFY(qAbs(column->mapTo(&screen, QPoint(0, 0)).x() - (screen.scrollArea()->viewport()->width() - column->width()) / 2) <= 2);
        // "Help & feedback" waits for a support sheet; "Email support" writes to the build's address.
        QVERIFY(!screen.helpButton()->isEnabled());
        QVERIFY(SettingsScreen::supportEmail().contains(QLatin1Char('@')));

        s.shoot(screen.nameField(), QStringLiteral("settings-account"));
        s.shoot(screen.securitySection(), QStringLiteral("settings-security"));
        s.shoot(screen.referralCard(), QStringLiteral("settings-referral"));
        // Goes to the very end of the page, so the last cards are pictured whatever their height.
        screen.scrollArea()->verticalScrollBar()->setValue(screen.scrollArea()->verticalScrollBar()->maximum());
        QVERIFY(testsupport::saveInBothAppearances(screen, QStringLiteral("settings-bottom")));
        // Checked a second time because the page has since been scrolled and drawn in both
        // appearances.
        QM_VERIFY_LAYOUT(&screen);
    }

    // Opens the screen twice on one environment: online to fill the saved copies, then with the
    // server stopped and a new model, so that what appears can only come from those copies.
    void offlineFromSavedCopies()
    {
        ScreenEnv s;
        s.open();
        // Saving runs in the background. Stopping before the copies are written could leave the
        // second screen with nothing to show.
        waitForCacheWritesForTesting();
        // The old screen was built on the old model, so it has to go before the model is replaced
        // below.
        s.screen.reset();
        s.env.server.stop();
        // A new model holds no answers in memory; keeping the old one would hide a missing saved
        // copy.
        s.model = std::make_unique<SettingsViewModel>(s.env.client, &s.env.auth);
        SettingsScreen &screen = s.open();
        // The saved copies are read off the main thread and the refused connection comes in on
        // its own time: the model goes offline, and the referral card and the security section
        // show the copies once read.
        QTRY_VERIFY_WITH_TIMEOUT(s.model->isOffline(), 20000);
        // Offline the switches show their state but cannot be changed, as a change could not be
        // saved.
        QVERIFY(!screen.digestSwitch()->isEnabled());
        QVERIFY(!screen.marketingSwitch()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(screen.referralCard()->isVisible(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(s.security().model().security().has_value(), 20000);
        QM_VERIFY_LAYOUT(&screen);
        screen.scrollArea()->verticalScrollBar()->setValue(0);
        QVERIFY(testsupport::saveInBothAppearances(screen, QStringLiteral("settings-offline")));
    }

    // The session is restored while the server still runs, and the server stops before the screen
    // opens, so no answer and no saved copy exists. The parts that depend on an answer stay hidden
    // instead of showing guessed values.
    void offlineWithNothingSaved()
    {
        ScreenEnv s;
        s.env.server.stop();
        SettingsScreen &screen = s.open();
        QVERIFY(!screen.referralCard()->isVisible());
        QVERIFY(!s.security().twoFactorStatus()->isVisible());
        QVERIFY(s.security().passkeyTexts().isEmpty());
        QM_VERIFY_LAYOUT(&screen);
        s.shoot(s.screen->securitySection(), QStringLiteral("settings-offline-security"));
    }

    void aNotificationSwitchGoesBackWhenTheSaveFails()
    {
        ScreenEnv s;
        SettingsScreen &screen = s.open();
        s.env.force(QStringLiteral("PATCH"), QStringLiteral("settings/notifications"), standin::Reply::error(500, QStringLiteral("Could not save.")));
        QTest::mouseClick(screen.marketingSwitch(), Qt::LeftButton);
        QVERIFY(screen.marketingSwitch()->isChecked());  // moves at once
        // Also shows that the save has begun. If it had not, the wait below would end at once,
        // before any answer.
        QVERIFY(!screen.marketingSwitch()->isEnabled());  // while saving
        QVERIFY(s.env.waitUntil([&] { return !s.model->isSavingNotifications(); }));
        QVERIFY(!screen.marketingSwitch()->isChecked());
        // The text is the one from the server's answer, not a general message of the screen.
        QCOMPARE(screen.notificationsErrorLabel()->text(), QStringLiteral("Could not save."));
        QM_VERIFY_LAYOUT(&screen);
        s.shoot(screen.notificationsErrorLabel(), QStringLiteral("settings-notifications-error"));

        // The digest starts switched on, so this click turns it off. The save succeeds, and that
        // also has to clear the error left by the marketing switch.
        QTest::mouseClick(screen.digestSwitch(), Qt::LeftButton);
        QVERIFY(s.env.waitUntil([&] { return !s.model->isSavingNotifications(); }));
        QVERIFY(!screen.digestSwitch()->isChecked());
        QVERIFY(!screen.notificationsErrorLabel()->isVisible());
        {
            std::lock_guard guard(s.env.api().lock());
            QCOMPARE(s.env.api().db().one(QStringLiteral("SELECT digest FROM notification_prefs"))->value(QStringLiteral("digest")).toInt(), 0);
        }
    }

    void profileAndAppearance()
    {
        ScreenEnv s;
        SettingsScreen &screen = s.open();
        // Selecting first makes the typing replace "Ada"; otherwise the new name would be added to
        // the old one.
        screen.nameField()->lineEdit()->selectAll();
        QTest::keyClicks(screen.nameField()->lineEdit(), QStringLiteral("Ada Lovelace"));
        QCOMPARE(s.model->name(), QStringLiteral("Ada Lovelace"));
        QTest::mouseClick(screen.saveProfileButton(), Qt::LeftButton);
        // Waits for the message and for the end of the save, so that the checks below see the
        // finished state.
        QVERIFY(s.env.waitUntil([&] { return s.model->profileMessage().has_value() && !s.model->isSavingProfile(); }));
        QCOMPARE(screen.profileMessageLabel()->text(), QStringLiteral("Profile updated."));
        QCOMPARE(s.env.auth.state().user()->name, QStringLiteral("Ada Lovelace"));  // the signed-in user was refreshed
        // An empty name disables the button; spaces count as filled.
        screen.nameField()->setText(QString());
        QVERIFY(!screen.saveProfileButton()->isEnabled());
        screen.nameField()->setText(QStringLiteral("  "));
        QVERIFY(screen.saveProfileButton()->isEnabled());
        QM_VERIFY_LAYOUT(&screen);

        // Appearance: the picker writes the setting and applies it.
        QAbstractButton *dark = screen.appearancePicker()->pills().at(2);
        QTest::mouseClick(dark, Qt::LeftButton);
        QCOMPARE(QSettings().value(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
        QVERIFY(Theme::shared().isDark());
        // Pill 1 is light, as pill 2 was dark. Going back shows that the choice is applied in both
        // directions and not only on the first click.
        QTest::mouseClick(screen.appearancePicker()->pills().at(1), Qt::LeftButton);
        QVERIFY(!Theme::shared().isDark());
        QCOMPARE(QSettings().value(QStringLiteral("appearance")).toString(), QStringLiteral("light"));
    }

    // A sent verification is a lasting state of the button: it reads "Sent" and stays disabled, so
    // a second click cannot ask for another email.
    void verificationResend()
    {
        ScreenEnv s;
        SettingsScreen &screen = s.open();
        QTest::mouseClick(screen.resendButton(), Qt::LeftButton);
        QVERIFY(s.env.waitUntil([&] { return s.model->verification() == AccountSettingsSource::Verification::sent; }));
        QCOMPARE(*screen.resendButton()->title(), QStringLiteral("Sent"));
        QVERIFY(!screen.resendButton()->isEnabled());
        QM_VERIFY_LAYOUT(&screen);
        s.shoot(screen.resendButton(), QStringLiteral("settings-verification-sent"));
    }

    // Sends a refused form first and a correct one after it on the same screen, so that the second
    // pass also shows the field error being cleared.
    void passwordFormByField()
    {
        ScreenEnv s;
        SettingsScreen &screen = s.open();
        SecuritySectionView &security = s.security();
        QVERIFY(!security.saveButton()->isEnabled());
        QTest::keyClicks(security.currentPasswordInput()->lineEdit(), kSettingsScreenPassword);
        QTest::keyClicks(security.newPasswordInput()->lineEdit(), QStringLiteral("new-pass-123"));
        QTest::keyClicks(security.confirmPasswordInput()->lineEdit(), QStringLiteral("new-pass-124"));
        // Enabled although the two new passwords differ in their last character. The button does
        // not compare them; the refusal comes after the click and is assigned to the confirmation
        // field.
        QVERIFY(security.saveButton()->isEnabled());
        // Created before the click so that no signal is missed. Each wait() needs a further
        // emission, so the second one below cannot pass on the first save's signal.
        QSignalSpy finished(&security, &SecuritySectionView::passwordSaveFinished);
        QTest::mouseClick(security.saveButton(), Qt::LeftButton);
        QVERIFY(finished.wait(8000));
        QVERIFY(security.confirmPasswordInput()->isErrored());
        QVERIFY(!security.newPasswordInput()->isErrored());
        QCOMPARE(security.newPasswordInput()->text(), QString());  // a refusal empties the inputs
        QM_VERIFY_LAYOUT(&screen);
        s.shoot(security.saveButton(), QStringLiteral("settings-password-error"));

        // All three inputs are typed again because the refusal emptied them.
        QTest::keyClicks(security.currentPasswordInput()->lineEdit(), kSettingsScreenPassword);
        QTest::keyClicks(security.newPasswordInput()->lineEdit(), QStringLiteral("new-pass-123"));
        QTest::keyClicks(security.confirmPasswordInput()->lineEdit(), QStringLiteral("new-pass-123"));
        // Return in the last field has to submit the form just as the button does.
        QTest::keyClick(security.confirmPasswordInput()->lineEdit(), Qt::Key_Return);
        QVERIFY(finished.wait(8000));
        QCOMPARE(security.passwordMessage()->text(), QStringLiteral("Password updated."));
        QVERIFY(!security.confirmPasswordInput()->isErrored());
        QM_VERIFY_LAYOUT(&screen);
    }

    // For an account without a password the form has no current-password input, and the two new
    // ones are enough to enable the button. After the save the same form has to switch to its
    // usual shape, with the other heading and the current password asked for.
    void anAccountWithoutPasswordSetsOne()
    {
        ScreenEnv s(true);
        SettingsScreen &screen = s.open();
        SecuritySectionView &security = s.security();
        QCOMPARE(security.passwordHeading()->text(), QStringLiteral("Set a password"));
        QVERIFY(!security.currentPasswordInput()->isVisible());
        QM_VERIFY_LAYOUT(&screen);
        s.shoot(security.passwordHeading(), QStringLiteral("settings-set-password"));
        QTest::keyClicks(security.newPasswordInput()->lineEdit(), QStringLiteral("first-pass-1"));
        QTest::keyClicks(security.confirmPasswordInput()->lineEdit(), QStringLiteral("first-pass-1"));
        QVERIFY(security.saveButton()->isEnabled());
        QSignalSpy finished(&security, &SecuritySectionView::passwordSaveFinished);
        QTest::mouseClick(security.saveButton(), Qt::LeftButton);
        QVERIFY(finished.wait(8000));
        QCOMPARE(security.passwordMessage()->text(), QStringLiteral("Password set. You can now also sign in with your email."));
        QCOMPARE(security.passwordHeading()->text(), QStringLiteral("Update password"));
        QVERIFY(security.currentPasswordInput()->isVisible());
        QM_VERIFY_LAYOUT(&screen);
    }

    // Runs as one long test because each part needs the state left by the one before: setup turns
    // two-factor on, the recovery codes are then shown and regenerated, and disabling leads back
    // to the start. The enrollment sheet moves from the password to the scan step and then to the
    // recovery codes.
    void turningTwoFactorOnAndOff()
    {
        ScreenEnv s;
        SettingsScreen &screen = s.open();
        SecuritySectionView &security = s.security();
        QTest::mouseClick(security.enableButton(), Qt::LeftButton);
        TwoFactorEnrollmentSheet *sheet = security.enrollmentSheet();
        QVERIFY(sheet && sheet->isVisible());
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(sheet->parentWidget(), static_cast<QWidget *>(&security));
        QVERIFY(sheet->isModal());
        QVERIFY(!sheet->continueButton()->isEnabled());
        QM_VERIFY_LAYOUT(sheet);
        QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("sheet-enrollment-password")));

        // A wrong password is refused inside the sheet.
        QTest::keyClicks(sheet->passwordField()->lineEdit(), QStringLiteral("wrong"));
        QTest::keyClick(sheet->passwordField()->lineEdit(), Qt::Key_Return);
        QVERIFY(s.env.waitUntil([&] { return sheet->flow().errorText().has_value(); }));
        QM_VERIFY_LAYOUT(sheet);
        QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("sheet-enrollment-password-error")));

        // setText replaces the refused password; typed keys would be added to it.
        sheet->passwordField()->setText(kSettingsScreenPassword);
        QTest::mouseClick(sheet->continueButton(), Qt::LeftButton);
        QVERIFY(s.env.waitUntil([&] { return sheet->flow().step() == EnrollmentFlow::Step::scan; }));
        QVERIFY(sheet->qrLabel()->isVisible());
        QCOMPARE(sheet->qrLabel()->size(), QSize(150, 150));
        // Kept as a copy, because the label, the clipboard, the otpauth address and the generated
        // code are all compared with or made from this one value.
        const QString secret = sheet->flow().enrollment()->secret;
        // The key shows and reads as sent: no groups, so a selection copies what is typed.
        QCOMPARE(sheet->keyLabel()->text(), secret);
        QCOMPARE(QAccessible::queryAccessibleInterface(sheet->keyLabel())->text(QAccessible::Name), secret);
        QM_VERIFY_LAYOUT(sheet);
        QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("sheet-enrollment-scan")));
        // The QR code carries the otpauth address (the same secret).
        QCOMPARE(QUrlQuery(QUrl(sheet->flow().enrollment()->otpauthUrl)).queryItemValue(QStringLiteral("secret")), secret);

        // "Copy key": the key, marked as a secret for clipboard managers.
        QTest::mouseClick(sheet->copyKeyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), secret);
        QVERIFY(clipboardIsSecret());

        // A refused code shows the message and the clock hint.
        QTest::keyClicks(sheet->codeField(), QStringLiteral("000000"));
        QTest::mouseClick(sheet->verifyButton(), Qt::LeftButton);
        // Both conditions are needed for a picture of the refused state rather than of a sheet
        // still busy with the request.
        QVERIFY(s.env.waitUntil([&] { return sheet->flow().errorText().has_value() && !sheet->flow().isWorking(); }));
        QM_VERIFY_LAYOUT(sheet);
        QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("sheet-enrollment-scan-error")));

        qint64 standInNow = 0;  // the instant the stand-in checks the code at
        {
            std::lock_guard guard(s.env.api().lock());
            standInNow = s.env.api().nowSecs();
        }
        // A space in front and a tab behind imitate a pasted code, so this step passes only if
        // they are dropped before the code is compared. setText also replaces the refused code.
        sheet->codeField()->setText(QStringLiteral(" ") + standin::totpCode(secret, standInNow) + QStringLiteral("\t"));
        QTest::keyClick(sheet->codeField(), Qt::Key_Return);
        QVERIFY(s.env.waitUntil([&] { return sheet->flow().step() == EnrollmentFlow::Step::recovery; }));
        RecoveryCodesView *codes = sheet->codesView();
        QVERIFY(codes && codes->isVisible());
        QM_VERIFY_LAYOUT(sheet);
        QVERIFY(testsupport::saveInBothAppearances(*sheet, QStringLiteral("sheet-enrollment-codes")));
        QTest::mouseClick(codes->copyButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), RecoveryCodesView::joined(sheet->flow().recoveryCodes()));
        // Ten codes, one to a line, have nine line breaks between them and none after the last.
        QCOMPARE(QGuiApplication::clipboard()->text().count(QLatin1Char('\n')), 9);
        QVERIFY(clipboardIsSecret());
        QCOMPARE(*codes->copyButton()->title(), QStringLiteral("Copied"));
        // "Done" leads to the sheet's deletion. The guarded pointer turns null then, while `sheet`
        // would dangle, so the wait can watch only the guarded one.
        QPointer<TwoFactorEnrollmentSheet> gone(sheet);
        QTest::mouseClick(codes->doneButton(), Qt::LeftButton);
        QVERIFY(s.env.waitUntil([&] { return gone.isNull(); }));
        // Needs no further wait: confirming reloads the status before it hands over the codes, so
        // the section is up to date by the time the sheet is gone.
        QCOMPARE(security.twoFactorStatus()->text(), QStringLiteral("Enabled"));
        QVERIFY(security.recoveryCodesButton()->isVisible() && security.disableButton()->isVisible());
        QM_VERIFY_LAYOUT(&screen);
        s.shoot(&security, QStringLiteral("settings-security-enabled"));

        // "Recovery codes": the prompt, a wrong password, then the codes sheet.
        QTest::mouseClick(security.recoveryCodesButton(), Qt::LeftButton);
        PasswordPromptSheet *prompt = security.promptSheet();
        QVERIFY(prompt && prompt->isVisible());
        QVERIFY(!prompt->confirmButton()->isEnabled());
        QTest::keyClicks(prompt->passwordField()->lineEdit(), QStringLiteral("wrong"));
        QTest::mouseClick(prompt->confirmButton(), Qt::LeftButton);
        QVERIFY(s.env.waitUntil([&] { return !prompt->errorLabel()->text().isEmpty() && !prompt->isWorking(); }));
        // Unlike the password form, which empties its inputs after a refusal, the prompt leaves
        // the text to be corrected.
        QCOMPARE(prompt->passwordField()->text(), QStringLiteral("wrong"));  // kept
        QM_VERIFY_LAYOUT(prompt);
        QVERIFY(testsupport::saveInBothAppearances(*prompt, QStringLiteral("sheet-password-prompt-error")));
        prompt->passwordField()->setText(kSettingsScreenPassword);
        QTest::keyClick(prompt->passwordField()->lineEdit(), Qt::Key_Return);
        QVERIFY(s.env.waitUntil([&] { return security.codesSheet() && security.codesSheet()->isVisible(); }));
        RecoveryCodesSheet *codesSheet = security.codesSheet();
        // The labels are found by object name, one for each code. None has been used to sign in,
        // so all ten are still listed.
        QCOMPARE(codesSheet->findChildren<QLabel *>(QStringLiteral("recoveryCode")).size(), 10);
        QM_VERIFY_LAYOUT(codesSheet);
        QVERIFY(testsupport::saveInBothAppearances(*codesSheet, QStringLiteral("sheet-recovery-codes")));
        QTest::mouseClick(codesSheet->view()->copyButton(), Qt::LeftButton);
        QVERIFY(clipboardIsSecret());
        QTest::mouseClick(codesSheet->view()->doneButton(), Qt::LeftButton);
        // Has to finish before "Regenerate" below. Otherwise the next wait for a codes sheet could
        // pass on this old one.
        QVERIFY(s.env.waitUntil([&] { return !security.codesSheet(); }));

        // "Regenerate" closed during the request still shows the new codes.
        QTest::mouseClick(security.regenerateButton(), Qt::LeftButton);
        // Each action brings its own prompt, so the pointer is fetched again instead of reusing
        // the one that was confirmed.
        prompt = security.promptSheet();
        QVERIFY(prompt);
        prompt->passwordField()->setText(kSettingsScreenPassword);
        prompt->submit();
        // Closes the prompt right after submit(), without waiting for an answer. The old codes are
        // replaced by then or soon will be, so the new ones must be shown even with the prompt
        // gone. `prompt` is not used again until it is fetched anew.
        QTest::mouseClick(prompt->closeButton(), Qt::LeftButton);
        QVERIFY(s.env.waitUntil([&] { return security.codesSheet() && security.codesSheet()->isVisible(); }));
        security.codesSheet()->close();

        // "Disable": the prompt closes, no codes follow, and the section shows the new state.
        QTest::mouseClick(security.disableButton(), Qt::LeftButton);
        prompt = security.promptSheet();
        QM_VERIFY_LAYOUT(prompt);
        QVERIFY(testsupport::saveInBothAppearances(*prompt, QStringLiteral("sheet-password-prompt")));
        prompt->passwordField()->setText(kSettingsScreenPassword);
        QTest::mouseClick(prompt->confirmButton(), Qt::LeftButton);
        // The button returns only when the section shows two-factor as off, so this covers both
        // the request and the reload.
        QVERIFY(s.env.waitUntil([&] { return security.enableButton()->isVisible(); }));
        // Confirms that the sheet closed above is gone and that disabling opened no other.
        QVERIFY(!security.codesSheet());
    }

    // Goes through the ways a setup can be left: the cancel button, Escape, and a setup started
    // without the sheet, which nothing withdraws and which therefore stays pending.
    void cancellingASetupWithdrawsIt()
    {
        ScreenEnv s(true);  // no password: the sheet starts at once
        SettingsScreen &screen = s.open();
        SecuritySectionView &security = s.security();
        QTest::mouseClick(security.enableButton(), Qt::LeftButton);
        TwoFactorEnrollmentSheet *sheet = security.enrollmentSheet();
        QVERIFY(s.env.waitUntil([&] { return sheet->flow().step() == EnrollmentFlow::Step::scan; }));
        QTest::mouseClick(sheet->cancelSetupButton(), Qt::LeftButton);
        // The withdrawal runs after the sheet is gone; the section reloads.
        QVERIFY(s.env.waitUntil([&] {
            std::lock_guard guard(s.env.api().lock());
            return !s.env.api().db().one(QStringLiteral("SELECT user_id FROM two_factor_pending")).has_value();
        }));
        // A second wait, because the row's removal on the server comes before the section has
        // loaded the new state.
        QVERIFY(s.env.waitUntil([&] { return security.enableButton()->isVisible(); }));
        QM_VERIFY_LAYOUT(&screen);

        // Escape in the scan step withdraws too.
        QTest::mouseClick(security.enableButton(), Qt::LeftButton);
        // The first sheet is gone, so the pointer has to be taken again before it is used.
        sheet = security.enrollmentSheet();
        QVERIFY(s.env.waitUntil([&] { return sheet->flow().step() == EnrollmentFlow::Step::scan; }));
        QVERIFY(security.model().security()->twoFactor.available);
        QPointer<TwoFactorEnrollmentSheet> escaped(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        // The sheet closes first and the withdrawal may still be under way, hence one wait for the
        // sheet and another for the row.
        QVERIFY(s.env.waitUntil([&] { return escaped.isNull(); }));
        QVERIFY(s.env.waitUntil([&] {
            std::lock_guard guard(s.env.api().lock());
            return !s.env.api().db().one(QStringLiteral("SELECT user_id FROM two_factor_pending")).has_value();
        }));

        // A setup left pending shows "Continue setup" and "Cancel setup".
        run(security.model().startTwoFactor(QString()));
        // Starting a setup does not refresh the status by itself; the section shows it as pending
        // after this load.
        run(security.model().load());
        QVERIFY(security.continueSetupButton()->isVisible() && security.cancelSetupButton()->isVisible());
        QCOMPARE(security.twoFactorStatus()->text(), QStringLiteral("Setup incomplete - continue or disable to cancel"));
        QM_VERIFY_LAYOUT(&screen);
        s.shoot(&security, QStringLiteral("settings-security-pending"));
    }

    // Feeds the section three passkeys with fewer and fewer details, to check which ones are shown
    // and which are left out.
    void passkeysAreListed()
    {
        ScreenEnv s;
        SettingsScreen &screen = s.open();
        SecuritySectionView &security = s.security();
        // Fixes the current time before the list is built. The first passkey was last used on 13
        // June at 12:00 UTC, exactly 48 hours earlier, which gives "2 days ago" on whatever day
        // the test runs.
        security.setNowForTesting([] { return QDateTime(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC); });
        s.env.force(QStringLiteral("GET"), QStringLiteral("settings/security"),
                    standin::Reply::json(QJsonObject{
                        {"two_factor", QJsonObject{{"available", true}, {"enabled", true}, {"pending_confirmation", true}}},
                        {"passkeys", QJsonArray{QJsonObject{{"id", 1}, {"name", "MacBook Pro"}, {"authenticator", "iCloud Keychain"},
                                                            {"created_at", "2026-01-01T00:00:00Z"}, {"last_used_at", "2026-06-13T12:00:00Z"}},
                                                QJsonObject{{"id", 2}, {"name", "YubiKey"}, {"created_at", "2026-06-01T10:00:00.5Z"}},
                                                QJsonObject{{"id", 3}, {"name", "Old phone"}}}},
                        {"web_security_url", "https://x.test/settings/security"}}));
        run(security.model().load());
        // The last use wins over the creation date when both are present. Without a last use the
        // text says "Added", here with the date exactly as the server sent it, including its half
        // second. With neither date nor authenticator only the name is left, without separators.
        QCOMPARE(security.passkeyTexts(), (QStringList{QStringLiteral("MacBook Pro | iCloud Keychain | Last used 2 days ago"),
                                                       QStringLiteral("YubiKey | Added 2026-06-01T10:00:00.5Z"), QStringLiteral("Old phone")}));
        // Enabled wins over a pending setup.
        QCOMPARE(security.twoFactorStatus()->text(), QStringLiteral("Enabled"));
        QVERIFY(!security.continueSetupButton()->isVisible());
        QM_VERIFY_LAYOUT(&screen);
        s.shoot(&security, QStringLiteral("settings-passkeys"));
    }

    void referralCopiesAndTheAnchor()
    {
        // Declared before the environment so that it is in place when the screen is created and is
        // destroyed after it.
        FakeTimerClock timers;
        ScreenEnv s;
        SettingsScreen &screen = s.open();
        const auto referrals = *s.model->referrals();
        // The link is copied a second after the code, so the code's two-second timer runs out
        // halfway through the link's and must leave the link's "Copied" alone: the link's title
        // turns back only after its own two seconds.
        QTest::mouseClick(screen.copyCodeButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), *referrals.code);
        QVERIFY(!clipboardIsSecret());  // meant to be shared
        QCOMPARE(*screen.copyCodeButton()->title(), QStringLiteral("Copied"));
        timers.clock.advance(1000);
        QCOMPARE(*screen.copyCodeButton()->title(), QStringLiteral("Copied"));
        QTest::mouseClick(screen.copyLinkButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), *referrals.link);
        // Copying the link takes the mark from the code at once, a second before the code's own
        // two seconds are over.
        QCOMPARE(*screen.copyCodeButton()->title(), QStringLiteral("Copy code"));
        QCOMPARE(*screen.copyLinkButton()->title(), QStringLiteral("Copied"));
        QM_VERIFY_LAYOUT(&screen);
        // Counted from the first click, the link was copied at 1000 ms. This brings the time to
        // 2999, past the code's end at 2000 and one short of the link's at 3000, which the next
        // step reaches.
        timers.clock.advance(1999);  // the code's timer has run out
        QCOMPARE(*screen.copyLinkButton()->title(), QStringLiteral("Copied"));
        timers.clock.advance(1);
        QCOMPARE(*screen.copyLinkButton()->title(), QStringLiteral("Copy link"));
        QCOMPARE(*screen.copyCodeButton()->title(), QStringLiteral("Copy code"));

        // Another screen asks for a card: the anchor is served once and the card comes to the top.
        screen.scrollArea()->verticalScrollBar()->setValue(0);
        QSignalSpy scrolled(&screen, &SettingsScreen::scrolledToAnchor);
        s.router.show(AppSection::settings, SettingsAnchor::appStoreConnect);
        // Already empty when show() returns, so the same request cannot scroll the page a second
        // time later.
        QCOMPARE(s.router.settingsAnchor(), std::nullopt);
        QVERIFY(scrolled.wait(10000));
        // The bar may still be moving, so the comparison is repeated until it holds. The target is
        // the card's position, limited to the bar's maximum, because a card near the end of the
        // page cannot reach the top.
        QTRY_COMPARE(screen.scrollArea()->verticalScrollBar()->value(),
                     qMin(screen.ascSection()->mapTo(screen.scrollArea()->widget(), QPoint(0, 0)).y(), screen.scrollArea()->verticalScrollBar()->maximum()));

        // A hidden referral card: the anchor is cleared and nothing scrolls.
        s.env.setSetting(QStringLiteral("referrals.none"), QStringLiteral("1"));
        run(s.model->load());
        QVERIFY(!screen.referralCard()->isVisible());
        // Read after the reload, since hiding the card changes the height of the page and can move
        // the bar.
        const int before = screen.scrollArea()->verticalScrollBar()->value();
        s.router.show(AppSection::settings, SettingsAnchor::referral);
        // The signal comes even when there is no visible card to scroll to, so it marks the
        // request as handled, not that the page moved.
        QVERIFY(scrolled.wait(10000));
        QCOMPARE(s.router.settingsAnchor(), std::nullopt);
        QCOMPARE(screen.scrollArea()->verticalScrollBar()->value(), before);
    }

    // The presenter has to be set before the screen opens for the button to be enabled;
    // everyCardInOrder checks the disabled case. The presenter itself does nothing here, because
    // the click is expected to go through the callback given to the screen, with the page and the
    // signed-in user's email.
    void helpOpensTheSupportSheetOfSettings()
    {
        ScreenEnv s;
        shellhooks::setSupportSheetPresenter([](AppContext &, QString, std::optional<QString>, QWidget *) {});
        SettingsScreen &screen = s.open();
        QVERIFY(screen.helpButton()->isEnabled());
        QTest::mouseClick(screen.helpButton(), Qt::LeftButton);
        QCOMPARE(s.supportRequests, QStringList{QStringLiteral("mac://settings|ada@example.test")});
        // The hook belongs to the whole process, so it is removed before another test opens a
        // screen.
        shellhooks::clearForTesting();
    }
};

// Creates a full QApplication, which the widgets and the clipboard need. The moc output is
// included after the class because the class is declared in this source file.
QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
