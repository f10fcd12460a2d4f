#pragma once
// A signed-in keyword lists setup against the in-process stand-in server: keychain with a session
// token, backend client, session store, a fake poll clock, a throw-away response cache, and
// helpers that make lists straight in the server's state.
#include "support/FakePollClock.h"
#include "keywords/lists/KeywordListDetailViewModel.h"
#include "keywords/lists/KeywordListsViewModel.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "support/TestSupport.h"
#include "core/Api.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

struct ListsEnv {
    QTemporaryDir dir;
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    AuthStore auth{client, keychain};
    FakePollClock clock;
    qint64 userId = 0;

    // `pendingMs`: how long the server keeps a new term pending.
    explicit ListsEnv(qint64 pendingMs = 0)
    {
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        std::lock_guard guard(api().lock());
        userId = standin::createUser(api(), {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
        keychain.write(api().issueToken(userId), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        api().setSetting(QStringLiteral("keywords.pending_ms"), QString::number(pendingMs));
        api().setSetting(QStringLiteral("keywords.estimate_ms"), QStringLiteral("0"));
    }
    ~ListsEnv() { waitForCacheWritesForTesting(); }

    standin::Api &api() { return server.server().api(); }
    void setPendingMs(qint64 ms)
    {
        std::lock_guard guard(api().lock());
        api().setSetting(QStringLiteral("keywords.pending_ms"), QString::number(ms));
    }

    // Makes a list through the client (as the lists screen does) and returns its id.
    qint64 makeList(const QString &name, const QString &terms, const QString &country = QStringLiteral("us"),
                    StorePlatform platform = StorePlatform::ios)
    {
        KeywordListsViewModel lists(client, auth);
        const bool ok = testsupport::run(lists.create(name, terms, country, platform));
        if (!ok || lists.lists().isEmpty())
            return 0;
        return lists.lists().first().id;  // newest first
    }

    std::unique_ptr<KeywordListDetailViewModel> detailStore(qint64 listId)
    {
        return std::make_unique<KeywordListDetailViewModel>(listId, client, auth, clock);
    }

    int rowCount(qint64 listId)
    {
        std::lock_guard guard(api().lock());
        const auto row = api().db().one(QStringLiteral("SELECT COUNT(*) AS n FROM keyword_list_terms WHERE list_id = ?"), {listId});
        return row ? row->value(QStringLiteral("n")).toInt() : -1;
    }

    template <class F>
    static bool waitUntil(F done, int ms = 5000)
    {
        return testsupport::processEventsUntil(done, ms);
    }
};
