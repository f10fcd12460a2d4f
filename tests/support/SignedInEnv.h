#pragma once
// A signed-in client against the in-process stand-in server: a user with a session token in an
// in-memory keychain, the backend client and session store, a fake poll clock and a throw-away
// response cache. Forced answers and settings go through the server's lock.
#include "core/Api.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "support/FakePollClock.h"
#include "support/QuietNetwork.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <mutex>

struct SignedInEnv {
    QTemporaryDir dir;
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    AuthStore auth{client, keychain};
    FakePollClock clock;
    qint64 userId = 0;

    SignedInEnv()
    {
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        std::lock_guard guard(api().lock());
        userId = standin::createUser(api(), {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
        keychain.write(api().issueToken(userId), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
    }
    ~SignedInEnv() { waitForCacheWritesForTesting(); }

    standin::Api &api() { return server.server().api(); }

    // A tracked app of the user, straight into the stand-in's table; its id.
    qint64 addTrackedApp(const QString &storeId, const QString &platform = QStringLiteral("ios"), bool owned = false)
    {
        std::lock_guard guard(api().lock());
        api().db().exec(QStringLiteral("INSERT INTO tracked_apps(user_id, name, platform, store_id, country, owned) VALUES(?, ?, ?, ?, 'us', ?)"),
                        {userId, QString(QStringLiteral("App ") + storeId), platform, storeId, owned ? 1 : 0});
        return api().db().lastInsertId();
    }
    // The next `times` answers to "<method> /api/v1/<path>".
    void force(const QString &method, const QString &path, standin::Reply reply, int times = 1)
    {
        std::lock_guard guard(api().lock());
        api().forceReply(method, QStringLiteral("/api/v1/") + path, std::move(reply), times);
    }
    void setSetting(const QString &key, const QString &value)
    {
        std::lock_guard guard(api().lock());
        api().setSetting(key, value);
    }
    // Runs the event loop until `done` holds (or the time runs out). The default limit is
    // generous: it only runs out when something is wrong, never on a busy machine.
    template <class F>
    bool waitUntil(F done, int ms = 20000)
    {
        return testsupport::processEventsUntil(done, ms);
    }
    // True while the client has a request on its way to the server.
    bool isAsking() const { return testsupport::isAsking(client); }
    // Waits until the client has nothing more to ask (support/QuietNetwork.h).
    bool waitForQuietNetwork(int ms = 20000) { return testsupport::waitForQuietNetwork(client, ms); }
};
