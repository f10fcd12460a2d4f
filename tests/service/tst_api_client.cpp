// The backend request client: URL and query building, status and transport mapping (tables),
// and requests against the in-process stand-in server.
#include "service/APIClient.h"
#include "support/RawHttp.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include "platform/OptionalCopies.h"

QM_OPTIONAL_COPIES_BEGIN

namespace {
// A query as a data column: wrapped, so the test data registers no container type for it.
struct ApiClientQuery {
    // A value of std::nullopt means the parameter is absent and is left out of the text; an empty
    // string is a real value and stays as "q=".
    QueryMap items;
};
} // namespace
// Qt Test passes column values through its meta-type system, which has to know these types for
// addColumn and QFETCH. The macro must stand outside any namespace, hence the break between the
// two anonymous ones.
Q_DECLARE_METATYPE(ApiClientQuery)
Q_DECLARE_METATYPE(APIError::Kind)

using testsupport::RawHttp;
using testsupport::okResponse;
using testsupport::redirectTo;

namespace {

// A small record with one required and one optional field, used to check how request bodies are
// encoded and answers decoded.
struct Greeting {
    QString countryCode;
    std::optional<QString> note;
    static auto jsonFields()
    {
        // The names are given as in C++; the client turns "countryCode" into "country_code" for
        // the backend, which methodsAndBodies() and decodeMapsToDecodingError() check.
        return std::make_tuple(json::field("countryCode", &Greeting::countryCode), json::field("note", &Greeting::note));
    }
};

// Bytes that are no JSON object give an empty object, whose lookups yield empty strings and false,
// instead of an error.
QJsonObject object(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// Runs a request and gives the error it threw (fails the test when it succeeded).
APIError failure(QCoro::Task<QByteArray> task)
{
    try {
        // run() drives the task to its end and lets the error thrown inside it out here. The task
        // is moved because a coroutine task has a single owner.
        testsupport::run(std::move(task));
    } catch (const APIError &e) {
        // Returned by value, so the caller can inspect it after the handler has ended. Exceptions
        // of other types pass through and fail the test.
        return e;
    }
    // QFAIL can't be used here: it expands to a plain return, which doesn't compile in a function
    // with a result. The exception ends the calling test instead.
    throw std::runtime_error("the request succeeded");
}

} // namespace

// The first tests call the client's building and mapping functions directly. The later ones send
// real requests, to LocalServer where the parsed request or a chosen status matters, and to
// RawHttp where the exact bytes or the number of requests do.
class TestAPIClient : public QObject {
    Q_OBJECT
private slots:
    // ---- query and URL rules --------------------------------------------------------------

    void queryText_data()
    {
        QTest::addColumn<ApiClientQuery>("query");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << ApiClientQuery{QueryMap{}} << QByteArray();
        QTest::newRow("all absent") << ApiClientQuery{QueryMap{{"a", std::nullopt}, {"b", std::nullopt}}} << QByteArray();
        QTest::newRow("empty value stays") << ApiClientQuery{QueryMap{{"q", QString("")}, {"x", std::nullopt}}} << QByteArray("q=");
        // A bare plus is read as a space by form decoders, so it must go out as %2B, and a real
        // space goes out as %20.
        QTest::newRow("plus and space") << ApiClientQuery{QueryMap{{"v", QString("a+b c")}}} << QByteArray("v=a%2Bb%20c");
        // Names sort with their digit runs taken as numbers: 2 comes before 10, where plain text
        // order would put p10 first.
        QTest::newRow("numeric order") << ApiClientQuery{QueryMap{{"p10", QString("3")}, {"p2", QString("2")}, {"a", QString("1")}}}
                                       << QByteArray("a=1&p2=2&p10=3");
        // Upper case sorts first, by character code: B is 0x42 and a is 0x61.
        QTest::newRow("case sensitive order") << ApiClientQuery{QueryMap{{"b", QString("1")}, {"B", QString("2")}, {"a", QString("3")}}}
                                              << QByteArray("B=2&a=3&b=1");
        // The first "=" ends the name, so one inside the name has to be encoded. In the value it
        // is harmless and stays, while "&" would start a new item and is encoded on both sides.
        QTest::newRow("ampersand and equals") << ApiClientQuery{QueryMap{{"a=b&c", QString("x=y&z")}}} << QByteArray("a%3Db%26c=x=y%26z");
        QTest::newRow("allowed characters") << ApiClientQuery{QueryMap{{"k", QString("-._~!$'()*,;:/?@")}}}
                                            << QByteArray("k=-._~!$'()*,;:/?@");
        // The accented letter is two UTF-8 bytes, C3 A9, each escaped by itself. A raw "#" would
        // end the query, and a raw "%" would look like the start of an escape.
        QTest::newRow("utf-8, upper-case hex") << ApiClientQuery{QueryMap{{"term", QString::fromUtf8("caf\xc3\xa9 #1%")}}}
                                               << QByteArray("term=caf%C3%A9%20%231%25");
        QTest::newRow("brackets") << ApiClientQuery{QueryMap{{"ids[]", QString("1")}}} << QByteArray("ids%5B%5D=1");
    }
    void queryText()
    {
        QFETCH(ApiClientQuery, query);
        QFETCH(QByteArray, text);
        QCOMPARE(APIClient::queryText(query.items), text);
    }

    void queryNameOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::newRow("page2 < page10") << "page2" << "page10";
        QTest::newRow("a < p2") << "a" << "p2";
        QTest::newRow("9 < 10") << "9" << "10";
        // Digit runs are compared wherever they occur: x, 1 and y are equal here, and then 2 is
        // less than 10.
        QTest::newRow("x1y2 < x1y10") << "x1y2" << "x1y10";
        QTest::newRow("upper before lower") << "Z" << "a";
        QTest::newRow("prefix first") << "page" << "page2";
        // 007 counts as 7 and comes before 10, although its run of digits is the longer one.
        QTest::newRow("leading zeros by value") << "p007" << "p10";
        QTest::newRow("digit before letter") << "p1" << "pa";
    }
    void queryNameOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QVERIFY(APIClient::queryNameLess(a, b));
        // The reverse must be false as well: sorting needs a strict order, and a function that
        // said yes both ways would leave the query's order undefined.
        QVERIFY(!APIClient::queryNameLess(b, a));
    }

    void requestURL_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ApiClientQuery>("query");
        QTest::addColumn<QByteArray>("url");
        const QByteArray base = "https://quenmoor.example/api/v1/";
        QTest::newRow("plain") << "user" << ApiClientQuery{QueryMap{}} << base + "user";
        QTest::newRow("nested") << "apps/12/keyword-history" << ApiClientQuery{QueryMap{}} << base + "apps/12/keyword-history";
        QTest::newRow("leading slash") << "/user" << ApiClientQuery{QueryMap{}} << base + "user";
        // requestURL takes a path, not URL text, so "?" and "#" are data here and get escaped
        // instead of starting a query or a fragment. The slash still separates segments.
        QTest::newRow("path characters") << "keywords/a b?#%\u00e9" << ApiClientQuery{QueryMap{}} << base + "keywords/a%20b%3F%23%25%C3%A9";
        // With every item absent there is no query at all, so no "?" is left at the end either.
        QTest::newRow("no query when all absent") << "apps" << ApiClientQuery{QueryMap{{"q", std::nullopt}}} << base + "apps";
        QTest::newRow("query kept as built") << "keywords/competitors" << ApiClientQuery{QueryMap{{"term", QString("a+b c")}, {"country", QString("us")}}}
                                             << base + "keywords/competitors?country=us&term=a%2Bb%20c";
        // The value is the literal text %2B&=. Its percent sign becomes %25, giving %252B, so the
        // server decodes it back to %2B and not to a plus.
        QTest::newRow("encoded sub-delimiters kept") << "x" << ApiClientQuery{QueryMap{{"k", QString("%2B&=")}}} << base + "x?k=%252B%26=";
    }
    void requestURL()
    {
        QFETCH(QString, path);
        QFETCH(ApiClientQuery, query);
        QFETCH(QByteArray, url);
        // Building a URL sends nothing and reads no token, so the client does without a keychain
        // here.
        APIClient client(QStringLiteral("https://quenmoor.example"), nullptr);
        const QUrl built = client.requestURL(path, query.items);
        // QUrl must not re-normalise what was built (a %2B stays %2B, nothing is decoded).
        QCOMPARE(built.toEncoded(), url);
        // The request object is what the network stack receives, so the text must also survive
        // being stored in it.
        QCOMPARE(QNetworkRequest(built).url().toEncoded(), url);
    }

    void badURL()
    {
        APIClient client(QStringLiteral("not a site"), nullptr);
        try {
            // The constructor accepts the address as it is; the error comes only when a URL is
            // built from it.
            client.requestURL(QStringLiteral("user"));
            QFAIL("built a URL");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::server);
            // No answer was ever received, so the server kind carries 0 in place of an HTTP
            // status.
            QCOMPARE(e.status(), 0);
            QCOMPARE(e.errorDescription(), QStringLiteral("Bad URL"));
        }
        QCOMPARE(client.siteAddress(), QStringLiteral("not a site"));
    }

    void websiteURL_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("url");
        // Unlike requestURL, websiteURL takes text that may already hold a query and escapes. It
        // keeps what is valid and encodes only the rest.
        const QByteArray site = "https://quenmoor.example/";
        QTest::newRow("terms") << "terms" << site + "terms";
        QTest::newRow("query kept") << "docs/in-app-feedback?tab=setup" << site + "docs/in-app-feedback?tab=setup";
        QTest::newRow("space encoded") << "search?q=two words" << site + "search?q=two%20words";
        // A plus is left alone here, because the caller wrote the query as URL text. The query
        // builder would have turned it into %2B.
        QTest::newRow("plus stays") << "search?q=a+b" << site + "search?q=a+b";
        QTest::newRow("empty query") << "terms?" << site + "terms";
        QTest::newRow("encoded kept") << "search?q=%E2%82%AC" << site + "search?q=%E2%82%AC";
        // The percent sign has no two hex digits behind it, so it is no escape and is itself
        // encoded as %25.
        QTest::newRow("bad escape encoded") << "search?q=100%" << site + "search?q=100%25";
        // %FF is well formed, but the byte FF can't occur in UTF-8. Its percent sign is therefore
        // encoded, giving %25FF.
        QTest::newRow("invalid utf-8 encoded") << "search?q=%FF" << site + "search?q=%25FF";
        QTest::newRow("non-ascii encoded") << "search?q=\u00e9" << site + "search?q=%C3%A9";
        // Only the first "?" starts the query; the second is an ordinary character of it.
        QTest::newRow("second question mark") << "a?b?c" << site + "a?b?c";
    }
    void websiteURL()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, url);
        APIClient client(QStringLiteral("https://quenmoor.example"), nullptr);
        QCOMPARE(client.websiteURL(path).toEncoded(), url);
        // The base has no slash at its end; requestURL's results have one between it and the path.
        QCOMPARE(client.apiBaseURL().toEncoded(), QByteArray("https://quenmoor.example/api/v1"));
    }

    // ---- status and transport mapping -----------------------------------------------------

    void mapStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<APIError::Kind>("kind");
        QTest::addColumn<QString>("text");
        using K = APIError::Kind;
        // In rows that pass, nothing is thrown, so the kind and text columns are only fillers that
        // mapStatus() doesn't compare.
        QTest::newRow("200") << 200 << QByteArray("{}") << QByteArray() << true << K::server << "";
        QTest::newRow("204") << 204 << QByteArray() << QByteArray() << true << K::server << "";
        QTest::newRow("299") << 299 << QByteArray() << QByteArray() << true << K::server << "";
        // 199 and 300 lie just outside the range that passes, as 200 and 299 lie just inside it.
        QTest::newRow("199") << 199 << QByteArray() << QByteArray() << false << K::server << "Server error (199).";
        QTest::newRow("300") << 300 << QByteArray() << QByteArray() << false << K::server << "Server error (300).";
        // For a 401 the body's message is not shown: the user always reads that the session
        // expired.
        QTest::newRow("401 ignores body") << 401 << QByteArray(R"({"message":"Nope"})") << QByteArray() << false << K::unauthorized
                                          << "Your session expired. Please sign in again.";
        QTest::newRow("404 message") << 404 << QByteArray(R"({"message":"App not found."})") << QByteArray() << false << K::notFound
                                     << "App not found.";
        // Without a message to read from the body, the 404 falls back to the app's own sentence.
        QTest::newRow("404 plain") << 404 << QByteArray("Not Found") << QByteArray() << false << K::notFound << "This item no longer exists.";
        QTest::newRow("422 errors") << 422 << QByteArray(R"({"errors":{"email_address":["is taken"]}})") << QByteArray() << false
                                    << K::validation << "is taken";
        QTest::newRow("422 not JSON") << 422 << QByteArray("<html>") << QByteArray() << false << K::validation
                                      << "Some fields need attention.";
        // The message alone would be usable, but "errors" is a list where an object is expected.
        // One wrong type discards the whole body, so the general sentence appears instead of "M".
        QTest::newRow("422 wrong type voids body") << 422 << QByteArray(R"({"message":"M","errors":["x"]})") << QByteArray() << false
                                                   << K::validation << "Some fields need attention.";
        QTest::newRow("429 seconds") << 429 << QByteArray() << QByteArray("30") << false << K::rateLimited
                                     << "Too many requests. Try again in 30s.";
        // Only a whole number of seconds is understood. The date form of Retry-After gives no
        // number, so the text says "shortly".
        QTest::newRow("429 date") << 429 << QByteArray() << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT") << false << K::rateLimited
                                  << "Too many requests. Try again shortly.";
        // The number must fill the whole header value: a trailing space is enough to reject it.
        QTest::newRow("429 trailing space") << 429 << QByteArray() << QByteArray("30 ") << false << K::rateLimited
                                            << "Too many requests. Try again shortly.";
        QTest::newRow("429 plus sign") << 429 << QByteArray() << QByteArray("+7") << false << K::rateLimited
                                       << "Too many requests. Try again in 7s.";
        // A minus sign is parsed like any other number and shown as it is, with no lower limit at
        // zero.
        QTest::newRow("429 minus sign") << 429 << QByteArray() << QByteArray("-7") << false << K::rateLimited
                                        << "Too many requests. Try again in -7s.";
        QTest::newRow("429 fraction") << 429 << QByteArray() << QByteArray("1.5") << false << K::rateLimited
                                      << "Too many requests. Try again shortly.";
        // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds, so it counts
        // as no number. The row after this has the lowest value that still fits.
        QTest::newRow("429 overflow") << 429 << QByteArray() << QByteArray("9223372036854775808") << false << K::rateLimited
                                      << "Too many requests. Try again shortly.";
        QTest::newRow("429 lowest") << 429 << QByteArray() << QByteArray("-9223372036854775808") << false << K::rateLimited
                                    << "Too many requests. Try again in -9223372036854775808s.";
        QTest::newRow("429 sign only") << 429 << QByteArray() << QByteArray("+") << false << K::rateLimited
                                       << "Too many requests. Try again shortly.";
        QTest::newRow("500 message") << 500 << QByteArray(R"({"message":"Maintenance"})") << QByteArray() << false << K::server
                                     << "Maintenance";
        QTest::newRow("503 html") << 503 << QByteArray("<html><body>Down</body></html>") << QByteArray() << false << K::server
                                  << "Server error (503).";
        // An empty message is still a message: it is used as it stands, and the "Server error
        // (502)." fallback applies only when there is none.
        QTest::newRow("502 empty message") << 502 << QByteArray(R"({"message":""})") << QByteArray() << false << K::server << "";
    }
    void mapStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(bool, passes);
        QFETCH(APIError::Kind, kind);
        QFETCH(QString, text);
        try {
            APIClient::mapStatus(status, body, retryAfter);
            QVERIFY(passes);
        } catch (const APIError &e) {
            // A status that should pass but throws lands here and fails, just as the check after
            // the call fails a status that should throw but passes.
            QVERIFY(!passes);
            QCOMPARE(e.kind(), kind);
            QCOMPARE(e.errorDescription(), text);
            // The status is compared for the server kind only, where the text alone may not reveal
            // it, as with "Maintenance" for 500.
            if (kind == APIError::Kind::server)
                QCOMPARE(e.status(), status);
        }
    }

    void validationPayload()
    {
        try {
            // The 422 body has both a message and field errors. The error must keep them apart, so
            // that a form can show each text at its own field.
            APIClient::mapStatus(422, R"({"message":"The email has already been taken.","errors":{"email":["taken"],"device_name":[]}})", {});
            QFAIL("passed");
        } catch (const APIError &e) {
            QCOMPARE(e.message(), std::optional<QString>(QStringLiteral("The email has already been taken.")));
            QCOMPARE(e.messages().value(QStringLiteral("email")), QStringList{QStringLiteral("taken")});
            // A field with an empty list of texts is still listed.
            QVERIFY(e.messages().contains(QStringLiteral("device_name")));
        }
    }

    void networkErrors_data()
    {
        // The Qt error code travels as an int, which Qt Test already knows, and networkErrors()
        // casts it back.
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<APIError::Kind>("kind");
        using K = APIError::Kind;
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << false << K::offline;
        QTest::newRow("closed") << int(QNetworkReply::RemoteHostClosedError) << false << K::offline;
        QTest::newRow("host not found") << int(QNetworkReply::HostNotFoundError) << false << K::offline;
        QTest::newRow("timeout") << int(QNetworkReply::TimeoutError) << false << K::offline;
        QTest::newRow("temporary failure") << int(QNetworkReply::TemporaryNetworkFailureError) << false << K::offline;
        QTest::newRow("session failed") << int(QNetworkReply::NetworkSessionFailedError) << false << K::offline;
        QTest::newRow("background not allowed") << int(QNetworkReply::BackgroundRequestNotAllowedError) << false << K::offline;
        // Qt reports a transfer timeout and a deliberate abort with the same code. Only the
        // timedOut flag tells them apart: true means offline, and false, in the row below, means a
        // transport error.
        QTest::newRow("transfer timeout") << int(QNetworkReply::OperationCanceledError) << true << K::offline;
        QTest::newRow("cancelled") << int(QNetworkReply::OperationCanceledError) << false << K::transport;
        QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError) << false << K::transport;
        // Qt has no code of its own for an unreachable host and reports it as an unknown network
        // error, so that code counts as offline.
        QTest::newRow("host unreachable") << int(QNetworkReply::UnknownNetworkError) << false << K::offline;
        QTest::newRow("proxy refused") << int(QNetworkReply::ProxyConnectionRefusedError) << false << K::offline;
        QTest::newRow("proxy closed") << int(QNetworkReply::ProxyConnectionClosedError) << false << K::offline;
        QTest::newRow("proxy not found") << int(QNetworkReply::ProxyNotFoundError) << false << K::offline;
        QTest::newRow("proxy timeout") << int(QNetworkReply::ProxyTimeoutError) << false << K::offline;
        // A proxy that asks for a login was reached, so this is not offline, unlike the four proxy
        // rows above it.
        QTest::newRow("proxy login") << int(QNetworkReply::ProxyAuthenticationRequiredError) << false << K::transport;
        QTest::newRow("redirect loop") << int(QNetworkReply::TooManyRedirectsError) << false << K::transport;
        QTest::newRow("insecure redirect") << int(QNetworkReply::InsecureRedirectError) << false << K::transport;
        QTest::newRow("protocol") << int(QNetworkReply::ProtocolFailure) << false << K::transport;
    }
    void networkErrors()
    {
        QFETCH(int, error);
        QFETCH(bool, timedOut);
        QFETCH(APIError::Kind, kind);
        const APIError e = APIClient::networkError(QNetworkReply::NetworkError(error), QStringLiteral("stack text"), timedOut);
        QCOMPARE(e.kind(), kind);
        // Only the transport kind passes on the network stack's text.
        if (kind == APIError::Kind::transport)
            QCOMPARE(e.errorDescription(), QStringLiteral("stack text"));
    }

    // ---- against the stand-in server ------------------------------------------------------

    void queryReachesServerUnchanged()
    {
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        InMemoryKeychain keychain;
        APIClient client(server.siteAddress(), &keychain);
        // The items are given out of order and mix the hard cases: a plus, a space, numbered
        // names, an absent value, an empty one and a non-ASCII letter.
        const QueryMap query{{"v", QString("a+b c")}, {"p10", QString("3")}, {"p2", QString("2")}, {"a", QString("1")},
                             {"gone", std::nullopt}, {"empty", QString("")}, {"sym", QString("x=y&z\u00e9")}};
        const QJsonObject echo = object(testsupport::run(client.request(QStringLiteral("debug/echo"), HTTPMethod::get, query)));
        // raw_query is the query as it arrived, before decoding. It shows the order (a, empty, p2,
        // p10, sym, v), the escapes, and that "gone" was dropped.
        QCOMPARE(echo.value("raw_query").toString(), QStringLiteral("a=1&empty=&p2=2&p10=3&sym=x=y%26z%C3%A9&v=a%2Bb%20c"));
        const QJsonObject items = echo.value("query").toObject();
        QCOMPARE(items.value("v").toString(), QStringLiteral("a+b c"));
        QCOMPARE(items.value("empty").toString(), QString());
        QVERIFY(!items.contains("gone"));

        // The only item is absent, so the server must see a URL without any query, not one with an
        // empty query.
        const QJsonObject none = object(testsupport::run(
            client.request(QStringLiteral("debug/echo"), HTTPMethod::get, QueryMap{{"a", std::nullopt}})));
        QVERIFY(!none.value("has_query").toBool());
    }

    void headersAndToken()
    {
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        InMemoryKeychain keychain;
        APIClient client(server.siteAddress(), &keychain);

        QJsonObject echo = object(testsupport::run(client.request(QStringLiteral("debug/echo"))));
        QJsonObject headers = echo.value("headers").toObject();
        QCOMPARE(echo.value("method").toString(), QStringLiteral("GET"));
        QCOMPARE(echo.value("path").toString(), QStringLiteral("/api/v1/debug/echo"));
        QCOMPARE(headers.value("accept").toString(), QStringLiteral("application/json"));
        QCOMPARE(headers.value("x-client-platforms").toString(), QStringLiteral("ios,android,mac"));
        // The keychain is still empty, so there is no token and the header is left out altogether.
        QVERIFY(!headers.contains("authorization"));
        QVERIFY(!headers.contains("content-type"));

        // The token is read at each send: a token written after construction is used at once.
        QVERIFY(keychain.write(QStringLiteral("tok-123"), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock));
        // Sent by the same client as before, so a token kept from construction or from the first
        // request would show here.
        echo = object(testsupport::run(client.request(QStringLiteral("debug/echo"))));
        QCOMPARE(echo.value("headers").toObject().value("authorization").toString(), QStringLiteral("Bearer tok-123"));

        // An empty stored token still gives the header, "Bearer " with nothing behind it: read
        // off the wire, since a server's parser trims the trailing space.
        QVERIFY(keychain.write(QString(), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock));
        RawHttp raw({okResponse()});
        APIClient rawClient(raw.origin(), &keychain);
        testsupport::run(rawClient.request(QStringLiteral("health")));
        QCOMPARE(raw.requests().size(), 1);
        QVERIFY2(raw.requests().first().contains("\r\nAuthorization: Bearer \r\n"), raw.requests().first().constData());

        // Removing the token is not the same as storing an empty one: now the header must be gone.
        keychain.remove(QStringLiteral("api_token"));
        echo = object(testsupport::run(client.request(QStringLiteral("debug/echo"))));
        QVERIFY(!echo.value("headers").toObject().contains("authorization"));
    }

    // The session token never follows a redirect to another origin (another port here); a
    // redirect within the site's origin still carries it.
    void tokenStaysWithItsOrigin()
    {
        InMemoryKeychain keychain;
        QVERIFY(keychain.write(QStringLiteral("secret-token"), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock));
        RawHttp elsewhere({okResponse()});
        // The first server answers its one request with a redirect whose target is the absolute
        // address of the second.
        RawHttp site({redirectTo(elsewhere.origin() + QStringLiteral("/api/v1/health"))});
        APIClient client(site.origin(), &keychain);
        // Refused, and said so in the app's words rather than the HTTP stack's.
        const APIError e = failure(client.request(QStringLiteral("health")));
        QCOMPARE(e.kind(), APIError::Kind::transport);
        QCOMPARE(e.errorDescription(), QStringLiteral("The server redirected the request to another server (127.0.0.1). It was not followed."));
        QCOMPARE(site.requests().size(), 1);
        // The first server is the client's own site and must have received the token; only the
        // redirect's target must not.
        QVERIFY(site.requests().first().contains("\r\nAuthorization: Bearer secret-token\r\n"));
        // Checks whatever the second server received. An empty list passes, since a request that
        // was not followed can't carry the token.
        for (const QByteArray &request : elsewhere.requests())
            QVERIFY2(!request.toLower().contains("authorization"), request.constData());

        // Same origin: followed, with the token.
        RawHttp sameSite({redirectTo(QStringLiteral("/api/v1/moved")), okResponse()});
        APIClient sameClient(sameSite.origin(), &keychain);
        testsupport::run(sameClient.request(QStringLiteral("health")));
        // Two requests at one server: the original and the one after the redirect, whose relative
        // target resolves to the same origin.
        QCOMPARE(sameSite.requests().size(), 2);
        QVERIFY(sameSite.requests().at(1).startsWith("GET /api/v1/moved "));
        QVERIFY(sameSite.requests().at(1).contains("\r\nAuthorization: Bearer secret-token\r\n"));
    }

    // A keyring that refuses (locked, prompt dismissed) or doesn't answer in time fails the
    // request with its own message; nothing is sent without the token, and the window's event
    // loop keeps running while the read waits.
    void keychainFailureFailsTheRequest_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("refused") << true << 0;
        // A negative delay stands for a keychain that never answers, so the client's own time
        // limit has to end the wait.
        QTest::newRow("no answer") << false << -1;
    }
    void keychainFailureFailsTheRequest()
    {
        QFETCH(bool, fail);
        QFETCH(int, delayMs);
        InMemoryKeychain keychain;
        // A token is stored, so the failure comes from the read itself. An empty keychain would
        // let the request go out without the header.
        QVERIFY(keychain.write(QStringLiteral("tok"), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock));
        keychain.setFailReads(fail);
        keychain.setReadDelay(delayMs);
        RawHttp raw({okResponse()});
        APIClient client(raw.origin(), &keychain);
        // The limit the read runs into in the "no answer" row, kept short so the test ends soon.
        client.setKeychainTimeoutForTesting(300);
        int ticks = 0;
        QTimer ticker;
        // Counts timer ticks while the request waits. The timer fires only if the event loop runs,
        // so a blocking read would leave the count at 0.
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(20);
        const APIError e = failure(client.request(QStringLiteral("health")));
        QCOMPARE(e.kind(), APIError::Kind::transport);
        QCOMPARE(e.errorDescription(), APIError::keychainUnavailable().errorDescription());
        // The server must have seen nothing at all, not even a request without the token.
        QVERIFY(raw.requests().isEmpty());
        // A refusal may come before the first tick, so only the waiting row counts them. 300 ms
        // leave room for about 15 ticks of 20 ms; asking for 3 leaves slack for a busy machine.
        if (delayMs < 0)
            QVERIFY(ticks >= 3);
    }

    // A slow keyring that answers within the limit delays the request, nothing more.
    void slowKeychainStillSendsTheToken()
    {
        InMemoryKeychain keychain;
        QVERIFY(keychain.write(QStringLiteral("tok"), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock));
        // 150 ms is long enough to make the read really wait and far below the limit of 5000 ms
        // set below.
        keychain.setReadDelay(150);
        RawHttp raw({okResponse()});
        APIClient client(raw.origin(), &keychain);
        client.setKeychainTimeoutForTesting(5000);
        testsupport::run(client.request(QStringLiteral("health")));
        QCOMPARE(raw.requests().size(), 1);
        QVERIFY(raw.requests().first().contains("\r\nAuthorization: Bearer tok\r\n"));
    }

    void methodsAndBodies()
    {
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        InMemoryKeychain keychain;
        APIClient client(server.siteAddress(), &keychain);

        // A POST without a body carries neither a body nor a Content-Type.
        QJsonObject echo = object(testsupport::run(client.request(QStringLiteral("debug/echo"), HTTPMethod::post)));
        QCOMPARE(echo.value("method").toString(), QStringLiteral("POST"));
        QVERIFY(!echo.value("has_body").toBool());
        QVERIFY(!echo.value("headers").toObject().contains("content-type"));

        // The note is absent, so the body compared below holds only country_code: an empty
        // optional is left out, not sent as null.
        echo = object(testsupport::run(client.post(QStringLiteral("debug/echo"), Greeting{QStringLiteral("US"), std::nullopt})));
        QCOMPARE(echo.value("headers").toObject().value("content-type").toString(), QStringLiteral("application/json"));
        // The server echoes the body in base64, so its exact bytes survive the trip through the
        // JSON answer.
        QCOMPARE(QByteArray::fromBase64(echo.value("body_base64").toString().toLatin1()), QByteArray(R"({"country_code":"US"})"));

        // The first element is spelled out as std::pair so that the list's element type can be
        // deduced; the others convert to it.
        for (auto [method, text] : {std::pair{HTTPMethod::put, "PUT"}, {HTTPMethod::patch, "PATCH"}, {HTTPMethod::delete_, "DELETE"}}) {
            echo = object(testsupport::run(client.request(QStringLiteral("debug/echo"), method, {}, QByteArray("{}"))));
            QCOMPARE(echo.value("method").toString(), QString::fromLatin1(text));
            QVERIFY(echo.value("has_body").toBool());
        }

        // The multipart upload goes through send() with its own content type.
        const MultipartForm form{QStringLiteral("QuenmoorBoundary-T"),
                                 {{QStringLiteral("a"), QStringLiteral("1")}},
                                 {{QStringLiteral("files[]"), QStringLiteral("notes \"1\".txt"), QStringLiteral("text/plain"), QByteArray("line\r\nbytes")}}};
        // multipartRequest() only prepares the request and send() carries it out, the same call
        // that statuses() uses for its own requests.
        echo = object(testsupport::run(client.send(client.multipartRequest(QStringLiteral("debug/echo"), HTTPMethod::post, form))));
        QCOMPARE(echo.value("headers").toObject().value("content-type").toString(),
                 QStringLiteral("multipart/form-data; boundary=QuenmoorBoundary-T"));
        const QJsonArray parts = echo.value("parts").toArray();
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].toObject().value("name").toString(), QStringLiteral("a"));
        QCOMPARE(QByteArray::fromBase64(parts[0].toObject().value("content_base64").toString().toLatin1()), QByteArray("1"));
        // A quote would end the quoted file name in the part's header, so each one is sent as %22.
        QCOMPARE(parts[1].toObject().value("filename").toString(), QStringLiteral("notes %221%22.txt"));
        QCOMPARE(parts[1].toObject().value("content_type").toString(), QStringLiteral("text/plain"));
        // The content has a CRLF of its own, the same bytes that separate the lines of a multipart
        // body, and must arrive unchanged.
        QCOMPARE(QByteArray::fromBase64(parts[1].toObject().value("content_base64").toString().toLatin1()), QByteArray("line\r\nbytes"));
    }

    void statuses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<APIError::Kind>("kind");
        QTest::addColumn<QString>("text");
        using K = APIError::Kind;
        QTest::newRow("401") << "debug/status/401" << K::unauthorized << "Your session expired. Please sign in again.";
        // The keychain is empty, so the request has no token and this endpoint refuses it by
        // itself, without the debug route's help.
        QTest::newRow("401 of a guarded endpoint") << "user" << K::unauthorized << "Your session expired. Please sign in again.";
        // The query tells the server which body to send. Decoded it reads {"message":"Gone"}, so
        // this row repeats the 404 mapping of mapStatus_data() over a real connection.
        QTest::newRow("404") << "debug/status/404?body=%7B%22message%22:%22Gone%22%7D" << K::notFound << "Gone";
        QTest::newRow("404 without body") << "debug/status/404?body=%7B%7D" << K::notFound << "This item no longer exists.";
        QTest::newRow("422") << "debug/status/422?body=%7B%22errors%22:%7B%22email%22:%5B%22taken%22%5D%7D%7D" << K::validation << "taken";
        QTest::newRow("422 html") << "debug/status/422?body=%3Cp%3E&type=text/html" << K::validation << "Some fields need attention.";
        QTest::newRow("429") << "debug/status/429?retry_after=30" << K::rateLimited << "Too many requests. Try again in 30s.";
        QTest::newRow("429 date") << "debug/status/429?retry_after=Wed,%2021%20Oct%202015%2007:28:00%20GMT" << K::rateLimited
                                  << "Too many requests. Try again shortly.";
        QTest::newRow("500") << "debug/status/500?body=%7B%22message%22:%22Maintenance%22%7D" << K::server << "Maintenance";
        QTest::newRow("503 html") << "debug/status/503?body=%3Chtml%3Edown%3C/html%3E&type=text/html" << K::server << "Server error (503).";
        // 300 is outside the 2xx range, so the answer is an error and not a success with an
        // unexpected body.
        QTest::newRow("302 not followed into success") << "debug/status/300" << K::server << "Server error (300).";
    }
    void statuses()
    {
        QFETCH(QString, path);
        QFETCH(APIError::Kind, kind);
        QFETCH(QString, text);
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        InMemoryKeychain keychain;
        APIClient client(server.siteAddress(), &keychain);
        // The test paths carry their query already encoded; send them through send() as built.
        QNetworkRequest request(QUrl::fromEncoded((server.siteAddress() + QStringLiteral("/api/v1/") + path).toUtf8()));
        // requestURL() can't be used for these paths: it would escape their "?" as %3F, and the
        // query would become part of the path.
        const APIError e = failure(client.send(PreparedRequest{request, "GET", std::nullopt}));
        QCOMPARE(e.kind(), kind);
        QCOMPARE(e.errorDescription(), text);
    }

    void noContent()
    {
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        InMemoryKeychain keychain;
        APIClient client(server.siteAddress(), &keychain);
        const QByteArray bytes = testsupport::run(client.request(QStringLiteral("debug/status/204"), HTTPMethod::get,
                                                                 QueryMap{{"type", QString("")}}));
        // An answer without content is a success with empty bytes, not an error.
        QVERIFY(bytes.isEmpty());
    }

    void offlineWhenServerIsGone()
    {
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        InMemoryKeychain keychain;
        APIClient client(server.siteAddress(), &keychain);
        // Stopped only after the client has taken its address, so the client goes to a port where
        // nothing listens any more.
        server.stop();
        const APIError e = failure(client.request(QStringLiteral("health")));
        QCOMPARE(e.kind(), APIError::Kind::offline);
        QCOMPARE(e.errorDescription(), QStringLiteral("You\u2019re offline. Showing your saved data."));
    }

    void timeoutIsOffline()
    {
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        InMemoryKeychain keychain;
        APIClient client(server.siteAddress(), &keychain);
        // The server waits 1500 ms before it answers, so the 300 ms limit expires first. The
        // client has to recognise its own timeout, because Qt reports it with the code of an
        // abort.
        client.setTimeoutForTesting(300);
        const APIError e = failure(client.request(QStringLiteral("debug/slow"), HTTPMethod::get, QueryMap{{"ms", QString("1500")}}));
        QCOMPARE(e.kind(), APIError::Kind::offline);
    }

    void cancelledIsTransport()
    {
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        InMemoryKeychain keychain;
        APIClient client(server.siteAddress(), &keychain);
        // Fires while the server is still holding back its answer for 1500 ms. The client is the
        // timer's context, so the call is dropped if the client is gone by then.
        QTimer::singleShot(200, &client, [&client] {
            // The running reply isn't handed out, so it is found among the client's child objects.
            // This needs the replies to stay below the client in the object tree.
            for (QNetworkReply *reply : client.findChildren<QNetworkReply *>())
                reply->abort();
        });
        const APIError e = failure(client.request(QStringLiteral("debug/slow"), HTTPMethod::get, QueryMap{{"ms", QString("1500")}}));
        QCOMPARE(e.kind(), APIError::Kind::transport);
        // Sets an abort apart from other transport errors, so that a caller can ignore a request
        // it cancelled itself; tlsFailureIsTransport() checks the opposite case.
        QVERIFY(e.isCancellation());
        QVERIFY(!e.errorDescription().isEmpty());
    }

    void tlsFailureIsTransport()
    {
        // scripts/setup installs the TLS backend: under scripts/test a missing one is a failure,
        // not a reason to skip the check.
        if (!QSslSocket::supportsSsl()) {
            // Inside the test session the variable is set and a missing backend fails the test.
            // Elsewhere the test is only skipped.
            if (qEnvironmentVariableIsSet("QM_IN_TEST_SESSION"))
                QFAIL("no TLS backend (Qt's OpenSSL plugin or libssl) in the test session");
            QSKIP("no TLS backend");
        }
        testsupport::LocalServer server;
        QVERIFY(server.ok());
        InMemoryKeychain keychain;
        // Speaking TLS to a plain HTTP port fails the handshake.
        APIClient client(server.siteAddress().replace(QStringLiteral("http://"), QStringLiteral("https://")), &keychain);
        // The server is up and accepts the connection, so the failure is one of the handshake and
        // must not be reported as offline.
        const APIError e = failure(client.request(QStringLiteral("health")));
        QCOMPARE(e.kind(), APIError::Kind::transport);
        QVERIFY(!e.isCancellation());
    }

    void decodeMapsToDecodingError()
    {
        try {
            // The required field is missing and only the optional one is there, so the decode must
            // throw.
            APIClient::decode<Greeting>(R"({"note":"x"})");
            QFAIL("decoded");
        } catch (const APIError &e) {
            QCOMPARE(e.kind(), APIError::Kind::decoding);
            // The detail names the key as the backend spells it, not as the C++ field, so it can
            // be compared with the answer directly.
            QVERIFY(e.decodingError().contains(QStringLiteral("country_code")));
        }
        // The reverse case: without the optional note the record still decodes.
        QCOMPARE(APIClient::decode<Greeting>(R"({"country_code":"FR"})").countryCode, QStringLiteral("FR"));
    }
};

QM_OPTIONAL_COPIES_END

QTEST_GUILESS_MAIN(TestAPIClient)
#include "tst_api_client.moc"
