// The App Store Connect client against the stand-in's "/asc": signed requests, Apple's failures,
// paging by next links, the listing read, listing versions and territories.
#include "AscTestKit.h"
#include "support/RawHttp.h"

#include "appstoreconnect/ASCSetup.h"

#include <QNetworkAccessManager>
#include <QTest>

using testsupport::RawHttp;
using testsupport::redirectTo;
using testsupport::run;

namespace {
QByteArray jsonResponse(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}
// Whether any of the raw requests carries an Authorization header.
bool anyAuthorization(const QList<QByteArray> &requests)
{
    for (const QByteArray &r : requests)
        if (r.toLower().contains("\r\nauthorization:"))
            return true;
    return false;
}
standin::Reply html(int status)
{
    return standin::Reply::html("<html><body>Service unavailable</body></html>", status);
}
standin::Reply ascErrorBody(int status, const char *code)
{
    return standin::Reply::json(QJsonObject{{QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("status"), QString::number(status)},
                                                                                              {QStringLiteral("code"), QString::fromLatin1(code)}}}}},
                                status);
}
template <class T>
ASCError failure(QCoro::Task<T> task)
{
    try {
        run(std::move(task));
    } catch (const ASCError &e) {
        return e;
    }
    throw std::runtime_error("the request did not fail");
}
} // namespace

class TestAscClient : public QObject {
    Q_OBJECT
private slots:
    void listsEveryPageInOrder()
    {
        AscEnv env(450);
        ASCClient client(env.makeKey());
        const QList<ASCApp> apps = run(client.listApps());
        QCOMPARE(apps.size(), 450);
        QCOMPARE(apps.first().id, QStringLiteral("1480007919"));
        QCOMPARE(apps.first().name, QStringLiteral("Lumen Notes"));
        QCOMPARE(apps.first().primaryLocale, QStringLiteral("en-US"));
        QCOMPARE(env.ascRequests().size(), 3);  // pages of 200, 200 and 50
        QSet<QString> unique;
        for (const ASCApp &a : apps)
            unique.insert(a.id);
        QCOMPARE(unique.size(), 450);
    }

    void failuresMapToASCError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("htmlBody");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("401 with code") << 401 << false << int(ASCError::Kind::authRejected)
                                       << "Apple rejected the Admin key (NOT_AUTHORIZED). Check the Issuer ID, Key ID and that it is an Admin-role key.";
        QTest::newRow("403 empty") << 403 << true << int(ASCError::Kind::authRejected)
                                   << "Apple rejected the Admin key. Check the Issuer ID, Key ID and that it is an Admin-role key.";
        QTest::newRow("500 html") << 500 << true << int(ASCError::Kind::apple) << "App Store Connect error 500.";
        QTest::newRow("409 with code") << 409 << false << int(ASCError::Kind::apple) << "App Store Connect error 409 (STATE_ERROR).";
        QTest::newRow("404") << 404 << false << int(ASCError::Kind::notFound) << "App Store Connect returned not found.";
        QTest::newRow("429") << 429 << false << int(ASCError::Kind::rateLimited)
                             << "App Store Connect is rate-limiting requests. Try again in a little while.";
    }
    void failuresMapToASCError()
    {
        QFETCH(int, status);
        QFETCH(bool, htmlBody);
        QFETCH(int, kind);
        QFETCH(QString, message);
        AscEnv env;
        const char *code = status == 401 ? "NOT_AUTHORIZED" : status == 409 ? "STATE_ERROR" : "SOMETHING";
        env.force(QStringLiteral("GET"), QStringLiteral("/asc/v1/apps"), htmlBody ? html(status) : ascErrorBody(status, code));
        ASCClient client(env.makeKey());
        const ASCError e = failure(client.listApps());
        QCOMPARE(int(e.kind()), kind);
        QCOMPARE(e.errorDescription(), message);
        if (e.kind() == ASCError::Kind::authRejected)
            QCOMPARE(e.status(), status);
    }

    void serverChecksTheKey_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong issuer") << "issuer" << 401 << "NOT_AUTHORIZED";
        QTest::newRow("unknown key id") << "kid" << 401 << "NOT_AUTHORIZED";
        QTest::newRow("another key's text") << "pem" << 401 << "NOT_AUTHORIZED";
        QTest::newRow("finance key") << "finance" << 403 << "FORBIDDEN_ERROR";
    }
    void serverChecksTheKey()
    {
        QFETCH(QString, variant);
        QFETCH(int, status);
        QFETCH(QString, code);
        AscEnv env;
        AdminKeyCredentials key = env.makeKey(variant == QLatin1String("finance") ? QStringLiteral("finance") : QStringLiteral("admin"));
        if (variant == QLatin1String("issuer"))
            key.issuerId = QStringLiteral("00000000-0000-0000-0000-000000000000");
        else if (variant == QLatin1String("kid"))
            key.keyId = QStringLiteral("NOPE123456");
        else if (variant == QLatin1String("pem"))
            key.privateKeyPEM = env.makeKey().privateKeyPEM;
        ASCClient client(key);
        const ASCError e = failure(client.listApps());
        QCOMPARE(e.kind(), ASCError::Kind::authRejected);
        QCOMPARE(e.status(), status);
        QCOMPARE(e.code(), code);
    }

    void unreadableKeySendsNothing()
    {
        AscEnv env;
        AdminKeyCredentials key = env.makeKey();
        key.privateKeyPEM.chop(40);
        ASCClient client(key);
        QCOMPARE(failure(client.listApps()).kind(), ASCError::Kind::invalidKey);
        QVERIFY(env.ascRequests().isEmpty());
    }

    void successBodyMissingAMemberIsTransport()
    {
        AscEnv env;
        env.force(QStringLiteral("GET"), QStringLiteral("/asc/v1/apps"), standin::Reply::json(QJsonObject{{QStringLiteral("links"), QJsonObject{}}}));
        ASCClient client(env.makeKey());
        QCOMPARE(failure(client.listApps()).kind(), ASCError::Kind::transport);
    }

    void readListing()
    {
        AscEnv env(3);
        ASCClient client(env.makeKey());
        // App 2 (index 1) ships on iOS and macOS; app 1 on iOS only.
        const QString both = QString::number(1480000000LL + 7919 * 2);
        const QString iosOnly = QString::number(1480000000LL + 7919);
        const ASCListingRead mac = run(client.readListing(both, StorePlatform::mac));
        QVERIFY(!mac.keywordFieldUnread);
        QVERIFY(!mac.version.isEmpty() && mac.version.first().keywords);
        QCOMPARE(mac.info.first().name, QStringLiteral("Tidepool Weather"));

        // A Mac listing of an iOS-only app falls back to the iOS version.
        const int before = int(env.ascRequests().size());
        const ASCListingRead fallback = run(client.readListing(iosOnly, StorePlatform::mac));
        QVERIFY(!fallback.keywordFieldUnread);
        QVERIFY(!fallback.version.isEmpty());
        QCOMPARE(env.ascRequests().mid(before).count(QStringLiteral("GET asc/v1/apps/:id/appStoreVersions")), 2);

        // A failed macOS lookup stops there: no iOS request, keyword field unread.
        const QString path = QStringLiteral("/asc/v1/apps/%1/appStoreVersions").arg(iosOnly);
        env.force(QStringLiteral("GET"), path, html(500));
        const int before2 = int(env.ascRequests().size());
        const ASCListingRead failed = run(client.readListing(iosOnly, StorePlatform::mac));
        QVERIFY(failed.keywordFieldUnread);
        QVERIFY(failed.version.isEmpty());
        QVERIFY(!failed.info.isEmpty());
        QCOMPARE(env.ascRequests().mid(before2).count(QStringLiteral("GET asc/v1/apps/:id/appStoreVersions")), 0);

        // Google Play: no version request, info still read; a 404 on app infos gives empty info.
        env.force(QStringLiteral("GET"), QStringLiteral("/asc/v1/apps/%1/appInfos").arg(iosOnly), ascErrorBody(404, "NOT_FOUND"));
        const int before3 = int(env.ascRequests().size());
        const ASCListingRead play = run(client.readListing(iosOnly, StorePlatform::android));
        QCOMPARE(play, ASCListingRead{});
        QCOMPARE(env.ascRequests().mid(before3), QStringList());
    }

    // Apple lists the app info being edited beside the live one; the listing read shows the live
    // texts, also when the editable record comes first.
    void listingReadTakesTheLiveRecord()
    {
        AscEnv env(3);
        ASCClient client(env.makeKey());
        const QString iosOnly = QString::number(1480000000LL + 7919);
        const ASCListingRead read = run(client.readListing(iosOnly, StorePlatform::ios));
        QVERIFY(!read.info.isEmpty());
        for (const ASCLocalization &l : read.info)
            QVERIFY2(!l.subtitle.value_or(QString()).endsWith(QLatin1String(" (new)")), qPrintable(*l.subtitle));

        // Versions: the live one, wherever Apple lists it; the first one when none is live.
        const QString path = QStringLiteral("/asc/v1/apps/%1/appStoreVersions").arg(iosOnly);
        const auto versions = [](std::initializer_list<std::pair<const char *, const char *>> rows) {
            QJsonArray data;
            for (const auto &[id, state] : rows)
                data.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("appStoreVersions")},
                                        {QStringLiteral("id"), QLatin1String(id)},
                                        {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("platform"), QStringLiteral("IOS")},
                                                                                   {QStringLiteral("appStoreState"), QLatin1String(state)},
                                                                                   {QStringLiteral("appVersionState"), QLatin1String(state)}}}});
            return standin::Reply::json(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("links"), QJsonObject{}}});
        };
        env.force(QStringLiteral("GET"), path, versions({{"draft", "PREPARE_FOR_SUBMISSION"}, {"live", "READY_FOR_DISTRIBUTION"}}));
        QCOMPARE(run(client.versionId(iosOnly, ASCVersionPlatform::ios)).id, QStringLiteral("live"));
        env.force(QStringLiteral("GET"), path, versions({{"review", "WAITING_FOR_REVIEW"}, {"draft", "PREPARE_FOR_SUBMISSION"}}));
        QCOMPARE(run(client.versionId(iosOnly, ASCVersionPlatform::ios)).id, QStringLiteral("review"));
        env.force(QStringLiteral("GET"), path, versions({}));
        QCOMPARE(run(client.versionId(iosOnly, ASCVersionPlatform::ios)).kind, VersionLookup::Kind::none);
    }

    // A missing agreement is not a bad key: the key check says what Apple says, and the key that
    // was saved stays saved.
    void missingAgreementIsNotABadKey()
    {
        AscEnv env(3);
        const AdminKeyCredentials saved = env.makeKey();
        testsupport::run(env.keys.save(saved));
        env.setSetting(QString::fromLatin1(standin::ascAgreementsMissingSetting), QStringLiteral("1"));
        const AdminKeyCredentials other = env.makeKey();
        try {
            run(ASCSetup::connectAdminKey(other.issuerId, other.keyId, other.privateKeyPEM, &env.keys));
            QFAIL("the key check passed");
        } catch (const ASCError &e) {
            QCOMPARE(e.kind(), ASCError::Kind::forbidden);
            QVERIFY(e.isAgreementMissing());
            const QString message = ASCSetup::errorMessage(std::make_exception_ptr(e));
            QVERIFY2(message.contains(QLatin1String("agreement")), qPrintable(message));
            QVERIFY2(!message.contains(QLatin1String("Check the Issuer ID")), qPrintable(message));
            QVERIFY2(message.endsWith(QLatin1String("that has not been signed or has expired.")), qPrintable(message));
        }
        QVERIFY(env.keys.credentials() == saved);
    }

    void listingVersionsStopAfterTwentyFivePages()
    {
        AscEnv env;
        ASCClient client(env.makeKey());
        const QString id = QString::number(1480000000LL + 7919);
        const QString path = QStringLiteral("/asc/v1/apps/%1/appStoreVersions").arg(id);
        const auto pageWithNext = [&](const QString &next) {
            return standin::Reply::json(QJsonObject{
                {QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("v")},
                                                                {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("versionString"), QStringLiteral("1.0")}}}}}},
                {QStringLiteral("links"), QJsonObject{{QStringLiteral("next"), next}}}});
        };
        const QString selfLink = env.server.siteAddress() + path + QStringLiteral("?fields%5BappStoreVersions%5D=a%2Cb");
        // 24 forced pages with a next link, then the real last page: all read.
        env.force(QStringLiteral("GET"), path, pageWithNext(selfLink), 24);
        const auto versions = run(client.listingVersions(id));
        QCOMPARE(versions.size(), 3);  // "v" plus the catalogue's two iOS versions
        // A 25th page that still links on is too many.
        env.force(QStringLiteral("GET"), path, pageWithNext(selfLink), 25);
        const ASCError e = failure(client.listingVersions(id));
        QCOMPARE(e.errorDescription(), QStringLiteral("App Store Connect error 0 (TOO_MANY_PAGES)."));
        // An invalid next link ends the read without an error.
        env.force(QStringLiteral("GET"), path, pageWithNext(QStringLiteral("::not a url")), 1);
        QCOMPARE(run(client.listingVersions(id)).size(), 1);
    }

    void territories()
    {
        AscEnv env;
        ASCClient client(env.makeKey());
        const QString id = QString::number(1480000000LL + 7919);
        const QStringList all = run(client.territories(id));
        QVERIFY(all.contains(QStringLiteral("USA")));
        QVERIFY(all.size() < 12);  // unavailable territories are left out
        env.force(QStringLiteral("GET"), QStringLiteral("/asc/v1/apps/%1/appAvailabilityV2").arg(id), ascErrorBody(404, "NOT_FOUND"));
        const int before = int(env.ascRequests().size());
        QCOMPARE(failure(client.territories(id)).kind(), ASCError::Kind::notFound);
        QCOMPARE(env.ascRequests().size(), before);  // no territory page asked for
    }

    // The signed token stays with App Store Connect's origin: a redirect to another port is not
    // followed with it, whoever built the request (the client's reads, or a bare request such as
    // the import's report request), and a next-page link to another origin stops the read.
    void tokenStaysWithItsOrigin()
    {
        AscEnv env;
        const AdminKeyCredentials key = env.makeKey();
        QNetworkAccessManager network;
        RawHttp elsewhere({jsonResponse(R"({"data":[]})")});
        RawHttp site({redirectTo(elsewhere.origin() + QStringLiteral("/v1/apps"))});
        const QUrl base(site.origin());
        setASCEndpoint(ASCEndpoint{&network, base, base, 5000});
        ASCClient client(key);
        // Refused, and said as what happened (not as Apple's "error 302").
        const ASCError redirected = failure(client.listApps());
        QCOMPARE(redirected.kind(), ASCError::Kind::transport);
        QCOMPARE(redirected.errorDescription(),
                 QStringLiteral("App Store Connect redirected the request to another server (127.0.0.1). It was not followed."));
        QNetworkRequest bare(client.url(QStringLiteral("/v1/analyticsReportRequests")));
        try {
            run(client.sendRaw(bare, "POST", QByteArray("{}")));
        } catch (const ASCError &) {
        }
        QCOMPARE(site.requests().size(), 2);
        QVERIFY(site.requests().at(0).contains("\r\nAuthorization: Bearer "));
        QVERIFY(site.requests().at(1).startsWith("POST /v1/analyticsReportRequests "));
        QVERIFY2(!anyAuthorization(elsewhere.requests()), elsewhere.requests().value(0).constData());

        // A next link on another origin: nothing is sent there and the read fails with a reason.
        RawHttp paging({jsonResponse("{\"data\":[],\"links\":{\"next\":\"" + elsewhere.origin().toUtf8() + "/v1/apps?cursor=2\"}}")});
        setASCEndpoint(ASCEndpoint{&network, QUrl(paging.origin()), QUrl(paging.origin()), 5000});
        ASCClient pagingClient(key);
        const ASCError e = failure(pagingClient.listApps());
        QCOMPARE(e.kind(), ASCError::Kind::transport);
        QCOMPARE(e.errorDescription(), QStringLiteral("App Store Connect pointed the next page at another server (127.0.0.1). It was not followed."));
        QCOMPARE(paging.requests().size(), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAscClient)
#include "tst_asc_client.moc"
