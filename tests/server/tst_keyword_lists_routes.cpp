// The stand-in server's keyword list routes: creating with terms split at commas and line
// breaks, rows per term, storefront and store (pending while new, then with research figures and
// ranking apps), adding, removing one row or many, renaming (blank refused), deleting, and 404 for
// lists of another account.
#include "core/Api.h"
#include "routes/Auth.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {
// Runs a real server per test and talks to it over HTTP, so routing, headers and body parsing are
// exercised along with the list logic. Accounts are made by keywordListsSignIn straight on the
// server's Api object under its lock, and the token it returns goes into a KeywordListsClient,
// whose call() sends one request and hands back status and parsed body as this struct. Settings
// are changed on the same Api object, in a block that drops the lock before the next request. The
// lifecycle test is one long sequence in which each step relies on the rows the step before it
// left.
struct KeywordListsAnswer {
    int status = 0;
    QJsonObject body;
};

// Holds the server by reference, so the LocalServer must be declared first and outlive the client.
// Two clients with different tokens on one server act as two accounts.
struct KeywordListsClient {
    testsupport::LocalServer &server;
    QByteArray token;

    // Blocks until the reply is in, so tests read as plain sequences. An empty body object sends
    // no payload and no content type unless withBody is set; an object such as {"rows": []} is not
    // empty and is sent.
    KeywordListsAnswer call(const QByteArray &method, const QString &path, const QJsonObject &body = {}, bool withBody = false)
    {
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(server.siteAddress() + QStringLiteral("/api/v1/") + path)};
        req.setRawHeader("Authorization", "Bearer " + token);
        req.setRawHeader("Accept", "application/json");
        QNetworkReply *reply = nullptr;
        // sendCustomRequest takes any verb with any payload, which the DELETE that removes several
        // rows needs, as deleteResource() has no body argument.
        if (withBody || !body.isEmpty()) {
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            reply = nam.sendCustomRequest(req, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
        } else {
            reply = nam.sendCustomRequest(req, method);
        }
        // Waiting on the spy runs the event loop, which the reply needs to make progress.
        QSignalSpy spy(reply, &QNetworkReply::finished);
        spy.wait(10000);
        // After a timeout the status attribute is unset and reads as 0, so a status check fails
        // rather than passing by chance. A reply with no content, such as a 204, parses to an
        // empty object.
        KeywordListsAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
        // The reply is a child of nam, which is destroyed on return, so status and body are copied
        // out before this point.
        reply->deleteLater();
        return a;
    }
};

// Makes the account and its token without going through HTTP. One guard covers both steps and is
// released on return, before the caller sends its first request.
QByteArray keywordListsSignIn(testsupport::LocalServer &server, const QString &email)
{
    standin::Api &api = server.server().api();
    std::lock_guard guard(api.lock());
    const qint64 user = standin::createUser(api, {QStringLiteral("User"), email, QStringLiteral("secret-pass-1")});
    return api.issueToken(user).toUtf8();
}

// Flattens each row to "term|country|platform" in the order the server sent them, so one
// comparison checks content, count and order. A missing field shows up as an empty part, as in
// "hotel||ios".
QStringList termsOf(const QJsonObject &detail)
{
    QStringList out;
    for (const QJsonValue &v : detail.value("keywords").toArray()) {
        const QJsonObject row = v.toObject();
        out.append(row.value("keyword").toObject().value("term").toString() + QLatin1Char('|') + row.value("country").toString()
                   + QLatin1Char('|') + row.value("platform").toString());
    }
    return out;
}
} // namespace

class TestKeywordListRoutes : public QObject {
    Q_OBJECT
private slots:
    // The row positions used below (3, then 0 and 3, then first and last) hold only for the exact
    // adds and removals before them; changing a step means checking the later indexes again.
    void listLifecycle()
    {
        testsupport::LocalServer server;
        KeywordListsClient c{server, keywordListsSignIn(server, QStringLiteral("a@example.test"))};
        {
            std::lock_guard guard(server.server().api().lock());
            // 600000 ms is ten minutes, far longer than the checks take, so the rows are still
            // pending when they are first read.
            server.server().api().setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("600000"));
        }
        // The text splits into "Beach", "hotel", "flights", an empty piece between the line break
        // and the comma, and "beach". The empty piece is dropped and the two spellings of beach
        // become one row, which leaves 3.
        const KeywordListsAnswer created = c.call("POST", QStringLiteral("keyword-lists"),
                                      {{"name", "  Trip "}, {"terms", "Beach, hotel\nflights\r\n, beach"}, {"country", "GB"}, {"platform", "android"}});
        QCOMPARE(created.status, 201);
        const QJsonObject list = created.body.value("list").toObject();
        QCOMPARE(list.value("name").toString(), QStringLiteral("Trip"));
        QCOMPARE(list.value("country").toString(), QStringLiteral("gb"));
        QCOMPARE(list.value("keywords_count").toInt(), 3);
        const QString id = QString::number(list.value("id").toInteger());

        KeywordListsAnswer index = c.call("GET", QStringLiteral("keyword-lists"));
        QCOMPARE(index.body.value("lists").toArray().size(), 1);
        QVERIFY(!index.body.value("storefronts").toArray().isEmpty());

        // New rows are pending, with no figures yet.
        KeywordListsAnswer detail = c.call("GET", QStringLiteral("keyword-lists/") + id);
        QCOMPARE(termsOf(detail.body), (QStringList{"beach|gb|android", "hotel|gb|android", "flights|gb|android"}));
        QJsonObject first = detail.body.value("keywords").toArray().first().toObject();
        QVERIFY(first.value("pending").toBool());
        // A pending row already has the results_count key but lacks difficulty, so the presence of
        // difficulty tells the two states apart.
        QVERIFY(first.contains("results_count") && !first.contains("difficulty"));

        // Computed: the research figures and the apps that rank.
        {
            std::lock_guard guard(server.server().api().lock());
            // The same rows are read again without being added anew, so lowering the setting must
            // take effect on rows that already exist.
            server.server().api().setSetting(QStringLiteral("keywords.pending_ms"), QStringLiteral("0"));
        }
        detail = c.call("GET", QStringLiteral("keyword-lists/") + id);
        first = detail.body.value("keywords").toArray().first().toObject();
        QVERIFY(!first.value("pending").toBool());
        QVERIFY(first.contains("difficulty") && first.contains("apps_in_ranking") && first.value("results_count").toInt() > 0);

        // Adding: the whole text split by the server; rows already there are kept once.
        KeywordListsAnswer added = c.call("POST", QStringLiteral("keyword-lists/%1/keywords").arg(id),
                              {{"term", "hotel, spa\nresort"}, {"country", "us"}, {"platform", "ios"}});
        // "hotel" is already listed for gb on android, yet it counts as new here, since a row is
        // told apart by term, storefront and store together.
        QCOMPARE(added.status, 201);
        added = c.call("POST", QStringLiteral("keyword-lists/%1/keywords").arg(id), {{"term", "hotel"}, {"country", "us"}, {"platform", "ios"}});
        // The count covers new rows alone: hotel for us on ios came in with the previous request,
        // so a repeat reports 0 instead of an error.
        QCOMPARE(added.body.value("added").toInt(), 0);
        // Text with nothing left after splitting and trimming is refused instead of being taken as
        // an add of no rows.
        QCOMPARE(c.call("POST", QStringLiteral("keyword-lists/%1/keywords").arg(id), {{"term", " , "}, {"country", "us"}}).status, 422);
        detail = c.call("GET", QStringLiteral("keyword-lists/") + id);
        // Three rows from creation plus hotel, spa and resort for us; the repeated and the refused
        // add left nothing.
        QCOMPARE(detail.body.value("keywords").toArray().size(), 6);

        // Removing one row: only the row of that storefront and store goes.
        const QJsonObject hotelUs = detail.body.value("keywords").toArray().at(3).toObject();
        QCOMPARE(hotelUs.value("keyword").toObject().value("term").toString(), QStringLiteral("hotel"));
        // The path takes the id of the nested keyword object, and the query's country and platform
        // then pick which of its rows goes.
        const QString keywordId = QString::number(hotelUs.value("keyword").toObject().value("id").toInteger());
        QCOMPARE(c.call("DELETE", QStringLiteral("keyword-lists/%1/keywords/%2?country=us&platform=ios").arg(id, keywordId)).status, 204);
        detail = c.call("GET", QStringLiteral("keyword-lists/") + id);
        QCOMPARE(termsOf(detail.body), (QStringList{"beach|gb|android", "hotel|gb|android", "flights|gb|android", "spa|us|ios", "resort|us|ios"}));

        // Removing several rows in one request.
        QJsonArray rows;
        // Positions 0 and 3 are beach for gb on android and spa for us on ios. They differ in
        // storefront and store, so each entry has to carry its own pair.
        for (int i : {0, 3}) {
            const QJsonObject row = detail.body.value("keywords").toArray().at(i).toObject();
            rows.append(QJsonObject{{"id", row.value("keyword").toObject().value("id")}, {"country", row.value("country")}, {"platform", row.value("platform")}});
        }
        QCOMPARE(c.call("DELETE", QStringLiteral("keyword-lists/%1/keywords").arg(id), {{"rows", rows}}).status, 204);
        detail = c.call("GET", QStringLiteral("keyword-lists/") + id);
        QCOMPARE(termsOf(detail.body), (QStringList{"hotel|gb|android", "flights|gb|android", "resort|us|ios"}));

        // A row named by its keyword alone is the list's storefront's on the App Store, as an add
        // without them makes it. A row the list does not hold is not found, and a removal of
        // several rows one of which it does not hold removes none of them.
        QCOMPARE(c.call("POST", QStringLiteral("keyword-lists/%1/keywords").arg(id), {{"term", "pool"}}).status, 201);
        detail = c.call("GET", QStringLiteral("keyword-lists/") + id);
        const QJsonObject pool = detail.body.value("keywords").toArray().last().toObject();
        // The list was created with android rows, but an add that names no store still lands on
        // ios; the storefront gb comes from the list.
        QCOMPARE(termsOf(detail.body).last(), QStringLiteral("pool|gb|ios"));
        const QString poolPath = QStringLiteral("keyword-lists/%1/keywords/%2").arg(id).arg(pool.value("keyword").toObject().value("id").toInteger());
        QCOMPARE(c.call("DELETE", poolPath).status, 204);
        // The same path a second time finds the row gone, so removal is not idempotent in its
        // status: 204 first, then 404.
        const KeywordListsAnswer again = c.call("DELETE", poolPath);
        QCOMPARE(again.status, 404);
        QVERIFY(!again.body.value("message").toString().isEmpty());
        const QJsonObject hotelGb = detail.body.value("keywords").toArray().first().toObject();
        const QString hotelPath = QStringLiteral("keyword-lists/%1/keywords/%2").arg(id).arg(hotelGb.value("keyword").toObject().value("id").toInteger());
        // The list holds hotel for gb on android, so the keyword and the store match here and the
        // storefront alone makes it a miss.
        QCOMPARE(c.call("DELETE", hotelPath + QStringLiteral("?country=us&platform=android")).status, 404);
        // The held row comes first and the already removed pool second. A route that deleted while
        // walking the rows would lose hotel before reaching the miss, which the comparison below
        // would show.
        const QJsonArray mixed{QJsonObject{{"id", hotelGb.value("keyword").toObject().value("id")}, {"country", "gb"}, {"platform", "android"}},
                               QJsonObject{{"id", pool.value("keyword").toObject().value("id")}, {"country", "gb"}, {"platform", "ios"}}};
        QCOMPARE(c.call("DELETE", QStringLiteral("keyword-lists/%1/keywords").arg(id), {{"rows", mixed}}).status, 404);
        detail = c.call("GET", QStringLiteral("keyword-lists/") + id);
        QCOMPARE(termsOf(detail.body), (QStringList{"hotel|gb|android", "flights|gb|android", "resort|us|ios"}));

        // Renaming: blank refused, a name saved trimmed.
        const KeywordListsAnswer blank = c.call("PATCH", QStringLiteral("keyword-lists/") + id, {{"name", "  "}});
        QCOMPARE(blank.status, 422);
        QCOMPARE(blank.body.value("message").toString(), QStringLiteral("The name field is required."));
        QCOMPARE(c.call("PATCH", QStringLiteral("keyword-lists/") + id, {{"name", " Holiday "}}).status, 200);
        // Read back with a fresh GET, so the check covers the stored name and not just what the
        // PATCH answered.
        QCOMPARE(c.call("GET", QStringLiteral("keyword-lists/") + id).body.value("list").toObject().value("name").toString(),
                 QStringLiteral("Holiday"));

        // Deleting.
        QCOMPARE(c.call("DELETE", QStringLiteral("keyword-lists/") + id).status, 204);
        QCOMPARE(c.call("GET", QStringLiteral("keyword-lists/") + id).status, 404);
        QVERIFY(c.call("GET", QStringLiteral("keyword-lists")).body.value("lists").toArray().isEmpty());
    }

    // Each path is the part after the list id, empty for the list itself. Together the rows try
    // reading, renaming, deleting, adding and both ways of removing.
    void anotherAccountsListIsNotFound_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("get") << QByteArray("GET") << QString() << QJsonObject();
        QTest::newRow("rename") << QByteArray("PATCH") << QString() << QJsonObject{{"name", "Mine now"}};
        QTest::newRow("delete") << QByteArray("DELETE") << QString() << QJsonObject();
        QTest::newRow("add") << QByteArray("POST") << QStringLiteral("/keywords") << QJsonObject{{"term", "x"}, {"country", "us"}};
        // Keyword 1 need not be in the list: the test expects the message about the list, so a 404
        // about a missing row would not pass.
        QTest::newRow("remove one") << QByteArray("DELETE") << QStringLiteral("/keywords/1?country=us&platform=ios") << QJsonObject();
        // Even with no rows to remove the answer has to be 404, so ownership must be settled
        // whatever the body holds.
        QTest::newRow("remove many") << QByteArray("DELETE") << QStringLiteral("/keywords") << QJsonObject{{"rows", QJsonArray()}};
    }
    void anotherAccountsListIsNotFound()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        testsupport::LocalServer server;
        KeywordListsClient owner{server, keywordListsSignIn(server, QStringLiteral("owner@example.test"))};
        KeywordListsClient other{server, keywordListsSignIn(server, QStringLiteral("other@example.test"))};
        const QString id = QString::number(
            owner.call("POST", QStringLiteral("keyword-lists"), {{"name", "Private"}, {"terms", "a"}}).body.value("list").toObject().value("id").toInteger());
        const KeywordListsAnswer a = other.call(method, QStringLiteral("keyword-lists/") + id + path, body);
        QCOMPARE(a.status, 404);
        QCOMPARE(a.body.value("message").toString(), QStringLiteral("Keyword list not found."));
        // The owner reads the list again because a refusal could still have changed it: a rename
        // would show in the name, and an added "x" would make two keywords instead of one.
        const KeywordListsAnswer still = owner.call("GET", QStringLiteral("keyword-lists/") + id);
        QCOMPARE(still.body.value("list").toObject().value("name").toString(), QStringLiteral("Private"));
        QCOMPARE(still.body.value("keywords").toArray().size(), 1);
    }
};

// Needs an event loop for the network calls but no windows, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestKeywordListRoutes)
#include "tst_keyword_lists_routes.moc"
