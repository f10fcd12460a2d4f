// One instance per user: a second launch hands its addresses to the running one.
#include "platform/IncomingUrls.h"
#include "platform/SingleInstance.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

// Checks the hand-over between launches from both ends: one SingleInstance listens on a local
// socket path while handOver or a raw QLocalSocket plays the later launch. Signal spies on the
// listener count the addresses and activations that arrive. Listener and test share a thread, so
// incoming data is handled only while the QTRY macros run the event loop. The last test needs no
// socket and gives addresses straight to the shared IncomingUrls.
class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void secondInstanceHandsOverAndFirstReceives();
    void staleSocketIsTakenOver();
    void oversizedOrEndlessClientsAreDropped();
    void onlyOwnSchemeAddressesAreDelivered();

private:
    QString socketPath() const { return m_dir.filePath(QStringLiteral("instance")); }
    // Shared by the tests and removed with the object, so each test that needs its own endpoint
    // uses a different name or suffix.
    QTemporaryDir m_dir;
};

void TestSingleInstance::secondInstanceHandsOverAndFirstReceives()
{
    SingleInstance first(socketPath());
    QVERIFY(first.listen());
    SingleInstance second(socketPath());
    QVERIFY(!second.listen());

    QSignalSpy urls(&first, &SingleInstance::urlReceived);
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    const QUrl callback(QStringLiteral("quenmoor://auth/callback?code=abc%20def&state=s1"));
    // The hand-over blocks, as a second launch does; it runs beside this thread's event loop.
    QFuture<bool> done = QtConcurrent::run([path = socketPath(), callback] {
        return SingleInstance::handOver(path, {callback, QUrl(QStringLiteral("quenmoor://other"))});
    });
    // Keeps the event loop turning so that first can serve the client; a blocking wait on the
    // future here would stall the listener too.
    QTRY_VERIFY(done.isFinished());
    QVERIFY(done.result());
    QCOMPARE(urls.count(), 2);
    QCOMPARE(urls.at(0).at(0).toUrl(), callback);
    // Two addresses in one hand-over raise a single activation.
    QCOMPARE(activations.count(), 1);

    // A plain second launch only asks for the window.
    QFuture<bool> plain = QtConcurrent::run([path = socketPath()] { return SingleInstance::handOver(path, {}); });
    QTRY_VERIFY(plain.isFinished());
    QVERIFY(plain.result());
    QCOMPARE(urls.count(), 2);
    // The spies are never cleared, so this is one activation from each hand-over.
    QCOMPARE(activations.count(), 2);
}

void TestSingleInstance::staleSocketIsTakenOver()
{
    const QString path = m_dir.filePath(QStringLiteral("stale"));
    {
        // An ordinary file occupies the path with nobody listening behind it; listen() must still
        // succeed.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    SingleInstance instance(path);
    QVERIFY(instance.listen());
    QVERIFY(!SingleInstance::handOver(m_dir.filePath(QStringLiteral("nobody")), {}, 300));
}

void TestSingleInstance::oversizedOrEndlessClientsAreDropped()
{
    SingleInstance instance(socketPath() + QStringLiteral("-limits"));
    QVERIFY(instance.listen());
    QSignalSpy urls(&instance, &SingleInstance::urlReceived);

    QLocalSocket flood;
    flood.connectToServer(socketPath() + QStringLiteral("-limits"));
    QVERIFY(flood.waitForConnected(1000));
    // No newline ends this line, and its 17-byte prefix puts it 27 bytes over maxLineBytes.
    flood.write("url quenmoor://x?" + QByteArray(SingleInstance::maxLineBytes + 10, 'a'));
    flood.flush();
    QTRY_COMPARE(flood.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(urls.count(), 0);

    QLocalSocket many;
    many.connectToServer(socketPath() + QStringLiteral("-limits"));
    QVERIFY(many.waitForConnected(1000));
    QByteArray lines;
    for (int i = 0; i < SingleInstance::maxLines + 10; ++i)
        lines += "url quenmoor://n" + QByteArray::number(i) + '\n';
    many.write(lines);
    many.flush();
    QTRY_COMPARE(many.state(), QLocalSocket::UnconnectedState);
    // Of maxLines + 10 addresses sent, at least eight must go undelivered.
    QVERIFY(urls.count() <= SingleInstance::maxLines + 2);
}

void TestSingleInstance::onlyOwnSchemeAddressesAreDelivered()
{
    QSignalSpy delivered(&IncomingUrls::shared(), &IncomingUrls::urlReceived);
    // QUrl lowercases the scheme when parsing, so capitals still match.
    QVERIFY(IncomingUrls::shared().deliver(QUrl(QStringLiteral("QUENMOOR://auth?code=1"))));
    QVERIFY(!IncomingUrls::shared().deliver(QUrl(QStringLiteral("https://example.com/?code=1"))));
    QVERIFY(!IncomingUrls::shared().deliver(QUrl(QStringLiteral("file:///etc/passwd"))));
    QVERIFY(!IncomingUrls::shared().deliver(QUrl()));
    QCOMPARE(delivered.count(), 1);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
