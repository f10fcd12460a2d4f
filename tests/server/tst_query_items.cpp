// Query items as handlers read them: escapes and "+" decode, and a "?" inside a value (clients
// leave it unencoded, as RFC 3986 allows) belongs to the value; only the first "?" of the target
// starts the query.
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

class TestQueryItems : public QObject {
    Q_OBJECT
private slots:
    void itemsArriveUnchanged_data();
    void itemsArriveUnchanged();
};

namespace {
QJsonObject echo(const QString &site, const QByteArray &rawQuery)
{
    QNetworkAccessManager nam;
    const QUrl url = QUrl::fromEncoded(site.toUtf8() + "/api/v1/debug/echo?" + rawQuery, QUrl::StrictMode);
    QNetworkReply *reply = nam.get(QNetworkRequest(url));
    QSignalSpy spy(reply, &QNetworkReply::finished);
    spy.wait(10000);
    QJsonObject out = QJsonDocument::fromJson(reply->readAll()).object();
    out.insert(QStringLiteral("status"), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    reply->deleteLater();
    return out;
}
} // namespace

void TestQueryItems::itemsArriveUnchanged_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("country");
    QTest::newRow("question marks only") << QByteArray("country=us&term=???") << "???" << "us";
    QTest::newRow("question mark inside") << QByteArray("term=a?b&country=us") << "a?b" << "us";
    QTest::newRow("question mark in the first item") << QByteArray("term=?&country=?us") << "?" << "?us";
    QTest::newRow("question mark and space") << QByteArray("term=what%20is%20?&country=us") << "what is ?" << "us";
    QTest::newRow("escapes and plus") << QByteArray("term=a%26b+c%3F&country=%C3%A9") << "a&b c?" << QString::fromUtf8("\xC3\xA9");
}

void TestQueryItems::itemsArriveUnchanged()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, term);
    QFETCH(QString, country);
    testsupport::LocalServer server;
    QVERIFY(server.ok());
    const QJsonObject answer = echo(server.siteAddress(), raw);
    const QJsonObject items = answer.value("query").toObject();
    QCOMPARE(items.value("term").toString(), term);
    QCOMPARE(answer.value("status").toInt(), 200);
    QCOMPARE(answer.value("raw_query").toString(), QString::fromLatin1(raw));
    QCOMPARE(items.value("country").toString(), country);
}

QTEST_GUILESS_MAIN(TestQueryItems)
#include "tst_query_items.moc"
