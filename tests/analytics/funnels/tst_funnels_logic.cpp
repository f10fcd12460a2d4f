// The pure rules of the funnel pages: the custom funnel draft, the comparison's selection and
// stage model, the flow model of the funnel diagram, and the figures of the headline, the
// installs panel and the completion chart.
#include "analytics/data/AnalyticsService.h"
#include "analytics/funnels/CompareModel.h"
#include "analytics/funnels/FunnelDraft.h"
#include "analytics/funnels/FunnelFlowModel.h"
#include "analytics/funnels/FunnelReportFigures.h"

#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

namespace {
using Query = QMap<QString, std::optional<QString>>;

// Parsed with the plain key mode, unlike the fixtures below, which go through decodeAnalytics or
// Keys::analytics. The text must be valid JSON but need not be an object: one row below passes an
// array.
AnalyticsJSON definitionOf(const char *text) { return AnalyticsJSON::fromJson(json::parse(QByteArray(text)), json::Keys::plain); }

// T appears only in the return type, so the compiler cannot deduce it and each caller has to name
// it in angle brackets.
template <class T>
T funnelsLogicFromWire(const QByteArray &text)
{
    return AnalyticsService::decodeAnalytics<T>(text);
}

// A funnel step from a compact literal answer.
AnalyticsFunnelStep funnelStep(const char *text) { return funnelsLogicFromWire<AnalyticsFunnelStep>(QByteArray(text)); }
// Steps are decoded as part of a whole report, so the literal is pasted into a small answer that
// holds just the filters and the steps. The argument has to be a complete JSON array, brackets
// included.
QList<AnalyticsFunnelStep> funnelSteps(const char *array)
{
    return funnelsLogicFromWire<AnalyticsFunnelReport>(QByteArray(R"({"filters": {"from": "a", "to": "b"}, "steps": )") + array + "}").steps;
}
// Reduces steps to their ids, so that one comparison checks which steps were kept and in what
// order.
QStringList idsOf(const QList<AnalyticsFunnelStep> &steps)
{
    QStringList ids;
    for (const auto &s : steps)
        ids.append(s.id);
    return ids;
}

// A comparison segment with the given eligible installs per metric and steps.
AnalyticsCompareSegment segment(qint64 complete, qint64 trial, qint64 paid, const char *steps)
{
    // Only the eligible installs vary; the count beside them stays 0 for every metric. The steps
    // are pasted in unquoted as the last member, so they must be JSON array text, "[]" for none.
    const QByteArray text = QByteArray(R"({"value": "v", "cohort": {"count": 100}, "sampled": false, "min_rate": 1, "eligible": {)")
                            + QByteArray(R"("complete": {"count": 0, "installs": )") + QByteArray::number(complete) + "}, "
                            + QByteArray(R"("trial": {"count": 0, "installs": )") + QByteArray::number(trial) + "}, "
                            + QByteArray(R"("paid": {"count": 0, "installs": )") + QByteArray::number(paid) + "}}, "
                            + QByteArray(R"("steps": )") + steps + "}";
    return json::decode<AnalyticsCompareSegment>(text, json::Keys::analytics);
}
// The defaults give every metric 100 eligible installs, so a test that is not about eligibility
// gets its rate without naming them. The step is decoded on its own and the segment's own step
// list stays empty.
CompareCell cell(const char *step, qint64 complete = 100, qint64 trial = 100, qint64 paid = 100)
{
    AnalyticsCompareSegment seg = segment(complete, trial, paid, "[]");
    return {funnelsLogicFromWire<AnalyticsCompareStep>(QByteArray(step)), seg};
}
AnalyticsCompareTest test(const char *metric, const char *verdict, qint64 window = 7, qint64 eligibleA = 100, qint64 eligibleB = 100)
{
    // Each arg() call fills the lowest marker still left, so the calls must follow the marker
    // numbers, with the verdict last, and not the order of the parameters. A "%" and digit inside
    // the metric would be taken for a marker by the next call.
    return funnelsLogicFromWire<AnalyticsCompareTest>(QStringLiteral(R"({"metric": "%1", "primary": true, "window_days": %2,
        "eligible_a": {"count": 0, "installs": %3}, "eligible_b": {"count": 0, "installs": %4}, "verdict": "%5"})")
                                              .arg(metric).arg(window).arg(eligibleA).arg(eligibleB).arg(verdict)
                                              .toUtf8());
}
} // namespace

// Lets the optional direction travel through a QVariant in addColumn and QFETCH below. The macro
// has to stand at global scope and ahead of the first use of the type.
Q_DECLARE_METATYPE(std::optional<CompareModel::Direction>)

class TestFunnelsLogic : public QObject {
    Q_OBJECT
private slots:
    // ---- the custom funnel draft ----
    void draftFromDefinition_data()
    {
        QTest::addColumn<QByteArray>("definition");
        QTest::addColumn<QString>("window");
        // One summary per step the draft keeps, so the length of the list also checks how many
        // steps survived.
        QTest::addColumn<QStringList>("summaries");
        // A "steps" that is no list gives no steps, yet the window beside it is still read.
        QTest::newRow("steps not a list") << QByteArray(R"({"steps": "app_open", "window": "1d"})") << "1d" << QStringList{};
        // With no object to read from, the window falls back to "7d" and there are no steps.
        QTest::newRow("not an object") << QByteArray(R"([1, 2])") << "7d" << QStringList{};
        // Scalars other than text become event names: 2.5 reads "2.5", true reads "true", negative
        // zero loses its sign and 1e15 turns into "1e+15". A null is no event, so that summary
        // ends after the step number.
        QTest::newRow("values as text")
            << QByteArray(R"({"steps": [{"event": 42}, {"event": 2.5}, {"event": true}, {"event": null}, {"event": -0.0}, {"event": 1e15}]})") << "7d"
            << QStringList{"Step 1 · 42", "Step 2 · 2.5", "Step 3 · true", "Step 4", "Step 5 · 0", "Step 6 · 1e+15"};
        // A prop still waiting for its value shows as "plan=?", while a value without a prop is
        // left out of the summary. The window 7 is a number and not text, so the default "7d"
        // stands instead of "7".
        QTest::newRow("prop without value, value without prop")
            << QByteArray(R"({"steps": [{"event": "purchase", "prop": "plan"}, {"event": "x", "value": "annual"}], "window": 7})") << "7d"
            << QStringList{"Step 1 · purchase · plan=?", "Step 2 · x"};
        // Entries that carry no event keep their place, so the third one is still called step 3.
        // An empty window is text and is kept as it is; the default does not replace it.
        QTest::newRow("empty object and number still count") << QByteArray(R"({"steps": [{}, 3, {"prop": "p", "value": 1}], "window": ""})") << ""
                                                             << QStringList{"Step 1", "Step 2", "Step 3 · p=1"};
    }
    void draftFromDefinition()
    {
        QFETCH(QByteArray, definition);
        QFETCH(QString, window);
        QFETCH(QStringList, summaries);
        const FunnelDraft d = FunnelDraft::fromDefinition(definitionOf(definition));
        QCOMPARE(d.window, window);
        QStringList got;
        for (int i = 0; i < d.steps.size(); ++i)
            got.append(d.stepSummary(i));
        QCOMPARE(got, summaries);
    }

    void draftRunnableEventsAndQuery()
    {
        FunnelDraft d;
        d.window = QStringLiteral("30d");
        d.steps = {{QStringLiteral("app_open"), {}, {}}, {QStringLiteral("purchase"), QStringLiteral("plan"), {}}};
        // The second step has a prop but no value yet, and that alone keeps this two-step draft
        // from running: setting the value below makes it runnable.
        QVERIFY(!d.isRunnable());
        // The half-set prop is left out of the query altogether. The maps are compared whole, so
        // even a key with a null value would fail here.
        QCOMPARE(d.queryItems(), (Query{{"window", "30d"}, {"steps[0][event]", "app_open"}, {"steps[1][event]", "purchase"}}));
        d.steps[1].value = QStringLiteral("annual");
        QVERIFY(d.isRunnable());
        QCOMPARE(d.queryItems().value(QStringLiteral("steps[1][prop]")), QStringLiteral("plan"));
        QCOMPARE(d.queryItems().value(QStringLiteral("steps[1][value]")), QStringLiteral("annual"));
        // The definition carries the value as well, so the query and the definition agree on a
        // complete step.
        QCOMPARE(d.definition().steps[1].value, QStringLiteral("annual"));
        FunnelDraft one;
        one.steps = {{QStringLiteral("app_open"), {}, {}}};
        // One complete step is still not enough to run.
        QVERIFY(!one.isRunnable());
        FunnelDraft four;
        four.steps = {{QStringLiteral("app_open"), {}, {}}, {}, {QStringLiteral("purchase"), {}, {}}, {QStringLiteral("app_open"), {}, {}}};
        // The step without an event adds no name, and "app_open" is listed once although two steps
        // use it.
        QCOMPARE(four.eventNames(), (QStringList{"app_open", "purchase"}));
        QVERIFY(!four.isRunnable());
        // A value without its prop never leaves the draft.
        FunnelDraft odd = four;
        odd.steps[2].value = QStringLiteral("v");
        // The prop is missing here, not the value: sendable() clears the orphaned value and
        // queryItems() has no key for it.
        QVERIFY(!odd.sendable().steps[2].value);
        QVERIFY(!odd.queryItems().contains(QStringLiteral("steps[2][value]")));
    }

    void draftSettingPropAndWindowFit()
    {
        FunnelDraft d = FunnelDraft::initial();
        // Overwriting index 1 relies on the initial draft having a second step already.
        d.steps[1] = {QStringLiteral("purchase"), QStringLiteral("plan"), QStringLiteral("annual")};
        // Setting the prop that is already there must keep its value, so choosing the same prop
        // again loses nothing.
        QCOMPARE(d.settingProp(1, QStringLiteral("plan")), d);
        // A value belongs to its prop, so changing the prop to "tier" drops "annual", and clearing
        // the prop on the next line drops it too. The event stays in both cases.
        QCOMPARE(d.settingProp(1, QStringLiteral("tier")).steps[1], (FunnelDraftStep{"purchase", QStringLiteral("tier"), std::nullopt}));
        QCOMPARE(d.settingProp(1, std::nullopt).steps[1], (FunnelDraftStep{"purchase", std::nullopt, std::nullopt}));
        // An index past the last step, or a negative one, gives the draft back unchanged.
        QCOMPARE(d.settingProp(2, QStringLiteral("x")), d);
        QCOMPARE(d.settingProp(-1, QStringLiteral("x")), d);

        // The flag at the end of each window decides whether a draft with a prop may use it. Here
        // "7d" is the one that may not.
        const QList<AnalyticsFunnelWindow> windows = {{"1d", 86400, true}, {"7d", 604800, false}, {"30d", 2592000, true}};
        d.window = QStringLiteral("7d");
        // The draft has a prop and its "7d" is flagged false, so it moves to "30d", although "1d"
        // is flagged true as well and comes first in the list.
        QCOMPARE(d.fittingWindow(windows).window, QStringLiteral("30d"));
        FunnelDraft plain = FunnelDraft::initial();
        // The same list leaves the initial draft at "7d": without a prop the flag does not matter.
        QCOMPARE(plain.fittingWindow(windows).window, QStringLiteral("7d"));
        d.window = QStringLiteral("2h");
        // A window the list does not know is kept and not replaced by a listed one.
        QCOMPARE(d.fittingWindow(windows).window, QStringLiteral("2h"));
        d.window = QStringLiteral("7d");
        // With no window flagged true there is nothing to move to, so the draft keeps the one it
        // has.
        QCOMPARE(d.fittingWindow({{"7d", 604800, false}}).window, QStringLiteral("7d"));
        d.swapSteps(0, 1);
        QCOMPARE(d.steps[0].event, QStringLiteral("purchase"));
        // Swapping a step with itself must change nothing. "app_open" is at index 1 because of the
        // swap before this one.
        d.swapSteps(1, 1);
        QCOMPARE(d.steps[1].event, QStringLiteral("app_open"));
    }

    void viewFiltersFromState()
    {
        AnalyticsFilterState s;
        s.variant = QStringLiteral("b");
        s.uval = QStringLiteral("pro");
        s.did = QStringLiteral("purchase");
        s.didnt = QStringLiteral("refund");
        s.country = QStringLiteral("de");
        AnalyticsViewFilters f = analyticsViewFiltersFromState(s);
        // Some filters depend on others: a variant needs its experiment and a uval needs its
        // uprop, and neither is set yet. The didnt is dropped because did is set, as the two never
        // go out together here.
        QVERIFY(!f.variant && !f.uval && !f.didnt);
        QCOMPARE(f.did, QStringLiteral("purchase"));
        QCOMPARE(f.country, QStringLiteral("de"));
        s.experiment = QStringLiteral("paywall");
        s.uprop = QStringLiteral("plan");
        // With did gone, the didnt that was held back above comes through. The state kept it all
        // along; only the conversion left it out.
        s.did.reset();
        f = analyticsViewFiltersFromState(s);
        QCOMPARE(f.variant, QStringLiteral("b"));
        QCOMPARE(f.uval, QStringLiteral("pro"));
        QCOMPARE(f.didnt, QStringLiteral("refund"));
    }

    // ---- comparisons ----
    void selectionQuery_data()
    {
        QTest::addColumn<int>("dimension");
        QTest::addColumn<bool>("withSegments");
        // QMap hands out its keys in sorted order, so the expected names have to be listed
        // alphabetically.
        QTest::addColumn<QStringList>("keys");
        // Every row's selection holds an experiment, so this row shows that it is left out of the
        // query and not merely absent.
        QTest::newRow("platform ignores the experiment") << int(AnalyticsCompareDimension::platform) << false << QStringList{"dimension"};
        QTest::newRow("variant carries it") << int(AnalyticsCompareDimension::variant) << false << QStringList{"dimension", "experiment"};
        // Both segments are sent, and a country comparison leaves the experiment out just as a
        // platform one does.
        QTest::newRow("segments") << int(AnalyticsCompareDimension::country) << true << QStringList{"a", "b", "dimension"};
    }
    void selectionQuery()
    {
        // The dimension travels through the table as a plain int and is cast back to the enum when
        // the selection is built.
        QFETCH(int, dimension);
        QFETCH(bool, withSegments);
        QFETCH(QStringList, keys);
        CompareSelection s{AnalyticsCompareDimension(dimension), QStringLiteral("paywall_test"), std::nullopt, std::nullopt};
        if (withSegments) {
            s.a = QStringLiteral("us");
            s.b = QStringLiteral("de");
        }
        const Query q = s.queryItems();
        QCOMPARE(q.keys(), keys);
        QCOMPARE(q.value(QStringLiteral("dimension")), rawValue(s.dimension));
    }

    void emptyMessages()
    {
        // The message uses words for the dimension, "app version" here, while variants have a
        // message of their own about experiments.
        QCOMPARE(CompareModel::emptyMessage(AnalyticsCompareDimension::version), QStringLiteral("This period has fewer than two app version values to compare."));
        QCOMPARE(CompareModel::emptyMessage(AnalyticsCompareDimension::platform), QStringLiteral("This period has fewer than two platform values to compare."));
        QVERIFY(CompareModel::emptyMessage(AnalyticsCompareDimension::variant).startsWith(QStringLiteral("No experiment with two arms")));
    }

    void rowsPairByPositionAndFlowDropsUnseenStages()
    {
        AnalyticsCompareReport r;
        // This side has six steps and the other five, so the last one has no partner. The stages
        // are marked absent in a way that gives each filtering rule one case.
        const char *stepsA = R"([{"id": "i", "kind": "install"}, {"id": "s", "kind": "start", "present": false}, {"id": "pw", "kind": "paywall", "present": false},
                                 {"id": "c", "kind": "complete", "present": false}, {"id": "x", "kind": "step"}, {"id": "extra"}])";
        const char *stepsB = R"([{"id": "i", "kind": "install"}, {"id": "s", "kind": "start", "present": false}, {"id": "pw", "kind": "paywall", "present": false},
                                 {"id": "c", "kind": "complete", "present": false}, {"id": "x", "kind": "step", "present": false}])";
        r.a = segment(100, 100, 100, stepsA);
        r.b = segment(100, 100, 100, stepsB);
        // Rows pair up by position and stop at the shorter list: six steps against five give five
        // rows, and "extra" is dropped.
        QCOMPARE(CompareModel::rows(r).size(), 5);
        // The report is captured by reference, so calling this again after r.b is replaced works
        // on the new segment.
        auto flowIds = [&] {
            QStringList ids;
            for (const CompareRow &row : CompareModel::flowRows(r))
                ids.append(row.a.step.id);
            return ids;
        };
        // "s" and "pw" are absent on both sides and go. "c" is absent on both sides too but stays,
        // being the complete stage, and "x" stays because one side has it.
        QCOMPARE(flowIds(), (QStringList{"i", "c", "x"}));
        r.b = segment(100, 0, 100, stepsB);  // B has no trial-eligible installs: the paywall stays
        // Only the paywall comes back. The start stage is still dropped, so missing trial
        // eligibility does not bring back every absent stage.
        QCOMPARE(flowIds(), (QStringList{"i", "pw", "c", "x"}));
    }

    void rateAndDirection_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<QString>("verdict");  // of the "complete" test, empty for none
        // No value means that there is nothing to compare, which is different from "same".
        QTest::addColumn<std::optional<CompareModel::Direction>>("direction");
        QTest::addColumn<QString>("difference");
        using D = CompareModel::Direction;
        // The install stage is where both sides begin, so it has neither a direction nor a
        // difference, even with a rate of 0.3 on the wire.
        QTest::newRow("install") << QByteArray(R"({"id": "i", "kind": "install", "rate": 0.3})") << QByteArray(R"({"id": "i", "kind": "install"})") << ""
                                 << std::optional<D>() << "";
        // A's high and B's low are both 0.20. Intervals that touch count as overlapping, so the
        // direction is "same", while the difference still shows: 0.25 - 0.15 is +10 points.
        QTest::newRow("touching intervals") << QByteArray(R"({"id": "s", "kind": "start", "rate": 0.15, "interval": {"low": 0.10, "high": 0.20}})")
                                            << QByteArray(R"({"id": "s", "kind": "start", "rate": 0.25, "interval": {"low": 0.20, "high": 0.30}})") << ""
                                            << std::optional<D>(D::same) << "+10";
        // Here A ends at 0.19, just below B's 0.20. The rates lie outside their own intervals on
        // purpose of the case: only the intervals set the direction, and the rates only set the
        // +2.5.
        QTest::newRow("separate intervals") << QByteArray(R"({"id": "s", "kind": "start", "rate": 0.40, "interval": {"low": 0.10, "high": 0.19}})")
                                            << QByteArray(R"({"id": "s", "kind": "start", "rate": 0.425, "interval": {"low": 0.20, "high": 0.30}})") << ""
                                            << std::optional<D>(D::better) << "+2.5";
        // B's high of 0.27 is below A's low of 0.28. A negative difference is written with the
        // typographic minus U+2212, not with a hyphen.
        QTest::newRow("B lower") << QByteArray(R"({"id": "s", "kind": "step", "rate": 0.30, "interval": {"low": 0.28, "high": 0.32}})")
                                 << QByteArray(R"({"id": "s", "kind": "step", "rate": 0.25, "interval": {"low": 0.2, "high": 0.27}})") << ""
                                 << std::optional<D>(D::worse) << "\u22125";
        // The intervals alone would say "better", since 0.19 is below 0.2, but the test of the
        // same metric says "worse" and decides. Equal rates give a bare "0" without a sign.
        QTest::newRow("verdict wins over intervals") << QByteArray(R"({"id": "c", "kind": "complete", "rate": 0.5, "interval": {"low": 0.1, "high": 0.19}})")
                                                     << QByteArray(R"({"id": "c", "kind": "complete", "rate": 0.5, "interval": {"low": 0.2, "high": 0.3}})")
                                                     << "worse" << std::optional<D>(D::worse) << "0";
        // A gap of 40 points is still "same" while the test lacks data. The difference is shown
        // all the same.
        QTest::newRow("not enough data is same") << QByteArray(R"({"id": "c", "kind": "complete", "rate": 0.5})")
                                                 << QByteArray(R"({"id": "c", "kind": "complete", "rate": 0.9})") << "not_enough_data"
                                                 << std::optional<D>(D::same) << "+40";
        // The intervals are far apart, yet an optional step is not judged. It is enough that one
        // side marks it optional.
        QTest::newRow("optional") << QByteArray(R"({"id": "o", "optional": true, "rate": 0.1, "interval": {"low": 0, "high": 0.1}})")
                                  << QByteArray(R"({"id": "o", "rate": 0.9, "interval": {"low": 0.8, "high": 1}})") << "" << std::optional<D>(D::same) << "+80";
        // Both sides have a rate, but the step is absent in A, so there is neither a direction nor
        // a difference.
        QTest::newRow("missing step") << QByteArray(R"({"id": "m", "present": false, "rate": 0.1})") << QByteArray(R"({"id": "m", "rate": 0.9})") << ""
                                      << std::optional<D>() << "";
    }
    void rateAndDirection()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(QString, verdict);
        QFETCH(std::optional<CompareModel::Direction>, direction);
        QFETCH(QString, difference);
        const CompareCell ca = cell(a.constData());
        const CompareCell cb = cell(b.constData());
        QList<AnalyticsCompareTest> tests;
        // The trial test comes first and says "better", so a lookup that took the first test
        // instead of the one for the stage's metric would fail the "worse" row.
        if (!verdict.isEmpty())
            tests = {test("trial", "better"), test("complete", verdict.toUtf8().constData())};
        const auto dir = CompareModel::direction(ca, cb, tests);
        QCOMPARE(dir, direction);
        // A missing text is read as an empty string, which is how the table writes "no
        // difference".
        QCOMPARE(CompareModel::differenceText(ca, cb, dir).value_or(QString()), difference);
        // The install rate is 1 by definition, whatever the wire says: the install row sends 0.3.
        if (ca.step.kind == AnalyticsStageKind::install)
            QCOMPARE(CompareModel::rate(ca), 1.0);
    }

    void rateNeedsEligibleInstalls()
    {
        // A trial rate of 0.2 counts for nothing when no install is eligible for the trial metric,
        // even though the other two metrics have 100 each.
        QVERIFY(!CompareModel::rate(cell(R"({"id": "t", "kind": "trial", "rate": 0.2})", 100, 0, 100)));
        // The reverse case: only the trial metric has eligible installs, and that is enough for a
        // trial stage.
        QCOMPARE(CompareModel::rate(cell(R"({"id": "t", "kind": "trial", "rate": 0.2})", 0, 100, 0)), 0.2);
        // The install side counts with its own rate in the points difference.
        QVERIFY(!CompareModel::pointsDifference(cell(R"({"id": "i", "kind": "install"})"), cell(R"({"id": "i", "kind": "install", "rate": 1})")));
        // rate() would give 1 for both sides and so no gap. The difference takes the wire rates
        // instead, (1 - 0.5) * 100 = 50, and needs no eligible installs for that.
        QCOMPARE(*CompareModel::pointsDifference(cell(R"({"id": "i", "kind": "install", "rate": 0.5})", 0, 0, 0),
                                                 cell(R"({"id": "i", "kind": "install", "rate": 1})", 0, 0, 0)),
                 50.0);
        // A step absent on one side gives no difference, although both sides send a rate.
        QVERIFY(!CompareModel::pointsDifference(cell(R"({"id": "m", "present": false, "rate": 0.2})"), cell(R"({"id": "m", "rate": 0.3})")));
    }

    void plotRatesInterpolateOptionalStages()
    {
        const QList<CompareCell> cells = {cell(R"({"id": "i", "kind": "install"})"), cell(R"({"id": "o", "optional": true, "rate": 0.9})"),
                                          cell(R"({"id": "s", "rate": 0.5})"), cell(R"({"id": "m", "present": false})")};
        // The optional stage's own 0.9 is ignored and it is drawn halfway between its neighbours,
        // (1.0 + 0.5) / 2 = 0.75. The absent stage keeps its place as an empty entry, so the
        // positions still match the cells.
        QCOMPARE(CompareModel::plotRates(cells), (QList<std::optional<double>>{1.0, 0.75, 0.5, std::nullopt}));
        // An optional stage with no neighbours has nothing to be placed between and gets no rate.
        QCOMPARE(CompareModel::plotRates({cell(R"({"id": "o", "optional": true})")}), (QList<std::optional<double>>{std::nullopt}));
    }

    void segmentValuesOfDimension()
    {
        AnalyticsFilterOptions o;
        o.versions = {{"2.0", 10, 10}};
        // The experiment asked for comes second, and its two arms differ in number from the one of
        // "other", so the sizes below show which experiment was found.
        o.experiments = {{"other", {{"x", 1, 1}}}, {"paywall", {{"a", 5, 5}, {"b", 6, 6}}}};
        QCOMPARE(CompareModel::segmentValues(o, {AnalyticsCompareDimension::version, {}, {}, {}}).size(), 1);
        QCOMPARE(CompareModel::segmentValues(o, {AnalyticsCompareDimension::variant, QStringLiteral("paywall"), {}, {}}).size(), 2);
        // Without a chosen experiment, or with one the options no longer list, there are no arms
        // to offer. Neither case falls back to another experiment.
        QVERIFY(CompareModel::segmentValues(o, {AnalyticsCompareDimension::variant, {}, {}, {}}).isEmpty());
        QVERIFY(CompareModel::segmentValues(o, {AnalyticsCompareDimension::variant, QStringLiteral("gone"), {}, {}}).isEmpty());
    }

    void verdictTexts_data()
    {
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("metric");
        // These columns are qint64, so the rows have to write LL literals: QTest checks the type
        // of each value against its column.
        QTest::addColumn<qint64>("window");
        QTest::addColumn<qint64>("eligibleA");
        QTest::addColumn<qint64>("eligibleB");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::newRow("better") << "better" << "complete" << 7LL << 900LL << 900LL << "Better" << "very unlikely to be chance";
        QTest::newRow("inconclusive") << "inconclusive" << "trial" << 7LL << 900LL << 900LL << "Inconclusive" << "not enough evidence yet";
        // The side with fewer installs counts: 500 - 320 = 180 are still needed.
        QTest::newRow("180 more") << "not_enough_data" << "trial" << 7LL << 320LL << 480LL << "Not enough data yet" << "needs 180 more installs 7+ days old";
        // B already has its 500 and A lacks one. Both nouns go singular here, "install" and "day",
        // each by its own number.
        QTest::newRow("1 more") << "not_enough_data" << "trial" << 1LL << 499LL << 500LL << "Not enough data yet" << "needs 1 more install 1+ day old";
        // For paid the minimum is 5,000, so A lacks 5000 - 10 = 4,990, written with a thousands
        // separator.
        QTest::newRow("grouped") << "not_enough_data" << "paid" << 14LL << 10LL << 5000LL << "Not enough data yet" << "needs 4,990 more installs 14+ days old";
        // With no eligible install on either side the text names B, "2.1". Telling how many are
        // missing is left for segments that have at least one.
        QTest::newRow("both new names B") << "not_enough_data" << "paid" << 14LL << 0LL << 0LL << "Not enough data yet" << "2.1 is too new: no install 14+ days old yet";
        // Only A is at zero, so A is named and not B, although B's 9 are far below the minimum
        // too.
        QTest::newRow("A new") << "not_enough_data" << "paid" << 14LL << 0LL << 9LL << "Not enough data yet" << "2.0 is too new: no install 14+ days old yet";
        // Both sides are past the minimum of 500, so installs are not what is missing. The text
        // points to the metric's conversions instead.
        QTest::newRow("few conversions") << "not_enough_data" << "complete" << 1LL << 1500LL << 1500LL << "Not enough data yet" << "too few installs completed onboarding";
    }
    void verdictTexts()
    {
        QFETCH(QString, verdict);
        QFETCH(QString, metric);
        QFETCH(qint64, window);
        QFETCH(qint64, eligibleA);
        QFETCH(qint64, eligibleB);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        const auto t = test(metric.toUtf8().constData(), verdict.toUtf8().constData(), window, eligibleA, eligibleB);
        // The comparison yields 0 or 1, so the minimum passed in is 5000 for paid and 5000 - 4500
        // = 500 for the other metrics. The row texts depend on these two numbers.
        QCOMPARE(CompareModel::verdictText(t, 5000 - 4500 * (metric != QLatin1String("paid")), QStringLiteral("2.0"), QStringLiteral("2.1")),
                 std::pair(title, detail));
    }

    // ---- the flow model ----
    void visibleStepsKeepTrailingUnreached()
    {
        const auto steps = funnelSteps(R"([{"id": "A"}, {"id": "B", "present": false}, {"id": "C"}, {"id": "D", "present": false}, {"id": "E", "present": false}])");
        // Without the flag only present steps remain.
        QCOMPARE(idsOf(FunnelFlowModel::visibleSteps(steps, false)), (QStringList{"A", "C"}));
        // With the flag, absent steps after the last present one come back, here D and E. B stays
        // hidden, because C after it was seen.
        QCOMPARE(idsOf(FunnelFlowModel::visibleSteps(steps, true)), (QStringList{"A", "C", "D", "E"}));
        const auto none = funnelSteps(R"([{"id": "A", "present": false}, {"id": "B", "present": false}])");
        // When no step is present, all of them count as trailing and all are shown.
        QCOMPARE(idsOf(FunnelFlowModel::visibleSteps(none, true)), (QStringList{"A", "B"}));
        QVERIFY(FunnelFlowModel::visibleSteps({}, true).isEmpty());
    }

    void biggestDropSlowestAndHints()
    {
        // Each step is here for one rule: "b" ties with the biggest drop but is optional, "c" and
        // "d" sit at and just below a quarter of that drop, the paywall has the largest number of
        // all, and "t2" follows a stage of its own kind.
        const auto steps = funnelSteps(R"([
          {"id": "i", "kind": "install", "from_start": 1},
          {"id": "a", "key": "sign_up", "previous": "i", "from_previous": 0.62, "drop_off": 380, "median_seconds": 125, "from_start": 0.62},
          {"id": "b", "key": "pick", "previous": "a", "drop_off": 380, "median_seconds": 500, "optional": true},
          {"id": "c", "key": "intro", "kind": "start", "previous": "a", "drop_off": 95, "median_seconds": 900},
          {"id": "d", "key": "profile", "previous": "c", "drop_off": 94.99, "from_start": 0.005},
          {"id": "pw", "kind": "paywall", "previous": "d", "drop_off": 9000, "from_start": 1.4},
          {"id": "t", "kind": "trial", "previous": "pw", "from_previous": 0.3},
          {"id": "t2", "kind": "trial", "previous": "t", "from_previous": 0.9},
          {"id": "p", "kind": "paid", "previous": "t", "from_previous": 0.456}])");
        const auto drop = FunnelFlowModel::biggestDropStep(steps);
        QCOMPARE(drop->id, QStringLiteral("a"));  // the optional step and the paywall never count
        QCOMPARE(FunnelFlowModel::slowestStep(steps)->id, QStringLiteral("b"));  // an optional step is still a step; "c" is a start stage
        const auto h = FunnelFlowModel::hints(steps, drop);
        // The name is made from the key, as the step has no label: "sign_up" reads "Sign up". The
        // loss is what from_previous leaves over, 1 - 0.62 = 38%.
        QCOMPARE(h.biggestDrop, QStringLiteral("Sign up \u00b7 \u221238%"));
        // "t2" is a trial that follows a trial and gives no entry, so only steps from one kind of
        // stage to the next are listed.
        QCOMPARE(h.transitionOrder, (QStringList{"Paywall \u2192 trial", "Trial \u2192 paid"}));
        QCOMPARE(h.transitions.value(QStringLiteral("Trial \u2192 paid")), QStringLiteral("46%"));
        QCOMPARE(FunnelFlowModel::leakIndex(steps, drop), 1);
        const auto tones = FunnelFlowModel::tones(steps, drop);
        // A loss tone is the step's drop divided by the biggest one, 380 / 380 = 1.
        QCOMPARE(tones[1], FunnelStageTone::loss(1));
        QCOMPARE(tones[2], FunnelStageTone::neutral());  // optional
        // 95 / 380 is exactly 0.25, and the boundary itself still counts as a loss.
        QCOMPARE(tones[3], FunnelStageTone::loss(0.25));
        QCOMPARE(tones[4], FunnelStageTone::neutral());  // 0.2499...
        // The paywall gets the money tone whatever its drop, so its 9000 does not set the scale
        // for the others either.
        QCOMPARE(tones[5], FunnelStageTone::money());
        const auto shares = FunnelFlowModel::shares(steps);
        // "c" sends no from_start and takes the floor of 0.018, so the optional step lands at
        // 0.319.
        QCOMPARE(shares[2], (0.62 + 0.018) / 2);  // the optional step sits between its neighbours
        // 0.005 is raised to the floor of 0.018, and the 1.4 of the next stage is cut to 1, which
        // keeps the shares within those limits.
        QCOMPARE(shares[4], 0.018);
        QCOMPARE(shares[5], 1.0);
    }

    void flowModelEdges()
    {
        // An empty funnel gives empty results throughout and no step or index.
        QVERIFY(!FunnelFlowModel::biggestDropStep({}));
        QVERIFY(FunnelFlowModel::hints({}, std::nullopt).isEmpty());
        QVERIFY(FunnelFlowModel::shares({}).isEmpty());
        QVERIFY(!FunnelFlowModel::leakIndex({}, std::nullopt));
        // Equal drops: the first is the leak; a drop without fromPrevious gives no hint.
        const auto steps = funnelSteps(R"([{"id": "a", "drop_off": 10}, {"id": "b", "drop_off": 10}, {"id": "o", "optional": true}, {"id": "o2", "optional": true}])");
        const auto drop = FunnelFlowModel::biggestDropStep(steps);
        QCOMPARE(drop->id, QStringLiteral("a"));
        // There is a biggest drop, but its percentage comes from from_previous. Without that, the
        // hint is left out and not shown as zero.
        QVERIFY(!FunnelFlowModel::hints(steps, drop).biggestDrop);
        // The optional steps at the end have no neighbour after them and take the share of the
        // stage before.
        QCOMPARE(FunnelFlowModel::shares(steps), (QList<double>{0.018, 0.018, 0.018, 0.018}));
        // With no other stage to go by, an optional step fills the full share.
        QCOMPARE(FunnelFlowModel::shares(funnelSteps(R"([{"id": "o", "optional": true}])")), QList<double>{1.0});
        // The complete stage is "Onboarding" in transitions only.
        const auto withComplete = funnelSteps(R"([{"id": "c", "kind": "complete", "label": "Done"}, {"id": "t", "kind": "trial", "previous": "c", "from_previous": 0.0005}])");
        QCOMPARE(FunnelFlowModel::hints(withComplete, std::nullopt).transitionOrder, QStringList{"Onboarding \u2192 trial"});
        // 0.0005 is 0.05%, which is not shown as "0%" but as below the smallest figure.
        QCOMPARE(FunnelFlowModel::hints(withComplete, std::nullopt).transitions.first(), QStringLiteral("<0.1%"));
        // Outside the transitions the stage keeps its own label.
        QCOMPARE(FunnelFlowModel::stageName(withComplete[0]), QStringLiteral("Done"));
    }

    void stageRows()
    {
        using Row = FunnelFlowModel::StageRow;
        // The count rounds half up, 1234.5 to 1,235. These two rows appear even without data, with
        // "-" for the missing share, while the other rows are left out.
        QCOMPARE(FunnelFlowModel::stageRows(funnelStep(R"({"id": "s", "count": 1234.5})")),
                 (QList<Row>{{"Installs", "1,235"}, {"Of all installs", "-"}}));
        // An optional step words its from_previous row as having seen it. The drop of 2.5 rounds
        // to 3, and 3700 seconds are 1h 1m 40s, of which the seconds are cut.
        QCOMPARE(FunnelFlowModel::stageRows(funnelStep(R"({"id": "s", "optional": true, "count": 2, "from_start": 0.05, "from_previous": 0.42, "drop_off": 2.5, "median_seconds": 3700})")),
                 (QList<Row>{{"Installs", "2"}, {"Of all installs", "5%"}, {"Saw it, of the stage before", "42%"}, {"Lost here", "3"}, {"Median time", "1h 1m"}}));
    }

    // ---- headline, installs panel, completion chart ----
    void completionSeriesAndDays()
    {
        const auto r = funnelsLogicFromWire<AnalyticsFunnelReport>(R"({"filters": {"from": "a", "to": "b"}, "daily": [
            {"date": "2024-03-01", "installs": 19, "completed": 5, "completion_rate": 0.26},
            {"date": "2024-03-02", "installs": 20, "completed": 5, "completion_rate": 0.25},
            {"date": "2024-03-03", "installs": 40, "completed": 5},
            {"date": "2024-03-04", "installs": 40, "completed": 5, "completion_rate": 0.5},
            {"date": "2024-03-05", "installs": 40, "completed": 5, "completion_rate": 0.5}]})");
        // The day named is itself left out, so four of the five days remain.
        const auto before = funnelDaysBefore(r.daily, QStringLiteral("2024-03-05"));
        QCOMPARE(before.size(), 4);
        // A day needs 20 installs for its rate to count: 19 gives a gap despite its 0.26, and 20
        // is enough. The third day sends no rate. Gaps stay in the list, so each position still
        // stands for its day.
        QCOMPARE(completionRateSeries(before), (QList<std::optional<double>>{std::nullopt, 0.25, std::nullopt, 0.5}));
        QVERIFY(completionRateSeries({}).isEmpty());
    }

    void storeLines_data()
    {
        // Members without the outer braces; they replace the members of the same name in the base
        // answer, which has a cohort of 850.
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNote");
        QTest::addColumn<QString>("hintEnd");
        // No daily list is given, so the cohort stands for the installs: 850 / 1000 = 85%.
        QTest::newRow("share") << QByteArray(R"("store_downloads": 1000)") << "85% of 1,000 App Store downloads" << true
                               << "first-time downloads App Store reported for the same days.";
        // More installs than downloads would read as 125%, so the text explains the excess instead
        // of showing a share.
        QTest::newRow("reinstalls") << QByteArray(R"("store_downloads": 1000, "cohort": {"count": 1250})") << "Above 1,000 store downloads: reinstalls count"
                                    << true << "same days.";
        // Under a version filter only the downloads are shown, with no share, though the cohort is
        // the same 850.
        QTest::newRow("version filter") << QByteArray(R"("store_downloads": 1000, "filters": {"from": "2024-03-05", "to": "2024-04-02", "version": "2"})")
                                        << "1,000 App Store downloads" << true << "same days.";
        // A country filter keeps the share, and the hint then says that the downloads are of this
        // country.
        QTest::newRow("country filter") << QByteArray(R"("store_downloads": 1000, "filters": {"from": "2024-03-05", "to": "2024-04-02", "country": "de"})")
                                        << "85% of 1,000 App Store downloads" << true << "same days in this country.";
        // The store has reported the period's days up to the 31st: the installs set beside its
        // downloads are those of the same days (500 of the daily 850), whatever the cohort holds.
        const QByteArray daily = R"("daily": [{"date": "2024-03-04", "installs": 90, "completed": 0}, {"date": "2024-03-30", "installs": 200, "completed": 0},
            {"date": "2024-03-31", "installs": 300, "completed": 0}, {"date": "2024-04-01", "installs": 200, "completed": 0},
            {"date": "2024-04-02", "installs": 150, "completed": 0}])";
        // 200 + 300 = 500 installs up to the 31st against 1000 downloads. March 4 lies before the
        // period starts, so its 90 are not counted.
        QTest::newRow("store behind the period") << QByteArray(R"("store_downloads": 1000, "store_downloads_through": "2024-03-31", )" + daily)
                                                 << "50% of 1,000 App Store downloads" << true << "same days.";
        // The store covers the whole period, and the days within it add up to the cohort: 200 +
        // 300 + 200 + 150 = 850.
        QTest::newRow("store through the period") << QByteArray(R"("store_downloads": 1000, "store_downloads_through": "2024-04-02", )" + daily)
                                                  << "85% of 1,000 App Store downloads" << true << "same days.";
        // Collection began on the 31st, or stopped after the 30th: the installs of the days the
        // downloads are of, as the span they name.
        QTest::newRow("collection began late") << QByteArray(R"("store_downloads": 1000, "store_downloads_from": "2024-03-31", "store_downloads_through": "2024-04-02", )" + daily)
                                               << "65% of 1,000 App Store downloads" << true << "same days.";
        // Only March 30 falls within the span, so 200 of 1000 remain.
        QTest::newRow("collection stopped") << QByteArray(R"("store_downloads": 1000, "store_downloads_from": "2024-03-05", "store_downloads_through": "2024-03-30", )" + daily)
                                            << "20% of 1,000 App Store downloads" << true << "same days.";
        // Both ends of the span count: 200 on the 30th and 300 on the 31st.
        QTest::newRow("a span inside the period") << QByteArray(R"("store_downloads": 1000, "store_downloads_from": "2024-03-30", "store_downloads_through": "2024-03-31", )" + daily)
                                                  << "50% of 1,000 App Store downloads" << true << "same days.";
        // The excess is judged on the same days as the share: 500 installs against 400 downloads.
        QTest::newRow("store behind, reinstalls") << QByteArray(R"("store_downloads": 400, "store_downloads_through": "2024-03-31", )" + daily)
                                                  << "Above 400 store downloads: reinstalls count" << true << "same days.";
        // Zero is a real figure and is shown as a note, but without a share, since there is
        // nothing to divide by.
        QTest::newRow("zero") << QByteArray(R"("store_downloads": 0)") << "0 App Store downloads" << true << "same days.";
        // With no figure at all the line is just the store's name, and is not a note.
        QTest::newRow("absent") << QByteArray(R"("store_downloads": null)") << "App Store" << false << "same days.";
        QTest::newRow("google play") << QByteArray(R"("store": "google_play")") << "Google Play" << false
                                     << "user installs Google Play reported for the same days.";
    }
    void storeLines()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, text);
        QFETCH(bool, isNote);
        QFETCH(QString, hintEnd);
        // Overrides replace whole members, not parts of them, which is why the rows that set
        // filters repeat both dates.
        QJsonObject answer = json::parse(R"({"cohort": {"count": 850}, "filters": {"from": "2024-03-05", "to": "2024-04-02"}})").toObject();
        const QJsonObject overrides = json::parse("{" + extra + "}").toObject();
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            answer.insert(it.key(), it.value());
        // The merged answer is turned back into text so that it passes through the same decoding
        // as the other fixtures.
        const auto r = funnelsLogicFromWire<AnalyticsFunnelReport>(json::serialize(answer));
        QCOMPARE(FunnelInstallsFigures::storeNote(r), (FunnelInstallsFigures::StoreLine{text, isNote}));
        const QString hint = FunnelInstallsFigures::installsHint(r);
        // The period in the hint comes from the filters, so it is the same for every row, also
        // where the store covers fewer days.
        QVERIFY2(hint.startsWith(QStringLiteral("First tracked opens, Mar 5 - Apr 2, 2024. Store downloads are the ")), qPrintable(hint));
        QVERIFY2(hint.endsWith(hintEnd), qPrintable(hint));
    }

    void completionPointsAndRuns()
    {
        const auto r = funnelsLogicFromWire<AnalyticsFunnelReport>(R"({"filters": {"from": "a", "to": "b"}, "daily": [
            {"date": "2024-03-01", "installs": 20, "completed": 0, "completion_rate": 0.4236},
            {"date": "2024-03-02", "installs": 20, "completed": 0, "completion_rate": 0.42345},
            {"date": "2024-03-03T00:00:00Z", "installs": 20, "completed": 0, "completion_rate": 1},
            {"date": "2024-03-04", "installs": 19.99, "completed": 0, "completion_rate": 0.5},
            {"date": "not a day", "installs": 50, "completed": 0, "completion_rate": 0.5},
            {"date": "2024-03-05", "installs": 50, "completed": 0, "completion_rate": 0.0005},
            {"date": "2024-03-06", "installs": 50, "completed": 0},
            {"date": "2024-03-07", "installs": 50, "completed": 0, "completion_rate": 0.3},
            {"date": "2024-03-08", "installs": 50, "completed": 0, "completion_rate": 0.3}]})");
        using namespace FunnelCompletionFigures;
        // The last day is passed as today. Its figures are still incomplete, so it keeps its point
        // but gets no value.
        const QList<Point> pts = points(r.daily, QStringLiteral("2024-03-08"));
        QCOMPARE(pts.size(), 8);  // the unparsable day is gone
        QList<std::optional<double>> values;
        for (const Point &p : pts)
            values.append(p.value);
        // Percent with one decimal: 0.42345 gives 42.3 and 0.0005 gives 0.1. The day with 19.99
        // installs misses the minimum of 20, the sixth sends no rate, and the last is today.
        QCOMPARE(values, (QList<std::optional<double>>{42.4, 42.3, 100.0, std::nullopt, 0.1, std::nullopt, 30.0, std::nullopt}));
        const auto rs = runs(pts);
        // A point without a value ends a run, so the line breaks there: days 1 to 3, day 5 and day
        // 7.
        QCOMPARE(rs.size(), 3);
        QCOMPARE(rs[0].size(), 3);
        QCOMPARE(rs[2].size(), 1);  // a lone day
        QVERIFY(runs(points(r.daily, QString())).isEmpty());  // an empty today leaves every day out
        // A day without a value can still be the nearest point; index 3 is the day with too few
        // installs.
        QCOMPARE(*nearestPoint(pts, QDate(2024, 3, 4)), 3);
        // The index counts within the list passed in, here one of two points, and not within the
        // full list.
        QCOMPARE(*nearestPoint({pts[0], pts[2]}, QDate(2024, 3, 2)), 0);  // a tie goes to the earlier
        QVERIFY(!nearestPoint({}, QDate(2024, 3, 2)));
        // By absolute time: past noon the next day is nearer.
        QCOMPARE(*nearestPoint(pts, QDateTime(QDate(2024, 3, 1), QTime(11, 59), QTimeZone::utc())), 0);
        QCOMPARE(*nearestPoint(pts, QDateTime(QDate(2024, 3, 1), QTime(12, 1), QTimeZone::utc())), 1);
        // The following midnight would be nearer but has no point, so the last point is taken.
        QCOMPARE(*nearestPoint(pts, QDateTime(QDate(2024, 3, 8), QTime(23, 0), QTimeZone::utc())), 7);
    }

    void markerTexts()
    {
        const auto r = funnelsLogicFromWire<AnalyticsFunnelReport>(R"({"filters": {"from": "a", "to": "b"}, "markers": [
            {"date": "2024-03-05", "kind": "version", "label": "2.1", "fields": []},
            {"date": "2024-03-09", "kind": "listing", "label": "Screenshots", "fields": ["screenshots"]},
            {"date": "2024-03-05", "kind": "price", "label": "Title", "fields": ["title"]}]})");
        using namespace FunnelCompletionFigures;
        const auto notes = markerNotes(r.markers);
        // Three markers give two notes: the two of March 5 share one, although another day stands
        // between them in the list.
        QCOMPARE(notes.size(), 2);
        // Markers of one day are joined in list order. The "price" marker is worded as a listing
        // change too.
        QCOMPARE(notes[0], std::pair(QStringLiteral("2024-03-05"), QStringLiteral("Version 2.1 released \u00b7 Listing changed: Title")));
        // The list, unlike the notes, keeps each marker apart and in the order received, so March
        // 5 appears twice.
        QCOMPARE(markerList(r.markers), QStringLiteral("2.1 (Mar 5), Screenshots (Mar 9), Title (Mar 5)"));
    }
};

// Supplies a main() that runs the private slots as tests; a slot ending in _data only fills the
// table for the test of that name. The class is declared in a .cpp file, so the moc output has to
// be included after it.
QTEST_MAIN(TestFunnelsLogic)
#include "tst_funnels_logic.moc"
