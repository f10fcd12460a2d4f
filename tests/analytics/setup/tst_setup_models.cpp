// The configuration's answers and bodies, read from and written as literal JSON.
#include "analytics/data/AnalyticsService.h"
#include "analytics/setup/AnalyticsSetupBodies.h"
#include "analytics/setup/AnalyticsSetupDrafts.h"
#include "analytics/setup/AnalyticsSetupModels.h"

#include <QSet>
#include <QTest>

#include <functional>

// Lets a std::function travel through a test table's column. The macro specialises a Qt template,
// so it must stand outside the unnamed namespace and before the first use of the column.
Q_DECLARE_METATYPE(std::function<void(AnalyticsSetupResponse &)>)

namespace {
// Fixtures are written with single quotes for readability; the wire has double quotes.
QByteArray quotedJson(QByteArray text)
{
    // Every single quote is replaced, those inside values too, so a fixture cannot hold an
    // apostrophe. Taking the text by value leaves the caller's bytes unchanged.
    return text.replace('\'', '"');
}

// Decodes through the service's own function, so these fixtures use the server's key names, such
// as `app_key`, and a bad answer throws just as it does for a real reply.
template <class T>
T readSetupJson(const char *text)
{
    return AnalyticsService::decodeAnalytics<T>(quotedJson(text));
}

// Holds the `app` member without the answer's opening brace, which is added where it is used. As
// each answer shares this valid part, a failing decode points to what the row itself wrote.
const char *const kHeader = "'app':{'id':7,'name':'Tidewell','platform':'ios','store_id':'1','received':false,'accepting':true,'suspended':false,'sample_rate':1.0}";

// `rest` is pasted in behind the setup object as it stands, so it must start with its own comma.
// It holds members that sit beside `setup`, such as the alerts and the prompt.
QByteArray setupAnswer(const char *setupObject, const char *rest = "")
{
    // The sum starts with a QByteArray because two plain C strings cannot be added with +.
    return quotedJson(QByteArray("{") + kHeader + ",'setup':" + setupObject + rest + "}");
}
// An answer with every member and every nested record present.
AnalyticsSetupResponse fullSetupAnswer()
{
    // The change table below depends on these values, since each change must differ from what is
    // written here. Collection is off, for instance, so that turning it on is a change. Members
    // not written, such as `key_grace_days`, `max_steps` and `recheck_hours`, read as 7, 50 and
    // 24. An edit here can therefore make a row there change nothing.
    return AnalyticsService::decodeAnalytics<AnalyticsSetupResponse>(setupAnswer(
        "{'app_key':'pk_live_new','previous_app_key':'pk_live_old','previous_key_expires_at':'2026-12-24T00:00:00Z',"
            "'api_base':'https://in.example.test','feedback_threads':3,"
            "'settings':{'accepting':false,'sample_mode':'fixed','sample_rate':0.25,'applied_rate':0.25,'min_rate':0.05},"
            "'steps':[{'key':'welcome','label':'Welcome','position':0,'hidden':false,'mean_index':0.4,'last_seen_at':'2026-12-16T10:00:00Z'}],"
            "'revenue':[{'provider':'apple','connected':true,'url':'https://in.example.test/hooks/apple','status':'ok','events_received':12}],"
            "'money_providers':1,"
            "'standard_events':[{'name':'paywall_shown','when':'A paywall appears','props':[{'key':'placement','required':true,'example':'onboarding'}]}],"
            "'privacy_url':'https://example.test/privacy'}",
        ",'prompt':'Use pk_live_new','disabled':{'tracked_app_id':42},"
            "'alerts':[{'id':5,'event':'app_open','kind':'drop','threshold_percent':30,'min_daily':0,'enabled':true,'state':'ok'}],"
            "'thresholds':{'drop':[10,20,50],'spike':[100,500]},"
            "'snippets':[{'id':'swift','label':'Swift','file':'App.swift','code':'Quenmoor.start(pk_live_new);'}],"
            "'privacy':{'title':'App Store answers','description':'d','labels':[],'note':{'before':'See ','link':'our page','after':'.'}}"));
}
} // namespace

// Three paths are covered. Answers are decoded by the service and checked for defaults, fallbacks
// and failures. Decoded records are compared, hashed and sent through an encode and decode with
// plain keys. Request bodies are compared as exact text. The slots keep no state between them and
// build their records anew from the fixtures above.
class TestSetupModels : public QObject {
    Q_OBJECT
private slots:
    void emptySetupReadsItsDefaults()
    {
        // The setup object is empty but has to be there; an answer without it fails to decode.
        const auto r = AnalyticsService::decodeAnalytics<AnalyticsSetupResponse>(setupAnswer("{}"));
        QCOMPARE(r.setup.appKey, QString());
        QVERIFY(!r.setup.previousAppKey);
        QCOMPARE(r.setup.keyGraceDays, 7);
        QCOMPARE(r.setup.maxSteps, 50);
        QCOMPARE(r.setup.stepLabelMax, 60);
        QCOMPARE(r.setup.flushInterval, 30);
        QCOMPARE(r.setup.recheckHours, 24);
        QVERIFY(r.setup.steps.isEmpty() && r.setup.revenue.isEmpty() && r.setup.standardEvents.isEmpty());
        // Reading nothing must give the same settings as building the record in C++. The lines
        // below pin the actual values, which this comparison alone would not notice changing.
        QCOMPARE(r.setup.settings, AnalyticsCollectionSettings{});
        QCOMPARE(r.setup.settings.accepting, true);
        QCOMPARE(r.setup.settings.sampleMode, AnalyticsSampleMode::autoMode);
        // No chosen rate stays empty, while the applied rate still reads as 1.0. The two must not
        // be mixed up.
        QVERIFY(!r.setup.settings.sampleRate);
        QCOMPARE(r.setup.settings.appliedRate, 1.0);
        QCOMPARE(r.setup.settings.minRate, 0.05);
        QCOMPARE(r.prompt, QString());
        QVERIFY(!r.disabled && !r.privacy);
        // Missing thresholds still give a usable range for each kind: 10 to 100 for a drop and 10
        // to 1000 for a spike.
        QCOMPARE(r.thresholds.drop, (QList<qint64>{10, 100}));
        QCOMPARE(r.thresholds.spike, (QList<qint64>{10, 1000}));
    }

    void nullsReadAsDefaultsAndUnknownEnumsFallBack()
    {
        const auto r = AnalyticsService::decodeAnalytics<AnalyticsSetupResponse>(setupAnswer(
            "{'key_grace_days':null,'settings':{'sample_mode':'weekly','accepting':null,'min_rate':0.1},"
                "'revenue':[{'provider':'adapty','status':'pending','connected':true}]}",
            ",'disabled':{},'privacy':{'labels':[{'id':'usage','title':'Usage data','text':'Product interaction'}]}"));
        // A null reads like a missing member: 7, not 0.
        QCOMPARE(r.setup.keyGraceDays, 7);
        // An unknown mode does not fail the answer but falls back to auto, so a mode added by the
        // server later would not lock older apps out of the page.
        QCOMPARE(r.setup.settings.sampleMode, AnalyticsSampleMode::autoMode);
        QCOMPARE(r.setup.settings.accepting, true);
        // Written beside the unknown mode and the null, and still read: a fallback affects its own
        // member only.
        QCOMPARE(r.setup.settings.minRate, 0.1);
        QCOMPARE(r.setup.revenue.size(), 1);
        // The unknown status becomes `off`, yet `connected` stays true as sent. Code using these
        // records cannot assume that the two agree.
        QCOMPARE(r.setup.revenue[0].status, AnalyticsRevenueStatus::off);
        QCOMPARE(r.setup.revenue[0].connected, true);
        // An empty object still counts as present. Only the tracked app inside it is missing, so
        // test the optional itself to learn whether `disabled` was sent.
        QVERIFY(r.disabled.has_value());
        QVERIFY(!r.disabled->trackedAppId);
        // The privacy record was sent without a title and supplies its own.
        QCOMPARE(r.privacy->title, QStringLiteral("Privacy labels"));
        QCOMPARE(r.privacy->labels[0].title, QStringLiteral("Usage data"));
        // The conversion itself reports an unknown word as nothing. The fallback is added where
        // the record is read, so callers of the conversion have to handle the empty case.
        QVERIFY(!analyticsSampleModeFromRaw(QStringLiteral("weekly")));
        QVERIFY(!analyticsRevenueStatusFromRaw(QStringLiteral("pending")));
    }

    // Each row spoils one spot, most of them deep inside a list. A single bad record must fail the
    // whole answer instead of being skipped, as a silently shorter list would look complete.
    void missingRequiredMembersFailTheWholeAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("step without hidden") << setupAnswer("{'steps':[{'key':'welcome'}]}");
        QTest::newRow("snippet without file") << setupAnswer("{}", ",'snippets':[{'id':'swift','label':'Swift','code':'x'}]");
        QTest::newRow("prop without example")
            << setupAnswer("{'standard_events':[{'name':'paywall_shown','props':[{'key':'placement','required':true}]}]}");
        QTest::newRow("revenue row without provider") << setupAnswer("{'revenue':[{'connected':false}]}");
        // A missing rate is fine, but one of the wrong type is an error and does not fall back to
        // empty.
        QTest::newRow("rate of another type") << setupAnswer("{'settings':{'sample_rate':'half'}}");
        // Unlike the empty setup object, which reads as defaults, a missing one is refused.
        QTest::newRow("no setup") << quotedJson(QByteArray("{") + kHeader + "}");
    }
    void missingRequiredMembersFailTheWholeAnswer()
    {
        QFETCH(QByteArray, answer);
        QVERIFY_THROWS_EXCEPTION(APIError, AnalyticsService::decodeAnalytics<AnalyticsSetupResponse>(answer));
    }

    void fullAnswerWritesAndReadsBackEqual()
    {
        const auto r = fullSetupAnswer();
        // These values are checked before the round trip, because two records that had both lost a
        // member would still compare equal.
        QCOMPARE(r.setup.previousAppKey, QStringLiteral("pk_live_old"));
        QCOMPARE(r.setup.settings.sampleRate, 0.25);
        QCOMPARE(r.setup.steps[0].meanIndex, 0.4);
        QCOMPARE(r.disabled->trackedAppId, 42);
        QCOMPARE(r.alerts[0].thresholdPercent, 30);
        QCOMPARE(r.thresholds.spike, (QList<qint64>{100, 500}));
        QCOMPARE(r.privacy->note->link, QStringLiteral("our page"));
        // Writer and reader must use the same key setting. Plain keys are a second form beside the
        // server's answers, which go through `decodeAnalytics`.
        const QByteArray written = json::encode(r, json::Keys::plain);
        QCOMPARE(json::decode<AnalyticsSetupResponse>(written, json::Keys::plain), r);
    }

    // Equal records hash alike, and every member (nested ones included) takes part in the hash.
    void everyMemberTakesPartInEqualityAndHash_data()
    {
        using Change = std::function<void(AnalyticsSetupResponse &)>;
        QTest::addColumn<Change>("change");
        // Each row holds a function that edits one spot of a fresh full answer. A new member of
        // any of these records needs a row here, or nothing notices when equality or the hash
        // forgets it.
        const auto add = [](const char *name, Change c) { QTest::newRow(name) << c; };
        add("app name", [](auto &r) { r.app.name += QLatin1Char('x'); });
        add("prompt", [](auto &r) { r.prompt += QLatin1Char('x'); });
        // Goes from present to absent, while the next row changes the value inside. An optional
        // needs both to take part.
        add("disabled gone", [](auto &r) { r.disabled.reset(); });
        add("disabled tracked app", [](auto &r) { r.disabled->trackedAppId = 43; });
        add("alert threshold", [](auto &r) { r.alerts[0].thresholdPercent = 31; });
        add("alert state", [](auto &r) { r.alerts[0].state = QStringLiteral("firing"); });
        add("thresholds", [](auto &r) { r.thresholds.spike.append(900); });
        // One trailing space is enough: code is compared exactly, not trimmed.
        add("snippet code", [](auto &r) { r.snippets[0].code += QLatin1Char(' '); });
        add("snippet file", [](auto &r) { r.snippets[0].file = QStringLiteral("Other.swift"); });
        add("privacy title", [](auto &r) { r.privacy->title = QStringLiteral("Labels"); });
        add("privacy label added", [](auto &r) { r.privacy->labels.append({QStringLiteral("usage"), QStringLiteral("Usage"), QString()}); });
        add("privacy note link", [](auto &r) { r.privacy->note->link = QStringLiteral("here"); });
        add("privacy note gone", [](auto &r) { r.privacy->note.reset(); });
        add("app key", [](auto &r) { r.setup.appKey = QStringLiteral("pk_live_newer"); });
        add("previous key gone", [](auto &r) { r.setup.previousAppKey.reset(); });
        add("previous key expiry", [](auto &r) { r.setup.previousKeyExpiresAt = QStringLiteral("2026-12-25T00:00:00Z"); });
        add("grace days", [](auto &r) { r.setup.keyGraceDays = 8; });
        add("api base", [](auto &r) { r.setup.apiBase = QStringLiteral("https://other.test"); });
        add("feedback threads", [](auto &r) { r.setup.feedbackThreads = 4; });
        // The fixture has collection off, so true is the value that differs.
        add("accepting", [](auto &r) { r.setup.settings.accepting = true; });
        add("sample mode", [](auto &r) { r.setup.settings.sampleMode = AnalyticsSampleMode::off; });
        add("sample rate gone", [](auto &r) { r.setup.settings.sampleRate.reset(); });
        add("applied rate", [](auto &r) { r.setup.settings.appliedRate = 0.5; });
        add("min rate", [](auto &r) { r.setup.settings.minRate = 0.1; });
        add("step key", [](auto &r) { r.setup.steps[0].key = QStringLiteral("hello"); });
        add("step label gone", [](auto &r) { r.setup.steps[0].label.reset(); });
        add("step position", [](auto &r) { r.setup.steps[0].position = 1; });
        add("step hidden", [](auto &r) { r.setup.steps[0].hidden = true; });
        add("step mean index", [](auto &r) { r.setup.steps[0].meanIndex = 0.5; });
        add("step last seen", [](auto &r) { r.setup.steps[0].lastSeenAt.reset(); });
        // Appends an exact copy of the first step, so the list's length must count even when no
        // new content appears.
        add("second step", [](auto &r) { r.setup.steps.append(r.setup.steps[0]); });
        add("max steps", [](auto &r) { r.setup.maxSteps = 51; });
        add("step label max", [](auto &r) { r.setup.stepLabelMax = 61; });
        add("revenue provider", [](auto &r) { r.setup.revenue[0].provider = QStringLiteral("adapty"); });
        add("revenue connected", [](auto &r) { r.setup.revenue[0].connected = false; });
        add("revenue url", [](auto &r) { r.setup.revenue[0].url += QLatin1Char('/'); });
        add("revenue status", [](auto &r) { r.setup.revenue[0].status = AnalyticsRevenueStatus::error; });
        // The fixture has no such time, so this row goes from absent to present. The two error
        // rows below do the same.
        add("revenue last received", [](auto &r) { r.setup.revenue[0].lastReceivedAt = QStringLiteral("2026-12-16T10:00:00Z"); });
        add("revenue last error", [](auto &r) { r.setup.revenue[0].lastError = QStringLiteral("401"); });
        add("revenue last error at", [](auto &r) { r.setup.revenue[0].lastErrorAt = QStringLiteral("2026-12-16T10:00:00Z"); });
        add("revenue events", [](auto &r) { r.setup.revenue[0].eventsReceived = 13; });
        add("money providers", [](auto &r) { r.setup.moneyProviders = 2; });
        add("standard event name", [](auto &r) { r.setup.standardEvents[0].name = QStringLiteral("paywall_closed"); });
        add("standard event when", [](auto &r) { r.setup.standardEvents[0].when.clear(); });
        add("prop key", [](auto &r) { r.setup.standardEvents[0].props[0].key = QStringLiteral("screen"); });
        add("prop required", [](auto &r) { r.setup.standardEvents[0].props[0].required = false; });
        add("prop example", [](auto &r) { r.setup.standardEvents[0].props[0].example.clear(); });
        // The fixture leaves this member at its default of 30, as it does the hours below at 24.
        // Defaults take part in equality like values that were sent.
        add("flush interval", [](auto &r) { r.setup.flushInterval = 31; });
        add("recheck hours", [](auto &r) { r.setup.recheckHours = 6; });
        add("privacy url", [](auto &r) { r.setup.privacyUrl.clear(); });
    }

    void everyMemberTakesPartInEqualityAndHash()
    {
        // The type has to match the column's exactly, since QFETCH looks the data up by type as
        // well as by name.
        QFETCH(std::function<void(AnalyticsSetupResponse &)>, change);
        const AnalyticsSetupResponse base = fullSetupAnswer();
        // The same answer reached another way: written with plain keys and read back.
        const auto again = json::decode<AnalyticsSetupResponse>(json::encode(base, json::Keys::plain), json::Keys::plain);
        // Equality comes first, because equal hashes are only required of equal records.
        QCOMPARE(again, base);
        QCOMPARE(qHash(again), qHash(base));
        // A seed other than the default must give equal results too, as QHash and QSet pass their
        // own seed to `qHash`.
        QCOMPARE(qHash(again, 17), qHash(base, 17));
        AnalyticsSetupResponse changed = base;
        // The edit works on a copy, so `base` stays intact for the comparisons that follow.
        change(changed);
        QVERIFY(changed != base);
        // Unequal records are allowed to share a hash, so this asks for more than a set needs. It
        // is what exposes a member left out of the hash, which equality alone would hide.
        QVERIFY(qHash(changed) != qHash(base));
        // Three go in and two remain: `base` and `again` count as one element, `changed` as
        // another.
        QCOMPARE(QSet<AnalyticsSetupResponse>({base, again, changed}).size(), 2);
    }

    void answersOfWritesAndDraftsHashWithTheirEquality()
    {
        const auto secret = readSetupJson<AnalyticsRevenueSecret>("{'provider':'p','secret':'s','url':'u','setup':{'app_key':'k'}}");
        auto otherSecret = secret;
        // The change lies two levels down, in the optional setup inside the answer, so the nested
        // record must be hashed by content and not just by presence.
        otherSecret.setup->appKey = QStringLiteral("k2");
        QCOMPARE(qHash(readSetupJson<AnalyticsRevenueSecret>("{'provider':'p','secret':'s','url':'u','setup':{'app_key':'k'}}")), qHash(secret));
        QVERIFY(otherSecret != secret && qHash(otherSecret) != qHash(secret));

        const auto envelope = readSetupJson<AnalyticsSetupEnvelope>("{'setup':{},'removed':false}");
        // A null hour count and a missing one both read as 24, so the two answers are equal and
        // have to hash alike.
        QCOMPARE(qHash(readSetupJson<AnalyticsSetupEnvelope>("{'setup':{'recheck_hours':null},'removed':false}")), qHash(envelope));
        // `removed` missing and `removed` false are different answers, and the hash must keep them
        // apart.
        QVERIFY(qHash(readSetupJson<AnalyticsSetupEnvelope>("{'setup':{}}")) != qHash(envelope));
        QVERIFY(qHash(AnalyticsDisableResponse{true}) != qHash(AnalyticsDisableResponse{false}));
        const auto erase = readSetupJson<AnalyticsEraseResponse>("{'erased':false,'queued':true,'message':'m'}");
        // Drops only the message; the next line flips only `queued`. Each must change the hash by
        // itself.
        QVERIFY(qHash(readSetupJson<AnalyticsEraseResponse>("{'erased':false,'queued':true}")) != qHash(erase));
        QVERIFY(qHash(readSetupJson<AnalyticsEraseResponse>("{'erased':false,'queued':false,'message':'m'}")) != qHash(erase));

        const AnalyticsKeyRotation rotation{7, QStringLiteral("pk_new"), QStringLiteral("pk_old"), std::nullopt};
        AnalyticsKeyRotation laterExpiry = rotation;
        // Goes from no expiry to one, with the keys unchanged.
        laterExpiry.previousKeyExpiresAt = QStringLiteral("2026-12-24T00:00:00Z");
        QVERIFY(qHash(laterExpiry) != qHash(rotation));
        QCOMPARE(qHash(AnalyticsKeyRotation(rotation)), qHash(rotation));

        const AnalyticsSetupStep step = fullSetupAnswer().setup.steps[0];
        AnalyticsSetupStep seenLater = step;
        seenLater.lastSeenAt = QStringLiteral("2026-12-17T10:00:00Z");
        // The editable part leaves out what the app reports.
        QCOMPARE(qHash(seenLater.editable()), qHash(step.editable()));
        AnalyticsSetupStep hidden = step;
        // `hidden` can be edited by the user, unlike the time last seen above, so it has to show
        // in the editable part's hash.
        hidden.hidden = true;
        QVERIFY(qHash(hidden.editable()) != qHash(step.editable()));

        const AnalyticsStepsDraft draft = AnalyticsStepsDraft::fromSaved({step});
        AnalyticsStepsDraft ownOrder = draft;
        // The saved step has position 0, so the draft starts with a custom order. Flipping the
        // flag makes sure it differs, where setting it to true would change nothing.
        ownOrder.customOrder = !ownOrder.customOrder;
        AnalyticsStepsDraft relabelled = draft;
        relabelled.steps[0].label = QStringLiteral("Hello");
        QCOMPARE(qHash(AnalyticsStepsDraft::fromSaved({step})), qHash(draft));
        QVERIFY(qHash(ownOrder) != qHash(draft) && qHash(relabelled) != qHash(draft));
        const AnalyticsAlertDraft alert{AnalyticsAlertKind::drop, QStringLiteral("30")};
        // Same text under another kind, and below it another text under the same kind, so both
        // fields are shown to count.
        QVERIFY(qHash(AnalyticsAlertDraft{AnalyticsAlertKind::spike, QStringLiteral("30")}) != qHash(alert));
        QVERIFY(qHash(AnalyticsAlertDraft{AnalyticsAlertKind::drop, QStringLiteral("31")}) != qHash(alert));
        // Two drafts built apart with equal content become one element, which needs equality and
        // hash to agree.
        QCOMPARE(QSet<AnalyticsAlertDraft>({alert, AnalyticsAlertDraft{AnalyticsAlertKind::drop, QStringLiteral("30")}}).size(), 1);
    }

    void writeAnswers()
    {
        // The setup here is a string instead of an object. It is dropped and the rest kept, so an
        // unreadable extra does not cost the user the secret.
        const auto secret = readSetupJson<AnalyticsRevenueSecret>(
            "{'provider':'revenuecat','secret':'whsec_1','url':'https://in.example.test/hooks/rc','setup':'later'}");
        QCOMPARE(secret.secret, QStringLiteral("whsec_1"));
        QVERIFY(!secret.setup);
        // A step without `hidden` makes a setup answer fail as a whole. Here the same fault only
        // leaves `setup` empty, so code using this record must cope without it.
        const auto broken = readSetupJson<AnalyticsRevenueSecret>(
            "{'provider':'revenuecat','secret':'whsec_1','url':'u','setup':{'steps':[{'key':'a'}]}}");
        QVERIFY(!broken.setup);
        QCOMPARE(broken.provider, QStringLiteral("revenuecat"));
        const auto good = readSetupJson<AnalyticsRevenueSecret>("{'provider':'p','secret':'s','url':'u','setup':{'app_key':'k'}}");
        QCOMPARE(good.setup->appKey, QStringLiteral("k"));

        const auto envelope = readSetupJson<AnalyticsSetupEnvelope>("{'setup':{}}");
        // Missing stays unset and is not read as false, so a caller can tell "not said" from "not
        // removed".
        QVERIFY(!envelope.removed.has_value());
        QCOMPARE(readSetupJson<AnalyticsSetupEnvelope>("{'setup':{},'removed':false}").removed, false);
        QCOMPARE(readSetupJson<AnalyticsDisableResponse>("{'holds_data':true}").holdsData, true);
        const auto erase = readSetupJson<AnalyticsEraseResponse>("{'erased':false,'queued':true,'message':'Queued for tonight.'}");
        QCOMPARE(erase.queued, true);
        QCOMPARE(erase.message, QStringLiteral("Queued for tonight."));
        // `erased` is required: without it nobody can tell what happened to the data. The message
        // may be left out, as the hash test above shows.
        QVERIFY_THROWS_EXCEPTION(APIError, readSetupJson<AnalyticsEraseResponse>("{'queued':true}"));
    }

    void bodies_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        AnalyticsStepsDraft draft;
        // One label for each trimming case. Blanks alone become null, blanks and a line break at
        // the ends are cut, and the double space inside "All  set" is kept.
        draft.steps = {{QStringLiteral("welcome"), QStringLiteral("   "), false},
                       {QStringLiteral("plan"), QStringLiteral(" Pick a plan \n"), true},
                       {QStringLiteral("done"), QStringLiteral("All  set"), false}};
        draft.customOrder = true;
        QTest::newRow("accepting off") << AnalyticsSettingsPatch::accepting(false).text() << QByteArray("{'events_accepting':false}");
        // The rate is passed but not written, since auto mode does not use one.
        QTest::newRow("auto ignores rate") << AnalyticsSettingsPatch::sampling(AnalyticsSampleMode::autoMode, 0.3).text()
                                           << QByteArray("{'events_sample_mode':'auto'}");
        QTest::newRow("fixed with rate") << AnalyticsSettingsPatch::sampling(AnalyticsSampleMode::fixed, 0.3).text()
                                         << QByteArray("{'events_sample_mode':'fixed','events_sample_rate':0.3}");
        // Without a rate the key is left out altogether; it is not sent as null.
        QTest::newRow("fixed without rate") << AnalyticsSettingsPatch::sampling(AnalyticsSampleMode::fixed, std::nullopt).text()
                                            << QByteArray("{'events_sample_mode':'fixed'}");
        QTest::newRow("steps") << AnalyticsSettingsPatch::steps(draft).text()
                               << QByteArray("{'steps':[{'key':'welcome','label':null,'hidden':false},"
                                             "{'key':'plan','label':'Pick a plan','hidden':true},"
                                             "{'key':'done','label':'All  set','hidden':false}],'custom_order':true}");
        // An empty draft still writes both members, so a list that has been cleared is stated and
        // not just missing.
        QTest::newRow("no steps") << AnalyticsSettingsPatch::steps({}).text() << QByteArray("{'steps':[],'custom_order':false}");
        // Members that are not set are left out, so switching a rule on or off says nothing about
        // its kind or threshold.
        QTest::newRow("alert enabled alone") << AnalyticsAlertPatch{false, std::nullopt, std::nullopt}.text()
                                             << QByteArray("{'enabled':false}");
        // A threshold means something only together with a kind, so alone it is dropped and the
        // body is empty. A caller changing just the number must pass the kind too.
        QTest::newRow("threshold without kind") << AnalyticsAlertPatch{std::nullopt, std::nullopt, 20}.text() << QByteArray("{}");
        QTest::newRow("spike edit") << AnalyticsAlertPatch{std::nullopt, AnalyticsAlertKind::spike, 50}.text()
                                    << QByteArray("{'kind':'spike','threshold_percent':50}");
        // The null is written out here, unlike the keys left out above, so the body says plainly
        // that this kind has no threshold.
        QTest::newRow("stopped edit") << AnalyticsAlertPatch{std::nullopt, AnalyticsAlertKind::stopped, std::nullopt}.text()
                                      << QByteArray("{'kind':'stopped','threshold_percent':null}");
        // The value contains double quotes, which have to be escaped. In the expected text a
        // backslash stands before the single quote, and `quotedJson` turns that pair into the
        // escaped double quote.
        QTest::newRow("erase") << AnalyticsEraseBody{AnalyticsEraseKind::install, QStringLiteral("i-\"1\"")}.text()
                               << QByteArray("{'kind':'install','value':'i-\\'1\\''}");
    }
    void bodies()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        // Compared byte by byte, so the order of members and the lack of spaces count too. Only
        // the expected side has its quotes converted; the written one must already be proper JSON.
        QCOMPARE(written, quotedJson(expected));
    }

    void rotatingKey()
    {
        // The prompt holds the key twice and once in capitals, one snippet contains it and the
        // other does not. Together they show where the replacement applies and where it stops.
        auto r = AnalyticsService::decodeAnalytics<AnalyticsSetupResponse>(setupAnswer(
            "{'app_key':'pk_old','key_grace_days':3}",
            ",'prompt':'key pk_old, again pk_old, not PK_OLD',"
                "'snippets':[{'id':'swift','label':'Swift','file':'App.swift','code':'start(pk_old);'},"
                            "{'id':'kotlin','label':'Kotlin','file':'App.kt','code':'start(BuildConfig.KEY);'}],"
                "'alerts':[{'id':1,'event':'e','kind':'stopped','min_daily':0,'enabled':true,'state':'ok'}]"));
        const auto rotated = r.rotatingKey(QStringLiteral("pk_new"), std::nullopt, QStringLiteral("2026-12-20T00:00:00Z"));
        QCOMPARE(rotated.setup.appKey, QStringLiteral("pk_new"));
        // No previous key was passed, so the key being replaced takes that place.
        QCOMPARE(rotated.setup.previousAppKey, QStringLiteral("pk_old"));
        QCOMPARE(rotated.setup.previousKeyExpiresAt, QStringLiteral("2026-12-20T00:00:00Z"));
        // Both occurrences change, while PK_OLD stays because the match respects case.
        QCOMPARE(rotated.prompt, QStringLiteral("key pk_new, again pk_new, not PK_OLD"));
        QCOMPARE(rotated.snippets[0].code, QStringLiteral("start(pk_new);"));
        // Text without the old key comes back unchanged, as do the grace days and the alerts
        // below. `r` can be used for the comparison because rotating returns a new answer and
        // leaves it alone.
        QCOMPARE(rotated.snippets[1], r.snippets[1]);
        QCOMPARE(rotated.setup.keyGraceDays, 3);
        QCOMPARE(rotated.alerts, r.alerts);

        const auto given = r.rotatingKey(QStringLiteral("pk_new"), QStringLiteral("pk_given"), std::nullopt);
        // A previous key that is passed in wins over the current one, pk_old.
        QCOMPARE(given.setup.previousAppKey, QStringLiteral("pk_given"));
        QVERIFY(!given.setup.previousKeyExpiresAt);

        // With no current key there is nothing to search for. `QString::replace` with an empty
        // search text would insert the new key between all the letters, so the prompt and snippets
        // must be skipped.
        r.setup.appKey.clear();
        const auto fromEmpty = r.rotatingKey(QStringLiteral("pk_new"), std::nullopt, std::nullopt);
        // An empty key is not kept as a previous one; the optional stays unset instead of holding
        // an empty text.
        QVERIFY(!fromEmpty.setup.previousAppKey);
        QCOMPARE(fromEmpty.prompt, r.prompt);
        QCOMPARE(fromEmpty.snippets, r.snippets);
    }
};

// As the class is defined in a .cpp, its moc code is included after it; without that the Q_OBJECT
// members would have no definition.
QTEST_MAIN(TestSetupModels)
#include "tst_setup_models.moc"
