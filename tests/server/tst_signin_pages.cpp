// The stand-in server's signed-out endpoints: the password-reset request and the social
// sign-in pages that send the browser back to the application with a one-time code.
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
#include <QUrlQuery>

// Drives the signed-out endpoints over HTTP as a browser and the application would. The form tests
// post to a provider's redirect page, read the callback address from the Location header, and
// trade its code for a user through the exchange endpoint. The two slots ending in _data supply
// the rows for the slots of the same name, which run once per row. Each test run creates its own
// LocalServer, so accounts and codes are not carried from one to the next through these fixtures.
class TestSignInPages : public QObject {
    Q_OBJECT
private slots:
    void forgotPasswordAnswers_data();
    void forgotPasswordAnswers();
    void redirectPageChecksItsLink_data();
    void redirectPageChecksItsLink();
    void redirectPageEscapesWhatItShows();
    void continueSendsAOneTimeCodeBack();
    void continueCreatesAnAccountForANewAddress();
    void cancelAndBadInputs();
    void onlyTheProvidersOwnIdentitySignsIn();
};

namespace {

// Status stays 0 when no HTTP answer arrives, and location stays empty when the reply has no
// Location header. The tests use an empty location as proof that the browser was not sent back to
// the application.
struct SignInPagesAnswer {
    int status = 0;
    QByteArray body;
    QString location;
};

// Any method other than "GET" is sent as a POST, and body is used only then. The call blocks in a
// local event loop until the reply finishes or ten seconds pass.
SignInPagesAnswer signInPagesSend(const QString &method, const QString &url, const QByteArray &body = {}, const QByteArray &type = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    // Redirects must not be followed: the tests inspect the 303 itself, and its target uses the
    // application's own scheme, which is not an HTTP address to fetch.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!type.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, type);
    QNetworkReply *reply = method == QLatin1String("GET") ? nam.get(req) : nam.post(req, body);
    QSignalSpy spy(reply, &QNetworkReply::finished);
    // A reply that has already finished will not emit the signal again, so waiting for it would
    // use up the whole ten seconds.
    if (!reply->isFinished())
        spy.wait(10000);
    SignInPagesAnswer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.location = QString::fromUtf8(reply->rawHeader("Location"));
    reply->deleteLater();
    return a;
}

SignInPagesAnswer postJson(const QString &url, const QJsonObject &o)
{
    return signInPagesSend(QStringLiteral("POST"), url, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json");
}

// Builds the body a browser form would send, keeping the fields in the order given.
SignInPagesAnswer postForm(const QString &url, const QList<std::pair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &[k, v] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
    }
    return signInPagesSend(QStringLiteral("POST"), url, body, "application/x-www-form-urlencoded");
}

// Decodes the value fully, so it can be compared with plain text such as "Sign-in was cancelled."
// A missing item gives an empty string, so tests that care about absence ask hasQueryItem instead.
QString queryValue(const QUrl &url, const QString &name)
{
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace

void TestSignInPages::forgotPasswordAnswers_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("emailError");  // empty: no validation answer
    QTest::newRow("known address") << QJsonObject{{"email", "demo@quenmoor.test"}} << 200 << QString();
    // The spaces around the address must not turn it into a validation error, and the answer must
    // not reveal that no account matches.
    QTest::newRow("unknown address gets the same answer")
        << QJsonObject{{"email", "  nobody@example.com "}} << 200 << QString();
    QTest::newRow("missing") << QJsonObject{} << 422 << QStringLiteral("The email field is required.");
    QTest::newRow("blank") << QJsonObject{{"email", "   "}} << 422 << QStringLiteral("The email field is required.");
    // A value of the wrong JSON type counts as missing, not as malformed.
    QTest::newRow("not a string") << QJsonObject{{"email", 5}} << 422 << QStringLiteral("The email field is required.");
    QTest::newRow("malformed") << QJsonObject{{"email", "not-an-address"}} << 422
                               << QStringLiteral("The email field must be a valid email address.");
}

void TestSignInPages::forgotPasswordAnswers()
{
    QFETCH(QJsonObject, body);
    QFETCH(int, status);
    QFETCH(QString, emailError);
    testsupport::LocalServer server;
    QVERIFY(server.ok());
    const SignInPagesAnswer a = postJson(server.siteAddress() + "/api/v1/auth/forgot-password", body);
    QCOMPARE(a.status, status);
    const QJsonObject o = QJsonDocument::fromJson(a.body).object();
    // The empty emailError selects the success rows, where one fixed sentence is expected whether
    // or not the account exists. In the other rows the same text must appear both as the first
    // entry of errors.email and as the top-level message.
    if (emailError.isEmpty()) {
        QCOMPARE(o.value("message").toString(),
                 QStringLiteral("If an account exists for that email, we have sent a password reset link."));
    } else {
        QCOMPARE(o.value("errors").toObject().value("email").toArray().first().toString(), emailError);
        QCOMPARE(o.value("message").toString(), emailError);
    }
}

void TestSignInPages::redirectPageChecksItsLink_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("google") << "/auth/google/redirect?client=mac&scheme=quenmoor&state=abc" << 200;
    QTest::newRow("apple, no state") << "/auth/apple/redirect?client=mac&scheme=quenmoor" << 200;
    // The scheme is matched without regard to case.
    QTest::newRow("scheme in capitals") << "/auth/apple/redirect?client=mac&scheme=Quenmoor" << 200;
    // The provider is part of the path, so an unknown one is a 404, while a bad scheme on a known
    // provider is a 400.
    QTest::newRow("unknown provider") << "/auth/github/redirect?client=mac&scheme=quenmoor" << 404;
    QTest::newRow("no scheme") << "/auth/google/redirect?client=mac" << 400;
    QTest::newRow("web scheme") << "/auth/google/redirect?client=mac&scheme=https" << 400;
    QTest::newRow("script scheme") << "/auth/google/redirect?client=mac&scheme=javascript" << 400;
    // %3A decodes to a colon, so the server sees quen:moor.
    QTest::newRow("bad characters") << "/auth/google/redirect?client=mac&scheme=quen%3Amoor" << 400;
    // A well-formed scheme is not enough: only the application's own is accepted among these rows.
    QTest::newRow("another app's scheme") << "/auth/google/redirect?client=mac&scheme=otherapp" << 400;
}

void TestSignInPages::redirectPageChecksItsLink()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    testsupport::LocalServer server;
    const SignInPagesAnswer a = signInPagesSend(QStringLiteral("GET"), server.siteAddress() + path);
    QCOMPARE(a.status, status);
    // Refusals must be HTML pages too, since a person sees them in a browser.
    QVERIFY(a.body.contains("<html"));
}

void TestSignInPages::redirectPageEscapesWhatItShows()
{
    testsupport::LocalServer server;
    // The three-argument arg() fills all markers in one pass. Chained calls would rescan the
    // inserted text and take pieces of the percent-encoding, such as the %3 in %3C, for further
    // markers.
    const QString path = QStringLiteral("/auth/google/redirect?client=%1&scheme=quenmoor&state=%2&ref=%3")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding("\"><script>alert(1)</script>")),
                                  QString::fromLatin1(QUrl::toPercentEncoding("s'\"<b>")),
                                  QString::fromLatin1(QUrl::toPercentEncoding("<img src=x onerror=alert(2)>")));
    const SignInPagesAnswer a = signInPagesSend(QStringLiteral("GET"), server.siteAddress() + path);
    QCOMPARE(a.status, 200);
    // The raw tags must be absent, and the escaped forms below must be present. The second half
    // matters because a page that simply dropped the values would pass the first.
    QVERIFY(!a.body.contains("<script>"));
    QVERIFY(!a.body.contains("<img"));
    QVERIFY(!a.body.contains("<b>"));
    QVERIFY(a.body.contains("&lt;script&gt;"));
    // The state s'"<b> covers both quote characters as well as the angle brackets, since a quote
    // could end an attribute value.
    QVERIFY(a.body.contains("s&#39;&quot;&lt;b&gt;"));
}

void TestSignInPages::continueSendsAOneTimeCodeBack()
{
    testsupport::LocalServer server;
    const QString page = server.siteAddress() + "/auth/google/redirect";
    const SignInPagesAnswer a = postForm(page, {{"scheme", "quenmoor"}, {"client", "mac"}, {"state", "st4te"},
                                     {"name", "Demo"}, {"email", "demo@quenmoor.test"}, {"action", "continue"}});
    QCOMPARE(a.status, 303);
    const QUrl callback(a.location);
    QCOMPARE(callback.scheme(), QStringLiteral("quenmoor"));
    QCOMPARE(queryValue(callback, "state"), QStringLiteral("st4te"));
    const QString code = queryValue(callback, "code");
    QVERIFY(!code.isEmpty());
    // The 303 also carries a page body, with a link text for opening the application by hand.
    QVERIFY(a.body.contains("Open Quenmoor"));

    const QString exchange = server.siteAddress() + "/api/v1/auth/social/exchange";
    const SignInPagesAnswer first = postJson(exchange, {{"code", code}, {"device_name", "Quenmoor - test"}});
    QCOMPARE(first.status, 200);
    const QJsonObject signedIn = QJsonDocument::fromJson(first.body).object();
    QVERIFY(!signedIn.value("token").toString().isEmpty());
    QCOMPARE(signedIn.value("user").toObject().value("email").toString(), QStringLiteral("demo@quenmoor.test"));

    // The code was used up by the first exchange, so the same request now gets 422 instead of a
    // second token.
    const SignInPagesAnswer again = postJson(exchange, {{"code", code}, {"device_name", "Quenmoor - test"}});
    QCOMPARE(again.status, 422);
}

void TestSignInPages::continueCreatesAnAccountForANewAddress()
{
    testsupport::LocalServer server;
    const SignInPagesAnswer a = postForm(server.siteAddress() + "/auth/apple/redirect",
                              {{"scheme", "quenmoor"}, {"name", "Ada"}, {"email", "ada@example.com"}, {"action", "continue"}});
    QCOMPARE(a.status, 303);
    const QUrl callback(a.location);
    // No state was posted, so the callback must leave the item out rather than send it empty.
    QVERIFY(!QUrlQuery(callback).hasQueryItem("state"));
    const SignInPagesAnswer ex = postJson(server.siteAddress() + "/api/v1/auth/social/exchange",
                               {{"code", queryValue(callback, "code")}, {"device_name", "Quenmoor - test"}});
    QCOMPARE(ex.status, 200);
    const QJsonObject user = QJsonDocument::fromJson(ex.body).object().value("user").toObject();
    QCOMPARE(user.value("name").toString(), QStringLiteral("Ada"));
    QCOMPARE(user.value("email").toString(), QStringLiteral("ada@example.com"));
}

void TestSignInPages::cancelAndBadInputs()
{
    testsupport::LocalServer server;
    const QString page = server.siteAddress() + "/auth/google/redirect";

    // Cancelling needs neither name nor email. It still returns to the application with the state,
    // but with an error in place of a code.
    const SignInPagesAnswer cancelled = postForm(page, {{"scheme", "quenmoor"}, {"state", "x"}, {"action", "cancel"}});
    QCOMPARE(cancelled.status, 303);
    const QUrl callback(cancelled.location);
    QCOMPARE(queryValue(callback, "error"), QStringLiteral("Sign-in was cancelled."));
    QCOMPARE(queryValue(callback, "state"), QStringLiteral("x"));
    QVERIFY(!QUrlQuery(callback).hasQueryItem("code"));

    // A rejected field shows the form again with status 200 and no redirect, and what was typed
    // comes back escaped.
    const SignInPagesAnswer badEmail = postForm(page, {{"scheme", "quenmoor"}, {"name", "A"}, {"email", "<b>nope"}, {"action", "continue"}});
    QCOMPARE(badEmail.status, 200);
    QVERIFY(badEmail.location.isEmpty());
    QVERIFY(badEmail.body.contains("Please enter a valid email address."));
    QVERIFY(badEmail.body.contains("&lt;b&gt;nope"));

    const SignInPagesAnswer noName = postForm(page, {{"scheme", "quenmoor"}, {"name", " "}, {"email", "a@b.co"}, {"action", "continue"}});
    QVERIFY(noName.body.contains("Please enter a name."));

    // The scheme is checked on the post as well as when the page is opened, because the form field
    // can differ from the link.
    const SignInPagesAnswer badScheme = postForm(page, {{"scheme", "javascript"}, {"name", "A"}, {"email", "a@b.co"}, {"action", "continue"}});
    QCOMPARE(badScheme.status, 400);
    QVERIFY(badScheme.location.isEmpty());
}

// Checks which account, if any, an address typed on the page leads to. The account ids are
// compared, so a sign-in that succeeds but reaches the wrong account also fails.
void TestSignInPages::onlyTheProvidersOwnIdentitySignsIn()
{
    testsupport::LocalServer server;
    standin::Api &api = server.server().api();
    qint64 passwordAccount = 0;
    {
        // The test touches the server's state directly here, so it holds the API lock. The inner
        // block releases it before any request is sent.
        std::lock_guard guard(api.lock());
        passwordAccount = standin::createUser(api, {.name = "Victim", .email = "victim@example.com", .password = "password1"});
    }
    const QString exchange = server.siteAddress() + "/api/v1/auth/social/exchange";
    auto continueAs = [&](const char *provider, const QString &email) {
        return postForm(server.siteAddress() + "/auth/" + provider + "/redirect",
                        {{"scheme", "quenmoor"}, {"name", "Someone"}, {"email", email}, {"action", "continue"}});
    };
    // Exchanges the code from the callback and returns the user's id. A failed exchange has no id
    // and gives 0, which is why the first result is checked to be above 0 before it is compared
    // with others.
    auto userOf = [&](const SignInPagesAnswer &a) {
        const SignInPagesAnswer ex = postJson(exchange, {{"code", queryValue(QUrl(a.location), "code")}, {"device_name", "d"}});
        return QJsonDocument::fromJson(ex.body).object().value("user").toObject().value("id").toInteger();
    };

    // Typing the address of a password account (in any case) signs nobody in.
    for (const QString &email : {QStringLiteral("victim@example.com"), QStringLiteral("VICTIM@Example.com")}) {
        const SignInPagesAnswer refused = continueAs("google", email);
        // Status 200 means the page was shown again, where a successful sign-in would give 303.
        QCOMPARE(refused.status, 200);
        QVERIFY(refused.location.isEmpty());
        QVERIFY(refused.body.contains("already exists"));
    }

    // An identity made on the page signs in to the same account again, through that provider only.
    const SignInPagesAnswer first = continueAs("apple", "new@example.com");
    QCOMPARE(first.status, 303);
    const qint64 made = userOf(first);
    QVERIFY(made > 0 && made != passwordAccount);
    // Only the case of the address differs, so the id must be the one made before, not that of a
    // second account.
    QCOMPARE(userOf(continueAs("apple", "New@example.com")), made);
    // The same address through the other provider is refused, because the identity was made under
    // apple.
    QCOMPARE(continueAs("google", "new@example.com").status, 200);

    // An identity the account linked signs in to it.
    {
        std::lock_guard guard(api.lock());
        standin::linkSocialIdentity(api, "google", "victim@example.com", passwordAccount);
    }
    // The address refused earlier now reaches the password account, so the link made the
    // difference and not the matching email.
    QCOMPARE(userOf(continueAs("google", "victim@example.com")), passwordAccount);
}

QTEST_GUILESS_MAIN(TestSignInPages)
#include "tst_signin_pages.moc"
