// The onboarding store's decision (a table over its ordered rules), its probe of the account's
// App Store Connect connection against the stand-in (also unreachable), the per-computer flags and
// the wizard's two endings; and the wizard's step machine as a table.
#include "OnboardingTestKit.h"
#include "onboarding/OnboardingStore.h"
#include "onboarding/OnboardingWizard.h"
#include "support/AppTestSetup.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Step = OnboardingStore::Step;
// QTest stores the values of a data table by metatype, so the enum must be declared as one before
// the flow table can use Step columns. The macro specializes a Qt template and has to stand at
// global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(OnboardingStore::Step)

namespace {

// Always gives a connection, so a test for "not connected" can't use this helper. The health has
// three cases: std::nullopt leaves it out, QString() adds one whose state has no text, and any
// other string becomes its state.
IntegrationsResponse integrationsWith(std::optional<QString> healthState, std::optional<QString> country = std::nullopt)
{
    IntegrationsResponse r;
    IntegrationsResponse::Connection c;
    c.name = QStringLiteral("Finance key");
    c.keyId = QStringLiteral("K1");
    c.issuerId = QStringLiteral("issuer-1");
    r.connection = c;
    // Asks whether the optional holds a value, not whether the string has text, so an empty state
    // still creates a health entry.
    if (healthState)
        r.health = IntegrationsResponse::Health{*healthState, std::nullopt};
    r.defaultCountry = std::move(country);
    return r;
}

} // namespace

// The temporary directory is a member so that it outlives each single test: the settings are
// pointed at it once, before the first test runs.
class TestOnboardingStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        testsupport::keepSettingsIn(m_dir);
    }

    // QTest runs this before every test function and every data row. Both flags live in QSettings
    // and outlive the store that wrote them, so without the removal a skip in one test would hide
    // the wizard in the next.
    void init()
    {
        QSettings().remove(QLatin1String(OnboardingStore::completedKey));
        QSettings().remove(QLatin1String(OnboardingStore::dismissedKey));
    }

    // Rows are chosen so that the rule named in the row decides the result. The first one sets all
    // that would otherwise hide the wizard (onboarded, not loaded, completed, dismissed, both
    // keys) and still expects it to show.
    void shouldShowFollowsItsRulesInOrder_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<bool>("didLoad");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("expected");
        //                                      forced onboarded didLoad completed dismissed readOnly admin  shows
        QTest::newRow("forced beats everything") << true << true << false << true << true << true << true << true;
        // Differs from the next row in didLoad alone: until a probe has succeeded, missing keys
        // prove nothing and the wizard stays hidden.
        QTest::newRow("nothing probed yet") << false << false << false << false << false << false << false << false;
        QTest::newRow("new account, no keys") << false << false << true << false << false << false << false << true;
        QTest::newRow("finished on this computer") << false << false << true << true << false << false << false << false;
        QTest::newRow("skipped on this computer") << false << false << true << false << true << false << false << false;
        QTest::newRow("onboarded account") << false << true << true << false << false << false << false << false;
        // Neither flag is set and the account isn't onboarded, yet nothing shows, because both
        // keys leave nothing to set up. With either key missing, as in the two rows below, the
        // wizard shows.
        QTest::newRow("both keys in place") << false << false << true << false << false << true << true << false;
        QTest::newRow("Admin key only") << false << false << true << false << false << false << true << true;
        QTest::newRow("read-only key only") << false << false << true << false << false << true << false << true;
    }
    void shouldShowFollowsItsRulesInOrder()
    {
        QFETCH(bool, forced);
        QFETCH(bool, onboarded);
        QFETCH(bool, didLoad);
        QFETCH(bool, completed);
        QFETCH(bool, dismissed);
        QFETCH(bool, readOnly);
        QFETCH(bool, admin);
        QFETCH(bool, expected);
        // The seven values are matched to the input's members by position. All are bool, so the
        // compiler can't notice two that are swapped; keep this order equal to the struct's.
        QCOMPARE(OnboardingStore::shouldShow({forced, onboarded, didLoad, completed, dismissed, readOnly, admin}), expected);
    }

    // Covers what the store derives from an integrations answer: whether a connection exists,
    // whether it is usable, and the default country. Before an answer is set there is no
    // connection and the country falls back to "us".
    void readinessAndCountryComeFromTheIntegrations()
    {
        OnboardingEnv env;
        OnboardingStore store(env.client, env.auth, env.keys);
        QVERIFY(!store.hasReadOnlyConnection());
        QCOMPARE(store.country(), QStringLiteral("us"));
        // States that leave the connection usable. An empty or unfamiliar state counts as ready,
        // and "KEY_INVALID" is in the list because the comparison is case-sensitive: only the
        // lower-case form blocks.
        for (const QString &state : {QStringLiteral("ok"), QString(), QStringLiteral("activating"), QStringLiteral("KEY_INVALID")}) {
            store.setIntegrations(integrationsWith(state));
            QVERIFY2(store.readOnlyReady(), qPrintable(state));
        }
        // The three states that make the key unusable. Readiness and having a connection are
        // separate answers, so both are checked for each state.
        for (const QString &state : {QStringLiteral("role_missing"), QStringLiteral("key_invalid"), QStringLiteral("agreement_missing")}) {
            store.setIntegrations(integrationsWith(state));
            QVERIFY2(!store.readOnlyReady(), qPrintable(state));
            QVERIFY(store.hasReadOnlyConnection());  // a broken key still counts as connected
        }
        // Here the health entry is absent altogether, not merely empty, and the connection is
        // ready all the same.
        store.setIntegrations(integrationsWith(std::nullopt, QStringLiteral("gb")));
        QVERIFY(store.readOnlyReady());
        QCOMPARE(store.country(), QStringLiteral("gb"));  // unchanged, no case change
        // An index past the last step gives an empty optional. Index 3 is the sync step, so 4 is
        // the first one out of range.
        QVERIFY(!OnboardingStore::step(4));
        QCOMPARE(*OnboardingStore::step(3), Step::sync);
    }

    void aBrokenConnectionWithAnAdminKeyShowsNoWizard()
    {
        OnboardingEnv env;
        // The Admin key is saved before the store is probed, so the only thing that varies in this
        // test is the read-only connection.
        testsupport::run(env.keys.save(env.makeKey()));
        OnboardingStore store(env.client, env.auth, env.keys);
        store.setIntegrations(integrationsWith(QStringLiteral("key_invalid")));
        // A successful probe replaces the connection set just above with the server's answer,
        // which has none. That leaves a loaded store with an Admin key alone, the case in which
        // the wizard shows.
        testsupport::run(store.probeIntegrations());  // no connection on the stand-in yet
        QVERIFY(store.didLoad());
        QVERIFY(store.shouldShow());  // an Admin key but no read-only connection
        // Setting the broken connection again, now after the probe, changes one input of the rule
        // and turns the result from shown to hidden.
        store.setIntegrations(integrationsWith(QStringLiteral("key_invalid")));
        QVERIFY(!store.shouldShow());  // the rule looks at the connection, not its health
    }

    void probeLoadsTheConnectionAndKeepsItWhenOffline()
    {
        OnboardingEnv env;
        env.connectReadOnlyKey();
        OnboardingStore store(env.client, env.auth, env.keys);
        // The spy is attached before the probe, so no notification sent while loading can be
        // missed.
        QSignalSpy changed(&store, &OnboardingSource::changed);
        QVERIFY(!store.shouldShow());  // not probed yet
        testsupport::run(store.probeIntegrations());
        QVERIFY(store.didLoad());
        QVERIFY(store.hasReadOnlyConnection());
        QVERIFY(store.integrations()->connection->issuerId.has_value());
        QVERIFY(store.shouldShow());  // no Admin key on this computer
        // A lower bound, not an exact count, so an additional notification from the store doesn't
        // break the test.
        QVERIFY(changed.count() >= 2);

        // A later probe that fails keeps what the store knew, and still counts as loaded.
        env.server.stop();
        // This store is built after the server stopped, so its first probe has neither an answer
        // nor anything earlier to fall back on.
        OnboardingStore fresh(env.client, env.auth, env.keys);
        testsupport::run(fresh.probeIntegrations());
        QVERIFY(!fresh.didLoad());  // a first probe that fails: no wizard
        QVERIFY(!fresh.shouldShow());
        // With known integrations in place the same failing probe ends differently: didLoad is
        // true and the integrations are unchanged. What the store already holds decides how a
        // failure counts.
        fresh.setIntegrations(store.integrations());
        testsupport::run(fresh.probeIntegrations());
        QVERIFY(fresh.didLoad());
        QCOMPARE(fresh.integrations(), store.integrations());
    }

    // The inner block destroys the first store before the second is built, so the flag can only
    // reach the second one through the settings.
    void flagsLiveInTheSettingsOfThisComputer()
    {
        OnboardingEnv env;
        {
            OnboardingStore store(env.client, env.auth, env.keys);
            testsupport::run(store.probeIntegrations());
            QVERIFY(store.shouldShow());
            store.skip();
            QVERIFY(!store.shouldShow());
        }
        QCOMPARE(QSettings().value(QLatin1String(OnboardingStore::dismissedKey)).toBool(), true);
        // Another store (another window, another account) reads the same flag.
        OnboardingStore again(env.client, env.auth, env.keys);
        // The probe is needed for the last check to mean something: an unprobed store hides the
        // wizard anyway, whatever the dismissed flag says.
        testsupport::run(again.probeIntegrations());
        QVERIFY(again.dismissed());
        QVERIFY(!again.shouldShow());
    }

    void endingsWriteTheFlagsThenForcedAndTellTheServer()
    {
        OnboardingEnv env;
        OnboardingStore store(env.client, env.auth, env.keys);
        // Starting on another section makes the later check of the apps section prove that
        // finish() moved the router.
        env.router.show(AppSection::keywords);
        // No probe has run here, so the forced flag alone makes the wizard show.
        store.setForced(true);
        QVERIFY(store.shouldShow());
        // When forced goes off the persisted flag must already be written.
        bool completedWhenForcedOff = false;
        // Runs on each change of the store and, once forced is off, notes whether the completed
        // flag can already be read. A listener reacting to the end of the forced state must not
        // find the wizard still unfinished.
        connect(&store, &OnboardingSource::changed, this, [&] {
            if (!store.forced())
                completedWhenForcedOff = store.completed();
        });
        store.finish(env.router);
        QVERIFY(completedWhenForcedOff);
        QVERIFY(!store.shouldShow());
        QCOMPARE(env.router.section(), AppSection::apps);
        QVERIFY(env.router.path().isEmpty());
        // Telling the server goes on after finish() has returned, so the result is polled for,
        // while the flags and the router are checked at once.
        QTRY_VERIFY(env.serverOnboarded());
    }

    void guidedSetupReopensThroughTheSharedAccess()
    {
        OnboardingEnv env;
        OnboardingStore store(env.client, env.auth, env.keys);
        // Building the store is enough to make it the object the shared access returns. The cast
        // gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(onboardingAccess(), static_cast<OnboardingAccess *>(&store));
        store.setCompleted(true);
        QVERIFY(!store.shouldShow());
        OnboardingAccess *access = onboardingAccess();
        // Reopening clears both persisted flags and then forces the wizard through the interface
        // alone. The store itself must reflect it, since both names refer to one object.
        access->setCompleted(false);
        access->setDismissed(false);
        access->setForced(true);
        QVERIFY(store.shouldShow());
    }

    // "admin" and "ready" say which keys are in place; the other columns give the first step
    // chosen, the step after the intro, the step after the read-only step, and where back leads
    // from the Admin key step.
    void flowChoosesAdvancesAndGoesBack_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<Step>("initial");
        QTest::addColumn<Step>("afterIntro");
        QTest::addColumn<Step>("afterReadOnly");
        QTest::addColumn<Step>("backFromAdmin");
        // With no keys every step is visited: intro, read-only, Admin key, and back returns to the
        // read-only step.
        QTest::newRow("no keys") << false << false << Step::intro << Step::readOnly << Step::admin << Step::readOnly;
        QTest::newRow("read-only ready") << false << true << Step::admin << Step::admin << Step::admin << Step::intro;
        // The saved Admin key makes its step unnecessary, so advancing from the read-only step
        // leads straight to sync.
        QTest::newRow("Admin key only") << true << false << Step::readOnly << Step::readOnly << Step::sync << Step::readOnly;
        QTest::newRow("both keys") << true << true << Step::sync << Step::sync << Step::sync << Step::intro;
    }
    void flowChoosesAdvancesAndGoesBack()
    {
        QFETCH(bool, admin);
        QFETCH(bool, ready);
        QFETCH(Step, initial);
        QFETCH(Step, afterIntro);
        QFETCH(Step, afterReadOnly);
        QFETCH(Step, backFromAdmin);
        OnboardingFlow flow;
        flow.chooseInitialStep(admin, ready, std::nullopt);
        QCOMPARE(flow.step(), initial);

        // A flow without a chosen initial step starts at the intro, so one advance shows which
        // finished steps are jumped over.
        OnboardingFlow fromIntro;
        fromIntro.advance(admin, ready);
        QCOMPARE(fromIntro.step(), afterIntro);

        // The first advance passes no keys in order to land on the read-only step in every row;
        // the second uses the row's keys. Passing them at once could jump past the step under
        // test.
        OnboardingFlow fromReadOnly;
        fromReadOnly.advance(false, false);
        QCOMPARE(fromReadOnly.step(), Step::readOnly);
        fromReadOnly.advance(admin, ready);
        QCOMPARE(fromReadOnly.step(), afterReadOnly);

        // Two advances without keys lead from the intro over the read-only step to the Admin key
        // step, whatever the row says.
        OnboardingFlow backs;
        backs.advance(false, false);
        backs.advance(false, false);
        QCOMPARE(backs.step(), Step::admin);
        // Going back depends only on the read-only key: when it is ready its step is passed over
        // and the intro follows, otherwise the read-only step is next.
        backs.back(ready);
        QCOMPARE(backs.step(), backFromAdmin);

        // From the import, back always goes to the Admin key step; the sync step is the last.
        OnboardingFlow last;
        // Both keys put the flow on sync directly. Advancing from there stays put, and so does
        // going back from the intro at the end: neither end wraps around.
        last.chooseInitialStep(true, true, std::nullopt);
        last.advance(admin, ready);
        QCOMPARE(last.step(), Step::sync);
        last.back(ready);
        QCOMPARE(last.step(), Step::admin);
        OnboardingFlow first;
        first.back(ready);
        QCOMPARE(first.step(), Step::intro);
    }

    // The returned bool tells whether the field was filled. A value already there wins over a
    // later one, so a late answer can't overwrite what the user typed.
    void issuerIsFilledOnlyWhileEmpty()
    {
        OnboardingFlow flow;
        flow.chooseInitialStep(false, false, QStringLiteral("issuer-a"));
        QCOMPARE(flow.issuer(), QStringLiteral("issuer-a"));
        QVERIFY(!flow.prefillIssuer(QStringLiteral("issuer-b")));  // typed or filled: kept
        QCOMPARE(flow.issuer(), QStringLiteral("issuer-a"));
        OnboardingFlow empty;
        // An empty string and a missing value both count as nothing to fill in. They leave the
        // field open, which is why "issuer-c" is still accepted afterwards.
        QVERIFY(!empty.prefillIssuer(QString()));
        QVERIFY(!empty.prefillIssuer(std::nullopt));
        QVERIFY(empty.prefillIssuer(QStringLiteral("issuer-c")));
    }
};

// Supplies main() and runs the private slots in the order they are declared. The generated moc
// file has to be included after it because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(TestOnboardingStore)
#include "tst_onboarding_store.moc"
