// The analytics answers on the wire: the key rule, the shared records with their defaults, the
// filter options, the saved views, the analytics home's records, the failures and the service's
// requests.
#include "analytics/data/AnalyticsFailure.h"
#include "analytics/data/AnalyticsModels.h"
#include "analytics/data/AnalyticsService.h"

#include "FakeAnalyticsService.h"
#include "support/AnalyticsIdentical.h"
#include "support/DecodeOutcome.h"
#include "support/TestSupport.h"

#include <QSet>
#include <QTest>

#include <cmath>

namespace {
// A record of the tests' own, to see where keys land.
struct Probe {
    // Each optional field stands for one case of the key rule, so a key that lands wrongly leaves
    // its field empty. The plain cases are plan_name, which becomes planName, and
    // trial_to_paid_rate, which becomes trialToPaidRate.
    std::optional<QString> planName;
    std::optional<QString> trialToPaidRate;
    std::optional<QString> day7;
    // The leading underscore is kept while the rest converts, so _private_key arrives here.
    std::optional<QString> _privateKey;
    // The piece after the underscore begins with a digit, which has no capital form, so user_2fa
    // simply loses its underscore.
    std::optional<QString> user2fa;
    // Several spellings convert to this name, among them a_b, a__b and A_B, which is why the rows
    // about competing spellings use this field.
    std::optional<QString> aB;
    // The names props and values matter here: the key rule treats direct members of objects under
    // these two keys as data and keeps their spelling. Renaming either field would take that case
    // out of the tests.
    QHash<QString, AnalyticsJSON> props;
    QHash<QString, QString> values;
    // A free-form value with no record behind it, so its keys have to be converted by the rule
    // alone and not matched against a field list.
    std::optional<AnalyticsJSON> definition;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("planName", &Probe::planName), json::field("trialToPaidRate", &Probe::trialToPaidRate),
                               json::field("day7", &Probe::day7), json::field("_privateKey", &Probe::_privateKey),
                               json::field("user2fa", &Probe::user2fa), json::field("aB", &Probe::aB),
                               json::field("props", &Probe::props, json::orDefault), json::field("values", &Probe::values, json::orDefault),
                               json::field("definition", &Probe::definition));
    }
    // Compares free-form numbers by value, so 0.0 and -0.0 count as equal here. wireIdentical
    // below adds the stricter check.
    friend bool operator==(const Probe &, const Probe &) = default;
};

// Goes beyond operator==, which cannot tell -0.0 from 0.0, by passing the free-form parts through
// analyticsIdentical as well. The texts in values need no second look, since equal strings have
// nothing left to differ in.
bool wireIdentical(const Probe &a, const Probe &b)
{
    if (!(a == b) || a.definition.has_value() != b.definition.has_value())
        return false;
    // Both definitions are present or both are absent after the check above, so testing a alone is
    // enough before reading b.
    if (a.definition && !testsupport::analyticsIdentical(*a.definition, *b.definition))
        return false;
    // The two maps are already known to be equal, so they hold the same keys and looking up b by
    // a's key finds a real entry, not a default one.
    for (auto it = a.props.constBegin(); it != a.props.constEnd(); ++it) {
        if (!testsupport::analyticsIdentical(it.value(), b.props.value(it.key())))
            return false;
    }
    return true;
}

// An answer with every kind of key the analytics rule meets, for the rows below to change.
const char *kWireProbe =
    R"({"plan_name": "pro", "trialToPaidRate": "r", "day_7": "d", "_private_key": "k", "user_2fa": "u", "aB": "ab", "other_key": [1, {"x": 2}],)"
    R"( "props": {"plan_name": "x", "nested_obj": {"a_b": 1}, "list_of": [{"c_d": true}]}, "values": {"Plan_Name": "as sent"},)"
    R"( "definition": {"start_event": "open", "props": {"keep_me": 1}, "rows": [{"props": {"keep_too": 2}, "n_m": -0.0}]}})";

// A record whose objects in a list change from one to the next.
struct WireListRow {
    // The order of the fields matters: the list test builds its expected rows as R{installRow,
    // name, planName, day7, aB}, by position.
    std::optional<qint64> installRow;
    std::optional<QString> name;
    std::optional<QString> planName;
    std::optional<QString> day7;
    std::optional<QString> aB;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("installRow", &WireListRow::installRow), json::field("name", &WireListRow::name),
                               json::field("planName", &WireListRow::planName), json::field("day7", &WireListRow::day7),
                               json::field("aB", &WireListRow::aB));
    }
    friend bool operator==(const WireListRow &, const WireListRow &) = default;
};

// A number or a text, as the list test below sends it.
AnalyticsJSON wireListValue(bool isNumber, qsizetype number, const QString &text)
{
    // The count goes through double because that is how AnalyticsJSON::number takes its value. The
    // list test passes counts below 20, which a double holds exactly.
    if (isNumber)
        return AnalyticsJSON::number(double(number));
    return AnalyticsJSON::string(text);
}

// T appears only in the return type, so each call has to name it. The text is read up to its first
// zero byte, as for any C string.
template <class T>
T analytics(const char *text)
{
    return AnalyticsService::decodeAnalytics<T>(QByteArray(text));
}
// Uses plain keys in both directions, so the fields travel under their own names and the key rule
// plays no part. A value that comes back different has lost something in its own encoding or
// decoding.
template <class T>
T roundTrip(const T &value)
{
    return json::decode<T>(json::encode(value, json::Keys::plain), json::Keys::plain);
}
} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data fills the
// table for the slot without that ending, which then runs once per row, so the two names have to
// change together.
class TestAnalyticsWire : public QObject {
    Q_OBJECT
private slots:
    void keyRuleConvertsEveryKeyButDirectMembersOfPropsAndValues()
    {
        // Sends the keys in snake_case or with doubled underscores. The nested props objects
        // inside definition are there to show that the exception for props holds below the top
        // level too.
        const Probe p = analytics<Probe>("{\"plan_name\":\"pro\",\"trial_to_paid_rate\":\"r\",\"day_7\":\"d\",\"_private_key\":\"k\"," "\"user_2fa\":\"u\",\"a__b\":\"ab\"," "\"props\":{\"plan_name\":\"x\",\"nested_obj\":{\"a_b\":1},\"list_of\":[{\"c_d\":true}]}," "\"values\":{\"Plan_Name\":\"as sent\"}," "\"definition\":{\"start_event\":\"open\",\"props\":{\"keep_me\":1},\"rows\":[{\"props\":{\"keep_too\":2}}]}}");
        QCOMPARE(p.planName, QStringLiteral("pro"));
        QCOMPARE(p.trialToPaidRate, QStringLiteral("r"));
        QCOMPARE(p.day7, QStringLiteral("d"));
        QCOMPARE(p._privateKey, QStringLiteral("k"));
        QCOMPARE(p.user2fa, QStringLiteral("u"));
        QCOMPARE(p.aB, QStringLiteral("ab"));
        // Direct members of "props" stay; deeper ones are converted, arrays included.
        QVERIFY(p.props.contains(QStringLiteral("plan_name")));
        QVERIFY(p.props.contains(QStringLiteral("nested_obj")));
        // The key nested_obj is a direct member of props and stays, while a_b one level below it
        // becomes aB.
        QCOMPARE(p.props.value(QStringLiteral("nested_obj")), AnalyticsJSON::object({{QStringLiteral("aB"), AnalyticsJSON::number(1)}}));
        QCOMPARE(p.props.value(QStringLiteral("list_of")),
                 AnalyticsJSON::array({AnalyticsJSON::object({{QStringLiteral("cD"), AnalyticsJSON::boolean(true)}})}));
        QCOMPARE(p.values.value(QStringLiteral("Plan_Name")), QStringLiteral("as sent"));
        // Inside a free-form value keys convert too, except under "props"/"values" at any depth.
        const AnalyticsJSON d = *p.definition;
        // Had the key been left as sent, stringAt would find no startEvent here.
        QCOMPARE(d.stringAt(QStringLiteral("startEvent")), QStringLiteral("open"));
        QVERIFY((*d[QStringLiteral("props")]).objectValue()->contains(QStringLiteral("keep_me")));
        const AnalyticsJSON row = (*d[QStringLiteral("rows")]).arrayValue()->first();
        QVERIFY((*row[QStringLiteral("props")]).objectValue()->contains(QStringLiteral("keep_too")));
    }

    // An answer read straight from its text gives what reading it through a document gives: the
    // same value to the bit, or the same error at the same place. What depends on the document's
    // order of the keys is read through the document; the rest directly.
    void directReadingMatchesTheDocument_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Besides the value, each row states which path should read it. Without this column, a
        // change that sent every answer through the document would still pass, since the results
        // would agree.
        QTest::addColumn<bool>("direct");  // read without the document
        const QByteArray probe = kWireProbe;
        // Makes a row by replacing a piece of the probe. The replacement applies to every
        // occurrence of the piece, not just the first. A piece that does not occur stops the run,
        // because the row would otherwise test the unchanged probe under a misleading name.
        auto with = [&](const char *from, const QByteArray &to) {
            if (!probe.contains(from))
                qFatal("the answer has no %s", from);
            return QByteArray(probe).replace(from, to);
        };
        QTest::newRow("names and snake_case forms") << probe << true;
        // A single other spelling can be taken directly, since nothing competes with it for the
        // field.
        QTest::newRow("another spelling of a name") << with(R"("aB": "ab")", R"("a__b": "ab")") << true;
        // The exact name has already been read when A_B turns up, and the exact name wins, so the
        // later key can be passed over.
        QTest::newRow("another spelling after the name") << with(R"("aB": "ab")", R"("aB": "ab", "A_B": "x")") << true;
        // Here A_B comes first and the exact name follows, so the value met first is not the one
        // to keep. The text goes through the document instead.
        QTest::newRow("another spelling before the name") << with(R"("aB": "ab")", R"("A_B": "x", "aB": "ab")") << false;
        QTest::newRow("another spelling before the snake_case form") << with(R"("plan_name": "pro")", R"("Plan_Name": "x", "plan_name": "pro")") << false;
        // Neither key is the name or its snake_case form a_b, so which one wins rests on the
        // document's order of keys.
        QTest::newRow("two other spellings of a name") << with(R"("aB": "ab")", R"("a__b": "ab", "A_B": "x")") << false;
        // The exact name outranks the snake_case form, and it comes first, so the direct reader
        // can ignore what follows. The next row swaps the two and needs the document.
        QTest::newRow("a name, then its snake_case form") << with(R"("plan_name": "pro")", R"("planName": "pro", "plan_name": "x")") << true;
        QTest::newRow("a snake_case form, then its name") << with(R"("plan_name": "pro")", R"("plan_name": "x", "planName": "pro")") << false;
        QTest::newRow("a snake_case form sent twice") << with(R"("plan_name": "pro")", R"("plan_name": "x", "plan_name": "pro")") << false;
        QTest::newRow("a key that converts to nothing") << with(R"("aB": "ab")", R"("aB": "ab", "no_such_field": 1, "z__": 2)") << true;
        // The raw string keeps the backslash, so the JSON itself holds an escape for the
        // underscore. The key equals day_7 only once it is unescaped.
        QTest::newRow("escaped key") << with(R"("day_7")", R"("day\u005f7")") << false;
        // Leaves nested_obj with the number 1 and hands its old object to a new key, b_c, which
        // also has to keep its underscore as a direct member of props.
        QTest::newRow("props keys kept as sent") << with(R"("nested_obj")", R"("nested_obj": 1, "b_c")") << true;
        // Three keys that would all become planName live side by side, because members of values
        // are not converted and so do not meet.
        QTest::newRow("values kept as sent") << with(R"("Plan_Name": "as sent")", R"("Plan_Name": "as sent", "planName": "x", "plan_name": "y")") << true;
        QTest::newRow("values sent twice") << with(R"("Plan_Name": "as sent")", R"("Plan_Name": "as sent", "Plan_Name": "y")") << false;
        QTest::newRow("values of another type") << with(R"("Plan_Name": "as sent")", R"("Plan_Name": 1)") << true;
        // The piece occurs three times in the probe, once at the top and twice inside definition,
        // so all three change. The added key p takes over the old object, which keeps the text
        // valid JSON.
        QTest::newRow("props of another type") << with(R"("props": {)", R"("props": 1, "p": {)") << true;
        QTest::newRow("props null") << with(R"("props": {)", R"("props": null, "p": {)") << true;
        // In a free-form value no field name settles the matter: start_event and startEvent both
        // become startEvent, and the document's key order decides which value stays.
        QTest::newRow("keys of a value that convert to one") << with(R"("start_event": "open")", R"("start_event": "open", "startEvent": "x")") << false;
        QTest::newRow("keys of a value sent twice") << with(R"("start_event": "open")", R"("start_event": "open", "start_event": "x")") << false;
        // The keys are the UTF-8 bytes of U+1F600, U+FF21 and U+00E9 followed by _t. The first two
        // sort differently by encoding: as UTF-16 units 0xD83D comes before 0xFF21, while as bytes
        // 0xEF comes before 0xF0.
        QTest::newRow("keys of a value beyond ASCII")
            << with(R"("start_event": "open")", "\"\xF0\x9F\x98\x80\": 1, \"\xEF\xBC\xA1\": 2, \"\xC3\xA9_t\": 3, \"z\": 4") << true;
        // Numbers at the edges: both signed zeros with and without a fraction,
        // 12345678901234567890, which is beyond a signed 64-bit integer, and 9007199254740993,
        // which is 2^53 + 1 and has no exact double. Both paths have to arrive at the same bits.
        QTest::newRow("numbers in a value")
            << with(R"("n_m": -0.0)", R"("n_m": [-0.0, -0, 1.0, 2.50, 1e2, -1.5e-3, 12345678901234567890, 9007199254740993, -0e5])") << true;
        QTest::newRow("a definition of another kind") << with(R"("definition": {)", R"("definition": [true, null, "x"], "d": {)") << true;
        QTest::newRow("a definition null") << with(R"("definition": {)", R"("definition": null, "d": {)") << true;
        QTest::newRow("a field of another type") << with(R"("plan_name": "pro")", R"("plan_name": 5)") << true;
        // Six hundred arrays inside each other, the depth at which this row expects the text to be
        // left to the document.
        QTest::newRow("a very deep value") << with(R"("n_m": -0.0)", R"("n_m": )" + QByteArray(600, '[') + QByteArray(600, ']')) << false;
        // This row and the next are expected to fail, so what gets compared is the error and its
        // place. Both are taken from the document's reading.
        QTest::newRow("not an object") << QByteArray("[1]") << false;
        QTest::newRow("text after the answer") << probe + "x" << false;
    }
    void directReadingMatchesTheDocument()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, direct);
        // decode chooses its path by the text, while decodeDocument is the reference that always
        // goes through the document. Catching the outcome of each lets rows that fail be compared
        // like rows that succeed.
        const auto decoded = testsupport::decodeOutcome([&] { return json::decode<Probe>(text, json::Keys::analytics); });
        const auto document = testsupport::decodeOutcome([&] { return json::decodeDocument<Probe>(text, json::Keys::analytics); });
        QM_COMPARE_OUTCOMES(decoded, document);
        // A text that fails leaves no value, so the comparison to the bit applies to the
        // successful rows only.
        if (decoded.value)
            QVERIFY(wireIdentical(*decoded.value, *document.value));
        QCOMPARE(testsupport::readsWithoutDocument<Probe>(text, json::Keys::analytics), direct);
    }

    void keysOfOneUnderscoredPieceStay_data()
    {
        // The left column is the key as sent, the right one the key after conversion. Empty pieces
        // between underscores vanish, as in a__b, but underscores at either end are kept: __x
        // stays whole and plan_name_ becomes planName_.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("field");
        QTest::newRow("two underscores, one letter") << "__x" << "__x";
        QTest::newRow("a__b") << "a__b" << "aB";
        QTest::newRow("user_2fa") << "user_2fa" << "user2fa";
        // The first piece is lowered as well, so the capital P does not survive.
        QTest::newRow("Plan_Name") << "Plan_Name" << "planName";
        QTest::newRow("trailing") << "plan_name_" << "planName_";
        QTest::newRow("plain") << "from" << "from";
    }
    void keysOfOneUnderscoredPieceStay()
    {
        QFETCH(QString, key);
        QFETCH(QString, field);
        // A map at the top of an answer is not under props or values, so its keys are converted.
        // That makes it a direct view of the rule, with no field list in between.
        const auto map = json::decode<QHash<QString, int>>(QByteArray("{\"") + key.toUtf8() + "\":1}", json::Keys::analytics);
        // Comparing the whole key list also shows that the key was replaced, not added beside the
        // original spelling.
        QCOMPARE(map.keys(), QList<QString>{field});
    }

    void analyticsJsonKeepsKindsAndComparesByValue()
    {
        QCOMPARE(analytics<AnalyticsJSON>("true"), AnalyticsJSON::boolean(true));
        QCOMPARE(analytics<AnalyticsJSON>("1"), AnalyticsJSON::number(1));
        QCOMPARE(analytics<AnalyticsJSON>("\"1\""), AnalyticsJSON::string(QStringLiteral("1")));
        QCOMPARE(analytics<AnalyticsJSON>("null"), AnalyticsJSON::null());
        QCOMPARE(analytics<AnalyticsJSON>("{}"), AnalyticsJSON::object());
        QCOMPARE(analytics<AnalyticsJSON>("[]"), AnalyticsJSON::array());
        // Kinds are never mixed in a comparison, so the number 1 and true differ even though C++
        // would convert one to the other.
        QVERIFY(AnalyticsJSON::number(1) != AnalyticsJSON::boolean(true));
        QCOMPARE(AnalyticsJSON::number(0.0), AnalyticsJSON::number(-0.0));
        // Equal values must have equal hashes, or a QHash or QSet could hold both zeros as
        // separate entries. Hashing the raw bits of the double would break this.
        QCOMPARE(qHash(AnalyticsJSON::number(0.0)), qHash(AnalyticsJSON::number(-0.0)));
        const AnalyticsJSON a = analytics<AnalyticsJSON>("{\"x\":1,\"y\":[true,null,\"s\"]}");
        // The same object as a, with its members swapped and 1 written as 1.0. Neither the order
        // nor the spelling of a number may count in equality or in the hash.
        const AnalyticsJSON b = analytics<AnalyticsJSON>("{\"y\":[true,null,\"s\"],\"x\":1.0}");
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // Looking up a key gives an empty optional on anything that has no such member, including
        // arrays and texts, so callers can ask without checking the kind first.
        QVERIFY(!AnalyticsJSON::array()[QStringLiteral("x")]);
        QVERIFY(!AnalyticsJSON::string(QStringLiteral("x"))[QStringLiteral("x")]);
        QVERIFY(!AnalyticsJSON::object()[QStringLiteral("x")]);
        QCOMPARE(roundTrip(a), a);
    }

    void analyticsJsonObjectsActAsMaps()
    {
        // Keys that meet once converted: the one the answer lists last (in key order) is kept.
        const AnalyticsJSON met = analytics<AnalyticsJSON>("{\"a_b\":2,\"aB\":1}");
        QCOMPARE(met.objectValue()->size(), 1);
        // In key order aB comes before a_b, because B is 66 and the underscore is 95. The value of
        // a_b, 2, is therefore the last one, although the text lists it first.
        QCOMPARE(*met[QStringLiteral("aB")], AnalyticsJSON::number(2));
        // Built in any order, with a key set twice: the same object, the same text, the same hash.
        AnalyticsJSON::Object built;
        built.insert(QStringLiteral("zeta"), AnalyticsJSON::number(1));
        built.insert(QStringLiteral("alpha"), AnalyticsJSON::string(QStringLiteral("x")));
        // Inserting an existing key replaces its value, even with one of another kind: the number
        // 1 gives way to true.
        built.insert(QStringLiteral("zeta"), AnalyticsJSON::boolean(true));
        // The list form follows the same rule as repeated inserts: zeta starts as 3 and ends as
        // true, so the later entry wins.
        const AnalyticsJSON::Object listed{{QStringLiteral("zeta"), AnalyticsJSON::number(3)},
                                           {QStringLiteral("alpha"), AnalyticsJSON::string(QStringLiteral("x"))},
                                           {QStringLiteral("zeta"), AnalyticsJSON::boolean(true)}};
        QCOMPARE(built, listed);
        QCOMPARE(qHash(AnalyticsJSON::object(built)), qHash(AnalyticsJSON::object(listed)));
        // Members are written in key order and not in the order of insertion, so equal objects
        // give equal text.
        QCOMPARE(json::encode(AnalyticsJSON::object(built), json::Keys::plain), QByteArray(R"({"alpha":"x","zeta":true})"));
        QCOMPARE(built.keys(), (QList<QString>{QStringLiteral("alpha"), QStringLiteral("zeta")}));
        // The key zet is only the beginning of zeta, so a lookup that stopped comparing at the
        // shorter length would wrongly find it.
        QVERIFY(built.contains(QLatin1String("zeta")) && !built.contains(QLatin1String("zet")));
        QCOMPARE(*built.constFind(QLatin1String("alpha")), AnalyticsJSON::string(QStringLiteral("x")));
        QVERIFY(built.constFind(QStringLiteral("beta")) == built.constEnd());
        // An absent key reads as null, the same as a member that is null. Code that has to tell
        // the two apart needs contains or constFind.
        QCOMPARE(built.value(QStringLiteral("beta")), AnalyticsJSON::null());
        // remove returns how many members it took out, so the second call on the same key gives 0
        // and does no harm.
        QCOMPARE(built.remove(QStringLiteral("alpha")), 1);
        QCOMPARE(built.remove(QStringLiteral("alpha")), 0);
        QVERIFY(built != listed);
        // Nested objects under props keep their own keys and convert the ones below.
        const AnalyticsJSON nested = analytics<AnalyticsJSON>(R"({"props":{"b_c":{"d_e":1},"a":[{"f_g":null}]}})");
        // Under props, a and b_c keep their spelling, while f_g and d_e one level further down
        // become fG and dE. The output lists a first because of the key order.
        QCOMPARE(json::encode(nested, json::Keys::plain), QByteArray(R"({"props":{"a":[{"fG":null}],"b_c":{"dE":1}}})"));
    }

    void listsWhoseObjectsChangeFromOneToTheNext()
    {
        // Each object is read for itself, whatever keys and texts the one before it held: fields
        // moved, missing or sent in another spelling, unknown keys between them, texts that share
        // a beginning or differ only beyond ASCII.
        const auto rows = analytics<QList<WireListRow>>(R"([
            {"install_row":1,"name":"a"},
            {"installRow":2,"install_row":3,"name":"a"},
            {"name":"b"},
            {"zzz":0,"install_row":5,"Plan_Name":"p","name":"b"},
            {"plan_name":"q","Plan_Name":"p"},
            {"day_7":"d","name":"日本"},
            {"name":"日本x","unknown_key":1},
            {"name":"😀","a__b":"ab"},
            {"a_b":"s","name":"😀","aB":"t"},
            {"a_b":"s"},
            {"install_row":1,"name":"a"}
        ])");
        using R = WireListRow;
        // Where spellings compete, the exact name wins over snake_case, and snake_case over any
        // other form. Row 1 takes installRow 2 over install_row 3, row 4 takes plan_name q over
        // Plan_Name p, and row 8 takes aB t over a_b s, though a_b comes first.
        const QList<R> expected{
            R{1, QStringLiteral("a"), {}, {}, {}},
            R{2, QStringLiteral("a"), {}, {}, {}},
            R{{}, QStringLiteral("b"), {}, {}, {}},
            R{5, QStringLiteral("b"), QStringLiteral("p"), {}, {}},
            R{{}, {}, QStringLiteral("q"), {}, {}},
            R{{}, QStringLiteral("日本"), {}, QStringLiteral("d"), {}},
            R{{}, QStringLiteral("日本x"), {}, {}, {}},
            R{{}, QStringLiteral("😀"), {}, {}, QStringLiteral("ab")},
            R{{}, QStringLiteral("😀"), {}, {}, QStringLiteral("t")},
            R{{}, {}, {}, {}, QStringLiteral("s")},
            R{1, QStringLiteral("a"), {}, {}, {}},
        };
        // The sizes come first, since a shorter result would make the loop below read past its
        // end.
        QCOMPARE(rows.size(), expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QVERIFY2(rows[i] == expected[i], qPrintable(QStringLiteral("row %1: %2").arg(i).arg(QString::fromUtf8(json::encode(rows[i], json::Keys::plain)))));
        }
        // The same text read in another mode right after is read in that mode.
        const QByteArray text = R"([{"a_b":{"c_d":"x"}},{"a_b":{"c_d":"x"}}])";
        // Decodes the same bytes twice, first with converted keys and then as sent. Anything
        // remembered from the first reading, such as a_b standing for aB, would show up in the
        // second.
        const auto converted = json::decode<QList<AnalyticsJSON>>(text, json::Keys::analytics);
        const auto asSent = json::decode<QList<AnalyticsJSON>>(text, json::Keys::plain);
        const AnalyticsJSON cx = AnalyticsJSON::object({{QStringLiteral("aB"), AnalyticsJSON::object({{QStringLiteral("cD"), AnalyticsJSON::string(QStringLiteral("x"))}})}});
        const AnalyticsJSON sx = AnalyticsJSON::object({{QStringLiteral("a_b"), AnalyticsJSON::object({{QStringLiteral("c_d"), AnalyticsJSON::string(QStringLiteral("x"))}})}});
        QCOMPARE(converted, (QList<AnalyticsJSON>{cx, cx}));
        QCOMPARE(asSent, (QList<AnalyticsJSON>{sx, sx}));
    }

    void freeFormObjectsInAListKeepTheirOwnTexts()
    {
        // Objects at the same place of a list, and at several depths, whose keys and texts repeat,
        // change, swap or differ only in their last character; more members than a short object.
        QByteArray text = "[";
        QList<AnalyticsJSON> expected;
        // Neighbours are chosen to be easily confused: x repeats, é and e look alike but differ in
        // length as UTF-8, and the two emoji differ only in their last byte. The empty text is
        // there as the shortest case.
        const QStringList texts{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("é"), QStringLiteral("e"), QStringLiteral("😀"), QStringLiteral("😁"), QStringLiteral(""), QStringLiteral("x")};
        for (qsizetype i = 0; i < 40; ++i) {
            AnalyticsJSON::Object object;
            AnalyticsJSON::Object inner;
            QByteArray members;
            QByteArray innerMembers;
            for (qsizetype k = 0; k < 20; ++k) {
                // Any 20 consecutive values of i + k hold five multiples of 4, so each object
                // keeps 15 of its 20 keys, and 16 members with nested. Which five go shifts with
                // i: object 0 lacks k = 0, 4, 8, 12 and 16, object 1 lacks 3, 7, 11, 15 and 19.
                if ((i + k) % 4 == 0)
                    continue;  // a key missing here and there moves the rest
                const QString key = (k % 3 ? QStringLiteral("key_") : QStringLiteral("clé_")) + QString::number(k);
                // Halving i as an integer gives two objects in a row the same text under the same
                // key, and then moves on by one. For k = 2, objects 0 and 1 have y and objects 2
                // and 3 have é.
                const QString value = texts[(i / 2 + k) % texts.size()];
                const QByteArray pair = "\"" + key.toUtf8() + "\":" + ((i + k) % 5 == 0 ? QByteArray::number(k) : "\"" + value.toUtf8() + "\"");
                // The condition for a number has to match the one in the line above, or the
                // expected value would no longer describe the text that is sent.
                const AnalyticsJSON v = wireListValue((i + k) % 5 == 0, k, value);
                members += (members.isEmpty() ? "" : ",") + pair;
                // The expected key comes from json::camelCase itself, so this test checks which
                // values belong to which object. The rule for the keys is checked with literal
                // names elsewhere in this class.
                object.insert(json::camelCase(key), v);
                if (k < 6) {
                    innerMembers += (innerMembers.isEmpty() ? "" : ",") + pair;
                    inner.insert(json::camelCase(key), v);
                }
            }
            object.insert(QStringLiteral("nested"), AnalyticsJSON::object(inner));
            // The comma before nested relies on members never being empty, which holds because 15
            // keys always remain. The explicit QByteArray is needed, since two C strings cannot be
            // joined with a plus.
            text += (i ? "," : "") + QByteArray("{") + members + ",\"nested\":{" + innerMembers + "}}";
            expected.append(AnalyticsJSON::object(object));
        }
        text += "]";
        const auto decoded = json::decode<QList<AnalyticsJSON>>(text, json::Keys::analytics);
        QCOMPARE(decoded.size(), expected.size());
        for (qsizetype i = 0; i < decoded.size(); ++i)
            QVERIFY2(decoded[i] == expected[i], qPrintable(QStringLiteral("object %1: %2").arg(i).arg(QString::fromUtf8(json::encode(decoded[i], json::Keys::plain)))));
    }

    void headerDefaultsAndEncoding()
    {
        const auto h = analytics<AnalyticsAppHeader>("{\"id\":3,\"name\":\"Trail\"}");
        QCOMPARE(h.platform, StorePlatform::ios);
        QCOMPARE(h.storeId, QString());
        // With only an id and a name sent, accepting is the one flag that starts as true. Reading
        // it as false would show a new app as refusing data.
        QVERIFY(!h.iconUrl && !h.enabledAt && !h.lastReceivedAt && !h.received && h.accepting && !h.suspended);
        QCOMPARE(h.sampleRate, 1.0);
        // With no received key in the answer, a last received time is enough to set the flag. The
        // next line shows that a received key that was sent takes precedence, even when it
        // contradicts the time.
        QVERIFY(analytics<AnalyticsAppHeader>("{\"id\":3,\"name\":\"T\",\"last_received_at\":\"2024-03-05T10:00:00Z\"}").received);
        QVERIFY(!analytics<AnalyticsAppHeader>("{\"id\":3,\"name\":\"T\",\"received\":false,\"last_received_at\":\"2024-03-05T10:00:00Z\"}").received);
        // An empty optional is left out of the encoded text altogether and not written as null.
        QVERIFY(!json::encode(h, json::Keys::plain).contains("iconUrl"));
        const auto full = analytics<AnalyticsAppHeader>("{\"id\":4,\"name\":\"N\",\"icon_url\":\"https://x/i.png\",\"platform\":\"android\"," "\"store_id\":\"com.x\",\"enabled_at\":\"2024-01-01T00:00:00Z\",\"accepting\":false,\"suspended\":true,\"sample_rate\":0.25}");
        QCOMPARE(roundTrip(full), full);
        // The copy keeps the flag in step with the time: clearing the time clears received, and
        // setting one turns it on. The text t shows that the time is not parsed here.
        const auto cleared = full.withLastReceivedAt(std::nullopt);
        QVERIFY(!cleared.received && !cleared.lastReceivedAt);
        QCOMPARE(cleared.withLastReceivedAt(QStringLiteral("t")).received, true);
        // The name has no default, so an answer without it fails as a whole.
        QVERIFY_THROWS_EXCEPTION(APIError, analytics<AnalyticsAppHeader>("{\"id\":3}"));
    }

    void sharedPartsDecodeWithTheirDefaults()
    {
        // When installs is absent it is taken from count, rounded to the nearest whole number with
        // halves going away from zero: 2.5 gives 3 and -2.5 gives -3. An installs that was sent is
        // used as it is, as 7 and 2 below show.
        QCOMPARE(analytics<AnalyticsCount>("{\"count\":2.5}").installs, 3);
        QCOMPARE(analytics<AnalyticsCount>("{\"count\":-2.5}").installs, -3);
        QCOMPARE(analytics<AnalyticsCount>("{}"), (AnalyticsCount{0, 0}));
        QCOMPARE(analytics<AnalyticsCount>("{\"count\":7,\"installs\":2}").installs, 2);
        QCOMPARE(analytics<AnalyticsStageKind>("\"paywall\""), AnalyticsStageKind::paywall);
        // Kinds are matched by their exact text, so even Paywall with a capital falls back to
        // step. An unknown kind does not fail the answer.
        for (const char *odd : {"\"Paywall\"", "\"onboarding\"", "\"\""})
            QCOMPARE(analytics<AnalyticsStageKind>(odd), AnalyticsStageKind::step);
        QVERIFY(isMonetization(AnalyticsStageKind::trial) && !isMonetization(AnalyticsStageKind::complete));
        // A filter of the wrong type is dropped on its own: the number 5 leaves version empty
        // while country is still read. An answer that is no object at all gives the empty filters.
        const auto vf = analytics<AnalyticsViewFilters>("{\"version\":5,\"country\":\"US\"}");
        QCOMPARE(vf.country, QStringLiteral("US"));
        QVERIFY(!vf.version && !vf.platform);
        QCOMPARE(analytics<AnalyticsViewFilters>("null"), AnalyticsViewFilters{});
        QCOMPARE(analytics<AnalyticsViewFilters>("[1]"), AnalyticsViewFilters{});
        QVERIFY_THROWS_EXCEPTION(APIError, analytics<AnalyticsFiltersEcho>("{\"from\":\"2024-03-01\"}"));
        QVERIFY(!analytics<AnalyticsFiltersEcho>("{\"from\":\"a\",\"to\":\"b\"}").version);
        // The rate may be absent, but the line below shows that eligible may not.
        QVERIFY(!analytics<AnalyticsWindowFigure>("{\"days\":7,\"eligible\":{\"count\":3},\"count\":1,\"installs\":1}").rate);
        QVERIFY_THROWS_EXCEPTION(APIError, analytics<AnalyticsWindowFigure>("{\"days\":7,\"count\":1,\"installs\":1}"));
        QVERIFY(analytics<AnalyticsHeaderResponse>("{\"app\":{\"id\":1,\"name\":\"A\"},\"enabled\":true,\"holds_data\":true}").holdsData);
    }

    void filterOptionsFallBackAndDefault()
    {
        const auto empty = analytics<AnalyticsOptionsResponse>("{}");
        QCOMPARE(empty, AnalyticsOptionsResponse{});
        // A null filters counts as absent, so the filter_options spelling is read in its place,
        // and segment_options likewise stands in for segment.
        const auto alt = analytics<AnalyticsOptionsResponse>(
            "{\"filters\":null,\"filter_options\":{\"versions\":[{\"value\":\"1.0\",\"count\":2.5}]},\"segment_options\":{\"events\":[\"open\"]},\"today\":\"2024-03-10\"}");
        QCOMPARE(alt.filters.versions.size(), 1);
        QCOMPARE(alt.filters.versions[0].installs, 3);
        QCOMPARE(alt.segment.events, QStringList{QStringLiteral("open")});
        QCOMPARE(alt.today, QStringLiteral("2024-03-10"));
        const auto both = analytics<AnalyticsOptionsResponse>(
            "{\"filters\":{\"countries\":[{\"value\":\"us\"}]},\"filter_options\":{\"versions\":[{\"value\":\"1.0\"}]}}");
        // Once filters holds an object, filter_options is ignored completely. The two are not
        // merged, so its version does not appear.
        QVERIFY(both.filters.versions.isEmpty());
        QCOMPARE(both.filters.countries[0], (AnalyticsFilterOption{QStringLiteral("us"), 0, 0}));
        QCOMPARE(analytics<AnalyticsFilterOption>("{\"value\":\"a\",\"count\":-2.5}").installs, -3);
        // The fallback runs one way only: installs can come from count, but a count that was not
        // sent stays 0 even when installs is 7.
        QCOMPARE(analytics<AnalyticsFilterOption>("{\"value\":\"a\",\"installs\":7}"), (AnalyticsFilterOption{QStringLiteral("a"), 0, 7}));
        QVERIFY(analytics<AnalyticsOptionsResponse>("{\"filters\":{\"experiments\":[{\"experiment\":\"e\"}]}}").filters.experiments[0].variants.isEmpty());
        QVERIFY(analytics<AnalyticsOptionsResponse>("{\"segment\":{\"user_props\":[{\"key\":\"plan\"}]}}").segment.userProps[0].values.isEmpty());
        // A value of a user property needs its installs, unlike a filter option, where us alone
        // was enough above.
        QVERIFY_THROWS_EXCEPTION(APIError, analytics<AnalyticsOptionsResponse>("{\"segment\":{\"user_props\":[{\"key\":\"plan\",\"values\":[{\"value\":\"pro\"}]}]}}"));
        // Only a null or absent filters leads to the other spelling. An array is a wrong type and
        // fails the answer, even though filter_options is there to read.
        QVERIFY_THROWS_EXCEPTION(APIError, analytics<AnalyticsOptionsResponse>("{\"filters\":[],\"filter_options\":{}}"));
        QCOMPARE((AnalyticsFilterOption{QStringLiteral("a"), 0.0, 1}), (AnalyticsFilterOption{QStringLiteral("a"), -0.0, 1}));
        QCOMPARE(qHash(AnalyticsFilterOption{QStringLiteral("a"), 0.0, 1}), qHash(AnalyticsFilterOption{QStringLiteral("a"), -0.0, 1}));
        QVERIFY((AnalyticsFilterOption{QStringLiteral("a"), 1, 1}) != (AnalyticsFilterOption{QStringLiteral("a"), 1, 2}));
        const auto rich = analytics<AnalyticsOptionsResponse>("{\"filters\":{\"versions\":[{\"value\":\"2.0\",\"count\":10,\"installs\":9}]," "\"experiments\":[{\"experiment\":\"paywall_copy\",\"variants\":[{\"value\":\"a\",\"count\":4}]}]}," "\"segment\":{\"user_props\":[{\"key\":\"plan\",\"values\":[{\"value\":\"pro\",\"installs\":3}]}],\"events\":[\"open\"]}," "\"period\":{\"from\":\"2024-02-10\",\"to\":\"2024-03-10\"},\"today\":\"2024-03-10\"}");
        QCOMPARE(roundTrip(rich), rich);
    }

    void savedViewsDecodeWithDefaults()
    {
        QCOMPARE(analytics<AnalyticsViewsResponse>("{}"), AnalyticsViewsResponse{});
        const auto v = analytics<AnalyticsSavedView>("{\"id\":9,\"kind\":\"trend\",\"name\":\"Opens\"}");
        // A definition that is absent or null becomes an empty object, so code that looks up keys
        // in it need not handle null.
        QCOMPARE(v.definition, AnalyticsJSON::object());
        QCOMPARE(v.filters, AnalyticsViewFilters{});
        QVERIFY(!v.periodDays && !v.position);
        QCOMPARE(v.defaultDays, 30);
        QCOMPARE(analytics<AnalyticsSavedView>("{\"id\":9,\"kind\":\"trend\",\"name\":\"O\",\"definition\":null,\"default_days\":null}").definition,
                 AnalyticsJSON::object());
        const auto odd = analytics<AnalyticsSavedView>("{\"id\":1,\"kind\":\"Heatmap\",\"name\":\"H\",\"period_days\":14,\"position\":2}");
        // An unknown kind is read as other but keeps its text, so a view saved with such a kind
        // can be encoded again without losing it.
        QCOMPARE(odd.kind.known(), AnalyticsViewKind::Known::other);
        QCOMPARE(odd.kind.rawValue(), QStringLiteral("Heatmap"));
        QVERIFY(json::encode(odd, json::Keys::plain).contains("\"kind\":\"Heatmap\""));
        QCOMPARE(roundTrip(odd), odd);
        auto unpinned = odd;
        unpinned.position.reset();
        QVERIFY(unpinned != odd);
        // The raw text takes part in the comparison with its case, so funnel and Funnel are
        // different kinds.
        QVERIFY(AnalyticsViewKind::fromRaw(QStringLiteral("funnel")) != AnalyticsViewKind::fromRaw(QStringLiteral("Funnel")));
        // One view without a name fails the whole list. It is not skipped.
        QVERIFY_THROWS_EXCEPTION(APIError, analytics<AnalyticsViewsResponse>("{\"views\":[{\"id\":1,\"kind\":\"trend\"}]}"));
    }

    void indexRecordsDecode()
    {
        const auto empty = APIClient::decode<AnalyticsIndexResponse>("{}");
        QVERIFY(empty.apps.isEmpty() && empty.available.isEmpty() && empty.recent.isEmpty());
        QCOMPARE(empty.availableTotal, 0);
        QVERIFY(!empty.availableNextOffset);
        const auto three = APIClient::decode<AnalyticsIndexResponse>(
            "{\"available\":[{\"tracked_app_id\":1,\"name\":\"A\"},{\"tracked_app_id\":2,\"name\":\"B\",\"platform\":\"android\",\"kept_data\":true},{\"tracked_app_id\":3,\"name\":\"C\",\"inbox_id\":30}]}");
        // The total is not in this answer, so it is taken from the number of apps listed, here 3.
        QCOMPARE(three.availableTotal, 3);
        QCOMPARE(three.available[0].platform, StorePlatform::ios);
        QVERIFY(!three.available[0].keptData);
        QVERIFY(three.available[1].keptData);
        QCOMPARE(three.available[2].inboxId, 30);
        const char *entry = "{\"apps\":[{\"id\":5,\"name\":\"Trail\",\"platform\":\"ios\",\"summary\":{\"inbox_id\":5,\"from\":\"2024-02-10\",\"to\":\"2024-03-10\"," "\"count\":120,\"installs\":120,\"completion_rate\":0.5,\"windows\":{\"trial\":{\"days\":7,\"eligible\":100},\"paid\":{\"days\":30,\"eligible\":80}},\"sampled\":false}}]}";
        const auto index = APIClient::decode<AnalyticsIndexResponse>(entry);
        // The text has id and name beside summary in one object. The record splits them, reading
        // the header's fields from that same object.
        QCOMPARE(index.apps[0].header.name, QStringLiteral("Trail"));
        QCOMPARE(index.apps[0].summary.to, QStringLiteral("2024-03-10"));
        QCOMPARE(roundTrip(index), index);
        // An app without a summary fails the answer, while the lists themselves may be absent.
        QVERIFY_THROWS_EXCEPTION(APIError, APIClient::decode<AnalyticsIndexResponse>("{\"apps\":[{\"id\":5,\"name\":\"T\"}]}"));
    }

    void enableAnswersComeInFourShapes()
    {
        // The id can come from inbox, from app, from a bare id or from inbox_id. Only the app
        // shape also fills the app field.
        QCOMPARE(APIClient::decode<AnalyticsEnableResponse>("{\"inbox\":{\"id\":12}}"), (AnalyticsEnableResponse{12, std::nullopt}));
        const auto withApp = APIClient::decode<AnalyticsEnableResponse>("{\"app\":{\"id\":12,\"name\":\"A\"}}");
        QCOMPARE(withApp.inboxId, 12);
        QCOMPARE(withApp.app->name, QStringLiteral("A"));
        QCOMPARE(APIClient::decode<AnalyticsEnableResponse>("{\"id\":12}").inboxId, 12);
        // The app here has no id and a number for its name. Since inbox_id already gives the id,
        // the unreadable app is dropped and the answer still succeeds.
        const auto broken = APIClient::decode<AnalyticsEnableResponse>("{\"inbox_id\":4,\"app\":{\"name\":7}}");
        QCOMPARE(broken, (AnalyticsEnableResponse{4, std::nullopt}));
        QVERIFY_THROWS_EXCEPTION(APIError, APIClient::decode<AnalyticsEnableResponse>("{}"));
    }

    void indexMerges()
    {
        auto app = [](qint64 id) { return AnalyticsAvailableApp{id, QString::number(id), {}, StorePlatform::ios, {}, false}; };
        auto ids = [](const AnalyticsIndexResponse &r) {
            QList<qint64> out;
            for (const auto &a : r.available)
                out.append(a.trackedAppId);
            return out;
        };
        AnalyticsIndexResponse fresh;
        fresh.available = {app(1), app(2)};
        fresh.availableTotal = 10;
        fresh.availableNextOffset = 2;
        // The argument is the list shown before the refresh. Its first two apps match the fresh
        // page, so 3 and 4, loaded by earlier paging, stay behind it, and the next offset moves
        // from 2 to 4 so that paging goes on after them.
        auto merged = fresh.mergingRefresh({app(1), app(2), app(3), app(4)});
        QCOMPARE(ids(merged), (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(merged.availableNextOffset, 4);
        // Nothing in the old list matches the fresh page, so it is dropped and the fresh answer
        // stands unchanged.
        QCOMPARE(fresh.mergingRefresh({app(7), app(8), app(9)}), fresh);
        // The same apps in another order still count as a match. The fresh order wins, then 3
        // follows, and the offset becomes 3.
        merged = fresh.mergingRefresh({app(2), app(1), app(3)});
        QCOMPARE(ids(merged), (QList<qint64>{1, 2, 3}));
        QCOMPARE(merged.availableNextOffset, 3);

        AnalyticsIndexResponse shown;
        shown.available = {app(1), app(2)};
        AnalyticsIndexResponse page;
        // App 2 is already shown and appears again on this page, as happens when the list shifts
        // between two requests. It must not be added twice.
        page.available = {app(3), app(2)};
        page.availableTotal = 9;
        page.availableNextOffset = 4;
        const auto appended = shown.appendingPage(page);
        QCOMPARE(ids(appended), (QList<qint64>{1, 2, 3}));
        QCOMPARE(appended.availableTotal, 9);
        // The total and the next offset come from the page. The offset is 4 although only three
        // apps are shown, because it counts places in the server's list and not the rows kept
        // here.
        QCOMPARE(appended.availableNextOffset, 4);

        AnalyticsIndexResponse one;
        one.available = {app(1)};
        one.availableTotal = 1;
        one.availableNextOffset = 0;
        const auto removed = one.removingAvailable(1);
        QVERIFY(removed.available.isEmpty());
        QCOMPARE(removed.availableTotal, 0);
        // The offset is already 0 and must stay there. Lowering it with the total would give -1.
        QCOMPARE(removed.availableNextOffset, 0);
        QCOMPARE(one.removingAvailable(5), one);
    }

    void failuresMapFromErrors_data()
    {
        // The number is an index into the errors array in the test below, so the rows and that
        // array have to keep the same order.
        QTest::addColumn<int>("which");
        QTest::addColumn<AnalyticsFailure>("expected");
        QTest::newRow("409 whatever its message") << 0 << AnalyticsFailure::disabled();
        QTest::newRow("404 without message") << 1 << AnalyticsFailure::notFound(QStringLiteral("This item no longer exists."));
        // The field start carries two messages. Only the first is kept, both as the overall text
        // and under the field.
        QTest::newRow("422 without message") << 2
                                             << AnalyticsFailure::invalid(QStringLiteral("first"), {{QStringLiteral("start"), QStringLiteral("first")}});
        QTest::newRow("cancelled request") << 3 << AnalyticsFailure::message(QStringLiteral("The request was interrupted. Try again."));
        QTest::newRow("offline") << 4 << AnalyticsFailure::offline();
        QTest::newRow("unauthorized") << 5 << AnalyticsFailure::message(QStringLiteral("Your session expired. Please sign in again."));
        QTest::newRow("abandoned task") << 6 << AnalyticsFailure::message(QStringLiteral("The request was interrupted. Try again."));
        QTest::newRow("already a failure") << 7 << AnalyticsFailure::notFound(QStringLiteral("x"));
    }
    void failuresMapFromErrors()
    {
        QFETCH(int, which);
        QFETCH(AnalyticsFailure, expected);
        // Built afresh for each row, in the order of the which column. The entries are exception
        // pointers because from has to sort out different thrown types: APIError,
        // AnalyticsTaskCancelled and AnalyticsFailure itself.
        const std::exception_ptr errors[] = {
            std::make_exception_ptr(APIError::server(409, QStringLiteral("off"))),
            std::make_exception_ptr(APIError::notFound()),
            std::make_exception_ptr(APIError::validation({{QStringLiteral("start"), {QStringLiteral("first"), QStringLiteral("second")}}})),
            std::make_exception_ptr(APIError::transport(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"))),
            std::make_exception_ptr(APIError::offline()),
            std::make_exception_ptr(APIError::unauthorized()),
            std::make_exception_ptr(AnalyticsTaskCancelled()),
            std::make_exception_ptr(AnalyticsFailure::notFound(QStringLiteral("x"))),
        };
        QCOMPARE(AnalyticsFailure::from(errors[which]), expected);
    }

    void failureTexts()
    {
        // Blanks and line ends around the message are ignored, but the sentence itself has to
        // match to its final full stop, as the third check shows.
        QVERIFY(isMissingRouteMessage(QStringLiteral("  That endpoint does not exist.\n")));
        QVERIFY(isMissingRouteMessage(QStringLiteral("The route analytics/1/x could not be found.")));
        QVERIFY(!isMissingRouteMessage(QStringLiteral("The route analytics/1/x could not be found")));
        QCOMPARE(AnalyticsFailure::offline().beforeLastChangeMessage(), QStringLiteral("Offline - these numbers are from before your last change."));
        // Offline has a sentence of its own. Other failures are shown with their own message
        // between the prefix and the note about the last change.
        QCOMPARE(AnalyticsFailure::disabled().beforeLastChangeMessage(),
                 QStringLiteral("Could not update: Analytics is off for this app. These numbers are from before your last change."));
        // A 404 with the text of a missing route is explained as a server that is too old, not as
        // an item that no longer exists.
        QCOMPARE(analyticsErrorMessage(std::make_exception_ptr(APIError::notFound(QStringLiteral("That endpoint does not exist.")))),
                 QStringLiteral("This needs the latest Quenmoor server. Try again in a little while."));
        QCOMPARE(analyticsErrorMessage(std::make_exception_ptr(APIError::server(500))), QStringLiteral("Server error (500)."));
    }

    void serviceRequests()
    {
        FakeAnalyticsService service;
        // Each entry is an answer given to requests for that path, so the calls below can finish
        // without a network.
        service.automatic.insert(QStringLiteral("events/prop-trend"), QByteArray("{}"));
        service.automatic.insert(QStringLiteral("options"), QByteArray("{}"));
        service.automatic.insert(QStringLiteral("apps"), QByteArray("{}"));
        testsupport::run(service.get<AnalyticsJSON>(42, QStringLiteral("events/prop-trend"), {{QStringLiteral("event"), QStringLiteral("open")}}));
        QCOMPARE(service.last(QStringLiteral("events/prop-trend"))->query, (AnalyticsQuery{{QStringLiteral("event"), QStringLiteral("open")}}));
        testsupport::run(service.options(42, {{QStringLiteral("default_days"), QStringLiteral("7")}}, 90));
        // The days passed as an argument replace a default_days already in the query: 7 goes in
        // and 90 is sent.
        QCOMPARE(service.last(QStringLiteral("options"))->query.value(QStringLiteral("default_days")), QStringLiteral("90"));
        testsupport::run(service.apps(QStringLiteral("   "), std::nullopt));
        // A search of blanks only and an empty offset add nothing, so the request has no q and no
        // offset, not empty ones.
        QVERIFY(service.last(QStringLiteral("apps"))->query.isEmpty());
        testsupport::run(service.apps(QString(150, QLatin1Char('a')), 20));
        QCOMPARE(service.last(QStringLiteral("apps"))->query.value(QStringLiteral("q")), QString(100, QLatin1Char('a')));
        QCOMPARE(service.last(QStringLiteral("apps"))->query.value(QStringLiteral("offset")), QStringLiteral("20"));
        // A hundred emoji of two code units each are kept whole.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(120);
        // The limit of 100 counts whole characters. 120 emoji are cut to 100, which is 200 code
        // units, while a cut at 100 units would keep only 50.
        QCOMPARE(AnalyticsService::searchText(emoji)->size(), 200);
        QCOMPARE(AnalyticsService::address(42, QStringLiteral("views/7/card")), QStringLiteral("analytics/42/views/7/card"));
        // The automatic answer for options is an empty object, which lacks the id and name a
        // header needs. The decoding error has to reach the caller through the task.
        QVERIFY_THROWS_EXCEPTION(APIError, testsupport::run(service.get<AnalyticsAppHeader>(1, QStringLiteral("options"), {})));
    }

    void sendEncodesTheBodyWithBackendKeys()
    {
        struct Body {
            qint64 trackedAppId = 3;
            // The field is declared under its C++ name. Turning it into tracked_app_id is left to
            // send, which is what this test checks.
            static auto jsonFields() { return std::make_tuple(json::field("trackedAppId", &Body::trackedAppId)); }
        };
        FakeAnalyticsService service;
        service.automatic.insert(QStringLiteral("alerts/3"), QByteArray("{\"deleted\":true}"));
        const auto answer = testsupport::run(service.send<AnalyticsDeletedResponse>(1, QStringLiteral("alerts/3"), HTTPMethod::delete_, AnyEncodable(Body{})));
        QVERIFY(answer.deleted);
        // Compares the exact bytes, so a changed key spelling or any added blank would show.
        QCOMPARE(*service.last(QStringLiteral("alerts/3"))->body, QByteArray("{\"tracked_app_id\":3}"));
        QCOMPARE(service.last(QStringLiteral("alerts/3"))->method, QStringLiteral("DELETE"));
    }
};

// Supplies main for this test program. The moc file is included after it because the class with
// Q_OBJECT is defined in a source file and not in a header, so its generated code has to be
// compiled here, where the class is known.
QTEST_MAIN(TestAnalyticsWire)
#include "tst_analytics_wire.moc"
