// The signed-out screens driven offscreen against the in-process stand-in server: sign-in,
// two-factor, registration, forgot password, and social sign-in through the browser callback.
#include "app/signin/ForgotPassword.h"
#include "app/signin/ForgotPasswordSheet.h"
#include "app/signin/LoginView.h"
#include "app/signin/RegisterView.h"
#include "app/signin/SignInLogic.h"
#include "app/signin/SignInWidgets.h"
#include "app/signin/SocialSheet.h"
#include "app/signin/SocialSignInButtons.h"
#include "app/signin/TwoFactorView.h"
#include "core/Api.h"
#include "platform/BrowserSignIn.h"
#include "platform/IncomingUrls.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "app/shell/LoadingSplash.h"
#include "support/DrawnContrast.h"
#include "support/LayoutCheck.h"
#include "support/WindowFit.h"
#include "support/Settle.h"
#include "support/TestSupport.h"
#include "app/BrowserStandIn.h"
#include "ui/Theme.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"
#include "ui/lux/LuxFrame.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <functional>

namespace {

// Catches the addresses the screens hand to the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Filled by open() and emptied by init(), which Qt Test runs before each test function and
    // each data row, so an expected size of 1 counts only what the current row opened.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name "open" given as a string in initTestCase(), so it
    // has to stay a slot with one URL argument. A rename would still compile, and the addresses
    // would no longer arrive here.
    void open(const QUrl &url) { urls.append(url); }
};

// One test's backend, key store, client and store. The order of the members matters: the client is
// built from the server's address and the keychain, and the store from the client and the
// keychain. They are destroyed in reverse, so the store goes first and the server last. Each test
// builds its own, so accounts and tokens don't pass from one test to the next.
struct Env {
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    AuthStore auth{client, keychain};

    // Puts the store on the sign-in screen before a view is built. signInButtonEnablement() relies
    // on this when it expects loggedOut without having done anything else to the store.
    Env() { auth.showLogin(); }
    standin::Api &api() { return server.server().api(); }
    qint64 addUser(const standin::NewUser &user)
    {
        std::lock_guard guard(api().lock());
        return standin::createUser(api(), user);
    }
};

// An account with the usual sign-in values. A test that wants to get in must type the same
// password; the ones that want a refusal type another, such as "wrong-password" against the
// default "Secret123".
standin::NewUser person(const QString &email, const QString &password = QStringLiteral("Secret123"))
{
    standin::NewUser u;
    u.name = QStringLiteral("Ada");
    u.email = email;
    u.password = password;
    u.onboarded = true;
    u.emailVerified = true;
    return u;
}

// Shows the widget at the size that mainActionShowsAtTheWindowSize calls the default, and waits
// until the window system has exposed it. QVERIFY returns from this helper only: a window that
// never shows up marks the test as failed, but the caller's next line still runs.
void showAt(QWidget &w)
{
    w.resize(1180, 760);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// Sends real key events to the inner line edit, so the screen reacts as it does to a user. The
// text is added to what the field holds, where setText() replaces it: typing "x" after "nope"
// gives "nopex". An empty text sends no key at all, which the rows with an empty column use.
void type(LuxField *field, const QString &text)
{
    QTest::keyClicks(field->input(), text);
}

// Return goes straight to the input and not to a button, so it still arrives while the button is
// disabled. That is how the tests show that submitting by keyboard keeps to the same conditions as
// the click.
void pressReturn(QLineEdit *input)
{
    QTest::keyClick(input, Qt::Key_Return);
}

// Asks whether the widget or a parent below the window is hidden, without asking whether the
// window itself is on screen. A null widget counts as not shown, so labels can be passed on
// unchecked.
bool isShown(QWidget *w)
{
    return w && w->isVisibleTo(w->window());
}

// The vertical gaps between the sign-in screen's stacked controls, top to bottom.
QList<int> screenGaps(LoginView &view)
{
    // The controls don't all have the same parent, so their positions are compared in the
    // coordinates of the email field's parent. mapTo() needs that widget to be an ancestor of each
    // control it is asked about.
    QWidget *host = view.emailField()->parentWidget();
    const QList<QWidget *> stack{view.socialButtons()->buttonFor(SocialProvider::google),
                                 view.socialButtons()->buttonFor(SocialProvider::apple), view.emailField(),
                                 view.passwordField()};
    // Four numbers come out: Google to Apple, Apple to email, email to password, and the "Forgot
    // password?" row to the main action. The space between the password and that row is left out
    // on purpose, because the hint opens there and it may grow.
    QList<int> gaps;
    for (qsizetype i = 1; i < stack.size(); ++i) {
        // QRect::bottom() is the last row inside the control, y + height - 1, hence the extra 1
        // taken off below. A control at y 10 with height 40 has its bottom at 49; if the next
        // starts at 58, the gap is 58 - 49 - 1 = 8.
        const QRect above(stack[i - 1]->mapTo(host, QPoint()), stack[i - 1]->size());
        gaps.append(stack[i]->mapTo(host, QPoint()).y() - above.bottom() - 1);
    }
    // Below the error block: the "Forgot password?" row and the main action.
    gaps.append(view.signInButton()->y() - view.forgotButton()->mapTo(host, QPoint()).y() - view.forgotButton()->height());
    // The last gap reads the main action's y() without mapping it, so that button must stay a
    // direct child of the host widget. Moved into a nested widget, its y() would count from there
    // and the number would mean something else.
    return gaps;
}

// Saves the screen in both appearances (the signed-out screens keep their own dark look).
void screenshot(QWidget &w, const QString &name)
{
    const QString dir = testsupport::artifactsDir(QStringLiteral("screens"));
    // Gives two files for each name, for example signin-light.png and signin-dark.png. The
    // appearance belongs to the shared theme, so it is set back to the system's after the loop for
    // the tests that follow.
    for (auto [appearance, suffix] : {std::pair{Theme::Appearance::light, "light"}, std::pair{Theme::Appearance::dark, "dark"}}) {
        Theme::shared().setAppearance(appearance);
        // The change of appearance may start animations; a grab taken during one would save a
        // state in between, and the layout check would measure it.
        QVERIFY(testsupport::waitForAnimations(&w));
        QM_VERIFY_LAYOUT(&w);
        // save() answers false when the picture can't be written, so a missing folder or a full
        // disk fails the test and doesn't pass unnoticed.
        QVERIFY(w.grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name, QLatin1String(suffix))));
    }
    Theme::shared().setAppearance(Theme::Appearance::system);
}


} // namespace

// Qt Test runs the private slots in the order they are declared, feeds each function from the one
// with the same name plus _data, and calls init() and cleanup() around each row. The members last
// for the whole run; what belongs to a single test lives in its local Env and views.
class TestSignInScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void signInButtonEnablement_data();
    void signInButtonEnablement();
    void socialHintRule_data();
    void socialHintRule();
    void failedSignInShowsErrorUntilEdited();
    void createAccountSwitchesScreens();
    void twoFactorCodeAndRecoveryCode();
    void registrationFieldErrors();
    void registrationCheckboxRows();
    void forgotPasswordTexts_data();
    void forgotPasswordTexts();
    void forgotPasswordSheet();
    void callbackOutcome_data();
    void callbackOutcome();
    void socialCallbackAcceptedOnlyWhilePendingAndOnce();
    void socialCancelErrorsAndOpenFailure();
    void signInEndToEnd();
    void mainActionShowsAtTheWindowSize_data();
    void mainActionShowsAtTheWindowSize();
    void screenshots();
    void textsReachTheirContrast();

private:
    // Holds the settings and the cache of the run. The folder is deleted together with the test
    // object.
    QTemporaryDir m_dir;
    // Gets the ordinary web pages, such as the terms, which are opened through QDesktopServices.
    UrlCatcher m_browser;
    // Gets the provider pages of a social sign-in. They go through the opener of BrowserSignIn and
    // not through QDesktopServices, so they are kept apart from m_browser.
    QList<QUrl> m_opened;
};

// The steps here must come before any test creates a QSettings, an APIClient or a view, as they
// decide where settings and cached answers are stored and who receives the opened pages.
void TestSignInScreens::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A QSettings made without arguments, as in init(), finds its file by these two names, the
    // default format and the path set below.
    QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_signin_screens"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    // Sends the settings into the temporary folder. Without it init() would clear a settings file
    // in the user's own configuration folder before each test.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
    setCacheFolderForTesting(m_dir.filePath(QStringLiteral("cache")));
    registerAppFonts();
    // Web pages the screens open land here instead of a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    // Records the page and answers true, which stands for a browser that opened. The answer
    // matters: with false the screens report that opening failed, as
    // socialCancelErrorsAndOpenFailure() checks.
    platform::BrowserSignIn::shared().setOpener([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

void TestSignInScreens::cleanupTestCase()
{
    // The handlers point at m_browser and the opener holds this test object, while both
    // registrations sit in shared places. They are taken out here, before the object they refer to
    // is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    platform::BrowserSignIn::shared().setOpener({});
}

void TestSignInScreens::init()
{
    // Runs before each data row too, so nothing saved by one row can decide how the next one
    // starts.
    QSettings().clear();
    m_browser.urls.clear();
    m_opened.clear();
}

void TestSignInScreens::cleanup()
{
    // The browser sign-in is shared by all tests, so one left pending by a failed check would
    // reach the next test. Cancelling comes first, so that events it may post are delivered here
    // as well. The test's own Env and views are locals and already gone by now.
    platform::BrowserSignIn::shared().cancel();
    testsupport::deliverPostedEvents();
}

// ---- sign-in ----

void TestSignInScreens::signInButtonEnablement_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both empty") << "" << "" << false;
    QTest::newRow("no password") << "ada@example.com" << "" << false;
    QTest::newRow("no email") << "" << "pw" << false;
    // A single space counts as filled in on this screen. The address in the forgot-password sheet
    // follows another rule: there, spaces alone leave the send button disabled.
    QTest::newRow("spaces count") << " " << " " << true;
    QTest::newRow("both") << "ada@example.com" << "pw" << true;
}

// Checks the rule twice with the same row: first the plain function, then the button of a real
// screen after typing. A screen that stops asking the function fails in the second half.
void TestSignInScreens::signInButtonEnablement()
{
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, enabled);
    QCOMPARE(signin::canSignIn(email, password), enabled);

    Env env;
    LoginView view(env.auth);
    showAt(view);
    type(view.emailField(), email);
    type(view.passwordField(), password);
    QCOMPARE(view.signInButton()->isEnabled(), enabled);
    QCOMPARE(view.signInButton()->accessibleName(), QStringLiteral("Sign In"));
    QCOMPARE(view.signInButton()->isLoading(), false);

    if (!enabled) {
        // Return in either field does nothing while a field is empty.
        pressReturn(view.emailField()->input());
        pressReturn(view.passwordField()->input());
        // Submitting is set within the key press itself, as failedSignInShowsErrorUntilEdited()
        // shows, so false right here means that no sign-in started. The posted events are
        // delivered afterwards to catch anything that was only queued.
        QVERIFY(!env.auth.isSubmitting());
        testsupport::deliverPostedEvents();
        QVERIFY(!env.auth.errorMessage());
        QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::loggedOut);
    }
}

// The first row has everything the hint needs; each further row takes away exactly one thing, so a
// condition dropped from the rule makes its own row fail.
void TestSignInScreens::socialHintRule_data()
{
    QTest::addColumn<bool>("hasError");
    QTest::addColumn<bool>("hasProviders");
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("shown");
    QTest::newRow("all") << true << true << "a" << true;
    QTest::newRow("no providers") << true << false << "a" << false;
    QTest::newRow("no email") << true << true << "" << false;
    QTest::newRow("no error") << false << true << "a" << false;
}

void TestSignInScreens::socialHintRule()
{
    QFETCH(bool, hasError);
    QFETCH(bool, hasProviders);
    QFETCH(QString, email);
    QFETCH(bool, shown);
    QCOMPARE(signin::showsSocialHint(hasError, hasProviders, email), shown);
}

void TestSignInScreens::failedSignInShowsErrorUntilEdited()
{
    Env env;
    env.addUser(person(QStringLiteral("ada@example.com")));
    LoginView view(env.auth);
    showAt(view);
    // The provider buttons are part of the measured column. Taking the first gaps before both had
    // arrived would compare two different columns later.
    QTRY_COMPARE(env.auth.socialProviders().size(), 2);  // loaded when shown
    QVERIFY(!isShown(view.errorLabel()));
    // Delivers the layout requests left over from adding the buttons, so that the gaps kept for
    // comparison are the settled ones.
    testsupport::deliverPostedEvents();
    const QList<int> gapsBefore = screenGaps(view);

    type(view.emailField(), QStringLiteral("ada@example.com"));
    type(view.passwordField(), QStringLiteral("wrong-password"));
    pressReturn(view.passwordField()->input());
    // Read without returning to the event loop: the store is busy as soon as the key press is
    // handled. The second Return below depends on it, since a flag set later would leave room for
    // a second request.
    QVERIFY(env.auth.isSubmitting());
    QVERIFY(view.signInButton()->isLoading());
    // A second Return while the request runs starts nothing.
    pressReturn(view.passwordField()->input());
    QTRY_VERIFY_WITH_TIMEOUT(!env.auth.isSubmitting(), 15000);
    // A refused sign-in keeps the address in the store. Only success empties it, as
    // twoFactorCodeAndRecoveryCode() checks.
    QCOMPARE(env.auth.pendingEmail(), QStringLiteral("ada@example.com"));

    QVERIFY(isShown(view.errorLabel()));
    // The message and hint take their own room: every gap above them keeps its size (the
    // providers' buttons closed up to 2 px when the column was squeezed). With this message and
    // with the longest one, which wraps at the column's width; at the default window and at the
    // smallest, where the column runs past the window and scrolls.
    const QString shortMessage = view.errorLabel()->text();
    // Sets the text on the label and not in the store, so the long message can be measured without
    // making a keychain fail. Two messages at two sizes make four measurements, all against the
    // gaps from before the error.
    for (const QString &message : {shortMessage, QString::fromUtf8(AuthStore::keychainSaveFailedMessage)}) {
        view.errorLabel()->setText(message);
        for (const QSize size : {QSize(1180, 760), QSize(900, 600)}) {
            view.resize(size);
            // A resize and a new text only ask for a layout; the positions change when the posted
            // events are delivered. Measuring before that would read the previous round's numbers.
            testsupport::deliverPostedEvents();
            QCOMPARE(screenGaps(view), gapsBefore);
            // The message and hint as tall as their lines, "Forgot password?" right under them (the
            // hint kept the height of four lines where it wraps to two).
            QCOMPARE(view.errorLabel()->height(), view.errorLabel()->heightForWidth(view.errorLabel()->width()));
            QCOMPARE(view.hintLabel()->height(), view.hintLabel()->heightForWidth(view.hintLabel()->width()));
            // The hint is mapped into the button's parent because the two may sit in different
            // widgets. Its lower edge is its y plus its height, and 4 px must remain to the
            // button: a hint at y 300 and 32 high puts the button at 336.
            QCOMPARE(view.forgotButton()->y() - view.hintLabel()->mapTo(view.forgotButton()->parentWidget(), QPoint()).y()
                         - view.hintLabel()->height(),
                     4);
        }
    }
    // Puts back the server's message, which the loop has overwritten; the comparison below reads
    // the label and would otherwise find the long text.
    view.errorLabel()->setText(shortMessage);
    QCOMPARE(view.errorLabel()->text(), QStringLiteral("Those credentials didn\u2019t work."));
    // Plain text keeps markup in a message visible as characters, where a label left to detect the
    // format could draw it as rich text.
    QCOMPARE(view.errorLabel()->textFormat(), Qt::PlainText);
    // All three conditions of signin::showsSocialHint hold here: an error, two providers and a
    // typed address.
    QVERIFY(isShown(view.hintLabel()));
    QCOMPARE(view.hintLabel()->text(), QString::fromUtf8(signin::socialHint));
    QVERIFY(view.emailField()->isErrored());
    QVERIFY(view.passwordField()->isErrored());
    QVERIFY(!view.signInButton()->isLoading());

    // One character in either field clears message, hint and error state.
    type(view.passwordField(), QStringLiteral("x"));
    // The store's own message has to go as well as the label. A screen that only hid the label
    // could show the old message again at its next update.
    QVERIFY(!env.auth.errorMessage());
    QVERIFY(!isShown(view.errorLabel()));
    QVERIFY(!isShown(view.hintLabel()));
    QVERIFY(!view.emailField()->isErrored());
    QVERIFY(!view.passwordField()->isErrored());
}

void TestSignInScreens::createAccountSwitchesScreens()
{
    Env env;
    LoginView view(env.auth);
    showAt(view);
    type(view.emailField(), QStringLiteral("ada@example.com"));
    QTest::mouseClick(view.createAccountButton(), Qt::LeftButton);
    QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::registering);
    RegisterView reg(env.auth);
    // The address typed on the sign-in screen is not carried over to the registration.
    QCOMPARE(reg.field(QStringLiteral("email"))->text(), QString());
    QTest::mouseClick(reg.signInButton(), Qt::LeftButton);
    QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::loggedOut);
}

// In a window of the default and of the smallest size, under the menu bar as the app shows it:
// the screen's main action whole without scrolling at the default size and reachable by
// scrolling at the smallest, the layout check passing at both.
void TestSignInScreens::mainActionShowsAtTheWindowSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("withoutScrolling");
    QTest::newRow("default") << QSize(1180, 760) << true;
    QTest::newRow("smallest") << QSize(900, 600) << false;
}

// Both screens go through the same lambda, each in a window of its own. The second is checked
// further, at the default size only, once its provider buttons are there.
void TestSignInScreens::mainActionShowsAtTheWindowSize()
{
    QFETCH(QSize, size);
    QFETCH(bool, withoutScrolling);
    Env env;
    // The window owns the screen, so a failed check leaves nothing to delete twice. `more` looks
    // further at the window while it shows.
    const auto check = [&](QWidget *screen, QWidget *action, const std::function<void(QMainWindow &)> &more) {
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("&Quenmoor"));
        window.setCentralWidget(screen);
        // The size is that of the whole window, so the menu bar takes its height out of it and the
        // screen gets less than 760 or 600. Testing the bare screen at these sizes would pass with
        // room that the application doesn't have.
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QM_VERIFY_LAYOUT(&window);
        if (!withoutScrolling)
            screen->findChild<QScrollArea *>()->ensureWidgetVisible(action, 0, 0);
        // Returns what is cut off, as text for the failure message; an empty list means that the
        // action shows whole.
        const QStringList hidden = testsupport::hiddenWithoutScrolling(action, &window);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
        // An empty std::function is false here, so a screen without further checks passes {}.
        if (more)
            more(window);
    };
    // Made with new because setCentralWidget() takes ownership. The window is local to the lambda
    // and deletes the screen on return, so the pointer must not be used after check().
    auto *login = new LoginView(env.auth);
    check(login, login->signInButton(), {});
    // A failed QVERIFY inside the lambda leaves only the lambda. Without this question the
    // function would go on to the registration screen after the sign-in screen had failed.
    if (QTest::currentTestFailed())
        return;
    // The registration card shows whole at the default size, down to its "Sign In" row and its
    // bottom edge (it ran some 100 px past the window's bottom), with both provider buttons.
    auto *reg = new RegisterView(env.auth);
    check(reg, reg->createButton(), [&](QMainWindow &window) {
        if (!withoutScrolling)
            return;
        // The buttons add height to the card, so the card is measured only after both providers
        // have been loaded; before that it could fit merely because it was shorter.
        QTRY_COMPARE(env.auth.socialProviders().size(), 2);  // loaded when shown
        testsupport::deliverPostedEvents();
        // The check made on showing may have seen the card without its buttons, so the layout is
        // checked again now that they take room.
        QM_VERIFY_LAYOUT(&window);
        const QStringList hidden = testsupport::hiddenWithoutScrolling(reg->findChild<LuxCard *>(), &window);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
        // A maximum of 0 means that the scroll area has nothing to scroll, so the content as a
        // whole fits the window, not only the card.
        QCOMPARE(reg->findChild<QScrollArea *>()->verticalScrollBar()->maximum(), 0);
    });
}

// ---- two-factor ----

void TestSignInScreens::twoFactorCodeAndRecoveryCode()
{
    Env env;
    standin::NewUser u = person(QStringLiteral("two@example.com"));
    // The secret is what makes the right password lead to needsTwoFactor and not to active. No
    // code is computed from it here: the test gets in with the recovery code.
    u.totpSecret = standin::newTotpSecret();
    u.recoveryCodes = {QStringLiteral("abcde-12345")};
    env.addUser(u);

    LoginView login(env.auth);
    showAt(login);
    type(login.emailField(), u.email);
    type(login.passwordField(), u.password);
    QTest::mouseClick(login.signInButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(env.auth.state().kind(), AuthStore::State::Kind::needsTwoFactor, 15000);
    QVERIFY(!env.auth.errorMessage());

    // The second screen works on the same store, which already waits for the second step. The
    // typed address and password stay pending there until the account is active.
    TwoFactorView view(env.auth);
    showAt(view);
    QCOMPARE(view.instructionLabel()->text(), QStringLiteral("Enter the 6-digit code from your authenticator app."));
    QCOMPARE(view.switchButton()->title().value_or(QString()), QStringLiteral("Use a recovery code instead"));
    QVERIFY(!view.codeField()->isWide());
    // The field fills its row, as the sign-in fields do (it stood 218 wide in the 336 column).
    const auto fillsItsRow = [&view] {
        // contentsRect() leaves out the margins of the column's layout, so the field is compared
        // with the width it can really take and not with that of the parent widget.
        const QWidget *column = view.codeField()->parentWidget();
        return column && column->layout() && view.codeField()->width() == column->layout()->contentsRect().width();
    };
    QVERIFY2(fillsItsRow(), qPrintable(QString::number(view.codeField()->width())));
    QVERIFY(!view.verifyButton()->isEnabled());
    pressReturn(view.codeField()->input());
    QVERIFY(!env.auth.isSubmitting());
    // The field takes the focus by itself shortly after it is shown.
    QTRY_VERIFY(view.codeField()->input()->hasFocus());

    // Any text is sent as typed; a wrong code keeps the screen with the server's message.
    QTest::keyClicks(view.codeField()->input(), QStringLiteral("12 ab"));
    // Five characters with a space and letters are enough: the button asks only for some text, and
    // whether the code is right is left to the server.
    QVERIFY(view.verifyButton()->isEnabled());
    QTest::mouseClick(view.verifyButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!env.auth.isSubmitting(), 15000);
    QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::needsTwoFactor);
    QVERIFY(isShown(view.errorLabel()));
    QCOMPARE(view.errorLabel()->text(), QStringLiteral("The provided two-factor authentication code was invalid."));
    // The refused code stays in the field, so a user can correct one character without typing all
    // of it again.
    QCOMPARE(view.codeField()->text(), QStringLiteral("12 ab"));

    // Switching the mode empties the code, changes the texts and the field, keeps the message.
    view.switchMode();
    QVERIFY(view.usesRecoveryCode());
    QCOMPARE(view.codeField()->text(), QString());
    QVERIFY(view.codeField()->isWide());
    // Waits, because the field becomes wide at once but gets its new width only when the layout
    // has run.
    QTRY_VERIFY2(fillsItsRow(), qPrintable(QString::number(view.codeField()->width())));
    QCOMPARE(view.instructionLabel()->text(), QStringLiteral("Enter one of your recovery codes."));
    QCOMPARE(view.switchButton()->title().value_or(QString()), QStringLiteral("Use authenticator code instead"));
    QVERIFY(isShown(view.errorLabel()));
    QTRY_VERIFY(view.codeField()->input()->hasFocus());

    QTest::keyClicks(view.codeField()->input(), QStringLiteral("abcde-12345"));
    pressReturn(view.codeField()->input());
    QTRY_COMPARE_WITH_TIMEOUT(env.auth.state().kind(), AuthStore::State::Kind::active, 15000);
    QCOMPARE(env.auth.state().user()->email, u.email);
    // Once the account is active, neither the address nor the password stays in the store.
    QCOMPARE(env.auth.pendingEmail(), QString());
    QCOMPARE(env.auth.pendingPassword(), QString());
}

// ---- registration ----

void TestSignInScreens::registrationFieldErrors()
{
    Env env;
    // The store must be in the registering state first. A refused attempt has to leave it there,
    // which is what the check after the request looks at.
    env.auth.showRegister();
    RegisterView view(env.auth);
    showAt(view);
    LuxField *name = view.field(QStringLiteral("name"));
    LuxField *email = view.field(QStringLiteral("email"));
    LuxField *password = view.field(QStringLiteral("password"));

    QVERIFY(!view.createButton()->isEnabled());
    type(name, QStringLiteral("Ada"));
    type(email, QStringLiteral("not-an-address"));
    type(password, QStringLiteral("short"));
    QVERIFY(!view.createButton()->isEnabled());  // the terms are not accepted yet
    // The three fields are filled and only the terms are missing, so this Return shows that the
    // keyboard can't get past the checkbox.
    pressReturn(name->input());
    QVERIFY(!env.auth.isSubmitting());
    QTest::mouseClick(view.termsBox(), Qt::LeftButton);
    QVERIFY(view.termsBox()->isChecked());
    QVERIFY(view.createButton()->isEnabled());
    QVERIFY(isShown(view.passwordRule()));

    QTest::mouseClick(view.createButton(), Qt::LeftButton);
    QVERIFY(env.auth.isSubmitting());
    QTRY_VERIFY_WITH_TIMEOUT(!env.auth.isSubmitting(), 15000);
    QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::registering);

    // The error labels are found by the same names as the fields. "not-an-address" has no @ and
    // "short" has 5 of the 8 characters, so two fields are refused in one answer while the name
    // stays without an error.
    QVERIFY(isShown(view.fieldErrorLabel(QStringLiteral("email"))));
    QCOMPARE(view.fieldErrorLabel(QStringLiteral("email"))->text(),
             QStringLiteral("The email field must be a valid email address."));
    QCOMPARE(view.fieldErrorLabel(QStringLiteral("email"))->textFormat(), Qt::PlainText);
    QVERIFY(isShown(view.fieldErrorLabel(QStringLiteral("password"))));
    QCOMPARE(view.fieldErrorLabel(QStringLiteral("password"))->text(),
             QStringLiteral("The password field must be at least 8 characters."));
    QVERIFY(email->isErrored());
    QVERIFY(password->isErrored());
    QVERIFY(!name->isErrored());
    QVERIFY(!isShown(view.fieldErrorLabel(QStringLiteral("name"))));
    QVERIFY(!isShown(view.passwordRule()));  // the password's own error takes its place
    QVERIFY(!isShown(view.errorLabel()));     // field errors only, no general message

    // Editing a field removes its error at once, and only its error.
    type(password, QStringLiteral("X"));
    QVERIFY(!password->isErrored());
    QVERIFY(!isShown(view.fieldErrorLabel(QStringLiteral("password"))));
    QVERIFY(isShown(view.passwordRule()));
    QVERIFY(email->isErrored());
    // Looks at the store and not only at the screen: the edit took out the password's entry and
    // left the address's.
    QVERIFY(env.auth.fieldErrors().contains(QStringLiteral("email")));

    // Fixed: the account is made and signed in.
    email->setText(QStringLiteral("ada.new@example.com"));
    password->setText(QStringLiteral("Secret123"));
    // setText() clears the error just as typing does, so the screen follows each change of the
    // text and not only key presses.
    QVERIFY(!email->isErrored());
    pressReturn(password->input());
    QTRY_COMPARE_WITH_TIMEOUT(env.auth.state().kind(), AuthStore::State::Kind::active, 15000);
    QCOMPARE(env.auth.state().user()->email, QStringLiteral("ada.new@example.com"));
}

void TestSignInScreens::registrationCheckboxRows()
{
    Env env;
    env.auth.showRegister();
    RegisterView view(env.auth);
    showAt(view);
    // The box has no text of its own, since the sentence beside it is a separate widget. The
    // accessible name is what tells a screen reader what is being agreed to.
    QCOMPARE(view.termsBox()->accessibleName(), QStringLiteral("I agree to the Terms of Service and the Privacy Policy"));
    QCOMPARE(view.marketingBox()->accessibleName(), QStringLiteral("Send me occasional product updates and ASO tips by email"));

    // The terms sentence opens the terms page and leaves the box alone.
    QTest::mouseClick(view.termsText(), Qt::LeftButton);
    QVERIFY(!view.termsBox()->isChecked());
    QCOMPARE(m_browser.urls.size(), 1);
    QCOMPARE(m_browser.urls.first(), QUrl(env.server.siteAddress() + QStringLiteral("/terms")));

    // The marketing sentence ticks and unticks the opt-in.
    QTest::mouseClick(view.marketingText(), Qt::LeftButton);
    QVERIFY(view.marketingBox()->isChecked());
    QTest::mouseClick(view.marketingText(), Qt::LeftButton);
    QVERIFY(!view.marketingBox()->isChecked());

    // The referral code reaches the provider buttons as typed.
    type(view.field(QStringLiteral("referral_code")), QStringLiteral(" FRIEND "));
    // The spaces are kept: " FRIEND " arrives with both. Trimming, if wanted, is not this screen's
    // part.
    QCOMPARE(view.socialButtons()->referralCode().value_or(QString()), QStringLiteral(" FRIEND "));
}

// ---- forgot password ----

void TestSignInScreens::forgotPasswordTexts_data()
{
    // The first three rows have no usable message, each in another way: absent, null, and only
    // spaces. All must end in the default text. In the last row the raw string leaves \n to the
    // JSON decoder, which makes it a line break, and trimming then turns "  Sent!\\n" into
    // "Sent!".
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray("{}") << QString::fromUtf8(ForgotPassword::defaultConfirmation);
    QTest::newRow("null") << QByteArray(R"({"message":null})") << QString::fromUtf8(ForgotPassword::defaultConfirmation);
    QTest::newRow("blank") << QByteArray(R"({"message":"   "})") << QString::fromUtf8(ForgotPassword::defaultConfirmation);
    QTest::newRow("message") << QByteArray(R"({"message":"  Sent!\n"})") << QStringLiteral("Sent!");
}

void TestSignInScreens::forgotPasswordTexts()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QCOMPARE(ForgotPassword::confirmationText(APIClient::decode<ForgotPassword::Response>(answer)), shown);

    // The failure texts (checked once, with the first row).
    if (QByteArray(QTest::currentDataTag()) != "empty")
        return;
    // The error text is chosen in this order: the first message for the email field, then the
    // summary, then a fixed sentence. The second case has messages only for another field and so
    // gives "Summary"; the third has an empty list for the email and no summary, which leaves the
    // fixed one.
    QCOMPARE(ForgotPassword::errorText(APIError::validation({{"email", {"Bad address."}}}, QStringLiteral("Summary"))),
             QStringLiteral("Bad address."));
    QCOMPARE(ForgotPassword::errorText(APIError::validation({{"other", {"x"}}}, QStringLiteral("Summary"))),
             QStringLiteral("Summary"));
    QCOMPARE(ForgotPassword::errorText(APIError::validation({{"email", {}}})), QStringLiteral("Please enter a valid email address."));
    QCOMPARE(ForgotPassword::errorText(APIError::offline()), APIError::offline().errorDescription());
    // An exception that is no APIError gives its own what() text.
    QCOMPARE(ForgotPassword::errorText(std::runtime_error("boom")), QStringLiteral("boom"));
}

void TestSignInScreens::forgotPasswordSheet()
{
    Env env;
    LoginView login(env.auth);
    showAt(login);
    type(login.emailField(), QStringLiteral("ada@example.com"));
    QTest::mouseClick(login.forgotButton(), Qt::LeftButton);
    // The sheet is deleted when it closes, and the QPointer then turns null by itself. The end of
    // the test waits for exactly that; a plain pointer would be left dangling.
    QPointer<ForgotPasswordSheet> sheet = login.forgotPasswordSheet();
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QCOMPARE(sheet->emailField()->text(), QStringLiteral("ada@example.com"));
    QVERIFY(sheet->sendButton()->isEnabled());

    // The sheet's address is its own copy.
    sheet->emailField()->setText(QStringLiteral("   "));
    QCOMPARE(login.emailField()->text(), QStringLiteral("ada@example.com"));
    // Spaces alone don't count as an address here, and the Return that follows must not get round
    // the disabled button either.
    QVERIFY(!sheet->sendButton()->isEnabled());
    pressReturn(sheet->emailField()->input());
    QVERIFY(!sheet->model().isSending());

    // A malformed address: the server's message under the field, gone on the next edit.
    sheet->emailField()->setText(QStringLiteral("nope"));
    QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
    // The model is sending as soon as the click is handled, and the disabled button keeps a second
    // click from sending the address again.
    QVERIFY(sheet->model().isSending());
    QVERIFY(!sheet->sendButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->model().isSending(), 15000);
    QVERIFY(isShown(sheet->errorLabel()));
    QCOMPARE(sheet->errorLabel()->text(), QStringLiteral("The email field must be a valid email address."));
    QCOMPARE(sheet->errorLabel()->textFormat(), Qt::PlainText);
    QVERIFY(sheet->emailField()->isErrored());
    type(sheet->emailField(), QStringLiteral("x"));
    QVERIFY(!isShown(sheet->errorLabel()));
    QVERIFY(!sheet->emailField()->isErrored());

    // A good address is sent trimmed; the confirmation stays while the address is edited.
    sheet->emailField()->setText(QStringLiteral("  ada@example.com "));
    pressReturn(sheet->emailField()->input());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->model().isSending(), 15000);
    QVERIFY(isShown(sheet->statusLabel()));
    // No account with this address was created in this test, yet the confirmation appears: the
    // answer doesn't give away whether an address is known.
    QCOMPARE(sheet->statusLabel()->text(), QStringLiteral("If an account exists for that email, we have sent a password reset link."));
    type(sheet->emailField(), QStringLiteral("y"));
    QVERIFY(isShown(sheet->statusLabel()));

    // "Reset on the web" opens the site page and keeps the sheet; "log in" closes it.
    QTest::mouseClick(sheet->webButton(), Qt::LeftButton);
    // value(0) gives an empty address when nothing was opened, so a missing page fails the
    // comparison, where first() on an empty list would stop the program.
    QCOMPARE(m_browser.urls.value(0), QUrl(env.server.siteAddress() + QStringLiteral("/forgot-password")));
    QVERIFY(sheet->isVisible());
    QTest::mouseClick(sheet->logInButton(), Qt::LeftButton);
    // Waits for the sheet to be deleted and not just hidden, which may take a turn of the event
    // loop after the click.
    QTRY_VERIFY(!sheet);
    QCOMPARE(login.emailField()->text(), QStringLiteral("ada@example.com"));
    QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::loggedOut);
}

// ---- social sign-in ----

void TestSignInScreens::callbackOutcome_data()
{
    // The rows fix how a callback is read: a non-empty first code wins, then the error, then the
    // fixed message about an incomplete answer. The kind travels as an int, and the test casts the
    // outcome's kind in the same way.
    QTest::addColumn<QString>("callback");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    const int code = int(SocialSignIn::Outcome::Kind::code);
    const int failed = int(SocialSignIn::Outcome::Kind::failed);
    const QString incomplete = QString::fromUtf8(SocialSheet::incompleteMessage);
    QTest::newRow("code") << "quenmoor://auth/callback?code=abc&state=s" << code << "abc";
    QTest::newRow("code wins over error") << "quenmoor://auth/callback?error=x&code=abc" << code << "abc";
    QTest::newRow("empty code, error") << "quenmoor://auth/callback?code=&error=denied" << failed << "denied";
    // The text is percent-decoded, so %3Cb%3E comes out as <b>. The markup is kept as it came,
    // which is why the error label has to show plain text.
    QTest::newRow("error decoded") << "quenmoor://auth/callback?error=Access%20denied%20%3Cb%3E" << failed << "Access denied <b>";
    // Only the first "code" is read. It is empty, so "second" is not used, and with no error given
    // the result is the incomplete message.
    QTest::newRow("first code only") << "quenmoor://auth/callback?code=&code=second" << failed << incomplete;
    // A "code" without an equals sign counts as empty too, and the error "e" comes next in the
    // order.
    QTest::newRow("first code, no value") << "quenmoor://auth/callback?code&code=second&error=e" << failed << "e";
    QTest::newRow("neither") << "quenmoor://auth/callback?state=s" << failed << incomplete;
    QTest::newRow("no query") << "quenmoor://auth/callback" << failed << incomplete;
}

void TestSignInScreens::callbackOutcome()
{
    QFETCH(QString, callback);
    QFETCH(int, kind);
    QFETCH(QString, text);
    // Reads the address alone. The state is not compared at this point, as a row without one still
    // gives its code; matching it to the pending sign-in happens before, when the link arrives.
    const SocialSignIn::Outcome outcome = SocialSheet::outcome(QUrl(callback));
    QCOMPARE(int(outcome.kind()), kind);
    QCOMPARE(outcome.text(), text);
}

void TestSignInScreens::socialCallbackAcceptedOnlyWhilePendingAndOnce()
{
    Env env;
    installSocialSignIn(env.auth);
    LoginView view(env.auth);
    showAt(view);
    QTRY_VERIFY(view.socialButtons()->buttonFor(SocialProvider::google));
    LuxButton *google = view.socialButtons()->buttonFor(SocialProvider::google);
    LuxButton *apple = view.socialButtons()->buttonFor(SocialProvider::apple);
    QVERIFY(isShown(google));
    QVERIFY(!isShown(view.socialButtons()->waitingRow()));

    // Nothing pending: a callback does nothing.
    QVERIFY(IncomingUrls::shared().deliver(QUrl(QStringLiteral("quenmoor://auth/callback?code=stray"))));
    // deliver() answered true for the stray link as well, so its result doesn't mean that a
    // sign-in followed. The store's state has to be looked at separately.
    QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::loggedOut);

    QTest::mouseClick(google, Qt::LeftButton);
    QTRY_COMPARE(m_opened.size(), 1);
    const QUrl page = m_opened.first();
    QCOMPARE(page.path(), QStringLiteral("/auth/google/redirect"));
    QCOMPARE(QUrlQuery(page).queryItemValue(QStringLiteral("scheme")), QStringLiteral("quenmoor"));
    // The state ties the callback to this attempt: the link that comes back must carry the same
    // value to be taken, as the refused links further down show.
    QVERIFY(!QUrlQuery(page).queryItemValue(QStringLiteral("state")).isEmpty());
    QVERIFY(google->isLoading());
    QVERIFY(!google->isEnabled());
    QVERIFY(!apple->isEnabled());
    QVERIFY(!apple->isLoading());
    QVERIFY(isShown(view.socialButtons()->waitingRow()));
    // A second press starts nothing.
    QTest::mouseClick(apple, Qt::LeftButton);
    // Still the one page from the first press, so the Apple button opened nothing while Google's
    // sign-in was pending.
    QCOMPARE(m_opened.size(), 1);

    // A link with someone else's code, without or with a wrong state, is not taken.
    IncomingUrls::shared().deliver(QUrl(QStringLiteral("quenmoor://auth/callback?code=forged")));
    IncomingUrls::shared().deliver(QUrl(QStringLiteral("quenmoor://auth/callback?code=forged&state=00000000000000000000000000000000")));
    testsupport::deliverPostedEvents();
    // A refused link must leave the sign-in pending. If it ended it, any link with this scheme
    // could break off a sign-in that the user is still completing in the browser.
    QVERIFY(platform::BrowserSignIn::shared().isPending());
    QVERIFY(env.auth.hasSocialInProgress());

    // The browser signs in on the site and comes back with the one-time code.
    const QUrl callback = browse(page, QStringLiteral("Grace"), QStringLiteral("grace@example.com"));
    QCOMPARE(callback.scheme(), QStringLiteral("quenmoor"));
    QVERIFY(IncomingUrls::shared().deliver(callback));
    QTRY_COMPARE_WITH_TIMEOUT(env.auth.state().kind(), AuthStore::State::Kind::active, 15000);
    QCOMPARE(env.auth.state().user()->email, QStringLiteral("grace@example.com"));
    QVERIFY(!env.auth.hasSocialInProgress());
    // The token has been saved under the name the client's key store uses, so the sign-in is more
    // than a change of state in memory.
    QVERIFY(env.keychain.read(QStringLiteral("api_token")).has_value());

    // Delivered again: ignored (nothing pending any more).
    QVERIFY(!platform::BrowserSignIn::shared().handleCallback(callback));
    // The repeated callback is dropped silently: a user who is already signed in gets no error
    // from it.
    QVERIFY(!env.auth.errorMessage());
}

void TestSignInScreens::socialCancelErrorsAndOpenFailure()
{
    Env env;
    installSocialSignIn(env.auth);
    LoginView view(env.auth);
    showAt(view);
    QTRY_VERIFY(view.socialButtons()->buttonFor(SocialProvider::apple));
    LuxButton *apple = view.socialButtons()->buttonFor(SocialProvider::apple);

    // Cancel in the window: the spinner stops, no message.
    QTest::mouseClick(apple, Qt::LeftButton);
    QTRY_VERIFY(isShown(view.socialButtons()->waitingRow()));
    QCOMPARE(view.socialButtons()->cancelButton()->accessibleName(), QStringLiteral("Cancel"));
    // Kept so that the browser can finish this attempt after it has been cancelled in the window.
    const QUrl firstPage = m_opened.last();
    QTest::mouseClick(view.socialButtons()->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY(!env.auth.hasSocialInProgress());
    QVERIFY(!env.auth.errorMessage());
    QVERIFY(!isShown(view.socialButtons()->waitingRow()));
    QVERIFY(apple->isEnabled());
    QVERIFY(!apple->isLoading());
    // The browser finishing after Cancel changes nothing.
    const QUrl late = browse(firstPage, QStringLiteral("Late"), QStringLiteral("late@example.com"));
    // The late link carries a real code and the state of its own attempt, but Cancel has ended
    // that attempt, so nothing is left for it to match.
    QVERIFY(!platform::BrowserSignIn::shared().handleCallback(late));
    QCOMPARE(env.auth.state().kind(), AuthStore::State::Kind::loggedOut);

    // The site sends an error back: shown exactly as received, as plain text.
    QTest::mouseClick(apple, Qt::LeftButton);
    QTRY_VERIFY(platform::BrowserSignIn::shared().isPending());
    // Taken from the newest page, because the state must be that of the attempt now pending; the
    // cancelled page's would be refused.
    const QString state = QUrlQuery(m_opened.last()).queryItemValue(QStringLiteral("state"));
    QUrl error(QStringLiteral("quenmoor://auth/callback"));
    // Both values go into one arg() call on purpose. The encoded text contains %2F, from the slash
    // in </b>, and a second arg() in a chain would take its %2 for the place of the state.
    // StrictMode has the query read as already encoded, with no repairs.
    error.setQuery(QStringLiteral("error=%1&state=%2").arg(QString::fromLatin1(QUrl::toPercentEncoding("<b>Denied</b> by you")), state),
                   QUrl::StrictMode);
    QVERIFY(IncomingUrls::shared().deliver(error));
    QTRY_VERIFY(env.auth.errorMessage().has_value());
    QCOMPARE(*env.auth.errorMessage(), QStringLiteral("<b>Denied</b> by you"));
    QVERIFY(isShown(view.errorLabel()));
    QCOMPARE(view.errorLabel()->text(), QStringLiteral("<b>Denied</b> by you"));
    QCOMPARE(view.errorLabel()->textFormat(), Qt::PlainText);

    // The site's own Cancel button comes back as an error callback too.
    QTest::mouseClick(apple, Qt::LeftButton);
    QTRY_VERIFY(platform::BrowserSignIn::shared().isPending());
    const QUrl cancelled = browse(m_opened.last(), QString(), QString(), QStringLiteral("cancel"));
    QVERIFY(IncomingUrls::shared().deliver(cancelled));
    QTRY_COMPARE(env.auth.errorText(), QStringLiteral("Sign-in was cancelled."));

    // No browser could be opened.
    platform::BrowserSignIn::shared().setOpener([](const QUrl &) { return false; });
    QTest::mouseClick(apple, Qt::LeftButton);
    QTRY_COMPARE(env.auth.errorText(), QString::fromUtf8(SocialSheet::openFailedMessage));
    // A browser that can't be opened ends the attempt at once. Left in progress, it would keep the
    // buttons disabled for a callback that can't come.
    QVERIFY(!env.auth.hasSocialInProgress());
    // The opener is shared by all tests, so the recording one from initTestCase() is set again;
    // with the failing one left in place, later tests could not start a social sign-in.
    platform::BrowserSignIn::shared().setOpener([this](const QUrl &url) {
        m_opened.append(url);
        return true;
    });
}

// ---- end to end ----

void TestSignInScreens::signInEndToEnd()
{
    Env env;
    env.addUser(person(QStringLiteral("ada@example.com"), QStringLiteral("Secret123")));
    LoginView view(env.auth);
    showAt(view);
    type(view.emailField(), QStringLiteral("ada@example.com"));
    type(view.passwordField(), QStringLiteral("Secret123"));
    QTest::mouseClick(view.signInButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(env.auth.state().kind(), AuthStore::State::Kind::active, 15000);
    QCOMPARE(env.auth.state().user()->name, QStringLiteral("Ada"));
    QVERIFY(env.keychain.read(QStringLiteral("api_token")).has_value());
    // The password is dropped from the store once the account is active.
    QCOMPARE(env.auth.pendingPassword(), QString());
}

// ---- screenshots ----

void TestSignInScreens::screenshots()
{
    // All pictures share one Env, so the screens follow one another on the same store. Each
    // block's braces destroy its view before the next screen is built.
    Env env;
    env.addUser(person(QStringLiteral("ada@example.com")));
    installSocialSignIn(env.auth);
    {
        LoginView view(env.auth);
        showAt(view);
        QTRY_VERIFY(view.socialButtons()->buttonFor(SocialProvider::google));
        QVERIFY(testsupport::waitForAnimations(&view));
        screenshot(view, QStringLiteral("signin"));
        type(view.emailField(), QStringLiteral("ada@example.com"));
        type(view.passwordField(), QStringLiteral("wrong"));
        pressReturn(view.passwordField()->input());
        QTRY_VERIFY_WITH_TIMEOUT(env.auth.errorMessage().has_value(), 15000);
        QVERIFY(testsupport::waitForAnimations(&view));
        screenshot(view, QStringLiteral("signin-error"));

        QTest::mouseClick(view.socialButtons()->buttonFor(SocialProvider::google), Qt::LeftButton);
        QTRY_VERIFY(isShown(view.socialButtons()->waitingRow()));
        QVERIFY(testsupport::waitForAnimations(&view));
        screenshot(view, QStringLiteral("signin-waiting-for-browser"));
        // Ends the browser sign-in before the sheet is opened, so the wait for a callback doesn't
        // run on behind the following pictures.
        platform::BrowserSignIn::shared().cancel();
        QTRY_VERIFY(!env.auth.hasSocialInProgress());

        view.showForgotPassword();
        // A plain pointer is enough here: the sheet stays open through its three pictures and is
        // not used after close().
        ForgotPasswordSheet *sheet = view.forgotPasswordSheet();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(testsupport::waitForAnimations(sheet));
        screenshot(*sheet, QStringLiteral("forgot-password"));
        sheet->emailField()->setText(QStringLiteral("nope"));
        sheet->send();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->model().isSending(), 15000);
        QVERIFY(testsupport::waitForAnimations(sheet));
        screenshot(*sheet, QStringLiteral("forgot-password-error"));
        sheet->emailField()->setText(QStringLiteral("ada@example.com"));
        sheet->send();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->model().isSending(), 15000);
        QVERIFY(testsupport::waitForAnimations(sheet));
        screenshot(*sheet, QStringLiteral("forgot-password-sent"));
        sheet->close();
    }
    {
        // The two-factor screen is built straight on the sign-in state, without an account that
        // needs a code. That is enough for a picture, as nothing is sent; the recovery code below
        // is only typed.
        env.auth.showLogin();
        TwoFactorView view(env.auth);
        showAt(view);
        QVERIFY(testsupport::waitForAnimations(&view));
        screenshot(view, QStringLiteral("two-factor"));
        view.switchMode();
        QTest::keyClicks(view.codeField()->input(), QStringLiteral("abcde-12345"));
        QVERIFY(testsupport::waitForAnimations(&view));
        screenshot(view, QStringLiteral("two-factor-recovery"));
    }
    {
        env.auth.showRegister();
        RegisterView view(env.auth);
        showAt(view);
        QTRY_VERIFY(view.socialButtons()->buttonFor(SocialProvider::google));
        QVERIFY(testsupport::waitForAnimations(&view));
        screenshot(view, QStringLiteral("register"));
        type(view.field(QStringLiteral("name")), QStringLiteral("Ada"));
        type(view.field(QStringLiteral("email")), QStringLiteral("ada@example.com"));
        type(view.field(QStringLiteral("password")), QStringLiteral("short"));
        QTest::mouseClick(view.termsBox(), Qt::LeftButton);
        view.submit();
        // "short" is below the 8 characters the server asks for, so an answer with field errors is
        // certain and the wait has something to end on.
        QTRY_VERIFY_WITH_TIMEOUT(!env.auth.fieldErrors().isEmpty(), 15000);
        QVERIFY(testsupport::waitForAnimations(&view));
        screenshot(view, QStringLiteral("register-errors"));
        view.resize(900, 600);
        QVERIFY(testsupport::waitForAnimations(&view));
        screenshot(view, QStringLiteral("register-small-window"));
    }
}

// ---- contrast ----

// The always-dark screens' texts, the faint grey of the legal lines, hints and the password rule
// too, read at 4.5:1 on what they are drawn on, as drawn (their rich-text lines included).
void TestSignInScreens::textsReachTheirContrast()
{
    Env env;
    env.addUser(person(QStringLiteral("ada@example.com")));
    installSocialSignIn(env.auth);
    const QList<const char *> painted{"signin::LinkText"};
    // Gathers the weak texts of all four screens, each with its screen's name in front. The check
    // comes once at the end, so a single run reports them all and not just the first screen's.
    QStringList low;
    const auto measure = [&](QWidget &view, const QString &screen) {
        QVERIFY(testsupport::waitForAnimations(&view));
        for (const QString &text : testsupport::lowContrastTexts(&view, painted))
            low << screen + QStringLiteral(": ") + text;
    };
    {
        LoginView view(env.auth);
        showAt(view);
        QTRY_VERIFY(view.socialButtons()->buttonFor(SocialProvider::google));
        measure(view, QStringLiteral("sign-in"));
    }
    {
        env.auth.showRegister();
        RegisterView view(env.auth);
        showAt(view);
        QTRY_VERIFY(view.socialButtons()->buttonFor(SocialProvider::google));
        type(view.field(QStringLiteral("password")), QStringLiteral("short"));
        // Makes sure that the password rule is on screen before the measuring; were it hidden, its
        // grey could go unmeasured and the test would pass without it.
        QVERIFY(isShown(view.passwordRule()));
        measure(view, QStringLiteral("registration"));
    }
    {
        env.auth.showLogin();
        TwoFactorView view(env.auth);
        showAt(view);
        measure(view, QStringLiteral("two-factor"));
    }
    {
        LoadingSplash view;
        showAt(view);
        measure(view, QStringLiteral("splash"));
    }
    // The line break in front puts the first text on a line of its own, like those after it.
    QVERIFY2(low.isEmpty(), qPrintable(QStringLiteral("\n") + low.join(QLatin1Char('\n'))));
}

// Creates the QApplication that the widgets need and runs the class. The .moc below is required
// because classes with Q_OBJECT are declared in this source file and not in a header.
QTEST_MAIN(TestSignInScreens)
#include "tst_signin_screens.moc"
