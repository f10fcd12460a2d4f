// A sign-in storm: clients signing in again and again must not hold up everybody else. Each
// sign-in waits for a slow password hash; keyword requests beside them stay fast.
#include "core/StandInServer.h"
#include "routes/Auth.h"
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
    // A quarter of the shipped rounds: each hash still takes tens of milliseconds, so the
    // signers keep every hashing thread busy all through the storm, as at the full count.
    options.passwordHashIterations = standin::kDefaultPasswordHashIterations / 4;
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
    const testsupport::StormFigures alone = testsupport::runSignInStorm(server, calm, token);
    const double aloneP50 = percentile(alone.keywordMs, 0.5);

    const testsupport::StormFigures figures = testsupport::runSignInStorm(server, storm, token);
    const double p50 = percentile(figures.keywordMs, 0.5);
    qInfo("keyword requests: %zu, p50 %.1f ms, p99 %.1f ms, max %.1f ms (alone: p50 %.1f ms, p99 %.1f ms); sign-ins: %zu answered, "
          "p50 %.0f ms",
          figures.keywordMs.size(), p50, percentile(figures.keywordMs, 0.99), percentile(figures.keywordMs, 1.0), aloneP50,
          percentile(alone.keywordMs, 0.99), figures.signInMs.size(), percentile(figures.signInMs, 0.5));
    QCOMPARE(figures.serverErrors, 0);
    QCOMPARE(figures.failures, 0);
    QVERIFY(figures.signInsAnswered > 0);
    // Waiting sign-ins used to hold every request worker: keyword requests then queued behind
    // them (p50 over a second, a tenth of them answered). The median is what the storm moves;
    // the tail on a shared machine moves with everything else running on it, so the strict
    // p99 <= 100 ms goal is the benchmark's (bench_server_load), not this test's.
    QVERIFY2(figures.keywordMs.size() > 500, qPrintable(QString::number(figures.keywordMs.size())));
    QVERIFY2(p50 <= 100.0 + aloneP50, qPrintable(QStringLiteral("p50 %1 ms, alone %2 ms").arg(p50).arg(aloneP50)));
    testsupport::LoadClient probe(server.port());
    QCOMPARE(probe.send("GET", "/api/v1/health", {}, {}), 200);
}

QTEST_GUILESS_MAIN(TestSignInStorm)
#include "tst_signin_storm.moc"
