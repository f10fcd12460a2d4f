/*
 * Gives each test its own server, session and view model, built in that order by the members and
 * constructor of ResearchEnv. A test drives the model, moves the fake clock by hand and spins the
 * event loop with waitUntil or settleTasks, then reads the server's table to see which resolve
 * requests arrived. Direct calls on the server's Api object are made here while holding its lock.
 */
#pragma once
// A signed-in research setup against the in-process stand-in server: keychain with a session
// token, backend client, session store, a fake poll clock and a throw-away response cache.
#include "support/FakePollClock.h"
#include "keywords/research/KeywordResearchViewModel.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "support/TestSupport.h"
#include "core/Api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

struct ResearchEnv {
    QTemporaryDir dir;
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    // Declaration order matters from here on: the client needs the server's address and the
    // keychain, and auth needs the client. Members are built top down and destroyed bottom up.
    APIClient client{server.siteAddress(), &keychain};
    AuthStore auth{client, keychain};
    FakePollClock clock;
    std::unique_ptr<KeywordResearchViewModel> model;
    qint64 userId = 0;

    // `pendingMs`/`estimateMs`: how long the server keeps new terms pending and values estimated.
    explicit ResearchEnv(int pendingMs = 0, int estimateMs = 60000)
    {
        // The cache folder and the saved platform outlive a single ResearchEnv, so both are reset
        // before the model is created; otherwise a test could start from what an earlier one left.
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        QSettings().remove(QStringLiteral("keywordResearch.platform"));
        {
            std::lock_guard guard(api().lock());
            userId = standin::createUser(api(), {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
            keychain.write(api().issueToken(userId), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
            api().setSetting(QStringLiteral("keywords.pending_ms"), QString::number(pendingMs));
            api().setSetting(QStringLiteral("keywords.estimate_ms"), QString::number(estimateMs));
        }
        model = std::make_unique<KeywordResearchViewModel>(client, auth, clock);
        auth.registerReset(AuthStore::ResetOrder::keywordResearch, [m = model.get()] { m->reset(); }, model.get());
    }
    ~ResearchEnv()
    {
        // The model goes first, while the client, auth and clock it was given still exist. Cache
        // writes are then awaited before the temporary folder is deleted with dir.
        model.reset();
        waitForCacheWritesForTesting();
    }

    standin::Api &api() { return server.server().api(); }
    void setSetting(const QString &key, const QString &value)
    {
        std::lock_guard guard(api().lock());
        api().setSetting(key, value);
    }
    struct ResolveRequest {
        QStringList terms;
        QString country;
        QString platform;
        bool log = false;
    };
    // The resolve requests the server received, oldest first.
    QList<ResolveRequest> resolveRequests()
    {
        std::lock_guard guard(api().lock());
        QList<ResolveRequest> out;
        for (const auto &row : api().db().query(QStringLiteral("SELECT terms, country, platform, log FROM keyword_resolve_requests ORDER BY id"))) {
            ResolveRequest r;
            // The terms column holds a JSON array as text, so one row can carry several terms.
            for (const QJsonValue &v : QJsonDocument::fromJson(row.value(QStringLiteral("terms")).toString().toUtf8()).array())
                r.terms.append(v.toString());
            r.country = row.value(QStringLiteral("country")).toString();
            r.platform = row.value(QStringLiteral("platform")).toString();
            r.log = row.value(QStringLiteral("log")).toInt() != 0;
            out.append(r);
        }
        return out;
    }
    // Counts resolve requests only; other calls to the server are not included.
    int requestCount() { return int(resolveRequests().size()); }

    // Runs the event loop until `done` holds (or the time runs out).
    template <class F>
    bool waitUntil(F done, int ms = 5000)
    {
        return testsupport::processEventsUntil(done, ms);
    }
    // All three conditions must hold at the same moment. The result is false when the time runs
    // out, so a test should check it.
    bool settleTasks(int ms = 5000)
    {
        return waitUntil([this] { return model->runningTasks() == 0 && !model->isResolving() && !model->pollRequestInFlight(); }, ms);
    }
};
