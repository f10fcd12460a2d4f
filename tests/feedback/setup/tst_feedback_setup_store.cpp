// The feedback setup store on a fake service: first load and selection rules, prompt fetches
// (only the newest answer lands), the error rules, every change with its busy key, one-time
// values and inbox-list notices, and deletion (also refused by the server).
#include "FeedbackSetupFixtures.h"
#include "feedback/setup/FeedbackSetupStore.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "support/TestSupport.h"

#include <QCoro/QCoroTimer>
#include <QTest>

#include <chrono>

using namespace std::chrono_literals;
using Store = FeedbackSetupStore;

namespace {

// Decoded from fixture JSON, so the fields a test doesn't name come from the fixture. The defaults
// matter: the fake also answers with them unless told otherwise, so an answer built from them
// looks unchanged to the store, while another mode or key counts as a change.
FeedbackSetupInbox makeInbox(qint64 id, const QString &mode = QStringLiteral("conversation"), const QString &key = QStringLiteral("pk_1"))
{
    return APIClient::decode<FeedbackSetupInbox>(fbsetup::inboxJson(id, mode, key));
}

// Starts from the fixture's setup with no inboxes and replaces only the two lists; the rest of the
// response stays as the fixture has it.
FeedbackSetupResponse makeSetup(QList<FeedbackSetupInbox> inboxes, QList<FeedbackTrackableApp> trackable = {})
{
    FeedbackSetupResponse r = APIClient::decode<FeedbackSetupResponse>(fbsetup::setupJson(QByteArray()));
    r.inboxes = std::move(inboxes);
    r.trackable = std::move(trackable);
    return r;
}

// A service whose answers the test sets; each call is recorded and may be held back.
class FakeService : public FeedbackSetupService {
public:
    // Read afresh on every setup() call, so a test changes what the next load sees by assigning it
    // between loads.
    FeedbackSetupResponse setupAnswer = makeSetup({});
    // Stays in force for every later setup() call until a test resets it.
    std::optional<APIError> setupError;
    // Delay by inbox id. An entry is used up by the first fetch for that id, so two overlapping
    // fetches can finish in reverse order.
    QHash<qint64, int> promptDelayMs;
    int promptCalls = 0;
    // Counts fetches that got past their delay, while promptCalls counts those that started. The
    // two differ as long as a slow fetch is pending.
    int promptAnswers = 0;
    // Filled before the delay and the error check, so a refused update is recorded too. An empty
    // list therefore proves that the store sent nothing.
    QList<std::pair<qint64, FeedbackInboxPatch>> patches;
    // Builds the answer from the patch when set. updateError wins over it, and without either the
    // answer is a default inbox with no webhook secret.
    std::function<FeedbackInboxUpdateResponse(qint64, const FeedbackInboxPatch &)> onUpdate;
    std::optional<APIError> updateError;
    int updateDelayMs = 0;
    FeedbackInboxDeleteResponse deleteAnswer{true, std::nullopt};
    QStringList calls;

    QCoro::Task<FeedbackSetupResponse> setup() override
    {
        calls << QStringLiteral("setup");
        if (setupError)
            throw *setupError;
        FeedbackSetupResponse answer = setupAnswer;  // co_return of a member would move from it
        co_return answer;
    }
    // The new inbox id is 100 plus the app id, so enabling app 7 gives inbox 107 and a test can
    // tell the two ids apart.
    QCoro::Task<FeedbackEnableResponse> enable(qint64 trackedAppId) override
    {
        calls << QStringLiteral("enable %1").arg(trackedAppId);
        co_return FeedbackEnableResponse{true, makeInbox(100 + trackedAppId)};
    }
    // Answers with a key other than the default pk_1, which is what makes the store see a changed
    // key. The 14 is the number of grace days.
    QCoro::Task<FeedbackRotateKeyResponse> rotateKey(qint64 id) override
    {
        calls << QStringLiteral("rotate %1").arg(id);
        co_return FeedbackRotateKeyResponse{makeInbox(id, QStringLiteral("conversation"), QStringLiteral("pk_rotated")), 14};
    }
    // Answers unverified but with a message, so a test can check that the text is shown without a
    // success.
    QCoro::Task<FeedbackVerifyResponse> verify(qint64 id) override
    {
        calls << QStringLiteral("verify %1").arg(id);
        co_return FeedbackVerifyResponse{false, QStringLiteral("We couldn't confirm ownership yet."), makeInbox(id)};
    }
    // The patch is taken by value because it is still needed after the sleep, when a caller's
    // reference might be gone. The error is thrown after the delay, which lets a test change the
    // selection while a doomed update is still pending.
    QCoro::Task<FeedbackInboxUpdateResponse> update(qint64 id, FeedbackInboxPatch patch) override
    {
        calls << QStringLiteral("update %1").arg(id);
        patches.append({id, patch});
        if (updateDelayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(updateDelayMs));
        if (updateError)
            throw *updateError;
        if (onUpdate)
            co_return onUpdate(id, patch);
        co_return FeedbackInboxUpdateResponse{makeInbox(id), std::nullopt};
    }
    QCoro::Task<FeedbackIntegrationPromptsResponse> integrationPrompts(qint64 id) override
    {
        // The number is taken before the delay, so the text tells which fetch it belongs to: the
        // first one says "native 1" even when it answers after the second.
        const int call = ++promptCalls;
        calls << QStringLiteral("prompts %1").arg(id);
        // value() gives 0 for an id without an entry, so such a fetch answers without sleeping.
        if (const int delay = promptDelayMs.value(id); delay > 0) {
            promptDelayMs.remove(id);  // only the first fetch is slow
            co_await QCoro::sleepFor(std::chrono::milliseconds(delay));
        }
        ++promptAnswers;
        co_return FeedbackIntegrationPromptsResponse{id, FeedbackIntegrationPrompts{QStringLiteral("native %1").arg(call), QStringLiteral("hosted"),
                                                                                     std::nullopt, std::nullopt}};
    }
    QCoro::Task<FeedbackIdentitySecretResponse> createIdentitySecret(qint64 id) override
    {
        FeedbackSetupInbox i = makeInbox(id);
        i.hasIdentitySecret = true;
        co_return FeedbackIdentitySecretResponse{QStringLiteral("idsec_123"), i};
    }
    QCoro::Task<FeedbackIdentitySecretResponse> removeIdentitySecret(qint64 id) override
    {
        co_return FeedbackIdentitySecretResponse{std::nullopt, makeInbox(id)};
    }
    QCoro::Task<FeedbackWebhookTestResponse> testWebhook(qint64 id) override
    {
        co_return FeedbackWebhookTestResponse{502, false, QStringLiteral("The endpoint answered 502."), makeInbox(id)};
    }
    // The typed name is only recorded, not compared, so success or refusal depends on deleteAnswer
    // alone.
    QCoro::Task<FeedbackInboxDeleteResponse> deleteInbox(qint64 id, QString confirm) override
    {
        calls << QStringLiteral("delete %1 %2").arg(id).arg(confirm);
        FeedbackInboxDeleteResponse answer = deleteAnswer;
        co_return answer;
    }
};

// One store on one fake, with counters for its callbacks. The callbacks capture this, so a Fixture
// has to stay where it was built. The store is declared last and so destroyed first, while the
// lists that its callbacks write to still exist.
struct Fixture {
    std::shared_ptr<FakeService> service = std::make_shared<FakeService>();
    QList<std::optional<qint64>> inboxChanges;
    int signOuts = 0;
    QStringList secrets;
    std::unique_ptr<Store> store;

    explicit Fixture(std::optional<qint64> initial = std::nullopt)
    {
        store = std::make_unique<Store>(
            initial, service, [](const QString &) {}, [this](const QString &s) { secrets << s; },
            [this](std::optional<qint64> removed) { inboxChanges << removed; }, [this] { ++signOuts; });
    }
    // Waits for the load itself but not for the prompt fetch it sets off, so tests that need the
    // prompts wait for them separately.
    void load() { testsupport::run(store->load()); }
};

} // namespace

// Each test builds its own Fixture, so counters start at zero and no selection or error carries
// over from one test to the next.
class TestFeedbackSetupStore : public QObject {
    Q_OBJECT

private slots:
    void firstLoadSelects_data()
    {
        QTest::addColumn<int>("initial");  // 0: none
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("selected");  // 0: enable
        QTest::newRow("opened for an inbox") << 2 << 3 << 2;
        // Inbox 9 isn't among 1 to 3, so the first one in the list is selected.
        QTest::newRow("unknown inbox") << 9 << 3 << 1;
        QTest::newRow("no inbox asked for") << 0 << 2 << 1;
        QTest::newRow("no inboxes") << 0 << 0 << 0;
    }
    void firstLoadSelects()
    {
        QFETCH(int, initial);
        QFETCH(int, count);
        QFETCH(int, selected);
        // The table holds plain ints, so 0 stands for no inbox and is turned into an empty
        // optional here.
        Fixture f(initial ? std::optional<qint64>(initial) : std::nullopt);
        QList<FeedbackSetupInbox> inboxes;
        for (int i = 1; i <= count; ++i)
            inboxes << makeInbox(i);
        f.service->setupAnswer = makeSetup(inboxes);
        f.load();
        QVERIFY(f.store->selection());
        if (selected == 0)
            QCOMPARE(*f.store->selection(), Store::Selection::enable());
        else
            QCOMPARE(*f.store->selection(), Store::Selection::inbox(selected));
        // The fetch runs beside the load and may land later, hence the wait. The call count below
        // is only meaningful once the answer has arrived.
        if (selected)
            QTRY_VERIFY(f.store->prompts().contains(selected));
        QCOMPARE(f.service->promptCalls, selected ? 1 : 0);  // select and apply lead to one request
    }

    void reloadKeepsOrFallsBack()
    {
        Fixture f(2);
        f.service->setupAnswer = makeSetup({makeInbox(1), makeInbox(2)});
        f.load();
        QCOMPARE(*f.store->selection(), Store::Selection::inbox(2));
        // The selected inbox vanished: the first remaining one, not the initial one.
        f.store->select(1);
        f.service->setupAnswer = makeSetup({makeInbox(2), makeInbox(3)});
        f.load();
        QCOMPARE(*f.store->selection(), Store::Selection::inbox(2));
        f.store->select(3);
        f.service->setupAnswer = makeSetup({makeInbox(2)});
        f.load();
        QCOMPARE(*f.store->selection(), Store::Selection::inbox(2));

        // Enable stays while there are apps to enable; with none and an inbox, the inbox wins.
        f.store->selectEnable();
        f.service->setupAnswer = makeSetup({makeInbox(2)}, {FeedbackTrackableApp{7, QStringLiteral("Seven"), std::nullopt, QStringLiteral("ios")}});
        f.load();
        QCOMPARE(*f.store->selection(), Store::Selection::enable());
        f.service->setupAnswer = makeSetup({makeInbox(2)});
        f.load();
        QCOMPARE(*f.store->selection(), Store::Selection::inbox(2));
    }

    void onlyTheNewestPromptAnswerLands()
    {
        Fixture f(1);
        f.service->setupAnswer = makeSetup({makeInbox(1)});
        f.service->promptDelayMs[1] = 300;
        f.load();  // first fetch, slow
        // load() has returned while the first fetch still sleeps, which is the overlap this test
        // needs.
        QVERIFY(f.store->loadingPrompts().contains(1));
        testsupport::run(f.store->loadPrompts(1));  // second fetch, fast
        QCOMPARE(f.store->prompts().value(1).native, QStringLiteral("native 2"));
        // The newest answer clears the loading mark even though the older fetch is still out.
        QVERIFY(!f.store->loadingPrompts().contains(1));
        // Without this wait the next check could pass simply because the late answer had not come
        // yet.
        QTRY_COMPARE(f.service->promptAnswers, 2);  // the slow first answer arrives
        QCOMPARE(f.store->prompts().value(1).native, QStringLiteral("native 2"));  // and is dropped
    }

    void errorRules()
    {
        Fixture f(1);
        f.service->setupAnswer = makeSetup({makeInbox(1)});
        f.load();
        f.store->select(1);
        // Offline load: the flag, the old error kept.
        f.service->setupError = APIError::server(500, QStringLiteral("Boom"));
        f.load();
        QCOMPARE(f.store->loadError(), std::optional<QString>(QStringLiteral("Boom")));
        f.service->setupError = APIError::offline();
        f.load();
        QVERIFY(f.store->isOffline());
        QCOMPARE(f.store->loadError(), std::optional<QString>(QStringLiteral("Boom")));
        // A single successful load has to clear both the offline flag and the error kept from
        // before.
        f.service->setupError.reset();
        f.load();
        QVERIFY(!f.store->isOffline() && !f.store->loadError());

        // Validation on a field with its own place: the field only.
        f.service->updateError = APIError::validation({{QStringLiteral("webhook_url"), {QStringLiteral("Use https.")}}}, QStringLiteral("Use https."));
        QVERIFY(!testsupport::run(f.store->saveWebhook(QStringLiteral("http://x.example"), std::nullopt)));
        QCOMPARE(f.store->fieldErrors().value(QStringLiteral("webhook_url")), QStringLiteral("Use https."));
        QVERIFY(!f.store->sectionError(Store::Section::webhook));
        // Unknown fields: also the section's line; no fields and no message: the fixed text.
        f.service->updateError = APIError::validation({{QStringLiteral("something"), {QStringLiteral("Nope.")}}});
        testsupport::run(f.store->setAccepting(false));
        QCOMPARE(f.store->sectionError(Store::Section::status), std::optional<QString>(QStringLiteral("Nope.")));
        f.service->updateError = APIError::validation({});
        testsupport::run(f.store->setAccepting(false));
        QCOMPARE(f.store->sectionError(Store::Section::status), std::optional<QString>(QStringLiteral("Some fields need attention.")));
        // An expired session signs out and shows nothing.
        f.store->clearErrors();
        f.service->updateError = APIError::unauthorized();
        testsupport::run(f.store->setAccepting(false));
        QCOMPARE(f.signOuts, 1);
        QVERIFY(f.store->sectionErrors().isEmpty());
    }

    void changesRunOnceAndNotifyTheInbox()
    {
        Fixture f(1);
        f.service->setupAnswer = makeSetup({makeInbox(1), makeInbox(2)});
        f.load();
        // setMode with the current mode sends nothing; setAccepting always sends.
        testsupport::run(f.store->setMode(FeedbackInboxMode::conversation));
        QVERIFY(f.service->patches.isEmpty());
        // Echoes the patched mode and otherwise answers "conversation". setAccepting therefore
        // gets back an inbox equal to the current one and notifies nobody, while setMode(collect)
        // gets a different mode and notifies once.
        f.service->onUpdate = [](qint64 id, const FeedbackInboxPatch &p) {
            FeedbackSetupInbox i = makeInbox(id, p.mode.value_or(QStringLiteral("conversation")));
            return FeedbackInboxUpdateResponse{i, std::nullopt};
        };
        testsupport::run(f.store->setAccepting(true));
        QCOMPARE(f.service->patches.size(), 1);
        QVERIFY(f.inboxChanges.isEmpty());  // nothing the inbox screen shows changed
        testsupport::run(f.store->setMode(FeedbackInboxMode::collect));
        QCOMPARE(f.inboxChanges.size(), 1);
        // One fetch comes from the load and one from the mode change. The second runs on its own
        // after setMode, hence the wait.
        QTRY_COMPARE(f.service->calls.count(QStringLiteral("prompts 1")), 2);  // the mode is in the prompts

        // The same review saved twice at once: the second refuses while the first runs.
        f.service->updateDelayMs = 200;
        // A QCoro task starts running when it is called, so the store is already busy here, before
        // anything waits for the result. The 200 ms delay keeps it so during the second save.
        QCoro::Task<bool> first = f.store->saveReview(QStringLiteral("Please rate us"), false);
        QVERIFY(f.store->isBusy(Store::Busy::review));
        QVERIFY(!testsupport::run(f.store->saveReview(QStringLiteral("Please rate us!"), false)));
        // A task can only be moved, and running it to its end here releases the busy key.
        QVERIFY(testsupport::run(std::move(first)));
        QVERIFY(!f.store->isBusy(Store::Busy::review));
        f.service->updateDelayMs = 0;
        // Unchanged review: true without a request.
        const int before = int(f.service->patches.size());
        // onUpdate doesn't copy the review text into its answer, so after the save above the inbox
        // holds the fixture's review again, and that is what an empty text with false is compared
        // with.
        QVERIFY(testsupport::run(f.store->saveReview(QString(), false)));
        QCOMPARE(int(f.service->patches.size()), before);

        // A failure after moving to another inbox shows nothing.
        f.service->updateDelayMs = 200;
        f.service->updateError = APIError::validation({{QStringLiteral("webhook_url"), {QStringLiteral("Bad.")}}});
        QCoro::Task<bool> failing = f.store->saveWebhook(QStringLiteral("https://hooks.example/x"), std::nullopt);
        // The update for inbox 1 is still sleeping, so its error arrives with inbox 2 selected.
        // The caller still gets false, but the error must not appear under the wrong inbox.
        f.store->select(2);
        QVERIFY(!testsupport::run(std::move(failing)));
        QVERIFY(f.store->fieldErrors().isEmpty() && f.store->sectionErrors().isEmpty());
    }

    void oneTimeValues()
    {
        Fixture f(1);
        f.service->setupAnswer = makeSetup({makeInbox(1)});
        f.load();
        QVERIFY(testsupport::run(f.store->createIdentitySecret()));
        QCOMPARE(f.store->selectedOneTime()->identitySecret, std::optional<QString>(QStringLiteral("idsec_123")));
        // The second value is the webhook secret, which the store has to keep as a one-time value
        // because the inbox itself doesn't carry it.
        f.service->onUpdate = [](qint64 id, const FeedbackInboxPatch &) { return FeedbackInboxUpdateResponse{makeInbox(id), QStringLiteral("whsec_9")}; };
        QVERIFY(testsupport::run(f.store->saveWebhook(QStringLiteral("https://hooks.example/a"), FeedbackWebhookFormat::json)));
        QCOMPARE(f.store->selectedOneTime()->webhookSecret, std::optional<QString>(QStringLiteral("whsec_9")));
        testsupport::run(f.store->testWebhook());
        QCOMPARE(f.store->selectedOneTime()->webhookTest->status, 502);
        // Back to the default answer, which has no secret, so the removal below can't bring
        // whsec_9 back.
        f.service->onUpdate = {};
        QVERIFY(testsupport::run(f.store->removeWebhook()));
        QVERIFY(!f.store->selectedOneTime()->webhookSecret && !f.store->selectedOneTime()->webhookTest);
        QVERIFY(f.store->selectedOneTime()->identitySecret);  // the identity secret stays
        f.store->forgetOneTimes();
        QVERIFY(f.store->oneTimes().isEmpty());

        // Verification: the message shows even when not verified; the inbox screen refreshes.
        testsupport::run(f.store->verify());
        QCOMPARE(f.store->verifyMessage(), std::optional<QString>(QStringLiteral("We couldn't confirm ownership yet.")));
        // The count covers the whole test, so it also shows that the identity secret, webhook and
        // test steps above did not notify the inbox screen.
        QCOMPARE(f.inboxChanges.size(), 1);
        // Rotation takes the grace days and refetches the prompts of the changed key.
        const int promptsBefore = f.service->promptCalls;
        QVERIFY(testsupport::run(f.store->rotateKey()));
        QCOMPARE(f.store->keyGraceDays(), 14);
        QTRY_COMPARE(f.service->promptCalls, promptsBefore + 1);
    }

    void enablingSelectsTheNewInbox()
    {
        Fixture f;
        f.service->setupAnswer = makeSetup({}, {FeedbackTrackableApp{7, QStringLiteral("Seven"), std::nullopt, QStringLiteral("ios")}});
        f.load();
        QCOMPARE(*f.store->selection(), Store::Selection::enable());
        // Since the reload fails, the new selection and the emptied list of trackable apps checked
        // below must come from the enable answer itself, not from a fresh setup.
        f.service->setupError = APIError::server(500);  // the reload after enabling fails: best effort
        testsupport::run(f.store->enable(7));
        // 107 is 100 plus app id 7, as the fake numbers new inboxes.
        QCOMPARE(*f.store->selection(), Store::Selection::inbox(107));
        QVERIFY(f.store->trackable().isEmpty());
        QVERIFY(!f.store->isEnabling());
        QCOMPARE(f.inboxChanges.size(), 1);
    }

    void deletion()
    {
        Fixture f(1);
        f.service->setupAnswer = makeSetup({makeInbox(1), makeInbox(2)});
        f.load();
        // A refusal is a failure: the inbox stays and the danger section says so.
        f.service->deleteAnswer = FeedbackInboxDeleteResponse{false, std::nullopt};
        QVERIFY(!testsupport::run(f.store->deleteInbox(QStringLiteral("App 1"))));
        QCOMPARE(f.store->inboxes()->size(), 2);
        QCOMPARE(f.store->sectionError(Store::Section::danger), std::optional<QString>(QString::fromUtf8(Store::deleteFailedMessage)));
        QVERIFY(f.inboxChanges.isEmpty());

        f.service->deleteAnswer = FeedbackInboxDeleteResponse{true, std::nullopt};
        // The server's list has to lose inbox 1 too, or a later load would bring it back.
        f.service->setupAnswer = makeSetup({makeInbox(2)});
        QVERIFY(testsupport::run(f.store->deleteInbox(QStringLiteral("App 1"))));
        QCOMPARE(f.store->notice(), std::optional<QString>(QStringLiteral("Feedback for App 1 was deleted.")));
        // Exactly one notice, carrying the removed id; the refused attempt above added none.
        QCOMPARE(f.inboxChanges, (QList<std::optional<qint64>>{1}));
        QCOMPARE(*f.store->selection(), Store::Selection::inbox(2));
        // The fake accepts any name, so only the recorded call shows that the typed text was
        // passed on.
        QVERIFY(f.service->calls.contains(QStringLiteral("delete 1 App 1")));
    }
};

// No GUI is needed, but a core application is: the delayed answers and the QTRY waits depend on
// its event loop.
QTEST_GUILESS_MAIN(TestFeedbackSetupStore)
#include "tst_feedback_setup_store.moc"
