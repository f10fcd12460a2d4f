// The stand-in server's accounts: password hashes, TOTP, recovery and social codes, tokens.
#include "core/Api.h"
#include "core/Db.h"
#include "core/StandInServer.h"
#include "routes/Auth.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

class TestAuthRoutes : public QObject {
    Q_OBJECT
private slots:
    void passwordsAreSaltedSlowHashes();
    void totpFollowsRfc6238_data();
    void totpFollowsRfc6238();
    void loginAsksForSecondFactorThenAcceptsTotpOnce();
    void recoveryCodeWorksOnce();
    void wrongPasswordAndUnknownAddressLookAlike();
    void registrationFieldErrors_data();
    void registrationFieldErrors();
    void registrationSignsIn();
    void socialCodeIsRedeemedOnce();
    void logoutRevokesTheToken();
    void demoAccountNeedsSettingOrRandomPassword();
};

namespace {

struct AuthAnswer {
    int status = 0;
    QJsonObject json;
};

AuthAnswer authSend(const QString &url, const QByteArray &method, const QJsonObject &body = {}, const QString &token = {})
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setRawHeader("Accept", "application/json");
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = nullptr;
    if (method == "GET") {
        reply = nam.get(req);
    } else {
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        reply = nam.sendCustomRequest(req, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    QSignalSpy spy(reply, &QNetworkReply::finished);
    spy.wait(10000);
    AuthAnswer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.json = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return a;
}

qint64 addUser(testsupport::LocalServer &server, standin::NewUser user)
{
    std::lock_guard guard(server.server().api().lock());
    return standin::createUser(server.server().api(), user);
}

QJsonObject loginBody(const QString &email, const QString &password)
{
    return {{"email", email}, {"password", password}, {"device_name", "Quenmoor - test"}};
}

} // namespace

void TestAuthRoutes::passwordsAreSaltedSlowHashes()
{
    testsupport::LocalServer server;
    const QString password = QStringLiteral("correct horse battery");
    addUser(server, {.name = "A", .email = "a@example.com", .password = password});
    addUser(server, {.name = "B", .email = "b@example.com", .password = password});

    const auto rows = server.server().db().query("SELECT * FROM users ORDER BY id");
    QCOMPARE(rows.size(), 2);
    for (const auto &row : rows) {
        for (auto it = row.begin(); it != row.end(); ++it)
            QVERIFY2(!it.value().toString().contains(password), qPrintable(it.key()));
        const QString hash = row.value("password_hash").toString();
        QVERIFY(hash.startsWith(QStringLiteral("pbkdf2_sha256$%1$").arg(testsupport::kTestPasswordHashIterations)));
        QVERIFY(standin::verifyPassword(password, hash));
        QVERIFY(!standin::verifyPassword(password + "x", hash));
    }
    // Same password, different salts.
    QVERIFY(rows[0].value("password_hash") != rows[1].value("password_hash"));
    QVERIFY(!standin::verifyPassword(password, QString()));
    QVERIFY(!standin::verifyPassword(password, "pbkdf2_sha256$x$00$00"));
    // A server left at its defaults (the shipped stand-in) hashes with the full count.
    const QString full = standin::hashPassword(password);
    QVERIFY(full.startsWith("pbkdf2_sha256$210000$"));
    QVERIFY(standin::verifyPassword(password, full));
}

void TestAuthRoutes::totpFollowsRfc6238_data()
{
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("code");
    // RFC 6238 appendix B (SHA-1), last six digits.
    QTest::newRow("59") << qint64(59) << "287082";
    QTest::newRow("1111111109") << qint64(1111111109) << "081804";
    QTest::newRow("1111111111") << qint64(1111111111) << "050471";
    QTest::newRow("1234567890") << qint64(1234567890) << "005924";
    QTest::newRow("2000000000") << qint64(2000000000) << "279037";
}

void TestAuthRoutes::totpFollowsRfc6238()
{
    QFETCH(qint64, time);
    QFETCH(QString, code);
    // Base32 of the ASCII secret "12345678901234567890".
    QCOMPARE(standin::totpCode("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", time), code);
}

void TestAuthRoutes::loginAsksForSecondFactorThenAcceptsTotpOnce()
{
    testsupport::LocalServer server;
    const QString secret = standin::newTotpSecret();
    addUser(server, {.name = "T", .email = "t@example.com", .password = "password1", .totpSecret = secret});
    const QString url = server.siteAddress() + "/api/v1/auth/login";

    AuthAnswer a = authSend(url, "POST", loginBody("t@example.com", "password1"));
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json, QJsonObject({{"two_factor_required", true}}));

    QJsonObject body = loginBody("t@example.com", "password1");
    body["code"] = "000000" == standin::totpCode(secret, QDateTime::currentSecsSinceEpoch()) ? "111111" : "000000";
    a = authSend(url, "POST", body);
    QCOMPARE(a.status, 422);
    QVERIFY(!a.json["errors"].toObject()["code"].toArray().isEmpty());

    body["code"] = standin::totpCode(secret, QDateTime::currentSecsSinceEpoch());
    a = authSend(url, "POST", body);
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json["token"].toString().size(), 64);
    QCOMPARE(a.json["user"].toObject()["email"].toString(), "t@example.com");

    // The same code again is a replay.
    a = authSend(url, "POST", body);
    QCOMPARE(a.status, 422);
}

void TestAuthRoutes::recoveryCodeWorksOnce()
{
    testsupport::LocalServer server;
    const QString code = standin::newRecoveryCode();
    QVERIFY(QRegularExpression("^[0-9a-f]{5}-[0-9a-f]{5}$").match(code).hasMatch());
    addUser(server, {.name = "R", .email = "r@example.com", .password = "password1",
                     .totpSecret = standin::newTotpSecret(), .recoveryCodes = {code}});
    QVERIFY(!server.server().db().one("SELECT * FROM recovery_codes WHERE code_hash = ?", {code}));

    QJsonObject body = loginBody("r@example.com", "password1");
    body["recovery_code"] = code;
    AuthAnswer a = authSend(server.siteAddress() + "/api/v1/auth/login", "POST", body);
    QCOMPARE(a.status, 200);
    QVERIFY(a.json.contains("token"));
    a = authSend(server.siteAddress() + "/api/v1/auth/login", "POST", body);
    QCOMPARE(a.status, 422);
    QVERIFY(!a.json["errors"].toObject()["recovery_code"].toArray().isEmpty());
}

void TestAuthRoutes::wrongPasswordAndUnknownAddressLookAlike()
{
    testsupport::LocalServer server;
    addUser(server, {.name = "W", .email = "w@example.com", .password = "password1"});
    addUser(server, {.name = "S", .email = "social@example.com"});  // no password of its own
    const QString url = server.siteAddress() + "/api/v1/auth/login";
    const AuthAnswer wrong = authSend(url, "POST", loginBody("w@example.com", "password2"));
    const AuthAnswer unknown = authSend(url, "POST", loginBody("nobody@example.com", "password1"));
    const AuthAnswer noPassword = authSend(url, "POST", loginBody("social@example.com", "password1"));
    QCOMPARE(wrong.status, 422);
    QCOMPARE(wrong.json, unknown.json);
    QCOMPARE(wrong.json, noPassword.json);
    QVERIFY(!wrong.json.contains("message"));
    QCOMPARE(authSend(url, "POST", loginBody("W@Example.com", "password1")).status, 200);

    // Nor does the answer time: an unknown address costs a full check at the server's own count,
    // on a server that hashes with another count than the one above (which has already checked
    // an unknown address).
    QTemporaryDir dir;
    standin::ServerOptions options;
    options.dataDir = dir.path();
    options.passwordHashIterations = testsupport::kTestPasswordHashIterations + 234;
    standin::StandInServer other(options);
    {
        std::lock_guard guard(other.api().lock());
        standin::createUser(other.api(), {.name = "F", .email = "f@example.com", .password = "password1"});
    }
    QVERIFY(other.start());
    const QString otherUrl = other.siteAddress() + "/api/v1/auth/login";
    const auto roundsOfLogin = [&](const QString &email) {
        const qint64 before = standin::passwordCheckRoundsForTesting();
        const int status = authSend(otherUrl, "POST", loginBody(email, "password2")).status;
        return std::pair(status, standin::passwordCheckRoundsForTesting() - before);
    };
    QCOMPARE(roundsOfLogin("f@example.com"), std::pair(422, qint64(options.passwordHashIterations)));
    QCOMPARE(roundsOfLogin("nobody@example.com"), std::pair(422, qint64(options.passwordHashIterations)));
}

void TestAuthRoutes::registrationFieldErrors_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QJsonObject>("errors");
    const QJsonObject ok{{"name", "New"}, {"email", "new@example.com"}, {"password", "password1"},
                         {"password_confirmation", "password1"}, {"device_name", "d"}, {"terms", "1"}};
    auto with = [&](const char *key, QJsonValue v) { QJsonObject o = ok; o[key] = v; return o; };
    auto one = [](const char *field, const char *msg) { return QJsonObject{{field, QJsonArray{msg}}}; };
    QTest::newRow("name missing") << with("name", "  ") << one("name", "The name field is required.");
    QTest::newRow("email missing") << with("email", "") << one("email", "The email field is required.");
    QTest::newRow("email format") << with("email", "new@") << one("email", "The email field must be a valid email address.");
    QTest::newRow("email taken") << with("email", "Taken@example.com") << one("email", "The email has already been taken.");
    QTest::newRow("password short")
        << [&] { QJsonObject o = with("password", "short"); o["password_confirmation"] = "short"; return o; }()
        << one("password", "The password field must be at least 8 characters.");
    QTest::newRow("confirmation") << with("password_confirmation", "password2")
                                  << one("password", "The password field confirmation does not match.");
    QTest::newRow("terms") << with("terms", QJsonValue()) << one("terms", "The terms field must be accepted.");
    QTest::newRow("control character in name") << with("name", "Ev\u0007e")
                                               << one("name", "The name field must not contain control characters.");
    QTest::newRow("bidi override in name") << with("name", "Eve\u202Egnp.exe")
                                           << one("name", "The name field must not contain control characters.");
    QTest::newRow("bidi isolate in email") << with("email", "eve\u2066@example.com")
                                           << one("email", "The email field must not contain control characters.");
    // Look-alike addresses: invisible format characters make a second account that reads exactly
    // like the first.
    QTest::newRow("zero-width space in email") << with("email", "taken\u200B@example.com")
                                               << one("email", "The email field must not contain invisible characters.");
    QTest::newRow("soft hyphen in email") << with("email", "tak\u00ADen@example.com")
                                          << one("email", "The email field must not contain invisible characters.");
    QTest::newRow("word joiner in email") << with("email", "new@exam\u2060ple.com")
                                          << one("email", "The email field must not contain invisible characters.");
    QTest::newRow("email taken, other case beyond ASCII")
        << with("email", "\u00DCNAL@example.com") << one("email", "The email has already been taken.");
    QTest::newRow("email taken, full-width letters")
        << with("email", "\uFF34aken@example.com") << one("email", "The email has already been taken.");
}

void TestAuthRoutes::registrationFieldErrors()
{
    QFETCH(QJsonObject, body);
    QFETCH(QJsonObject, errors);
    testsupport::LocalServer server;
    addUser(server, {.name = "T", .email = "taken@example.com", .password = "password1"});
    addUser(server, {.name = "U", .email = "\u00FCnal@example.com"});
    const AuthAnswer a = authSend(server.siteAddress() + "/api/v1/auth/register", "POST", body);
    QCOMPARE(a.status, 422);
    QCOMPARE(a.json["errors"].toObject(), errors);
    QCOMPARE(a.json["message"].toString(), errors.begin().value().toArray().first().toString());
    QCOMPARE(server.server().db().query("SELECT id FROM users").size(), 2);
}

void TestAuthRoutes::registrationSignsIn()
{
    testsupport::LocalServer server;
    const QJsonObject body{{"name", "New"}, {"email", "new@example.com"}, {"password", "password1"},
                           {"password_confirmation", "password1"}, {"device_name", "d"}, {"terms", "1"},
                           {"referral_code", "FRIEND"}, {"marketing", "1"}};
    const AuthAnswer a = authSend(server.siteAddress() + "/api/v1/auth/register", "POST", body);
    QCOMPARE(a.status, 200);
    const QJsonObject user = a.json["user"].toObject();
    QCOMPARE(user["name"].toString(), "New");
    QCOMPARE(user["has_password"].toBool(), true);
    QCOMPARE(user["onboarded"].toBool(), false);
    for (const char *key : {"id", "name", "email", "is_admin", "onboarded", "email_verified"})
        QVERIFY2(user.contains(key), key);
    const AuthAnswer me = authSend(server.siteAddress() + "/api/v1/user", "GET", {}, a.json["token"].toString());
    QCOMPARE(me.status, 200);
    QCOMPARE(me.json["user"].toObject(), user);

    // Names keep the joiners that scripts and emoji are written with.
    QJsonObject joined = body;
    joined["email"] = "joined@example.com";
    joined["name"] = QStringLiteral("Ana \U0001F469\u200D\U0001F4BB \u0915\u094D\u200D\u0937");
    const AuthAnswer j = authSend(server.siteAddress() + "/api/v1/auth/register", "POST", joined);
    QCOMPARE(j.status, 200);
    QCOMPARE(j.json["user"].toObject()["name"].toString(), joined["name"].toString());
}

void TestAuthRoutes::socialCodeIsRedeemedOnce()
{
    testsupport::LocalServer server;
    const qint64 id = addUser(server, {.name = "S", .email = "s@example.com"});
    QString code;
    {
        std::lock_guard guard(server.server().api().lock());
        code = standin::mintSocialCode(server.server().api(), id);
    }
    const QString url = server.siteAddress() + "/api/v1/auth/social/exchange";
    AuthAnswer a = authSend(url, "POST", {{"code", code}, {"device_name", "d"}});
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json["user"].toObject()["id"].toInteger(), id);
    QCOMPARE(a.json["user"].toObject()["has_password"].toBool(), false);
    a = authSend(url, "POST", {{"code", code}, {"device_name", "d"}});
    QCOMPARE(a.status, 422);
    QVERIFY(!a.json["errors"].toObject()["code"].toArray().isEmpty());
    a = authSend(url, "POST", {{"code", "made-up"}, {"device_name", "d"}});
    QCOMPARE(a.status, 422);

    const AuthAnswer providers = authSend(server.siteAddress() + "/api/v1/auth/providers", "GET");
    QCOMPARE(providers.json["providers"].toArray(), QJsonArray({"google", "apple"}));
}

void TestAuthRoutes::logoutRevokesTheToken()
{
    testsupport::LocalServer server;
    addUser(server, {.name = "L", .email = "l@example.com", .password = "password1"});
    const QString base = server.siteAddress() + "/api/v1/";
    const QString t1 = authSend(base + "auth/login", "POST", loginBody("l@example.com", "password1")).json["token"].toString();
    const QString t2 = authSend(base + "auth/login", "POST", loginBody("l@example.com", "password1")).json["token"].toString();
    QVERIFY(!t1.isEmpty() && t1 != t2);
    // Only hashes of tokens are stored.
    QVERIFY(!server.server().db().one("SELECT * FROM tokens WHERE token_hash = ?", {t1}));

    QCOMPARE(authSend(base + "user", "GET", {}, t1).status, 200);
    QCOMPARE(authSend(base + "auth/logout", "POST", {}, t1).status, 204);
    QCOMPARE(authSend(base + "user", "GET", {}, t1).status, 401);
    QCOMPARE(authSend(base + "auth/logout", "POST", {}, t1).status, 401);
    // The other device's token still works.
    QCOMPARE(authSend(base + "user", "GET", {}, t2).status, 200);
}

void TestAuthRoutes::demoAccountNeedsSettingOrRandomPassword()
{
    testsupport::LocalServer server;
    standin::Api &api = server.server().api();
    std::lock_guard guard(api.lock());
    // Without a setting: a random password, printed once.
    const QString first = standin::ensureDemoAccount(api);
    QVERIFY(first.contains("password"));
    const QString shown = first.section(": ", -1);
    QVERIFY(shown.size() >= 12);
    QVERIFY(standin::verifyPassword(shown, api.db().one("SELECT password_hash FROM users WHERE email = ?",
                                                        {standin::demoEmail})->value("password_hash").toString()));
    QCOMPARE(standin::ensureDemoAccount(api), QString());
    // With the setting: that password, never echoed.
    api.setSetting("demo_password", "from-the-setting");
    const QString second = standin::ensureDemoAccount(api);
    QVERIFY(!second.isEmpty() && !second.contains("from-the-setting"));
    QVERIFY(standin::verifyPassword("from-the-setting", api.db().one("SELECT password_hash FROM users WHERE email = ?",
                                                                   {standin::demoEmail})->value("password_hash").toString()));
    QCOMPARE(standin::ensureDemoAccount(api), QString());
}

QTEST_GUILESS_MAIN(TestAuthRoutes)
#include "tst_auth.moc"
