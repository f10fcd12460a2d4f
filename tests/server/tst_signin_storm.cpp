// A sign-in storm: clients signing in again and again must not hold up everybody else. Each
// sign-in waits for a slow password hash; keyword requests beside them stay fast.
#include "core/StandInServer.h"
#include "support/LoadClient.h"
#include "support/SignInStorm.h"

#include <QTemporaryDir>
#include <QTest>

class TestSignInStorm : public QObject {
    Q_OBJECT
private slots:
    void keywordRequestsStayFastWhileManySignIn();
};

void TestSignInStorm::keywordRequestsStayFastWhileManySignIn()
{
    QTemporaryDir dir;
    standin::ServerOptions options;
    options.dataDir = dir.path();
    standin::StandInServer server(options);
    testsupport::StormOptions storm;  // 80 signing in, 80 researching
    storm.milliseconds = 3000;
    const std::string token = testsupport::prepareSignInStorm(server, storm);
    QVERIFY(server.start());

    using testsupport::percentile;
    // The researchers alone first: what this machine answers them in without the storm (it may
    // be busy with other work). Waiting sign-ins used to hold every request worker, which put
    // seconds on top of that.
    testsupport::StormOptions calm = storm;
    calm.signers = 0;
    calm.milliseconds = 1500;
    const double calmP99 = percentile(testsupport::runSignInStorm(server, calm, token).keywordMs, 0.99);

    const testsupport::StormFigures figures = testsupport::runSignInStorm(server, storm, token);
    qInfo("keyword requests: %zu, p50 %.1f ms, p99 %.1f ms (alone: %.1f ms), max %.1f ms; sign-ins: %zu answered, p50 %.0f ms",
          figures.keywordMs.size(), percentile(figures.keywordMs, 0.5), percentile(figures.keywordMs, 0.99), calmP99,
          percentile(figures.keywordMs, 1.0), figures.signInMs.size(), percentile(figures.signInMs, 0.5));
    QCOMPARE(figures.serverErrors, 0);
    QCOMPARE(figures.failures, 0);
    QVERIFY(figures.signInsAnswered > 0);
    QVERIFY(figures.keywordMs.size() > 1000);
    // 100 ms at the 99th percentile; on a machine that is slow already, its own noise on top.
    const double allowed = 100.0 + std::max(0.0, calmP99 - 20.0);
    QVERIFY2(percentile(figures.keywordMs, 0.99) <= allowed,
             qPrintable(QStringLiteral("p99 %1 ms, allowed %2 ms").arg(percentile(figures.keywordMs, 0.99)).arg(allowed)));
    testsupport::LoadClient probe(server.port());
    QCOMPARE(probe.send("GET", "/api/v1/health", {}, {}), 200);
}

QTEST_GUILESS_MAIN(TestSignInStorm)
#include "tst_signin_storm.moc"
