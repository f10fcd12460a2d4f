// The stand-in server's tracked apps: the index with search results, tracking and its 422, the
// import of own apps (through the account's App Store Connect connection, each app once), keywords
// split on commas and new lines, competitors, the whole app page (stable within a day, ranks moving
// between days) and 404 for another account's app.
#include "core/Api.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "routes/Integrations.h"
#include "routes/TrackedApps.h"
#include "support/RouteWalk.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

// What one request came to. A reply without an HTTP status leaves status at 0, and a body that is
// not a JSON object leaves json empty, so a failed request shows up as a wrong value in the
// caller's check.
struct AppsRoutesAnswer {
    int status = 0;
    QJsonObject json;
};

// A running server with two accounts, made anew by each test that sends requests, so nothing
// tracked in one test is seen in another. The server is the first member and so outlives the
// tokens taken from it.
struct Client {
    testsupport::LocalServer server;
    QString token;
    // The second account's token; send uses it when other is true, to ask for an app that belongs
    // to the first account.
    QString otherToken;
    qint64 user = 0;

    Client()
    {
        // Calls made straight into the server's api hold its lock. The guard ends with its scope,
        // before any request is sent, as a handler needing the same lock could not answer while
        // the test holds it.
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

    // Sends one request and blocks until its answer is there, at most ten seconds. The path is
    // relative to /api/v1/ and carries its own query string. Nothing is asserted here: the status
    // goes back as it came, because several tests expect refusals.
    AppsRoutesAnswer send(const QByteArray &method, const QString &path, const QJsonObject &body = {}, bool other = false)
    {
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(server.siteAddress() + QStringLiteral("/api/v1/") + path)};
        req.setRawHeader("Accept", "application/json");
        req.setRawHeader("Authorization", "Bearer " + (other ? otherToken : token).toUtf8());
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // A GET goes out without its body argument. Every other method, DELETE included, carries
        // the body as compact JSON, which is {} when the caller gave none.
        QNetworkReply *reply = method == "GET" ? nam.get(req)
                                               : nam.sendCustomRequest(req, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
        // The finished signal comes through the event loop, which runs only inside wait, so a spy
        // made after the request was started still sees it. On a timeout the status read below is
        // 0.
        QSignalSpy spy(reply, &QNetworkReply::finished);
        spy.wait(10000);
        AppsRoutesAnswer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The body is read before returning because the reply is a child of the local manager and
        // is destroyed with it.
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

    // Tracks an app for the first account and gives its id. The status is not looked at, so a
    // newly tracked app and one tracked before both yield their id; an answer without tracked_app
    // falls through the empty objects to 0.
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
        // An empty array passes, while a missing key reads as undefined and fails. The key doubles
        // as the failure message, so the report names the one at fault.
        for (const char *key : {"apps", "keyword_lists", "storefronts", "search_results"})
            QVERIFY2(a.json.value(QLatin1String(key)).isArray(), key);
        // The own apps are counted as importable even though this account has not connected App
        // Store Connect.
        QCOMPARE(a.json.value(QStringLiteral("importable_count")).toInt(), 2);
        a = c.send("GET", QStringLiteral("apps?q=notes&country=de&platform=android"));
        const QJsonArray results = a.json.value(QStringLiteral("search_results")).toArray();
        // Checked before first() is called, which must not be used on an empty array.
        QVERIFY(!results.isEmpty());
        QCOMPARE(results.first().toObject().value(QStringLiteral("platform")).toString(), QStringLiteral("android"));
    }

    void trackingNeedsAnApp()
    {
        Client c;
        // A country alone names no app, so there is nothing to track.
        QCOMPARE(c.send("POST", QStringLiteral("apps"), {{"country", "us"}}).status, 422);
        const qint64 id = c.track({{"itunes_id", 1500007919}, {"country", "us"}});
        QVERIFY(id > 0);
        QCOMPARE(c.track({{"itunes_id", 1500007919}, {"country", "us"}}), id);  // tracked once
        const AppsRoutesAnswer index = c.send("GET", QStringLiteral("apps"));
        const QJsonObject app = index.json.value(QStringLiteral("apps")).toArray().first().toObject();
        // The id was sent as a number and comes back as text, the form that also fits Android
        // package names.
        QCOMPARE(app.value(QStringLiteral("store_id")).toString(), QStringLiteral("1500007919"));
        // isNull holds only for a key that is present with a JSON null; a missing key would be
        // undefined and fail.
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
        // Both own apps are tracked now, so of the 2 importable ones 2 - 2 = 0 are left.
        QCOMPARE(index.json.value(QStringLiteral("importable_count")).toInt(), 0);
        QVERIFY(index.json.value(QStringLiteral("apps")).toArray().first().toObject().value(QStringLiteral("owned")).toBool());
    }

    // The account's own apps come through its App Store Connect connection: without one nothing
    // is imported; with one each own app is tracked once, in its one store, under the name every
    // route gives its id, and an answer's count is what it added. After every step the apps list
    // names each store id as one app (its name is reverse lookup's for the id, never empty), the
    // account's count of tracked apps is the list's and the count still to import is the own apps
    // it does not track.
    void ownAppsAreImportedOnce()
    {
        Client c;
        // Builds the sync body for a single app, with the other fields present but empty. A null
        // name leaves the key out altogether instead of sending an empty one.
        const auto sync = [](qint64 itunesId, const char *platform, const char *name, const char *country) {
            QJsonObject app{{"itunes_id", itunesId}, {"platform", platform}, {"seed_keywords_by_country", QJsonObject()},
                            {"live_by_country", QJsonObject()}, {"report_requests", QJsonArray()}};
            if (name)
                app.insert("name", name);
            return QJsonObject{{"country", country}, {"apps", QJsonArray{app}}};
        };
        // One row of the table: a request, or the connecting of the account, and what must hold
        // after it. The status of the connecting row is not compared, since no request is sent for
        // it.
        struct Step {
            const char *what;
            QByteArray method;  // empty: the account connects App Store Connect
            QString path;
            QJsonObject body;
            int status;
            int imported;    // the answer's count; -1: the answer has none
            int importable;  // the own apps still to import afterwards
        };
        // The rows run in order against one account, and each builds on the state the earlier ones
        // left. The two refusals must come before the connecting row, and the second import
        // answers 0 only because the first already took both own apps.
        const Step steps[] = {
            {"import without a connection", "POST", "apps/import-owned", {{"country", "fr"}}, 409, -1, 2},
            {"sync without a connection", "POST", "apps/sync-owned", sync(1480007919, "ios", "Lumen Notes", "us"), 409, -1, 2},
            {"an app of the store tracked", "POST", "apps", {{"itunes_id", 1500031676}, {"country", "us"}}, 201, -1, 2},
            {"connected", "", "", {}, 0, -1, 2},
            {"import in one storefront", "POST", "apps/import-owned", {{"country", " FR "}}, 200, 2, 0},
            {"import in another", "POST", "apps/import-owned", {}, 200, 0, 0},
            {"sync of an imported app under another name", "POST", "apps/sync-owned", sync(1500166299, "ios", "Whatever", "de"), 200, 0, 0},
            {"sync of an app without a name", "POST", "apps/sync-owned", sync(1480015838, "ios", nullptr, "us"), 200, 1, 0},
            {"sync of a Mac app as an App Store app", "POST", "apps/sync-owned", sync(1500023757, "ios", "Focus", "us"), 422, -1, 0},
            {"a Mac app tracked as an App Store app", "POST", "apps", {{"itunes_id", 1500023757}, {"country", "us"}}, 422, -1, 0},
            {"the Mac app tracked in another storefront", "POST", "apps", {{"itunes_id", 1500023757}, {"platform", "mac"}, {"country", "gb"}}, 201, -1, 0},
            {"an app tracked again", "POST", "apps", {{"itunes_id", 1500031676}, {"country", "us"}}, 200, -1, 0},
            {"sync of an own app the store does not list", "POST", "apps/sync-owned", sync(1480023757, "ios", "Pixel Forge", "us"), 200, 1, 0},
            {"its Mac App Store listing tracked", "POST", "apps", {{"itunes_id", 1480023757}, {"platform", "mac"}, {"country", "us"}}, 201, -1, 0},
        };
        // Violations are gathered instead of asserted on the spot, so one run reports every step
        // that went wrong and not just the first.
        QStringList violations;
        // The length of the apps list after the previous step, from which the growth of the next
        // one is measured.
        qsizetype tracked = 0;
        for (const Step &step : steps) {
            const QString what = QString::fromLatin1(step.what);
            if (step.method.isEmpty()) {
                c.connectAppStoreConnect();
            } else {
                const AppsRoutesAnswer a = c.send(step.method, step.path, step.body);
                if (a.status != step.status)
                    violations << QStringLiteral("%1: answered %2 (%3), not %4").arg(what).arg(a.status).arg(a.json.value("message").toString()).arg(step.status);
                if (a.status >= 400 && a.json.value("message").toString().isEmpty())
                    violations << what + QStringLiteral(": a refusal without a message");
                if (step.imported >= 0 && a.json.value("imported").toInt() != step.imported)
                    violations << QStringLiteral("%1: imported %2, not %3").arg(what).arg(a.json.value("imported").toInt()).arg(step.imported);
            }
            // Read after every step, refused ones too. The list is asked for with country us, yet
            // it must also show apps tracked in other storefronts: if it held 1 app before the
            // French import, it must hold 3 after, as 3 - 1 = 2 were imported.
            const AppsRoutesAnswer index = c.send("GET", QStringLiteral("apps?country=us"));
            const QJsonArray apps = index.json.value("apps").toArray();
            if (step.imported >= 0 && apps.size() - tracked != step.imported)
                violations << QStringLiteral("%1: answered %2 imported, the list grew by %3").arg(what).arg(step.imported).arg(apps.size() - tracked);
            // Moved on after rows without an import count as well, so an app tracked directly is
            // not counted towards the next import.
            tracked = apps.size();
            // Built afresh for each step. To compare names, the stored text is cut at the first "
            // (", so "Focus (mac)" gives "Focus"; the platform may differ between two listings of
            // one id, the name may not.
            QHash<QString, QString> appOf;  // store id -> "name (platform)"
            for (const QJsonValue &v : apps) {
                const QJsonObject app = v.toObject();
                const QString storeId = app.value("store_id").toString();
                const QString platform = app.value("platform").toString();
                const QString shown = QStringLiteral("%1 (%2)").arg(app.value("name").toString(), platform);
                // The Apple stores share one id space: an id's listings there are one app's.
                if (appOf.contains(storeId) && appOf.value(storeId).section(QLatin1String(" ("), 0, 0) != app.value("name").toString())
                    violations << QStringLiteral("%1: store id %2 is %3 and %4").arg(what, storeId, appOf.value(storeId), shown);
                appOf.insert(storeId, shown);
                // Looked up with the app's own country and platform, not the step's, because the
                // list mixes storefronts and stores.
                const QJsonObject looked = c.send("GET", QStringLiteral("reverse-lookup?itunes_id=%1&country=%2&platform=%3")
                                                             .arg(storeId, app.value("country").toString(), platform))
                                               .json.value("selected_app")
                                               .toObject();
                // The empty name is tested separately, since two missing names would otherwise
                // count as equal.
                if (app.value("name").toString().isEmpty() || looked.value("name") != app.value("name"))
                    violations << QStringLiteral("%1: tracked as \"%2\", its id looks up as \"%3\"").arg(what, app.value("name").toString(), looked.value("name").toString());
            }
            // The count comes from another route than the list, so the two must agree after
            // refusals and repeated tracking too.
            if (const qint64 count = c.send("GET", QStringLiteral("settings/integrations")).json.value("app_count").toInteger(); count != apps.size())
                violations << QStringLiteral("%1: app_count %2, the apps list %3").arg(what).arg(count).arg(apps.size());
            if (const int importable = index.json.value("importable_count").toInt(); importable != step.importable)
                violations << QStringLiteral("%1: %2 apps to import, not %3").arg(what).arg(importable).arg(step.importable);
        }
        QVERIFY2(violations.isEmpty(), testsupport::reportViolations(violations).constData());
    }

    void keywordsCompetitorsAndThePage()
    {
        Client c;
        // Set before any keyword is added, so that the page read further down already holds the
        // first check of each.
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
        // Both panels are expected as objects, although the tracked app is an Android one.
        QVERIFY(page.json.value(QStringLiteral("play_console")).isObject());
        QVERIFY(page.json.value(QStringLiteral("app_store")).isObject());
        QCOMPARE(c.send("GET", QStringLiteral("apps/%1").arg(id)).json, page.json);  // stable within a day
        // The other account asks while the app still exists, so its 404 comes from who owns the
        // app and not from the app being gone.
        QCOMPARE(c.send("GET", QStringLiteral("apps/%1").arg(id), {}, true).status, 404);
        QCOMPARE(c.send("GET", QStringLiteral("apps/999999")).status, 404);
        QCOMPARE(c.send("DELETE", QStringLiteral("apps/%1").arg(id), {}, true).status, 404);
        // The owner's delete still finds the app, which shows that the other account's refused
        // delete removed nothing.
        QCOMPARE(c.send("DELETE", QStringLiteral("apps/%1").arg(id)).status, 200);
        QCOMPARE(c.send("GET", QStringLiteral("apps/%1").arg(id)).status, 404);
    }

    void ownAppStorePageHas400Days()
    {
        Client c;
        c.connectAppStoreConnect();
        c.send("POST", QStringLiteral("apps/import-owned"), {{"country", "us"}});
        // The import came first, so the first app in the list is one of the account's own; its id
        // is needed both to set the panel variant and to open the page.
        const qint64 id = c.send("GET", QStringLiteral("apps")).json.value(QStringLiteral("apps")).toArray().first().toObject()
                              .value(QStringLiteral("id")).toInteger();
        {
            // The short panel's series (without it the app id picks a variant).
            std::lock_guard guard(c.server.server().api().lock());
            // The variant is kept per app id, so it can be set only once the import has given the
            // app one, and before the page is read.
            standin::setPanelVariant(c.server.server().api(), id, standin::PanelVariant::basic);
        }
        const AppsRoutesAnswer page = c.send("GET", QStringLiteral("apps/%1?device=mac").arg(id));
        const QJsonObject panel = page.json.value(QStringLiteral("app_store")).toObject();
        QCOMPARE(panel.value(QStringLiteral("series")).toArray().size(), 400);
        // The device asked for in the query has to come back in the panel.
        QCOMPARE(panel.value(QStringLiteral("device")).toString(), QStringLiteral("mac"));
    }

    // Calls rankOn directly, without a server or an account: the day is an argument, so two days
    // can be compared without waiting for one to pass.
    void ranksMoveFromDayToDay()
    {
        int changes = 0;
        const standin::Row app{{QStringLiteral("platform"), QStringLiteral("ios")}, {QStringLiteral("store_id"), QStringLiteral("1500007919")}};
        for (int k = 0; k < 20; ++k) {
            // Terms its listing is about (its field's words), as only those rank it.
            const QString term = QStringLiteral("habit tracker %1").arg(k + 1);
            const auto a = standin::rankOn(app, term, QStringLiteral("us"), QDate(2026, 12, 1));
            const auto b = standin::rankOn(app, term, QStringLiteral("us"), QDate(2026, 12, 2));
            // The first day is asked for again after the second, so a rank that depended on the
            // order of calls and not on its arguments would show.
            QCOMPARE(standin::rankOn(app, term, QStringLiteral("us"), QDate(2026, 12, 1)), a);
            // The comparison adds 1 for a term whose rank differs between the two days and 0
            // otherwise. A single term may keep its rank, so it is enough that one of the 20
            // moves.
            changes += a != b;
        }
        QVERIFY(changes > 0);
    }
};

// Runs the tests with a core application, which supplies the event loop that the network calls
// wait on and needs no display. The generated moc file is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAppsRoutes)
#include "tst_apps_routes.moc"
