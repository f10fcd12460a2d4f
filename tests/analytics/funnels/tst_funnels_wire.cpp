// The funnel, comparison and custom funnel records on the wire and in the saved copy: chained
// defaults, strict and lenient enumerations, derived installs, literal answers, equality.
#include "analytics/data/AnalyticsService.h"
#include "analytics/funnels/AnalyticsComparison.h"
#include "analytics/funnels/AnalyticsCustomFunnel.h"
#include "analytics/funnels/AnalyticsFunnelReport.h"
#include "analytics/funnels/FunnelStageNames.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
// Decodes through the service's own entry point, so an undecodable answer surfaces as the APIError
// that failsOnWire catches, not as json::DecodeError. T appears only in the return type and so has
// to be named at the call.
template <class T>
T fromWire(const QByteArray &text)
{
    return AnalyticsService::decodeAnalytics<T>(text);
}
// Encodes and decodes with the plain keys. Both halves need the same key style: the saved copy
// says ratioToPrevious where the wire says ratio_to_previous, so mixing the two would lose or
// refuse fields.
template <class T>
T savedCopy(const T &value)
{
    return json::decode<T>(json::encode(value, json::Keys::plain), json::Keys::plain);
}
// Only an APIError counts as a refusal. Another exception type passes through and fails the
// running test, so these checks also pin the kind of error callers see.
template <class T>
bool failsOnWire(const QByteArray &text)
{
    try {
        (void)fromWire<T>(text);
        return false;
    } catch (const APIError &) {
        return true;
    }
}

// A complete onboarding funnel as the backend sends it.
const char *const kFunnelAnswer = R"({
  "filters": {"from": "2026-11-01", "to": "2026-11-30", "version": "2.1"},
  "cohort": {"count": 1200.5, "installs": 1100},
  "sampled": true, "min_rate": 0.25, "median_sample": 340, "store": "google_play", "store_downloads": 1500,
  "store_downloads_from": "2026-11-03", "store_downloads_through": "2026-11-27",
  "steps": [
    {"id": "install", "kind": "install", "label": "First open", "count": 1200.5, "installs": 1100, "from_start": 1},
    {"id": "s1", "key": "sign_up", "kind": "step", "step_id": 17, "previous": "install", "count": 700,
     "from_previous": 0.58, "ratio_to_previous": 0.6, "from_start": 0.58, "drop_off": 500.5, "median_seconds": 125},
    {"id": "tr", "key": "trial", "kind": "trial", "present": false, "optional": true, "count": 41.5,
     "within_window": {"days": 7, "eligible": {"count": 12, "installs": 12}, "count": 3, "installs": 3, "rate": 0.25}}
  ],
  "daily": [{"date": "2026-11-01", "installs": 40, "completed": 22, "completion_rate": 0.55},
            {"date": "2026-11-02", "installs": 0, "completed": 0}],
  "markers": [{"date": "2026-11-03", "kind": "version", "label": "2.1", "fields": []},
              {"date": "2026-11-09", "kind": "listing", "label": "Listing", "fields": ["title", "subtitle"]}]
})";

// Other tests edit this text by exact search and replace, so its spacing, line breaks and the
// single "better" matter. Changing the layout can break verdictIsLenient and
// dimensionAndMetricAreStrict without any change to the decoder.
const char *const kComparisonAnswer = R"({
  "dimension": "version", "a": "2.0", "b": "2.1",
  "report": {
    "filters": {"from": "2026-11-01", "to": "2026-11-30"},
    "dimension": "version",
    "windows": {"complete": 1, "trial": 7, "paid": 14},
    "min_installs": 500, "alpha": 0.05,
    "a": {"value": "2.0", "cohort": {"count": 900, "installs": 900},
          "eligible": {"complete": {"count": 900, "installs": 900}, "trial": {"count": 800, "installs": 800, "effective": 640.5},
                       "paid": {"count": 0, "installs": 0}},
          "sampled": false, "min_rate": 1,
          "steps": [{"id": "install", "kind": "install", "count": 900, "rate": 1},
                    {"id": "done", "key": "onboarding_done", "kind": "complete", "window_days": 1, "count": 450, "rate": 0.5,
                     "interval": {"low": 0.46, "high": 0.54}}]},
    "b": {"value": "2.1", "cohort": {"count": 1000.5, "installs": 1000},
          "eligible": {"complete": {"count": 1000, "installs": 1000}, "trial": {"count": 950, "installs": 950},
                       "paid": {"count": 0, "installs": 0}},
          "sampled": true, "min_rate": 0.5,
          "steps": [{"id": "install", "kind": "install", "count": 1000.5},
                    {"id": "done", "kind": "complete", "count": 2.5}]},
    "tests": [{"metric": "complete", "primary": true, "window_days": 1,
               "eligible_a": {"count": 900, "installs": 900}, "eligible_b": {"count": 1000, "installs": 1000},
               "rate_a": 0.5, "rate_b": 0.56, "diff_points": 6, "diff_ci": {"low": 1.5, "high": 10.5},
               "p_value": 0.004, "p_adjusted": 0.012, "verdict": "better"},
              {"metric": "paid", "primary": false, "window_days": 14,
               "eligible_a": {"count": 0, "installs": 0}, "eligible_b": {"count": 0, "installs": 0}, "verdict": "not_enough_data"}]
  }
})";
} // namespace

// Qt Test runs the private slots as tests and calls a slot named with the suffix _data first to
// fill the rows of its namesake. The class holds no fields: each test decodes its own records from
// the constants or from literal text, so no test depends on another having run.
class TestFunnelsWire : public QObject {
    Q_OBJECT
private slots:
    // ---- the onboarding funnel ----
    void funnelWithOnlyFiltersTakesEveryDefault()
    {
        // The filters are the one part a funnel cannot do without; the first row of
        // undecodableFunnelsFailWhole_data shows the refusal when they are missing.
        const auto r = fromWire<AnalyticsFunnelReport>(R"({"filters": {"from": "2026-11-01", "to": "2026-11-30"}})");
        QCOMPARE(r.cohort, (AnalyticsCount{0, 0}));
        QVERIFY(!r.sampled);
        // An absent min_rate means 1, not 0.
        QCOMPARE(r.minRate, 1.0);
        QVERIFY(r.steps.isEmpty());
        QCOMPARE(r.medianSample, 0.0);
        QCOMPARE(r.store, QStringLiteral("app_store"));
        QVERIFY(!r.isGooglePlay());
        QVERIFY(!r.storeDownloads);
        QVERIFY(!r.storeDownloadsFrom && !r.storeDownloadsThrough);
        QVERIFY(r.daily.isEmpty() && r.markers.isEmpty());
        // Nulls read as missing.
        QCOMPARE(fromWire<AnalyticsFunnelReport>(R"({"filters": {"from": "a", "to": "b"}, "min_rate": null, "store": null, "steps": null})"),
                 fromWire<AnalyticsFunnelReport>(R"({"filters": {"from": "a", "to": "b"}})"));
    }

    void funnelAnswerReachesEveryField()
    {
        const auto r = fromWire<AnalyticsFunnelReport>(kFunnelAnswer);
        QCOMPARE(r.filters.version, QStringLiteral("2.1"));
        QCOMPARE(r.cohort, (AnalyticsCount{1200.5, 1100}));
        QVERIFY(r.sampled);
        QCOMPARE(r.minRate, 0.25);
        QCOMPARE(r.medianSample, 340.0);
        QVERIFY(r.isGooglePlay());
        QCOMPARE(r.storeDownloads, 1500.0);
        QCOMPARE(r.storeDownloadsFrom, QStringLiteral("2026-11-03"));
        QCOMPARE(r.storeDownloadsThrough, QStringLiteral("2026-11-27"));
        QCOMPARE(r.steps.size(), 3);
        const AnalyticsFunnelStep &install = r.steps[0];
        QCOMPARE(install.key, QStringLiteral("install"));  // from the id
        QCOMPARE(install.label, QStringLiteral("First open"));
        QCOMPARE(install.kind, AnalyticsStageKind::install);
        const AnalyticsFunnelStep &signUp = r.steps[1];
        QCOMPARE(signUp.label, QStringLiteral("sign_up"));  // from the key, not the id
        QCOMPARE(signUp.stepId, 17);
        QCOMPARE(signUp.previous, QStringLiteral("install"));
        // The answer sends a count of 700 and no installs for this step, so the number is derived
        // from the count.
        QCOMPARE(signUp.installs, 700);
        // The fixture keeps from_previous at 0.58 and ratio_to_previous at 0.6 so that a mix-up
        // between the two similar fields would show.
        QCOMPARE(signUp.fromPrevious, 0.58);
        QCOMPARE(signUp.ratioToPrevious, 0.6);
        QCOMPARE(signUp.dropOff, 500.5);
        QCOMPARE(signUp.medianSeconds, 125.0);
        const AnalyticsFunnelStep &trial = r.steps[2];
        // Both flags are sent as the opposite of their defaults, which are present and not
        // optional.
        QVERIFY(!trial.present && trial.optional);
        QCOMPARE(trial.installs, 42);  // 41.5 rounded away from zero
        QCOMPARE(trial.withinWindow->days, 7);
        QCOMPARE(trial.withinWindow->eligible.installs, 12);
        QCOMPARE(trial.withinWindow->rate, 0.25);
        QCOMPARE(r.daily[0].completionRate, 0.55);
        // The second day has no installs and sends no completion_rate. The rate stays unset, so a
        // reader can tell it from a measured rate.
        QVERIFY(!r.daily[1].completionRate);
        QVERIFY(r.markers[0].isRelease());
        QVERIFY(!r.markers[1].isRelease());
        QCOMPARE(r.markers[1].fields, (QStringList{"title", "subtitle"}));
        // The saved copy reads back equal, hashes equal, and lists its keys under the field names.
        const QByteArray saved = json::encode(r, json::Keys::plain);
        QVERIFY(saved.contains("\"ratioToPrevious\":0.6"));
        QVERIFY(saved.contains("\"withinWindow\":{"));
        // Unset fields are left out of the saved copy, not written as null. The install step, for
        // one, has no previous and no ratio to write.
        QVERIFY(!saved.contains("null"));
        QCOMPARE(savedCopy(r), r);
        // Equal values must hash equally, or a report could not be found again in a hash container
        // after being saved and read back.
        QCOMPARE(qHash(savedCopy(r)), qHash(r));
    }

    // The rows follow two chains: a missing key takes the id and a missing label takes the
    // resulting key, while missing installs take the rounded count. The order matters, since the
    // label has to see the key after its own default is applied.
    void stepDefaultsChain_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("installs");
        // With no count either, the derived installs come from a count of 0.
        QTest::newRow("only an id") << QByteArray(R"({"id": "s"})") << "s" << "s" << qint64(0);
        QTest::newRow("key, no label") << QByteArray(R"({"id": "s", "key": "paywall_view", "kind": "paywall", "count": 41.5})") << "paywall_view"
                                       << "paywall_view" << qint64(42);
        // An empty key that was sent is a value, not a gap, so it does not fall back to the id,
        // and the label then copies the empty key. The count of 2.4 rounds down to 2.
        QTest::newRow("empty key wins") << QByteArray(R"({"id": "s", "key": "", "count": 2.4})") << "" << "" << qint64(2);
        // Halves round away from zero on the negative side too: -2.5 gives -3, where rounding half
        // up would give -2.
        QTest::newRow("negative half") << QByteArray(R"({"id": "s", "label": "L", "count": -2.5})") << "s" << "L" << qint64(-3);
        // Installs that were sent are kept even when they disagree with the count: 9.7 would have
        // derived 10, yet 4 stands. The null key reads as missing and so falls back to the id.
        QTest::newRow("installs as sent") << QByteArray(R"({"id": "s", "count": 9.7, "installs": 4, "key": null})") << "s" << "s" << qint64(4);
    }
    void stepDefaultsChain()
    {
        QFETCH(QByteArray, step);
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(qint64, installs);
        // The same rows run against the funnel step and the comparison step, so the two record
        // types cannot drift apart in how they fill gaps.
        for (const bool funnel : {true, false}) {
            // A funnel step is wrapped in the smallest report that decodes, with filters and a
            // list of one; a comparison step is decoded bare.
            const QByteArray report = funnel ? R"({"filters": {"from": "a", "to": "b"}, "steps": [)" + step + "]}"
                                             : QByteArray(step);
            if (funnel) {
                const AnalyticsFunnelStep s = fromWire<AnalyticsFunnelReport>(report).steps.first();
                QCOMPARE(s.key, key);
                QCOMPARE(s.label, label);
                QCOMPARE(s.installs, installs);
                QVERIFY(s.present && !s.optional && !s.fromStart && !s.withinWindow);
            } else {
                const auto s = fromWire<AnalyticsCompareStep>(report);
                QCOMPARE(s.key, key);
                QCOMPARE(s.label, label);
                QCOMPARE(s.installs, installs);
                QVERIFY(s.present && !s.optional && !s.rate && !s.interval && !s.windowDays);
            }
        }
    }

    // One bad member deep in a list fails the whole report; the decoder does not skip the broken
    // step, marker or day and keep the rest.
    void undecodableFunnelsFailWhole_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no filters") << QByteArray(R"({"steps": []})");
        QTest::newRow("step without id") << QByteArray(R"({"filters": {"from": "a", "to": "b"}, "steps": [{"key": "k"}]})");
        // The list of fields is required even when it has nothing to say: the version marker in
        // kFunnelAnswer sends an empty one and decodes.
        QTest::newRow("marker without fields")
            << QByteArray(R"({"filters": {"from": "a", "to": "b"}, "markers": [{"date": "d", "kind": "version", "label": "1"}]})");
        // The completed number is required, unlike completion_rate, which may be missing.
        QTest::newRow("day without completed") << QByteArray(R"({"filters": {"from": "a", "to": "b"}, "daily": [{"date": "d", "installs": 1}]})");
        // A number sent as text is not converted.
        QTest::newRow("count as text") << QByteArray(R"({"filters": {"from": "a", "to": "b"}, "steps": [{"id": "s", "count": "3"}]})");
        QTest::newRow("store as number") << QByteArray(R"({"filters": {"from": "a", "to": "b"}, "store": 2})");
        // A count of 1e19 is a valid double, but the highest qint64 is about 9.22e18, so the
        // installs derived from it cannot be held.
        QTest::newRow("count past 64 bits, no installs")
            << QByteArray(R"({"filters": {"from": "a", "to": "b"}, "steps": [{"id": "s", "count": 1e19}]})");
        // The literal lies just below the lowest qint64, -9223372036854775808, and checks the
        // lower limit closely, where 1e19 only checks the upper one from far off.
        QTest::newRow("count at -2^63 - 1024, no installs")
            << QByteArray(R"({"filters": {"from": "a", "to": "b"}, "steps": [{"id": "s", "count": -9.223372036854777e18}]})");
    }
    void undecodableFunnelsFailWhole()
    {
        QFETCH(QByteArray, answer);
        QVERIFY(failsOnWire<AnalyticsFunnelReport>(answer));
    }

    // Calls the conversion directly because JSON has no spelling for infinity or NaN. At this
    // level the error is json::DecodeError; through fromWire it arrives as APIError.
    void derivedInstallsRefuseWhatDoesNotFit()
    {
        QCOMPARE(funnelInstallsFromCount(9.2e18), qint64(9200000000000000000LL));
        // Converting an infinite, NaN or out-of-range double to an integer is undefined behaviour
        // in C++, so the refusal has to come before the cast.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, funnelInstallsFromCount(std::numeric_limits<double>::infinity()));
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, funnelInstallsFromCount(std::nan("")));
        // This is exactly 2^63, one past the highest qint64. That highest value itself rounds up
        // to this double, so a plain "greater than the maximum" check would let it through; the
        // limit has to exclude equality.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, funnelInstallsFromCount(9223372036854775808.0));
        // A huge count with installs sent is fine: nothing is derived.
        QCOMPARE(fromWire<AnalyticsFunnelReport>(R"({"filters": {"from": "a", "to": "b"}, "steps": [{"id": "s", "count": 1e30, "installs": 5}]})")
                     .steps.first()
                     .installs,
                 5);
    }

    // Stage kinds match by exact letter case: "Paid" is not "paid" and falls back to step instead
    // of failing the report.
    void unknownStageKindIsAStep()
    {
        const auto r = fromWire<AnalyticsFunnelReport>(R"({"filters": {"from": "a", "to": "b"}, "steps": [{"id": "s", "kind": "Paid"}]})");
        QCOMPARE(r.steps.first().kind, AnalyticsStageKind::step);
    }

    // With two stages of one kind the earlier one in the list is returned, and a kind that does
    // not occur gives a result that tests false, so callers must check before using it.
    void stepOfKindFindsTheFirst()
    {
        const auto r = fromWire<AnalyticsFunnelReport>(
            R"({"filters": {"from": "a", "to": "b"}, "steps": [{"id": "p1", "kind": "paid"}, {"id": "p2", "kind": "paid"}]})");
        QCOMPARE(r.stepOfKind(AnalyticsStageKind::paid)->id, QStringLiteral("p1"));
        QVERIFY(!r.stepOfKind(AnalyticsStageKind::trial));
    }

    void equalityCoversEveryFieldAndNaN()
    {
        AnalyticsFunnelReport a = fromWire<AnalyticsFunnelReport>(kFunnelAnswer);
        AnalyticsFunnelReport b = a;
        QCOMPARE(a, b);
        // The change sits inside a list element, so equality has to compare the steps themselves
        // and not just their number.
        b.steps[1].ratioToPrevious = 0.61;
        QVERIFY(a != b);
        // Undoes the step change, so that NaN is the only thing left that can make the two reports
        // differ.
        b = a;
        b.minRate = std::nan("");
        a.minRate = std::nan("");
        QVERIFY(a != b);
        // NaN is not equal to itself, so a report holding one differs even from itself. A shortcut
        // in operator== that compares addresses first would break this.
        QVERIFY(!(a == a));
    }

    // ---- the comparison ----
    void comparisonAnswerReachesUnderscoredFields()
    {
        const auto c = fromWire<AnalyticsComparison>(kComparisonAnswer);
        QCOMPARE(c.dimension, AnalyticsCompareDimension::version);
        QCOMPARE(c.a, QStringLiteral("2.0"));
        QVERIFY(!c.experiment);
        const AnalyticsCompareReport &r = *c.report;
        QCOMPARE(r.minInstalls, 500);
        QCOMPARE(r.windows.paid, 14);
        QCOMPARE(r.a.eligible.trial.effective, 640.5);
        // Only the trial group of side a sends an effective number; on side b it stays unset and
        // is not filled from count or installs.
        QVERIFY(!r.b.eligible.trial.effective);
        QCOMPARE(r.b.minRate, 0.5);
        QCOMPARE(r.a.steps[1].windowDays, 1);
        QCOMPARE(r.a.steps[1].label, QStringLiteral("onboarding_done"));
        QCOMPARE(r.a.steps[1].interval, (AnalyticsCompareRange{0.46, 0.54}));
        // The count of 2.5 comes without installs, so comparison steps derive 3 by the same
        // rounding as funnel steps.
        QCOMPARE(r.b.steps[1].installs, 3);
        const AnalyticsCompareTest &t = r.tests[0];
        QCOMPARE(t.eligibleB.installs, 1000);
        QCOMPARE(t.diffCi, (AnalyticsCompareRange{1.5, 10.5}));
        QCOMPARE(t.pAdjusted, 0.012);
        QCOMPARE(t.verdict, AnalyticsCompareVerdict::better);
        QCOMPARE(r.tests[1].verdict, AnalyticsCompareVerdict::notEnoughData);
        // A test without enough data carries no rates, differences or p-values, so readers have to
        // look at the verdict or check the rate before using it.
        QVERIFY(!r.tests[1].rateA);
        const QByteArray saved = json::encode(c, json::Keys::plain);
        // These names are the ones that carry an underscore on the wire, where a wrong key style
        // would show. QVERIFY2 prints the missing key on failure.
        for (const char *key : {"\"eligibleA\"", "\"pAdjusted\"", "\"diffCi\"", "\"minInstalls\"", "\"windowDays\"", "\"minRate\""})
            QVERIFY2(saved.contains(key), key);
        QVERIFY(!saved.contains("experiment"));
        QCOMPARE(savedCopy(c), c);
        QCOMPARE(qHash(savedCopy(c)), qHash(c));
    }

    // Verdicts the decoder does not know become inconclusive instead of failing the comparison.
    // The match is by letter case, so "Better" is unknown too.
    void verdictIsLenient_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("written");
        QTest::newRow("better") << "better" << "better";
        QTest::newRow("not enough") << "not_enough_data" << "not_enough_data";
        QTest::newRow("letter case") << "Better" << "inconclusive";
        QTest::newRow("unknown") << "significant" << "inconclusive";
    }
    void verdictIsLenient()
    {
        QFETCH(QString, sent);
        QFETCH(QString, written);
        // The replacement works on a fresh copy of the fixture, and the search includes the
        // quotes, so only the verdict of the first test changes.
        const QByteArray text = QByteArray(kComparisonAnswer).replace("\"better\"", QByteArray("\"" + sent.toUtf8() + "\""));
        const auto c = fromWire<AnalyticsComparison>(text);
        // rawValue gives the wire spelling back, which shows what an unknown verdict turns into
        // once it is written again.
        QCOMPARE(rawValue(c.report->tests[0].verdict), written);
    }

    // Unlike verdicts, an unknown dimension or metric fails the whole comparison. Each row names a
    // piece of kComparisonAnswer and the text to put in its place.
    void dimensionAndMetricAreStrict_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // The trailing "a" ties the match to the outer dimension; the report's own dimension is
        // followed by "windows".
        QTest::newRow("dimension") << QByteArray(R"("dimension": "version", "a")") << QByteArray(R"("dimension": "Version", "a")");
        // The line break and indent inside this raw string must match the fixture exactly, or the
        // search finds nothing.
        QTest::newRow("report dimension") << QByteArray(R"("dimension": "version",
    "windows")") << QByteArray(R"("dimension": "device", "windows")");
        QTest::newRow("metric") << QByteArray(R"("metric": "paid")") << QByteArray(R"("metric": "revenue")");
        QTest::newRow("segment without cohort") << QByteArray(R"("value": "2.1", "cohort": {"count": 1000.5, "installs": 1000},)")
                                                << QByteArray(R"("value": "2.1",)");
    }
    void dimensionAndMetricAreStrict()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray text(kComparisonAnswer);
        // Names the cause when the fixture and a row no longer agree; otherwise the last check
        // would fail as if the decoder had accepted a bad value.
        QVERIFY(text.contains(from));
        // Must come before the replacement, which changes text in place. It proves that the
        // untouched answer decodes, so the refusal below is due to the replaced piece alone.
        QVERIFY(!failsOnWire<AnalyticsComparison>(text));
        QVERIFY(failsOnWire<AnalyticsComparison>(text.replace(from, to)));
    }

    void comparisonWithoutReportKeepsTheSelection()
    {
        // A missing report and a null one must end in the same record.
        for (const char *text : {R"({"dimension": "variant", "experiment": "paywall_test", "a": "control", "b": "annual"})",
                                 R"({"dimension": "variant", "experiment": "paywall_test", "a": "control", "b": "annual", "report": null})"}) {
            const auto c = fromWire<AnalyticsComparison>(text);
            QVERIFY(!c.report);
            QCOMPARE(c.dimension, AnalyticsCompareDimension::variant);
            QCOMPARE(c.experiment, QStringLiteral("paywall_test"));
            QCOMPARE(c.b, QStringLiteral("annual"));
            // Compares the exact text, which pins the order of the members and shows that the
            // unset report is left out, not written as null.
            QCOMPARE(json::encode(c, json::Keys::plain),
                     QByteArray(R"({"dimension":"variant","experiment":"paywall_test","a":"control","b":"annual"})"));
        }
    }

    // ---- custom funnels ----
    void customReportWithOnlyFiltersTakesEveryDefault()
    {
        const auto r = fromWire<AnalyticsCustomFunnelReport>(R"({"filters": {"from": "a", "to": "b"}})");
        QVERIFY(r.ignoredFilters.isEmpty());
        QCOMPARE(r.mode, QStringLiteral("summary"));
        QVERIFY(!r.period && !r.window && !r.clamped && !r.sampled);
        QCOMPARE(r.stride, 1);
        QCOMPARE(r.minRate, 1.0);
        QCOMPARE(r.cohort, (AnalyticsCount{0, 0}));
        QCOMPARE(r.medianSample, 0.0);
        QVERIFY(r.steps.isEmpty());
        // A mode alone is not enough: without filters the custom report is refused.
        QVERIFY(failsOnWire<AnalyticsCustomFunnelReport>(R"({"mode": "exact"})"));
        QVERIFY(failsOnWire<AnalyticsCustomFunnelReport>(R"({"filters": {"from": "a", "to": "b"}, "stride": "2"})"));
    }

    void customReportAnswerAndSavedCopy()
    {
        const auto r = fromWire<AnalyticsCustomFunnelReport>(R"({
          "filters": {"from": "2026-11-01", "to": "2026-11-30", "platform": "ios"},
          "ignored_filters": ["did", "didnt"], "mode": "exact",
          "period": {"from": "2026-11-17", "to": "2026-11-30"}, "clamped": true, "sampled": true, "stride": 4, "min_rate": 0.5,
          "window": {"key": "7d", "seconds": 604800}, "cohort": {"count": 88.5}, "median_sample": 60,
          "steps": [{"id": "0", "key": "app_open", "count": 88.5, "from_start": 1}, {"id": "1", "key": "purchase", "previous": "0", "count": 10}]
        })");
        QCOMPARE(r.ignoredFilters, (QStringList{"did", "didnt"}));
        QVERIFY(r.isExact());
        QCOMPARE(r.period->from, QStringLiteral("2026-11-17"));
        QVERIFY(r.clamped);
        QCOMPARE(r.stride, 4);
        QCOMPARE(r.window->seconds, 604800);
        // The cohort sends only a count of 88.5, so its installs are derived like those of a step
        // and round up to 89.
        QCOMPARE(r.cohort.installs, 89);
        QCOMPARE(r.steps[1].previous, QStringLiteral("0"));
        QCOMPARE(savedCopy(r), r);
        QCOMPARE(qHash(savedCopy(r)), qHash(r));
        AnalyticsCustomFunnelReport other = r;
        other.minRate = 0.25;
        QVERIFY(other != r);
        other.minRate = std::nan("");
        // A plain copy is already unequal once minRate is NaN, because the comparison goes by
        // value.
        AnalyticsCustomFunnelReport same = other;
        QVERIFY(other != same);
    }

    // The two halves of the options are read differently: a bad window fails the whole answer,
    // while unreadable props only leave the map empty.
    void optionsKeepEventNamesAndDropUnreadableProps()
    {
        const auto o = fromWire<AnalyticsFunnelOptions>(R"({
          "windows": [{"key": "1d", "seconds": 86400, "props": true}, {"key": "7d", "seconds": 604800, "props": false}],
          "props": {"app_open": [{"prop": "source_kind", "values": [{"value": "push", "events": 12}]}], "Sign_Up": []}
        })");
        QCOMPARE(o.windows.size(), 2);
        QVERIFY(!o.windows[1].props);
        // The map's keys are event names, not field names, so they must not go through the
        // underscore conversion: app_open stays app_open, and Sign_Up keeps its capitals.
        QVERIFY(o.props.contains(QStringLiteral("app_open")));
        QVERIFY(o.props.contains(QStringLiteral("Sign_Up")));
        QCOMPARE(o.props.value(QStringLiteral("app_open")).first().prop, QStringLiteral("source_kind"));
        QCOMPARE(o.props.value(QStringLiteral("app_open")).first().values.first().events, 12.0);
        QCOMPARE(savedCopy(o), o);

        const auto broken = fromWire<AnalyticsFunnelOptions>(R"({"windows": [{"key": "1d", "seconds": 86400, "props": true}], "props": "none"})");
        QCOMPARE(broken.windows.size(), 1);
        QVERIFY(broken.props.isEmpty());
        // One bad entry, here a number where prop needs text, empties the whole map; the event "a"
        // is not kept with a shorter list.
        QVERIFY(fromWire<AnalyticsFunnelOptions>(R"({"windows": [], "props": {"a": [{"prop": 1}]}})").props.isEmpty());
        QVERIFY(fromWire<AnalyticsFunnelOptions>(R"({"props": {"app_open": []}})").windows.isEmpty());
        // This window has neither seconds nor props, and windows do not get the leniency the props
        // map has.
        QVERIFY(failsOnWire<AnalyticsFunnelOptions>(R"({"windows": [{"key": "1d"}], "props": {}})"));
    }

    void windowLabels_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("1h") << "1h" << "within 1 hour";
        QTest::newRow("1d") << "1d" << "within 1 day";
        QTest::newRow("7d") << "7d" << "within 7 days";
        QTest::newRow("14d") << "14d" << "within 14 days";
        QTest::newRow("30d") << "30d" << "within 30 days";
        // A key without a label of its own comes back unchanged, so a new window still shows
        // something.
        QTest::newRow("unlisted") << "90d" << "90d";
        QTest::newRow("empty") << "" << "";
        // The trailing blank is not trimmed, so this does not match 7d and is returned as it came.
        QTest::newRow("whole text only") << "7d " << "7d ";
    }
    void windowLabels()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(AnalyticsFunnelWindow::label(key), label);
    }

    void viewWriteBodies()
    {
        AnalyticsViewWrite update;
        update.name = QStringLiteral("Checkout");
        update.definition = {{{QStringLiteral("app_open"), std::nullopt, std::nullopt},
                              {QStringLiteral("purchase"), QStringLiteral("plan"), QStringLiteral("annual")}},
                             QStringLiteral("7d")};
        update.filters.country = QStringLiteral("de");
        // Unset members are treated in two ways here: kind, prop and value are left out, while an
        // unset periodDays is written as an explicit null. The exact text also pins the order of
        // the members.
        QCOMPARE(json::encode(update, json::Keys::wire),
                 QByteArray(R"({"name":"Checkout","definition":{"steps":[{"event":"app_open"},{"event":"purchase","prop":"plan","value":"annual"}],)"
                            R"("window":"7d"},"filters":{"country":"de"},"period_days":null})"));
        AnalyticsViewWrite create = update;
        create.kind = QStringLiteral("funnel");
        create.periodDays = 30;
        const QJsonObject o = json::toJson(create, json::Keys::wire).toObject();
        QCOMPARE(o.value(QStringLiteral("kind")).toString(), QStringLiteral("funnel"));
        QCOMPARE(o.value(QStringLiteral("period_days")).toInt(), 30);
        // The encoded text is parsed before the comparison because QJsonObject keeps its keys
        // sorted, while the encoder writes name before definition. Comparing the raw text would
        // fail on order alone.
        QCOMPARE(json::serialize(o), json::serialize(json::parse(json::encode(create, json::Keys::wire))));
        // The definition reads back from its own text.
        QCOMPARE(json::decode<AnalyticsFunnelDefinition>(json::encode(update.definition, json::Keys::plain), json::Keys::plain), update.definition);
        // The window is a required part of a definition; steps alone do not decode.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<AnalyticsFunnelDefinition>(R"({"steps": []})", json::Keys::plain));
    }

    // ---- stage names ----
    void keyCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("nonKey");
        // Empty text holds no character at all, so it holds no offending one.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("snake") << "sign_up_2" << false;
        QTest::newRow("upper case") << "SignUp" << true;
        QTest::newRow("blank") << "sign up" << true;
        QTest::newRow("dash") << "sign-up" << true;
        // The accented letter is lower case and still refused: being a letter is not enough to
        // count as a key character.
        QTest::newRow("accented") << QStringLiteral("caf\u00e9") << true;
        QTest::newRow("emoji") << QStringLiteral("a\U0001F600") << true;
    }
    void keyCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, nonKey);
        QCOMPARE(containsNonKeyCharacter(text), nonKey);
    }

    // A label equal to its key is what the step defaults leave when the backend sent none, so it
    // counts as no label and the name is made from the key. A label that differs is shown
    // untouched.
    void stageDisplayNames_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("snake key") << "sign_up" << "sign_up" << "Sign up";
        QTest::newRow("label differs") << "Sign up flow" << "sign_up" << "Sign up flow";
        // Capitals mark text that is not a snake key, so it is shown as it stands instead of being
        // reworded.
        QTest::newRow("upper case key") << "SignUp" << "SignUp" << "SignUp";
        QTest::newRow("empty key") << "First open" << "" << "First open";
        QTest::newRow("both empty") << "" << "" << "";
        // The underscore becomes a blank that is not trimmed. Only the first character is
        // capitalised, and here that is the blank, so the x stays lower case.
        QTest::newRow("leading underscore") << "_x" << "_x" << " x";
        QTest::newRow("digit first") << "2fa_done" << "2fa_done" << "2fa done";
        // A standard event goes by its one name unless the stage carries a label of its own.
        QTest::newRow("standard event") << "trial_start" << "trial_start" << "Started a trial";
        QTest::newRow("standard event, a label of its own") << "Trial (annual)" << "trial_start" << "Trial (annual)";
        QTest::newRow("purchase") << "purchase" << "purchase" << "Paid";
        // Standard events match by exact letter case: "purchase" becomes Paid, while "Purchase" is
        // kept as written.
        QTest::newRow("standard name in capitals") << "Purchase" << "Purchase" << "Purchase";
    }
    void stageDisplayNames()
    {
        QFETCH(QString, label);
        QFETCH(QString, key);
        QFETCH(QString, name);
        QCOMPARE(stageDisplayName(label, key), name);
    }
};

// Supplies main and runs the class. The moc include after it is needed because a class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestFunnelsWire)
#include "tst_funnels_wire.moc"
