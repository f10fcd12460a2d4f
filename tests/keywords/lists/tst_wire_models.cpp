// Keyword list records from literal JSON in both key forms: the backend's snake_case answers and
// the cache's field names, required and optional fields, row identity, and the cache round trip.
#include "keywords/lists/KeywordListModels.h"
#include "keywords/lists/ListWireFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Decodes literal JSON into the keyword list structs with one of two key sets, Keys::wire or
// Keys::plain, and checks fields, ids, equality and thrown errors. Where a slot has a partner
// ending in _data, Qt Test calls the partner first to fill a table, then runs the slot once for
// each row of it. The shared document kDetailWire feeds both the direct decode and the round trip,
// which goes from wire keys to plain keys and back into structs. The class holds no state, so the
// tests do not depend on their order.
Q_DECLARE_METATYPE(KeywordListRow)

namespace {

// The term is the fixed text "t" and the remaining fields keep their defaults, so two rows built
// here differ only in what the caller passes.
KeywordListRow row(qint64 id, const QString &country, std::optional<StorePlatform> platform)
{
    KeywordListRow r;
    r.keyword = {id, QStringLiteral("t")};
    r.country = country;
    r.platform = platform;
    return r;
}
} // namespace

class TestWireModels : public QObject {
    Q_OBJECT
private slots:
    void detailFromTheBackend()
    {
        const auto detail = json::decode<KeywordListDetail>(listfixtures::kDetailWire, json::Keys::wire);
        QCOMPARE(detail.list, (KeywordListInfo{7, QStringLiteral("Launch"), QStringLiteral("us")}));
        QCOMPARE(detail.keywords.size(), 3);
        const KeywordListRow &first = detail.keywords[0];
        QCOMPARE(first.popularitySource.value_or(QString()), QStringLiteral("asa"));
        QCOMPARE(first.resultsCount, qint64(212));
        // appsInRanking can be absent, and the arrow reads it unchecked, so this line relies on
        // the first fixture row carrying a list that is not empty.
        QCOMPARE(first.appsInRanking->first().iconUrl.value_or(QString()), QStringLiteral("https://example.test/a.png"));
        QCOMPARE(first.id(), QStringLiteral("17|us|ios"));
        const KeywordListRow &pending = detail.keywords[1];
        QVERIFY(pending.pending);
        QVERIFY(!pending.platform && !pending.appsInRanking && !pending.popularity);
        // The platform was just shown to be absent, yet the id ends in ios: id() fills the gap in
        // the text and leaves the field itself empty.
        QCOMPARE(pending.id(), QStringLiteral("18|gb|ios"));
        // A band without a popularity.
        const KeywordListRow &play = detail.keywords[2];
        QVERIFY(!play.popularity);
        QVERIFY(play.demand == (DemandBand{3, QStringLiteral("Moderate")}));
        // The row has no popularity of its own and still sorts as 42. A missing sort value would
        // show up as -1 in the failure message.
        QCOMPARE(play.popularitySortValue().value_or(-1), 42);
        QCOMPARE(detail.storefronts.size(), 2);
    }

    void requiredRowFieldsFailTheWholeDetail_data()
    {
        QTest::addColumn<QByteArray>("rowJson");
        // Each row spoils one field and leaves the others valid, so a throw can only come from
        // that field. In the third, "no" is a JSON string, which must not be converted to a bool.
        QTest::newRow("no pending") << QByteArray("{\"keyword\": {\"id\": 1, \"term\": \"a\"}, \"country\": \"us\", \"results_count\": 3}");
        QTest::newRow("no results_count") << QByteArray("{\"keyword\": {\"id\": 1, \"term\": \"a\"}, \"country\": \"us\", \"pending\": false}");
        QTest::newRow("pending as text") << QByteArray("{\"keyword\": {\"id\": 1, \"term\": \"a\"}, \"country\": \"us\", \"pending\": \"no\", \"results_count\": 3}");
    }
    void requiredRowFieldsFailTheWholeDetail()
    {
        QFETCH(QByteArray, rowJson);
        // The document around the row is complete, so the test shows that one bad row rejects the
        // whole answer instead of being dropped from the list.
        const QByteArray doc = "{\"list\": {\"id\": 1, \"name\": \"L\", \"country\": \"us\"}, \"storefronts\": [], \"keywords\": [" + rowJson + "]}";
        QVERIFY_THROWS_EXCEPTION(json::DecodeError, json::decode<KeywordListDetail>(doc, json::Keys::wire));
    }

    void summaryCountIsOptional_data()
    {
        QTest::addColumn<QByteArray>("listJson");
        QTest::addColumn<qint64>("countValue");  // -1: absent
        QTest::newRow("missing") << QByteArray("{\"id\": 3, \"name\": \"A\", \"country\": \"us\"}") << qint64(-1);
        QTest::newRow("null") << QByteArray("{\"id\": 3, \"name\": \"A\", \"country\": \"us\", \"keywords_count\": null}") << qint64(-1);
        QTest::newRow("given") << QByteArray("{\"id\": 3, \"name\": \"A\", \"country\": \"us\", \"keywords_count\": 1204}") << qint64(1204);
    }
    void summaryCountIsOptional()
    {
        QFETCH(QByteArray, listJson);
        QFETCH(qint64, countValue);
        // Turns the table's marker back into an optional: -1 becomes nullopt, 1204 stays 1204.
        const std::optional<qint64> count = countValue < 0 ? std::nullopt : std::optional<qint64>(countValue);
        const QByteArray doc = "{\"lists\": [" + listJson + "], \"storefronts\": [{\"code\": \"us\", \"name\": \"United States\"}]}";
        const auto response = json::decode<KeywordListsResponse>(doc, json::Keys::wire);
        QVERIFY(response.lists.first().keywordsCount == count);
        // An absent count differs from every present one.
        KeywordListSummary other = response.lists.first();
        // Presence is flipped: 1204 becomes absent, and absent becomes 0, the number most easily
        // mistaken for a missing count.
        other.keywordsCount = count ? std::nullopt : std::optional<qint64>(0);
        QVERIFY(!(other == response.lists.first()));
    }

    void rowIdentity_data()
    {
        // A struct can be a column type only because of the Q_DECLARE_METATYPE at the top; QFETCH
        // needs it as well.
        QTest::addColumn<KeywordListRow>("a");
        QTest::addColumn<KeywordListRow>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("absent platform is ios") << row(17, QStringLiteral("us"), std::nullopt) << row(17, QStringLiteral("us"), StorePlatform::ios) << true;
        QTest::newRow("other store") << row(17, QStringLiteral("us"), std::nullopt) << row(17, QStringLiteral("us"), StorePlatform::mac) << false;
        QTest::newRow("country as stored") << row(17, QStringLiteral("us"), std::nullopt) << row(17, QStringLiteral("US"), std::nullopt) << false;
    }
    void rowIdentity()
    {
        QFETCH(KeywordListRow, a);
        QFETCH(KeywordListRow, b);
        QFETCH(bool, same);
        QCOMPARE(a.id() == b.id(), same);
        // Comparing ids with each other would pass for any consistent format, so one id is also
        // pinned to its literal text.
        QCOMPARE(row(17, QStringLiteral("us"), std::nullopt).id(), QStringLiteral("17|us|ios"));
    }

    void cacheRoundTripKeepsAbsentFieldsAbsent()
    {
        const auto detail = json::decode<KeywordListDetail>(listfixtures::kDetailWire, json::Keys::wire);
        const QByteArray cached = json::encode(detail, json::Keys::plain);
        // Looks at the raw JSON because the decoded struct could not tell a key that was left out
        // from one written as null. Index 1 is the pending row, which has no platform and no apps.
        const QJsonObject pending = QJsonDocument::fromJson(cached).object().value("keywords").toArray().at(1).toObject();
        QVERIFY(pending.contains("resultsCount"));
        QVERIFY(!pending.contains("results_count"));
        QVERIFY(!pending.contains("platform"));
        QVERIFY(!pending.contains("appsInRanking"));
        const QJsonObject first = QJsonDocument::fromJson(cached).object().value("keywords").toArray().at(0).toObject();
        QVERIFY(first.contains("popularitySource") && first.contains("appsInRanking"));
        const auto back = json::decode<KeywordListDetail>(cached, json::Keys::plain);
        QCOMPARE(back.list, detail.list);
        QCOMPARE(back.keywords, detail.keywords);
        QCOMPARE(back.storefronts, detail.storefronts);
        // Rows that compare equal must also hash equally, or a QSet or QHash would treat the
        // reloaded row as a different one.
        QCOMPARE(qHash(back.keywords[0]), qHash(detail.keywords[0]));
    }

    void cacheFileWithTheFieldNames()
    {
        // Written by hand rather than by json::encode: if a key were renamed, the round trip would
        // still pass, but this text would no longer decode to the same values.
        const QByteArray cached = "{\"lists\": [{\"id\": 2, \"name\": \"B\", \"country\": \"gb\", \"keywordsCount\": 4}],\n                                      \"storefronts\": [{\"code\": \"gb\", \"name\": \"United Kingdom\"}]}";
        const auto response = json::decode<KeywordListsResponse>(cached, json::Keys::plain);
        QCOMPARE(response.lists.first(), (KeywordListSummary{2, QStringLiteral("B"), QStringLiteral("gb"), 4}));
    }
};


// The guiless main creates a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestWireModels)
#include "tst_wire_models.moc"
