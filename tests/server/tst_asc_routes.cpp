// The stand-in's App Store Connect ("/asc": keys page, token checks, report requests) and the
// backend routes that connect a read-only key and receive what the desktop read from Apple.
#include "core/Api.h"
#include "core/Db.h"
#include "routes/AscTeam.h"
#include "routes/Auth.h"
#include "routes/Integrations.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

struct AscRoutesAnswer {
    int status = 0;
    QByteArray body;
    QJsonObject json;
    QByteArray contentType;
    QByteArray disposition;
};

AscRoutesAnswer send(const QString &url, const QByteArray &method, const QByteArray &body = {}, const QString &token = {},
            const QByteArray &contentType = "application/json")
{
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    if (!token.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = nullptr;
    if (method == "GET") {
        reply = nam.get(req);
    } else {
        req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        reply = nam.sendCustomRequest(req, method, body);
    }
    QSignalSpy spy(reply, &QNetworkReply::finished);
    spy.wait(10000);
    AscRoutesAnswer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.json = QJsonDocument::fromJson(a.body).object();
    a.contentType = reply->rawHeader("Content-Type");
    a.disposition = reply->rawHeader("Content-Disposition");
    reply->deleteLater();
    return a;
}

QByteArray b64(const QByteArray &b)
{
    return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// An ES256 token over any header and claims, signed with a PKCS #8 PEM key.
QString token(const QString &pem, const QJsonObject &header, const QJsonObject &claims)
{
    const QByteArray input = b64(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '.' + b64(QJsonDocument(claims).toJson(QJsonDocument::Compact));
    const QByteArray pemBytes = pem.toUtf8();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pemBytes.constData(), int(pemBytes.size())), BIO_free);
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key);
    size_t len = 0;
    EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()));
    QByteArray der(qsizetype(len), '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(der.data()), &len, reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size()));
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    ECDSA_SIG *sig = d2i_ECDSA_SIG(nullptr, &p, long(len));
    QByteArray raw(64, '\0');
    BN_bn2binpad(ECDSA_SIG_get0_r(sig), reinterpret_cast<unsigned char *>(raw.data()), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig), reinterpret_cast<unsigned char *>(raw.data()) + 32, 32);
    ECDSA_SIG_free(sig);
    return QString::fromLatin1(input + '.' + b64(raw));
}

struct Team {
    testsupport::LocalServer server;
    QString issuer;
    QString sessionToken;
    qint64 user = 0;
    standin::Api &api() { return server.server().api(); }
    Team()
    {
        std::lock_guard guard(api().lock());
        issuer = standin::ascIssuerId(api());
        user = standin::createUser(api(), {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
        sessionToken = api().issueToken(user);
    }
    std::pair<QString, QString> key(const QString &role)
    {
        std::lock_guard guard(api().lock());
        return standin::ascMakeKey(api(), role);
    }
    // The stand-in's now, which its token check reads.
    qint64 standInNow()
    {
        std::lock_guard guard(api().lock());
        return api().nowSecs();
    }
    QString goodToken(const std::pair<QString, QString> &k)
    {
        const qint64 now = standInNow();
        return token(k.second, {{"alg", "ES256"}, {"kid", k.first}, {"typ", "JWT"}},
                     {{"aud", "appstoreconnect-v1"}, {"exp", now + 1200}, {"iat", now}, {"iss", issuer}});
    }
    QString url(const QString &path) const { return server.siteAddress() + path; }
};

} // namespace

class TestAscRoutes : public QObject {
    Q_OBJECT
private slots:
    void keysPageMakesKeysThatDownloadOnce()
    {
        Team team;
        const AscRoutesAnswer page = send(team.url(QStringLiteral("/asc/access/integrations/api")), "GET");
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains(team.issuer.toUtf8()));
        const AscRoutesAnswer made = send(team.url(QStringLiteral("/asc/access/integrations/api")), "POST", "role=admin", {}, "application/x-www-form-urlencoded");
        QCOMPARE(made.status, 200);
        QVERIFY(made.body.startsWith("-----BEGIN PRIVATE KEY-----"));
        const QByteArray keyId = made.disposition.mid(made.disposition.indexOf("AuthKey_") + 8).chopped(4);
        QVERIFY(made.disposition.endsWith(".p8\""));
        QCOMPARE(keyId.size(), 10);
        const AscRoutesAnswer listed = send(team.url(QStringLiteral("/asc/access/integrations/api")), "GET");
        QVERIFY(listed.body.contains(keyId));
        QVERIFY(!listed.body.contains("PRIVATE KEY"));  // shown once, never again
        QCOMPARE(send(team.url(QStringLiteral("/asc/access/integrations/api")), "POST", "role=owner", {}, "application/x-www-form-urlencoded").status, 400);
    }

    void tokensAreChecked_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status");
        QTest::newRow("valid") << "" << 200;
        QTest::newRow("no token") << "none" << 401;
        QTest::newRow("alg") << "alg" << 401;
        QTest::newRow("typ") << "typ" << 401;
        QTest::newRow("aud") << "aud" << 401;
        QTest::newRow("lives 1201 s") << "long" << 401;
        QTest::newRow("expired") << "expired" << 401;
        QTest::newRow("tampered claims") << "tampered" << 401;
    }
    void tokensAreChecked()
    {
        QFETCH(QString, change);
        QFETCH(int, status);
        Team team;
        const auto k = team.key(QStringLiteral("admin"));
        const qint64 now = team.standInNow();
        QJsonObject header{{"alg", "ES256"}, {"kid", k.first}, {"typ", "JWT"}};
        QJsonObject claims{{"aud", "appstoreconnect-v1"}, {"exp", now + 1200}, {"iat", now}, {"iss", team.issuer}};
        if (change == QLatin1String("alg"))
            header["alg"] = "HS256";
        if (change == QLatin1String("typ"))
            header["typ"] = "JOSE";
        if (change == QLatin1String("aud"))
            claims["aud"] = "appstoreconnect-v2";
        if (change == QLatin1String("long"))
            claims["exp"] = now + 1201;
        if (change == QLatin1String("expired")) {
            claims["iat"] = now - 1300;
            claims["exp"] = now - 100;
        }
        QString t = change == QLatin1String("none") ? QString() : token(k.second, header, claims);
        if (change == QLatin1String("tampered")) {
            QStringList parts = t.split(QLatin1Char('.'));
            claims["iss"] = "someone-else";
            parts[1] = QString::fromLatin1(b64(QJsonDocument(claims).toJson(QJsonDocument::Compact)));
            t = parts.join(QLatin1Char('.'));
        }
        const AscRoutesAnswer a = send(team.url(QStringLiteral("/asc/v1/apps?limit=1")), "GET", {}, t);
        QCOMPARE(a.status, status);
        if (status == 401)
            QCOMPARE(a.json["errors"].toArray()[0].toObject()["code"].toString(), QStringLiteral("NOT_AUTHORIZED"));
    }

    void reportRequestsAndUnknownIds()
    {
        Team team;
        {
            std::lock_guard guard(team.api().lock());
            team.api().setSetting(QString::fromLatin1(standin::ascCatalogueSizeSetting), QStringLiteral("2"));
        }
        const QString t = team.goodToken(team.key(QStringLiteral("admin")));
        const QString appId = QString::number(1480000000LL + 7919);
        const QByteArray body = QJsonDocument(QJsonObject{{"data", QJsonObject{{"type", "analyticsReportRequests"},
                                                                                {"attributes", QJsonObject{{"accessType", "ONGOING"}}},
                                                                                {"relationships", QJsonObject{{"app", QJsonObject{{"data", QJsonObject{{"type", "apps"}, {"id", appId}}}}}}}}}})
                                    .toJson();
        const AscRoutesAnswer created = send(team.url(QStringLiteral("/asc/v1/analyticsReportRequests")), "POST", body, t);
        QCOMPARE(created.status, 201);
        QCOMPARE(created.json["data"].toObject()["attributes"].toObject()["accessType"].toString(), QStringLiteral("ONGOING"));
        const AscRoutesAnswer again = send(team.url(QStringLiteral("/asc/v1/analyticsReportRequests")), "POST", body, t);
        QCOMPARE(again.status, 409);
        const AscRoutesAnswer listed = send(team.url(QStringLiteral("/asc/v1/apps/%1/analyticsReportRequests").arg(appId)), "GET", {}, t);
        QCOMPARE(listed.json["data"].toArray().size(), 1);
        const AscRoutesAnswer unknown = send(team.url(QStringLiteral("/asc/v1/apps/123/appInfos")), "GET", {}, t);
        QCOMPARE(unknown.status, 404);
        QCOMPARE(unknown.json["errors"].toArray()[0].toObject()["code"].toString(), QStringLiteral("NOT_FOUND"));
        // Pages link on with absolute addresses.
        const AscRoutesAnswer page = send(team.url(QStringLiteral("/asc/v1/apps?limit=1")), "GET", {}, t);
        QVERIFY(page.json["links"].toObject()["next"].toString().startsWith(team.server.siteAddress() + QStringLiteral("/asc/v1/apps?")));
    }

    // Answers App Store Connect gives in common real cases: both app infos while new metadata is
    // prepared, a 400 that says what is wrong, and the agreements 403 (behind a setting).
    void realWorldAnswers()
    {
        Team team;
        const QString t = team.goodToken(team.key(QStringLiteral("admin")));
        const QString appId = QString::number(1480000000LL + 7919);
        const AscRoutesAnswer infos = send(team.url(QStringLiteral("/asc/v1/apps/%1/appInfos").arg(appId)), "GET", {}, t);
        QCOMPARE(infos.status, 200);
        const QJsonArray rows = infos.json["data"].toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toObject()["attributes"].toObject()["state"].toString(), QStringLiteral("PREPARE_FOR_SUBMISSION"));
        QCOMPARE(rows[1].toObject()["attributes"].toObject()["state"].toString(), QStringLiteral("READY_FOR_DISTRIBUTION"));
        const auto subtitle = [&](const QJsonValue &row) {
            const AscRoutesAnswer l = send(team.url(QStringLiteral("/asc/v1/appInfos/%1/appInfoLocalizations").arg(row.toObject()["id"].toString())), "GET", {}, t);
            return l.json["data"].toArray()[0].toObject()["attributes"].toObject()["subtitle"].toString();
        };
        QVERIFY(subtitle(rows[0]).endsWith(QLatin1String(" (new)")));
        QVERIFY(!subtitle(rows[1]).isEmpty() && !subtitle(rows[1]).endsWith(QLatin1String(" (new)")));
        QCOMPARE(send(team.url(QStringLiteral("/asc/v1/apps/%1/appInfos?limit=1").arg(appId)), "GET", {}, t).json["data"].toArray().size(), 1);

        const AscRoutesAnswer bad = send(team.url(QStringLiteral("/asc/v1/apps/%1/appStoreVersions?filter%5Bplatform%5D=WATCH").arg(appId)), "GET", {}, t);
        QCOMPARE(bad.status, 400);
        const QJsonObject badError = bad.json["errors"].toArray()[0].toObject();
        QCOMPARE(badError["code"].toString(), QStringLiteral("PARAMETER_ERROR.INVALID"));
        QVERIFY(badError["detail"].toString().contains(QLatin1String("'WATCH'")));

        team.api().setSetting(QString::fromLatin1(standin::ascAgreementsMissingSetting), QStringLiteral("1"));
        const AscRoutesAnswer refused = send(team.url(QStringLiteral("/asc/v1/apps")), "GET", {}, t);
        QCOMPARE(refused.status, 403);
        const QJsonObject e = refused.json["errors"].toArray()[0].toObject();
        QCOMPARE(e["code"].toString(), QStringLiteral("FORBIDDEN.REQUIRED_AGREEMENTS_MISSING_OR_EXPIRED"));
        QCOMPARE(e["title"].toString(), QStringLiteral("A required agreement is missing or has expired."));
        // A bad token still says so first.
        QCOMPARE(send(team.url(QStringLiteral("/asc/v1/apps")), "GET", {}, QStringLiteral("a.b.c")).status, 401);
    }

    void connectingAReadOnlyKey_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("field");  // empty: accepted
        QTest::newRow("finance key") << "" << "";
        QTest::newRow("wrong issuer") << "issuer" << "issuer_id";
        QTest::newRow("admin key") << "admin" << "key_id";
        QTest::newRow("unknown key") << "unknown" << "key_id";
        QTest::newRow("another key's text") << "pem" << "private_key";
        QTest::newRow("no text") << "nopem" << "private_key";
    }
    void connectingAReadOnlyKey()
    {
        QFETCH(QString, change);
        QFETCH(QString, field);
        Team team;
        auto k = team.key(change == QLatin1String("admin") ? QStringLiteral("admin") : QStringLiteral("finance"));
        QJsonObject body{{"issuer_id", team.issuer}, {"key_id", k.first}, {"private_key", k.second}, {"vendor_number", "85012345"}};
        if (change == QLatin1String("issuer"))
            body["issuer_id"] = "00000000-0000-0000-0000-000000000000";
        if (change == QLatin1String("unknown"))
            body["key_id"] = "ZZZZZZZZZZ";
        if (change == QLatin1String("pem"))
            body["private_key"] = team.key(QStringLiteral("finance")).second;
        if (change == QLatin1String("nopem"))
            body.remove("private_key");
        const AscRoutesAnswer a = send(team.url(QStringLiteral("/api/v1/settings/integrations")), "POST", QJsonDocument(body).toJson(), team.sessionToken);
        if (field.isEmpty()) {
            QCOMPARE(a.status, 200);
            QCOMPARE(a.json["connection"].toObject()["issuer_id"].toString(), team.issuer);
            QCOMPARE(a.json["connection"].toObject()["key_id"].toString(), k.first);
            QCOMPARE(send(team.url(QStringLiteral("/api/v1/settings/integrations")), "DELETE", {}, team.sessionToken).status, 204);
            QVERIFY(!send(team.url(QStringLiteral("/api/v1/settings/integrations")), "GET", {}, team.sessionToken).json.contains("connection"));
            // Nothing is left to disconnect.
            QCOMPARE(send(team.url(QStringLiteral("/api/v1/settings/integrations")), "DELETE", {}, team.sessionToken).status, 404);
        } else {
            QCOMPARE(a.status, 422);
            QVERIFY(a.json["errors"].toObject().contains(field));
        }
    }

    void uploadsAreBounded()
    {
        Team team;
        const QByteArray sync = R"({"country":"us","apps":[{"itunes_id":1480007919,"platform":"ios"}]})";
        // Without a read-only key connected the service keeps no own app.
        QCOMPARE(send(team.url(QStringLiteral("/api/v1/apps/sync-owned")), "POST", sync, team.sessionToken).status, 409);
        QCOMPARE(send(team.url(QStringLiteral("/api/v1/apps")), "GET", {}, team.sessionToken).json["apps"].toArray().size(), 0);
        {
            std::lock_guard guard(team.api().lock());
            standin::connectAscTeamKey(team.api(), team.user, QStringLiteral("Team"));
        }
        const AscRoutesAnswer synced = send(team.url(QStringLiteral("/api/v1/apps/sync-owned")), "POST", sync, team.sessionToken);
        QCOMPARE(synced.json["imported"].toInt(), 1);
        // The imported app is one of the tracked apps: listed by GET apps (marked owned, with its
        // seeds as keywords) and opened by GET apps/{id}.
        const AscRoutesAnswer index = send(team.url(QStringLiteral("/api/v1/apps")), "GET", {}, team.sessionToken);
        QCOMPARE(index.status, 200);
        const QJsonArray apps = index.json["apps"].toArray();
        QCOMPARE(apps.size(), 1);
        QCOMPARE(apps[0].toObject()["store_id"].toString(), QStringLiteral("1480007919"));
        QCOMPARE(apps[0].toObject()["owned"].toBool(), true);
        const qint64 id = apps[0].toObject()["id"].toInteger();
        QCOMPARE(send(team.url(QStringLiteral("/api/v1/apps/%1").arg(id)), "GET", {}, team.sessionToken).status, 200);
        QCOMPARE(send(team.url(QStringLiteral("/api/v1/apps/sync-owned")), "POST", sync, team.sessionToken).json["imported"].toInt(), 0);
        QCOMPARE(send(team.url(QStringLiteral("/api/v1/apps")), "GET", {}, team.sessionToken).json["apps"].toArray().size(), 1);
        const auto versions = [](int count, int locales) {
            QJsonArray list;
            for (int i = 0; i < count; ++i) {
                QJsonArray locs;
                for (int j = 0; j < locales; ++j)
                    locs.append(QJsonObject{{"locale", QStringLiteral("l%1").arg(j)}});
                list.append(QJsonObject{{"id", QStringLiteral("v%1").arg(i)}, {"version", "1.0"}, {"localizations", locs}});
            }
            return QJsonDocument(QJsonObject{{"versions", list}}).toJson();
        };
        const QString path = team.url(QStringLiteral("/api/v1/apps/%1/listing-versions").arg(id));
        QCOMPARE(send(path, "PUT", versions(500, 80), team.sessionToken).json["versions"].toInt(), 500);
        QCOMPARE(send(path, "PUT", versions(501, 1), team.sessionToken).status, 422);
        QCOMPARE(send(path, "PUT", versions(1, 81), team.sessionToken).status, 422);
        QCOMPARE(send(team.url(QStringLiteral("/api/v1/apps/999999/listing-versions")), "PUT", versions(1, 1), team.sessionToken).status, 404);
        const AscRoutesAnswer live = send(team.url(QStringLiteral("/api/v1/apps/%1/live-listing").arg(id)), "PUT", R"({"by_country":{"us":{"title":"T"},"de":{}}})",
                                 team.sessionToken);
        QCOMPARE(live.status, 200);
    }

    void forcedRepliesReplaceAnswers()
    {
        Team team;
        {
            std::lock_guard guard(team.api().lock());
            team.api().forceReply(QStringLiteral("GET"), QStringLiteral("/asc/access/integrations/api"),
                                  standin::Reply::error(429).withHeader("Retry-After", "7"), 1);
        }
        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl(team.url(QStringLiteral("/asc/access/integrations/api")))));
        QSignalSpy spy(reply, &QNetworkReply::finished);
        QVERIFY(spy.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 429);
        QCOMPARE(reply->rawHeader("Retry-After"), QByteArray("7"));
        reply->deleteLater();
        QCOMPARE(send(team.url(QStringLiteral("/asc/access/integrations/api")), "GET").status, 200);  // only once
    }
};

QTEST_GUILESS_MAIN(TestAscRoutes)
#include "tst_asc_routes.moc"
