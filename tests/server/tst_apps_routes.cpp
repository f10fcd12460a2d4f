// The stand-in server's tracked apps: the index with search results, tracking and its 422, the
// import of own apps, keywords split on commas and new lines, competitors, the whole app page
// (stable within a day, ranks moving between days) and 404 for another account's app.
#include "core/Api.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "routes/Integrations.h"
#include "routes/TrackedApps.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

struct AppsRoutesAnswer {
    int status = 0;
    QJsonObject json;
};

struct Client {
    testsupport::LocalServer server;
    QString token;
    QString otherToken;
    qint64 user = 0;

    Client()
    {
        std::lock_guard guard(server.server().api().lock());
        auto &api = server.server().api();
        user = standin::createUser(api, {.name = "A", .email = "a@example.com", .password = "secret-pass-1"});
        token = api.issueToken(user);
        otherToken = api.issueToken(standin::createUser(api, {.name = "B", .email = "b@example.com", .password = "secret-pass-2"}));
    }

    // The account connects its App Store Connect team with a read-only key, as Settings does.
    void connectAppStoreConnect()
    {
        std::lock_guard guard(server.server().api().lock());
        standin::connectAscTeamKey(server.server().api(), user, QStringLiteral("Team"));
    }

    AppsRoutesAnswer send(const QByteArray &method, const QString &path, const QJsonObject &body = {}, bool other = false)
    {
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(server.siteAddress() + QStringLiteral("/api/v1/") + path)};
        req.setRawHeader("Accept", "application/json");
        req.setRawHeader("Authorization", "Bearer " + (other ? otherToken : token).toUtf8());
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = method == "GET" ? nam.get(req)
                                               : nam.sendCustomRequest(req, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
        QSignalSpy spy(reply, &QNetworkReply::finished);
        spy.wait(10000);
        AppsRoutesAnswer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.json = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return a;
    }

    // New keywords get their first rank check at once instead of after the pending time.
    void checkAtOnce()
    {
        std::lock_guard guard(server.server().api().lock());
        server.server().api().setSetting(QStringLiteral("appdetail.pending_ms"), QStringLiteral("0"));
    }

    qint64 track(const QJsonObject &body)
    {
        const AppsRoutesAnswer a = send("POST", QStringLiteral("apps"), body);
        return a.json.value(QStringLiteral("tracked_app")).toObject().value(QStringLiteral("id")).toInteger();
    }
};

} // namespace

class TestAppsRoutes : public QObject {
    Q_OBJECT
private slots:
    void indexAndSearch()
    {
        Client c;
        AppsRoutesAnswer a = c.send("GET", QStringLiteral("apps?country=us"));
        QCOMPARE(a.status, 200);
        for (const char *key : {"apps", "keyword_lists", "storefronts", "search_results"})
            QVERIFY2(a.json.value(QLatin1String(key)).isArray(), key);
        QCOMPARE(a.json.value(QStringLiteral("importable_count")).toInt(), 2);
        a = c.send("GET", QStringLiteral("apps?q=notes&country=de&platform=android"));
        const QJsonArray results = a.json.value(QStringLiteral("search_results")).toArray();
        QVERIFY(!results.isEmpty());
        QCOMPARE(results.first().toObject().value(QStringLiteral("platform")).toString(), QStringLiteral("android"));
    }

    void trackingNeedsAnApp()
    {
        Client c;
        QCOMPARE(c.send("POST", QStringLiteral("apps"), {{"country", "us"}}).status, 422);
        const qint64 id = c.track({{"itunes_id", 1500007919}, {"country", "us"}});
        QVERIFY(id > 0);
        QCOMPARE(c.track({{"itunes_id", 1500007919}, {"country", "us"}}), id);  // tracked once
        const AppsRoutesAnswer index = c.send("GET", QStringLiteral("apps"));
        const QJsonObject app = index.json.value(QStringLiteral("apps")).toArray().first().toObject();
        QCOMPARE(app.value(QStringLiteral("store_id")).toString(), QStringLiteral("1500007919"));
        QVERIFY(app.value(QStringLiteral("last_checked_at")).isNull());  // no keywords: never checked
        QVERIFY(app.contains(QStringLiteral("in_top10")) && app.contains(QStringLiteral("visibility_series")));
    }

    void importOwnedTracksOwnApps()
    {
        Client c;
        c.connectAppStoreConnect();
        const AppsRoutesAnswer a = c.send("POST", QStringLiteral("apps/import-owned"), {{"country", "us"}});
        QCOMPARE(a.status, 200);
        QCOMPARE(a.json.value(QStringLiteral("imported")).toInt(), 2);
        const AppsRoutesAnswer index = c.send("GET", QStringLiteral("apps?country=us"));
        QCOMPARE(index.json.value(QStringLiteral("importable_count")).toInt(), 0);
        QVERIFY(index.json.value(QStringLiteral("apps")).toArray().first().toObject().value(QStringLiteral("owned")).toBool());
    }

    void keywordsCompetitorsAndThePage()
    {
        Client c;
        c.checkAtOnce();
        const qint64 id = c.track({{"platform", "android"}, {"store_id", "com.example.notes"}, {"country", "us"}});
        AppsRoutesAnswer a = c.send("POST", QStringLiteral("apps/%1/keywords").arg(id), {{"keywords", "notes, todo\nplanner,notes"}, {"country", "us"}});
        QCOMPARE(a.status, 200);
        QVERIFY(a.json.value(QStringLiteral("message")).isString());
        a = c.send("POST", QStringLiteral("apps/%1/competitors").arg(id), {{"itunes_id", 1500015838}});
        QCOMPARE(a.status, 200);
        const AppsRoutesAnswer page = c.send("GET", QStringLiteral("apps/%1").arg(id));
        QCOMPARE(page.status, 200);
        QCOMPARE(page.json.value(QStringLiteral("keywords")).toArray().size(), 3);
        // Tracked now: its ranks start at its first check, the store's today.
        QCOMPARE(page.json.value(QStringLiteral("keywords")).toArray().first().toObject().value(QStringLiteral("history")).toArray().size(), 1);
        QCOMPARE(page.json.value(QStringLiteral("competitors")).toArray().size(), 1);
        QVERIFY(page.json.value(QStringLiteral("play_console")).isObject());
        QVERIFY(page.json.value(QStringLiteral("app_store")).isObject());
        QCOMPARE(c.send("GET", QStringLiteral("apps/%1").arg(id)).json, page.json);  // stable within a day
        QCOMPARE(c.send("GET", QStringLiteral("apps/%1").arg(id), {}, true).status, 404);
        QCOMPARE(c.send("GET", QStringLiteral("apps/999999")).status, 404);
        QCOMPARE(c.send("DELETE", QStringLiteral("apps/%1").arg(id), {}, true).status, 404);
        QCOMPARE(c.send("DELETE", QStringLiteral("apps/%1").arg(id)).status, 200);
        QCOMPARE(c.send("GET", QStringLiteral("apps/%1").arg(id)).status, 404);
    }

    void ownAppStorePageHas400Days()
    {
        Client c;
        c.connectAppStoreConnect();
        c.send("POST", QStringLiteral("apps/import-owned"), {{"country", "us"}});
        const qint64 id = c.send("GET", QStringLiteral("apps")).json.value(QStringLiteral("apps")).toArray().first().toObject()
                              .value(QStringLiteral("id")).toInteger();
        {
            // The short panel's series (without it the app id picks a variant).
            std::lock_guard guard(c.server.server().api().lock());
            standin::setPanelVariant(c.server.server().api(), id, standin::PanelVariant::basic);
        }
        const AppsRoutesAnswer page = c.send("GET", QStringLiteral("apps/%1?device=mac").arg(id));
        const QJsonObject panel = page.json.value(QStringLiteral("app_store")).toObject();
        QCOMPARE(panel.value(QStringLiteral("series")).toArray().size(), 400);
        QCOMPARE(panel.value(QStringLiteral("device")).toString(), QStringLiteral("mac"));
    }

    void ranksMoveFromDayToDay()
    {
        int changes = 0;
        const standin::Row app{{QStringLiteral("platform"), QStringLiteral("ios")}, {QStringLiteral("store_id"), QStringLiteral("1500007919")}};
        for (int k = 0; k < 20; ++k) {
            // Terms its listing is about (its field's words), as only those rank it.
            const QString term = QStringLiteral("habit tracker %1").arg(k + 1);
            const auto a = standin::rankOn(app, term, QStringLiteral("us"), QDate(2026, 12, 1));
            const auto b = standin::rankOn(app, term, QStringLiteral("us"), QDate(2026, 12, 2));
            QCOMPARE(standin::rankOn(app, term, QStringLiteral("us"), QDate(2026, 12, 1)), a);
            changes += a != b;
        }
        QVERIFY(changes > 0);
    }
};

QTEST_GUILESS_MAIN(TestAppsRoutes)
#include "tst_apps_routes.moc"
