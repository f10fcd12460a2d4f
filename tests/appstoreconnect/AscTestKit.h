/*
 * Builds the whole signed-in setup in one object's constructor and takes it down in its
 * destructor. A user and token are made first, then requests are pointed at the local server, and
 * last the shared instances are swapped for the object's own. Those shared instances and the
 * endpoint are global to the process, so only one such object should exist at a time. The helpers
 * take the server's lock whenever they touch its data directly.
 */
#pragma once
// A signed-in setup against the in-process stand-in: a session in an in-memory keychain, the
// backend client, App Store Connect pointed at the stand-in's "/asc", a fake poll clock, and the
// shared Admin key store, owned-app ids and importer replaced by test instances.
#include "appstoreconnect/ASCClient.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "appstoreconnect/AdminOwnedApps.h"
#include "appstoreconnect/OwnedAppsImporter.h"
#include "core/Api.h"
#include "core/Db.h"
#include "routes/AscTeam.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/Keychain.h"
#include "support/FakePollClock.h"
#include "support/TestSupport.h"

#include <QJsonDocument>

#include <memory>
#include <mutex>

// Members are built in the order they are declared and destroyed in reverse. The client needs the
// server's address and the keychain, and the key store needs the keychain, so moving these
// declarations would break the setup.
struct AscEnv {
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    FakePollClock clock;
    AdminKeyStore keys{keychain};
    std::unique_ptr<AdminOwnedApps> owned;
    std::unique_ptr<OwnedAppsImporter> importer;
    qint64 userId = 0;

    explicit AscEnv(int catalogueSize = 3)
    {
        {
            // The inner block releases the lock before the rest of the setup runs.
            std::lock_guard guard(api().lock());
            userId = standin::createUser(api(), {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
            // The token goes straight into the keychain, so the client is signed in without a
            // login request.
            keychain.write(api().issueToken(userId), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
            api().setSetting(QString::fromLatin1(standin::ascCatalogueSizeSetting), QString::number(catalogueSize));
        }
        const QUrl asc(server.siteAddress() + QStringLiteral("/asc"));
        // The network manager belongs to the client, so the endpoint must be reset before the
        // client is destroyed; the destructor does that.
        setASCEndpoint(ASCEndpoint{client.findChild<QNetworkAccessManager *>(), asc, asc, 10000});
        // The token cache is static and outlives a single setup, so it is cleared both here and at
        // the end to keep one test's tokens out of the next.
        AdminKeyCredentials::clearTokenCacheForTesting();
        AdminKeyCredentials::setClockForTesting({});
        owned = std::make_unique<AdminOwnedApps>(
            [](AdminKeyCredentials c) -> QCoro::Task<QStringList> {
                // The lambda captures nothing, and the client lives in the coroutine's frame, so
                // both it and the credentials last across the await.
                ASCClient client(std::move(c));
                const QList<ASCApp> apps = co_await client.listApps();
                QStringList ids;
                for (const ASCApp &a : apps)
                    ids.append(a.id);
                co_return ids;
            },
            [this] { return clock.now(); });
        AdminKeyStore::setSharedForTesting(&keys);
        AdminOwnedApps::setSharedForTesting(owned.get());
        importer = std::make_unique<OwnedAppsImporter>(client, keys, clock);
        OwnedAppsImporter::setSharedForTesting(importer.get());
    }
    ~AscEnv()
    {
        // Each shared pointer is cleared before its object goes away, in the reverse of the order
        // they were set. The importer is destroyed while the keys, client and clock it was given
        // still exist.
        OwnedAppsImporter::setSharedForTesting(nullptr);
        importer.reset();
        AdminOwnedApps::setSharedForTesting(nullptr);
        AdminKeyStore::setSharedForTesting(nullptr);
        setASCEndpoint(ASCEndpoint{});
        AdminKeyCredentials::clearTokenCacheForTesting();
    }

    // Callers that use this reference directly have to hold its lock, as the helpers below do.
    standin::Api &api() { return server.server().api(); }

    // A key made on the stand-in's keys page.
    AdminKeyCredentials makeKey(const QString &role = QStringLiteral("admin"))
    {
        std::lock_guard guard(api().lock());
        const auto [keyId, pem] = standin::ascMakeKey(api(), role);
        return {standin::ascIssuerId(api()), keyId, pem};
    }
    // A read-only (finance) key connected on the backend.
    void connectReadOnlyKey()
    {
        const AdminKeyCredentials finance = makeKey(QStringLiteral("finance"));
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("issuer_id"), finance.issuerId},
                                                          {QStringLiteral("key_id"), finance.keyId},
                                                          {QStringLiteral("private_key"), finance.privateKeyPEM},
                                                          {QStringLiteral("vendor_number"), QStringLiteral("85012345")}})
                                  .toJson(QJsonDocument::Compact);
        // The key is posted through the backend's own route, so this needs the token stored by the
        // constructor. No lock is held here, since makeKey() has already released its own.
        testsupport::run(client.request(QStringLiteral("settings/integrations"), HTTPMethod::post, {}, body));
    }
    void force(const QString &method, const QString &path, standin::Reply reply, int times = 1)
    {
        std::lock_guard guard(api().lock());
        api().forceReply(method, path, std::move(reply), times);
    }
    void setSetting(const QString &key, const QString &value)
    {
        std::lock_guard guard(api().lock());
        api().setSetting(key, value);
    }
    // App Store Connect requests the stand-in served (route patterns), oldest first.
    QStringList ascRequests()
    {
        std::lock_guard guard(api().lock());
        QStringList out;
        // Ordering by id gives the order of logging, and each entry is the method, a space and the
        // path.
        for (const auto &row : api().db().query(QStringLiteral("SELECT method, path FROM asc_request_log ORDER BY id")))
            out << row.value(QStringLiteral("method")).toString() + QLatin1Char(' ') + row.value(QStringLiteral("path")).toString();
        return out;
    }
    QList<standin::Row> query(const QString &sql, const QVariantList &params = {})
    {
        std::lock_guard guard(api().lock());
        return api().db().query(sql, params);
    }
};
