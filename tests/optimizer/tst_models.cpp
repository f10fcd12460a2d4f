// The optimizer's wire records read from literal answers: required and absent fields, the lenient
// draft, the exact Mac listing match, rank history gaps.
#include "OptimizerFixtures.h"
#include "optimizer/OptimizerModels.h"
#include "service/APIClient.h"

#include <QTest>

class TestOptimizerModels : public QObject {
    Q_OBJECT
private slots:
    void fullAnswerDecodes();
    void minimalAnswerDecodes();
    void draftIsLenientOnMissingAndNull();
    void draftRejectsWrongType();
    void requiredFieldsFailTheWholeAnswer_data();
    void requiredFieldsFailTheWholeAnswer();
    void macListingMatchesExactly();
    void rowsWithSameTermDiffer();
};

namespace {
template <class T>
bool decodes(const QByteArray &json)
{
    try {
        APIClient::decode<T>(json);
        return true;
    } catch (const APIError &) {
        return false;
    }
}
} // namespace

void TestOptimizerModels::fullAnswerDecodes()
{
    const auto r = APIClient::decode<MetadataOptimizeResponse>(fixtures::optimizeJson());
    QCOMPARE(r.trackedApp.id, 7);
    QCOMPARE(r.trackedApp.itunesId, 123456789);
    QCOMPARE(r.trackedApp.platform, StorePlatform::ios);
    QCOMPARE(r.markets->size(), 2);
    QCOMPARE(r.markets->at(0).keywordCount, 2);
    QVERIFY(r.markets->at(0).hasDraft);
    QCOMPARE(r.metadata.keywords, QStringLiteral("photo,collage"));
    QVERIFY(!r.metadata.description);
    QCOMPARE(r.live->storeTitle, QStringLiteral("Photo Editor Pro"));
    QCOMPARE(r.live->stale, true);
    QCOMPARE(r.analysis.fields.keywords->limit, 100);
    QVERIFY(!r.analysis.fields.description);
    const CoverageRow &row = r.analysis.coverage.at(0);
    QCOMPARE(row.history->size(), 3);  // the gap stays an empty entry
    QCOMPARE(row.history->at(0), 3);
    QVERIFY(!row.history->at(1));
    QCOMPARE(row.history->at(2), 5);
    QCOMPARE(row.inListing, true);
    QCOMPARE(r.analysis.coverage.at(1).demand->band, 3);
    QCOMPARE(r.analysis.coverage.at(1).missingWords, QStringList{QStringLiteral("maker")});
    QCOMPARE(r.analysis.suggestionDetails->at(0).keywords->size(), 1);
    QVERIFY(!r.analysis.densityWarnings);
    QCOMPARE(r.targetCount, 2);
    QCOMPARE(r.history->pastTerms.at(0).term, QStringLiteral("photo maker"));
    QCOMPARE(macListingFromRaw(r.macListing), MacListing::universal);
}

void TestOptimizerModels::minimalAnswerDecodes()
{
    const auto r = APIClient::decode<MetadataOptimizeResponse>(fixtures::minimalOptimizeJson);
    QVERIFY(!r.markets);
    QVERIFY(!r.live);
    QVERIFY(!r.macListing);
    QVERIFY(!r.history);
    QVERIFY(!r.country);
    QCOMPARE(r.metadata, MetadataDraft{});
    QVERIFY(!r.trackedApp.platform);
}

void TestOptimizerModels::draftIsLenientOnMissingAndNull()
{
    const auto d = APIClient::decode<MetadataDraft>("{\"title\": null, \"description\": \"Long\"}");
    QCOMPARE(d.title, QString());
    QCOMPARE(d.subtitle, QString());
    QCOMPARE(d.keywords, QString());
    QCOMPARE(d.description, QStringLiteral("Long"));
}

void TestOptimizerModels::draftRejectsWrongType()
{
    QVERIFY(!decodes<MetadataDraft>("{\"title\": 5}"));
    QVERIFY(!decodes<MetadataDraft>("{\"description\": 5}"));
}

void TestOptimizerModels::requiredFieldsFailTheWholeAnswer_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    const QByteArray full = fixtures::optimizeJson();
    QByteArray noTarget = full;
    noTarget.replace("\"target_count\": 2,", "");
    QByteArray noMissingWords = full;
    noMissingWords.replace("\"missing_words\": [\"maker\"],", "");
    QByteArray wrongOptional = full;
    wrongOptional.replace("\"popularity\": 61", "\"popularity\": \"61\"");
    QByteArray nullRequired = full;
    nullRequired.replace("\"covered_count\": 1", "\"covered_count\": null");
    QByteArray nullOptional = full;
    nullOptional.replace("\"popularity\": 61", "\"popularity\": null");
    QByteArray unknownPlatform = full;
    unknownPlatform.replace("\"platform\": \"ios\"", "\"platform\": \"tvos\"");
    QTest::newRow("full") << full << true;
    QTest::newRow("no target_count") << noTarget << false;
    QTest::newRow("row without missing_words") << noMissingWords << false;
    QTest::newRow("optional of wrong type") << wrongOptional << false;
    QTest::newRow("required null") << nullRequired << false;
    QTest::newRow("optional null") << nullOptional << true;
    QTest::newRow("unknown platform") << unknownPlatform << true;
}

void TestOptimizerModels::requiredFieldsFailTheWholeAnswer()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QCOMPARE(decodes<MetadataOptimizeResponse>(json), ok);
}

void TestOptimizerModels::macListingMatchesExactly()
{
    QCOMPARE(macListingFromRaw(QStringLiteral("mac_only")), MacListing::macOnly);
    QCOMPARE(macListingFromRaw(QStringLiteral("uses_iphone_field")), MacListing::usesIphoneField);
    QVERIFY(!macListingFromRaw(QStringLiteral("Universal")));
    QVERIFY(!macListingFromRaw(std::nullopt));
}

void TestOptimizerModels::rowsWithSameTermDiffer()
{
    CoverageRow a{QStringLiteral("photo"), QStringLiteral("covered"), {}};
    CoverageRow b = a;
    b.position = 4;
    QVERIFY(a != b);
    QCOMPARE(a.term, b.term);
}

QTEST_GUILESS_MAIN(TestOptimizerModels)
#include "tst_models.moc"
