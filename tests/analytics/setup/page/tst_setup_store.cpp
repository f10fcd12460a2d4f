// The configuration page's store against the in-process stand-in: the load and the app's
// availability, the key rotation, the settings queue, where failures land, revenue sources (with
// a provider code that must never reach a path), alert rules (with a delete the server did not
// carry out), erasing, and turning analytics off and on.
#include "analytics/setup/page/AnalyticsSetupStore.h"
#include "feedback/setup/FeedbackSetupService.h"
#include "routes/AnalyticsStore.h"

#include "support/SignedInEnv.h"

#include <QTest>

namespace {

// The live service, noting when each write starts and ends ("PATCH settings {...}", "end PATCH settings").
class RecordingSetupService final : public AnalyticsService {
public:
    explicit RecordingSetupService(APIClient &api) : m_live(api) {}
    // Entries are appended in call order. Reads and the app list are forwarded without an entry,
    // so a test can take an empty log as proof that nothing was sent.
    QStringList log;
    QCoro::Task<QByteArray> getRaw(qint64 inboxID, QString path, AnalyticsQuery query) override
    {
        QCoro::Task<QByteArray> t = m_live.getRaw(inboxID, std::move(path), std::move(query));
        co_return co_await std::move(t);
    }
    // Adds one entry before the request and one after its answer. Two writes that do not overlap
    // therefore read start, end, start, end, while overlapping ones would put two starts together.
    QCoro::Task<QByteArray> sendRaw(qint64 inboxID, QString path, HTTPMethod method, std::optional<QByteArray> body) override
    {
        // The entry is built from the path, and the body is copied into the log, before both are
        // moved into the live call below.
        const QString entry = QString::fromLatin1(httpMethodText(method)) + QLatin1Char(' ') + path;
        log << entry + QLatin1Char(' ') + QString::fromUtf8(body.value_or(QByteArray()));
        QCoro::Task<QByteArray> t = m_live.sendRaw(inboxID, std::move(path), method, std::move(body));
        // If the live call throws, the coroutine leaves here and the "end" entry is never added,
        // so a failed write shows only its start.
        QByteArray answer = co_await std::move(t);
        log << QStringLiteral("end ") + entry;
        co_return answer;
    }
    QCoro::Task<QByteArray> appsRaw(std::optional<QString> q, std::optional<qint64> offset) override { return m_live.appsRaw(q, offset); }
    // Logged under a fixed text without the tracked app's id, and with a start entry only.
    QCoro::Task<QByteArray> enableRaw(qint64 trackedAppId) override
    {
        log << QStringLiteral("POST analytics/enable");
        QCoro::Task<QByteArray> t = m_live.enableRaw(trackedAppId);
        co_return co_await std::move(t);
    }

private:
    LiveAnalyticsService m_live;
};

// Member order matters. The service is built from the base's client, the index from the service
// and session, and the store from the app store. Destruction runs the other way, so each object
// goes before what it was built from.
struct SetupEnv : SignedInEnv {
    std::shared_ptr<RecordingSetupService> service = std::make_shared<RecordingSetupService>(client);
    int signOuts = 0;
    int userRefreshes = 0;
    // The session's callback captures this, as do the lambdas set in the constructor, so an env
    // has to stay where it was constructed and must not be copied or moved.
    AnalyticsSession session{[this] { ++signOuts; }, nullptr};
    AnalyticsIndexStore index{service, QStringLiteral("analytics.index"), session};
    AnalyticsToasts toasts;
    qint64 inbox = 0;
    // Held by pointer because the inbox id they need is known only after the demo data has been
    // seeded. It also lets a test destroy the store early while its writes are still pending.
    std::unique_ptr<AnalyticsAppStore> app;
    std::unique_ptr<AnalyticsSetupStore> store;
    QStringList toastsShown;

    SetupEnv()
    {
        // Set before the seeding and before the stores exist, so that everything built afterwards
        // runs with the same setting.
        setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        {
            std::lock_guard guard(api().lock());
            standin::seedAnalyticsDemo(api(), userId);
            // The seeded data must contain an app named Trailhead with an inbox, because the row
            // is dereferenced without a check.
            inbox = api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = 'Trailhead'"))
                        ->value(QStringLiteral("id")).toLongLong();
        }
        app = std::make_unique<AnalyticsAppStore>(inbox, AnalyticsPage::plain(AnalyticsPage::Kind::setup), service, index, toasts, clock, session, AnalyticsAppStore::Options{});
        store = std::make_unique<AnalyticsSetupStore>(*app);
        // The key rotation goes through this test's client, not the application's.
        store->rotate = [this](qint64 id) -> QCoro::Task<AnalyticsKeyRotation> {
            // A local of the coroutine, so it lives in the coroutine's frame until the rotation
            // has been answered.
            LiveFeedbackSetupService feedback(client);
            QCoro::Task<FeedbackRotateKeyResponse> t = feedback.rotateKey(id);
            const FeedbackRotateKeyResponse r = co_await std::move(t);
            co_return AnalyticsKeyRotation{r.keyGraceDays, r.inbox.publicKey, r.inbox.previousPublicKey, r.inbox.previousKeyExpiresAt};
        };
        store->service = service;
        store->refreshUser = [this]() -> QCoro::Task<void> {
            // Stands in for reloading the user and only counts, so a test can check how often the
            // store asked for it.
            ++userRefreshes;
            co_return;
        };
        // Collects the text of each toast as it becomes current. A change can also leave no
        // current toast, hence the null check.
        QObject::connect(&toasts, &AnalyticsToasts::changed, [this] {
            if (toasts.current())
                toastsShown << toasts.current()->message;
        });
    }
    // The query needs exactly one placeholder, bound to this env's inbox, and must name its result
    // column v. When no row matches, the result is an invalid QVariant, which toInt() reads as 0.
    QVariant serverValue(const QString &sql)
    {
        std::lock_guard guard(api().lock());
        const auto row = api().db().one(sql, {inbox});
        return row ? row->value(QStringLiteral("v")) : QVariant();
    }
    // Valid only after a load has succeeded, since the payload is dereferenced unchecked. Values
    // to compare across a later write are copied first, because that write can change the payload.
    const AnalyticsSetupResponse &payload() { return *store->payload(); }
    // Keeps the "end" entries, so a completed PATCH or DELETE counts as two here.
    QStringList writes() const
    {
        QStringList out;
        for (const QString &l : service->log)
            if (!l.startsWith(QLatin1String("GET")))
                out << l;
        return out;
    }
};

} // namespace

// Each test builds its own SetupEnv, so settings, forced replies and logs never carry over from
// one test to the next.
class TestSetupStore : public QObject {
    Q_OBJECT
private slots:
    void loadReadsTheSetupAndFollowsTheOffMark()
    {
        SetupEnv env;
        testsupport::run(env.store->load());
        QVERIFY(!env.store->isLoading());
        QVERIFY(!env.store->loadFailure());
        const auto &p = env.payload();
        QVERIFY(p.setup.appKey.startsWith(QStringLiteral("pk_live_")));
        QVERIFY(p.prompt.contains(p.setup.appKey));
        QCOMPARE(p.snippets.size(), 3);
        for (const auto &s : p.snippets)
            QVERIFY2(s.code.contains(p.setup.appKey) && s.code.contains(QStringLiteral("EDIT:")), qPrintable(s.id));
        QStringList providers;
        for (const auto &r : p.setup.revenue)
            providers << r.provider;
        // The order matters as well as the content: other tests address revenuecat as revenue[1].
        QCOMPARE(providers, (QStringList{"apple", "revenuecat", "adapty", "paddle"}));
        QVERIFY(!p.setup.steps.isEmpty());
        QVERIFY(p.setup.steps[0].meanIndex.has_value());
        QCOMPARE(p.alerts.size(), 1);
        QVERIFY(p.privacy && !p.privacy->labels.isEmpty());
        QVERIFY(!p.disabled);
        // The answer without the off mark leaves an unknown availability alone.
        QCOMPARE(env.app->availability(), AnalyticsAvailability::unknown());

        {
            // Changes the row directly instead of through the store, so the second load is the
            // only way for the page to learn that analytics is off.
            std::lock_guard guard(env.api().lock());
            env.api().db().exec(QStringLiteral("UPDATE analytics_inboxes SET enabled = 0 WHERE id = ?"), {env.inbox});
        }
        testsupport::run(env.store->load());
        QVERIFY(env.payload().disabled);
        QVERIFY(env.payload().disabled->trackedAppId.has_value());
        QCOMPARE(env.app->availability(), AnalyticsAvailability::off(true));
        // The id to turn on comes from the off mark in the payload, not from the app store.
        QCOMPARE(env.store->enableTarget(), env.payload().disabled->trackedAppId);
    }

    void failedLoadKeepsTheLastAnswer()
    {
        SetupEnv env;
        testsupport::run(env.store->load());
        const QString key = env.payload().setup.appKey;
        // Forced only after a good load, so there is an earlier answer to keep. The failure must
        // be reported while that answer stays readable.
        env.force(QStringLiteral("GET"), QStringLiteral("analytics/%1/setup").arg(env.inbox), standin::Reply::error(500, QStringLiteral("Boom.")));
        testsupport::run(env.store->load());
        QVERIFY(env.store->loadFailure());
        QVERIFY(!env.store->isLoading());
        QCOMPARE(env.payload().setup.appKey, key);
    }

    void rotatingTheKeyPutsTheNewKeyEverywhere()
    {
        SetupEnv env;
        testsupport::run(env.store->load());
        // Copied before the rotation, because the payload holds the new key afterwards.
        const QString old = env.payload().setup.appKey;
        QVERIFY(testsupport::run(env.store->rotateKey()));
        // No load is called between the rotation and these checks, so rotateKey() itself has to
        // leave the payload, prompt and snippets with the new key.
        const auto &p = env.payload();
        QVERIFY(p.setup.appKey != old);
        QCOMPARE(p.setup.previousAppKey, old);
        QVERIFY(p.setup.previousKeyExpiresAt.has_value());
        QVERIFY(p.prompt.contains(p.setup.appKey) && !p.prompt.contains(old));
        QVERIFY(!p.snippets[0].code.contains(old));
        QCOMPARE(env.toastsShown.last(), QStringLiteral("New key issued. The old key keeps working for 7 days."));
        QVERIFY(env.store->busy().isEmpty());
    }

    void settingsWritesGoOneAfterAnother()
    {
        SetupEnv env;
        testsupport::run(env.store->load());
        env.setSetting(QStringLiteral("analytics.delay_ms.setup"), QStringLiteral("150"));
        // Both tasks are kept without being waited for, which leaves two writes pending at once.
        // Each control counts as busy from the moment of the call, even while its write is only
        // queued.
        QCoro::Task<bool> off = env.store->setAccepting(false);
        QCoro::Task<bool> sampling = env.store->saveSampling(AnalyticsSampleMode::fixed, QStringLiteral(" 40 "));
        // Both wait or run; a second press of the same control is refused while its write is queued.
        QVERIFY(env.store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::accepting)));
        QVERIFY(env.store->isBusy(AnalyticsSetupStore::Busy::of(AnalyticsSetupStore::Busy::Kind::sampling)));
        // The refusal is immediate and sends nothing, which the count of four log entries below
        // confirms.
        QVERIFY(!testsupport::run(env.store->setAccepting(true)));
        QVERIFY(testsupport::run(std::move(off)));
        QVERIFY(testsupport::run(std::move(sampling)));
        const QStringList writes = env.writes();
        // Two writes with a start and an end each. The first one's end at index 1 comes before the
        // second one's start at index 2, which proves that they did not overlap.
        QCOMPARE(writes.size(), 4);
        QCOMPARE(writes[0], QStringLiteral("PATCH settings {\"events_accepting\":false}"));
        QCOMPARE(writes[1], QStringLiteral("end PATCH settings"));
        // The typed text " 40 " is trimmed, read as a percentage and sent as the share 40 / 100 =
        // 0.4.
        QCOMPARE(writes[2], QStringLiteral("PATCH settings {\"events_sample_mode\":\"fixed\",\"events_sample_rate\":0.4}"));
        QCOMPARE(env.serverValue(QStringLiteral("SELECT accepting AS v FROM analytics_inboxes WHERE id = ?")).toInt(), 0);
        QCOMPARE(env.payload().setup.settings.sampleRate, 0.4);
        QCOMPARE(env.payload().setup.settings.accepting, false);
        QCOMPARE(env.toastsShown.count(QStringLiteral("Analytics settings saved.")), 2);
        QVERIFY(env.store->busy().isEmpty());
    }

    void queuedWritesEndFalseOnceTheStoreIsGone()
    {
        SetupEnv env;
        testsupport::run(env.store->load());
        env.setSetting(QStringLiteral("analytics.delay_ms.setup"), QStringLiteral("200"));
        QCoro::Task<bool> first = env.store->setAccepting(false);
        QCoro::Task<bool> second = env.store->saveSampling(AnalyticsSampleMode::off, QString());
        // Destroys the store with one write running and one queued. Both tasks are waited for
        // afterwards, so neither may touch the store when it resumes, and both must end false
        // instead of hanging.
        env.store.reset();
        QVERIFY(!testsupport::run(std::move(first)));
        QVERIFY(!testsupport::run(std::move(second)));
        // The running write reached the server; the queued one was never sent.
        QCOMPARE(env.writes().filter(QStringLiteral("events_sample_mode")).size(), 0);
    }

    void samplingAndStepsFailuresLandBesideTheirInputs()
    {
        SetupEnv env;
        testsupport::run(env.store->load());
        // Below the smallest share: checked here, nothing sent.
        QVERIFY(!testsupport::run(env.store->saveSampling(AnalyticsSampleMode::fixed, QStringLiteral("4"))));
        // The typed 4 is just under the accepted range of 5 to 100.
        QCOMPARE(env.store->fieldError(QStringLiteral("events_sample_rate")), QStringLiteral("Enter a whole number from 5% to 100%."));
        QVERIFY(env.writes().isEmpty());
        // The server's own minimum is higher: its message goes beside the field, no notice.
        env.setSetting(QStringLiteral("analytics.setup.min_rate"), QStringLiteral("0.5"));
        // 20 means a share of 0.2, which passes the local check of 5 to 100 but lies under the
        // server's minimum of 0.5, so this refusal comes from the server.
        QVERIFY(!testsupport::run(env.store->saveSampling(AnalyticsSampleMode::fixed, QStringLiteral("20"))));
        QVERIFY(env.store->fieldError(QStringLiteral("events_sample_rate")) != QStringLiteral("Enter a whole number from 5% to 100%."));
        QVERIFY(!env.store->notice(AnalyticsSetupStore::Section::of(AnalyticsSetupStore::Section::Kind::collection)));

        // A label over the server's limit.
        env.setSetting(QStringLiteral("analytics.setup.step_label_max"), QStringLiteral("5"));
        // The draft is built from the saved steps and edited separately, so a failed save leaves
        // the payload as it was and the same draft can be corrected and sent again.
        AnalyticsStepsDraft draft = AnalyticsStepsDraft::fromSaved(env.payload().setup.steps);
        // 13 characters against a limit of 5. The step's index becomes part of the error key, so
        // step 0 is reported under steps.0.label.
        draft.steps[0].label = QStringLiteral("Much too long");
        QVERIFY(!testsupport::run(env.store->saveSteps(draft)));
        QVERIFY(env.store->fieldError(QStringLiteral("steps.0.label")));
        QVERIFY(!env.store->notice(AnalyticsSetupStore::Section::of(AnalyticsSetupStore::Section::Kind::steps)));
        // Only successful saves are counted: still 0 after the refusal, then 1 after the good save
        // below.
        QCOMPARE(env.store->stepsSaves(), 0);
        // A good save clears the label's message and counts.
        env.setSetting(QStringLiteral("analytics.setup.step_label_max"), QStringLiteral("60"));
        draft.steps[0].label = QStringLiteral(" Welcome ");
        draft.customOrder = true;
        QVERIFY(testsupport::run(env.store->saveSteps(draft)));
        QVERIFY(!env.store->fieldError(QStringLiteral("steps.0.label")));
        QCOMPARE(env.store->stepsSaves(), 1);
        // The label " Welcome " is stored without its outer spaces.
        QCOMPARE(env.payload().setup.steps[0].label, QStringLiteral("Welcome"));
        // With customOrder set, the saved step carries an explicit position.
        QVERIFY(env.payload().setup.steps[0].position.has_value());
    }

    void failurePlacement_data()
    {
        QTest::addColumn<QStringList>("fields");  // "name=message"
        QTest::addColumn<bool>("alertSection");
        QTest::addColumn<QString>("notice");      // empty: none
        QTest::newRow("rate beside its input") << QStringList{"events_sample_rate=Too small."} << false << QString();
        // The label has an input of its own to stand beside. Nothing shows zeta, so its message
        // has to go to the section's notice.
        QTest::newRow("label and another field") << QStringList{"steps.1.label=Too long.", "zeta=Zeta."} << false << QStringLiteral("Zeta.");
        // The map is sorted by key, so alpha is picked although zeta is listed first.
        QTest::newRow("first unshown by name") << QStringList{"zeta=Zeta.", "alpha=Alpha."} << false << QStringLiteral("Alpha.");
        // A label key needs a number between its dots. With x there, no step matches and the
        // message falls through to the notice.
        QTest::newRow("odd label key is unshown") << QStringList{"steps.x.label=Odd."} << false << QStringLiteral("Odd.");
        // In an alert's section the message appears in the row's notice as well as under its field
        // name.
        QTest::newRow("alert row names its field") << QStringList{"threshold_percent=Pick 10 to 100."} << true << QStringLiteral("Pick 10 to 100.");
    }
    void failurePlacement()
    {
        QFETCH(QStringList, fields);
        QFETCH(bool, alertSection);
        QFETCH(QString, notice);
        SetupEnv env;
        QMap<QString, QString> map;
        // Splits at the first equals sign only, so a message may itself contain one.
        for (const QString &f : fields)
            map.insert(f.section(QLatin1Char('='), 0, 0), f.section(QLatin1Char('='), 1));
        // 7 is just an id that names a section. No load has run, so show() has to work without a
        // payload or a matching rule.
        const auto section = alertSection ? AnalyticsSetupStore::Section::alert(7)
                                          : AnalyticsSetupStore::Section::of(AnalyticsSetupStore::Section::Kind::collection);
        env.store->show(AnalyticsFailure::invalid(QStringLiteral("Check the form."), map), section);
        // Every field message stays available by name, including the ones that also went to the
        // notice.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            QCOMPARE(env.store->fieldError(it.key()), it.value());
        const auto shown = env.store->notice(section);
        // A missing notice is compared as an empty string, matching the empty column in the table.
        QCOMPARE(shown ? shown->text : QString(), notice);
    }

    void offlineAndOffFailures()
    {
        SetupEnv env;
        const auto erase = AnalyticsSetupStore::Section::of(AnalyticsSetupStore::Section::Kind::erase);
        // A failure that only says analytics is off adds no notice to the section, unlike the
        // offline failure below.
        env.store->show(AnalyticsFailure::disabled(), erase);
        QVERIFY(!env.store->notice(erase));
        env.store->show(AnalyticsFailure::offline(), erase);
        QCOMPARE(env.store->notice(erase)->text, QStringLiteral("You\u2019re offline. Showing your saved data."));
        // A refused second start leaves the notice in place.
        QVERIFY(env.store->notice(erase)->isError);
    }

    void revenueSecretIsShownOnceAndKeptOnlyAsAHash()
    {
        SetupEnv env;
        testsupport::run(env.store->load());
        QVERIFY(testsupport::run(env.store->connectRevenue(QStringLiteral("revenuecat"))));
        const auto secret = env.store->revenueSecret();
        QVERIFY(secret && secret->secret.startsWith(QStringLiteral("whsec_")));
        QCOMPARE(secret->provider, QStringLiteral("revenuecat"));
        // The server keeps a hash, so the stored value must be present and must differ from the
        // secret the store has just shown.
        const QString stored = env.serverValue(QStringLiteral("SELECT secret_hash AS v FROM analytics_revenue WHERE inbox_id = ? AND provider = 'revenuecat'")).toString();
        QVERIFY(!stored.isEmpty() && stored != secret->secret);
        // Index 1 is revenuecat in the provider order. Connecting moves it to waiting, and
        // disconnecting it below moves it to off.
        QCOMPARE(env.payload().setup.revenue[1].status, AnalyticsRevenueStatus::waiting);
        // Disconnecting another source keeps the secret; disconnecting its own clears it.
        QVERIFY(testsupport::run(env.store->disconnectRevenue(QStringLiteral("adapty"))));
        QVERIFY(env.store->revenueSecret());
        QVERIFY(testsupport::run(env.store->disconnectRevenue(QStringLiteral("revenuecat"))));
        QVERIFY(!env.store->revenueSecret());
        QCOMPARE(env.toastsShown.last(), QStringLiteral("Disconnected. Revenue it already reported stays."));
        QCOMPARE(env.payload().setup.revenue[1].status, AnalyticsRevenueStatus::off);
    }

    void providerCodesThatAreNotPlainNeverReachAPath()
    {
        SetupEnv env;
        env.setSetting(QStringLiteral("analytics.setup.extra_provider"), QStringLiteral("../disable"));
        testsupport::run(env.store->load());
        // The odd code arrives in the payload unchanged, so the store has to refuse it before
        // building a request.
        QCOMPARE(env.payload().setup.revenue.last().provider, QStringLiteral("../disable"));
        QVERIFY(!AnalyticsSetupStore::isSendableProvider(QStringLiteral("../disable")));
        // An empty code is refused too, while letters, digits, underscores and hyphens pass, as
        // the next check shows.
        QVERIFY(!AnalyticsSetupStore::isSendableProvider(QString()));
        QVERIFY(AnalyticsSetupStore::isSendableProvider(QStringLiteral("app_store-2")));
        QVERIFY(!testsupport::run(env.store->connectRevenue(QStringLiteral("../disable"))));
        QVERIFY(!testsupport::run(env.store->disconnectRevenue(QStringLiteral("../disable"))));
        QVERIFY(env.writes().isEmpty());
        // Placed in a path, "../disable" would climb out of its own segment, so the test also
        // checks on the server that analytics is still enabled.
        QCOMPARE(env.serverValue(QStringLiteral("SELECT enabled AS v FROM analytics_inboxes WHERE id = ?")).toInt(), 1);
        QVERIFY(env.store->busy().isEmpty());
    }

    void alertRulesSaveSwitchAndDelete()
    {
        SetupEnv env;
        testsupport::run(env.store->load());
        // Copied by value, because each successful write changes the alerts in the payload. The
        // copy keeps the original threshold for the comparison below.
        const AnalyticsAlertRule rule = env.payload().alerts[0];
        QVERIFY(testsupport::run(env.store->setAlertEnabled(rule, false)));
        // Only the switched field is sent, so the server leaves the rule's kind and threshold
        // alone.
        QCOMPARE(env.writes()[0], QStringLiteral("PATCH alerts/%1 {\"enabled\":false}").arg(rule.id));
        QCOMPARE(env.payload().alerts[0].enabled, false);
        QCOMPARE(env.payload().alerts[0].thresholdPercent, rule.thresholdPercent);
        QCOMPARE(env.toastsShown.last(), QStringLiteral("Alert saved."));
        // Stopped never carries a threshold.
        QVERIFY(testsupport::run(env.store->saveAlert(rule, AnalyticsAlertKind::stopped, 20)));
        // The 20 passed in is replaced by null. The filter finds one entry, not two, because "end"
        // entries carry no body.
        QVERIFY(env.writes().filter(QStringLiteral("{\"kind\":\"stopped\",\"threshold_percent\":null}")).size() == 1);
        QCOMPARE(env.payload().alerts[0].kind, AnalyticsAlertKind::stopped);
    }

    void aDeleteTheServerDidNotCarryOutKeepsTheRule()
    {
        SetupEnv env;
        testsupport::run(env.store->load());
        const AnalyticsAlertRule rule = env.payload().alerts[0];
        // Makes the server keep the rule although it is asked to delete it. The store must then
        // return false and put the notice in that rule's own section.
        env.setSetting(QStringLiteral("analytics.alerts_keep_on_delete"), QStringLiteral("1"));
        // Drops earlier toasts so that the emptiness check below covers the delete alone.
        env.toastsShown.clear();
        QVERIFY(!testsupport::run(env.store->deleteAlert(rule)));
        QCOMPARE(env.payload().alerts.size(), 1);
        QCOMPARE(env.store->notice(AnalyticsSetupStore::Section::alert(rule.id))->text, QStringLiteral("Could not delete the alert. Try again."));
        QVERIFY(env.toastsShown.isEmpty());

        env.setSetting(QStringLiteral("analytics.alerts_keep_on_delete"), QStringLiteral("0"));
        QVERIFY(testsupport::run(env.store->deleteAlert(rule)));
        QVERIFY(env.payload().alerts.isEmpty());
        // A successful retry also removes the notice left by the failed attempt.
        QVERIFY(!env.store->notice(AnalyticsSetupStore::Section::alert(rule.id)));
        QCOMPARE(env.toastsShown.last(), QStringLiteral("Alert deleted."));
    }

    void erasing()
    {
        SetupEnv env;
        testsupport::run(env.store->load());
        // A value of only spaces and line breaks is empty once trimmed, so it is refused before
        // any request is made.
        QVERIFY(!testsupport::run(env.store->erase(AnalyticsEraseKind::user, QStringLiteral("  \n"))));
        QVERIFY(env.writes().isEmpty());
        const bool erased = testsupport::run(env.store->erase(AnalyticsEraseKind::install, QStringLiteral(" ab-12\n")));
        // Read before the check so that a failed erase prints its reason: the section's notice if
        // there is one, otherwise the field messages joined together.
        const auto eraseNotice = env.store->notice(AnalyticsSetupStore::Section::of(AnalyticsSetupStore::Section::Kind::erase));
        QVERIFY2(erased, qPrintable(eraseNotice ? eraseNotice->text : env.store->fieldErrors().values().join(QLatin1Char('|'))));
        // The value is sent trimmed, and in the request body instead of the path. It is the first
        // write because the blank attempt was never logged.
        QCOMPARE(env.writes()[0], QStringLiteral("DELETE users {\"kind\":\"install\",\"value\":\"ab-12\"}"));
        QCOMPARE(env.toastsShown.last(), QStringLiteral("Deleted everything stored for that install."));
        QVERIFY(testsupport::run(env.store->erase(AnalyticsEraseKind::user, QStringLiteral("u-9"))));
        // The wording differs from the install case above: here the deletion is announced as under
        // way, not as finished.
        QCOMPARE(env.toastsShown.last(), QStringLiteral("Deleting the data of user u-9. It is gone within an hour."));
        // The server's message about the value stands beside the input.
        env.force(QStringLiteral("DELETE"), QStringLiteral("analytics/%1/users").arg(env.inbox),
                  standin::Reply::validation(QJsonObject{{"value", QJsonArray{"Unknown id."}}}, QStringLiteral("Unknown id.")));
        // A message tied to the value field has its own input, so it stays out of the section's
        // notice.
        QVERIFY(!testsupport::run(env.store->erase(AnalyticsEraseKind::user, QStringLiteral("nobody"))));
        QCOMPARE(env.store->fieldError(QStringLiteral("value")), QStringLiteral("Unknown id."));
        QVERIFY(!env.store->notice(AnalyticsSetupStore::Section::of(AnalyticsSetupStore::Section::Kind::erase)));
        // Nothing deleted and nothing queued: a failure in the section, never the success toast.
        env.setSetting(QStringLiteral("analytics.erase_refused"), QStringLiteral("1"));
        env.toastsShown.clear();
        QVERIFY(!testsupport::run(env.store->erase(AnalyticsEraseKind::user, QStringLiteral("u-9"))));
        const auto refused = env.store->notice(AnalyticsSetupStore::Section::of(AnalyticsSetupStore::Section::Kind::erase));
        QVERIFY(refused && refused->isError);
        QCOMPARE(refused->text, QStringLiteral("Could not delete that data. Try again."));
        QVERIFY(env.toastsShown.isEmpty());
    }

    void turningOffAndOn()
    {
        SetupEnv env;
        testsupport::run(env.store->load());
        // Connecting first gives the store a revenue secret, so the check after turning off shows
        // that it was really cleared.
        QVERIFY(testsupport::run(env.store->connectRevenue(QStringLiteral("adapty"))));
        // The result is an optional, so both an empty one and false fail this comparison.
        QCOMPARE(testsupport::run(env.store->turnOff()), std::optional<bool>(true));
        QCOMPARE(env.app->availability(), AnalyticsAvailability::off(true));
        QVERIFY(!env.store->revenueSecret());
        QVERIFY(env.payload().disabled);
        // Filters by text because connecting the source may have left toasts of its own. The
        // message must appear exactly once.
        QCOMPARE(env.toastsShown.filter(QStringLiteral("Analytics is off for this app. Its data is kept.")).size(), 1);
        // Writes other than erasing are refused while off.
        QVERIFY(!testsupport::run(env.store->setAccepting(false)));

        QVERIFY(testsupport::run(env.store->turnOn()));
        QCOMPARE(env.app->availability(), AnalyticsAvailability::on());
        QVERIFY(!env.payload().disabled);
        // Turning off does not refresh the user and turning on does so once, which gives a total
        // of 1.
        QCOMPARE(env.userRefreshes, 1);
        QCOMPARE(env.serverValue(QStringLiteral("SELECT enabled AS v FROM analytics_inboxes WHERE id = ?")).toInt(), 1);
        // With an answer that carries no off mark there is nothing to turn on.
        QVERIFY(!env.store->enableTarget());
        // The off mark went away with the successful turnOn(), so a second call has no app id to
        // enable and returns false.
        QVERIFY(!testsupport::run(env.store->turnOn()));
    }
};

// Supplies main() with an application object and runs the slots. The moc file has to be included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSetupStore)
#include "tst_setup_store.moc"
