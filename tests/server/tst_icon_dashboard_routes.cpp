// The stand-in's icon generator and dashboard endpoints as the wire sees them: validation with
// per-field errors, credits spent and refunded, a generation pending and then completed with four
// PNG images served without a token, null for an unknown generation, and the empty dashboard of
// a fresh account.
#include "core/Api.h"
#include "routes/AscTeam.h"
#include "routes/Auth.h"
#include "routes/TrackedApps.h"
#include "support/TestSupport.h"

#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <mutex>

// Drives icon generation and the dashboard over HTTP, each test on a fresh server with one
// signed-in account. Tests steer the server behind its routes, through settings and direct SQL
// under the Api lock, and then read the effect back with GET requests. Settings that shape a
// generation are written before it is requested. The account a call acts as is whatever token the
// environment holds at that moment, which the connection test uses to switch users.
class TestIconDashboardRoutes : public QObject {
    Q_OBJECT
private slots:
    void validation_data();
    void validation();
    void generationLifecycle();
    void failureRefundsCredits();
    void unknownGenerationIsNotFound();
    void freshDashboardHasNoPortfolio();
    void dashboardFromTrackedApps();
    void dashboardFollowsTheAscConnection();
};

namespace {
// Keeps the raw bytes and content type beside the status, because the same helper fetches both
// JSON and PNG images.
struct IconDashboardAnswer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    // Wraps the body in brackets so that a bare top-level value can be read as well: null becomes
    // [null] and gives a JSON null. An empty or broken body gives undefined instead, for which
    // isNull() is false.
    QJsonValue json() const { return QJsonDocument::fromJson("[" + body + "]").array().at(0); }
};

// The server is declared first and so destroyed last, after the network manager that talks to it.
struct IconDashboardEnv {
    testsupport::LocalServer server;
    QByteArray token;
    QNetworkAccessManager nam;
    qint64 userId = 0;
    IconDashboardEnv()
    {
        auto &api = server.server().api();
        std::lock_guard guard(api.lock());
        userId = standin::createUser(api, {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
        token = api.issueToken(userId).toUtf8();
        // With no pending time a generation is due at once, so tests that read its outcome
        // straight away need no waiting. The lifecycle test overrides this.
        api.setSetting(QStringLiteral("icons.pending_ms"), QStringLiteral("0"));
    }
    // Holds the lock for the write alone, so a request can follow directly.
    void setting(const QString &key, const QString &value)
    {
        auto &api = server.server().api();
        std::lock_guard guard(api.lock());
        api.setSetting(key, value);
    }
    // Blocks for up to 10 seconds; with no reply by then the status is 0. With absolute set, the
    // path is used as a complete URL, as image links need; without the token no Authorization
    // header is sent, which serves public files and the 401 check.
    IconDashboardAnswer call(const QByteArray &method, const QString &path, const QJsonObject &body = {}, bool withToken = true,
                bool absolute = false)
    {
        QNetworkRequest req(QUrl(absolute ? path : server.siteAddress() + "/api/v1/" + path));
        if (withToken)
            req.setRawHeader("Authorization", "Bearer " + token);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // Only POST carries the body, and an empty one goes out as {}. Methods other than POST and
        // DELETE are sent as GET, so testing another verb needs a branch here.
        QNetworkReply *reply = method == "POST"     ? nam.post(req, QJsonDocument(body).toJson())
                               : method == "DELETE" ? nam.deleteResource(req)
                                                    : nam.get(req);
        QSignalSpy spy(reply, &QNetworkReply::finished);
        spy.wait(10000);
        IconDashboardAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                 reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()};
        reply->deleteLater();
        return a;
    }
    // A request that passes validation by default, so a test can concentrate on what happens to
    // the generation afterwards.
    IconDashboardAnswer generate(const QString &name = QStringLiteral("Focus Timer"), const QString &style = QStringLiteral("flat"))
    {
        return call("POST", "icon-generator",
                    {{"app_name", name}, {"description", QStringLiteral("A calm timer")}, {"style", style}});
    }
};
} // namespace

// Each row gives a request body, the starting credits and the fields that must carry an error. The
// fields are listed alphabetically, because the test sorts the keys it receives. A name made only
// of spaces counts as blank, and two bad fields must be reported together instead of stopping at
// the first.
void TestIconDashboardRoutes::validation_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("credits");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("blank name") << QJsonObject{{"app_name", "  "}, {"description", "x"}, {"style", "flat"}} << 40
                                << QStringList{"app_name"};
    QTest::newRow("blank description and unknown style")
        << QJsonObject{{"app_name", "A"}, {"description", ""}, {"style", "watercolor"}} << 40
        << QStringList{"description", "style"};
    // The fields are valid here, so the balance is the only reason to refuse: 3 credits do not
    // cover the 4 a generation costs.
    QTest::newRow("credits below 4") << QJsonObject{{"app_name", "A"}, {"description", "x"}, {"style", "3d"}} << 3
                                     << QStringList{"credits"};
}

void TestIconDashboardRoutes::validation()
{
    QFETCH(QJsonObject, body);
    QFETCH(int, credits);
    QFETCH(QStringList, fields);
    IconDashboardEnv env;
    {
        auto &api = env.server.server().api();
        std::lock_guard guard(api.lock());
        // Sets the balance before the account's first request, so the row's number is what the
        // route finds.
        api.db().exec(QStringLiteral("INSERT INTO icon_credits(user_id, credits) VALUES(?, ?)"), {env.userId, credits});
    }
    const IconDashboardAnswer a = env.call("POST", "icon-generator", body);
    QCOMPARE(a.status, 422);
    const QJsonObject errors = a.json().toObject().value("errors").toObject();
    QStringList keys = errors.keys();
    keys.sort();
    QCOMPARE(keys, fields);
    // A readable message must accompany the per-field errors.
    QVERIFY(!a.json().toObject().value("message").toString().isEmpty());
    // Nothing was spent.
    QCOMPARE(env.call("GET", "icon-generator").json().toObject().value("credits").toInt(), credits);
}

void TestIconDashboardRoutes::generationLifecycle()
{
    IconDashboardEnv env;
    // Ten minutes is far longer than the test runs, so the generation stays pending until the test
    // moves its due time.
    env.setting(QStringLiteral("icons.pending_ms"), QStringLiteral("600000"));
    const QJsonObject context = env.call("GET", "icon-generator").json().toObject();
    QCOMPARE(context.value("allowance").toInt(), 40);
    QCOMPARE(context.value("styles").toArray(), (QJsonArray{"flat", "3d", "gradient"}));
    QVERIFY(!context.value("resets_on").toString().isEmpty());
    const IconDashboardAnswer made = env.generate();
    QCOMPARE(made.status, 201);
    const QJsonObject g = made.json().toObject().value("generation").toObject();
    QCOMPARE(g.value("status").toString(), QStringLiteral("pending"));
    QCOMPARE(g.value("images").toArray().size(), 0);
    const QString path = "icon-generator/" + QString::number(g.value("id").toInteger());
    QCOMPARE(env.call("GET", path).json().toObject().value("generation").toObject().value("status").toString(),
             QStringLiteral("pending"));
    // Credits are taken when the generation is made, not when it completes: 40 - 4 = 36 while it
    // is still pending.
    QCOMPARE(env.call("GET", "icon-generator").json().toObject().value("credits").toInt(), 36);
    // Once its time has come the generation completes with four images.
    {
        auto &api = env.server.server().api();
        std::lock_guard guard(api.lock());
        // Moves the stored due time into the past instead of waiting ten minutes. The server is
        // new and holds this one generation, so no WHERE clause is needed.
        api.db().exec(QStringLiteral("UPDATE icon_generations SET ready_at_ms = 0"));
    }
    const QJsonObject done = env.call("GET", path).json().toObject().value("generation").toObject();
    QCOMPARE(done.value("status").toString(), QStringLiteral("completed"));
    const QJsonArray images = done.value("images").toArray();
    QCOMPARE(images.size(), 4);
    // The listed image is already a complete URL, so it is fetched as it stands, and without a
    // token.
    const IconDashboardAnswer png = env.call("GET", images.at(0).toString(), {}, false, true);
    QCOMPARE(png.status, 200);
    QCOMPARE(png.contentType, QByteArray("image/png"));
    QVERIFY(png.body.startsWith("\x89PNG\r\n\x1a\n"));
    QImage decoded;
    // The check above looks at the first bytes only; decoding shows that the rest is a usable
    // image, 96 pixels wide.
    QVERIFY(decoded.loadFromData(png.body, "PNG"));
    QCOMPARE(decoded.width(), 96);
    // No generation 999 was made here. Even without a token the answer is 404, not 401.
    QCOMPARE(env.call("GET", env.server.siteAddress() + "/generated-icons/999-1.png", {}, false, true).status, 404);
}

void TestIconDashboardRoutes::failureRefundsCredits()
{
    IconDashboardEnv env;
    // The outcome is chosen before the generation is requested, and the next read of that
    // generation already reports the failure.
    env.setting(QStringLiteral("icons.outcome"), QStringLiteral("failed"));
    const QJsonObject g = env.generate().json().toObject().value("generation").toObject();
    const QJsonObject after =
        env.call("GET", "icon-generator/" + QString::number(g.value("id").toInteger())).json().toObject().value("generation").toObject();
    QCOMPARE(after.value("status").toString(), QStringLiteral("failed"));
    QVERIFY(after.value("error").isString());
    const QJsonObject context = env.call("GET", "icon-generator").json().toObject();
    // The balance is whole again: 40 - 4 + 4 = 40. The failed attempt still stays in the history
    // as one entry.
    QCOMPARE(context.value("credits").toInt(), 40);
    QCOMPARE(context.value("history").toArray().size(), 1);
}

void TestIconDashboardRoutes::unknownGenerationIsNotFound()
{
    IconDashboardEnv env;
    // An id no generation of the account has is not found, whoever's it may be; the client
    // treats that as a poll without progress, as it does a JSON null.
    const IconDashboardAnswer a = env.call("GET", "icon-generator/4242");
    QCOMPARE(a.status, 404);
    env.setting(QStringLiteral("icons.outcome"), QStringLiteral("null"));
    const QJsonObject g = env.generate().json().toObject().value("generation").toObject();
    // The id is that of a generation just made, yet the body is a bare JSON null. The bracket
    // wrapping in json() lets this be told from an empty body, which would fail here.
    QVERIFY(env.call("GET", "icon-generator/" + QString::number(g.value("id").toInteger())).json().isNull());
}

void TestIconDashboardRoutes::freshDashboardHasNoPortfolio()
{
    IconDashboardEnv env;
    const IconDashboardAnswer a = env.call("GET", "dashboard");
    QCOMPARE(a.status, 200);
    const QJsonObject d = a.json().toObject();
    QCOMPARE(d.value("apps").toArray().size(), 0);
    // The portfolio must be present as an explicit null: a missing key would be undefined and fail
    // isNull().
    QVERIFY(d.value("portfolio").isNull());
    QCOMPARE(d.value("default_country").toString(), QStringLiteral("us"));
    QVERIFY(!d.value("storefronts").toArray().isEmpty());
    QCOMPARE(d.value("asc_connected").toBool(), false);
    QCOMPARE(env.call("GET", "dashboard", {}, false).status, 401);
}

void TestIconDashboardRoutes::dashboardFromTrackedApps()
{
    IconDashboardEnv env;
    {
        auto &api = env.server.server().api();
        std::lock_guard guard(api.lock());
        standin::ensureTrackedAppsSchema(api);
        // One timestamp serves all the rows, so both apps and their keywords share the same
        // creation time.
        const QString now = standin::isoNow(api);
        api.db().exec(QStringLiteral("INSERT INTO tracked_apps(user_id, platform, store_id, name, country, owned, created_at)"
                                     " VALUES(?, 'ios', '1', 'Empty App', 'us', 0, ?)"),
                      {env.userId, now});
        api.db().exec(QStringLiteral("INSERT INTO tracked_apps(user_id, platform, store_id, name, country, owned, created_at)"
                                     " VALUES(?, 'android', 'com.pomelo.pomelotimer10', 'Pomelo Timer', 'gb', 0, ?)"),
                      {env.userId, now});
        // Must be read before the keyword inserts below, which would change the last inserted id.
        // The keywords then hang on the second app alone.
        const qint64 second = api.db().lastInsertId();
        for (int i = 0; i < 40; ++i)
            api.db().exec(QStringLiteral("INSERT INTO tracked_keywords(app_id, term, country, created_at) VALUES(?, ?, 'gb', ?)"),
                          {second, QStringLiteral("focus timer %1").arg(i), now});  // terms its listing is about
    }
    QJsonObject d = env.call("GET", "dashboard").json().toObject();
    const QJsonArray apps = d.value("apps").toArray();
    // The checks below rely on the order of insertion: index 0 is the App Store app without
    // keywords, index 1 the Google Play app with 40.
    QCOMPARE(apps.size(), 2);
    QVERIFY(apps.at(0).toObject().value("last_checked_at").isNull());  // no keywords: never checked
    QVERIFY(apps.at(1).toObject().value("last_checked_at").isString());
    QVERIFY(apps.at(1).toObject().value("visibility_series").isArray());
    QVERIFY(!apps.at(1).toObject().contains("impressions"));  // not an owned app
    // Makes sure the loop proves something: with no moves, or only newly ranked keywords, the
    // comparison inside would hold without a delta ever being seen.
    bool anyWithDelta = false;
    for (const QJsonValue &m : apps.at(1).toObject().value("moves").toArray()) {
        const QJsonObject move = m.toObject();
        // A keyword that entered the ranking at the last check has no earlier position.
        QCOMPARE(move.contains("delta"), move.contains("from"));
        anyWithDelta = anyWithDelta || move.contains("delta");
    }
    QVERIFY(anyWithDelta);
    QJsonObject portfolio = d.value("portfolio").toObject();
    // Two apps, 40 keywords that all belong to the second one, and two storefronts, us and gb.
    QCOMPARE(portfolio.value("apps").toInt(), 2);
    QCOMPARE(portfolio.value("keywords").toInt(), 40);
    QCOMPARE(portfolio.value("storefronts").toInt(), 2);
    QCOMPARE(portfolio.value("series").toArray().size(), 0);  // nothing imported yet: no reach
    QVERIFY(!portfolio.contains("series_from"));
    // Once an owned App Store app is imported the reach series appears: each day what the app's
    // page shows that day (a Google Play app has no App Store figures).
    qint64 ownedId = 0;
    {
        auto &api = env.server.server().api();
        std::lock_guard guard(api.lock());
        api.db().exec(QStringLiteral("UPDATE tracked_apps SET owned = 1 WHERE name IN ('Empty App', 'Mindful Radio')"));
        // The first app's id was not kept when it was inserted, so it is looked up by name for the
        // app page request below.
        ownedId = api.db().one(QStringLiteral("SELECT id FROM tracked_apps WHERE name = 'Empty App'"))->value("id").toLongLong();
    }
    d = env.call("GET", "dashboard").json().toObject();
    portfolio = d.value("portfolio").toObject();
    const QJsonArray series = portfolio.value("series").toArray();
    QVERIFY(series.size() > 90);
    // The series names its own start, which must be the date of its first point.
    QCOMPARE(portfolio.value("series_from").toString(), series.at(0).toObject().value("date").toString());
    // Only the beginning is compared, so the value may carry a time after the date.
    QVERIFY(portfolio.value("analytics_through").toString().startsWith(series.last().toObject().value("date").toString()));
    // Indexes the app page's days by date, so the two series are matched by day and need not start
    // on the same one.
    QHash<QString, QJsonObject> pageDays;
    for (const QJsonValue &p : env.call("GET", QStringLiteral("apps/%1").arg(ownedId)).json().toObject().value("app_store").toObject().value("series").toArray())
        pageDays.insert(p.toObject().value("date").toString(), p.toObject());
    // Looking up an unknown date gives an empty object, so this first proves that the last day
    // really exists on the page.
    QCOMPARE(pageDays.value(series.last().toObject().value("date").toString()).value("date"), series.last().toObject().value("date"));
    for (const QJsonValue &p : series) {
        const QJsonObject point = p.toObject();
        const QJsonObject page = pageDays.value(point.value("date").toString());
        // A missing figure becomes -1, so it can match only another missing one and never passes
        // for a real zero. The page calls the third figure product_page_views, the dashboard
        // page_views.
        QCOMPARE(point.value("impressions").toInteger(-1), page.value("impressions").toInteger(-1));
        QCOMPARE(point.value("downloads").toInteger(-1), page.value("downloads").toInteger(-1));
        QCOMPARE(point.value("page_views").toInteger(-1), page.value("product_page_views").toInteger(-1));
    }
    // Now that it is owned, the App Store app carries impressions; the Google Play app still has
    // none.
    QVERIFY(d.value("apps").toArray().at(0).toObject().contains("impressions"));
    QVERIFY(!d.value("apps").toArray().at(1).toObject().contains("impressions"));
}

void TestIconDashboardRoutes::dashboardFollowsTheAscConnection()
{
    IconDashboardEnv env;
    // Captures the environment by reference, so each call uses the token of that moment. It
    // returns the raw value, so a missing key would not pass for false.
    const auto connected = [&] { return env.call("GET", "dashboard").json().toObject().value("asc_connected"); };
    QCOMPARE(connected(), QJsonValue(false));
    QString issuer;
    std::pair<QString, QString> key;
    {
        auto &api = env.server.server().api();
        std::lock_guard guard(api.lock());
        issuer = standin::ascIssuerId(api);
        // The pair holds the key id first and the private key second, as the requests below use
        // them.
        key = standin::ascMakeKey(api, QStringLiteral("finance"));
    }
    // A refused key connects nothing.
    QCOMPARE(env.call("POST", "settings/integrations", {{"issuer_id", issuer}, {"key_id", key.first}, {"private_key", "x"}}).status, 422);
    QCOMPARE(connected(), QJsonValue(false));
    // The issuer and key id are those of the refused request; only the private key differs, so it
    // decides the result.
    QCOMPARE(env.call("POST", "settings/integrations", {{"issuer_id", issuer}, {"key_id", key.first}, {"private_key", key.second}}).status,
             200);
    QCOMPARE(connected(), QJsonValue(true));
    // Another account's connection is not this one's.
    {
        auto &api = env.server.server().api();
        std::lock_guard guard(api.lock());
        const qint64 other = standin::createUser(api, {QStringLiteral("Bo"), QStringLiteral("bo@example.test"), QStringLiteral("secret-pass-2")});
        // Replacing the token makes the following calls act as the second user, while userId still
        // names the first.
        env.token = api.issueToken(other).toUtf8();
    }
    QCOMPARE(connected(), QJsonValue(false));
    {
        auto &api = env.server.server().api();
        std::lock_guard guard(api.lock());
        // Returns to the first account before the DELETE, which acts on the account of the token;
        // sent as the other user it would not touch this connection.
        env.token = api.issueToken(env.userId).toUtf8();
    }
    env.call("DELETE", "settings/integrations");
    // This answer is again the first account's, which was connected when last asked.
    QCOMPARE(connected(), QJsonValue(false));
}

// A core application is enough: the network calls need its event loop, and QImage decodes without
// a GUI.
QTEST_GUILESS_MAIN(TestIconDashboardRoutes)
#include "tst_icon_dashboard_routes.moc"
