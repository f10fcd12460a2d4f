/*
 * Builds a whole signed-in icon generator for one test: a local server, a client and auth store
 * over an in-memory keychain, and a view model that sleeps on a fake clock. The constructor
 * creates the user and stores its token before the model exists, so a test can load or generate at
 * once. Tests then change the server's state through the helpers, which take the server's lock,
 * and move polling on with nextPoll() instead of real time.
 */
#pragma once
// A signed-in icon generator against the in-process stand-in server, on a fake poll clock and a
// throw-away response cache; the save dialog is a scripted chooser.
#include "core/Api.h"
#include "icons/IconGeneratorViewModel.h"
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

#include <memory>
#include <mutex>

class ScriptedChooser : public SaveFileChooser {
public:
    std::optional<QString> answer;  // none: the user cancels
    QStringList proposed;
    QCoro::Task<std::optional<QString>> chooseSaveFile(QString proposedName) override
    {
        proposed.append(proposedName);
        co_return answer;
    }
};

// Members are destroyed in reverse order, so the model, which holds references to client, auth and
// clock, must stay below them, and dir stays first so that the folder outlives everything that
// writes into it.
struct IconsEnv {
    QTemporaryDir dir;
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    AuthStore auth{client, keychain};
    FakePollClock clock;
    ScriptedChooser chooser;
    std::unique_ptr<IconGeneratorViewModel> model;
    qint64 userId = 0;
    QString token;

    explicit IconsEnv(const QString &outcome = QStringLiteral("completed"), int pendingMs = 0)
    {
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        {
            std::lock_guard guard(api().lock());
            userId = standin::createUser(api(), {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
            token = api().issueToken(userId);
            keychain.write(token, QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
            api().setSetting(QStringLiteral("icons.outcome"), outcome);
            api().setSetting(QStringLiteral("icons.pending_ms"), QString::number(pendingMs));
        }
        model = std::make_unique<IconGeneratorViewModel>(client, auth, clock);
        model->setSaveFileChooser(&chooser);
        auth.registerReset(AuthStore::ResetOrder::iconGenerator, [m = model.get()] { m->reset(); }, model.get());
    }
    ~IconsEnv()
    {
        // The model goes first so that it can start no further cache write; the wait then lets
        // pending writes finish while dir still exists.
        model.reset();
        waitForCacheWritesForTesting();
    }

    standin::Api &api() { return server.server().api(); }
    void setSetting(const QString &key, const QString &value)
    {
        std::lock_guard guard(api().lock());
        api().setSetting(key, value);
    }
    void setCredits(qint64 credits)
    {
        std::lock_guard guard(api().lock());
        // The upsert works whether or not the user already has a credits row. The model sees the
        // new number only after its next load.
        api().db().exec(QStringLiteral("INSERT INTO icon_credits(user_id, credits) VALUES(?, ?) "
                                       "ON CONFLICT(user_id) DO UPDATE SET credits = excluded.credits"),
                        {userId, credits});
    }
    int generationCount()
    {
        std::lock_guard guard(api().lock());
        return api().db().one(QStringLiteral("SELECT COUNT(*) AS n FROM icon_generations"))->value(QStringLiteral("n")).toInt();
    }
    void revokeToken()
    {
        std::lock_guard guard(api().lock());
        api().revokeToken(token);
    }
    template <class F>
    bool waitUntil(F done, int ms = 5000)
    {
        return testsupport::processEventsUntil(done, ms);
    }
    // One poll interval passes; waits for the poll's answer to be applied, and for what it led to.
    void nextPoll()
    {
        // Read before the clock moves, since the advance may send the poll at once.
        const int before = model->pollsSent();
        clock.advance(IconGeneratorViewModel::pollIntervalMs);
        // A sent poll is not enough: the answer counts as applied once the model sleeps again for
        // the next poll or has stopped generating.
        waitUntil([&] { return model->pollsSent() > before && (clock.sleeperCount() > 0 || !model->isGenerating()); }, 5000);
        QTest::qVerify(testsupport::waitForQuietNetwork(client), "waitForQuietNetwork", "the poll kept asking the server", __FILE__, __LINE__);
    }
    void loadWithInput()
    {
        testsupport::run(model->load());
        model->setAppName(QStringLiteral("Focus Timer"));
        model->setPrompt(QStringLiteral("A calm pomodoro timer"));
    }
};
