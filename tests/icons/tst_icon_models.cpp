// The icon generator's records in both key forms: the backend's snake_case answers and the plain
// saved copy "icons_context".
#include "icons/IconModels.h"
#include "service/APIClient.h"
#include "service/ResponseCache.h"

#include <QTemporaryDir>
#include <QTest>

// Checks how icon generator records are decoded from the backend's JSON, written to the response
// cache and read back. One sample context feeds both the decoding test and the round trip, so its
// two history entries cover a full record and a minimal one. The data-driven tests pin which keys
// a body must have and which status words end a generation. The last test pins that equality sees
// a change of status alone.
class TestIconModels : public QObject {
    Q_OBJECT
private slots:
    void decodesTheBackendContext();
    void requiredFields_data();
    void requiredFields();
    void statusWords_data();
    void statusWords();
    void savedCopyRoundTrips();
    void equalityCoversStatus();
};

namespace {
// The first entry has every field, a null error and an unknown key, "extra", that decoding must
// ignore. The second has only id, status and images, the least these tests accept. Changing either
// one affects the assertions on counts and on left-out keys below.
const QByteArray kContext = R"({
  "credits": 12, "allowance": 40, "resets_on": "Jan 1", "styles": ["flat", "3d", "gradient"],
  "history": [
    {"id": 7, "app_name": "Focus Timer", "description": "A calm pomodoro timer", "style": "flat",
     "status": "completed", "credits_spent": 4,
     "images": ["https://img.example/7-1.png", "https://img.example/7-2.png"],
     "error": null, "created_at": "2026-12-01T10:00:00Z", "extra": true},
    {"id": 6, "status": "queued", "images": []}
  ]
})";
} // namespace

void TestIconModels::decodesTheBackendContext()
{
    const auto context = APIClient::decode<IconGeneratorContext>(kContext);
    QCOMPARE(context.credits, 12);
    QCOMPARE(context.allowance, 40);
    QCOMPARE(context.resetsOn, QStringLiteral("Jan 1"));
    QCOMPARE(context.styles, (QStringList{"flat", "3d", "gradient"}));
    QCOMPARE(context.history.size(), 2);
    const IconGeneration &first = context.history.first();
    QCOMPARE(first.id, 7);
    QCOMPARE(first.appName, std::optional<QString>(QStringLiteral("Focus Timer")));
    QCOMPARE(first.creditsSpent, std::optional<qint64>(4));
    QCOMPARE(first.images.size(), 2);
    // An explicit null gives an empty optional, the same result as a missing key in the second
    // entry.
    QVERIFY(!first.error);
    QCOMPARE(first.createdAt, std::optional<QString>(QStringLiteral("2026-12-01T10:00:00Z")));
    const IconGeneration &second = context.history.at(1);
    QVERIFY(!second.appName && !second.style && !second.creditsSpent && !second.createdAt);
    QVERIFY(second.images.isEmpty());
}

void TestIconModels::requiredFields_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    // Empty styles and history lists are valid; the keys only have to be present. The rows below
    // each drop or null one required value from a body of this shape.
    const QByteArray ok = R"({"credits":1,"allowance":40,"resets_on":"Jan 1","styles":[],"history":[]})";
    QTest::newRow("complete context") << ok << true;
    QTest::newRow("context without resets_on") << QByteArray(R"({"credits":1,"allowance":40,"styles":[],"history":[]})") << false;
    // One bad history entry fails the whole context: it is neither skipped nor filled with an
    // empty image list.
    QTest::newRow("generation without images")
        << QByteArray(R"({"credits":1,"allowance":40,"resets_on":"x","styles":[],"history":[{"id":1,"status":"completed"}]})")
        << false;
    // Null is not taken for an empty list here, unlike the null error in the sample, because
    // images is not optional.
    QTest::newRow("generation with images null")
        << QByteArray(R"({"credits":1,"allowance":40,"resets_on":"x","styles":[],"history":[{"id":1,"status":"completed","images":null}]})")
        << false;
    QTest::newRow("generation without status")
        << QByteArray(R"({"credits":1,"allowance":40,"resets_on":"x","styles":[],"history":[{"id":1,"images":[]}]})") << false;
}

void TestIconModels::requiredFields()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    // Stays true unless decode throws, so a row that expects failure also fails when the body is
    // accepted. An APIError of another kind fails the test even where failure is expected.
    bool ok = true;
    try {
        APIClient::decode<IconGeneratorContext>(body);
    } catch (const APIError &e) {
        QCOMPARE(e.kind(), APIError::Kind::decoding);
        ok = false;
    }
    QCOMPARE(ok, decodes);
}

void TestIconModels::statusWords_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("finished");
    QTest::newRow("completed") << "completed" << true;
    QTest::newRow("failed") << "failed" << true;
    QTest::newRow("pending") << "pending" << false;
    QTest::newRow("rendering") << "rendering" << false;
    // The match is case-sensitive, so a word that differs only in case counts as still running,
    // like any word other than the two finished ones tested above.
    QTest::newRow("Completed (other case)") << "Completed" << false;
}

void TestIconModels::statusWords()
{
    QFETCH(QString, status);
    QFETCH(bool, finished);
    IconGeneration g;
    g.status = status;
    QCOMPARE(g.isFinished(), finished);
}

void TestIconModels::savedCopyRoundTrips()
{
    QTemporaryDir dir;
    setCacheFolderForTesting(dir.path());
    const auto context = APIClient::decode<IconGeneratorContext>(kContext);
    saveCachedResponse(context, QStringLiteral("icons_context"));
    // The save may still be under way when the call returns; without this wait the file below
    // could be missing or incomplete.
    waitForCacheWritesForTesting();
    QFile file(cacheFileURL(QStringLiteral("icons_context")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Parsed as raw JSON rather than through the model, so the key names on disk are checked
    // themselves. The backend's resets_on becomes resetsOn in this form.
    const QJsonObject saved = json::parse(file.readAll()).toObject();
    // The saved copy uses the field names; empty optionals are left out.
    QVERIFY(saved.contains("resetsOn"));
    // This is the minimal entry, where appName and error were never set. Its images list is empty
    // yet still written, because reading requires that key.
    const QJsonObject second = saved.value("history").toArray().at(1).toObject();
    QVERIFY(!second.contains("appName") && !second.contains("error") && second.contains("images"));
    QCOMPARE(saved.value("history").toArray().at(0).toObject().value("appName").toString(), QStringLiteral("Focus Timer"));
    const auto back = readCachedResponse<IconGeneratorContext>(QStringLiteral("icons_context"));
    QVERIFY(back.has_value());
    // Compares whole values, so a field lost on the way to disk or back shows up here if equality
    // covers it.
    QCOMPARE(*back, context);
}

void TestIconModels::equalityCoversStatus()
{
    IconGeneration a;
    a.id = 3;
    a.status = QStringLiteral("pending");
    IconGeneration b = a;
    QCOMPARE(a, b);
    // Equal values must hash alike for hashed containers to work. Nothing is asked of the hashes
    // once the values differ, as a collision is allowed.
    QCOMPARE(qHash(a), qHash(b));
    // The id stays 3 on both sides, so an equality that compared ids alone would fail here and
    // would hide a generation's move from pending to completed.
    b.status = QStringLiteral("completed");
    QVERIFY(!(a == b));
}

QTEST_GUILESS_MAIN(TestIconModels)
#include "tst_icon_models.moc"
