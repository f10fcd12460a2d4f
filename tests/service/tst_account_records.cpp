// Decoding, caching, equality and hashing of the account records, from literal backend JSON.
#include "service/APIClient.h"
#include "service/AccountRecords.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// GET "user" as the backend sends it.
const QByteArray kEnvelope = R"({"user":{"id":42,"name":"Ada Lovelace","email":"ada@example.com","is_admin":false,)"
                             R"("onboarded":true,"email_verified":true,"has_password":true,"feedback_prompt":false,)"
                             R"("analytics_prompt":true,"analytics_usage_notice":{"kind":"limit","title":"Almost at your limit",)"
                             R"("message":"You used 95% of your events.","used":950000,"limit":1000000,"resets_at":"2026-01-01T00:00:00Z"},)"
                             R"("created_at":"2025-02-03T10:00:00Z"}})";

// The text is joined without parsing, so a row can pass something that is no object: "[]" becomes
// {"user":[]}, and the decoder meets an array where the user should be.
QByteArray withUser(const QByteArray &userJson)
{
    return "{\"user\":" + userJson + "}";
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is no test
// of its own: it fills the table, and the slot of the same name without the suffix then runs once
// for each row.
class TestAccountRecords : public QObject {
    Q_OBJECT
private slots:
    void decodesTheBackendAnswer()
    {
        // decode() matches the backend's snake_case keys to the record's fields, such as
        // "is_admin" to isAdmin, and reports a bad body by throwing APIError.
        const User u = APIClient::decode<UserEnvelope>(kEnvelope).user;
        QCOMPARE(u.id, 42);
        QCOMPARE(u.name, QStringLiteral("Ada Lovelace"));
        QCOMPARE(u.email, QStringLiteral("ada@example.com"));
        QVERIFY(!u.isAdmin);
        QVERIFY(u.onboarded);
        QVERIFY(u.emailVerified);
        QCOMPARE(u.hasPassword, std::optional<bool>(true));
        // Comparing with an engaged optional tells a false that was sent from a key that was
        // missing; testing the value alone would accept both.
        QCOMPARE(u.feedbackPrompt, std::optional<bool>(false));
        QCOMPARE(u.analyticsPrompt, std::optional<bool>(true));
        // QVERIFY leaves the slot when it fails, so the lines below don't dereference an empty
        // notice.
        QVERIFY(u.analyticsUsageNotice);
        QCOMPARE(u.analyticsUsageNotice->kind, std::optional<QString>(QStringLiteral("limit")));
        QCOMPARE(u.analyticsUsageNotice->limit, std::optional<qint64>(1000000));
        QCOMPARE(u.analyticsUsageNotice->resetsAt, std::optional<QString>(QStringLiteral("2026-01-01T00:00:00Z")));
    }

    void decodingRules_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("decodes");
        // The six required keys, without braces, so a row can append its own optional keys after a
        // leading comma and close the object itself.
        const QByteArray required = R"("id":1,"name":"N","email":"e@x","is_admin":true,"onboarded":false,"email_verified":false)";
        QTest::newRow("required only") << "{" + required + "}" << true;
        QTest::newRow("optionals null") << "{" + required + R"(,"has_password":null,"analytics_usage_notice":null})" << true;
        // An optional key with a value of the wrong type doesn't void the record: the user decodes
        // and the field comes out absent.
        QTest::newRow("feedback_prompt a string") << "{" + required + R"(,"feedback_prompt":"yes"})" << true;
        QTest::newRow("has_password a number") << "{" + required + R"(,"has_password":1})" << true;
        QTest::newRow("malformed notice") << "{" + required + R"(,"analytics_usage_notice":[1,2]})" << true;
        // Unlike the array in the row before, this notice is an object, so it is kept and only its
        // ill-typed fields are dropped.
        QTest::newRow("notice with odd fields") << "{" + required + R"(,"analytics_usage_notice":{"used":"many","kind":3}})" << true;
        QTest::newRow("unknown keys") << "{" + required + R"(,"team":{"id":3},"plan":"pro"})" << true;
        // 9007199254740993 is 2^53 + 1, which a double can't hold. Reading the id through a double
        // would give 9007199254740992.
        QTest::newRow("64-bit id") << QByteArray(R"({"id":9007199254740993,"name":"N","email":"e","is_admin":false,"onboarded":true,"email_verified":true})")
                                   << true;
        // From here on the fault is in a required key or in the user value itself, and the whole
        // decode must fail.
        QTest::newRow("no email_verified") << QByteArray(R"({"id":1,"name":"N","email":"e","is_admin":false,"onboarded":true})") << false;
        QTest::newRow("null name") << QByteArray(R"({"id":1,"name":null,"email":"e","is_admin":false,"onboarded":true,"email_verified":true})") << false;
        QTest::newRow("id as text") << QByteArray(R"({"id":"1","name":"N","email":"e","is_admin":false,"onboarded":true,"email_verified":true})") << false;
        QTest::newRow("id fractional") << QByteArray(R"({"id":1.5,"name":"N","email":"e","is_admin":false,"onboarded":true,"email_verified":true})") << false;
        QTest::newRow("is_admin as number") << QByteArray(R"({"id":1,"name":"N","email":"e","is_admin":0,"onboarded":true,"email_verified":true})") << false;
        QTest::newRow("not an object") << QByteArray("[]") << false;
    }
    void decodingRules()
    {
        QFETCH(QByteArray, user);
        QFETCH(bool, decodes);
        bool ok = true;
        try {
            const User u = APIClient::decode<UserEnvelope>(withUser(user)).user;
            // currentDataTag() returns a char pointer. The view on the other side makes this a
            // comparison of the text, not of two addresses.
            if (QTest::currentDataTag() == QByteArrayView("feedback_prompt a string"))
                QVERIFY(!u.feedbackPrompt);
            if (QTest::currentDataTag() == QByteArrayView("malformed notice") || QTest::currentDataTag() == QByteArrayView("optionals null"))
                QVERIFY(!u.analyticsUsageNotice);
            if (QTest::currentDataTag() == QByteArrayView("notice with odd fields")) {
                QVERIFY(u.analyticsUsageNotice);
                QVERIFY(!u.analyticsUsageNotice->used && !u.analyticsUsageNotice->kind);
            }
            if (QTest::currentDataTag() == QByteArrayView("64-bit id"))
                QCOMPARE(u.id, Q_INT64_C(9007199254740993));
        } catch (const APIError &e) {
            // A refused record must surface as the decoding kind; any other kind fails the row
            // even where a failure is expected.
            QCOMPARE(e.kind(), APIError::Kind::decoding);
            ok = false;
        }
        // Catches both mistakes: a row that decoded though it should not, and one that threw
        // though it should decode.
        QCOMPARE(ok, decodes);
    }

    void cachedCopyUsesFieldNames()
    {
        User u = APIClient::decode<UserEnvelope>(kEnvelope).user;
        // Emptied so that the checks below can show how an absent optional is written: its key is
        // left out.
        u.hasPassword.reset();
        const QByteArray cached = json::encode(u, json::Keys::plain);
        const QJsonObject obj = QJsonDocument::fromJson(cached).object();
        const QStringList keys = obj.keys();
        for (const char *k : {"id", "name", "email", "isAdmin", "onboarded", "emailVerified", "feedbackPrompt", "analyticsPrompt",
                              "analyticsUsageNotice"})
            QVERIFY2(keys.contains(QLatin1String(k)), k);
        QVERIFY(!keys.contains(QStringLiteral("hasPassword")));  // absent, not null
        QVERIFY(obj.value(QStringLiteral("analyticsUsageNotice")).toObject().contains(QStringLiteral("resetsAt")));
        // The full round trip: hasPassword has no key in the copy and must come back absent for
        // the two users to compare equal.
        QCOMPARE(json::decode<User>(cached, json::Keys::plain), u);
        // The backend's keys are not field names: a backend answer is no cached copy.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<UserEnvelope>(kEnvelope, json::Keys::plain));
        // encode() without a key style doesn't write the plain field names, so its output can't be
        // read back as a cached copy either.
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<User>(json::encode(u), json::Keys::plain));
    }

    void equalityAndHashing()
    {
        const User a = APIClient::decode<UserEnvelope>(kEnvelope).user;
        User b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // b now has no answer for analyticsPrompt and c has false. Both differ from a, and they
        // must differ from each other too.
        b.analyticsPrompt.reset();
        User c = a;
        c.analyticsPrompt = false;
        QVERIFY(!(b == c));  // absent against false
        // Hashes of unequal values may collide in general. This pair is required to differ, so the
        // hash has to take in whether the optional is set.
        QVERIFY(qHash(b) != qHash(c));
        User d = a;
        // Changes one field inside the nested notice, 950000 to 1 in d alone, so equality must
        // look into the notice and not just at its presence.
        d.analyticsUsageNotice->used = 1;
        QVERIFY(!(a == d));

        const Storefront us{QStringLiteral("us"), QStringLiteral("United States")};
        const Storefront us2{QStringLiteral("us"), QStringLiteral("USA")};
        // The identity follows the code, so a renamed storefront is still the same one, while ==
        // also compares the name.
        QCOMPARE(us.identity(), us2.identity());
        QVERIFY(!(us == us2));
        QCOMPARE(qHash(us), qHash(Storefront{QStringLiteral("us"), QStringLiteral("United States")}));
        QCOMPARE(json::decode<QList<Storefront>>(R"([{"code":"us","name":"United States"}])").first(), us);
        // Compares exact bytes: the keys come in the order code, name, with no white space.
        QCOMPARE(json::encode(us), QByteArray(R"({"code":"us","name":"United States"})"));
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<Storefront>(R"({"code":"us"})"));
    }
};

QTEST_GUILESS_MAIN(TestAccountRecords)
#include "tst_account_records.moc"
