/*
 * Builds a complete backend in the test process and hands out view models that talk to it. The
 * members are constructed in the order they are declared, so the server has an address before the
 * client asks for it. The constructor then creates the user and stores the token, and tests track
 * apps before building a model. Direct access to the server's data goes through api(), which takes
 * no lock itself, so callers hold api().lock() around it.
 */
#pragma once
// A signed-in user with tracked apps on the in-process stand-in server, a backend client, a
// fake poll clock, a throw-away response cache and a recording history.
#include "appdetail/AppDetailViewModel.h"
#include "core/Api.h"
#include "core/Db.h"
#include "routes/AppDetail.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "support/FakePollClock.h"
#include "support/TestSupport.h"

#include <QSettings>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

// Answers reads from a fixed map and counts saves.
class RecordingHistory final : public AppDetailHistory {
public:
    // Returned by every read, whichever app id is asked for; a test fills it before the model
    // reads.
    LocalAppHistory stored;
    int reads = 0;
    int saves = 0;
    QCoro::Task<LocalAppHistory> read(qint64) override
    {
        ++reads;
        co_return stored;
    }
    QCoro::Task<void> save(AppDetail) override
    {
        ++saves;
        co_return;
    }
};

struct AppDetailEnv {
    QTemporaryDir dir;
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    AuthStore auth{client, keychain};
    FakePollClock clock;
    std::shared_ptr<RecordingHistory> history = std::make_shared<RecordingHistory>();
    qint64 userId = 0;

    explicit AppDetailEnv(int pendingMs = 0, int importMs = 0)
    {
        // The cache lives in the temporary folder, so no run sees responses left by an earlier
        // one.
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        std::lock_guard guard(api().lock());
        userId = standin::createUser(api(), {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
        keychain.write(api().issueToken(userId), QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        api().setSetting(QStringLiteral("appdetail.pending_ms"), QString::number(pendingMs));
        api().setSetting(QStringLiteral("appdetail.import_ms"), QString::number(importMs));
    }
    // Runs before the members are destroyed, so pending cache writes finish while the temporary
    // folder still exists.
    ~AppDetailEnv() { waitForCacheWritesForTesting(); }

    standin::Api &api() { return server.server().api(); }

    qint64 trackApp(const QString &name, const QString &platform = QStringLiteral("ios"), bool owned = false,
                    const QStringList &keywords = {}, const QString &storeUrl = {})
    {
        std::lock_guard guard(api().lock());
        standin::TrackedAppSeed seed;
        seed.name = name;
        seed.platform = platform;
        // "Habit Forge" becomes com.example.habitforge on Android and 1400000011 elsewhere (11
        // characters). Names of equal length share the numeric id.
        seed.storeId = platform == QLatin1String("android") ? QStringLiteral("com.example.") + name.toLower().remove(u' ')
                                                           : QString::number(1400000000 + name.size());
        seed.owned = owned;
        seed.storeUrl = storeUrl;
        const qint64 id = standin::createTrackedApp(api(), userId, seed);
        if (!keywords.isEmpty())
            standin::addTrackedKeywords(api(), id, keywords, QStringLiteral("us"));
        return id;
    }

    void setSetting(const QString &key, const QString &value)
    {
        std::lock_guard guard(api().lock());
        api().setSetting(key, value);
    }

    int keywordCount(qint64 appId)
    {
        std::lock_guard guard(api().lock());
        // COUNT(*) gives a row even when nothing matches, so the result can be dereferenced and an
        // app without keywords counts 0.
        return api().db().one(QStringLiteral("SELECT COUNT(*) AS n FROM tracked_keywords WHERE app_id = ?"), {appId})->value(QStringLiteral("n")).toInt();
    }

    std::unique_ptr<AppDetailViewModel> model(qint64 appId, std::shared_ptr<AscKeywordSync> asc = AscKeywordSync::none())
    {
        return std::make_unique<AppDetailViewModel>(appId, client, auth, clock, history, std::move(asc));
    }
};
