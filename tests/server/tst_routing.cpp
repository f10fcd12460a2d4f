// The stand-in server's routing core: API prefix, bearer check, error bodies.
#include "core/Api.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QCoro/QCoroNetworkReply>

// Starts a local server in each test and checks its answers over HTTP: the health path replies
// without a token, and a path the server does not know gives a 404 with a JSON message. Both tests
// go through routingFetch, which blocks until the reply finishes or ten seconds pass.
class TestRouting : public QObject {
    Q_OBJECT
private slots:
    void healthNeedsNoToken();
    void unknownPathIs404WithMessage();
};

namespace {
struct RoutingAnswer {
    int status;
    QByteArray body;
};
RoutingAnswer routingFetch(const QString &url, const QByteArray &token = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    // With the default empty token no Authorization header is sent, which is the case the health
    // test relies on.
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = nam.get(req);
    QSignalSpy spy(reply, &QNetworkReply::finished);
    spy.wait(10000);
    // Without an HTTP answer the attribute is invalid and toInt() gives 0, so a status check
    // fails.
    RoutingAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return a;
}
} // namespace

void TestRouting::healthNeedsNoToken()
{
    testsupport::LocalServer server;
    QVERIFY(server.ok());
    const RoutingAnswer a = routingFetch(server.siteAddress() + "/api/v1/health");
    QCOMPARE(a.status, 200);
    QCOMPARE(QJsonDocument::fromJson(a.body).object().value("ok").toBool(), true);
}

void TestRouting::unknownPathIs404WithMessage()
{
    testsupport::LocalServer server;
    const RoutingAnswer a = routingFetch(server.siteAddress() + "/api/v1/no-such-thing");
    QCOMPARE(a.status, 404);
    QVERIFY(QJsonDocument::fromJson(a.body).object().contains("message"));
}

QTEST_GUILESS_MAIN(TestRouting)
#include "tst_routing.moc"
