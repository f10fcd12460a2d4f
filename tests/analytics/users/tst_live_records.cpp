// The live report as the service sends it: props in both forms (object members in code point
// order, list items in their order), odd props dropped without failing the event, the defaults,
// exact 64-bit ids, the fields whose absence fails the report, and the plain encoding.
#include "analytics/users/LiveRecords.h"

#include <QTest>

#include <algorithm>

#include "platform/OptionalCopies.h"

// GCC 12 reads the moved-from text of an AnalyticsJSON value as uninitialised (a false warning).
QM_OPTIONAL_COPIES_BEGIN

namespace {
LiveReport decodeLive(const char *text)
{
    return json::decode<LiveReport>(QByteArray(text), json::Keys::analytics);
}
// A text or a number, as the shared-keys test below sends it.
AnalyticsJSON liveRecordsValue(bool isText, const QString &text, int number)
{
    if (isText)
        return AnalyticsJSON::string(text);
    return AnalyticsJSON::number(number);
}
QStringList propKeys(const LiveEvent &e)
{
    QStringList out;
    for (const auto &p : e.props)
        out << p.key;
    return out;
}
} // namespace

class TestLiveRecords : public QObject {
    Q_OBJECT
private slots:
    void decodesAFullEventWithExactIds()
    {
        const LiveReport r = decodeLive(R"({
            "last_received_at": "2024-03-05T10:00:00Z",
            "events": [{"id": 9007199254740993, "at": "2024-03-05T10:00:00.250Z", "name": "screen_view",
                        "props": {"screen_name": "home", "b": 2, "a": true},
                        "version": "2.1.0", "debug": true, "install": "a1b2c3d4", "install_row": 9007199254740995,
                        "platform": "ios"}],
            "rejections": [{"at": "2024-03-05T09:59:00Z", "index": -1, "name": "Bad Name", "reason": "invalid_name", "prop": "x"}]
        })");
        QCOMPARE(r.lastReceivedAt, std::optional<QString>(QStringLiteral("2024-03-05T10:00:00Z")));
        QCOMPARE(r.events.size(), 1);
        const LiveEvent &e = r.events.first();
        QCOMPARE(e.id, Q_INT64_C(9007199254740993));
        QCOMPARE(e.installRow, std::optional<qint64>(Q_INT64_C(9007199254740995)));
        QCOMPARE(propKeys(e), (QStringList{"a", "b", "screen_name"}));
        QCOMPARE(e.props[0].value, AnalyticsJSON::boolean(true));
        QCOMPARE(e.props[1].value, AnalyticsJSON::number(2));
        QCOMPARE(e.props[2].value, AnalyticsJSON::string(QStringLiteral("home")));
        QVERIFY(e.debug);
        QCOMPARE(e.platform, std::optional<QString>(QStringLiteral("ios")));
        QCOMPARE(r.rejections.first().index, -1);
        QCOMPARE(r.rejections.first().prop, std::optional<QString>(QStringLiteral("x")));

        // Written with plain keys, props as a list, and read back the same, ids exact.
        const QByteArray written = json::encode(r, json::Keys::plain);
        QVERIFY(written.contains(R"("props":[{"key":"a","value":true},{"key":"b","value":2},{"key":"screen_name","value":"home"}])"));
        QVERIFY(written.contains("9007199254740993"));
        QVERIFY(written.contains(R"("installRow":9007199254740995)"));
        QCOMPARE(json::decode<LiveReport>(written, json::Keys::analytics), r);
        QCOMPARE(qHash(json::decode<LiveReport>(written, json::Keys::analytics)), qHash(r));
    }

    void propsObjectSortsByCodePoint()
    {
        // U+FF21 sorts before U+1F600 by code point, after it by UTF-16 unit.
        const LiveReport r = decodeLive("{\"events\":[{\"id\":1,\"at\":\"2024-03-05T10:00:00Z\",\"props\":"
                                        "{\"\xF0\x9F\x98\x80\":1,\"\xEF\xBC\xA1\":2,\"a\":3,\"Z\":4,\"_x\":5}}]}");
        QCOMPARE(propKeys(r.events.first()), (QStringList{"Z", "_x", "a", QString(QChar(0xFF21)), QStringLiteral("\U0001F600")}));
    }

    void propsShapes_data()
    {
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("list keeps its order") << QByteArray(R"([{"key":"b","value":1},{"key":"a","value":null}])") << QStringList{"b", "a"};
        QTest::newRow("list keys kept as sent") << QByteArray(R"([{"key":"app_version","value":"1"}])") << QStringList{"app_version"};
        QTest::newRow("text") << QByteArray(R"("a=1")") << QStringList{};
        QTest::newRow("number") << QByteArray("5") << QStringList{};
        QTest::newRow("null") << QByteArray("null") << QStringList{};
        QTest::newRow("list of values") << QByteArray("[1,2]") << QStringList{};
        QTest::newRow("list item without value") << QByteArray(R"([{"key":"a","value":1},{"key":"b"}])") << QStringList{};
        QTest::newRow("list item key not text") << QByteArray(R"([{"key":3,"value":1}])") << QStringList{};
    }
    void propsShapes()
    {
        QFETCH(QByteArray, props);
        QFETCH(QStringList, keys);
        const LiveReport r = json::decode<LiveReport>(R"({"events":[{"id":7,"at":"2024-03-05T10:00:00Z","props":)" + props + "}]}",
                                                      json::Keys::analytics);
        QCOMPARE(r.events.size(), 1);
        QCOMPARE(propKeys(r.events.first()), keys);
    }

    void defaultsOfAMinimalReport()
    {
        const LiveReport r = decodeLive(R"({"events":[{"id":3,"at":"2024-03-05T10:00:00Z","install_row":42}]})");
        QVERIFY(!r.lastReceivedAt);
        QVERIFY(r.rejections.isEmpty());
        const LiveEvent &e = r.events.first();
        QVERIFY(!e.debug);
        QVERIFY(!e.name && !e.version && !e.install && !e.platform);
        QCOMPARE(e.installRow, std::optional<qint64>(42));
        QVERIFY(decodeLive(R"({"events":null,"rejections":null})").events.isEmpty());
    }

    void requiredFieldsFailTheReport_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("event without at") << QByteArray(R"({"events":[{"id":1,"at":"2024-03-05T10:00:00Z"},{"id":2}]})");
        QTest::newRow("event without id") << QByteArray(R"({"events":[{"at":"2024-03-05T10:00:00Z"}]})");
        QTest::newRow("id not a number") << QByteArray(R"({"events":[{"id":"1","at":"2024-03-05T10:00:00Z"}]})");
        QTest::newRow("fractional id") << QByteArray(R"({"events":[{"id":1.5,"at":"2024-03-05T10:00:00Z"}]})");
        QTest::newRow("rejection without reason") << QByteArray(R"({"rejections":[{"at":"2024-03-05T10:00:00Z","index":0}]})");
        QTest::newRow("rejection without index") << QByteArray(R"({"rejections":[{"at":"2024-03-05T10:00:00Z","reason":"x"}]})");
        QTest::newRow("rejection without at") << QByteArray(R"({"rejections":[{"index":0,"reason":"x"}]})");
        QTest::newRow("debug not a boolean") << QByteArray(R"({"events":[{"id":1,"at":"2024-03-05T10:00:00Z","debug":"yes"}]})");
    }
    void requiredFieldsFailTheReport()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<LiveReport>(text, json::Keys::analytics));
    }

    void listPropsCompareInOrder()
    {
        const LiveReport ab = decodeLive(R"({"events":[{"id":1,"at":"t","props":[{"key":"a","value":1},{"key":"b","value":2}]}]})");
        const LiveReport ba = decodeLive(R"({"events":[{"id":1,"at":"t","props":[{"key":"b","value":2},{"key":"a","value":1}]}]})");
        QVERIFY(ab.events.first() != ba.events.first());
        // An object's members land in one order whatever order they were sent in.
        const LiveReport o1 = decodeLive(R"({"events":[{"id":1,"at":"t","props":{"b":2,"a":1}}]})");
        QCOMPARE(o1.events.first(), ab.events.first());
        QCOMPARE(qHash(o1.events.first()), qHash(ab.events.first()));
    }

    void eventsThatShareKeysAndTextsKeepTheirOwn()
    {
        // The props of one event after another: keys that come and go (moving the others), texts
        // that repeat, change, or differ only beyond ASCII, more props than a short event holds, and
        // a nested object whose keys are converted.
        const QStringList keys{QStringLiteral("a"), QStringLiteral("plan"), QStringLiteral("plän"), QStringLiteral("step_name"),
                               QStringLiteral("日本"), QStringLiteral("😀"), QStringLiteral("z")};
        const QStringList texts{QStringLiteral("pro"), QStringLiteral("pro"), QStringLiteral("pré"), QStringLiteral("pre"),
                                QStringLiteral("😀"), QStringLiteral("😁"), QString()};
        QByteArray text = "{\"events\":[";
        QList<QList<LiveEvent::Prop>> expected;
        for (int i = 0; i < 48; ++i) {
            QList<LiveEvent::Prop> props;
            QByteArray members;
            for (int k = 0; k < 24; ++k) {
                if ((i + k) % 5 == 0)
                    continue;
                const QString key = keys[k % keys.size()] + (k < keys.size() ? QString() : QString::number(k));
                const QString value = texts[(i / 3 + k) % texts.size()];
                const bool isText = (i + k) % 4 != 0;
                members += (members.isEmpty() ? "\"" : ",\"") + key.toUtf8() + "\":" +
                           (isText ? "\"" + value.toUtf8() + "\"" : QByteArray::number(i));
                props.append({key, liveRecordsValue(isText, value, i)});
            }
            members += ",\"nested_info\":{\"screen_id\":\"" + texts[i % texts.size()].toUtf8() + "\"}";
            props.append({QStringLiteral("nested_info"),
                          AnalyticsJSON::object({{QStringLiteral("screenId"), AnalyticsJSON::string(texts[i % texts.size()])}})});
            std::stable_sort(props.begin(), props.end(), [](const LiveEvent::Prop &a, const LiveEvent::Prop &b) { return lessByCodePoint(a.key, b.key); });
            text += QByteArray(i ? "," : "") + "{\"id\":" + QByteArray::number(i) + ",\"at\":\"t\",\"props\":{" + members + "}}";
            expected.append(props);
        }
        text += "]}";
        const LiveReport r = json::decode<LiveReport>(text, json::Keys::analytics);
        QCOMPARE(r.events.size(), expected.size());
        for (qsizetype i = 0; i < r.events.size(); ++i) {
            QStringList expectedKeys;
            for (const LiveEvent::Prop &p : expected[i])
                expectedKeys << p.key;
            QCOMPARE(propKeys(r.events[i]), expectedKeys);
            QVERIFY2(r.events[i].props == expected[i], qPrintable(QStringLiteral("event %1").arg(i)));
        }
    }
};

QM_OPTIONAL_COPIES_END

QTEST_APPLESS_MAIN(TestLiveRecords)
#include "tst_live_records.moc"
