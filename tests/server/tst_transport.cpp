// The stand-in server's transport and request core: bounded and well-formed requests, answers
// that never stall behind slow work or idle connections, one transaction per request.
#include "core/Api.h"
#include "core/Db.h"
#include "routes/Auth.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <vector>

// Each test slot starts a server of its own, so no user, table or connection carries over from one
// test to the next. A slot ending in _data fills the rows for the test of the same name. Raw
// sockets are used where the exact bytes or the state of the connection matter,
// QNetworkAccessManager where only the answer does.
class TestTransport : public QObject {
    Q_OBJECT
private slots:
    void badRequestsAreRefused_data();
    void badRequestsAreRefused();
    void oversizedBodyIsRefusedBeforeItIsSent();
    void longRequestTargetArrivesWhole();
    void headRequestGetsNoBody();
    void failedHandlerLeavesNothingBehind_data();
    void failedHandlerLeavesNothingBehind();
    void slowWorkOffTheLockDoesNotStallOthers_data();
    void slowWorkOffTheLockDoesNotStallOthers();
    void idleConnectionsDoNotStarveOthers();
    void idleConnectionIsClosed();
    void keepAliveConnectionAnswersPromptly();
    void halfClosedRequestIsAnswered_data();
    void halfClosedRequestIsAnswered();
    void portInUseIsRefused();
};

namespace {

// When answered is false, status and head may still be set: the head came but the body did not
// arrive in full before the time ran out or the connection ended. Check answered wherever
// completeness matters.
struct RawAnswer {
    int status = 0;
    QByteArray head;
    QByteArray body;
    bool answered = false;
};

// Reads one answer (status line, headers, Content-Length body) from the socket.
RawAnswer readAnswer(QTcpSocket &socket, int timeoutMs = 10000)
{
    RawAnswer a;
    QByteArray buffer;
    const QDeadlineTimer watchdog(timeoutMs);
    qsizetype headEnd = -1;
    // Both stay -1 until the blank line after the headers has been seen, so the header block is
    // parsed once, however many reads the body takes.
    qint64 length = -1;
    while (!watchdog.hasExpired()) {
        buffer += socket.readAll();
        if (headEnd < 0 && (headEnd = buffer.indexOf("\r\n\r\n")) >= 0) {
            a.head = buffer.left(headEnd);
            // "HTTP/1.1 " is nine characters long, so the three digits of the status start at
            // index 9.
            a.status = a.head.mid(9, 3).toInt();
            // An answer without a Content-Length header counts as complete as soon as its head has
            // arrived.
            length = 0;
            // Splitting at the line feed leaves a carriage return at the end of each line but the
            // last, which trimmed() removes from the number. The 15 is the length of
            // "content-length:".
            for (const QByteArray &line : a.head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
        }
        // The 4 is the blank line's CR LF CR LF. With a head of 100 bytes and a length of 11, the
        // answer is complete at 115 bytes. Anything read beyond that is dropped with the local
        // buffer, so a caller reusing the socket must have only one answer outstanding.
        if (headEnd >= 0 && buffer.size() - headEnd - 4 >= length) {
            a.body = buffer.mid(headEnd + 4, length);
            a.answered = true;
            return a;
        }
        // A closed connection ends the wait early, but only once its last bytes are taken; bytes
        // still unread get another pass through the loop.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        // The wait is short so that the deadline is checked often. It also sends what is still in
        // the socket's write buffer, which matters because no event loop runs here.
        socket.waitForReadyRead(50);
    }
    return a;
}

// Uses a fresh connection for one request and drops it on return. A failed connection gives a
// default answer, with answered false and status 0, so callers need no separate error path.
RawAnswer exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    socket.flush();
    return readAnswer(socket);
}

// The extra headers go in as they are, so each must end with its own CR LF; otherwise it would run
// into Content-Length. The path is not encoded either, and the length is always taken from the
// body given.
QByteArray post(const QByteArray &path, const QByteArray &body, const QByteArray &extraHeaders = {})
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + extraHeaders +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

struct TransportAnswer {
    int status = 0;
    QByteArray body;
};

// The url must already be percent-encoded. Waiting runs the event loop, which the request needs to
// make progress; the isFinished check covers a reply that finished before the spy was attached.
// Without an HTTP status, as after a failed connection, the status is 0.
TransportAnswer fetch(QNetworkAccessManager &nam, const QString &url, const QByteArray &method = "GET")
{
    QNetworkReply *reply = nam.sendCustomRequest(QNetworkRequest(QUrl::fromEncoded(url.toUtf8())), method);
    QSignalSpy spy(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        spy.wait(15000);
    TransportAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return a;
}

// Gives an empty string when the body is not a JSON object or has no text under "message", so a
// check for an expected part fails instead of crashing.
QString message(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object().value("message").toString();
}

} // namespace

// Each row holds the raw bytes to send, the status expected and a piece of the message that must
// come back. The text {token} in a request is replaced by a real token in the test itself.
void TestTransport::badRequestsAreRefused_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("messagePart");
    const QByteArray echo = "/api/v1/debug/echo";
    QTest::newRow("compressed body") << post(echo, QByteArray(20, 'x'), "Content-Encoding: gzip\r\n") << 415
                                     << "Compressed request bodies";
    // The chunks are well formed: one of two bytes holding {}, then the closing empty one. What is
    // refused is the missing length, not a broken body.
    QTest::newRow("chunked body") << QByteArray("POST " + echo + " HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                                                "2\r\n{}\r\n0\r\n\r\n")
                                  << 411 << "Content-Length";
    QTest::newRow("malformed JSON") << post(echo, R"({"a":)") << 400 << "not valid JSON";
    QTest::newRow("trailing garbage") << post(echo, "1,2") << 400 << "not valid JSON";
    QTest::newRow("object then garbage") << post(echo, R"({"a":1} x)") << 400 << "not valid JSON";
    // 0xC3 opens a two-byte sequence and needs a byte from 0x80 to 0xBF after it; 0x28 is an
    // ordinary opening parenthesis.
    QTest::newRow("invalid UTF-8") << post(echo, "{\"a\":\"\xC3\x28\"}") << 400 << "UTF-8";
    // The 200 brackets are balanced, so the text is valid JSON and only its depth can be the
    // reason for the refusal.
    QTest::newRow("deep nesting") << post(echo, QByteArray(200, '[') + QByteArray(200, ']')) << 400 << "nested";
    // The array parses, hence 422 for the wrong shape and not the 400 of the malformed rows above.
    QTest::newRow("not an object") << post(echo, "[1,2]") << 422 << "JSON object";
    // 2147483647 is the largest signed 32-bit integer. It is a proper number, so the expected 422
    // is about its range. The request carries a token so that the answer is about the offset and
    // not about a missing login.
    QTest::newRow("offset out of range")
        << QByteArray("GET /api/v1/keywords/competitors?term=a&country=us&offset=2147483647 HTTP/1.1\r\nHost: x\r\n"
                      "Authorization: Bearer {token}\r\n\r\n")
        << 422 << "offset";
    QTest::newRow("header too large") << QByteArray("GET /api/v1/health HTTP/1.1\r\nX-Big: " + QByteArray(120 * 1024, 'a') +
                                                    "\r\n\r\n")
                                      << 431 << "too large";
    // The unencoded space splits the request line into four parts where HTTP has three: method,
    // target and version.
    QTest::newRow("space in target") << QByteArray("GET /api/v1/health?a=b c HTTP/1.1\r\nHost: x\r\n\r\n") << 400
                                     << "request line";
    // Both requests go out in one write, before any answer. Requests sent one after the other on a
    // connection are fine, as keepAliveConnectionAnswersPromptly shows.
    QTest::newRow("two requests at once") << QByteArray("GET /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n"
                                                       "GET /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n")
                                          << 400 << "one request at a time";
    QTest::newRow("unknown method") << QByteArray("BREW /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n") << 501
                                    << "method is not supported";
    QTest::newRow("not HTTP") << QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03") << 400 << "request line";
    QTest::newRow("bare LF line ends") << QByteArray("GET /api/v1/health HTTP/1.1\nHost: x\n\n") << 400 << "CR LF";
    QTest::newRow("bare LF after a header") << QByteArray("GET /api/v1/health HTTP/1.1\r\nHost: x\nAccept: */*\r\n\r\n")
                                           << 400 << "CR LF";
    // The body {} contains no blank line, so the replacement touches only the end of the head; the
    // header lines before it keep their CR LF.
    QTest::newRow("bare LF ends the head") << QByteArray(post(echo, "{}").replace("\r\n\r\n", "\r\n\n")) << 400 << "CR LF";
    QTest::newRow("control character in target") << QByteArray("GET /api/v1/health?a=\x01 HTTP/1.1\r\nHost: x\r\n\r\n")
                                                 << 400 << "percent-encoded";
}

void TestTransport::badRequestsAreRefused()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QString, messagePart);
    testsupport::LocalServer server;
    QVERIFY(server.ok());
    {
        // The lock guards the work on the Api and must be released before the request is sent:
        // handlers run under the same lock, so holding it across the exchange would block them
        // until the read times out.
        standin::Api &api = server.server().api();
        std::lock_guard guard(api.lock());
        const qint64 user = standin::createUser(api, {.name = "T", .email = "t@example.com"});
        // Rows without the placeholder pass through unchanged.
        request.replace("{token}", api.issueToken(user).toLatin1());
    }
    const RawAnswer a = exchange(quint16(server.server().port()), request);
    QVERIFY(a.answered);
    QCOMPARE(a.status, status);
    QVERIFY2(message(a.body).contains(messagePart), qPrintable(message(a.body)));
    // The server stays up for the next request.
    QCOMPARE(exchange(quint16(server.server().port()), "GET /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n").status, 200);
}

void TestTransport::oversizedBodyIsRefusedBeforeItIsSent()
{
    testsupport::LocalServer server;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.server().port()));
    QVERIFY(socket.waitForConnected(5000));
    // Announce 10 MB and one byte, send only the start: the answer must not wait for the rest.
    socket.write("POST /api/v1/debug/echo HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                 "Content-Length: 10485761\r\n\r\n{\"a\":\"");
    socket.flush();
    // The body is never finished, so a server that waited for it would leave this read to time out
    // with answered false.
    const RawAnswer a = readAnswer(socket, 5000);
    QVERIFY(a.answered);
    QCOMPARE(a.status, 413);
    // The announced body was not delivered, so nothing marks where a next request on this
    // connection would begin; it has to be closed.
    QVERIFY(a.head.toLower().contains("connection: close"));
    QVERIFY(message(a.body).contains("10 MB"));

    // Exactly at the limit is accepted.
    const QByteArray atLimit = "\"" + QByteArray(10 * 1024 * 1024 - 2, 'a') + "\"";
    // The body is 10485758 letters and two quotes, exactly 10485760 bytes, one fewer than the
    // length refused above. It goes to the health route as plain text, so a 200 shows that the
    // size was let through.
    QNetworkAccessManager nam;
    QNetworkRequest req(QUrl(server.siteAddress() + "/api/v1/health"));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain");
    QNetworkReply *reply = nam.sendCustomRequest(req, "GET", atLimit);
    QSignalSpy spy(reply, &QNetworkReply::finished);
    QVERIFY(spy.wait(20000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
}

void TestTransport::longRequestTargetArrivesWhole()
{
    testsupport::LocalServer server;
    QNetworkAccessManager nam;
    const QByteArray term = QByteArray(64 * 1024, 'q');
    const TransportAnswer a = fetch(nam, server.siteAddress() + "/api/v1/debug/echo?term=" + term + "%3F?");
    QCOMPARE(a.status, 200);
    const QJsonObject echo = QJsonDocument::fromJson(a.body).object();
    QCOMPARE(echo.value("query").toObject().value("term").toString(), QString::fromLatin1(term + "??"));
}

void TestTransport::headRequestGetsNoBody()
{
    testsupport::LocalServer server;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.server().port()));
    QVERIFY(socket.waitForConnected(5000));
    // A HEAD answer announces the length but carries no body; the next answer on the same
    // connection must not be read as that body.
    socket.write("HEAD /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n");
    socket.flush();
    // readAnswer cannot be used here: it would take the announced length at its word and wait for
    // a body that a HEAD answer does not have.
    QByteArray all;
    const QDeadlineTimer watchdog(10000);
    while (!all.contains("\r\n\r\n") && !watchdog.hasExpired()) {
        socket.waitForReadyRead(100);
        all += socket.readAll();
    }
    QVERIFY(all.startsWith("HTTP/1.1 200"));
    QVERIFY(all.endsWith("\r\n\r\n"));
    socket.write("GET /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n");
    socket.flush();
    // Both loops share one deadline, so the two answers together have ten seconds.
    while (!all.endsWith("{\"ok\":true}") && !watchdog.hasExpired()) {
        socket.waitForReadyRead(100);
        all += socket.readAll();
    }
    // Two status lines but one body: a body sent with the HEAD answer would raise the second count
    // to two.
    QCOMPARE(all.count("HTTP/1.1 200"), 2);
    QCOMPARE(all.count("{\"ok\":true}"), 1);
}

// The outcome selects a path through the handler registered in the test, which writes two rows;
// rowsLeft is how many of them must remain. A refusal such as 422 keeps them, while an exception
// or a 5xx answer takes back whatever was not yet committed.
void TestTransport::failedHandlerLeavesNothingBehind_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("answers") << "ok" << 200 << 2;
    QTest::newRow("refuses the input") << "invalid" << 422 << 2;
    QTest::newRow("throws") << "throw" << 500 << 0;
    QTest::newRow("answers 5xx") << "unavailable" << 503 << 0;
    // Giving up the lock commits the first row; the second is written afterwards and is undone by
    // the exception, so one remains.
    QTest::newRow("throws after giving up the lock") << "throw-after-wait" << 500 << 1;
    // An answer put together after the lock is released: what the handler wrote stands.
    QTest::newRow("answers after the lock") << "after-ok" << 200 << 2;
    QTest::newRow("throws after the lock") << "after-throw" << 500 << 2;
    // By then the rows are committed, so the failure changes only the answer: 500, with both rows
    // still there.
    QTest::newRow("uses the database after the lock") << "after-database" << 500 << 2;
}

void TestTransport::failedHandlerLeavesNothingBehind()
{
    QFETCH(QString, outcome);
    QFETCH(int, status);
    QFETCH(int, rowsLeft);
    testsupport::LocalServer server;
    standin::Api &api = server.server().api();
    {
        std::lock_guard guard(api.lock());
        api.db().script("CREATE TABLE written (n INTEGER)");
    }
    api.post("test/write", [&api](const standin::Call &call) {
        const QString what = call.query("outcome").value_or(QString());
        api.db().exec("INSERT INTO written(n) VALUES(1)");
        if (what == "throw-after-wait")
            api.unlocked([] {});  // commits the first row
        api.db().exec("INSERT INTO written(n) VALUES(2)");
        // Matches both "throw" and "throw-after-wait"; the two differ only in whether the first
        // row was committed before.
        if (what.startsWith("throw"))
            throw std::runtime_error("secret detail /srv/db.sqlite");
        if (what == "unavailable")
            return standin::Reply::error(503, "Try later.");
        if (what == "invalid")
            return standin::Reply::validation({{"n", QJsonArray{"bad"}}});
        // The inner function runs after the handler has returned, so it holds its own copy of
        // what. The query in it discards its result, since the call itself is what must fail.
        if (what.startsWith("after-"))
            return standin::Reply::afterUnlock([&api, what] {
                if (what == "after-throw")
                    throw std::runtime_error("secret detail /srv/db.sqlite");
                if (what == "after-database")
                    api.db().query("SELECT n FROM written");
                return standin::Reply::json(QJsonObject{{"ok", true}});
            });
        return standin::Reply::json(QJsonObject{{"ok", true}});
    }, standin::Auth::none);

    const RawAnswer a = exchange(quint16(server.server().port()),
                                 post("/api/v1/test/write?outcome=" + outcome.toLatin1(), "{}"));
    QCOMPARE(a.status, status);
    if (status == 500) {
        // The whole body is compared, so any trace of the exception's text, such as the path in
        // it, would fail the test.
        QCOMPARE(a.body, QByteArray(R"({"message":"Server Error"})"));
    }
    // The lock is taken again only after the exchange, since the handler needed it to run.
    std::lock_guard guard(api.lock());
    QCOMPARE(api.db().query("SELECT n FROM written").size(), rowsLeft);
}

void TestTransport::slowWorkOffTheLockDoesNotStallOthers_data()
{
    QTest::addColumn<bool>("afterUnlock");
    QTest::newRow("inside the handler") << false;
    QTest::newRow("putting the answer together") << true;
}

void TestTransport::slowWorkOffTheLockDoesNotStallOthers()
{
    QFETCH(bool, afterUnlock);
    testsupport::LocalServer server;
    standin::Api &api = server.server().api();
    // The semaphores are shared with the handler because a failed check returns from the test
    // early, and locals are destroyed in reverse order: the semaphores would otherwise go before
    // the server whose handler may still be waiting on them.
    auto gate = std::make_shared<QSemaphore>();
    auto entered = std::make_shared<QSemaphore>();
    api.get("test/slow", [&api, gate, entered, afterUnlock](const standin::Call &) {
        // Reports that the work has begun, then holds until the test opens the gate. The
        // ten-second limit lets the handler end even if the test stops before opening it.
        const auto slowWork = [gate, entered] {
            entered->release();
            gate->tryAcquire(1, 10000);
        };
        if (afterUnlock)
            return standin::Reply::afterUnlock([slowWork] {
                slowWork();
                return standin::Reply::json(QJsonObject{{"done", true}});
            });
        api.unlocked(slowWork);
        return standin::Reply::json(QJsonObject{{"done", true}});
    }, standin::Auth::none);

    QNetworkAccessManager nam;
    QNetworkReply *slow = nam.get(QNetworkRequest(QUrl(server.siteAddress() + "/api/v1/test/slow")));
    // The wait has to process events, because the slow request is sent by this thread's event
    // loop; a blocking acquire would keep it from ever leaving.
    QVERIFY(QTest::qWaitFor([&entered] { return entered->tryAcquire(); }, 10000));
    // The slow handler waits off the lock: other requests (several at once) are answered.
    QNetworkAccessManager other;
    for (int i = 0; i < 8; ++i)
        QCOMPARE(fetch(other, server.siteAddress() + "/api/v1/health").status, 200);
    // Shows that the eight answers came while the slow handler was still held, not after it had
    // finished.
    QVERIFY(!slow->isFinished());
    gate->release();
    QSignalSpy spy(slow, &QNetworkReply::finished);
    QVERIFY(slow->isFinished() || spy.wait(10000));
    QCOMPARE(slow->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(slow->readAll(), QByteArray(R"({"done":true})"));
    slow->deleteLater();
}

void TestTransport::idleConnectionsDoNotStarveOthers()
{
    // Idle connections are held longer than the test runs, so an answer that waited for them to
    // be dropped would not come at all.
    QTemporaryDir dir;
    // The server is set up by hand because LocalServer drops idle connections after a second,
    // which would hide the starvation looked for here.
    standin::ServerOptions options;
    options.dataDir = dir.path();
    options.keepAliveSeconds = 600;
    options.passwordHashIterations = testsupport::kTestPasswordHashIterations;
    standin::StandInServer server(options);
    QVERIFY(server.start());
    const quint16 port = quint16(server.port());
    // Connections that say nothing, and ones that stop in the middle of a request.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 24; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket->waitForConnected(5000));
        // Odd numbers send an unfinished header and even ones send nothing, twelve connections of
        // each kind.
        if (i % 2)
            socket->write("GET /api/v1/health HTTP/1.1\r\nHost: x\r\nX-Half: ");
        socket->flush();
        idle.push_back(std::move(socket));
    }
    // The event loop run by each fetch also lets the idle sockets notice a close by the server, so
    // their state checked at the end is current.
    QNetworkAccessManager nam;
    for (int i = 0; i < 10; ++i)
        QCOMPARE(fetch(nam, server.siteAddress() + "/api/v1/health").status, 200);
    // They were answered beside the idle connections, not once those were dropped.
    for (const auto &socket : idle)
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
}

void TestTransport::idleConnectionIsClosed()
{
    testsupport::LocalServer server;  // closes idle connections after 1 s
    QTcpSocket quiet;
    quiet.connectToHost(QHostAddress::LocalHost, quint16(server.server().port()));
    QVERIFY(quiet.waitForConnected(5000));
    QTcpSocket halfway;
    halfway.connectToHost(QHostAddress::LocalHost, quint16(server.server().port()));
    QVERIFY(halfway.waitForConnected(5000));
    halfway.write("GET /api/v1/health HTTP/1.1\r\n");
    halfway.flush();
    QByteArray answer;
    const QDeadlineTimer watchdog(10000);
    // No event loop runs here, so the sockets learn of the server's close only through these
    // waits. The loop goes on until both are closed or the time is up.
    while ((quiet.state() == QAbstractSocket::ConnectedState || halfway.state() == QAbstractSocket::ConnectedState) &&
           !watchdog.hasExpired()) {
        quiet.waitForReadyRead(50);
        halfway.waitForReadyRead(50);
        answer += halfway.readAll();
    }
    // Takes bytes that arrived together with the close, after the last read in the loop.
    answer += halfway.readAll();
    QCOMPARE(quiet.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(halfway.state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(answer.startsWith("HTTP/1.1 408"), answer.constData());
}

void TestTransport::keepAliveConnectionAnswersPromptly()
{
    testsupport::LocalServer server;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.server().port()));
    QVERIFY(socket.waitForConnected(5000));
    // 100 requests one after the other on one connection, each answered on it.
    for (int i = 0; i < 100; ++i) {
        // No flush is needed, since readAnswer sends the buffered request while it waits. Reading
        // each answer before the next request keeps to one request at a time.
        socket.write(post("/api/v1/debug/echo", R"({"n":1})"));
        const RawAnswer a = readAnswer(socket);
        QCOMPARE(a.status, 200);
        QVERIFY(!a.head.toLower().contains("connection: close"));
    }
}

// A client that shuts its sending side right after the request (as `printf ... | nc -N` and
// some HTTP/1.0 tools do) still reads the whole answer, then the end of the connection.
void TestTransport::halfClosedRequestIsAnswered_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("bodyPart");
    QTest::newRow("GET") << QByteArray("GET /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n") << 200 << QByteArray();
    QTest::newRow("HTTP/1.0") << QByteArray("GET /api/v1/health HTTP/1.0\r\n\r\n") << 200 << QByteArray();
    QTest::newRow("POST with a body") << post("/api/v1/debug/echo", R"({"n":42})") << 200 << QByteArray("\"has_body\":true");
    QTest::newRow("slow handler") << QByteArray("GET /api/v1/debug/slow?ms=300 HTTP/1.1\r\nHost: x\r\n\r\n") << 200
                                  << QByteArray();
    // The echoed 60000 letters exceed the 16384-byte read buffer, so the answer takes several
    // reads and would show a connection closed too early.
    QTest::newRow("large answer") << QByteArray("GET /api/v1/debug/echo?pad=" + QByteArray(60000, 'p') + " HTTP/1.1\r\nHost: x\r\n\r\n")
                                  << 200 << QByteArray("ppppp");
    QTest::newRow("refused") << QByteArray("BREW /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n") << 501 << QByteArray();
}

void TestTransport::halfClosedRequestIsAnswered()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, bodyPart);
    testsupport::LocalServer server;
    QVERIFY(server.ok());
    server.server().api().setSetting("debug_routes", "1");

    // A plain system socket is used because the sending side must be shut while reading goes on,
    // and QTcpSocket offers no call for that.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    // The checks below return from the test on failure, so the descriptor is closed by a guard on
    // every way out.
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(server.server().port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    {
        // The request and the end of input both go out before any handler can answer (handlers
        // run under the lock), as from a client that shuts its side right after the request; a
        // busy machine could otherwise let the answer go out between the two, as a keep-alive one.
        std::lock_guard handlersWait(server.server().api().lock());
        // MSG_NOSIGNAL turns a connection already closed by the server into a failed check here,
        // instead of a signal that would end the whole test program.
        QCOMPARE(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), ssize_t(request.size()));
        QCOMPARE(::shutdown(fd, SHUT_WR), 0);
    }

    // Read to the end: the answer, then the server's own close.
    QByteArray answer;
    bool closed = false;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // Zero means that the server closed in good order. A negative result is an error or the
        // ten-second receive timeout, and leaves closed false.
        if (n <= 0) {
            closed = n == 0;
            break;
        }
        answer.append(chunk, n);
    }
    QVERIFY2(closed, "the connection was not closed after the answer");
    QVERIFY2(answer.startsWith(QByteArray("HTTP/1.1 " + QByteArray::number(status))), answer.left(200).constData());
    const qsizetype headEnd = answer.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    const QByteArray head = answer.left(headEnd).toLower();
    const qsizetype lengthAt = head.indexOf("content-length:");
    QVERIFY(lengthAt > 0);
    // Cuts out what lies between the header's name and the end of its line. With the name at 40
    // and the line end at 58, that is three characters, " 11", which give 11.
    const qint64 length = head.mid(lengthAt + 15, head.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toLongLong();
    QCOMPARE(answer.size() - headEnd - 4, length);  // the whole body, nothing cut off
    QVERIFY(answer.contains(bodyPart));
    QVERIFY(head.contains("connection: close"));
}

// The server's transports share their port among themselves only: a port that another program or
// another stand-in listens on is refused, as a server with one listener would refuse it.
void TestTransport::portInUseIsRefused()
{
    testsupport::LocalServer first;
    QVERIFY(first.ok());
    QTcpServer other;
    // Port 0 lets the system choose a free port. This server accepts nothing; listening alone must
    // be enough to have the port refused.
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    for (const int port : {first.server().port(), int(other.serverPort())}) {
        // The second server gets a data directory of its own, so that a refusal to start does not
        // come from sharing the first one's data.
        QTemporaryDir dir;
        standin::ServerOptions options;
        options.dataDir = dir.path();
        options.port = port;
        standin::StandInServer second(options);
        QVERIFY2(!second.start(), qPrintable(QStringLiteral("port %1 was shared").arg(port)));
    }
    // The first one still answers every connection.
    for (int i = 0; i < 8; ++i) {
        // One connection would prove little: where listeners share a port, the system spreads
        // connections among them, so several are tried.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(first.server().port()));
        QVERIFY(socket.waitForConnected(5000));
        socket.write("GET /api/v1/health HTTP/1.1\r\nHost: x\r\n\r\n");
        QCOMPARE(readAnswer(socket).status, 200);
    }
}

// Runs the tests with an application object but no GUI; the network classes need its event loop.
// The moc file is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
