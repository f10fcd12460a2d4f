// The stand-in's feedback routes as a client and an attacker use them: reply files of the listed
// kinds only, part headers without control characters, files served as downloads of their kept
// type; a review request that resolves its conversation; setup limits in characters as the user
// sees them; the conversation list read beside the handlers, as the locked handler writes it; a
// sender first seen before any of their conversations; the demo's two apps hearing from senders of
// their own.
#include "core/Api.h"
#include "core/Db.h"
#include "routes/Auth.h"
#include "routes/FeedbackInbox.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// A snapshot of one reply, copied out before the reply object goes away. When no response arrives,
// status stays 0, so a comparison with 200 or 422 fails as an ordinary test failure.
struct FeedbackRoutesAnswer {
    int status = 0;
    // Stays an empty object when the answer is not a JSON object. Looking up a key in it then
    // gives an undefined value, and the toArray(), toString() or toBool() that follows gives an
    // empty default.
    QJsonObject body;
    QByteArray raw;
    // Names keep the case they arrived in, so look them up through headerOf() or hasHeader().
    QList<QNetworkReply::RawHeaderPair> headers;
};

// Keeps only a reference to the server, so a client must not outlive it. It is filled by aggregate
// initialisation, server first and token second.
struct FeedbackRoutesClient {
    testsupport::LocalServer &server;
    // An empty token leaves the Authorization header out, which is how the download test asks
    // without signing in.
    QByteArray token;

    // Sends one request and blocks until it has finished. The spy's wait runs the event loop of
    // the calling thread, which the network manager living there needs to make progress.
    FeedbackRoutesAnswer send(const QByteArray &method, const QUrl &url, const QByteArray &contentType = {}, const QByteArray &body = {})
    {
        QNetworkAccessManager nam;
        QNetworkRequest req{url};
        if (!token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + token);
        req.setRawHeader("Accept", "application/json");
        if (!contentType.isEmpty())
            req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        // An empty body takes the overload without data, so a POST without arguments goes out with
        // no payload.
        QNetworkReply *reply = body.isEmpty() ? nam.sendCustomRequest(req, method) : nam.sendCustomRequest(req, method, body);
        QSignalSpy spy(reply, &QNetworkReply::finished);
        // A reply that has already finished does not emit the signal again, and waiting for it
        // would sit out the full 15 seconds.
        if (!reply->isFinished())
            spy.wait(15000);
        FeedbackRoutesAnswer a;
        // After a timeout the attribute is not set and converts to 0.
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.raw = reply->readAll();
        a.body = QJsonDocument::fromJson(a.raw).object();
        a.headers = reply->rawHeaderPairs();
        reply->deleteLater();
        return a;
    }
    // JSON in, JSON out, below /api/v1/. An empty object counts as no body at all, so this helper
    // cannot send a literal {}. Multipart posts and absolute addresses go through send() instead.
    FeedbackRoutesAnswer call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        const QUrl url(server.siteAddress() + QStringLiteral("/api/v1/") + path);
        if (body.isEmpty())
            return send(method, url);
        return send(method, url, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
};

// One running server with one account and one feedback inbox. The client refers to the server, so
// the server has to be declared first: members are built in that order and destroyed in reverse.
struct FeedbackRoutesFixture {
    testsupport::LocalServer server;
    FeedbackRoutesClient client{server, {}};
    // Stays 0 until the constructor body has created the inbox.
    qint64 inbox = 0;

    // Seeds the data straight through the Api object, not over HTTP. The client already exists by
    // then with an empty token and gets its real one here, so requests from a finished fixture are
    // signed in.
    FeedbackRoutesFixture()
    {
        standin::Api &api = server.server().api();
        // Held to the end of the constructor. The other tests take the same lock whenever they
        // touch the Api or its database directly.
        std::lock_guard guard(api.lock());
        standin::NewUser account;
        account.name = QStringLiteral("F");
        account.email = QStringLiteral("f@example.test");
        account.password = QStringLiteral("secret-pass-1");
        const qint64 user = standin::createUser(api, account);
        client.token = api.issueToken(user).toUtf8();
        standin::NewFeedbackInbox made;
        made.appName = QStringLiteral("Replies");
        // The list test compares the total and the number of rows with exactly 12, and its paging
        // check relies on there being more than 10.
        made.conversations = 12;
        inbox = standin::createFeedbackInbox(api, user, made);
    }

    // An open conversation whose review may be asked for.
    qint64 askableThread()
    {
        // The permission to ask for a review is read from a conversation's own answer, so this
        // makes one more request per candidate and stops at the first one allowed.
        const QJsonArray threads = client.call("GET", QStringLiteral("inbox/threads?status=open&inbox=%1").arg(inbox)).body.value("threads").toArray();
        for (const QJsonValue &t : threads) {
            const qint64 id = t.toObject().value("id").toInteger();
            if (client.call("GET", QStringLiteral("inbox/threads/%1").arg(id)).body.value("review").toObject().value("allowed").toBool())
                return id;
        }
        // Zero means that no conversation qualifies. Callers check for a positive id before they
        // build a path from it.
        return 0;
    }
};

// Builds a multipart body of two parts: a fixed text message and one file. The file's header lines
// are pasted in unescaped, so a row can put a bare CR, LF or NUL on the wire. The message is never
// empty, which leaves the file part as the only difference between the rows.
QByteArray feedbackRoutesForm(const QByteArray &fileHeaders, const QByteArray &content)
{
    // The boundary "qmb" must match the one in the Content-Type the callers pass. The empty line
    // ends a part's headers, and the CRLF before a boundary belongs to the boundary, not to the
    // file's content.
    return "--qmb\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\nHere is the file.\r\n"
           "--qmb\r\n" + fileHeaders + "\r\n\r\n" + content + "\r\n--qmb--\r\n";
}

// Returns the first match, or an empty array. A missing header and an empty one look alike here,
// so a test for absence uses hasHeader().
QByteArray headerOf(const FeedbackRoutesAnswer &a, const QByteArray &name)
{
    // Header names are case-insensitive in HTTP, so "content-type" has to match as well.
    for (const auto &[key, value] : a.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

// Tells a header that is absent from one that is present with an empty value.
bool hasHeader(const FeedbackRoutesAnswer &a, const QByteArray &name)
{
    for (const auto &pair : a.headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Qt Test runs the private slots in turn, and a slot named like another plus _data supplies that
// one's rows. Each test function builds its own fixture, for each row anew, so replies, settings
// and forced answers from one run are not seen by the next.
class TestFeedbackRoutes : public QObject {
    Q_OBJECT
private slots:
    void replyFiles_data();
    void replyFiles();
    void filesAreServedAsDownloads();
    void reviewRequestResolvesTheConversation();
    void setupLimitsCountCharacters_data();
    void setupLimitsCountCharacters();
    void replyLimitCountsCharacters_data();
    void replyLimitCountsCharacters();
    void listIsReadBesideTheHandlers();
    void senderIsFirstSeenBeforeTheirConversations();
    void demoAppsHearTheirOwnSenders();
    void inboxAppsCarryTheSetupPagesIcon();
};

// Three groups of rows: files accepted with 200, files whose name or type is refused with 422, and
// part headers with a control character, refused with 400. Refused rows leave the kept type empty
// because the test returns before reading it.
void TestFeedbackRoutes::replyFiles_data()
{
    QTest::addColumn<QByteArray>("fileHeaders");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("kept");  // the type the file is kept and listed as

    // Ends in CRLF so that a row can append its Content-Type line directly.
    const QByteArray log = "Content-Disposition: form-data; name=\"attachments[]\"; filename=\"sync.log\"\r\n";
    // The charset parameter is not part of the kept type.
    QTest::newRow("log as plain text") << QByteArray(log + "Content-Type: text/plain; charset=utf-8") << 200 << "text/plain";
    // The claimed type is not what is stored: a .log file sent as plain bytes is listed as
    // text/plain.
    QTest::newRow("log as bytes") << QByteArray(log + "Content-Type: application/octet-stream") << 200 << "text/plain";
    QTest::newRow("png") << QByteArray("Content-Disposition: form-data; name=\"attachments[]\"; filename=\"shot.png\"\r\nContent-Type: image/png")
                         << 200 << "image/png";
    // A listed file name does not help when the claimed type is not acceptable. The script row
    // below does the same with a .txt name.
    QTest::newRow("log as a page") << QByteArray(log + "Content-Type: text/html") << 422 << QString();
    QTest::newRow("txt as a script")
        << QByteArray("Content-Disposition: form-data; name=\"attachments[]\"; filename=\"notes.txt\"\r\nContent-Type: application/javascript")
        << 422 << QString();
    QTest::newRow("page") << QByteArray("Content-Disposition: form-data; name=\"attachments[]\"; filename=\"a.html\"\r\nContent-Type: text/html")
                          << 422 << QString();
    // A CR or LF on its own is not a line end in a part header. If it were let through, the text
    // after it could come back as a header line of its own when the file is served.
    QTest::newRow("CR in a type") << QByteArray(log + "Content-Type: text/plain\rSet-Cookie: session=stolen") << 400 << QString();
    QTest::newRow("LF in a type") << QByteArray(log + "Content-Type: text/plain\nSet-Cookie: session=stolen") << 400 << QString();
    QTest::newRow("CR in a name")
        << QByteArray("Content-Disposition: form-data; name=\"attachments[]\"; filename=\"a\rb.log\"\r\nContent-Type: text/plain") << 400
        << QString();
    // The length has to be given because the constructor would otherwise stop at the NUL. The
    // header and its type take 24 bytes, the NUL is the 25th and the x the 26th.
    QTest::newRow("NUL in a header") << QByteArray(log + QByteArray("Content-Type: text/plain\0x", 26)) << 400 << QString();
}

void TestFeedbackRoutes::replyFiles()
{
    QFETCH(QByteArray, fileHeaders);
    QFETCH(int, status);
    QFETCH(QString, kept);
    FeedbackRoutesFixture f;
    const qint64 thread = f.askableThread();
    QVERIFY(thread > 0);
    // Counted before posting, so a refusal can be shown to leave the conversation as it was.
    const int before = f.client.call("GET", QStringLiteral("inbox/threads/%1").arg(thread)).body.value("messages").toArray().size();
    const FeedbackRoutesAnswer sent =
        f.client.send("POST", QUrl(f.server.siteAddress() + QStringLiteral("/api/v1/inbox/threads/%1/messages").arg(thread)),
                      "multipart/form-data; boundary=qmb", feedbackRoutesForm(fileHeaders, "line one\nline two\n"));
    QCOMPARE(sent.status, status);
    const QJsonArray messages = f.client.call("GET", QStringLiteral("inbox/threads/%1").arg(thread)).body.value("messages").toArray();
    if (status != 200) {
        QCOMPARE(messages.size(), before);  // nothing of a refused reply is kept
        return;
    }
    // The reply just sent is the last message, and its single file is the only attachment on it.
    const QJsonArray files = messages.last().toObject().value("attachments").toArray();
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.first().toObject().value("mime").toString(), kept);
}

// Puts two files on one message, one through the route and one straight into the table, and then
// downloads both without a token, checking type, disposition and the nosniff header of each.
void TestFeedbackRoutes::filesAreServedAsDownloads()
{
    FeedbackRoutesFixture f;
    const qint64 thread = f.askableThread();
    QVERIFY(thread > 0);
    // The name holds two accented letters as UTF-8, two bytes each, and a space, so that both
    // forms of the file name in the disposition are exercised.
    const QByteArray headers = "Content-Disposition: form-data; name=\"attachments[]\"; filename=\"r\xc3\xa9sum\xc3\xa9 x.log\"\r\n"
                               "Content-Type: text/plain";
    QCOMPARE(f.client.send("POST", QUrl(f.server.siteAddress() + QStringLiteral("/api/v1/inbox/threads/%1/messages").arg(thread)),
                           "multipart/form-data; boundary=qmb", feedbackRoutesForm(headers, "<script>alert(1)</script>"))
                 .status,
             200);
    // A file kept by an earlier version under the type its sender claimed.
    {
        standin::Api &api = f.server.server().api();
        std::lock_guard guard(api.lock());
        // The reply posted above is the newest message in the table, so the highest id is its id.
        const qint64 message = api.db().one(QStringLiteral("SELECT MAX(id) AS m FROM fb_messages"))->value(QStringLiteral("m")).toLongLong();
        // The insert goes round the upload checks, since the route refuses text/html with 422, as
        // the rows of replyFiles show.
        api.db().exec(QStringLiteral("INSERT INTO fb_attachments(message_id, name, mime, content) VALUES(?, 'old.log', ?, ?)"),
                      {message, QStringLiteral("text/html"), QByteArray("<b>hi</b>")});
    }
    const QJsonArray files =
        f.client.call("GET", QStringLiteral("inbox/threads/%1").arg(thread)).body.value("messages").toArray().last().toObject().value("attachments").toArray();
    QCOMPARE(files.size(), 2);
    // Matched to the attachments by index: the uploaded file comes first, the inserted row second.
    struct Expected {
        const char *type;
        const char *disposition;
    };
    // In the plain file name each accented letter becomes one underscore and the space stays. The
    // extended form percent-encodes the UTF-8 bytes, so the letter turns into %C3%A9 and the space
    // into %20. The row stored as text/html goes out as application/octet-stream, so a browser has
    // no page to render.
    const Expected expected[] = {{"text/plain; charset=utf-8", "attachment; filename=\"r_sum_ x.log\"; filename*=UTF-8''r%C3%A9sum%C3%A9%20x.log"},
                                 {"application/octet-stream", "attachment; filename=\"old.log\"; filename*=UTF-8''old.log"}};
    for (qsizetype i = 0; i < files.size(); ++i) {
        // The address in the attachment has to work without a bearer token.
        FeedbackRoutesClient anonymous{f.server, {}};
        const FeedbackRoutesAnswer file = anonymous.send("GET", QUrl(files[i].toObject().value("url").toString()));
        QCOMPARE(file.status, 200);
        QCOMPARE(headerOf(file, "Content-Type"), QByteArray(expected[i].type));
        // Keeps browsers from guessing another type out of the content, which here looks like
        // markup.
        QCOMPARE(headerOf(file, "X-Content-Type-Options"), QByteArray("nosniff"));
        QCOMPARE(headerOf(file, "Content-Disposition"), QByteArray(expected[i].disposition));
        QVERIFY(!hasHeader(file, "Set-Cookie"));
    }
}

// Checks the outcome twice: in the answer to the request itself, and then in the list and the
// conversation read anew, which shows that the change was stored.
void TestFeedbackRoutes::reviewRequestResolvesTheConversation()
{
    FeedbackRoutesFixture f;
    const qint64 thread = f.askableThread();
    QVERIFY(thread > 0);
    const QString wording = QStringLiteral("Thanks for writing in! A review helps other people find the app.");
    // Set to a known text first, so the message added by the request can be compared word for
    // word.
    QCOMPARE(f.client.call("PATCH", QStringLiteral("inbox/inboxes/%1").arg(f.inbox), {{"review_request_message", wording}}).status, 200);

    const FeedbackRoutesAnswer asked = f.client.call("POST", QStringLiteral("inbox/threads/%1/review-request").arg(thread));
    QCOMPARE(asked.status, 200);
    QCOMPARE(asked.body.value("status").toString(), QStringLiteral("resolved"));
    QCOMPARE(asked.body.value("needs_reply").toBool(), false);
    QCOMPARE(asked.body.value("review_requested").toBool(), true);
    // The request is appended to the conversation as a message of its own kind.
    const QJsonObject last = asked.body.value("messages").toArray().last().toObject();
    QCOMPARE(last.value("kind").toString(), QStringLiteral("review_request"));
    QCOMPARE(last.value("body").toString(), wording);

    // The list is read without an inbox filter and must no longer hold the conversation among the
    // open ones.
    QList<qint64> open;
    for (const QJsonValue &t : f.client.call("GET", QStringLiteral("inbox/threads?status=open&limit=100")).body.value("threads").toArray())
        open << t.toObject().value("id").toInteger();
    QVERIFY(!open.contains(thread));
    QCOMPARE(f.client.call("GET", QStringLiteral("inbox/threads/%1").arg(thread)).body.value("status").toString(), QStringLiteral("resolved"));
}

// The rows sit on both sides of two limits, 600 characters for the message and 2,048 for the
// address. They are chosen so that counting UTF-16 units would give a different result from
// counting characters.
void TestFeedbackRoutes::setupLimitsCountCharacters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("status");

    const QString face = QStringLiteral("\U0001F600");                                    // two UTF-16 units
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // eight units, one character
    QTest::newRow("message of 600 faces") << "review_request_message" << face.repeated(600) << 200;
    // The smallest count of faces that goes past 600 when units are counted: 301 faces are 602
    // units but only 301 characters.
    QTest::newRow("message of 301 faces") << "review_request_message" << face.repeated(301) << 200;
    // 600 families take 4,800 units and still count as 600 characters.
    QTest::newRow("message of 600 families") << "review_request_message" << family.repeated(600) << 200;
    QTest::newRow("message of 601 faces") << "review_request_message" << face.repeated(601) << 422;
    QTest::newRow("message of 601 letters") << "review_request_message" << QString(601, u'a') << 422;
    const QString base = QStringLiteral("https://hooks.example.com/");
    const QString accent = QStringLiteral("e\u0301");  // two units, one character
    // The base is 26 characters long, so 2,022 accented letters bring it to exactly 2,048
    // characters, or 4,070 units. The next row has one letter more.
    QTest::newRow("address of 2,048 characters") << "webhook_url" << QString(base + accent.repeated(2048 - int(base.size()))) << 200;
    QTest::newRow("address of 2,049 characters") << "webhook_url" << QString(base + accent.repeated(2049 - int(base.size()))) << 422;
}

// Saves one field and checks either that the error is filed under that field's name or that the
// value comes back unchanged.
void TestFeedbackRoutes::setupLimitsCountCharacters()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, status);
    FeedbackRoutesFixture f;
    const FeedbackRoutesAnswer saved = f.client.call("PATCH", QStringLiteral("inbox/inboxes/%1").arg(f.inbox), {{field, value}});
    QCOMPARE(saved.status, status);
    if (status == 422) {
        QVERIFY(saved.body.value("errors").toObject().contains(field));
        return;
    }
    const QJsonObject inbox = saved.body.value("inbox").toObject();
    // The address is answered nested under "webhook", while the message sits under its own field
    // name.
    const QString kept = field == QLatin1String("webhook_url") ? inbox.value("webhook").toObject().value("url").toString()
                                                               : inbox.value(field).toString();
    // Compared unit by unit, so a value cut short, or an accent merged with its letter into one
    // code point, would fail.
    QCOMPARE(kept, value);
}

// A reply holds 10,000 characters as the user sees them, however many UTF-16 units they take.
void TestFeedbackRoutes::replyLimitCountsCharacters_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("status");
    const QString face = QStringLiteral("\U0001F600");                                    // two UTF-16 units
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");  // eight units, one character
    // 10,000 faces are 20,000 UTF-16 units and 40,000 bytes of UTF-8, so neither of those can be
    // what is counted.
    QTest::newRow("10,000 faces") << face.repeated(10000) << 200;
    QTest::newRow("10,000 families") << family.repeated(10000) << 200;
    QTest::newRow("10,001 faces") << face.repeated(10001) << 422;
    QTest::newRow("10,001 letters") << QString(10001, u'a') << 422;
}

void TestFeedbackRoutes::replyLimitCountsCharacters()
{
    QFETCH(QString, message);
    QFETCH(int, status);
    FeedbackRoutesFixture f;
    const qint64 thread = f.askableThread();
    QVERIFY(thread > 0);
    // Built by hand because feedbackRoutesForm() adds a file and has a fixed message. This form
    // holds the message part alone.
    const QByteArray form = "--qmb\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n" + message.toUtf8() + "\r\n--qmb--\r\n";
    const FeedbackRoutesAnswer sent = f.client.send(
        "POST", QUrl(f.server.siteAddress() + QStringLiteral("/api/v1/inbox/threads/%1/messages").arg(thread)), "multipart/form-data; boundary=qmb", form);
    QCOMPARE(sent.status, status);
    if (status == 422)
        QVERIFY(sent.body.value("errors").toObject().contains("message"));
    else
        QCOMPARE(sent.body.value("messages").toArray().last().toObject().value("body").toString(), message);
}

// The list is read on a connection of its own, without the handler lock: it answers while the
// lock is held, shows what was committed just before, writes any text as JSON, and says what the
// locked handler says (which still answers a forced reply).
void TestFeedbackRoutes::listIsReadBesideTheHandlers()
{
    FeedbackRoutesFixture f;
    standin::Api &api = f.server.server().api();
    const QString list = QStringLiteral("inbox/threads?status=all&limit=100&inbox=%1").arg(f.inbox);
    QCOMPARE(f.client.call("GET", list).status, 200);  // the account's inboxes are known to stand from here

    // Covers what a JSON writer has to escape (quote, backslash, newline, tab, two more control
    // characters) and characters of two, three and four UTF-8 bytes.
    const QString preview = QStringLiteral("\"Quoted\" back\\slash\nnew line\ttab \u0001\u001f bell \u00e9 \u6f22 \U0001F600 </script>");
    qint64 thread = 0;
    {
        // The block releases the lock as soon as the row is changed, before the request that reads
        // it.
        std::lock_guard guard(api.lock());
        thread = api.db().one(QStringLiteral("SELECT MIN(id) AS id FROM fb_threads WHERE inbox_id = ?"), {f.inbox})->value("id").toLongLong();
        // With email and category null, the answer is expected to leave the keys out, which is
        // checked below.
        api.db().exec(QStringLiteral("UPDATE fb_threads SET preview = ?, email = NULL, category = NULL WHERE id = ?"), {preview, thread});
    }
    FeedbackRoutesAnswer beside;
    {
        // The lock is held across the whole request. If the list needed it, the request would run
        // into the 15-second wait and come back with status 0.
        std::lock_guard guard(api.lock());  // a handler holding the lock
        beside = f.client.call("GET", list);
    }
    QCOMPARE(beside.status, 200);
    QJsonObject listed;
    for (const QJsonValue &t : beside.body.value("threads").toArray())
        if (t.toObject().value("id").toInteger() == thread)
            listed = t.toObject();
    QCOMPARE(listed.value("preview").toString(), preview);
    // Strict JSON: no control character left raw in a string.
    QVERIFY(std::none_of(beside.raw.cbegin(), beside.raw.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
    QVERIFY(!listed.value("end_user").toObject().contains("email"));
    QVERIFY(!listed.contains("category"));

    // The same list from the locked handler: a forced reply waiting for another request sends
    // every list there.
    {
        std::lock_guard guard(api.lock());
        api.forceReply(QStringLiteral("GET"), QStringLiteral("/api/v1/not-asked"), standin::Reply::error(500));
    }
    // Both bodies are compared as a whole, so the two ways of writing the list have to agree in
    // every field and in order.
    const FeedbackRoutesAnswer locked = f.client.call("GET", list);
    QCOMPARE(locked.status, 200);
    QCOMPARE(locked.body, beside.body);
    QCOMPARE(locked.body.value("threads").toArray().size(), 12);
    QCOMPARE(locked.body.value("total").toInteger(), 12);
    // isNull() is false for a missing key, so the last page has to carry an explicit null.
    QVERIFY(locked.body.value("next_offset").isNull());
    // Of 12 conversations, offset 5 and limit 5 cover the sixth to the tenth, which leaves two and
    // makes the next offset 10.
    QCOMPARE(f.client.call("GET", QStringLiteral("inbox/threads?status=all&limit=5&offset=5")).body.value("next_offset").toInteger(), 10);
    {
        std::lock_guard guard(api.lock());
        // Drops the reply that is still waiting for a path nobody asks for, so that only the 503
        // set next is left.
        api.clearForcedReplies();
        api.forceReply(QStringLiteral("GET"), QStringLiteral("/api/v1/inbox/threads"), standin::Reply::error(503, QStringLiteral("Busy.")));
    }
    // A forced reply answers one request and is then used up, so the same list succeeds right
    // after.
    QCOMPARE(f.client.call("GET", list).status, 503);
    QCOMPARE(f.client.call("GET", list).status, 200);

    // A listed conversation says what its own answer says (that one written as a document).
    const QJsonObject detail = f.client.call("GET", QStringLiteral("inbox/threads/%1").arg(thread)).body;  // read from here
    // Fetched again after the detail, so that both sides describe the conversation after it was
    // opened.
    for (const QJsonValue &t : f.client.call("GET", list).body.value("threads").toArray())
        if (t.toObject().value("id").toInteger() == thread)
            listed = t.toObject();
    // Keeps the loop below from passing on an empty or nearly empty object.
    QVERIFY(listed.size() > 10);
    // Runs over the keys of the list entry only. The detail may hold more, but a listed key it
    // lacks or values differently fails, with the key named in the message.
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it)
        QVERIFY2(detail.value(it.key()) == it.value(), qPrintable(it.key()));
}

// The inbox's app shows the same icon in the inbox list, in each listed conversation, in a
// conversation's own answer and on the setup page.
void TestFeedbackRoutes::inboxAppsCarryTheSetupPagesIcon()
{
    FeedbackRoutesFixture f;
    QString icon;
    // The setup page answers all inboxes, so the fixture's own is picked by id.
    for (const QJsonValue &i : f.client.call("GET", QStringLiteral("inbox/setup")).body.value("inboxes").toArray())
        if (i.toObject().value("id").toInteger() == f.inbox)
            icon = i.toObject().value("app").toObject().value("icon_url").toString();
    // Also rules out an empty icon, which would make the comparisons below agree on nothing.
    QVERIFY(icon.endsWith(QStringLiteral(".png")));
    QString listedInbox;
    for (const QJsonValue &i : f.client.call("GET", QStringLiteral("inbox/inboxes")).body.value("inboxes").toArray())
        if (i.toObject().value("id").toInteger() == f.inbox)
            listedInbox = i.toObject().value("app").toObject().value("icon_url").toString();
    QCOMPARE(listedInbox, icon);
    const QJsonArray threads = f.client.call("GET", QStringLiteral("inbox/threads?status=all&inbox=%1").arg(f.inbox)).body.value("threads").toArray();
    QVERIFY(!threads.isEmpty());
    for (const QJsonValue &t : threads)
        QCOMPARE(t.toObject().value("app").toObject().value("icon_url").toString(), icon);
    // Any conversation of the inbox will do for the detail, since the loop has just shown that
    // they share one icon.
    const qint64 thread = threads.first().toObject().value("id").toInteger();
    QCOMPARE(f.client.call("GET", QStringLiteral("inbox/threads/%1").arg(thread)).body.value("app").toObject().value("icon_url").toString(), icon);
}

// The details of a conversation say when its sender was first seen: before every message they
// wrote, in this conversation and in their others, and the same in each of them.
void TestFeedbackRoutes::senderIsFirstSeenBeforeTheirConversations()
{
    FeedbackRoutesFixture f;
    qint64 inbox = 0;
    {
        standin::Api &api = f.server.server().api();
        std::lock_guard guard(api.lock());
        standin::NewFeedbackInbox made;
        made.appName = QStringLiteral("Repeat senders");
        made.conversations = 60;  // senders come back from the 25th conversation on
        // The fixture does not keep the user's id, so it is read back from the inbox it created.
        // The new inbox then belongs to the same account and its token can read it.
        inbox = standin::createFeedbackInbox(api, api.db().one(QStringLiteral("SELECT user_id FROM fb_inboxes WHERE id = ?"), {f.inbox})->value("user_id").toLongLong(), made);
    }
    const auto when = [](const QJsonValue &v) { return QDateTime::fromString(v.toString(), Qt::ISODate); };
    const QJsonArray threads = f.client.call("GET", QStringLiteral("inbox/threads?status=all&limit=100&inbox=%1").arg(inbox)).body.value("threads").toArray();
    QCOMPARE(threads.size(), 60);
    // All 60 details are loaded first, so that a related conversation can be looked up without
    // another request.
    QHash<qint64, QJsonObject> details;
    for (const QJsonValue &t : threads) {
        const qint64 id = t.toObject().value("id").toInteger();
        details.insert(id, f.client.call("GET", QStringLiteral("inbox/threads/%1").arg(id)).body);
    }
    int withOthers = 0;
    for (auto it = details.constBegin(); it != details.constEnd(); ++it) {
        const QJsonObject &d = it.value();
        const QDateTime seen = when(d.value("context").toObject().value("created_at"));
        // Checked first, because an unreadable moment would leave the comparisons below without
        // meaning.
        QVERIFY2(seen.isValid(), qPrintable(QString::number(it.key())));
        for (const QJsonValue &m : d.value("messages").toArray())
            QVERIFY2(seen < when(m.toObject().value("created_at")), qPrintable(QString::number(it.key())));
        // Each other conversation's own messages are checked in its turn against the same moment.
        for (const QJsonValue &r : d.value("related_threads").toArray()) {
            // A related conversation has to be one of the 60 loaded above. An unknown id gives an
            // empty object, which the next line rejects.
            const QJsonObject other = details.value(r.toObject().value("id").toInteger());
            QVERIFY(!other.isEmpty());
            QCOMPARE(other.value("context").toObject().value("created_at"), d.value("context").toObject().value("created_at"));
            ++withOthers;
        }
    }
    // Without at least one returning sender, the comparison between conversations would not have
    // run at all.
    QVERIFY(withOthers > 0);
}

// The demo account's two inboxes hear from their own senders: nothing a sender wrote to one app
// reads word for word the same under the other.
void TestFeedbackRoutes::demoAppsHearTheirOwnSenders()
{
    FeedbackRoutesFixture f;
    {
        standin::Api &api = f.server.server().api();
        std::lock_guard guard(api.lock());
        // The password setting is in place before the demo account is made.
        api.setSetting(QStringLiteral("demo_password"), QStringLiteral("demo-pass-123"));
        standin::ensureDemoAccount(api);
        const auto demo = api.db().one(QStringLiteral("SELECT id FROM users WHERE email = ?"), {QString::fromLatin1(standin::demoEmail)});
        QVERIFY(demo);
        // The fixture's client now speaks for the demo account, so the lists below hold that
        // account's inboxes and not the fixture's own.
        f.client.token = api.issueToken(demo->value(QStringLiteral("id")).toLongLong()).toUtf8();
    }
    QHash<QString, QSet<QString>> written;  // by app: what its senders wrote (blank messages aside)
    // Reads pages of 100, ten at most. A page with fewer than 100 rows is the last one.
    for (int offset = 0; offset < 1000; offset += 100) {
        const QJsonArray threads = f.client.call("GET", QStringLiteral("inbox/threads?status=all&limit=100&offset=%1").arg(offset)).body.value("threads").toArray();
        for (const QJsonValue &t : threads) {
            const QJsonObject d = f.client.call("GET", QStringLiteral("inbox/threads/%1").arg(t.toObject().value("id").toInteger())).body;
            // Keeps only what senders wrote. The app's own replies may well repeat between the
            // inboxes.
            for (const QJsonValue &m : d.value("messages").toArray())
                if (m.toObject().value("author").toString() == QLatin1String("user") && !m.toObject().value("body").toString().trimmed().isEmpty())
                    written[d.value("app").toObject().value("name").toString()].insert(m.toObject().value("body").toString());
        }
        if (threads.size() < 100)
            break;
    }
    // An app gets an entry with its first non-blank message, so two entries mean that both apps
    // were heard.
    QCOMPARE(written.size(), 2);
    const QSet<QString> timer = written.value(QStringLiteral("Focus Timer")), notes = written.value(QStringLiteral("Pocket Notes"));
    // An empty intersection says nothing if one of the sets is empty or tiny.
    QVERIFY(timer.size() > 5 && notes.size() > 5);
    // intersect() changes the set it is called on, hence the copy.
    const QSet<QString> both = QSet<QString>(timer).intersect(notes);
    QVERIFY2(both.isEmpty(), qPrintable(QStringList(both.begin(), both.end()).join(QLatin1String(" | "))));
}

// Runs the tests with an event loop but without a GUI application, which is enough for the network
// classes used here.
QTEST_GUILESS_MAIN(TestFeedbackRoutes)
#include "tst_feedback_routes.moc"
