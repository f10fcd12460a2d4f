// The signed-in web hand-off: path rules, which addresses are accepted, and the race against
// the stand-in server (signed in, signed out, no token, a server that never answers).
#include "app/WebHandoff.h"
#include "core/Api.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "support/FakePollClock.h"
#include "support/TestSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>

#include <QCoro/QCoroNetworkReply>

class TestWebHandoff : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void normalizedPath_data();
    void normalizedPath();
    void handoffURL_data();
    void handoffURL();
    void signedInOpensTheHandoffPageOnce();
    void withoutSessionTheFallbackOpens();
    void aSilentServerFallsBackAfterTheTimeout();
    void anUnreadableKeyringOpensThePlainPage_data();
    void anUnreadableKeyringOpensThePlainPage();

private:
    QTemporaryDir m_dir;
};

void TestWebHandoff::initTestCase()
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath("settings"));
    setCacheFolderForTesting(m_dir.filePath("cache"));
}

void TestWebHandoff::normalizedPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("empty") << "" << "/dashboard";
    QTest::newRow("blank") << " \n\t" << "/dashboard";
    QTest::newRow("no slash, spaces") << "  billing/plans \n" << "/billing/plans";
    QTest::newRow("slash kept") << "/settings?tab=2" << "/settings?tab=2";
}

void TestWebHandoff::normalizedPath()
{
    QFETCH(QString, path);
    QFETCH(QString, normalized);
    QCOMPARE(WebHandoff::normalizedPath(path), normalized);
}

void TestWebHandoff::handoffURL_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("siteIsHttp");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << "https://quenmoor.example/auth/handoff/abc" << false << true;
    QTest::newRow("scheme in capitals") << "HTTPS://quenmoor.example/x" << false << true;
    // The address carries a sign-in secret: plain http only when the site itself is http.
    QTest::newRow("http refused for an https site") << "http://quenmoor.example/x" << false << false;
    QTest::newRow("http accepted for a local http site") << "http://127.0.0.1:8787/x" << true << true;
    QTest::newRow("other scheme") << "ftp://quenmoor.example/x" << true << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << true << false;
    QTest::newRow("https without host") << "https:///x" << false << false;
    QTest::newRow("relative") << "/auth/handoff/abc" << true << false;
    QTest::newRow("not an address") << "http://exa mple.com/" << true << false;
    QTest::newRow("empty") << "" << true << false;
}

void TestWebHandoff::handoffURL()
{
    QFETCH(QString, address);
    QFETCH(bool, siteIsHttp);
    QFETCH(bool, accepted);
    const QUrl fallback(QStringLiteral("https://quenmoor.example/fallback"));
    const QUrl result = WebHandoff::handoffURL(address, fallback, siteIsHttp);
    QCOMPARE(result != fallback, accepted);
    if (accepted)
        QCOMPARE(result.host().isEmpty(), false);
}

namespace {
struct WebHandoffEnv {
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient api{server.siteAddress(), &keychain};
    AuthStore auth{api, keychain};

    void signIn()
    {
        {
            std::lock_guard guard(server.server().api().lock());
            standin::createUser(server.server().api(), {QStringLiteral("Bo Lind"), QStringLiteral("bo@example.com"), QStringLiteral("pass-word-1")});
        }
        auth.setPendingEmail(QStringLiteral("bo@example.com"));
        auth.setPendingPassword(QStringLiteral("pass-word-1"));
        testsupport::run(auth.login());
    }
};

QCoro::Task<std::pair<int, QByteArray>> fetch(QNetworkAccessManager *network, QUrl url)
{
    QNetworkReply *reply = network->get(QNetworkRequest(url));
    co_await reply;
    reply->deleteLater();
    co_return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
}
} // namespace

void TestWebHandoff::signedInOpensTheHandoffPageOnce()
{
    WebHandoffEnv env;
    env.signIn();
    QVERIFY(env.auth.state().isActive());
    const QUrl url = testsupport::run(WebHandoff::resolveURL(QStringLiteral("  billing "), &env.auth));
    QVERIFY2(url.path().startsWith(QStringLiteral("/auth/handoff/")), qPrintable(url.toString()));
    QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));

    // The page signs in once and shows the normalised path; a second visit is refused.
    QNetworkAccessManager network;
    const auto first = testsupport::run(fetch(&network, url));
    QCOMPARE(first.first, 200);
    QVERIFY(first.second.contains("Bo Lind"));
    QVERIFY(first.second.contains("/billing"));
    const auto second = testsupport::run(fetch(&network, url));
    QCOMPARE(second.first, 410);
}

void TestWebHandoff::withoutSessionTheFallbackOpens()
{
    WebHandoffEnv env;
    // Signed out: the plain page (the path as given, not normalised).
    QCOMPARE(testsupport::run(WebHandoff::resolveURL(QStringLiteral(""), &env.auth)), env.api.websiteURL(QString()));
    env.signIn();
    // Signed in, but the token is gone from the keychain: no request, the plain page.
    env.keychain.remove(QString::fromLatin1(Keychain::apiTokenAccount));
    QCOMPARE(testsupport::run(WebHandoff::resolveURL(QStringLiteral("dashboard"), &env.auth)),
             env.api.websiteURL(QStringLiteral("dashboard")));
}

void TestWebHandoff::aSilentServerFallsBackAfterTheTimeout()
{
    // A server that accepts the connection and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *s = silent.nextPendingConnection())
            held.append(s);
    });
    WebHandoffEnv env;
    env.signIn();
    APIClient silentApi(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), &env.keychain);
    AuthStore silentAuth(silentApi, env.keychain);
    // The session is read from the keychain; the store only needs to be signed in.
    env.auth.cacheUser(*env.auth.state().user());
    silentApi.setTimeoutForTesting(300);
    testsupport::run(silentAuth.restoreSession(), 5000);
    silentApi.setTimeoutForTesting(10000);
    QVERIFY(silentAuth.state().isActive());  // signed in from the cached user, offline
    FakeTimerClock timers;
    const qsizetype before = held.size();
    std::optional<QUrl> url;
    QCoro::connect(WebHandoff::resolveURL(QStringLiteral("x"), &silentAuth, 400), this, [&url](const QUrl &u) { url = u; });
    // The hand-off request reaches the server, which says nothing: the plain page opens when the
    // time limit has passed, not before.
    QTRY_VERIFY(std::any_of(held.cbegin() + before, held.cend(), [](QTcpSocket *s) { return s->bytesAvailable() > 0; }));
    timers.clock.advance(399);
    QCoreApplication::processEvents();
    QVERIFY(!url);
    timers.clock.advance(1);
    QTRY_VERIFY(url.has_value());
    QCOMPARE(*url, silentApi.websiteURL(QStringLiteral("x")));
    // The losing request is cancelled: its connection is closed, not left waiting.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(held.cbegin(), held.cend(), [](QTcpSocket *s) {
                                 s->read(1 << 16);
                                 return s->state() == QAbstractSocket::UnconnectedState;
                             }),
                             3000);
}

void TestWebHandoff::anUnreadableKeyringOpensThePlainPage_data()
{
    QTest::addColumn<bool>("fail");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("locked") << true << 0;
    QTest::newRow("no answer") << false << -1;
}

void TestWebHandoff::anUnreadableKeyringOpensThePlainPage()
{
    QFETCH(bool, fail);
    QFETCH(int, delayMs);
    WebHandoffEnv env;
    env.signIn();
    QVERIFY(env.auth.state().isActive());
    env.keychain.setFailReads(fail);
    env.keychain.setReadDelay(delayMs);
    FakeTimerClock timers;
    std::optional<QUrl> url;
    QCoro::connect(WebHandoff::resolveURL(QStringLiteral("billing"), &env.auth, 6000, 300), this, [&url](const QUrl &u) { url = u; });
    if (delayMs < 0) {
        // A keyring that doesn't answer is given up on at its own time limit.
        QTRY_COMPARE(timers.clock.sleeperCount(), 1);
        timers.clock.advance(299);
        QCoreApplication::processEvents();
        QVERIFY(!url);
        timers.clock.advance(1);
    }
    // Neither waits for the hand-off request's time limit.
    QTRY_VERIFY(url.has_value());
    QCOMPARE(*url, env.api.websiteURL(QStringLiteral("billing")));
    // A failed read is not a sign-out.
    QVERIFY(env.auth.state().isActive());
}

QTEST_GUILESS_MAIN(TestWebHandoff)
#include "tst_webhandoff.moc"
