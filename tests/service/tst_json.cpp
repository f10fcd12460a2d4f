// The JSON coding facility: the two key rules, field kinds (required, optional, lenient),
// maps, 64-bit integers, explicit keys and the error paths.
#include "service/APIClient.h"
#include "service/AccountRecords.h"
#include "service/Json.h"
#include "service/ResponseCache.h"
#include "support/DecodeOutcome.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Has no field list, being a plain word in JSON; the Codec specialization below reads and writes
// it.
enum class Tone { calm, loud };

// The smallest record, used as a list element in Sample and as a direct member in
// JsonOptionsRecord.
struct Inner {
    QString label;
    static auto jsonFields() { return std::make_tuple(json::field("label", &Inner::label)); }
    bool operator==(const Inner &) const = default;
};

// One record with the field kinds most tests need. A new member has to be added to jsonFields() as
// well, or it is neither read nor written, and then to kSampleWire and the expected text in
// encodeKeepsFieldListOrder().
struct Sample {
    // A plain member like this is required: a missing key, null or another type fails the whole
    // record.
    QString countryCode;
    qint64 itunesId = 0;
    // Bounded by int, so 3000000000 is an error rather than a wrapped number, the largest int
    // being 2147483647.
    int rank = 0;
    double score = 0;
    bool active7d = false;
    // May be missing or null, and both read as empty. A value of another type is still an error.
    std::optional<QString> settingsUrl;
    std::optional<bool> needsReply;
    // A value of another type, such as "yes" or {}, reads as empty here instead of failing the
    // record.
    std::optional<bool> feedbackPrompt;  // lenient
    QList<Inner> items;
    std::optional<QHash<QString, int>> counts;
    QMap<QString, QStringList> errors;
    std::optional<Tone> tone;
    QString special;  // explicit key
    // Takes any JSON value as it is. Null counts as a value, so it is accepted although the field
    // is not optional.
    QJsonValue extra;

    // Compares member by member, doubles exactly, which the round-trip tests rely on to notice a
    // lost or changed field.
    bool operator==(const Sample &) const = default;

    // The order here is the order in which keys are written, and also the order in which fields
    // are checked, so it decides which of several errors is reported. Names are given as the
    // members are spelled; the wire mode turns "countryCode" into "country_code", while the plain
    // mode uses the name as it stands.
    static auto jsonFields()
    {
        return std::make_tuple(json::field("countryCode", &Sample::countryCode), json::field("itunesId", &Sample::itunesId),
                               json::field("rank", &Sample::rank), json::field("score", &Sample::score),
                               json::field("active7d", &Sample::active7d), json::field("settingsUrl", &Sample::settingsUrl),
                               json::field("needsReply", &Sample::needsReply),
                               json::field("feedbackPrompt", &Sample::feedbackPrompt, json::lenient),
                               json::field("items", &Sample::items), json::field("counts", &Sample::counts),
                               json::field("errors", &Sample::errors), json::field("tone", &Sample::tone),
                               json::field("special", &Sample::special, json::key("x-special")),
                               json::field("extra", &Sample::extra));
    }
};

// A backend answer with every kind of field.
const char *kSampleWire =
    R"({)"
    R"("country_code": "US", "itunes_id": 9007199254740993, "rank": 3, "score": 1.5, "active7d": true,)"
    R"("settings_url": "https://example.com/s", "needs_reply": false, "feedback_prompt": true,)"
    R"("items": [{"label": "a"}, {"label": "b"}], "counts": {"someKey": 1, "snake_key": 2},)"
    R"("errors": {"email_address": ["taken"]}, "tone": "loud", "x-special": "s", "extra": {"any": [1, 2]},)"
    R"("unknown_key": 42)"
    R"(})";

// A record of the analytics answers that come by the thousand (the live events).
struct JsonRecurringTextRecord {
    QString name;
    // Optional because some of the test's records leave the key out, even between records that
    // have it.
    std::optional<QString> platform;
    QString place;
    std::optional<qint64> rowId;
    // "rowId" is found under "row_id" in the analytics mode and under "rowId" in the plain mode.
    // The test replaces that key before it reads the same text with plain keys.
    static auto jsonFields()
    {
        using R = JsonRecurringTextRecord;
        return std::make_tuple(json::field("name", &R::name), json::field("platform", &R::platform), json::field("place", &R::place),
                               json::field("rowId", &R::rowId));
    }
    bool operator==(const JsonRecurringTextRecord &) const = default;
};

// A member type that reads a missing key as a value of its own.
struct JsonOptionsLevel {
    // A level made in code is 0, while one read from a record without the key is 7, so the tests
    // can tell the two apart.
    int value = 0;
    bool operator==(const JsonOptionsLevel &) const = default;
};

// Every field option in one record, between members of different sizes and alignments.
struct JsonOptionsRecord {
    // The members alternate between small and large types on purpose of the test: a value stored
    // at a wrong place would damage a neighbour and show in the comparison.
    bool flag = false;
    // Both null and a missing key read as an empty list.
    QList<int> counts;                  // orDefault
    // Not in the field list, so a decoded record must still hold 'x'. Any other value would mean
    // that a neighbouring field wrote over it.
    char pad = 'x';                     // not coded: stays as made
    std::optional<double> ratio;        // lenient
    QString label;
    std::optional<int> stars;           // its own reader
    JsonOptionsLevel level;             // missing reads as the codec's value
    Inner inner;
    std::optional<QString> note;        // explicit key
    // Reads the field in place of the usual codec. The pointer is null when the key is missing, so
    // it has to be tested before anything else.
    static std::optional<int> readStars(const QJsonValue *v, json::Keys)
    {
        // Gives -1 rather than an empty optional, so the tests can see that the reader was called
        // for a missing key.
        if (!v)
            return -1;
        // The field is read from a string of stars but written as a number. Without this branch, a
        // record that was encoded could not be decoded again.
        if (v->isDouble())  // as written back
            return v->toInt();
        if (!v->isString())
            throw json::DecodeError(QStringLiteral("expected stars"));
        // The count of characters is the value, so "***" reads as 3.
        return int(v->toString().size());  // as sent: "***"
    }
    // "note" has the explicit key "the-note", which holds in the wire mode; the plain and
    // analytics modes find it under "note". The member "pad" is left out deliberately, as its own
    // comment says.
    static auto jsonFields()
    {
        using R = JsonOptionsRecord;
        return std::make_tuple(json::field("flag", &R::flag), json::field("counts", &R::counts, json::orDefault),
                               json::field("ratio", &R::ratio, json::lenient), json::field("label", &R::label),
                               json::field("stars", &R::stars, json::reader(&R::readStars)), json::field("level", &R::level),
                               json::field("inner", &R::inner), json::field("note", &R::note, json::key("the-note")));
    }
    bool operator==(const JsonOptionsRecord &) const = default;
};

} // namespace

// A specialization must be declared before the first use that would instantiate the general
// template, so this stands ahead of the tests that decode a Sample.
template <>
struct json::Codec<Tone> {
    // toString() gives an empty string for a value that is not a string, so numbers, null and
    // objects match neither word and end in the error below.
    static Tone read(const QJsonValue &v, json::Keys)
    {
        if (v.toString() == QLatin1String("calm"))
            return Tone::calm;
        if (v.toString() == QLatin1String("loud"))
            return Tone::loud;
        // The optional around a Tone does not soften this: an unknown word fails the record
        // instead of leaving the field empty.
        throw json::DecodeError(QStringLiteral("unknown tone"));
    }
    // Anything other than calm is written as "loud", so a new enumerator needs a branch of its own
    // here as well as in read().
    static QJsonValue write(const Tone &t, json::Keys) { return t == Tone::calm ? QStringLiteral("calm") : QStringLiteral("loud"); }
};

// Makes the record known to Qt's type system, for its use as a column of test data. The macro
// belongs outside any namespace.
Q_DECLARE_METATYPE(JsonOptionsRecord)

template <>
struct json::Codec<JsonOptionsLevel> {
    // The level is a bare number in JSON, not an object. Handing it to the int reader keeps that
    // reader's checks on type and range.
    static JsonOptionsLevel read(const QJsonValue &v, json::Keys keys) { return {json::fromJson<int>(v, keys)}; }
    static QJsonValue write(const JsonOptionsLevel &l, json::Keys) { return l.value; }
    // Supplies the value for a key that is not there. With this, a member that is not optional can
    // be absent without an error.
    static JsonOptionsLevel missing() { return {7}; }
};

// Qt Test runs a test once for each row of the function with the same name and "_data" added, and
// QFETCH picks the row's values by column name. The column names and types must therefore agree
// between the two functions.
class TestJson : public QObject {
    Q_OBJECT
private slots:
    void snakeCase_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("wire");
        QTest::newRow("countryCode") << "countryCode" << "country_code";
        QTest::newRow("itunesId") << "itunesId" << "itunes_id";
        // A run of capitals is one word, so this is "page_url" and not "page_u_r_l".
        QTest::newRow("pageURL") << "pageURL" << "page_url";
        QTest::newRow("privateKeyPEM") << "privateKeyPEM" << "private_key_pem";
        // A digit does not start a word, and neither does the small letter after it.
        QTest::newRow("active7d") << "active7d" << "active7d";
        // The last capital of a run belongs to the word that follows: "URL" and "String", not
        // "URLS" and "tring".
        QTest::newRow("URLString") << "URLString" << "url_string";
        QTest::newRow("isAdmin") << "isAdmin" << "is_admin";
        QTest::newRow("analyticsUsageNotice") << "analyticsUsageNotice" << "analytics_usage_notice";
        QTest::newRow("id") << "id" << "id";
        // Underscores at either end are kept and none is added beside them.
        QTest::newRow("leading underscore") << "_private" << "_private";
        QTest::newRow("trailing underscore") << "value_" << "value_";
        // A capital after a digit does start a word.
        QTest::newRow("digits") << "top10Apps" << "top10_apps";
        QTest::newRow("empty") << "" << "";
    }
    void snakeCase()
    {
        QFETCH(QString, field);
        QFETCH(QString, wire);
        QCOMPARE(json::snakeCase(field), wire);
    }

    void camelCase_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("field");
        QTest::newRow("settings_url") << "settings_url" << "settingsUrl";
        QTest::newRow("needs_reply") << "needs_reply" << "needsReply";
        // The two rules are not inverses: "pageURL" becomes "page_url", which comes back as
        // "pageUrl".
        QTest::newRow("page_url") << "page_url" << "pageUrl";
        QTest::newRow("single piece unchanged") << "active7d" << "active7d";
        // With no underscore between letters there is nothing to join, so the text stays as it is,
        // capitals included. "SETTINGS_URL" below has two pieces and is lower-cased.
        QTest::newRow("single piece keeps capitals") << "someKey" << "someKey";
        // Outer underscores are set aside and put back; the pieces between them are converted.
        QTest::newRow("leading underscore") << "_private_key" << "_privateKey";
        QTest::newRow("trailing underscores") << "value_one__" << "valueOne__";
        QTest::newRow("both sides") << "__a_b__" << "__aB__";
        // A run of underscores between pieces counts as one separator and leaves no empty piece
        // behind.
        QTest::newRow("runs of underscores") << "a__b___c" << "aBC";
        QTest::newRow("capitals are lower-cased") << "SETTINGS_URL" << "settingsUrl";
        QTest::newRow("only underscores") << "___" << "___";
        QTest::newRow("underscore around single piece") << "_id_" << "_id_";
        // A digit has no capital form, so the result equals that of "active7d". Two different wire
        // keys can thus give one field name, which otherSpellingsOfAKeyDoNotMatch() takes up.
        QTest::newRow("digit piece") << "active_7d" << "active7d";
        // The first piece becomes all small letters; each later one gets a capital first letter
        // and small letters after it: "plan", "Name", "X9".
        QTest::newRow("mixed case pieces") << "Plan_NAME_x9" << "planNameX9";
        // Letters beyond ASCII change case by the same rule, in the first piece and in the later
        // one.
        QTest::newRow("beyond ASCII") << QStringLiteral("\u00c9T\u00c9_\u00e9t\u00c9") << QStringLiteral("\u00e9t\u00e9\u00c9t\u00e9");
        QTest::newRow("ASCII beside others") << QStringLiteral("plan_\u00e9lan") << QStringLiteral("plan\u00c9lan");
    }
    void camelCase()
    {
        QFETCH(QString, wire);
        QFETCH(QString, field);
        QCOMPARE(json::camelCase(wire), field);
    }

    void decodesEveryKindOfField()
    {
        const Sample s = json::decode<Sample>(kSampleWire);
        QCOMPARE(s.countryCode, QStringLiteral("US"));
        // This is 2^53 + 1. Had it passed through a double, it would arrive as 9007199254740992.
        QCOMPARE(s.itunesId, Q_INT64_C(9007199254740993));  // beyond a double's exact range
        QCOMPARE(s.rank, 3);
        QCOMPARE(s.score, 1.5);
        QVERIFY(s.active7d);
        QCOMPARE(s.settingsUrl, std::optional<QString>(QStringLiteral("https://example.com/s")));
        QCOMPARE(s.needsReply, std::optional<bool>(false));
        QCOMPARE(s.feedbackPrompt, std::optional<bool>(true));
        QCOMPARE(s.items.size(), 2);
        QCOMPARE(s.items[1].label, QStringLiteral("b"));
        // Map keys travel unchanged.
        QCOMPARE(s.counts->value(QStringLiteral("someKey")), 1);
        // The key rules are for field names. A map's keys are data, so "snake_key" does not turn
        // into "snakeKey".
        QCOMPARE(s.counts->value(QStringLiteral("snake_key")), 2);
        QCOMPARE(s.errors.value(QStringLiteral("email_address")), QStringList{QStringLiteral("taken")});
        QCOMPARE(s.tone, std::optional<Tone>(Tone::loud));
        QCOMPARE(s.special, QStringLiteral("s"));
        QVERIFY(s.extra.isObject());
    }

    void roundTripsInBothKeyModes()
    {
        const Sample s = json::decode<Sample>(kSampleWire);
        QCOMPARE(json::decode<Sample>(json::encode(s)), s);
        // The mode has to be the same on both sides: read in the wire mode, this text would lack
        // "country_code".
        QCOMPARE(json::decode<Sample>(json::encode(s, json::Keys::plain), json::Keys::plain), s);

        const QJsonObject wire = json::toJson(s).toObject();
        QVERIFY(wire.contains(QStringLiteral("country_code")));
        QVERIFY(wire.contains(QStringLiteral("x-special")));
        // Keys inside a map are not converted on writing either, or "someKey" would leave as
        // "some_key".
        QVERIFY(wire.value(QStringLiteral("counts")).toObject().contains(QStringLiteral("someKey")));
        const QJsonObject plain = json::toJson(s, json::Keys::plain).toObject();
        QVERIFY(plain.contains(QStringLiteral("countryCode")));
        // The explicit key "x-special" belongs to the wire mode; in the plain mode the field goes
        // by its own name.
        QVERIFY(plain.contains(QStringLiteral("special")));
        QVERIFY(plain.value(QStringLiteral("errors")).toObject().contains(QStringLiteral("email_address")));
        // 64-bit integers are written exactly.
        QVERIFY(json::encode(s).contains("9007199254740993"));
    }

    void absentOptionalsAreLeftOut()
    {
        Sample s = json::decode<Sample>(kSampleWire);
        s.settingsUrl.reset();
        s.counts.reset();
        const QJsonObject wire = json::toJson(s).toObject();
        QVERIFY(!wire.contains(QStringLiteral("settings_url")));
        QVERIFY(!wire.contains(QStringLiteral("counts")));
        // At the top level there is no key to leave out, so an empty optional is written as null.
        QCOMPARE(json::encode(std::optional<int>()), QByteArray("null"));
    }

    void optionalAndLenientFields_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");  // JSON text; empty: remove the key
        QTest::addColumn<bool>("decodes");
        QTest::newRow("optional missing") << "settings_url" << "" << true;
        QTest::newRow("optional null") << "settings_url" << "null" << true;
        // Optional covers a key that is missing or null, not a value of another type.
        QTest::newRow("optional wrong type") << "settings_url" << "12" << false;
        QTest::newRow("lenient wrong type") << "feedback_prompt" << "\"yes\"" << true;
        QTest::newRow("lenient object") << "feedback_prompt" << "{}" << true;
        QTest::newRow("required missing") << "country_code" << "" << false;
        QTest::newRow("required null") << "country_code" << "null" << false;
        QTest::newRow("required wrong type") << "country_code" << "1" << false;
        // Numbers are not taken for truth values, not even 1.
        QTest::newRow("bool as number") << "active7d" << "1" << false;
        QTest::newRow("integer with fraction") << "itunes_id" << "1.5" << false;
        QTest::newRow("integer as string") << "itunes_id" << "\"12\"" << false;
        QTest::newRow("int out of range") << "rank" << "3000000000" << false;
        QTest::newRow("negative int") << "rank" << "-7" << true;
        // Written with an exponent and still a whole number, but far beyond 64 bits.
        QTest::newRow("huge number") << "itunes_id" << "1e30" << false;
        QTest::newRow("custom codec error") << "tone" << "\"shouting\"" << false;
        QTest::newRow("element of wrong type") << "items" << "[{\"label\": 1}]" << false;
        QTest::newRow("map value of wrong type") << "counts" << "{\"a\": \"b\"}" << false;
        // The field holds a JSON value, so null is its content here and not the lack of one.
        QTest::newRow("required JSON value null") << "extra" << "null" << true;
    }
    void optionalAndLenientFields()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, decodes);
        // Starts from the complete sample, so the one changed key is the sole reason for a
        // failure.
        QJsonObject obj = json::parse(kSampleWire).toObject();
        if (value.isEmpty())
            obj.remove(key);
        else
            obj.insert(key, json::parse(value.toUtf8()));
        bool ok = true;
        // Turns the error into a flag, so rows that should decode and rows that should not end in
        // the same comparison.
        try {
            const Sample s = json::fromJson<Sample>(obj);
            // The sample has true here, so an empty result shows that the replaced value was read
            // and dropped.
            if (key == QLatin1String("feedback_prompt"))
                QVERIFY(!s.feedbackPrompt);
            // Reached for the missing and the null row. The row with 12 has thrown before this
            // point.
            if (key == QLatin1String("settings_url"))
                QVERIFY(!s.settingsUrl);
        } catch (const json::DecodeError &) {
            ok = false;
        }
        QCOMPARE(ok, decodes);
    }

    void errorsNameTheirPlace()
    {
        try {
            // The second element has two mistakes: no "itunes_id" and a number as label. Fields
            // are checked in the order of the field list, where itunesId comes before items, so
            // the missing key is the one reported. Indexes in the path count from 0.
            json::decode<QList<Sample>>("[" + QByteArray(kSampleWire) + R"(, {"country_code": "US", "items": [{"label": 1}]}])");
            QFAIL("decoded");
        } catch (const json::DecodeError &e) {
            QCOMPARE(e.path, QStringLiteral("[1].itunes_id"));
        }
        QJsonObject obj = json::parse(kSampleWire).toObject();
        // Both items are wrong in different ways. The first, without a label, ends the reading
        // before the second is looked at.
        obj.insert(QStringLiteral("items"), QJsonArray{QJsonObject{}, QJsonObject{{QStringLiteral("label"), 2}}});
        try {
            json::fromJson<Sample>(obj);
            QFAIL("decoded");
        } catch (const json::DecodeError &e) {
            QCOMPARE(e.path, QStringLiteral("items[0].label"));
            QCOMPARE(e.reason, QStringLiteral("the key is missing"));
        }
    }

    // A field is found under its own backend key only; another spelling that would convert to
    // the same field name is not taken for it, so a required field sent that way is missing.
    void otherSpellingsOfAKeyDoNotMatch_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("replaces");
        // camelCase() makes "countryCode" of this one, yet it is not the key the field is looked
        // up by.
        QTest::newRow("capitals and a double underscore") << "COUNTRY__CODE" << "country_code";
        QTest::newRow("field name itself") << "countryCode" << "country_code";
        QTest::newRow("underscore before digits") << "active_7d" << "active7d";
    }
    void otherSpellingsOfAKeyDoNotMatch()
    {
        QFETCH(QString, sent);
        QFETCH(QString, replaces);
        QJsonObject obj = json::parse(kSampleWire).toObject();
        // take() removes the key and hands over its value, so the object has the right value under
        // the wrong spelling and nothing under the right one.
        const QJsonValue value = obj.take(replaces);
        obj.insert(sent, value);
        try {
            json::fromJson<Sample>(obj);
            QFAIL("decoded");
        } catch (const json::DecodeError &e) {
            // The path names the key that was looked for, not the one that was sent.
            QCOMPARE(e.path, replaces);
            QCOMPARE(e.reason, QStringLiteral("the key is missing"));
        }
    }

    void parseAcceptsAnyJsonValue()
    {
        QCOMPARE(json::parse("null").type(), QJsonValue::Null);
        // White space around the value is allowed.
        QCOMPARE(json::parse(" 12 ").toInteger(), 12);
        QCOMPARE(json::parse("\"x\"").toString(), QStringLiteral("x"));
        QVERIFY(json::parse("[]").isArray());
        // An empty text holds no value and is an error, unlike the text "null".
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::parse(""));
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::parse("{"));
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::parse("nul"));
        // The two ends of the 64-bit range. Neither the maximum nor its neighbours survive a trip
        // through a double, so these must be read as integers.
        QCOMPARE(json::decode<qint64>("-9223372036854775808"), std::numeric_limits<qint64>::min());
        QCOMPARE(json::decode<qint64>("9223372036854775807"), std::numeric_limits<qint64>::max());
    }

    // Objects are written in the order of the field list (backend bodies and cache files alike),
    // never alphabetically; absent optionals leave no gap.
    void encodeKeepsFieldListOrder()
    {
        Sample s = json::decode<Sample>(kSampleWire);
        s.needsReply.reset();
        // Put in as b, a and expected back as a, b: QJsonObject keeps its keys sorted, so the
        // field-list order does not reach inside a value of this kind.
        s.extra = QJsonObject{{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}};
        // The map "counts" is written with its keys sorted, "snake_key" before "someKey", which
        // makes the text the same each time although a QHash has no fixed order. "needs_reply" was
        // reset and is gone without a stray comma.
        QCOMPARE(json::encode(s),
                 QByteArray(R"({"country_code":"US","itunes_id":9007199254740993,"rank":3,"score":1.5,"active7d":true,)"
                            R"("settings_url":"https://example.com/s","feedback_prompt":true,"items":[{"label":"a"},{"label":"b"}],)"
                            R"("counts":{"snake_key":2,"someKey":1},"errors":{"email_address":["taken"]},"tone":"loud",)"
                            R"("x-special":"s","extra":{"a":2,"b":1}})"));
        // The first 40 characters end inside the number, after nine of its sixteen digits. That is
        // enough to show the first two keys and their order.
        QCOMPARE(json::encode(s, json::Keys::plain).left(40), QByteArray(R"({"countryCode":"US","itunesId":900719925)"));
        // Nested records inside lists and optionals keep their order too.
        const std::optional<QList<Sample>> list = QList<Sample>{s};
        QVERIFY(json::encode(list).startsWith(R"([{"country_code":"US","itunes_id")"));
    }

    // The text of every scalar is the text Qt's own writer gives, so files and bodies written
    // before and after read the same.
    void scalarTextMatchesQt_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("plain") << QJsonValue(QStringLiteral("hello"));
        QTest::newRow("quotes and slashes") << QJsonValue(QStringLiteral("a\"b\\c/d"));
        // 0x01 and 0x1f must be escaped in JSON, while 0x7f need not be, so the row covers both
        // sides of that rule.
        QTest::newRow("controls") << QJsonValue(QStringLiteral("\b\f\n\r\t") + QChar(0x01) + QChar(0x1f) + QChar(0x7f));
        QTest::newRow("non-ASCII") << QJsonValue(QStringLiteral("Zoë · 東京 · \U0001F600"));
        QTest::newRow("empty") << QJsonValue(QString());
        // Half of a surrogate pair on its own, which a QString can hold but UTF-8 cannot express.
        QTest::newRow("lone high surrogate") << QJsonValue(QStringLiteral("a") + QChar(0xd800) + QStringLiteral("b"));
        QTest::newRow("lone low surrogate") << QJsonValue(QString(QChar(0xdc00)));
        QTest::newRow("pair the wrong way round") << QJsonValue(QString(QChar(0xde00)) + QChar(0xd83d));
        QTest::newRow("zero") << QJsonValue(0.0);
        // Equal to zero in a comparison, so only the text can show whether the sign is kept.
        QTest::newRow("negative zero") << QJsonValue(-0.0);
        QTest::newRow("fraction") << QJsonValue(0.1);
        QTest::newRow("small") << QJsonValue(1.5e-7);
        QTest::newRow("whole") << QJsonValue(1e15);
        // Up to this size a double holds whole numbers without gaps; beyond it only even ones at
        // first, as in the next row.
        QTest::newRow("2^53") << QJsonValue(9007199254740992.0);
        QTest::newRow("beyond 2^53") << QJsonValue(9007199254740994.0);
        QTest::newRow("huge") << QJsonValue(1e300);
        QTest::newRow("negative") << QJsonValue(-42.25);
        // JSON has no way to write infinity. What counts is that the result equals Qt's.
        QTest::newRow("infinity") << QJsonValue(std::numeric_limits<double>::infinity());
    }
    void scalarTextMatchesQt()
    {
        QFETCH(QJsonValue, value);
        QByteArray ours;
        // The value is unwrapped so that the writers for QString and double are called themselves,
        // not the one for QJsonValue.
        if (value.isString())
            json::emitJson(value.toString(), json::Keys::wire, ours);
        else
            json::emitJson(value.toDouble(), json::Keys::wire, ours);
        QCOMPARE(ours, json::serialize(value));
        // The same scalar once more, as an element inside a JSON value.
        QCOMPARE(json::encode(QJsonArray{value}), json::serialize(QJsonArray{value}));
    }

    // Texts the decoder accepts come back unchanged through the writer: a surrogate without its
    // partner has no UTF-8 form and is written as an escape, never as "?".
    void textsSurviveEncodeAndDecode_data()
    {
        QTest::addColumn<QByteArray>("escaped");  // the text as a JSON string body
        QTest::addColumn<QString>("expected");
        // The doubled backslash leaves a backslash in the JSON text, so the decoder gets the six
        // characters of an escape and has to build the lone surrogate itself.
        QTest::newRow("lone high") << QByteArray("\\ud800") << QString(QChar(0xd800));
        QTest::newRow("lone low") << QByteArray("\\udc00") << QString(QChar(0xdc00));
        // A proper pair for comparison: both escapes together make one character, U+1F600.
        QTest::newRow("pair inside") << QByteArray("a\\ud83d\\ude00b") << QStringLiteral("a\U0001F600b");
        QTest::newRow("high at the end") << QByteArray("name \\ud83d") << QStringLiteral("name ") + QChar(0xd83d);
        QTest::newRow("two highs") << QByteArray("\\ud800\\ud800x") << QString(QChar(0xd800)) + QChar(0xd800) + QLatin1Char('x');
        // The right halves in the wrong order do not combine and must stay two separate units.
        QTest::newRow("low before high") << QByteArray("\\udc00\\ud800") << QString(QChar(0xdc00)) + QChar(0xd800);
    }
    void textsSurviveEncodeAndDecode()
    {
        QFETCH(QByteArray, escaped);
        QFETCH(QString, expected);
        // A wire record, as the backend sends it and as a request body carries it back.
        const QByteArray wire = "{\"user\":{\"id\":7,\"name\":\"" + escaped +
                                "\",\"email\":\"e@x.test\",\"is_admin\":false,\"onboarded\":true,\"email_verified\":true}}";
        // The escape is spliced into the text as it stands, so the first step is to see that the
        // decoder gives the expected name.
        const UserEnvelope received = json::decode<UserEnvelope>(wire);
        QCOMPARE(received.user.name, expected);
        // Both writing modes are tried, and each by two routes: through text and through a
        // QJsonValue.
        for (const json::Keys keys : {json::Keys::wire, json::Keys::plain}) {
            const QByteArray text = json::encode(received, keys);
            QCOMPARE(json::decode<UserEnvelope>(text, keys), received);
            QCOMPARE(json::fromJson<UserEnvelope>(json::toJson(received, keys), keys), received);
            // None of the sent texts has a question mark, so one in the output would stand for a
            // lost character.
            QVERIFY2(!text.contains('?'), text.constData());
        }
        // A saved copy on disk.
        QTemporaryDir folder;
        setCacheFolderForTesting(folder.path());
        saveCachedResponse(received.user, QStringLiteral("user"));
        // Must come before the read, or the read could run ahead of a write still under way.
        waitForCacheWritesForTesting();
        const std::optional<User> saved = readCachedResponse<User>(QStringLiteral("user"));
        QVERIFY(saved);
        QCOMPARE(saved->name, expected);
    }

    // A text that is not one JSON value says what is wrong with it.
    void parseErrorsSayWhatIsWrong_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        // The count in the message comes from the text: one comma, two values.
        QTest::newRow("two values") << QByteArray("1,2") << QStringLiteral("not JSON: more than one value (2, separated by commas)");
        QTest::newRow("three strings") << QByteArray("\"a\", \"b\", \"c\"") << QStringLiteral("not JSON: more than one value (3, separated by commas)");
        // An empty reason means that the exact words are left open; the general checks in the test
        // still apply. A comma without values must not be counted as several.
        QTest::newRow("a bare comma") << QByteArray(",") << QString();
        QTest::newRow("a broken word") << QByteArray("nul") << QString();
        QTest::newRow("an open object") << QByteArray("{") << QString();
    }
    void parseErrorsSayWhatIsWrong()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        try {
            json::parse(text);
            QFAIL("parsed");
        } catch (const json::DecodeError &e) {
            QVERIFY2(e.reason.startsWith(QLatin1String("not JSON: ")), qPrintable(e.reason));
            // This is Qt's text for a parse without an error. In a message about a text that
            // failed, it would tell the reader nothing.
            QVERIFY2(!e.reason.contains(QLatin1String("no error occurred")), qPrintable(e.reason));
            if (!reason.isEmpty())
                QCOMPARE(e.reason, reason);
        }
    }

    // Texts that recur from one record of an analytics list to the next are shared rather than
    // copied out of the document again; texts that change are read anew, and a field whose texts
    // settle after a run of changes shares them again. Each record reads exactly what it was sent.
    void analyticsRecordsShareRecurringTexts()
    {
        QJsonArray sent;
        QList<JsonRecurringTextRecord> expected;
        for (int i = 0; i < 80; ++i) {
            // "platform" changes for the first 30 records, then settles; now and then it is missing.
            const QString platform = i < 30 ? QStringLiteral("os-%1").arg(i) : QStringLiteral("ios");
            // Goes round p0 to p6, so it differs from one record to the next and yet recurs every
            // seven.
            const QString place = QStringLiteral("p%1").arg(i % 7);
            QJsonObject o{{"name", "onboarding_step"}, {"platform", platform}, {"place", place}, {"row_id", 7000 + i}};
            // Drops the key from records 5, 16, 27 and so on up to 71. Some gaps fall in the
            // changing stretch and some in the settled one; the records compared by address below
            // are not among them.
            if (i % 11 == 5)
                o.remove(QStringLiteral("platform"));
            sent.append(o);
            expected.append({QStringLiteral("onboarding_step"), i % 11 == 5 ? std::nullopt : std::optional<QString>(platform), place, 7000 + i});
        }
        const QByteArray text = QJsonDocument(sent).toJson(QJsonDocument::Compact);
        // The values are checked first. Sharing would be worth nothing if a record got its
        // neighbour's text.
        const auto records = json::decode<QList<JsonRecurringTextRecord>>(text, json::Keys::analytics);
        QCOMPARE(records, expected);
        // Equal addresses mean one shared buffer, where a comparison of the strings would also
        // pass for separate copies.
        for (qsizetype i = 1; i < records.size(); ++i)
            QVERIFY2(records[i].name.constData() == records[0].name.constData(), qPrintable(QString::number(i)));
        // "os-1" and "os-2" are different texts, so a shared buffer here would mean a wrong value.
        QVERIFY(records[1].platform->constData() != records[2].platform->constData());
        // "platform" has been "ios" since record 30, and sharing must have set in again by the end
        // of the list.
        QVERIFY(records[78].platform->constData() == records[79].platform->constData());
        // A text field sent as another JSON type still fails the record, with its path.
        try {
            // Both elements lack the optional fields, which is allowed. The place of the second, a
            // number, is the one mistake.
            json::decode<QList<JsonRecurringTextRecord>>(R"([{"name": "a", "place": "b"}, {"name": "a", "place": 3}])", json::Keys::analytics);
            QFAIL("decoded");
        } catch (const json::DecodeError &e) {
            QCOMPARE(e.path, QStringLiteral("[1].place"));
            QCOMPARE(e.reason, QStringLiteral("expected a string, found a number"));
        }
        // Outside the analytics mode the same records read the same values.
        QByteArray wire = text;
        // replace() changes the copy in place and returns it, so the text above stays as it was.
        // The plain mode wants the key spelled as the field is.
        QCOMPARE(json::decode<QList<JsonRecurringTextRecord>>(wire.replace("row_id", "rowId"), json::Keys::plain), expected);
    }

    // Each field option reads into its own member, whatever lies around it, in every key mode;
    // what is written reads back the same.
    void fieldOptionsReadIntoTheirMembers_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Carried as a plain int and turned back into json::Keys in the test.
        QTest::addColumn<int>("keys");
        QTest::addColumn<JsonOptionsRecord>("expected");
        // The values follow the order of the members, pad included, since this fills the struct
        // directly and does not go through the field list. Stars is 3 for the text "***".
        const JsonOptionsRecord full{true, {1, 2}, 'x', 0.5, QStringLiteral("L"), 3, {4}, {QStringLiteral("in")}, QStringLiteral("n")};
        QTest::newRow("wire") << QByteArray(R"({"flag":true,"counts":[1,2],"ratio":0.5,"label":"L","stars":"***","level":4,)"
                                            R"("inner":{"label":"in"},"the-note":"n"})")
                              << int(json::Keys::wire) << full;
        // The keys come in the reverse of the field-list order, so a reader that counted on the
        // order would fail here.
        QTest::newRow("plain") << QByteArray(R"({"note":"n","inner":{"label":"in"},"level":4,"stars":"***","label":"L",)"
                                             R"("ratio":0.5,"counts":[1,2],"flag":true})")
                               << int(json::Keys::plain) << full;
        // "note" stands under its own name here, since the explicit key does not hold in the
        // analytics mode.
        QTest::newRow("analytics") << QByteArray(R"({"flag":true,"counts":[1,2],"ratio":0.5,"label":"L","stars":"***","level":4,)"
                                                 R"("inner":{"label":"in"},"note":"n"})")
                                   << int(json::Keys::analytics) << full;
        // What the options make of absent values: an empty list, no ratio since "high" is not a
        // number, -1 from readStars() and 7 from the level's codec.
        const JsonOptionsRecord sparse{false, {}, 'x', std::nullopt, QStringLiteral("L"), -1, {7}, {QStringLiteral("in")}, std::nullopt};
        // "counts" is null here and missing in the next row; orDefault has to treat both alike.
        QTest::newRow("wire, options read absent values")
            << QByteArray(R"({"flag":false,"counts":null,"ratio":"high","label":"L","inner":{"label":"in"}})") << int(json::Keys::wire)
            << sparse;
        QTest::newRow("analytics, options read absent values")
            << QByteArray(R"({"flag":false,"ratio":"high","label":"L","inner":{"label":"in"}})") << int(json::Keys::analytics) << sparse;
    }
    void fieldOptionsReadIntoTheirMembers()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, keys);
        QFETCH(JsonOptionsRecord, expected);
        const auto mode = json::Keys(keys);
        const auto record = json::decode<JsonOptionsRecord>(text, mode);
        QCOMPARE(record, expected);
        // An analytics record is written and read back with plain keys. Using one mode for both
        // steps is what matters for the comparison.
        const auto writeKeys = mode == json::Keys::wire ? json::Keys::wire : json::Keys::plain;
        // This depends on readStars() taking a number, since stars comes back as 3 and not as
        // "***".
        QCOMPARE(json::decode<JsonOptionsRecord>(json::encode(record, writeKeys), writeKeys), record);
        QCOMPARE(json::fromJson<JsonOptionsRecord>(json::toJson(record, writeKeys), writeKeys), record);
    }

    // An answer read straight from its text gives what reading it through a document gives: the
    // same value, or the same error at the same place. Texts the direct reading does not take
    // (escaped keys, a key sent twice, a lone surrogate, an escape JSON does not define, very deep
    // values) are read through the document; the others are read directly.
    void directReadingMatchesTheDocument_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("keys");
        // Says how the text is read, not whether it decodes: several rows are read directly and
        // still end in an error, such as the one with a missing required key.
        QTest::addColumn<bool>("direct");  // read without the document
        const int wire = int(json::Keys::wire);
        const int plain = int(json::Keys::plain);
        const QByteArray sample = kSampleWire;
        // Works on a copy, so the rows do not affect each other. replace() changes every match and
        // does nothing without one, so the searched text must occur exactly once in the sample for
        // the row to test what its name says.
        auto with = [&](const char *from, const QByteArray &to) { return QByteArray(sample).replace(from, to); };
        QTest::newRow("every kind of field") << sample << wire << true;
        QTest::newRow("plain keys") << QByteArray(R"({"countryCode":"GB","itunesId":1,"rank":2,"score":0.25,"active7d":false,)"
                                                  R"("items":[],"errors":{},"special":"p","extra":null})")
                                    << plain << true;
        QTest::newRow("white space everywhere")
            << QByteArray(" \n{ \"country_code\" :\t\"US\" , \"itunes_id\":1 ,\"rank\" : 3,\"score\":1,\"active7d\":true,"
                          "\"items\" : [ { \"label\" : \"a\" } , {\"label\":\"b\"} ] ,\"errors\":{ },\"x-special\":\"s\",\"extra\":[ ] }\r\n")
            << wire << true;
        QTest::newRow("escapes") << with(R"("US")", "\"U\\\"S\\\\ \\/ \\b\\f\\n\\r\\t \\u00e9 \\ud83d\\ude00 \\u0000\"") << wire << true;
        QTest::newRow("UTF-8 text") << with(R"("label": "a")", "\"label\": \"Caf\xc3\xa9 \xe2\x98\x95\"") << wire << true;
        QTest::newRow("UTF-8 in an unknown key") << with(R"("unknown_key")", "\"cl\xc3\xa9\"") << wire << true;
        // The byte 0xC3 opens a two-byte character, but 0x28 cannot continue it.
        QTest::newRow("invalid UTF-8") << with(R"("label": "a")", "\"label\": \"a\xc3\x28\"") << wire << false;
        // The value belongs to no field, yet the bad byte still sends the whole text to the
        // document reader.
        QTest::newRow("invalid UTF-8 in an unknown value") << with(R"("unknown_key": 42)", "\"unknown_key\": [\"\xff\"]") << wire << false;
        QTest::newRow("a lone surrogate") << with(R"("US")", "\"\\ud800\"") << wire << false;
        QTest::newRow("an escape JSON does not define") << with(R"("US")", "\"\\q\"") << wire << false;
        QTest::newRow("a control character") << with(R"("US")", "\"U\tS\"") << wire << false;
        QTest::newRow("a key sent twice") << with(R"("rank": 3)", R"("rank": 3, "rank": 4)") << wire << false;
        // Unlike a field's key, a map's key sent twice does not stop the direct reading, so both
        // ways must settle on the same one of the two values.
        QTest::newRow("a map key sent twice") << with(R"("someKey": 1)", R"("someKey": 1, "someKey": 5)") << wire << true;
        QTest::newRow("an escaped key") << with(R"("rank")", "\"r\\u0061nk\"") << wire << false;
        // Wire keys in the plain mode: "country_code" is then just an unknown key, and the
        // required "countryCode" is missing.
        QTest::newRow("a key in the other mode") << sample << plain << true;
        QTest::newRow("a whole double for an integer") << with(R"("rank": 3)", R"("rank": 3.0)") << wire << true;
        // 3e2 is the whole number 300, so the exponent alone is no reason to refuse it.
        QTest::newRow("an exponent for an integer") << with(R"("rank": 3)", R"("rank": 3e2)") << wire << true;
        QTest::newRow("minus zero") << with(R"("rank": 3)", R"("rank": -0)") << wire << true;
        QTest::newRow("a fraction for an integer") << with(R"("rank": 3)", R"("rank": 3.5)") << wire << true;
        // Above 9223372036854775807, the largest 64-bit value, which has a row of its own next.
        QTest::newRow("an integer too large") << with(R"("itunes_id": 9007199254740993)", R"("itunes_id": 12345678901234567890)") << wire << true;
        QTest::newRow("the largest integer") << with(R"("itunes_id": 9007199254740993)", R"("itunes_id": 9223372036854775807)") << wire << true;
        QTest::newRow("an integer out of int's range") << with(R"("rank": 3)", R"("rank": 3000000000)") << wire << true;
        QTest::newRow("an integer for a double") << with(R"("score": 1.5)", R"("score": 7)") << wire << true;
        // Numbers in a field of type QJsonValue have no target type to guide the reading, so
        // whole, fractional, signed-zero, exponent and oversized ones must all turn out as Qt's
        // own reader makes them.
        QTest::newRow("numbers in a value kept as sent") << with(R"({"any": [1, 2]})", R"({"a": [1, 2.5, 1.0, -0, 1e3, 12345678901234567890, "x", null, true]})") << wire << true;
        QTest::newRow("a number kept as sent") << with(R"({"any": [1, 2]})", "2.50") << wire << true;
        // JSON forbids this, as it does the point without digits and the plus sign in the next two
        // rows.
        QTest::newRow("a leading zero") << with(R"("rank": 3)", R"("rank": 03)") << wire << false;
        QTest::newRow("a bare decimal point") << with(R"("rank": 3)", R"("rank": 3.)") << wire << false;
        QTest::newRow("a plus sign") << with(R"("rank": 3)", R"("rank": +3)") << wire << false;
        QTest::newRow("a missing required key") << with(R"("rank": 3,)", "") << wire << true;
        QTest::newRow("null for a required key") << with(R"("rank": 3)", R"("rank": null)") << wire << true;
        // An object where the list should be leaves the direct reading, while a wrong type inside
        // a list, as in the next row, is reported by it.
        QTest::newRow("another type for a list") << with(R"([{"label": "a"}, {"label": "b"}])", R"({"label": "a"})") << wire << false;
        QTest::newRow("another type in a list") << with(R"({"label": "b"})", R"({"label": 2})") << wire << true;
        QTest::newRow("a lenient field of another type") << with(R"("feedback_prompt": true)", R"("feedback_prompt": "yes")") << wire << true;
        QTest::newRow("an enumeration it does not know") << with(R"("loud")", R"("shouting")") << wire << true;
        QTest::newRow("an optional map as null") << with(R"({"someKey": 1, "snake_key": 2})", "null") << wire << true;
        QTest::newRow("a broken literal") << with(R"("needs_reply": false)", R"("needs_reply": fals)") << wire << false;
        QTest::newRow("a trailing comma") << with(R"("unknown_key": 42)", R"("unknown_key": 42,)") << wire << false;
        QTest::newRow("a trailing comma in a list") << with(R"({"label": "b"}])", R"({"label": "b"},])") << wire << false;
        QTest::newRow("text after the value") << sample + " x" << wire << false;
        QTest::newRow("two values") << sample + sample << wire << false;
        QTest::newRow("cut short") << sample.left(sample.size() / 2) << wire << false;
        QTest::newRow("an unterminated string") << QByteArray("{\"country_code\": \"US") << wire << false;
        QTest::newRow("an array for the record") << QByteArray("[]") << wire << false;
        QTest::newRow("nothing") << QByteArray() << wire << false;
        QTest::newRow("null") << QByteArray("null") << wire << false;
        // 600 arrays inside each other exceed the depth the direct reading takes on, even though
        // the value is only skipped.
        QTest::newRow("very deep unknown value") << with("42", QByteArray(QByteArray(600, '[') + QByteArray(600, ']'))) << wire << false;
        // 100 arrays with a few more levels inside are still read directly, so the limit lies
        // between these two rows.
        QTest::newRow("deep unknown value") << with("42", QByteArray(QByteArray(100, '[') + "{\"a\":[{}]}" + QByteArray(100, ']'))) << wire << true;
    }
    void directReadingMatchesTheDocument()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, keys);
        QFETCH(bool, direct);
        const auto mode = json::Keys(keys);
        // The outcome holds a value or an error, so both ways can be compared whether or not the
        // text decodes.
        const auto decoded = testsupport::decodeOutcome([&] { return json::decode<Sample>(text, mode); });
        const auto document = testsupport::decodeOutcome([&] { return json::decodeDocument<Sample>(text, mode); });
        QM_COMPARE_OUTCOMES(decoded, document);
        if (decoded.value) {
            // Equal values can still be written differently, 0 and -0 for instance, so the texts
            // are compared as well as the records.
            QCOMPARE(json::encode(*decoded.value), json::encode(*document.value));
            QVERIFY(*decoded.value == *document.value);
        }
        // The same text as one element of a list reads the same way too.
        const QByteArray list = "[" + text + "," + text + "]";
        const auto decodedList = testsupport::decodeOutcome([&] { return json::decode<QList<Sample>>(list, mode); });
        const auto documentList = testsupport::decodeOutcome([&] { return json::decodeDocument<QList<Sample>>(list, mode); });
        QM_COMPARE_OUTCOMES(decodedList, documentList);
        if (decodedList.value)
            QVERIFY(*decodedList.value == *documentList.value);
        // Whether the text was read without the document.
        QCOMPARE(testsupport::readsWithoutDocument<Sample>(text, mode), direct);
    }

    void emptyResponseAndAnyEncodable()
    {
        // The content of the answer is not looked at, but it has to be JSON.
        for (const QByteArray &text : {QByteArray("{}"), QByteArray("[]"), QByteArray("null"), QByteArray("{\"a\":1}")})
            QCOMPARE(APIClient::decode<EmptyResponse>(text), EmptyResponse{});
        // An empty body is not a JSON value. The failure arrives as an APIError and not as the
        // json::DecodeError that json::parse() throws.
        QVERIFY_THROWS_EXCEPTION(APIError, APIClient::decode<EmptyResponse>(QByteArray()));
        // Called again to look inside the error, since the macro above checks its type and no
        // more. Had nothing been thrown, that check would already have ended the test.
        try {
            APIClient::decode<EmptyResponse>(QByteArray());
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::decoding);
        }

        const Sample s = json::decode<Sample>(kSampleWire);
        const AnyEncodable wrapped(s);
        // The wrapper adds nothing of its own to the text: no extra level, no other keys.
        QCOMPARE(json::encode(wrapped), json::encode(s));
        QVERIFY(json::encode(wrapped).contains("\"country_code\""));
        // It can hold a value that has no field list as well.
        QCOMPARE(json::encode(AnyEncodable(QList<int>{1, 2})), QByteArray("[1,2]"));
        // The field-list order survives the wrapping; a detour through a QJsonObject would have
        // sorted the keys.
        QVERIFY(json::encode(wrapped).startsWith(R"({"country_code":"US","itunes_id")"));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
