#pragma once
// A signed-in setup against the in-process stand-in server for the tracked apps: keychain with a
// session token, backend client, session store, the apps view model and a throw-away cache.
#include "apps/AppsViewModel.h"
#include "core/Api.h"
#include "routes/Auth.h"
#include "routes/Integrations.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <memory>
#include <mutex>

struct AppsEnv {
    QTemporaryDir dir;
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    AuthStore auth{client, keychain};
    std::unique_ptr<AppsViewModel> model;
    qint64 userId = 0;

    AppsEnv()
    {
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        {
            std::lock_guard guard(api().lock());
            userId = standin::createUser(api(), {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
            keychain.write(api().issueToken(userId), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        }
        model = std::make_unique<AppsViewModel>(client, auth);
        auth.registerReset(AuthStore::ResetOrder::apps, [m = model.get()] { m->reset(); }, model.get());
    }
    ~AppsEnv()
    {
        model.reset();
        waitForCacheWritesForTesting();
    }
    standin::Api &api() { return server.server().api(); }

    // The account connects its App Store Connect team with a read-only key, as Settings does: the
    // service imports the own apps through it.
    void connectAppStoreConnect()
    {
        std::lock_guard guard(api().lock());
        standin::connectAscTeamKey(api(), userId, QStringLiteral("Team"));
    }

    // Tracks a catalogue app on the server directly; its tracked app id.
    qint64 trackOnServer(const QString &storeId, const QString &country = QStringLiteral("us"), QStringList keywords = {})
    {
        QCoro::Task<qint64> t = ReverseLookupActions::trackApp(StoreAppRef{StorePlatform::ios, storeId}, country, &client);
        const qint64 id = testsupport::run(std::move(t));
        if (!keywords.isEmpty())
            testsupport::run(ReverseLookupActions::addKeywords(keywords, id, country, &client));
        return id;
    }
};
