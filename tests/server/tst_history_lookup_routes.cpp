// The stand-in server's keyword history and reverse lookup routes: history built from uploaded
// versions (newest first, added/removed/re-added, runs per term), "pending" for an owned app, {} for
// others, another account's app not found; notes saved and refused over 500 characters; lookups by
// store id, ranking keywords of a tracked app, and deepening up to the threshold.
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
// Each test starts a server of its own, prepares accounts, apps and settings directly through the
// server's Api object, and then checks the JSON that comes back over HTTP. The direct steps hold
// the Api lock only in a scope that ends before the next request goes out. Requests pass through
// one blocking helper that turns a reply into a status and an object, so the tests read as plain
// sequences. Order matters within a test: versions are uploaded before history is compared, and
// the deepening time is set before deepening is asked for.
struct HistoryLookupAnswer {
    int status = 0;
    QJsonObject body;
};

// Holds the server by reference, so the server must outlive it. The token decides which account a
// call acts as: two clients on one server, as in the history test, are two users.
struct HistoryLookupClient {
    testsupport::LocalServer &server;
    QByteArray token;

    // Sends one request and blocks until it finishes or 10 seconds pass. Without a reply in that
    // time the status attribute is missing and reads as 0, so a comparison with a real status
    // fails. The manager is local and owns the reply, so everything a test needs is copied into
    // the answer before returning.
    HistoryLookupAnswer call(const QByteArray &method, const QString &path, const QJsonObject &body = {})
    {
        QNetworkAccessManager nam;
        QNetworkRequest req{QUrl(server.siteAddress() + QStringLiteral("/api/v1/") + path)};
        req.setRawHeader("Authorization", "Bearer " + token);
        req.setRawHeader("Accept", "application/json");
        QNetworkReply *reply = nullptr;
        // An empty object counts as no body: neither content nor a content type is sent.
        if (!body.isEmpty()) {
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            reply = nam.sendCustomRequest(req, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
        } else {
            reply = nam.sendCustomRequest(req, method);
        }
        // The finished signal comes from the event loop, which first runs inside wait(), so
        // connecting the spy after sending misses nothing.
        QSignalSpy spy(reply, &QNetworkReply::finished);
        spy.wait(10000);
        // A body that is not a JSON object, such as an array or plain text, becomes an empty
        // object here.
        HistoryLookupAnswer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), QJsonDocument::fromJson(reply->readAll()).object()};
        reply->deleteLater();
        return a;
    }
};

struct Account {
    qint64 user = 0;
    QByteArray token;
};

// Creates the user and token in the server itself instead of through a sign-in request. Both steps
// share one lock, and the token is turned into bytes for the Authorization header.
Account signIn(testsupport::LocalServer &server, const QString &email)
{
    standin::Api &api = server.server().api();
    std::lock_guard guard(api.lock());
    const qint64 user = standin::createUser(api, {QStringLiteral("User"), email, QStringLiteral("secret-pass-1")});
    return {user, api.issueToken(user).toUtf8()};
}

// Writes the row directly and returns its id for use in route paths. The id is read under the same
// lock as the insert, so another insert made under that lock cannot slip in between.
qint64 addApp(testsupport::LocalServer &server, qint64 user, const QString &storeId, bool owned)
{
    standin::Api &api = server.server().api();
    std::lock_guard guard(api.lock());
    api.db().exec(QStringLiteral("INSERT INTO tracked_apps(user_id, name, platform, store_id, country, owned) VALUES(?, 'A', 'ios', ?, 'us', ?)"),
                  {user, storeId, owned ? 1 : 0});
    return api.db().lastInsertId();
}

// Builds one uploaded version with a single en-US localization, created at 10:00 UTC on the given
// day.
QJsonObject version(const QString &id, const QString &v, const QString &state, const QString &day, const QString &keywords)
{
    return QJsonObject{{"id", id}, {"version", v}, {"state", state}, {"created_at", QString(day + QStringLiteral("T10:00:00Z"))},
                       {"localizations", QJsonArray{QJsonObject{{"locale", "en-US"}, {"keywords", keywords}}}}};
}
} // namespace

class TestHistoryLookupRoutes : public QObject {
    Q_OBJECT

private slots:
    void historyFromUploadedVersions()
    {
        testsupport::LocalServer server;
        const Account a = signIn(server, QStringLiteral("a@example.test"));
        HistoryLookupClient c{server, a.token};
        const qint64 owned = addApp(server, a.user, QStringLiteral("1"), true);
        const qint64 other = addApp(server, a.user, QStringLiteral("2"), false);
        // An owned app without uploaded versions answers "pending"; the app that is not owned gets
        // an empty object with no history key.
        QCOMPARE(c.call("GET", QStringLiteral("apps/%1/keyword-history").arg(owned)).body.value("history").toObject().value("status").toString(),
                 QStringLiteral("pending"));
        QVERIFY(c.call("GET", QStringLiteral("apps/%1/keyword-history").arg(other)).body.isEmpty());

        // The lists differ in letter case, in spacing and in a full-width comma (U+FF0C), yet only
        // three terms may result: photo, collage and editor. They are uploaded oldest first and
        // expected back newest first.
        const QJsonArray versions{version("a", "1.0", "REPLACED_WITH_NEW_VERSION", "2025-01-01", "Photo, collage"),
                                  version("b", "1.1", "READY_FOR_SALE", "2025-02-01", "photo,editor"),
                                  version("c", "1.2", "PREPARE_FOR_SUBMISSION", "2025-03-01", "photo\uFF0Ccollage")};
        QCOMPARE(c.call("PUT", QStringLiteral("apps/%1/listing-versions").arg(owned), QJsonObject{{"versions", versions}}).status, 200);
        const QJsonObject h = c.call("GET", QStringLiteral("apps/%1/keyword-history").arg(owned)).body.value("history").toObject();
        QCOMPARE(h.value("status").toString(), QStringLiteral("ready"));
        const QJsonArray vs = h.value("versions").toArray();
        QCOMPARE(vs.size(), 3);
        QCOMPARE(vs[0].toObject().value("version").toString(), QStringLiteral("1.2"));
        // The flags follow the states: 1.2 is being prepared for submission, so it is pending, and
        // 1.1 is for sale, so it is live.
        QVERIFY(vs[0].toObject().value("pending").toBool());
        QVERIFY(vs[1].toObject().value("live").toBool());
        const QJsonObject newest = vs[0].toObject().value("locales").toObject().value("en-US").toObject();
        // Changes are measured against the version just before. From 1.1 (photo, editor) to 1.2
        // (photo, collage), collage is added and editor removed; as 1.0 already had collage, it is
        // listed under both added and readded.
        QCOMPARE(newest.value("added").toArray(), QJsonArray{"collage"});
        QCOMPARE(newest.value("readded").toArray(), QJsonArray{"collage"});
        QCOMPARE(newest.value("removed").toArray(), QJsonArray{"editor"});
        // The oldest version has no predecessor to compare with, so it is marked as the baseline.
        QVERIFY(vs[2].toObject().value("locales").toObject().value("en-US").toObject().value("baseline").toBool());
        const QJsonArray terms = h.value("terms").toObject().value("en-US").toArray();
        QCOMPARE(terms.size(), 3);
        const QJsonObject collage = terms[1].toObject();
        // Collage was in 1.0, missing from 1.1 and back in 1.2: two separate runs covering two
        // versions.
        QCOMPARE(collage.value("stints").toInt(), 2);
        QCOMPARE(collage.value("versions").toInt(), 2);
        QVERIFY(!collage.value("live").toBool());  // not in the live version 1.1
        // Editor appears in 1.1 alone, so 1.2 is the version that removed it.
        QCOMPARE(terms[2].toObject().value("removed_in").toString(), QStringLiteral("1.2"));

        // Another account's app is not found.
        const Account b = signIn(server, QStringLiteral("b@example.test"));
        // The second account's token is valid, so the 404 comes from who the app belongs to and
        // not from a failed sign-in.
        HistoryLookupClient stranger{server, b.token};
        QCOMPARE(stranger.call("GET", QStringLiteral("apps/%1/keyword-history").arg(owned)).status, 404);
    }

    void notes()
    {
        testsupport::LocalServer server;
        const Account a = signIn(server, QStringLiteral("a@example.test"));
        HistoryLookupClient c{server, a.token};
        const qint64 app = addApp(server, a.user, QStringLiteral("1"), true);
        // Uploading one version first gives the history a term, photo, on which the saved note can
        // be read back.
        c.call("PUT", QStringLiteral("apps/%1/listing-versions").arg(app),
               QJsonObject{{"versions", QJsonArray{version("a", "1.0", "READY_FOR_SALE", "2025-01-01", "photo")}}});
        const HistoryLookupAnswer saved = c.call("PUT", QStringLiteral("apps/%1/keyword-history/note").arg(app),
                                    QJsonObject{{"locale", "en-US"}, {"term", "photo"}, {"retest", "skip"}, {"note", "flat"}});
        QCOMPARE(saved.status, 200);
        QCOMPARE(saved.body.value("note").toObject().value("retest").toString(), QStringLiteral("skip"));
        // Reads the note through the history route, which shows that it was stored and not merely
        // echoed by the save. Photo is the only term, hence index 0.
        const QJsonObject term = c.call("GET", QStringLiteral("apps/%1/keyword-history").arg(app))
                                     .body.value("history").toObject().value("terms").toObject().value("en-US").toArray()[0].toObject();
        QCOMPARE(term.value("note").toString(), QStringLiteral("flat"));
        // The limit is inclusive: 501 characters are refused and 500 accepted. Leaving out retest
        // does not stop a note from being saved.
        QCOMPARE(c.call("PUT", QStringLiteral("apps/%1/keyword-history/note").arg(app),
                        QJsonObject{{"locale", "en-US"}, {"term", "photo"}, {"note", QString(501, QLatin1Char('x'))}}).status, 422);
        QCOMPARE(c.call("PUT", QStringLiteral("apps/%1/keyword-history/note").arg(app),
                        QJsonObject{{"locale", "en-US"}, {"term", "photo"}, {"note", QString(500, QLatin1Char('x'))}}).status, 200);
        // The limit counts characters: 500 emoji (1,000 UTF-16 units) are taken, 501 are not.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        QCOMPARE(c.call("PUT", QStringLiteral("apps/%1/keyword-history/note").arg(app),
                        QJsonObject{{"locale", "en-US"}, {"term", "photo"}, {"note", emoji.repeated(500)}}).status, 200);
        QCOMPARE(c.call("PUT", QStringLiteral("apps/%1/keyword-history/note").arg(app),
                        QJsonObject{{"locale", "en-US"}, {"term", "photo"}, {"note", emoji.repeated(501)}}).status, 422);
        // Unlike "skip" above, "maybe" is refused, so retest is not free text.
        QCOMPARE(c.call("PUT", QStringLiteral("apps/%1/keyword-history/note").arg(app),
                        QJsonObject{{"locale", "en-US"}, {"term", "photo"}, {"retest", "maybe"}}).status, 422);
    }

    void lookupsAndDeepening()
    {
        testsupport::LocalServer server;
        const Account a = signIn(server, QStringLiteral("a@example.test"));
        HistoryLookupClient c{server, a.token};
        const HistoryLookupAnswer found = c.call("GET", QStringLiteral("reverse-lookup?itunes_id=1500087109&country=gb"));
        QCOMPARE(found.status, 200);
        QCOMPARE(found.body.value("selected_app_status").toString(), QStringLiteral("found"));
        QCOMPARE(found.body.value("country").toString(), QStringLiteral("gb"));
        // The total is taken from the answer instead of being fixed here; the rule is that the
        // rows are as many as it says.
        const int total = found.body.value("total").toInt();
        QCOMPARE(found.body.value("rows").toArray().size(), total);
        QCOMPARE(c.call("GET", QStringLiteral("reverse-lookup?itunes_id=1500087109&country=gb")).body, found.body);  // deterministic
        // An id no store catalogue lists is an app of its own that ranks for nothing.
        const QJsonObject unknown = c.call("GET", QStringLiteral("reverse-lookup?itunes_id=314&country=gb")).body;
        QCOMPARE(unknown.value("selected_app_status").toString(), QStringLiteral("found"));
        QCOMPARE(unknown.value("rows").toArray().size(), 0);
        // The status is separate from the number of rows: 314 is found with no rows, while this id
        // is not found and the Android id below is unavailable.
        QCOMPARE(c.call("GET", QStringLiteral("reverse-lookup?itunes_id=20000&country=us")).body.value("selected_app_status").toString(),
                 QStringLiteral("not_found"));
        QCOMPARE(c.call("GET", QStringLiteral("reverse-lookup?platform=android&store_id=com.a.app9999&country=us"))
                     .body.value("selected_app_status").toString(), QStringLiteral("unavailable"));

        {
            // The guard has its own block so that the lock is released before the deepening
            // request is sent.
            std::lock_guard guard(server.server().api().lock());
            server.server().api().setSetting(QStringLiteral("reverse_lookup.deepen_ms"), QStringLiteral("400"));
        }
        QCOMPARE(c.call("POST", QStringLiteral("reverse-lookup/deepen"), QJsonObject{{"itunes_id", 1500087109}, {"country", "gb"}}).body.value("pending").toBool(), true);
        QJsonObject after;
        // Each retry sends a new GET and stores its answer, so once the condition holds, "after"
        // is the answer that satisfied it. A missing deepen object also reads as not pending.
        QTRY_VERIFY_WITH_TIMEOUT(!(after = c.call("GET", QStringLiteral("reverse-lookup?itunes_id=1500087109&country=gb")).body).value("deepen").toObject().value("pending").toBool(), 15000);
        QCOMPARE(after.value("total").toInt(), 50);
        QCOMPARE(after.value("rows").toArray().size(), 50);
        QVERIFY(!after.value("deepen").toObject().value("pending").toBool());

        // Tracks the app just deepened under the same store id, so its ranking keywords in gb must
        // number the same 50. The row's own country is us; the query chooses gb.
        const qint64 app = addApp(server, a.user, QStringLiteral("1500087109"), false);
        const QJsonObject ranking = c.call("GET", QStringLiteral("apps/%1/ranking-keywords?country=gb").arg(app)).body;
        QCOMPARE(ranking.value("total").toInt(), 50);
        QVERIFY(ranking.contains("deepen_threshold") || ranking.contains("deepen"));
        // This server holds one tracked app, so an id 100 higher belongs to none.
        QCOMPARE(c.call("GET", QStringLiteral("apps/%1/ranking-keywords").arg(app + 100)).status, 404);
    }
};

// Gives the tests a core application without a GUI; the network classes and the waiting spies need
// its event loop.
QTEST_GUILESS_MAIN(TestHistoryLookupRoutes)
#include "tst_history_lookup_routes.moc"
