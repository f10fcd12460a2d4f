// The onboarding wizard as drawn: each step over the window in the dark kit (screenshots under
// artifacts/onboarding), the read-only key step's card, warning, form and connect request, the
// import step's states, and the wizard laid over the main window by the root view for a new
// account, gone after "Skip for now".
#include "OnboardingTestKit.h"
#include "app/SectionRegistry.h"
#include "app/ShellHooks.h"
#include "app/Updater.h"
#include "app/shell/MainView.h"
#include "app/shell/RootView.h"
#include "onboarding/OnboardingSteps.h"
#include "onboarding/OnboardingStore.h"
#include "onboarding/OnboardingWizard.h"
#include "onboarding/WizardSteps.h"
#include "support/AppTestSetup.h"
#include "support/Settle.h"
#include "support/LayoutCheck.h"
#include "support/WindowFit.h"
#include "ui/controls/KitPaint.h"
#include "ui/lux/LuxButton.h"
#include "ui/lux/LuxField.h"
#include "ui/lux/LuxKeyForm.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

namespace {

// Waits for animations first so the picture isn't taken halfway through one. A failed QVERIFY here
// leaves only this helper: the test is marked failed, but its caller carries on.
void shoot(QWidget *w, const QString &name)
{
    QVERIFY(testsupport::waitForAnimations(w));
    QVERIFY(w->grab().save(testsupport::artifactsDir(QStringLiteral("onboarding")) + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// The issuer is fixed at "issuer-1", which wizardOpensWhereTheKeysLeaveOff expects to find again
// in the wizard. Name and key id may be absent or empty, two cases the steps have to cope with.
IntegrationsResponse::Connection connection(std::optional<QString> name, std::optional<QString> keyId)
{
    IntegrationsResponse::Connection c;
    c.name = std::move(name);
    c.keyId = std::move(keyId);
    c.issuerId = QStringLiteral("issuer-1");
    return c;
}

// The no-break space is listed by itself because \s doesn't match it by default. Words joined by
// one therefore count as two: a last line "only key." passes however its gap is written.
const QRegularExpression kWordGap(QStringLiteral("[\\s\\x{00A0}]+"));

// The lines a wrapping label draws its text on, laid out as the label does: its font, its width,
// breaks between words.
QStringList onboardingWrappedLines(const QLabel *label)
{
    QStringList out;
    // A label's margin is not part of its contents rect, so it is taken off on both sides.
    const int width = label->contentsRect().width() - 2 * label->margin();
    // QTextLayout doesn't break at a newline character, so each paragraph gets a layout of its
    // own.
    for (const QString &paragraph : label->text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        // The width has to be set before the next createLine(), because it decides how much text
        // this line takes and so where the next one starts. Trimming drops the space left at the
        // break.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            out << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return out;
}

// The probed store's wizard in a window of `size`, under the window's menu bar as the app shows
// it, shown.
struct WizardInWindow {
    // Declared before the window so that it is destroyed after it: the wizard goes down with the
    // window and holds a reference to this store.
    OnboardingStore store;
    QMainWindow window;
    // Owned by the window once it is the central widget; never delete it here.
    OnboardingWizardView *wizard = nullptr;
    // Stays null if the wizard has no scroll area, so the test checks it before use.
    QScrollArea *scroll = nullptr;

    WizardInWindow(OnboardingEnv &env, QSize size) : store(env.client, env.auth, env.keys)
    {
        // The probe has to finish before the wizard is made, so that the wizard starts from known
        // integrations.
        testsupport::run(store.probeIntegrations());
        // The menu gives the menu bar its height, which comes off the room the wizard gets in a
        // window of this size.
        window.menuBar()->addMenu(QStringLiteral("&Quenmoor"));
        wizard = new OnboardingWizardView(store, env.context);
        window.setCentralWidget(wizard);
        window.resize(size);
        window.show();
        scroll = wizard->findChild<QScrollArea *>();
    }
};

// Given to the updater as its feed source: it completes without suspending, with an empty body for
// any URL, so no test depends on the network.
QCoro::Task<QByteArray> noFeed(QUrl)
{
    co_return QByteArray();
}

} // namespace

// Tests go from single steps, built directly with callbacks that count, to the whole wizard and
// then the root view that lays it over the main window. Each test that needs an account makes its
// own OnboardingEnv, so keys, router and importer start fresh. What outlives a test is the
// settings, the shell hooks and the screen registry, which init() and cleanup() reset. Calls that
// return a task are run to their end with testsupport::run, while work started by a click is
// waited for with the QTRY macros.
class TestOnboardingScreens : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        testsupport::prepareScreenTest(m_dir);
    }
    // Settings outlast a single test, and several tests here finish or skip the wizard. A flag
    // left behind could keep the wizard from showing in the next one.
    void init()
    {
        QSettings().remove(QLatin1String(OnboardingStore::completedKey));
        QSettings().remove(QLatin1String(OnboardingStore::dismissedKey));
    }
    // Runs after a failed test too. The onboarding factory set by
    // newAccountSeesTheWizardOverTheMainWindow captures that test's local env by reference, so it
    // must not stay registered once the test is over.
    void cleanup()
    {
        shellhooks::clearForTesting();
        clearScreenRegistryForTesting();
    }

    // The card needs a connection, no health problem and no wish to replace the key; in the other
    // cases the form shows. The warning is decided separately by keyProblem.
    void readOnlyStepChoosesCardOrForm()
    {
        using Health = IntegrationsResponse::Health;
        // No connection: the form, no warning.
        QVERIFY(!ReadOnlyKeyStep::showsConnectedCard(std::nullopt, std::nullopt, false));
        // A health code without a connection is no problem to report: there is no key on file to
        // warn about.
        QVERIFY(!ReadOnlyKeyStep::keyProblem(std::nullopt, Health{QStringLiteral("key_invalid"), std::nullopt}));
        const auto conn = connection(std::nullopt, QStringLiteral("K1"));
        QVERIFY(ReadOnlyKeyStep::showsConnectedCard(conn, std::nullopt, false));
        // In capitals the code isn't taken for a problem, so the card still shows.
        QVERIFY(ReadOnlyKeyStep::showsConnectedCard(conn, Health{QStringLiteral("KEY_INVALID"), std::nullopt}, false));
        // The last argument is the wish to replace the key, which wins over a healthy connection.
        QVERIFY(!ReadOnlyKeyStep::showsConnectedCard(conn, std::nullopt, true));
        QVERIFY(!ReadOnlyKeyStep::showsConnectedCard(conn, Health{QStringLiteral("agreement_missing"), std::nullopt}, false));
        // A message from the backend opens the warning; without one a general sentence takes its
        // place. The request to connect a working key ends both.
        QCOMPARE(*ReadOnlyKeyStep::keyProblem(conn, Health{QStringLiteral("agreement_missing"), QStringLiteral("Accept the new agreement.")}),
                 QStringLiteral("Accept the new agreement. Connect a working key below to continue."));
        QCOMPARE(*ReadOnlyKeyStep::keyProblem(conn, Health{QStringLiteral("role_missing"), std::nullopt}),
                 QStringLiteral("The key on file is no longer working. Connect a working key below to continue."));
    }

    // Nothing is trimmed on the way out. Comparing whole byte strings also fixes the order and the
    // snake_case spelling of the keys.
    void readOnlyBodyIsSentAsTyped()
    {
        const auto empty = json::encode(ReadOnlyKeyStep::body(QStringLiteral("i"), QStringLiteral("k"), QStringLiteral("pem"), QString()), json::Keys::wire);
        // An empty vendor number is left out of the body altogether, while the single space below
        // is sent, so the check is for an empty text and not a blank one.
        QCOMPARE(empty, QByteArray(R"({"issuer_id":"i","key_id":"k","private_key":"pem"})"));
        const auto space = json::encode(ReadOnlyKeyStep::body(QStringLiteral(" i "), QStringLiteral("k"), QStringLiteral("pem"), QStringLiteral(" ")),
                                        json::Keys::wire);
        QCOMPARE(space, QByteArray(R"({"issuer_id":" i ","key_id":"k","private_key":"pem","vendor_number":" "})"));
    }

    // The two callbacks are counted apart because connecting and continuing are separate events. A
    // connection is reported through the first; the second belongs to the continue button.
    void readOnlyStepConnectsAndReportsFailures()
    {
        OnboardingEnv env;
        int connected = 0;
        int continued = 0;
        std::optional<IntegrationsResponse> answer;
        ReadOnlyKeyStep step(env.client, QString(), std::nullopt, std::nullopt,
                             [&](IntegrationsResponse r) {
                                 ++connected;
                                 answer = r;
                             },
                             [&] { ++continued; });
        step.resize(560, 800);
        step.show();
        QVERIFY(step.keyForm()->isVisible());
        QVERIFY(!step.warningLabel()->isVisible());
        QVERIFY(!step.connectButton()->isEnabled());
        QM_VERIFY_LAYOUT(&step);
        const AdminKeyCredentials finance = env.makeKey(QStringLiteral("finance"));
        step.form()->issuerField()->setText(finance.issuerId);
        step.form()->keyIdField()->setText(finance.keyId);
        QVERIFY(!step.connectButton()->isEnabled());  // no key file yet
        // Issuer, key id and key text are all needed: the button was still disabled with the first
        // two and is enabled by the third.
        step.setKeyText(finance.privateKeyPEM);
        QVERIFY(step.connectButton()->isEnabled());
        QM_VERIFY_LAYOUT(&step);

        // A refused key: the message shows, every field stays.
        env.force(QStringLiteral("POST"), QStringLiteral("/api/v1/settings/integrations"),
                  standin::Reply::validation(QJsonObject{{QStringLiteral("key_id"), QJsonArray{QStringLiteral("That key was not accepted.")}}},
                                             QStringLiteral("That key was not accepted.")));
        // Returns only when the request has been answered, so the checks below see the final state
        // without polling.
        testsupport::run(step.connect());
        QCOMPARE(connected, 0);
        QVERIFY(!step.isBusy());
        QCOMPARE(step.errorLabel()->text(), QStringLiteral("That key was not accepted."));
        QVERIFY(step.errorLabel()->isVisible());
        // The typed values must survive a refusal, or the user would have to enter them again for
        // the retry.
        QCOMPARE(step.form()->keyId(), finance.keyId);
        QM_VERIFY_LAYOUT(&step);

        testsupport::run(step.connect());
        QCOMPARE(connected, 1);
        QCOMPARE(continued, 0);
        QVERIFY(answer && answer->connection);
        QCOMPARE(answer->connection->keyId, std::optional<QString>(finance.keyId));
        // A success also clears the message of the refusal before it.
        QVERIFY(!step.error());
        QM_VERIFY_LAYOUT(&step);
    }

    void readOnlyStepShowsTheConnectedCard()
    {
        OnboardingEnv env;
        int continued = 0;
        // The key id is present but empty, which must count as having none to show. The connected
        // callback can be left empty since this test never connects.
        ReadOnlyKeyStep step(env.client, QStringLiteral("issuer-typed"), connection(std::nullopt, QString()), std::nullopt, {}, [&] { ++continued; });
        step.resize(560, 800);
        step.show();
        QVERIFY(step.connectedCard()->isVisible());
        QVERIFY(!step.keyForm()->isVisible());
        QVERIFY(step.findChildren<QLabel *>().size() > 0);
        bool named = false;
        for (QLabel *l : step.connectedCard()->findChildren<QLabel *>()) {
            named = named || l->text() == QStringLiteral("App Store Connect");
            QVERIFY(!(l->isVisible() && l->text().startsWith(QStringLiteral("Key "))));  // empty key id: no key line
        }
        QVERIFY(named);
        QTest::mouseClick(step.continueButton(), Qt::LeftButton);
        QCOMPARE(continued, 1);
        QTest::mouseClick(step.replaceButton(), Qt::LeftButton);
        QVERIFY(step.keyForm()->isVisible());
        // Replacing by choice opens the same form as a broken key does, but without the warning.
        QVERIFY(!step.warningLabel()->isVisible());
        // The issuer handed to the step wins over the connection's own, which is "issuer-1" here.
        QCOMPARE(step.form()->issuer(), QStringLiteral("issuer-typed"));
        QVERIFY(step.form()->keyId().isEmpty());
        QM_VERIFY_LAYOUT(&step);
    }

    void syncStepFollowsTheKeysAndTheImport()
    {
        OnboardingEnv env;
        QCOMPARE(OnboardingSyncStep::syncTitle(QStringLiteral("us")), QStringLiteral("Sync owned apps (US)"));
        QCOMPARE(OnboardingSyncStep::progressFraction(3, 12), 0.25);
        // With nothing to import yet the total is 0; the fraction is then 0 and not the result of
        // a division by zero.
        QCOMPARE(OnboardingSyncStep::progressFraction(0, 0), 0.0);
        int finished = 0;
        // One of the two keys is lacking, so the note shows and the import can't start. Finishing
        // is still possible, and the button calls it "Finish later".
        OnboardingSyncStep step(QStringLiteral("us"), false, true, [&] { ++finished; }, *env.importer);
        step.resize(560, 600);
        step.show();
        QVERIFY(step.noteLabel()->isVisible());
        QVERIFY(!step.syncButton()->isEnabled());
        QCOMPARE(step.finishButton()->title(), std::optional<QString>(QStringLiteral("Finish later")));
        QTest::mouseClick(step.finishButton(), Qt::LeftButton);
        QCOMPARE(finished, 1);
        QM_VERIFY_LAYOUT(&step);

        // Both keys: the import runs through the shared importer and ends in "Done".
        env.connectReadOnlyKey();
        testsupport::run(env.keys.save(env.makeKey()));
        // The keys now exist in the account and the key store, and this call tells the step so. It
        // updates in place, without being built anew.
        step.setKeys(true, true);
        QVERIFY(!step.noteLabel()->isVisible());
        QVERIFY(step.syncButton()->isEnabled());
        QTest::mouseClick(step.syncButton(), Qt::LeftButton);
        // The click only starts the import. The macro keeps the event loop turning until the
        // importer is done, for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(env.importer->phase().kind == OwnedAppsImporter::Phase::Kind::done, 20000);
        QVERIFY(step.summaryRow()->isVisible());
        QVERIFY(!step.summaryLabel()->text().isEmpty());
        QCOMPARE(step.finishButton()->title(), std::optional<QString>(QStringLiteral("Done")));
        QCOMPARE(step.finishButton()->variant(), LuxButtonVariant::primary);
        QM_VERIFY_LAYOUT(&step);
    }

    // Goes the way of a new user: welcome, read-only key, Admin key, import. The order of the
    // actions matters, since which step comes next depends on the keys already in place.
    void wizardWalksThroughEveryStep()
    {
        OnboardingEnv env;
        OnboardingShownWizard shown(env);
        QVERIFY(shown.asksToShow);
        OnboardingWizardView &wizard = shown.wizard;
        QCOMPARE(wizard.flow().step(), OnboardingStore::Step::intro);
        QCOMPARE(wizard.indicator()->text(), QStringLiteral("Step 1 of 4"));
        QVERIFY(!wizard.backButton()->isVisible());
        QM_VERIFY_LAYOUT(&wizard);
        shoot(&wizard, QStringLiteral("1-intro"));

        // Every step has its own widget, so stepView() is asked again after each move. The cast
        // gives null for another type, which also proves that the right step is shown.
        auto *intro = qobject_cast<IntroStep *>(wizard.stepView());
        QVERIFY(intro);
        QTest::mouseClick(intro->beginButton(), Qt::LeftButton);
        QCOMPARE(wizard.flow().step(), OnboardingStore::Step::readOnly);
        QCOMPARE(wizard.indicator()->text(), QStringLiteral("Step 2 of 4"));
        QVERIFY(wizard.backButton()->isVisible());
        auto *readOnly = qobject_cast<ReadOnlyKeyStep *>(wizard.stepView());
        QVERIFY(readOnly);
        QM_VERIFY_LAYOUT(&wizard);
        shoot(&wizard, QStringLiteral("2-read-only-key"));

        const AdminKeyCredentials finance = env.makeKey(QStringLiteral("finance"));
        readOnly->form()->issuerField()->setText(finance.issuerId);
        readOnly->form()->keyIdField()->setText(finance.keyId);
        readOnly->setKeyText(finance.privateKeyPEM);
        testsupport::run(readOnly->connect());
        // The wizard moves on by itself in answer to the connection, which may take another turn
        // of the event loop; hence the retrying comparison.
        QTRY_COMPARE(wizard.flow().step(), OnboardingStore::Step::admin);
        QVERIFY(shown.store.hasReadOnlyConnection());
        QCOMPARE(wizard.flow().issuer(), finance.issuerId);  // typed once, shared with the Admin key step
        auto *admin = qobject_cast<AdminKeyStep *>(wizard.stepView());
        QVERIFY(admin);
        QCOMPARE(admin->form()->issuer(), finance.issuerId);
        QM_VERIFY_LAYOUT(&wizard);
        shoot(&wizard, QStringLiteral("3-admin-key"));

        // Back from the Admin key step goes to the welcome once the read-only key is ready.
        QTest::mouseClick(wizard.backButton(), Qt::LeftButton);
        QCOMPARE(wizard.flow().step(), OnboardingStore::Step::intro);
        // From the welcome it now goes directly to the Admin key, because the read-only connection
        // is in place. The step is skipped forwards just as it was backwards.
        wizard.advance();
        QCOMPARE(wizard.flow().step(), OnboardingStore::Step::admin);

        testsupport::run(env.keys.save(env.makeKey()));  // as the Admin key step does once Apple accepted the key
        wizard.advance();
        QCOMPARE(wizard.flow().step(), OnboardingStore::Step::sync);
        QCOMPARE(wizard.indicator()->text(), QStringLiteral("Step 4 of 4"));
        // The argument counts from 0, so 3 is the fourth and last step: its capsule is opaque and
        // the three before it are at 0.4.
        QCOMPARE(StepIndicator::capsuleOpacities(3), (QList<qreal>{0.4, 0.4, 0.4, 1.0}));
        auto *sync = qobject_cast<OnboardingSyncStep *>(wizard.stepView());
        QVERIFY(sync && sync->syncButton()->isEnabled());
        QM_VERIFY_LAYOUT(&wizard);
        shoot(&wizard, QStringLiteral("4-import"));
        QTest::mouseClick(sync->syncButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(env.importer->phase().kind == OwnedAppsImporter::Phase::Kind::done, 20000);
        QM_VERIFY_LAYOUT(&wizard);
        shoot(&wizard, QStringLiteral("5-import-done"));

        // Starts from another section, so that the switch to the apps section on finishing can be
        // seen.
        env.router.show(AppSection::keywords);
        QTest::mouseClick(sync->finishButton(), Qt::LeftButton);
        QVERIFY(shown.store.completed());
        QVERIFY(!shown.store.shouldShow());
        QCOMPARE(env.router.section(), AppSection::apps);
    }

    // Each step's main action in a window of the default and of the smallest size, under the
    // window's menu bar as the app shows it: whole without scrolling at the default size, and
    // reachable by scrolling at the smallest, the layout check passing at both. The welcome and
    // the read-only key step, in both appearances, do not scroll at all at the default size (they
    // overflowed by some 20 px), and every wrapped text of theirs ends on a line of more than one
    // word at both sizes (measured with the label's own font at its width: "API." and "key."
    // stood alone).
    void eachStepsMainActionShowsAtTheWindowSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("withoutScrolling");
        QTest::newRow("default") << QSize(1180, 760) << true;
        QTest::newRow("smallest") << QSize(900, 600) << false;
    }
    // The row's flag decides both whether an action may be scrolled to and whether the pages must
    // fit whole. The lambdas use QVERIFY, which returns from the lambda alone, so the test body
    // looks at currentTestFailed() after each round of checks.
    void eachStepsMainActionShowsAtTheWindowSize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, withoutScrolling);
        OnboardingEnv env;
        WizardInWindow shown(env, size);
        QMainWindow &window = shown.window;
        OnboardingWizardView *wizard = shown.wizard;
        QScrollArea *scroll = shown.scroll;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(scroll);
        const auto mainActionShows = [&](QWidget *action) {
            QM_VERIFY_LAYOUT(&window);
            // At the smallest size the action is scrolled to first, then held to the same demand
            // as at the default size: no part of it hidden.
            if (!withoutScrolling)
                scroll->ensureWidgetVisible(action, 0, 0);
            const QStringList hidden = testsupport::hiddenWithoutScrolling(action, &window);
            QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
        };

        const QString sizeName = withoutScrolling ? QStringLiteral("default") : QStringLiteral("smallest");
        const auto check = [&](const QString &name) {
            for (const auto appearance : {Theme::Appearance::light, Theme::Appearance::dark}) {
                Theme::shared().setAppearance(appearance);
                QVERIFY(testsupport::waitForAnimations(&window));
                QM_VERIFY_LAYOUT(&window);
                // A scroll bar whose maximum is 0 has nowhere to go, so the page fits. Otherwise
                // the maximum is the overflow in pixels, which the message reports.
                if (withoutScrolling)
                    QVERIFY2(scroll->verticalScrollBar()->maximum() == 0,
                             qPrintable(QStringLiteral("%1 scrolls by %2 px").arg(name).arg(scroll->verticalScrollBar()->maximum())));
                for (QLabel *label : wizard->stepView()->findChildren<QLabel *>()) {
                    // Labels that are hidden, don't wrap or are empty have no line ends to judge.
                    if (!label->isVisibleTo(&window) || !label->wordWrap() || label->text().isEmpty())
                        continue;
                    const QStringList lines = onboardingWrappedLines(label);
                    // value() returns an empty string when there are no lines, where indexing
                    // would assert. The check below lets texts of fewer than two lines pass, since
                    // a single line can't leave a word behind.
                    const QString last = lines.value(lines.size() - 1);
                    QVERIFY2(lines.size() < 2 || last.split(kWordGap, Qt::SkipEmptyParts).size() > 1,
                             qPrintable(QStringLiteral("%1: \"%2\" ends on \"%3\"").arg(name, label->text(), last)));
                }
                QVERIFY(window.grab().save(testsupport::artifactsDir(QStringLiteral("onboarding")) + QStringLiteral("/%1-%2-%3.png")
                                               .arg(name, sizeName, appearance == Theme::Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
            // The theme is shared by the whole process, so the appearance is put back before the
            // next step is looked at.
            Theme::shared().setAppearance(Theme::Appearance::system);
        };

        auto *intro = qobject_cast<IntroStep *>(wizard->stepView());
        QVERIFY(intro);
        mainActionShows(intro->beginButton());
        mainActionShows(intro->skipButton());  // its other way on, right under it
        check(QStringLiteral("welcome"));
        // Without this the test would go on clicking through the wizard after a failed check and
        // bury the first failure under later ones.
        if (QTest::currentTestFailed())
            return;
        QTest::mouseClick(intro->beginButton(), Qt::LeftButton);
        auto *readOnly = qobject_cast<ReadOnlyKeyStep *>(wizard->stepView());
        QVERIFY(readOnly);
        mainActionShows(readOnly->connectButton());
        check(QStringLiteral("read-only-key"));
        if (QTest::currentTestFailed())
            return;
        testsupport::run(env.keys.save(env.makeKey()));
        wizard->advance();  // the Admin key is in place: straight to the import
        auto *sync = qobject_cast<OnboardingSyncStep *>(wizard->stepView());
        QVERIFY(sync);
        mainActionShows(sync->syncButton());
    }

    // The opposite of a new account: the Admin key is saved, but the read-only connection is on
    // file with a problem. Having a connection isn't enough to pass its step.
    void wizardOpensWhereTheKeysLeaveOff()
    {
        OnboardingEnv env;
        testsupport::run(env.keys.save(env.makeKey()));
        OnboardingStore store(env.client, env.auth, env.keys);
        IntegrationsResponse broken;
        broken.connection = connection(QStringLiteral("Finance"), QStringLiteral("K9"));
        broken.health = IntegrationsResponse::Health{QStringLiteral("agreement_missing"), std::nullopt};
        store.setIntegrations(broken);
        // Marks the wizard as asked for; skipping has to clear this mark as well as record the
        // dismissal, as checked at the end.
        store.setForced(true);
        OnboardingWizardView wizard(store, env.context);
        wizard.resize(1180, 760);
        wizard.show();
        QCOMPARE(wizard.flow().step(), OnboardingStore::Step::readOnly);
        QCOMPARE(wizard.flow().issuer(), QStringLiteral("issuer-1"));  // filled from the connection
        auto *readOnly = qobject_cast<ReadOnlyKeyStep *>(wizard.stepView());
        QVERIFY(readOnly && readOnly->warningLabel()->isVisible() && !readOnly->connectedCard()->isVisible());
        QM_VERIFY_LAYOUT(&wizard);
        shoot(&wizard, QStringLiteral("2-read-only-key-broken"));
        // Continuing from it goes straight to the import (the Admin key is in place).
        wizard.advance();
        QCOMPARE(wizard.flow().step(), OnboardingStore::Step::sync);

        // Skip leaves the router as it is.
        env.router.show(AppSection::lists);
        QTest::mouseClick(wizard.skipButton(), Qt::LeftButton);
        QVERIFY(store.dismissed());
        QVERIFY(!store.forced());
        // Unlike finishing, which goes to the apps section, skipping leaves the user where they
        // were.
        QCOMPARE(env.router.section(), AppSection::lists);
    }

    void newAccountSeesTheWizardOverTheMainWindow()
    {
        OnboardingEnv env;
        // Has to be registered before the root view is made, which gets its onboarding source
        // here. The store is built on the test's own key store and handed the given parent, which
        // deletes it.
        shellhooks::setOnboardingFactory([&env](AppContext &context, QObject *parent) -> OnboardingSource * {
            return new OnboardingStore(context.api, context.auth, env.keys, parent);
        });
        UpdaterController updater{QUrl(QStringLiteral("https://quenmoor.example/appcast.xml")), QStringLiteral("1.0.0"), noFeed};
        RootView root(env.auth, env.gate, env.sync, updater);
        root.resize(1180, 760);
        root.show();
        // The wizard appears only after the root view's own asynchronous work, so it is polled
        // for. The pointer is fetched afterwards, once it is known to exist.
        QTRY_VERIFY(root.findChild<OnboardingWizardView *>());
        auto *wizard = root.findChild<OnboardingWizardView *>();
        QTRY_VERIFY(wizard->isVisible());
        QVERIFY(root.findChild<MainView *>());  // still built underneath
        QM_VERIFY_LAYOUT(wizard);
        QTest::mouseClick(wizard->skipButton(), Qt::LeftButton);
        // A hidden child would still be found, so this waits until the wizard has really been
        // removed from the root view.
        QTRY_VERIFY(!root.findChild<OnboardingWizardView *>());
        QTRY_VERIFY(env.serverOnboarded());
        QM_VERIFY_LAYOUT(&root);
    }
};

// Widgets need a full QApplication, which this macro creates, along with a platform that can show
// windows.
QTEST_MAIN(TestOnboardingScreens)
#include "tst_onboarding_screens.moc"
