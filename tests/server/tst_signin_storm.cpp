// A sign-in storm: clients signing in again and again must not hold up everybody else. Each
// sign-in waits for a slow password hash on the hashing threads, never on a request worker, so
// keyword requests and the health check beside them are still answered. How fast they are
// answered is bench_server_load's figure; this test holds the hashing threads itself instead.
#include "core/Api.h"
#include "core/StandInServer.h"
#include "routes/Auth.h"
#include "support/HeldHashingThreads.h"
#include "support/LoadClient.h"
#include "support/SignInStorm.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class TestSignInStorm : public QObject {
    Q_OBJECT
private slots:
    void everybodyIsAnsweredWhileManySignIn();
};

void TestSignInStorm::everybodyIsAnsweredWhileManySignIn()
{
    QTemporaryDir dir;
    standin::ServerOptions options;
    options.dataDir = dir.path();
    // A quarter of the shipped rounds: each hash still takes tens of milliseconds, so the
    // signers keep every hashing thread busy all through the storm, as at the full count.
    options.passwordHashIterations = standin::kDefaultPasswordHashIterations / 4;
    standin::StandInServer server(options);
    testsupport::StormOptions storm;  // 80 signing in, 80 researching
    storm.milliseconds = 1500;
    const std::string token = testsupport::prepareSignInStorm(server, storm);
    QVERIFY(server.start());

    // The storm: nobody is refused or dropped, sign-ins and keyword requests are both answered.
    const testsupport::StormFigures figures = testsupport::runSignInStorm(server, storm, token);
    QCOMPARE(figures.serverErrors, 0);
    QCOMPARE(figures.failures, 0);
    QCOMPARE(figures.clientErrors, 0);
    QVERIFY(figures.signInsAnswered > 0);
    QVERIFY(figures.resolvesAnswered > 0);

    // Every hashing thread held: each sign-in waits.
    testsupport::HeldHashingThreads held;
    QVERIFY(held.allHeld());

    // More sign-ins at once than there are request workers.
    const QByteArray body = R"({"email":"signer0@example.com","password":"storm-password-1","device_name":"load"})";
    const QByteArray request = "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\n"
                               "Content-Type: application/json\r\nContent-Length: " +
                               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    std::vector<std::unique_ptr<QTcpSocket>> signIns;
    for (int i = 0; i < 80; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
        QVERIFY(socket->waitForConnected(10000));
        socket->write(request);
        QVERIFY(socket->waitForBytesWritten(10000));
        signIns.push_back(std::move(socket));
    }
    // The sign-ins wait for the hashing threads; the health check and keyword requests are
    // answered meanwhile.
    testsupport::LoadClient probe(server.port());
    QCOMPARE(probe.send("GET", "/api/v1/health", {}, {}), 200);
    const std::string resolve = R"({"terms":["held sign-ins"],"country":"us","log":true})";
    for (int i = 0; i < 3; ++i)
        QCOMPARE(probe.send("POST", "/api/v1/keywords/resolve", resolve, token), 200);
    for (const auto &socket : signIns) {
        socket->waitForReadyRead(0);
        QCOMPARE(socket->bytesAvailable(), qint64(0));  // no sign-in got past the held hashing threads
    }

    held.release();
    for (const auto &socket : signIns) {
        QByteArray answer;
        while (!answer.contains("\r\n\r\n") && socket->waitForReadyRead(30000))
            answer += socket->readAll();
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.constData());
    }
}

QTEST_GUILESS_MAIN(TestSignInStorm)
#include "tst_signin_storm.moc"
