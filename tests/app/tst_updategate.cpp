// The minimum-version gate: version comparison, and the check against the stand-in server.
#include "app/UpdateGateStore.h"
#include "core/Api.h"
#include "service/APIClient.h"
#include "service/Keychain.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QTest>

// Feeds version strings to the comparison functions, then gives a gate answers from a local server
// or from hand-made values and checks when it blocks. The two table tests call static functions
// and need no gate. The server tests store settings, run check() to its end, then read the gate's
// state and signal counts. The last test passes answers straight to apply(), so it sends no
// request. Tests that need a gate build their own, so no blocked state carries over.
class TestUpdateGate : public QObject {
    Q_OBJECT
private slots:
    void isOlder_data();
    void isOlder();
    void versionParts_data();
    void versionParts();
    void checkAppliesTheAnswer();
    void failuresChangeNothing();
    void messageWithoutMinimumUnblocks();
};

void TestUpdateGate::isOlder_data()
{
    // Rows must supply these types in this order, and QFETCH must name the same types. A bare
    // literal is stored as a QString, so each minimum is wrapped in O to match its column.
    QTest::addColumn<QString>("running");
    QTest::addColumn<std::optional<QString>>("minimum");
    QTest::addColumn<bool>("blocked");
    using O = std::optional<QString>;
    // Pieces compare as numbers: 2 is below 10, although as text "1.4.10" sorts before "1.4.2".
    QTest::newRow("1.4.2 < 1.4.10") << "1.4.2" << O("1.4.10") << true;
    // Pieces that the shorter version lacks count as zero, and equal versions don't block.
    QTest::newRow("1.4 = 1.4.0") << "1.4" << O("1.4.0") << false;
    QTest::newRow("1.4.0.1 > 1.4") << "1.4.0.1" << O("1.4") << false;
    QTest::newRow("2.0 < 10.0") << "2.0" << O("10.0") << true;
    QTest::newRow("1.10 > 1.9") << "1.10" << O("1.9") << false;
    // A piece that isn't wholly a number becomes 0, so the running version reads as 1, 0 and is
    // below 1, 2, 1.
    QTest::newRow("2-beta counts as 0") << "1.2-beta" << O("1.2.1") << true;
    QTest::newRow("x counts as 0") << "1.3" << O("1.3.x") << false;
    QTest::newRow("empty piece dropped") << "1..3" << O("1.3") << false;
    QTest::newRow("spaces around minimum") << "1.2" << O(" 1.3 ") << true;
    QTest::newRow("empty minimum") << "1.2" << O("") << false;
    QTest::newRow("blank minimum") << "1.2" << O("   ") << false;
    QTest::newRow("no minimum") << "1.2" << O() << false;
    QTest::newRow("missing running version") << "0" << O("0.0.1") << true;
    QTest::newRow("equal") << "1.0.0" << O("1.0.0") << false;
}

void TestUpdateGate::isOlder()
{
    QFETCH(QString, running);
    QFETCH(std::optional<QString>, minimum);
    QFETCH(bool, blocked);
    QCOMPARE(UpdateGateStore::isOlder(running, minimum), blocked);
}

void TestUpdateGate::versionParts_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QList<qint64>>("parts");
    QTest::newRow("plain") << "1.2.3" << QList<qint64>{1, 2, 3};
    QTest::newRow("signs") << "+4.-2" << QList<qint64>{4, -2};
    QTest::newRow("sign alone") << "1.+" << QList<qint64>{1, 0};
    // The tab and the space are trimmed, giving 7. The new line stays in the second piece, which
    // therefore reads as 0.
    QTest::newRow("tabs trimmed, not new lines") << "\t7 .\n8" << QList<qint64>{7, 0};
    // The first piece is above the qint64 maximum of 9223372036854775807 and becomes 0; the piece
    // after it is still read.
    QTest::newRow("too large") << "99999999999999999999.1" << QList<qint64>{0, 1};
    // Empty pieces vanish instead of becoming 0, so later pieces move up: the result is 1, 2 and
    // not 0, 1, 0, 2, 0.
    QTest::newRow("leading and doubled dots") << ".1..2." << QList<qint64>{1, 2};
    QTest::newRow("nothing") << "" << QList<qint64>{};
}

void TestUpdateGate::versionParts()
{
    QFETCH(QString, version);
    QFETCH(QList<qint64>, parts);
    QCOMPARE(UpdateGateStore::versionParts(version), parts);
}

namespace {
// Holds the API's lock just for the write and releases it on return, before the caller runs a
// check.
void setSetting(testsupport::LocalServer &server, const QString &key, const QString &value)
{
    std::lock_guard guard(server.server().api().lock());
    server.server().api().setSetting(key, value);
}
} // namespace

void TestUpdateGate::checkAppliesTheAnswer()
{
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient api(server.siteAddress(), &keychain);
    UpdateGateStore gate(api, QStringLiteral("1.0.0"));
    setSetting(server, "min_version", "9.9.9");
    setSetting(server, "min_version_message", "Please update.");
    QSignalSpy blocked(&gate, &UpdateGateStore::blockedChanged);
    testsupport::run(gate.check());
    QVERIFY(gate.blocked());
    QCOMPARE(gate.minVersion(), std::optional<QString>("9.9.9"));
    QCOMPARE(gate.serverMessage(), std::optional<QString>("Please update."));
    QCOMPARE(blocked.count(), 1);

    setSetting(server, "min_version", "1.0.0");
    setSetting(server, "min_version_message", "");
    testsupport::run(gate.check());
    QVERIFY(!gate.blocked());
    // A message stored as an empty string reaches the gate as no message.
    QVERIFY(!gate.serverMessage());
    // Every assignment notifies, also one that leaves the value as it was.
    testsupport::run(gate.check());
    // One signal per check: blocked, unblocked, then the repeated answer.
    QCOMPARE(blocked.count(), 3);
}

void TestUpdateGate::failuresChangeNothing()
{
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient api(server.siteAddress(), &keychain);
    UpdateGateStore gate(api, QStringLiteral("1.0.0"));
    setSetting(server, "min_version", "2.0");
    testsupport::run(gate.check());
    QVERIFY(gate.blocked());

    // The server goes away: the gate stays blocked.
    server.stop();
    // Created after the first check, so it counts signals from the failing check alone.
    QSignalSpy changed(&gate, &UpdateGateStore::changed);
    testsupport::run(gate.check());
    QVERIFY(gate.blocked());
    QCOMPARE(gate.minVersion(), std::optional<QString>("2.0"));
    QCOMPARE(changed.count(), 0);
}

void TestUpdateGate::messageWithoutMinimumUnblocks()
{
    InMemoryKeychain keychain;
    APIClient api(QStringLiteral("http://127.0.0.1:1"), &keychain);
    UpdateGateStore gate(api, QStringLiteral("1.2"));
    gate.apply({QStringLiteral("1.3"), std::nullopt, std::nullopt});
    QVERIFY(gate.blocked());
    // A decoded answer: JSON null and a wrong type are no answer at all.
    QVERIFY(!APIClient::decode<std::optional<UpdateGateStore::MinVersionResponse>>("null"));
    QVERIFY_THROWS_EXCEPTION(APIError, APIClient::decode<std::optional<UpdateGateStore::MinVersionResponse>>(R"({"min_version": 3})"));
    // The missing min_version and the null download_url both decode without an error, leaving an
    // answer that has only a message.
    const auto answer = APIClient::decode<std::optional<UpdateGateStore::MinVersionResponse>>(R"({"message": "Soon.", "download_url": null})");
    gate.apply(*answer);
    QVERIFY(!gate.blocked());
    QCOMPARE(gate.serverMessage(), std::optional<QString>("Soon."));
    QVERIFY(!gate.minVersion());
}

QTEST_GUILESS_MAIN(TestUpdateGate)
#include "tst_updategate.moc"
