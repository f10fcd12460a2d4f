// The configuration's answers and bodies, read from and written as literal JSON.
#include "analytics/data/AnalyticsService.h"
#include "analytics/setup/page/AnalyticsSetupBodies.h"
#include "analytics/setup/page/AnalyticsSetupModels.h"

#include <QTest>

namespace {
// Fixtures are written with single quotes for readability; the wire has double quotes.
QByteArray quotedJson(QByteArray text)
{
    // The replacement knows nothing of JSON: an apostrophe inside a value turns into a double
    // quote as well, so a fixture cannot hold a word such as "don't". The parameter is taken by
    // value, so the caller's bytes stay as they were.
    return text.replace('\'', '"');
}

// Goes through the service's own decoder rather than a bare JSON parser, so a missing required
// member surfaces here as the same APIError that the tests below expect.
template <class T>
T readSetupJson(const char *text)
{
    return AnalyticsService::decodeAnalytics<T>(quotedJson(text));
}

// A member without the outer braces, so that setupAnswer() can place it in front of the setup, and
// one row below can build an answer that has nothing else.
const char *const kHeader = "'app':{'id':7,'name':'Tidewell','platform':'ios','store_id':'1','received':false,'accepting':true,'suspended':false,'sample_rate':1.0}";

// The first argument becomes the value of 'setup'; the second is pasted in directly after it and
// must therefore bring its own leading comma. For example, "{}" with ",'prompt':'x'" ends in
// 'setup':{},'prompt':'x'} once the closing brace is added.
QByteArray setupAnswer(const char *setupObject, const char *rest = "")
{
    return quotedJson(QByteArray("{") + kHeader + ",'setup':" + setupObject + rest + "}");
}
} // namespace

// Decodes literal answers into the setup models, writes request bodies from drafts and patches,
// and swaps the app key inside a loaded answer. Three outcomes are kept apart when reading: a
// missing or null optional member takes its default, an unknown enum word falls back, and a
// missing required member or a value of the wrong type fails the whole answer. The body rows
// compare exact bytes, so the order of the members counts too.
class TestSetupModels : public QObject {
    Q_OBJECT
private slots:
    void emptySetupReadsItsDefaults()
    {
        const auto r = AnalyticsService::decodeAnalytics<AnalyticsSetupResponse>(setupAnswer("{}"));
        QCOMPARE(r.setup.appKey, QString());
        QVERIFY(!r.setup.previousAppKey);
        QCOMPARE(r.setup.keyGraceDays, 7);
        QCOMPARE(r.setup.maxSteps, 50);
        QCOMPARE(r.setup.stepLabelMax, 60);
        QCOMPARE(r.setup.flushInterval, 30);
        QCOMPARE(r.setup.recheckHours, 24);
        QVERIFY(r.setup.steps.isEmpty() && r.setup.revenue.isEmpty() && r.setup.standardEvents.isEmpty());
        // Comparing with a default-constructed value ties two sources of defaults together: what
        // the decoder fills in when 'settings' is absent, and what the struct starts with.
        QCOMPARE(r.setup.settings, AnalyticsCollectionSettings{});
        QCOMPARE(r.setup.settings.accepting, true);
        QCOMPARE(r.setup.settings.sampleMode, AnalyticsSampleMode::autoMode);
        // No chosen rate is a state of its own and must not read as a number, while the applied
        // rate next to it does have a default, 1.0.
        QVERIFY(!r.setup.settings.sampleRate);
        QCOMPARE(r.setup.settings.appliedRate, 1.0);
        QCOMPARE(r.setup.settings.minRate, 0.05);
        QCOMPARE(r.prompt, QString());
        QVERIFY(!r.disabled && !r.privacy);
        // The answer holds no 'thresholds' at all, yet both lists come out filled, so code that
        // offers these choices has something to show.
        QCOMPARE(r.thresholds.drop, (QList<qint64>{10, 100}));
        QCOMPARE(r.thresholds.spike, (QList<qint64>{10, 1000}));
    }

    void nullsReadAsDefaultsAndUnknownEnumsFallBack()
    {
        // Null members, unknown enum words and ordinary values are mixed in one answer, so a
        // fallback for one member can be seen to leave its neighbours alone.
        const auto r = AnalyticsService::decodeAnalytics<AnalyticsSetupResponse>(setupAnswer(
            "{'key_grace_days':null,'settings':{'sample_mode':'weekly','accepting':null,'min_rate':0.1},"
                "'revenue':[{'provider':'adapty','status':'pending','connected':true}]}",
            ",'disabled':{},'privacy':{'labels':[{'id':'usage','title':'Usage data','text':'Product interaction'}]}"));
        QCOMPARE(r.setup.keyGraceDays, 7);
        QCOMPARE(r.setup.settings.sampleMode, AnalyticsSampleMode::autoMode);
        QCOMPARE(r.setup.settings.accepting, true);
        // Differs from the default of 0.05 on purpose: it shows that the settings object was
        // really read, and not replaced as a whole because of the unknown mode beside it.
        QCOMPARE(r.setup.settings.minRate, 0.1);
        QCOMPARE(r.setup.revenue.size(), 1);
        QCOMPARE(r.setup.revenue[0].status, AnalyticsRevenueStatus::off);
        QCOMPARE(r.setup.revenue[0].connected, true);
        // An empty object still counts as present. Reading it as no value would lose the
        // difference between an answer with 'disabled' and one without it.
        QVERIFY(r.disabled.has_value());
        QVERIFY(!r.disabled->trackedAppId);
        QCOMPARE(r.privacy->title, QStringLiteral("Privacy labels"));
        QCOMPARE(r.privacy->labels[0].title, QStringLiteral("Usage data"));
        // The converters themselves report an unknown word as no value; the fallback to autoMode
        // or off is applied later, while decoding.
        QVERIFY(!analyticsSampleModeFromRaw(QStringLiteral("weekly")));
        QVERIFY(!analyticsRevenueStatusFromRaw(QStringLiteral("pending")));
    }

    void missingRequiredMembersFailTheWholeAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("step without hidden") << setupAnswer("{'steps':[{'key':'welcome'}]}");
        QTest::newRow("snippet without file") << setupAnswer("{}", ",'snippets':[{'id':'swift','label':'Swift','code':'x'}]");
        QTest::newRow("prop without example")
            << setupAnswer("{'standard_events':[{'name':'paywall_shown','props':[{'key':'placement','required':true}]}]}");
        QTest::newRow("revenue row without provider") << setupAnswer("{'revenue':[{'connected':false}]}");
        // Unlike an unknown enum word, text where a number belongs is not softened to a default.
        QTest::newRow("rate of another type") << setupAnswer("{'settings':{'sample_rate':'half'}}");
        QTest::newRow("no setup") << quotedJson(QByteArray("{") + kHeader + "}");
    }
    void missingRequiredMembersFailTheWholeAnswer()
    {
        QFETCH(QByteArray, answer);
        // The decoder has to throw rather than hand back a partly filled answer, so a caller never
        // works with half a setup.
        QVERIFY_THROWS_EXCEPTION(APIError, AnalyticsService::decodeAnalytics<AnalyticsSetupResponse>(answer));
    }

    void fullAnswerWritesAndReadsBackEqual()
    {
        // Most values here differ from the defaults, for example accepting is false and the drop
        // list has three entries. A member that the writer forgot would come back as its default
        // and break the comparison at the end.
        const auto r = AnalyticsService::decodeAnalytics<AnalyticsSetupResponse>(setupAnswer(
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
        QCOMPARE(r.setup.previousAppKey, QStringLiteral("pk_live_old"));
        QCOMPARE(r.setup.settings.sampleRate, 0.25);
        QCOMPARE(r.setup.steps[0].meanIndex, 0.4);
        QCOMPARE(r.disabled->trackedAppId, 42);
        QCOMPARE(r.alerts[0].thresholdPercent, 30);
        QCOMPARE(r.thresholds.spike, (QList<qint64>{100, 500}));
        QCOMPARE(r.privacy->note->link, QStringLiteral("our page"));
        // Both directions are given the same key mode, and the whole value is compared, so the few
        // single checks above need not name every member.
        const QByteArray written = json::encode(r, json::Keys::plain);
        QCOMPARE(json::decode<AnalyticsSetupResponse>(written, json::Keys::plain), r);
    }

    void writeAnswers()
    {
        // Here 'setup' is a word instead of an object. The secret must still arrive, so an
        // unusable setup is dropped to no value instead of failing the answer.
        const auto secret = readSetupJson<AnalyticsRevenueSecret>(
            "{'provider':'revenuecat','secret':'whsec_1','url':'https://in.example.test/hooks/rc','setup':'later'}");
        QCOMPARE(secret.secret, QStringLiteral("whsec_1"));
        QVERIFY(!secret.setup);
        // The step lacks 'hidden', which fails a full setup answer in the rows above. Inside this
        // answer the same mistake costs only the setup, and the provider next to it is still read.
        const auto broken = readSetupJson<AnalyticsRevenueSecret>(
            "{'provider':'revenuecat','secret':'whsec_1','url':'u','setup':{'steps':[{'key':'a'}]}}");
        QVERIFY(!broken.setup);
        QCOMPARE(broken.provider, QStringLiteral("revenuecat"));
        const auto good = readSetupJson<AnalyticsRevenueSecret>("{'provider':'p','secret':'s','url':'u','setup':{'app_key':'k'}}");
        QCOMPARE(good.setup->appKey, QStringLiteral("k"));

        const auto envelope = readSetupJson<AnalyticsSetupEnvelope>("{'setup':{}}");
        // Absent and false are different results: without the member there is no value, with
        // 'removed':false there is a value that is false.
        QVERIFY(!envelope.removed.has_value());
        QCOMPARE(readSetupJson<AnalyticsSetupEnvelope>("{'setup':{},'removed':false}").removed, false);
        QCOMPARE(readSetupJson<AnalyticsDisableResponse>("{'holds_data':true}").holdsData, true);
        const auto erase = readSetupJson<AnalyticsEraseResponse>("{'erased':false,'queued':true,'message':'Queued for tonight.'}");
        QCOMPARE(erase.queued, true);
        QCOMPARE(erase.message, QStringLiteral("Queued for tonight."));
        // 'erased' has no default, so an answer that only says it was queued is refused.
        QVERIFY_THROWS_EXCEPTION(APIError, readSetupJson<AnalyticsEraseResponse>("{'queued':true}"));
    }

    void bodies_data()
    {
        // The bodies are already written while the rows are being built, so bodies() itself only
        // compares bytes.
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("expected");
        AnalyticsStepsDraft draft;
        // Three cases of label cleaning: only spaces becomes null, spaces and a line break at the
        // ends are cut, and the double space inside "All  set" stays.
        draft.steps = {{QStringLiteral("welcome"), QStringLiteral("   "), false},
                       {QStringLiteral("plan"), QStringLiteral(" Pick a plan \n"), true},
                       {QStringLiteral("done"), QStringLiteral("All  set"), false}};
        draft.customOrder = true;
        QTest::newRow("accepting off") << AnalyticsSettingsPatch::accepting(false).text() << QByteArray("{'events_accepting':false}");
        // The rate of 0.3 is passed in but left out of the body, because the automatic mode takes
        // no rate of the caller's.
        QTest::newRow("auto ignores rate") << AnalyticsSettingsPatch::sampling(AnalyticsSampleMode::autoMode, 0.3).text()
                                           << QByteArray("{'events_sample_mode':'auto'}");
        QTest::newRow("fixed with rate") << AnalyticsSettingsPatch::sampling(AnalyticsSampleMode::fixed, 0.3).text()
                                         << QByteArray("{'events_sample_mode':'fixed','events_sample_rate':0.3}");
        QTest::newRow("fixed without rate") << AnalyticsSettingsPatch::sampling(AnalyticsSampleMode::fixed, std::nullopt).text()
                                            << QByteArray("{'events_sample_mode':'fixed'}");
        QTest::newRow("steps") << AnalyticsSettingsPatch::steps(draft).text()
                               << QByteArray("{'steps':[{'key':'welcome','label':null,'hidden':false},"
                                             "{'key':'plan','label':'Pick a plan','hidden':true},"
                                             "{'key':'done','label':'All  set','hidden':false}],'custom_order':true}");
        // An empty draft still writes both members; leaving 'steps' out would say something
        // different from an empty list.
        QTest::newRow("no steps") << AnalyticsSettingsPatch::steps({}).text() << QByteArray("{'steps':[],'custom_order':false}");
        QTest::newRow("alert enabled alone") << AnalyticsAlertPatch{false, std::nullopt, std::nullopt}.text()
                                             << QByteArray("{'enabled':false}");
        // A threshold is written only together with a kind, so this patch ends up as an empty
        // object.
        QTest::newRow("threshold without kind") << AnalyticsAlertPatch{std::nullopt, std::nullopt, 20}.text() << QByteArray("{}");
        QTest::newRow("spike edit") << AnalyticsAlertPatch{std::nullopt, AnalyticsAlertKind::spike, 50}.text()
                                    << QByteArray("{'kind':'spike','threshold_percent':50}");
        // For this kind the threshold is written as an explicit null, whereas a patch without a
        // kind omits the member. A writer that skipped unset values everywhere would fail here.
        QTest::newRow("stopped edit") << AnalyticsAlertPatch{std::nullopt, AnalyticsAlertKind::stopped, std::nullopt}.text()
                                      << QByteArray("{'kind':'stopped','threshold_percent':null}");
        // The value holds double quotes that must be escaped in JSON. The expected text has a
        // backslash before each single quote, and quotedJson() then turns each pair into the
        // escaped double quote.
        QTest::newRow("erase") << AnalyticsEraseBody{AnalyticsEraseKind::install, QStringLiteral("i-\"1\"")}.text()
                               << QByteArray("{'kind':'install','value':'i-\\'1\\''}");
    }
    void bodies()
    {
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, expected);
        QCOMPARE(written, quotedJson(expected));
    }

    void rotatingKey()
    {
        // The key occurs twice in the prompt and once in the first snippet. The capitals in PK_OLD
        // show that the replacement respects case, and the second snippet holds no key at all.
        auto r = AnalyticsService::decodeAnalytics<AnalyticsSetupResponse>(setupAnswer(
            "{'app_key':'pk_old','key_grace_days':3}",
            ",'prompt':'key pk_old, again pk_old, not PK_OLD',"
                "'snippets':[{'id':'swift','label':'Swift','file':'App.swift','code':'start(pk_old);'},"
                            "{'id':'kotlin','label':'Kotlin','file':'App.kt','code':'start(BuildConfig.KEY);'}],"
                "'alerts':[{'id':1,'event':'e','kind':'stopped','min_daily':0,'enabled':true,'state':'ok'}]"));
        const auto rotated = r.rotatingKey(QStringLiteral("pk_new"), std::nullopt, QStringLiteral("2026-12-20T00:00:00Z"));
        QCOMPARE(rotated.setup.appKey, QStringLiteral("pk_new"));
        // No previous key was passed in, so the key that was current until now takes that place.
        QCOMPARE(rotated.setup.previousAppKey, QStringLiteral("pk_old"));
        QCOMPARE(rotated.setup.previousKeyExpiresAt, QStringLiteral("2026-12-20T00:00:00Z"));
        QCOMPARE(rotated.prompt, QStringLiteral("key pk_new, again pk_new, not PK_OLD"));
        QCOMPARE(rotated.snippets[0].code, QStringLiteral("start(pk_new);"));
        QCOMPARE(rotated.snippets[1], r.snippets[1]);
        QCOMPARE(rotated.setup.keyGraceDays, 3);
        QCOMPARE(rotated.alerts, r.alerts);

        // A previous key that is passed in wins over the current one. The call starts from the
        // same r again, which works because rotatingKey() returns a changed copy.
        const auto given = r.rotatingKey(QStringLiteral("pk_new"), QStringLiteral("pk_given"), std::nullopt);
        QCOMPARE(given.setup.previousAppKey, QStringLiteral("pk_given"));
        QVERIFY(!given.setup.previousKeyExpiresAt);

        // With no current key there is nothing to search for. Replacing an empty string in a
        // QString would insert the new key between all the characters, so the prompt and the
        // snippets must come back untouched, and no previous key is recorded.
        r.setup.appKey.clear();
        const auto fromEmpty = r.rotatingKey(QStringLiteral("pk_new"), std::nullopt, std::nullopt);
        QVERIFY(!fromEmpty.setup.previousAppKey);
        QCOMPARE(fromEmpty.prompt, r.prompt);
        QCOMPARE(fromEmpty.snippets, r.snippets);
    }
};

QTEST_MAIN(TestSetupModels)
#include "tst_setup_models.moc"
