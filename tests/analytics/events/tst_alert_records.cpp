// Alert rules, thresholds and bodies as the server sends and receives them: the lenient kind,
// the threshold defaults and ranges, the labels, the body that always carries its threshold.
#include "analytics/data/AnalyticsService.h"
#include "analytics/setup/AnalyticsAlertModels.h"

#include <QTest>

namespace {
// Literal JSON answers go through AnalyticsService::decodeAnalytics, and the tests compare the
// alert records that come out, or the failure, with hand-written expectations. Other tests turn
// records back into JSON under the wire or plain key style and compare the text or decode it
// again. This helper serves the answers that must decode; alertsFailOnWire makes the same call for
// those that must not. No state is shared beyond the constant kAlertsWire, so the tests can run in
// any order.
template <class T>
T alertsFromWire(const char *text)
{
    return AnalyticsService::decodeAnalytics<T>(QByteArray(text));
}
// True only when decoding throws APIError. Another exception type is not caught here and would
// escape the test, so the rejected cases pin the error type as well.
template <class T>
bool alertsFailOnWire(const char *text)
{
    try {
        AnalyticsService::decodeAnalytics<T>(QByteArray(text));
    } catch (const APIError &) {
        return true;
    }
    return false;
}
// Shared by the reading and round trip tests. The second rule has a null threshold and no
// last_fired_at, so both ways of being absent are covered, and drop has a middle entry so that its
// range differs from its list.
constexpr const char *kAlertsWire = R"({
  "alerts": [
    {"id": 7, "event": "purchase", "kind": "drop", "threshold_percent": 40, "min_daily": 20, "enabled": true, "state": "firing",
     "last_fired_at": "2024-03-09T06:00:00Z"},
    {"id": 8, "event": "purchase", "kind": "stopped", "threshold_percent": null, "min_daily": 5, "enabled": false, "state": "ok"}
  ],
  "thresholds": {"drop": [10, 25, 100], "spike": [20, 500]}
})";
} // namespace

// Qt Test runs each function with a _data partner once per row, and QFETCH reads the columns by
// name, so column names and types must agree between the two.
class TestAlertRecords : public QObject {
    Q_OBJECT
private slots:
    void alertsAnswerReadsRulesAndThresholds()
    {
        const auto r = alertsFromWire<AnalyticsAlertsResponse>(kAlertsWire);
        QCOMPARE(r.alerts.size(), 2);
        QCOMPARE(r.alerts[0], (AnalyticsAlertRule{7, "purchase", AnalyticsAlertKind::drop, 40, 20, true, "firing", QStringLiteral("2024-03-09T06:00:00Z")}));
        QCOMPARE(r.alerts[1], (AnalyticsAlertRule{8, "purchase", AnalyticsAlertKind::stopped, std::nullopt, 5, false, "ok", std::nullopt}));
        QVERIFY(r.alerts[0].isFiring());
        QCOMPARE(r.thresholds.drop, (QList<qint64>{10, 25, 100}));
        // The range is taken from the ends of the list: 10, 25, 100 gives 10 to 100, and the 25
        // plays no part.
        QCOMPARE(r.thresholds.range(AnalyticsAlertKind::drop), (AnalyticsPercentRange{10, 100}));
        QCOMPARE(r.thresholds.range(AnalyticsAlertKind::spike), (AnalyticsPercentRange{20, 500}));
        // A stopped rule has no percentage to choose, so it has no range at all.
        QVERIFY(!r.thresholds.range(AnalyticsAlertKind::stopped));
    }

    void kindReadsLeniently_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<int>("expected");  // -1: the answer fails
        QTest::newRow("drop") << QByteArray("\"drop\"") << int(AnalyticsAlertKind::drop);
        QTest::newRow("spike") << QByteArray("\"spike\"") << int(AnalyticsAlertKind::spike);
        QTest::newRow("stopped") << QByteArray("\"stopped\"") << int(AnalyticsAlertKind::stopped);
        // Matching is case-sensitive, so "Drop" is as unknown as "anomaly" and reads as stopped,
        // not as drop.
        QTest::newRow("misspelt") << QByteArray("\"Drop\"") << int(AnalyticsAlertKind::stopped);
        QTest::newRow("newer kind") << QByteArray("\"anomaly\"") << int(AnalyticsAlertKind::stopped);
        // Leniency covers unknown strings only. A value that is not a string, null included, fails
        // the whole answer.
        QTest::newRow("a number") << QByteArray("3") << -1;
        QTest::newRow("null") << QByteArray("null") << -1;
    }
    void kindReadsLeniently()
    {
        QFETCH(QByteArray, kind);
        QFETCH(int, expected);
        // The other fields are valid, so the kind alone decides the outcome. threshold_percent is
        // left out, which a rule may do.
        const QByteArray text = R"({"alert": {"id": 1, "event": "e", "kind": )" + kind + R"(, "min_daily": 0, "enabled": true, "state": "ok"}})";
        if (expected < 0) {
            QVERIFY(alertsFailOnWire<AnalyticsAlertEnvelope>(text.constData()));
            return;
        }
        QCOMPARE(int(alertsFromWire<AnalyticsAlertEnvelope>(text.constData()).alert.kind), expected);
    }

    // The strict counterpart of the decoder: it returns nothing for the strings that decoding
    // turns into stopped, so a caller can tell an unknown kind from a real one.
    void kindFromRawTakesOnlyTheWireStrings()
    {
        QCOMPARE(analyticsAlertKindFromRaw(QStringLiteral("spike")), AnalyticsAlertKind::spike);
        QVERIFY(!analyticsAlertKindFromRaw(QStringLiteral("anomaly")));
        QVERIFY(!analyticsAlertKindFromRaw(QStringLiteral("Drop")));
        // The order is compared too, so reordering the kinds fails here.
        QCOMPARE(allAnalyticsAlertKinds(), (QList<AnalyticsAlertKind>{AnalyticsAlertKind::drop, AnalyticsAlertKind::spike, AnalyticsAlertKind::stopped}));
    }

    void thresholdsDefaultAndRange_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<qint64>>("drop");
        QTest::addColumn<QList<qint64>>("spike");
        QTest::addColumn<QString>("dropRange");  // "lo-hi" or ""
        // Each list has its own default: 10 to 100 for drop, 10 to 1000 for spike.
        QTest::newRow("no thresholds") << QByteArray("{}") << QList<qint64>{10, 100} << QList<qint64>{10, 1000} << "10-100";
        QTest::newRow("null thresholds") << QByteArray(R"({"thresholds": null})") << QList<qint64>{10, 100} << QList<qint64>{10, 1000} << "10-100";
        // A falling list is kept as sent but yields no range, since its lower end 20 lies above
        // its upper end 5.
        QTest::newRow("drop falling, spike missing") << QByteArray(R"({"thresholds": {"drop": [20, 5]}})") << QList<qint64>{20, 5}
                                                     << QList<qint64>{10, 1000} << "";
        // A single entry is both ends of its range. The null spike list takes its default just as
        // a missing one does.
        QTest::newRow("one entry") << QByteArray(R"({"thresholds": {"drop": [25], "spike": null}})") << QList<qint64>{25} << QList<qint64>{10, 1000}
                                   << "25-25";
        // A list that was sent empty is not replaced by the default, and with no ends it has no
        // range.
        QTest::newRow("empty list stays empty") << QByteArray(R"({"thresholds": {"drop": []}})") << QList<qint64>{} << QList<qint64>{10, 1000} << "";
    }
    void thresholdsDefaultAndRange()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QList<qint64>, drop);
        QFETCH(QList<qint64>, spike);
        QFETCH(QString, dropRange);
        const auto r = alertsFromWire<AnalyticsAlertsResponse>(answer.constData());
        QVERIFY(r.alerts.isEmpty());
        QCOMPARE(r.thresholds.drop, drop);
        QCOMPARE(r.thresholds.spike, spike);
        const auto range = r.thresholds.range(AnalyticsAlertKind::drop);
        // No range becomes a null QString, which Qt compares equal to the empty text in the rows.
        QCOMPARE(range ? QStringLiteral("%1-%2").arg(range->lower).arg(range->upper) : QString(), dropRange);
    }

    void oneMalformedRuleFailsTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::newRow("no min_daily") << QByteArray(R"({"id": 1, "event": "e", "kind": "drop", "enabled": true, "state": "ok"})");
        QTest::newRow("no id") << QByteArray(R"({"event": "e", "kind": "drop", "min_daily": 1, "enabled": true, "state": "ok"})");
        QTest::newRow("no state") << QByteArray(R"({"id": 1, "event": "e", "kind": "drop", "min_daily": 1, "enabled": true})");
        QTest::newRow("enabled as text") << QByteArray(R"({"id": 1, "event": "e", "kind": "drop", "min_daily": 1, "enabled": "yes", "state": "ok"})");
    }
    void oneMalformedRuleFailsTheAnswer()
    {
        QFETCH(QByteArray, rule);
        // A valid rule comes first, so this shows that it is not salvaged when its neighbour is
        // malformed. The temporary QByteArray lives until the full expression ends, which keeps
        // the constData pointer valid during the call.
        QVERIFY(alertsFailOnWire<AnalyticsAlertsResponse>(QByteArray(R"({"alerts": [{"id": 2, "event": "ok", "kind": "spike", "min_daily": 1, "enabled": true, "state": "ok"}, )" + rule + "]}").constData()));
    }

    void labelsOfRules_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("threshold");  // -1: none
        QTest::addColumn<QString>("label");
        QTest::newRow("drop") << int(AnalyticsAlertKind::drop) << qint64(50) << "Drop by 50%";
        // A drop rule without a threshold still gets a percentage in its label, namely 0.
        QTest::newRow("drop without threshold") << int(AnalyticsAlertKind::drop) << qint64(-1) << "Drop by 0%";
        QTest::newRow("spike") << int(AnalyticsAlertKind::spike) << qint64(150) << "Spike by 150%";
        QTest::newRow("stopped ignores threshold") << int(AnalyticsAlertKind::stopped) << qint64(30) << "Stopped arriving";
    }
    void labelsOfRules()
    {
        QFETCH(int, kind);
        QFETCH(qint64, threshold);
        QFETCH(QString, label);
        AnalyticsAlertRule r;
        r.kind = AnalyticsAlertKind(kind);
        // The row's -1 leaves thresholdPercent unset instead of storing a negative percentage.
        if (threshold >= 0)
            r.thresholdPercent = threshold;
        QCOMPARE(r.label(), label);
    }

    void bodyAlwaysCarriesItsThreshold()
    {
        AnyEncodable stopped(AnalyticsEventAlertBody{QStringLiteral("purchase"), AnalyticsAlertKind::stopped, std::nullopt, true});
        QByteArray text;
        stopped.emitTo(json::Keys::wire, text);
        // The exact text pins the key order and the explicit null; a rule, by contrast, leaves its
        // absent optionals out.
        QCOMPARE(text, QByteArray(R"({"event":"purchase","kind":"stopped","threshold_percent":null,"enabled":true})"));
        // Emptied so that the next comparison sees the drop body alone.
        text.clear();
        AnyEncodable drop(AnalyticsEventAlertBody{QStringLiteral("Tapped \"Share\""), AnalyticsAlertKind::drop, 75, false});
        drop.emitTo(json::Keys::wire, text);
        QCOMPARE(text, QByteArray("{\"event\":\"Tapped \\\"Share\\\"\",\"kind\":\"drop\",\"threshold_percent\":75,\"enabled\":false}"));
        // The JSON value form must agree with the emitted text, which is produced by a separate
        // call.
        QCOMPARE(drop.encodeTo(json::Keys::wire).toObject().value(QStringLiteral("threshold_percent")).toInt(), 75);
        // An absent threshold and a threshold of 0 are different bodies.
        QVERIFY((AnalyticsEventAlertBody{"e", AnalyticsAlertKind::drop, std::nullopt, true}) != (AnalyticsEventAlertBody{"e", AnalyticsAlertKind::drop, 0, true}));
    }

    void rulesRoundTripAndHashMemberByMember()
    {
        const auto r = alertsFromWire<AnalyticsAlertsResponse>(kAlertsWire);
        const QByteArray wire = json::encode(r, json::Keys::wire);
        // Absent optionals are left out; the thresholds carry both keys.
        QVERIFY(!wire.contains("\"last_fired_at\":null"));
        QVERIFY(wire.contains(R"("thresholds":{"drop":[10,25,100],"spike":[20,500]})"));
        QCOMPARE(alertsFromWire<AnalyticsAlertsResponse>(wire.constData()), r);
        // The plain style must lose nothing either, so the same answer makes the trip under both
        // key styles.
        QCOMPARE(json::decode<AnalyticsAlertsResponse>(json::encode(r, json::Keys::plain), json::Keys::plain), r);
        QCOMPARE(json::encode(AnalyticsAlertThresholds{}, json::Keys::wire), QByteArray(R"({"drop":[10,100],"spike":[10,1000]})"));
        auto changed = r;
        QCOMPARE(qHash(changed), qHash(r));
        // The field goes from absent to present but holding a null string. Equality and hash must
        // both see that difference, though neither state carries any text.
        changed.alerts[1].lastFiredAt = QString();
        QVERIFY(changed != r);
        QVERIFY(qHash(changed.alerts[1]) != qHash(r.alerts[1]));
    }
};

// Runs without an application object. The class is declared in a .cpp file, so its moc output has
// to be included after it.
QTEST_APPLESS_MAIN(TestAlertRecords)
#include "tst_alert_records.moc"
