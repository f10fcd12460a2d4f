// The paths, paywall and retention answers on the wire and in their saved copies: defaults,
// lenient enumerations, required keys, counts that cannot become installs, round trips through
// the saved form, and equality with hashing.
#include "analytics/data/AnalyticsService.h"
#include "analytics/reports/AnalyticsReportModels.h"

#include "support/TestSupport.h"

#include <QSet>
#include <QTest>
#include "platform/OptionalCopies.h"

// Checks how JSON becomes the three report models and how the models survive being saved. Bodies
// decoded with the analytics keys stand for server answers; encoding and decoding with the plain
// keys stands for the saved copy. The tests read single fields, break one required part at a time
// and expect a decode error, or compare a report with its round trip by equality and by hash. An
// optional that is absent has to stay different from zero throughout. No widgets are involved, so
// the tests run without a GUI application.
QM_OPTIONAL_COPIES_BEGIN

namespace {
// Reads text as a server answer. A json::DecodeError passes through to the caller, so a test that
// expects a failure goes through wireFails instead.
template <class T>
T fromWire(const QByteArray &text)
{
    return json::decode<T>(text, json::Keys::analytics);
}
// Encodes and decodes with the same plain keys. Mixing the two key sets here would test the
// renaming of keys and not the saved form.
template <class T>
T roundTrip(const T &value)
{
    return json::decode<T>(json::encode(value, json::Keys::plain), json::Keys::plain);
}
// Only a DecodeError counts as a rejection. Any other exception leaves the function and so cannot
// pass for the expected failure.
template <class T>
bool wireFails(const QByteArray &text)
{
    try {
        fromWire<T>(text);
    } catch (const json::DecodeError &) {
        return true;
    }
    return false;
}

// Mixes complete and sparse nodes on purpose: counts with fractions, nodes without installs, a
// node without a share, and a kind the model does not know.
const QByteArray kPathsBody = R"({
  "event": "onboarding_start",
  "ignored_filters": ["uprop", "did"],
  "period": {"from": "2024-02-10", "to": "2024-03-10"},
  "clamped": true,
  "sampled": true,
  "installs": {"count": 1200.5, "installs": 300},
  "tree": [
    {"label": "paywall_view", "kind": "event", "count": 600, "installs": 150, "share": 0.5,
     "children": [
       {"label": "purchase", "kind": "event", "count": 120, "share": 0.2},
       {"label": "__other__", "kind": "screen", "count": 80, "share": 0.13},
       {"label": "left", "kind": "left", "count": 400, "share": 0.67}
     ]},
    {"label": "settings", "kind": "screen", "count": 300, "share": 0.25},
    {"label": "Something", "kind": "funnel", "count": 2.5},
    {"label": "left", "kind": "left", "count": 300.5, "share": 0.25}
  ]
})";

// The second paywall has only a name and a fractional count, and the paid window has no rate, so
// defaults and absent values can be read beside complete entries. The three sources add up to the
// total of 123456 cents.
const QByteArray kPaywallBody = R"({
  "filters": {"from": "2024-02-10", "to": "2024-03-10", "country": "DE"},
  "sampled": true,
  "totals": {"count": 1000, "installs": 1000, "paywall_viewers": 640, "trials": 120, "paid": 48,
             "refunds": 2, "revenue_usd_cents": 123456, "trial_rate": 0.12, "paid_rate": 0.048},
  "paywalls": [
    {"paywall": "onboarding_v2", "count": 400, "installs": 400, "views": 910, "trials": 80, "paid": 30,
     "refunds": 1, "revenue_usd_cents": 99000, "trial_rate": 0.2, "paid_rate": 0.075},
    {"paywall": "settings_upsell", "count": 2.5}
  ],
  "views": {"window": {"from": "2024-02-20", "to": "2024-03-10"}, "complete": false, "total": 1400},
  "within_window": {
    "trial": {"days": 3, "eligible": {"count": 900, "installs": 900}, "count": 100, "installs": 100, "rate": 0.111},
    "paid": {"days": 7, "eligible": {"count": 0, "installs": 0}, "count": 0, "installs": 0}
  },
  "revenue_sources": [
    {"source": "client", "count": 10, "installs": 10, "revenue_usd_cents": 5000},
    {"source": "revenuecat", "count": 30, "installs": 30, "revenue_usd_cents": 90000},
    {"source": "adapty", "count": 8, "installs": 8, "revenue_usd_cents": 28456}
  ],
  "integrations": [
    {"provider": "revenuecat", "status": "ok", "last_received_at": "2024-03-10T08:00:00Z", "events_received": 412, "unmatched_events": 0},
    {"provider": "apple", "status": "error", "events_received": 3, "unmatched_events": 4,
     "last_error": "Signature did not verify", "last_error_at": "2024-03-09T10:00:00Z"},
    {"provider": "superwall", "status": "Paused", "events_received": 0, "unmatched_events": 0}
  ]
})";

// Holds both a null and a missing rate, a null flag, an average for a day that does not exist, and
// one key already in camel case beside its snake case neighbours.
const QByteArray kRetentionBody = R"({
  "filters": {"from": "2024-03-01", "to": "2024-05-29"},
  "start": "onboarding_start",
  "return": "app_open",
  "start_unknown": false,
  "returnUnknown": true,
  "sampled": true,
  "cohorts": [
    {"week": "2024-W09", "start": "2024-02-26", "end": "2024-03-03", "partial": true, "count": 2.5,
     "d1": 0.4, "d3": 0.3, "d7": 0.2, "d14": null},
    {"week": "2024-W10", "start": "2024-03-04", "end": "2024-03-10", "partial": null, "count": 12, "installs": 10, "d1": 0.5}
  ],
  "average": {"d1": {"rate": 0.45, "count": 14.5}, "d2": {"rate": 0.9, "count": 1}, "d7": {"count": 3, "installs": 2}}
})";
} // namespace

// The tests share only the constant bodies, and a test that changes one works on a copy, so they
// do not depend on their order.
class TestReportsWire : public QObject {
    Q_OBJECT
private slots:
    void pathsReportReadsTheWireWithItsDefaults()
    {
        const AnalyticsPathsReport r = fromWire<AnalyticsPathsReport>(kPathsBody);
        QCOMPARE(r.event, QStringLiteral("onboarding_start"));
        QCOMPARE(r.ignoredFilters, (QStringList{QStringLiteral("uprop"), QStringLiteral("did")}));
        QCOMPARE(r.period, (AnalyticsDateRange{QStringLiteral("2024-02-10"), QStringLiteral("2024-03-10")}));
        QVERIFY(r.clamped && r.sampled);
        QCOMPARE(r.installs.count, 1200.5);
        // The installs sent by the server win over the count: 300 is kept although the count is
        // 1200.5.
        QCOMPARE(r.installs.installs, 300);
        QCOMPARE(r.tree.size(), 4);
        const AnalyticsPathNode &first = r.tree[0];
        QCOMPARE(first.key(), QStringLiteral("event:paywall_view"));
        QCOMPARE(first.children.size(), 3);
        QCOMPARE(first.children[0].installs, 120);  // rounded from the count
        QCOMPARE(first.children[1].kind, AnalyticsPathNode::Kind::screen);
        QCOMPARE(first.children[2].kind, AnalyticsPathNode::Kind::left);
        QVERIFY(!r.tree[1].children.size());
        // An unknown kind is `other`; 2.5 rounds to 3; no share stays absent.
        QCOMPARE(r.tree[2].kind, AnalyticsPathNode::Kind::other);
        QCOMPARE(r.tree[2].installs, 3);
        QVERIFY(!r.tree[2].share);

        // With only the event given, lists come out empty, flags false and the counts zero, while
        // the period is absent rather than an empty range.
        const AnalyticsPathsReport bare = fromWire<AnalyticsPathsReport>(R"({"event":"app_open"})");
        QVERIFY(bare.ignoredFilters.isEmpty() && !bare.period && !bare.clamped && !bare.sampled && bare.tree.isEmpty());
        QCOMPARE(bare.installs, (AnalyticsCount{0, 0}));
    }

    void nodeInstallsFallBackToTheRoundedCount_data()
    {
        QTest::addColumn<QByteArray>("node");
        QTest::addColumn<qint64>("installs");
        QTest::addColumn<bool>("fails");
        // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
        QTest::newRow("half up") << QByteArray(R"({"label":"a","count":2.5})") << qint64(3) << false;
        QTest::newRow("half down, negative") << QByteArray(R"({"label":"a","count":-2.5})") << qint64(-3) << false;
        QTest::newRow("installs given") << QByteArray(R"({"label":"a","count":2.5,"installs":1})") << qint64(1) << false;
        QTest::newRow("no count") << QByteArray(R"({"label":"a"})") << qint64(0) << false;
        // 1e19 is above the largest signed 64-bit value, about 9.22e18. The conversion has to fail
        // instead of giving a wrong number.
        QTest::newRow("beyond 64 bits") << QByteArray(R"({"label":"a","count":1e19})") << qint64(0) << true;
        // With installs present the count need not be converted, so the same huge count is
        // accepted.
        QTest::newRow("beyond 64 bits, installs given") << QByteArray(R"({"label":"a","count":1e19,"installs":5})") << qint64(5) << false;
        QTest::newRow("kind not a text") << QByteArray(R"({"label":"a","kind":3})") << qint64(0) << true;
        QTest::newRow("no label") << QByteArray(R"({"kind":"event","count":1})") << qint64(0) << true;
    }
    void nodeInstallsFallBackToTheRoundedCount()
    {
        QFETCH(QByteArray, node);
        QFETCH(qint64, installs);
        QFETCH(bool, fails);
        // The node under test is a child of a valid root, so a failure has to travel up from a
        // nested node and reject the whole report.
        const QByteArray body = "{\"event\":\"e\",\"tree\":[{\"label\":\"root\",\"kind\":\"event\",\"children\":[" + node + "]}]}";
        QCOMPARE(wireFails<AnalyticsPathsReport>(body), fails);
        // Decoding a body that is expected to fail would throw here, outside wireFails.
        if (!fails)
            QCOMPARE(fromWire<AnalyticsPathsReport>(body).tree[0].children[0].installs, installs);
    }

    void pathsReportRoundTripsAndHashesLikeItCompares()
    {
        const AnalyticsPathsReport r = fromWire<AnalyticsPathsReport>(kPathsBody);
        QCOMPARE(roundTrip(r), r);
        // Equal values must have equal hashes, or a set or hash table would lose them.
        QCOMPARE(qHash(roundTrip(r)), qHash(r));
        // The saved copy leaves absent period and share out and writes camel-case keys.
        const QByteArray saved = json::encode(fromWire<AnalyticsPathsReport>(R"({"event":"e","tree":[{"label":"x"}]})"), json::Keys::plain);
        // Compared byte for byte, so the order of the keys is fixed as well as their names. A
        // missing kind is written out as "other", while the absent period and share leave no key.
        QCOMPARE(saved, QByteArray(R"({"event":"e","ignoredFilters":[],"clamped":false,"sampled":false,"installs":{"count":0,"installs":0},)"
                                   R"("tree":[{"label":"x","kind":"other","count":0,"installs":0,"children":[]}]})"));
        // No share differs from a share of 0, deep in the tree too.
        AnalyticsPathsReport zero = r;
        // This node came without a share, so the change goes from absent to zero, two states that
        // a careless default would merge.
        zero.tree[2].share = 0.0;
        QVERIFY(zero != r);
        QVERIFY(qHash(zero) != qHash(r));
        AnalyticsPathsReport deeper = r;
        // Changes one count from 80 to 81 in a nested node and leaves its installs alone, so both
        // comparison and hash have to go down into children.
        deeper.tree[0].children[1].count += 1;
        QVERIFY(deeper != r);
        QVERIFY(qHash(deeper) != qHash(r));
        // The report and its round trip are one element and the variant is the other. This needs
        // equality and hashing to agree.
        QCOMPARE((QSet<AnalyticsPathsReport>{r, roundTrip(r), zero}).size(), 2);
    }

    void paywallReportReadsTheWire()
    {
        const PaywallReport r = fromWire<PaywallReport>(kPaywallBody);
        QCOMPARE(r.filters.country, QStringLiteral("DE"));
        QCOMPARE(r.totals.paywallViewers, 640.0);
        QCOMPARE(r.totals.revenueUsdCents, 123456.0);
        QCOMPARE(r.paywalls.size(), 2);
        QCOMPARE(r.paywalls[0].views, 910.0);
        const PaywallRow &bare = r.paywalls[1];
        // The row gives no installs, so its count of 2.5 is rounded up to 3.
        QCOMPARE(bare.installs, 3);
        // Views and rates stay absent, whereas the plain counts of the same row become 0.
        QVERIFY(!bare.views && !bare.trialRate && !bare.paidRate);
        QCOMPARE(bare.trials + bare.paid + bare.refunds + bare.revenueUsdCents, 0.0);
        QCOMPARE(r.views.window->from, QStringLiteral("2024-02-20"));
        QVERIFY(!r.views.complete);
        QCOMPARE(r.withinWindow.trial.days, 3);
        QVERIFY(!r.withinWindow.paid.rate);
        // The time stays the text that was sent; decoding does not turn it into a date.
        QCOMPARE(r.integrations[0].lastReceivedAt, QStringLiteral("2024-03-10T08:00:00Z"));
        QCOMPARE(r.integrations[1].status, RevenueIntegrationHealth::Status::error);
        QCOMPARE(r.integrations[2].status, RevenueIntegrationHealth::Status::waiting);
        QCOMPARE(roundTrip(r), r);
        QCOMPARE(qHash(roundTrip(r)), qHash(r));

        // The smallest body that still decodes: filters and both windows are required, everything
        // else may be left out.
        const PaywallReport least = fromWire<PaywallReport>(
            R"({"filters":{"from":"2024-01-01","to":"2024-01-31"},"within_window":{)"
            R"("trial":{"days":3,"eligible":{"count":0,"installs":0},"count":0,"installs":0},)"
            R"("paid":{"days":7,"eligible":{"count":0,"installs":0},"count":0,"installs":0}}})");
        QVERIFY(!least.sampled && least.paywalls.isEmpty() && least.revenueSources.isEmpty() && least.integrations.isEmpty());
        QCOMPARE(least.totals, PaywallTotals{});
        // Without a views object the views count as complete. An object that is there but lacks
        // the flag is rejected, as the next test shows.
        QVERIFY(least.views.complete && !least.views.window && !least.views.total);
    }

    void paywallReportRejectsWhatItRequires_data()
    {
        // Each row is a textual replacement in the valid body. Renaming a key has the same effect
        // as removing it, and the rest of the JSON stays well formed.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("no within_window") << QByteArray(R"("within_window")") << QByteArray(R"("elsewhere")");
        QTest::newRow("no filters") << QByteArray(R"("filters")") << QByteArray(R"("filter")");
        QTest::newRow("totals without paywall_viewers") << QByteArray(R"("paywall_viewers")") << QByteArray(R"("viewers")");
        QTest::newRow("row without paywall") << QByteArray(R"("paywall": "settings_upsell")") << QByteArray(R"("name": "settings_upsell")");
        QTest::newRow("views without complete") << QByteArray(R"("complete": false)") << QByteArray(R"("completed": false)");
        QTest::newRow("status not a text") << QByteArray(R"("status": "ok")") << QByteArray(R"("status": 1)");
        // The closing brace in the pattern picks out the row without installs. Its count must then
        // be rounded to 64 bits, which 1e300 cannot be.
        QTest::newRow("row count beyond 64 bits") << QByteArray(R"("count": 2.5)") << QByteArray(R"("count": 1e300)");
        // Unlike a paywall row, a source has no fallback from its count, so leaving out installs
        // is an error.
        QTest::newRow("source without installs") << QByteArray(R"("count": 10, "installs": 10,)") << QByteArray(R"("count": 10,)");
    }
    void paywallReportRejectsWhatItRequires()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray body = kPaywallBody;
        // Without this check, a sample edited later could make the replacement do nothing, and the
        // cause of the failure would be hard to see.
        QVERIFY(body.contains(from));
        body.replace(from, to);
        QVERIFY(wireFails<PaywallReport>(body));
    }

    void statusReadsLeniently_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        using S = RevenueIntegrationHealth::Status;
        QTest::newRow("ok") << "ok" << int(S::ok);
        QTest::newRow("error") << "error" << int(S::error);
        QTest::newRow("waiting") << "waiting" << int(S::waiting);
        QTest::newRow("unknown") << "paused" << int(S::waiting);
        QTest::newRow("empty") << "" << int(S::waiting);
        // Matching is exact, including case. "OK" is as unknown as "paused", and unknown texts
        // read as waiting instead of failing.
        QTest::newRow("capitals") << "OK" << int(S::waiting);
        QTest::newRow("capital error") << "Error" << int(S::waiting);
    }
    void statusReadsLeniently()
    {
        QFETCH(QString, text);
        QFETCH(int, status);
        QCOMPARE(int(RevenueIntegrationHealth::statusFromRaw(text)), status);
    }

    void derivedSelectionsKeepTheReportsOrder()
    {
        // Not const, since the test edits the integrations step by step and asks for the
        // selections again after each edit.
        PaywallReport r = fromWire<PaywallReport>(kPaywallBody);
        // "adapty" reported revenue and has no integration; "client" never counts.
        QCOMPARE(r.disconnectedSources().size(), 1);
        QCOMPARE(r.disconnectedSources()[0].source, QStringLiteral("adapty"));
        QCOMPARE(r.failingIntegrations().size(), 1);
        QCOMPARE(r.failingIntegrations()[0].provider, QStringLiteral("apple"));
        // Only the second integration has unmatched events, with 4; the other two have 0.
        QCOMPARE(r.unmatchedIntegrations().size(), 1);
        // An error without a last error is not failing; an ok one with unmatched events is listed.
        r.integrations[1].lastError.reset();
        r.integrations[0].unmatchedEvents = 4;
        QVERIFY(r.failingIntegrations().isEmpty());
        QCOMPARE(r.unmatchedIntegrations().size(), 2);
        // The first integration now comes before the second, as in the report, though its
        // unmatched events were added later.
        QCOMPARE(r.unmatchedIntegrations()[0].provider, QStringLiteral("revenuecat"));
        // Connected, whatever the status; no integrations leaves "client" out still.
        r.integrations.append(RevenueIntegrationHealth{QStringLiteral("adapty"), RevenueIntegrationHealth::Status::error});
        QVERIFY(r.disconnectedSources().isEmpty());
        r.integrations.clear();
        // Both outside sources are now disconnected and keep the order of the report.
        QCOMPARE(r.disconnectedSources().size(), 2);
        QCOMPARE(r.disconnectedSources()[0].source, QStringLiteral("revenuecat"));
    }

    void retentionReportReadsTheWire()
    {
        const RetentionReport r = fromWire<RetentionReport>(kRetentionBody);
        QCOMPARE(r.start, QStringLiteral("onboarding_start"));
        QCOMPARE(r.returnEvent, QStringLiteral("app_open"));
        // One flag came as start_unknown and the other as returnUnknown, so both spellings reach
        // their fields.
        QVERIFY(!r.startUnknown && r.returnUnknown && r.sampled);
        QCOMPARE(r.cohorts.size(), 2);
        QCOMPARE(r.cohorts[0].installs, 3);
        QVERIFY(r.cohorts[0].partial);
        // d14 was null and d30 was missing; both read as absent.
        QVERIFY(!r.cohorts[0].d14 && !r.cohorts[0].d30);
        QCOMPARE(r.cohorts[0].rate(RetentionDay::d7), 0.2);
        QVERIFY(!r.cohorts[1].partial);
        QCOMPARE(r.cohorts[1].installs, 10);
        // "d2" is no day; "d7" without a rate keeps its count.
        QCOMPARE(r.averages.keys(), (QList<RetentionDay>{RetentionDay::d1, RetentionDay::d7}));
        // 14.5 is rounded up to 15, while d7 below takes the 2 installs it was given instead of
        // its count of 3.
        QCOMPARE(r.averages[RetentionDay::d1].installs, 15);
        QVERIFY(!r.averages[RetentionDay::d7].rate);
        QCOMPARE(r.averages[RetentionDay::d7].installs, 2);
        QCOMPARE(roundTrip(r), r);
        QCOMPARE(qHash(roundTrip(r)), qHash(r));
        // Read as plain JSON instead of through the model, since a round trip would also succeed
        // if both directions used the same wrong key.
        const QJsonObject saved = json::parse(json::encode(r, json::Keys::plain)).toObject();
        QVERIFY(saved.contains(QStringLiteral("return")) && saved.contains(QStringLiteral("average")));
        QVERIFY(saved.value(QStringLiteral("average")).toObject().contains(QStringLiteral("d7")));
        // An absent rate is left out of the saved copy and not written as null.
        QVERIFY(!saved.value(QStringLiteral("cohorts")).toArray()[0].toObject().contains(QStringLiteral("d14")));

        // A server key "returnEvent" is not the return event.
        const RetentionReport other = fromWire<RetentionReport>(R"({"filters":{"from":"2024-03-01","to":"2024-03-02"},"returnEvent":"x"})");
        // The field is returnEvent but its key is "return", and a key spelt like the field is
        // ignored without an error.
        QVERIFY(!other.returnEvent && other.cohorts.isEmpty() && other.averages.isEmpty());
    }

    void badAverageOnlyEmptiesTheMap_data()
    {
        QTest::addColumn<QByteArray>("average");
        QTest::addColumn<int>("entries");
        QTest::newRow("array") << QByteArray("[1,2]") << 0;
        QTest::newRow("number") << QByteArray("3") << 0;
        // One bad entry empties the whole map: the valid d1 beside it is dropped too.
        QTest::newRow("malformed entry") << QByteArray(R"({"d1":{"rate":0.3},"d3":{"rate":"high"}})") << 0;
        QTest::newRow("null") << QByteArray("null") << 0;
        QTest::newRow("good") << QByteArray(R"({"d1":{"rate":0.3},"d30":{"rate":0.1,"count":4}})") << 2;
    }
    void badAverageOnlyEmptiesTheMap()
    {
        QFETCH(QByteArray, average);
        QFETCH(int, entries);
        const QByteArray body = R"({"filters":{"from":"2024-03-01","to":"2024-03-31"},"cohorts":[],"average":)" + average + "}";
        // The report itself must still decode, as an exception would end the test. Only the
        // averages are allowed to fail quietly.
        QCOMPARE(fromWire<RetentionReport>(body).averages.size(), entries);
    }

    void retentionReportRejectsWhatItRequires_data()
    {
        // Patterns carry enough of their surroundings to match one place only, such as the brace
        // after 0.5, which marks the second cohort.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("no filters") << QByteArray(R"("filters")") << QByteArray(R"("filter")");
        QTest::newRow("cohort without week") << QByteArray(R"("week": "2024-W10")") << QByteArray(R"("wk": "2024-W10")");
        QTest::newRow("cohort without end") << QByteArray(R"("end": "2024-03-10")") << QByteArray(R"("stop": "2024-03-10")");
        QTest::newRow("mistyped rate") << QByteArray(R"("d1": 0.5})") << QByteArray(R"("d1": "0.5"})");
        QTest::newRow("mistyped flag") << QByteArray(R"("sampled": true)") << QByteArray(R"("sampled": "yes")");
        // The comma ties the pattern to the first cohort, which has no installs, so its count has
        // to be converted and 1e30 does not fit.
        QTest::newRow("infinite-like count") << QByteArray(R"("count": 2.5,)") << QByteArray(R"("count": 1e30,)");
    }
    void retentionReportRejectsWhatItRequires()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray body = kRetentionBody;
        QVERIFY(body.contains(from));
        body.replace(from, to);
        QVERIFY(wireFails<RetentionReport>(body));
    }

    void retentionEqualityCoversEveryField()
    {
        const RetentionReport r = fromWire<RetentionReport>(kRetentionBody);
        QList<RetentionReport> variants;
        // Reset to the original before every further change, so that each variant differs in one
        // place and a failure points to one cause.
        RetentionReport v = r;
        v.averages.remove(RetentionDay::d7);
        variants << v;
        v = r;
        // The second cohort had no d3, so this again sets absent against zero.
        v.cohorts[1].d3 = 0.0;
        variants << v;
        v = r;
        v.returnEvent.reset();
        variants << v;
        v = r;
        v.filters.country = QStringLiteral("US");
        variants << v;
        v = r;
        v.averages[RetentionDay::d1].rate.reset();
        variants << v;
        // The const view keeps the loop from detaching the list and copying the reports.
        for (const RetentionReport &changed : std::as_const(variants)) {
            QVERIFY(changed != r);
            // Unequal values may share a hash in general. For these fixed samples a difference is
            // expected, as it shows that the changed field takes part in the hash.
            QVERIFY(qHash(changed) != qHash(r));
        }
    }
};

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestReportsWire)
#include "tst_reports_wire.moc"
