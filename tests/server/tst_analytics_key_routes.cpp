// The analytics app key is the publishable key of the app's feedback inbox: both share one id.
// Across accounts an analytics app never shows, follows or rotates another account's key or
// conversations, whatever order the two accounts set things up in; and the page of apps that
// could get analytics is bounded.
#include "core/Api.h"
#include "routes/Auth.h"
#include "routes/FeedbackInbox.h"
#include "routes/TrackedApps.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

struct AnalyticsKeyAnswer {
    int status = 0;
    QJsonObject body;
    QByteArray raw;
};

struct AnalyticsKeyClient {
    testsupport::LocalServer &server;
    QByteArray token;
    qint64 userId = 0;

    AnalyticsKeyAnswer call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(server.siteAddress() + QStringLiteral("/api/v1/") + path)};
        req.setRawHeader("Authorization", "Bearer " + token);
        req.setRawHeader("Accept", "application/json");
        QNetworkReply *reply = nullptr;
        if (!body.isEmpty()) {
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            reply = nam.sendCustomRequest(req, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
        } else {
            reply = nam.sendCustomRequest(req, method);
        }
        QSignalSpy spy(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            spy.wait(20000);
        AnalyticsKeyAnswer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.raw = reply->readAll();
        a.body = QJsonDocument::fromJson(a.raw).object();
        reply->deleteLater();
        return a;
    }

    qint64 trackApp(const QString &name)
    {
        standin::Api &api = server.server().api();
        std::lock_guard guard(api.lock());
        standin::ensureTrackedAppsSchema(api);
        api.db().exec(QStringLiteral("INSERT INTO tracked_apps(user_id, name, platform, store_id, country) VALUES(?, ?, 'ios', ?, 'us')"),
                      {userId, name, QString::number(qHash(name) % 1000000 + 6400000000)});
        return api.db().lastInsertId();
    }
    qint64 enableAnalytics(qint64 trackedApp)
    {
        const AnalyticsKeyAnswer a = call("POST", QStringLiteral("analytics/enable"), {{"tracked_app_id", trackedApp}});
        return a.status == 200 ? a.body.value("inbox_id").toInteger() : -1;
    }
    QJsonObject enableFeedback(qint64 trackedApp)
    {
        return call("POST", QStringLiteral("inbox/inboxes"), {{"tracked_app_id", trackedApp}}).body.value("inbox").toObject();
    }
    // The app's users write to its inbox (a new inbox has heard from no one): its conversations
    // now, as the inbox's setup counts them.
    qint64 usersWrite(qint64 inbox, const QString &appName)
    {
        {
            standin::Api &api = server.server().api();
            std::lock_guard guard(api.lock());
            standin::NewFeedbackInbox written;
            written.appName = appName;
            written.conversations = 12;
            standin::seedFeedbackConversations(api, inbox, written);
        }
        for (const QJsonValue &i : call("GET", QStringLiteral("inbox/setup")).body.value("inboxes").toArray())
            if (i.toObject().value("id").toInteger() == inbox)
                return i.toObject().value("thread_count").toInteger();
        return 0;
    }
    QJsonObject setupOf(qint64 analyticsId) { return call("GET", QStringLiteral("analytics/%1/setup").arg(analyticsId)).body.value("setup").toObject(); }
    // The publishable keys of every feedback inbox of the account, by inbox id.
    QHash<qint64, QString> feedbackKeys()
    {
        QHash<qint64, QString> keys;
        for (const QJsonValue &i : call("GET", QStringLiteral("inbox/setup")).body.value("inboxes").toArray())
            keys.insert(i.toObject().value("id").toInteger(), i.toObject().value("public_key").toString());
        return keys;
    }
};

AnalyticsKeyClient analyticsKeyAccount(testsupport::LocalServer &server, const QString &email)
{
    standin::Api &api = server.server().api();
    std::lock_guard guard(api.lock());
    standin::NewUser account;
    account.name = QStringLiteral("Owner");
    account.email = email;
    account.password = QStringLiteral("secret-pass-1");
    const qint64 user = standin::createUser(api, account);
    return AnalyticsKeyClient{server, api.issueToken(user).toUtf8(), user};
}

} // namespace

class TestAnalyticsKeyRoutes : public QObject {
    Q_OBJECT
private slots:
    void anAppShowsOnlyItsOwnAccountsKey();
    void theTrackedAppLinksBothWays();
    void anIdHeldByAnotherAccountsInboxShowsNoKey();
    void appsPageOffsetIsBounded_data();
    void appsPageOffsetIsBounded();
};

void TestAnalyticsKeyRoutes::anAppShowsOnlyItsOwnAccountsKey()
{
    testsupport::LocalServer server;
    AnalyticsKeyClient a = analyticsKeyAccount(server, QStringLiteral("a@example.test"));
    AnalyticsKeyClient b = analyticsKeyAccount(server, QStringLiteral("b@example.test"));
    // A's first analytics app, its setup opened; then B's feedback inbox (with its conversations),
    // then more analytics apps of A: the order in which ids used to meet.
    const qint64 first = a.enableAnalytics(a.trackApp(QStringLiteral("Atlas")));
    QVERIFY(first > 0);
    QVERIFY(!a.setupOf(first).value("app_key").toString().isEmpty());
    const QJsonObject bInbox = b.enableFeedback(b.trackApp(QStringLiteral("Beacon")));
    QCOMPARE(bInbox.value("thread_count").toInteger(), 0);
    QVERIFY(b.usersWrite(bInbox.value("id").toInteger(), QStringLiteral("Beacon")) > 0);
    QList<qint64> mine{first};
    for (const QString &name : {QStringLiteral("Atlas 2"), QStringLiteral("Atlas 3"), QStringLiteral("Atlas 4")})
        mine << a.enableAnalytics(a.trackApp(name));

    const QHash<qint64, QString> bKeys = b.feedbackKeys();
    QCOMPARE(bKeys.size(), 1);
    for (const qint64 id : mine) {
        QVERIFY(!bKeys.contains(id));
        const QJsonObject setup = a.setupOf(id);
        const QString key = setup.value("app_key").toString();
        QVERIFY2(key.startsWith(QLatin1String("pk_live_")), qPrintable(QString::number(id)));
        QVERIFY2(!bKeys.values().contains(key), qPrintable(QString::number(id)));
        QCOMPARE(setup.value("feedback_threads").toInteger(), 0);
        // Rotating the app key goes through the feedback inbox of the same id: A's own.
        const AnalyticsKeyAnswer rotated = a.call("POST", QStringLiteral("inbox/inboxes/%1/rotate-key").arg(id));
        QCOMPARE(rotated.status, 200);
        QCOMPARE(a.setupOf(id).value("app_key").toString(), rotated.body.value("inbox").toObject().value("public_key").toString());
    }
    QCOMPARE(b.feedbackKeys(), bKeys);  // none of A's rotations reached B's inbox
    // A's feedback setup lists A's inboxes only; B's inbox is not A's to rotate.
    for (const qint64 id : a.feedbackKeys().keys())
        QVERIFY(!bKeys.contains(id));
    QCOMPARE(a.call("POST", QStringLiteral("inbox/inboxes/%1/rotate-key").arg(bKeys.begin().key())).status, 404);
}

void TestAnalyticsKeyRoutes::theTrackedAppLinksBothWays()
{
    testsupport::LocalServer server;
    AnalyticsKeyClient a = analyticsKeyAccount(server, QStringLiteral("a@example.test"));
    // Feedback first, then analytics: the analytics app takes the inbox's id and key.
    const qint64 feedbackFirst = a.trackApp(QStringLiteral("Compass"));
    const QJsonObject inbox = a.enableFeedback(feedbackFirst);
    const qint64 analyticsId = a.enableAnalytics(feedbackFirst);
    QCOMPARE(analyticsId, inbox.value("id").toInteger());
    const QJsonObject setup = a.setupOf(analyticsId);
    QCOMPARE(setup.value("app_key").toString(), inbox.value("public_key").toString());
    QCOMPARE(setup.value("feedback_threads").toInteger(), inbox.value("thread_count").toInteger());
    // Analytics first, then feedback: the inbox takes the analytics app's id and key.
    const qint64 analyticsFirst = a.trackApp(QStringLiteral("Drift"));
    const qint64 id = a.enableAnalytics(analyticsFirst);
    const QString key = a.setupOf(id).value("app_key").toString();
    const AnalyticsKeyAnswer enabled = a.call("POST", QStringLiteral("inbox/inboxes"), {{"tracked_app_id", analyticsFirst}});
    QVERIFY(enabled.status == 200 || enabled.status == 201);
    QCOMPARE(enabled.body.value("inbox").toObject().value("id").toInteger(), id);
    QCOMPARE(enabled.body.value("inbox").toObject().value("public_key").toString(), key);
    // Analytics on, its setup never opened, then feedback: the new inbox takes the app's id too.
    const qint64 unopened = a.trackApp(QStringLiteral("Ember"));
    const qint64 emberId = a.enableAnalytics(unopened);
    const QJsonObject emberInbox = a.enableFeedback(unopened);
    QCOMPARE(emberInbox.value("id").toInteger(), emberId);
    QCOMPARE(a.setupOf(emberId).value("app_key").toString(), emberInbox.value("public_key").toString());
    // The conversations its users then send are the analytics app's feedback too.
    const qint64 written = a.usersWrite(emberId, QStringLiteral("Ember"));
    QVERIFY(written > 0);
    QCOMPARE(a.setupOf(emberId).value("feedback_threads").toInteger(), written);
}

void TestAnalyticsKeyRoutes::anIdHeldByAnotherAccountsInboxShowsNoKey()
{
    testsupport::LocalServer server;
    AnalyticsKeyClient a = analyticsKeyAccount(server, QStringLiteral("a@example.test"));
    AnalyticsKeyClient b = analyticsKeyAccount(server, QStringLiteral("b@example.test"));
    const QJsonObject bInbox = b.enableFeedback(b.trackApp(QStringLiteral("Beacon")));
    const qint64 bId = bInbox.value("id").toInteger();
    const QString bKey = bInbox.value("public_key").toString();
    // A data folder of an earlier version: an analytics app of A holding the id of B's inbox.
    const qint64 app = a.trackApp(QStringLiteral("Atlas"));
    {
        standin::Api &api = server.server().api();
        std::lock_guard guard(api.lock());
        api.db().exec(QStringLiteral("INSERT INTO analytics_inboxes(id, user_id, tracked_app_id, enabled_at) VALUES(?, ?, ?, '')"),
                      {bId, a.userId, app});
    }
    const AnalyticsKeyAnswer setup = a.call("GET", QStringLiteral("analytics/%1/setup").arg(bId));
    QCOMPARE(setup.status, 409);
    QVERIFY(!setup.raw.contains(bKey.toUtf8()));
    const AnalyticsKeyAnswer connected = a.call("POST", QStringLiteral("analytics/%1/revenue/revenuecat").arg(bId));
    QCOMPARE(connected.status, 409);
    QVERIFY(!connected.raw.contains(bKey.toUtf8()));
    const AnalyticsKeyAnswer patched = a.call("PATCH", QStringLiteral("analytics/%1/settings").arg(bId), {{"events_accepting", false}});
    QCOMPARE(patched.status, 409);
    QVERIFY(!patched.raw.contains(bKey.toUtf8()));
    QCOMPARE(b.feedbackKeys().value(bId), bKey);
    {
        standin::Api &api = server.server().api();
        std::lock_guard guard(api.lock());
        QCOMPARE(api.db().one(QStringLiteral("SELECT user_id FROM fb_inboxes WHERE id = ?"), {bId})->value(QStringLiteral("user_id")).toLongLong(),
                 b.userId);
    }
}

void TestAnalyticsKeyRoutes::appsPageOffsetIsBounded_data()
{
    QTest::addColumn<QString>("offset");
    QTest::addColumn<int>("status");
    QTest::newRow("start") << "0" << 200;
    QTest::newRow("the last bound") << "100000" << 200;
    QTest::newRow("largest int") << "2147483647" << 422;
    QTest::newRow("past the bound") << "100001" << 422;
    QTest::newRow("negative") << "-1" << 422;
    QTest::newRow("past int") << "99999999999" << 422;
    QTest::newRow("not a number") << "ten" << 422;
}

void TestAnalyticsKeyRoutes::appsPageOffsetIsBounded()
{
    QFETCH(QString, offset);
    QFETCH(int, status);
    testsupport::LocalServer server;
    AnalyticsKeyClient a = analyticsKeyAccount(server, QStringLiteral("a@example.test"));
    for (int i = 0; i < 3; ++i)
        a.trackApp(QStringLiteral("Candidate %1").arg(i));
    const AnalyticsKeyAnswer page = a.call("GET", QStringLiteral("analytics/apps?offset=") + offset);
    QCOMPARE(page.status, status);
    if (status == 422) {
        QVERIFY(page.body.value("errors").toObject().contains("offset"));
        return;
    }
    QCOMPARE(page.body.value("available_total").toInteger(), 3);
    QCOMPARE(page.body.value("available").toArray().size(), offset == QLatin1String("0") ? 3 : 0);
    QVERIFY(!page.body.contains("available_next_offset"));
}

QTEST_GUILESS_MAIN(TestAnalyticsKeyRoutes)
#include "tst_analytics_key_routes.moc"
