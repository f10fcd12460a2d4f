// The live report as the service sends it: props in both forms (object members in code point
// order, list items in their order), odd props dropped without failing the event, the defaults,
// exact 64-bit ids, the fields whose absence fails the report, and the plain encoding.
#include "analytics/users/LiveRecords.h"
#include "support/AnalyticsIdentical.h"
#include "support/DecodeOutcome.h"

#include <QTest>

#include <algorithm>
#include <cmath>

#include "platform/OptionalCopies.h"

// GCC 12 reads the moved-from text of an AnalyticsJSON value as uninitialised (a false warning).
QM_OPTIONAL_COPIES_BEGIN

namespace {
// QByteArray(text) reads up to the first NUL, so a literal passed here must not hold one. A
// json::DecodeError passes straight through to the calling test.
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
bool liveRecordsIdentical(const LiveReport &a, const LiveReport &b)
{
    // This has to come first: the loops below index b by the sizes of a, which holds only once the
    // two reports are known to be equal.
    if (!(a == b))
        return false;
    for (qsizetype i = 0; i < a.events.size(); ++i) {
        const QList<LiveEvent::Prop> &x = a.events[i].props;
        const QList<LiveEvent::Prop> &y = b.events[i].props;
        for (qsizetype k = 0; k < x.size(); ++k) {
            if (x[k].key != y[k].key || !testsupport::analyticsIdentical(x[k].value, y[k].value))
                return false;
        }
    }
    return true;
}
// One event as the service sends it, for the rows below to change.
const char *kLiveRecordsEvent =
    R"({"id": 100001, "name": "onboarding_step", "at": "2024-03-10T11:59:10Z", "install_row": 7000001, "install": "user-1",)"
    R"( "platform": "ios", "version": "2.4.0", "debug": false, "received_at": "2024-03-10T11:59:11Z",)"
    R"( "props": {"step_name": "welcome", "step": 1, "plan_tier": "pro", "nested_info": {"screen_id": "a1", "flags": [true, false]}}})";

// Keys in stored order with repeats kept, so one comparison with a QStringList checks the order,
// the number and the spelling of the props together.
QStringList propKeys(const LiveEvent &e)
{
    QStringList out;
    for (const auto &p : e.props)
        out << p.key;
    return out;
}
} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the rows for
// the slot of the same name without that ending, which then runs once per row.
class TestLiveRecords : public QObject {
    Q_OBJECT
private slots:
    void decodesAFullEventWithExactIds()
    {
        // Both ids lie above 2^53 (9007199254740992), where a double can no longer hold each whole
        // number: 9007199254740993 would come back as ...992 and 9007199254740995 as ...996. A
        // reader that went through double would fail the id checks below.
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
        // Sent as screen_name, b, a and stored sorted. The key screen_name also keeps its
        // underscore, while the field install_row is matched to installRow: field names are
        // converted, the event's own prop keys are not.
        QCOMPARE(propKeys(e), (QStringList{"a", "b", "screen_name"}));
        // The indexes follow the sorted order, not the order in the text: props[0] is "a", which
        // was sent last.
        QCOMPARE(e.props[0].value, AnalyticsJSON::boolean(true));
        QCOMPARE(e.props[1].value, AnalyticsJSON::number(2));
        QCOMPARE(e.props[2].value, AnalyticsJSON::string(QStringLiteral("home")));
        QVERIFY(e.debug);
        QCOMPARE(e.platform, std::optional<QString>(QStringLiteral("ios")));
        QCOMPARE(r.rejections.first().index, -1);
        QCOMPARE(r.rejections.first().prop, std::optional<QString>(QStringLiteral("x")));

        // Written with plain keys, props as a list, and read back the same, ids exact.
        const QByteArray written = json::encode(r, json::Keys::plain);
        // A match on the raw bytes, so it also pins the compact form without spaces and "key"
        // written before "value" in each item.
        QVERIFY(written.contains(R"("props":[{"key":"a","value":true},{"key":"b","value":2},{"key":"screen_name","value":"home"}])"));
        QVERIFY(written.contains("9007199254740993"));
        QVERIFY(written.contains(R"("installRow":9007199254740995)"));
        // The plain text says installRow and holds props as a list, yet it is read with the
        // analytics keys: a field is also accepted under its own name, and a list keeps the
        // already sorted order, so nothing shifts on the way back.
        QCOMPARE(json::decode<LiveReport>(written, json::Keys::analytics), r);
        // Equal reports must hash alike, or a lookup in a QHash or QSet would miss them.
        QCOMPARE(qHash(json::decode<LiveReport>(written, json::Keys::analytics)), qHash(r));
    }

    // The report read straight from its text gives what reading it through a document gives: the
    // same value to the bit, or the same error at the same place. What depends on the document's
    // order of the keys (a key sent twice, keys that meet once converted, another spelling of a
    // field's name, a name after its snake_case form) is read through the document; the rest
    // directly.
    void directReadingMatchesTheDocument_data()
    {
        QTest::addColumn<QByteArray>("event");
        QTest::addColumn<bool>("direct");  // read without the document
        const QByteArray event = kLiveRecordsEvent;
        // Returns a changed copy and leaves the base event alone for the next row. replace()
        // changes each occurrence, so the pattern should occur once in the event. A pattern that
        // no longer matches stops the run, since the row would otherwise pass while testing the
        // unchanged event.
        auto with = [&](const char *from, const QByteArray &to) {
            if (!event.contains(from))
                qFatal("the event has no %s", from);
            return QByteArray(event).replace(from, to);
        };
        QTest::newRow("an event as sent") << event << true;
        // The keys are U+1F600, U+FF21, Z, _x and plän, sent far from code point order, so the
        // direct reader has to sort them itself to agree with the document.
        QTest::newRow("props beyond ASCII, out of order")
            << with(R"("step_name": "welcome")", "\"\xF0\x9F\x98\x80\": 1, \"\xEF\xBC\xA1\": 2, \"Z\": 3, \"_x\": 4, \"pl\xC3\xA4n\": \"pr\xC3\xA9\"") << true;
        QTest::newRow("a props key sent twice") << with(R"("step": 1)", R"("step": 1, "step": 2)") << false;
        QTest::newRow("a props key sent twice, in order") << with(R"("plan_tier": "pro")", R"("plan_tier": "pro", "plan_tier": "max")") << false;
        // Step_Name, stepName and the event's own step_name would meet if they were converted.
        // Top-level prop keys are not, so these are three separate props and need no document.
        QTest::newRow("props keys kept as sent") << with(R"("step": 1)", R"("step": 1, "Step_Name": 2, "stepName": 3)") << true;
        // Inside a prop's value keys are converted: screen_id becomes screenId and meets the one
        // sent as such. Which of the two stays depends on the document's order.
        QTest::newRow("nested keys that convert to one") << with(R"("screen_id": "a1")", R"("screen_id": "a1", "screenId": "b2")") << false;
        QTest::newRow("nested keys sent twice") << with(R"("screen_id": "a1")", R"("screen_id": "a1", "screen_id": "b2")") << false;
        // Here a_b and aB would meet as aB if converted. Expecting a direct read pins that keys
        // below a nested "props" are left as they are.
        QTest::newRow("nested props keep their keys") << with(R"("screen_id": "a1")", R"("props": {"a_b": 1, "aB": 2}, "values": {"c_d": [{"e_f": 1}]})") << true;
        QTest::newRow("escaped texts and keys in props")
            << with(R"("step_name": "welcome")", "\"st\\u0065p_name\": \"w\\u00e9l\\ncome \\ud83d\\ude00\", \"n\\\"q\": \"\\/\"") << true;
        // Values on which two number readers could part: negative zero in several spellings,
        // 12345678901234567890 beyond the signed 64-bit maximum of 9223372036854775807, an integer
        // above 2^53, and 4.9e-324, the smallest positive double.
        QTest::newRow("numbers in props")
            << with(R"("step": 1)", R"("step": -0.0, "n": [-0, 0.0, 1.0, 1e2, -1.5e-3, 12345678901234567890, 9007199254740993, 4.9e-324, -0e5, 1E+2])") << true;
        // The largest double is about 1.8e308, so 1e400 does not fit one.
        QTest::newRow("a number the document does not take") << with(R"("step": 1)", R"("step": 1e400)") << false;
        // The replacement supplies its own props and opens the old object again under the unknown
        // key "p", which keeps the braces balanced. The four rows after this one use the same
        // device.
        QTest::newRow("props as a key/value list") << with(R"("props": {)", R"("props": [{"key": "b", "value": {"x_y": -0.0}}, {"key": "a", "value": 1}], "p": {)") << true;
        QTest::newRow("props of another kind") << with(R"("props": {)", R"("props": "a=1", "p": {)") << true;
        QTest::newRow("props null") << with(R"("props": {)", R"("props": null, "p": {)") << true;
        QTest::newRow("no props") << with(R"("props": {)", R"("p": {)") << true;
        QTest::newRow("props empty") << with(R"("props": {)", R"("props": {}, "p": {)") << true;
        QTest::newRow("a field under its name") << with(R"("install_row")", R"("installRow")") << true;
        // The same two members as in the next row, only in the other order, and that order alone
        // decides whether the document is needed.
        QTest::newRow("its name, then its snake_case form") << with(R"("install_row": 7000001)", R"("installRow": 1, "install_row": 2)") << true;
        QTest::newRow("its snake_case form, then its name") << with(R"("install_row": 7000001)", R"("install_row": 2, "installRow": 1)") << false;
        QTest::newRow("a snake_case form of another type after its name") << with(R"("install_row": 7000001)", R"("installRow": 1, "install_row": "x")") << true;
        QTest::newRow("another spelling of a field's name") << with(R"("install_row")", R"("Install_Row")") << true;
        QTest::newRow("another spelling, then the name") << with(R"("install_row": 7000001)", R"("Install_Row": 2, "installRow": 1)") << false;
        QTest::newRow("the name, then another spelling") << with(R"("install_row": 7000001)", R"("installRow": 1, "Install_Row": 2)") << true;
        QTest::newRow("two other spellings") << with(R"("install_row": 7000001)", R"("install__row": 1, "Install_Row": 2)") << false;
        QTest::newRow("a field sent twice") << with(R"("platform": "ios")", R"("platform": "ios", "platform": "android")") << false;
        // Unlike platform above, received_at fills no field of the event, so a repeat leaves
        // nothing to choose between and the direct reader can go on.
        QTest::newRow("an unknown key sent twice") << with(R"("received_at": "2024-03-10T11:59:11Z")", R"("received_at": 1, "received_at": 2)") << true;
        QTest::newRow("an escaped field key") << with(R"("platform")", R"("pl\u0061tform")") << false;
        // The comma and space go with the member, so the text stays valid JSON and only the
        // missing field is tested. A row can expect true although decoding fails: the direct
        // reader then has to report the same error itself.
        QTest::newRow("a missing id") << with(R"("id": 100001, )", "") << true;
        QTest::newRow("a fractional id") << with(R"("id": 100001)", R"("id": 100001.5)") << true;
        QTest::newRow("a whole double for an id") << with(R"("id": 100001)", R"("id": 100001.0)") << true;
        QTest::newRow("an id of another type") << with(R"("id": 100001)", R"("id": "100001")") << true;
        QTest::newRow("debug null") << with(R"("debug": false)", R"("debug": null)") << true;
        QTest::newRow("debug of another type") << with(R"("debug": false)", R"("debug": "no")") << true;
        QTest::newRow("a name null") << with(R"("name": "onboarding_step")", R"("name": null)") << true;
        // With the next row this brackets the depth limit of direct reading: 300 nested lists are
        // still read directly, 600 are left to the document.
        QTest::newRow("a very deep prop") << with(R"("step": 1)", R"("step": )" + QByteArray(600, '[') + QByteArray(600, ']')) << false;
        // The innermost object has a key to convert and a negative zero, so both are checked at
        // depth as well.
        QTest::newRow("a deep prop") << with(R"("step": 1)", R"("step": )" + QByteArray(300, '[') + "{\"a_b\":-0.0}" + QByteArray(300, ']')) << true;
        // 0xC3 opens a two-byte sequence, but 0x28 is a plain "(" and not a continuation byte.
        QTest::newRow("invalid UTF-8 in a prop") << with(R"("welcome")", "\"w\xC3\x28\"") << false;
        QTest::newRow("cut short") << event.left(event.size() / 2) << false;
        QTest::newRow("a trailing comma") << with(R"("debug": false,)", R"("debug": false,,)") << false;
    }
    void directReadingMatchesTheDocument()
    {
        QFETCH(QByteArray, event);
        QFETCH(bool, direct);
        // The event goes in twice, so whatever a reader carries over from one event to the next is
        // exercised too.
        const QByteArray text = R"({"last_received_at": "2024-03-10T12:00:00Z", "rejections": [{"at": "t", "index": -1, "reason": "invalid_name"}],)"
                                R"( "events": [)" + event + "," + event + "]}";
        // Both outcomes are captured, value or error, so a row whose text is bad compares two
        // errors instead of ending in an exception.
        const auto decoded = testsupport::decodeOutcome([&] { return json::decode<LiveReport>(text, json::Keys::analytics); });
        const auto document = testsupport::decodeOutcome([&] { return json::decodeDocument<LiveReport>(text, json::Keys::analytics); });
        QM_COMPARE_OUTCOMES(decoded, document);
        // Reading document.value here relies on the comparison above having left the test when
        // only one side decoded.
        if (decoded.value)
            QVERIFY(liveRecordsIdentical(*decoded.value, *document.value));
        // Equal results do not show which way the text was read. This check catches a row that
        // quietly moves from direct reading to the document, or back.
        QCOMPARE(testsupport::readsWithoutDocument<LiveReport>(text, json::Keys::analytics), direct);
    }

    void propsObjectSortsByCodePoint()
    {
        // U+FF21 sorts before U+1F600 by code point, after it by UTF-16 unit.
        const LiveReport r = decodeLive("{\"events\":[{\"id\":1,\"at\":\"2024-03-05T10:00:00Z\",\"props\":"
                                        "{\"\xF0\x9F\x98\x80\":1,\"\xEF\xBC\xA1\":2,\"a\":3,\"Z\":4,\"_x\":5}}]}");
        // In UTF-16 U+1F600 starts with the unit D83D, below FF21, so QString's own < would put
        // the emoji before U+FF21. The first three follow from Z = 5A, _ = 5F and a = 61.
        QCOMPARE(propKeys(r.events.first()), (QStringList{"Z", "_x", "a", QString(QChar(0xFF21)), QStringLiteral("\U0001F600")}));
    }

    void propsShapes_data()
    {
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<QStringList>("keys");
        // A list is not sorted, unlike an object. A null value still counts as a value, so "a"
        // stays, whereas the item without any value further down does not pass.
        QTest::newRow("list keeps its order") << QByteArray(R"([{"key":"b","value":1},{"key":"a","value":null}])") << QStringList{"b", "a"};
        QTest::newRow("list keys kept as sent") << QByteArray(R"([{"key":"app_version","value":"1"}])") << QStringList{"app_version"};
        QTest::newRow("text") << QByteArray(R"("a=1")") << QStringList{};
        QTest::newRow("number") << QByteArray("5") << QStringList{};
        QTest::newRow("null") << QByteArray("null") << QStringList{};
        QTest::newRow("list of values") << QByteArray("[1,2]") << QStringList{};
        // One bad item drops the whole list: "a" is well formed and still does not survive next to
        // "b".
        QTest::newRow("list item without value") << QByteArray(R"([{"key":"a","value":1},{"key":"b"}])") << QStringList{};
        QTest::newRow("list item key not text") << QByteArray(R"([{"key":3,"value":1}])") << QStringList{};
    }
    void propsShapes()
    {
        QFETCH(QByteArray, props);
        QFETCH(QStringList, keys);
        // The row's props go in as raw JSON. Decoding must not throw and the event must remain,
        // whatever their shape.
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
        // debug is a plain bool that falls back to false, while the fields on the next line are
        // optionals that stay empty, so an absent text can be told from an empty one.
        QVERIFY(!e.debug);
        QVERIFY(!e.name && !e.version && !e.install && !e.platform);
        QCOMPARE(e.installRow, std::optional<qint64>(42));
        // A null list reads as an empty one and does not fail the report, the same as leaving it
        // out.
        QVERIFY(decodeLive(R"({"events":null,"rejections":null})").events.isEmpty());
    }

    void requiredFieldsFailTheReport_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The first event is complete, but the second has no "at": one bad event fails the whole
        // report and is not skipped.
        QTest::newRow("event without at") << QByteArray(R"({"events":[{"id":1,"at":"2024-03-05T10:00:00Z"},{"id":2}]})");
        QTest::newRow("event without id") << QByteArray(R"({"events":[{"at":"2024-03-05T10:00:00Z"}]})");
        QTest::newRow("id not a number") << QByteArray(R"({"events":[{"id":"1","at":"2024-03-05T10:00:00Z"}]})");
        QTest::newRow("fractional id") << QByteArray(R"({"events":[{"id":1.5,"at":"2024-03-05T10:00:00Z"}]})");
        QTest::newRow("rejection without reason") << QByteArray(R"({"rejections":[{"at":"2024-03-05T10:00:00Z","index":0}]})");
        QTest::newRow("rejection without index") << QByteArray(R"({"rejections":[{"at":"2024-03-05T10:00:00Z","reason":"x"}]})");
        QTest::newRow("rejection without at") << QByteArray(R"({"rejections":[{"index":0,"reason":"x"}]})");
        // debug may be left out, but a value of the wrong type is an error and does not fall back
        // to false. Props of the wrong type, by contrast, are dropped.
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
        // Sent as b, a, the object is stored as a, b and equals the event sent as a list in that
        // order. Which of the two forms was sent leaves no trace in the value.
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
                // Leaves out each fifth slot, shifted by one per event: event 0 lacks k = 0, 5,
                // 10, 15, 20 and event 1 lacks 4, 9, 14, 19. So 19 or 20 of the 24 remain, and a
                // given key keeps changing its position.
                if ((i + k) % 5 == 0)
                    continue;
                // The first seven keys are bare and later ones carry k, as in "plan8" for k = 8.
                // No key repeats within an event, which would bring the rule for repeated keys
                // into play.
                const QString key = keys[k % keys.size()] + (k < keys.size() ? QString() : QString::number(k));
                // i / 3 holds a key's text for three events and then moves on: for k = 0, events 0
                // to 2 get texts[0], 3 to 5 get texts[1], which is "pro" again, and 6 to 8 get
                // "pré".
                const QString value = texts[(i / 3 + k) % texts.size()];
                // About a quarter of the props are numbers, and the slots move with i, so the same
                // key is a text in one event and a number in another.
                const bool isText = (i + k) % 4 != 0;
                members += (members.isEmpty() ? "\"" : ",\"") + key.toUtf8() + "\":" +
                           (isText ? "\"" + value.toUtf8() + "\"" : QByteArray::number(i));
                props.append({key, liveRecordsValue(isText, value, i)});
            }
            // The leading comma is right only because members is never empty here: the loop adds
            // at least 19 props.
            members += ",\"nested_info\":{\"screen_id\":\"" + texts[i % texts.size()].toUtf8() + "\"}";
            // The expected value has screenId for the screen_id sent, while the prop's own key
            // nested_info stays as it is.
            props.append({QStringLiteral("nested_info"),
                          AnalyticsJSON::object({{QStringLiteral("screenId"), AnalyticsJSON::string(texts[i % texts.size()])}})});
            // The props were collected in the order of k, but an object's members are stored by
            // code point, so the expected list is sorted the same way.
            std::stable_sort(props.begin(), props.end(), [](const LiveEvent::Prop &a, const LiveEvent::Prop &b) { return lessByCodePoint(a.key, b.key); });
            text += QByteArray(i ? "," : "") + "{\"id\":" + QByteArray::number(i) + ",\"at\":\"t\",\"props\":{" + members + "}}";
            expected.append(props);
        }
        text += "]}";
        const LiveReport r = json::decode<LiveReport>(text, json::Keys::analytics);
        // Must hold before the loop, which indexes expected by the size of r.events.
        QCOMPARE(r.events.size(), expected.size());
        for (qsizetype i = 0; i < r.events.size(); ++i) {
            QStringList expectedKeys;
            for (const LiveEvent::Prop &p : expected[i])
                expectedKeys << p.key;
            // Comparing the keys first makes a lost or misplaced prop show up as such, before the
            // check of whole props, which can only name the event.
            QCOMPARE(propKeys(r.events[i]), expectedKeys);
            QVERIFY2(r.events[i].props == expected[i], qPrintable(QStringLiteral("event %1").arg(i)));
        }
    }
};

QM_OPTIONAL_COPIES_END

QTEST_APPLESS_MAIN(TestLiveRecords)
#include "tst_live_records.moc"
