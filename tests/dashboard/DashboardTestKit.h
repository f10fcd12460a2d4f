/*
 * Gives dashboard tests a working environment and made-up data. Building a DashboardEnv points the
 * response cache at a temporary folder, creates a user on the local server, puts that user's token
 * in the in-memory keychain and only then makes the view model. Tests change server settings or
 * revoke the token through helpers that take the server's lock. A separate function builds
 * dashboard answers from fixed formulas, so the same arguments give the same answer each time.
 */
#pragma once
// A signed-in dashboard against the in-process stand-in server with a throw-away response cache.
#include "core/Api.h"
#include "dashboard/DashboardViewModel.h"
#include "routes/Auth.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <memory>
#include <mutex>

// The order of the members matters: the client needs the server's address and the keychain, and
// the auth store needs both of those. They are destroyed in reverse, so the folder goes last.
struct DashboardEnv {
    QTemporaryDir dir;
    testsupport::LocalServer server;
    InMemoryKeychain keychain;
    APIClient client{server.siteAddress(), &keychain};
    AuthStore auth{client, keychain};
    std::unique_ptr<DashboardViewModel> model;
    qint64 userId = 0;
    QString token;

    DashboardEnv()
    {
        // Comes first, so nothing the environment does later can write to the real cache.
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        {
            // Released at the end of the block, before the view model is made.
            std::lock_guard guard(api().lock());
            userId = standin::createUser(api(), {QStringLiteral("Ada"), QStringLiteral("ada@example.test"), QStringLiteral("secret-pass-1")});
            token = api().issueToken(userId);
            keychain.write(token, QStringLiteral("api_token"), Keychain::Accessibility::afterFirstUnlock);
        }
        model = std::make_unique<DashboardViewModel>(client, auth);
        // The callback holds a bare pointer to the model, which is also passed along as the last
        // argument. Making a new model means registering again.
        auth.registerReset(AuthStore::ResetOrder::dashboard, [m = model.get()] { m->reset(); }, model.get());
    }
    ~DashboardEnv()
    {
        // The model goes first so that it starts no more work. Then pending cache writes are
        // waited for while the temporary folder still exists, as members are destroyed after this
        // body.
        model.reset();
        waitForCacheWritesForTesting();
    }
    standin::Api &api() { return server.server().api(); }
    void setSetting(const QString &key, const QString &value)
    {
        std::lock_guard guard(api().lock());
        api().setSetting(key, value);
    }
    void revokeToken()
    {
        std::lock_guard guard(api().lock());
        api().revokeToken(token);
    }
};

// A dashboard answer with `apps` apps (ids 1...), with or without a portfolio.
inline DashboardResponse sampleDashboard(int apps, bool portfolio, int movesPerApp = 1)
{
    DashboardResponse r;
    r.defaultCountry = QStringLiteral("gb");
    r.storefronts = {Storefront{QStringLiteral("us"), QStringLiteral("United States")},
                     Storefront{QStringLiteral("gb"), QStringLiteral("United Kingdom")}};
    r.keywordListsCount = 2;
    static const char *const names[] = {"Photo Studio", "Habit Loop", "Budget Buddy", "Sleep Well", "Focus Timer", "Zen Notes"};
    // The remainders spread the optional cases over the apps: i = 1 has no impressions, i = 2 is
    // in gb, i = 3 was never checked and i = 4 is on Android.
    for (int i = 0; i < apps; ++i) {
        DashboardApp a;
        a.id = i + 1;
        // Names repeat after six apps, so later ones get their index: i = 6 becomes "Photo Studio
        // 6".
        a.name = QString::fromLatin1(names[i % 6]) + (i >= 6 ? QStringLiteral(" %1").arg(i) : QString());
        a.country = i % 3 == 2 ? QStringLiteral("gb") : QStringLiteral("us");
        a.keywordsCount = 100 + i * 37;
        a.lastCheckedAt = i % 4 == 3 ? RankCheckState::never() : RankCheckState::checked(QStringLiteral("2026-12-15T06:00:00Z"));
        a.inTop10 = (i * 7) % 11;
        a.inTop50 = a.inTop10 + 9;
        if (i % 3 != 1)
            a.impressions = 800 + i * 531;
        a.visibilityDelta = (i % 5) - 2;
        a.visibilitySeries = {10, 12, 11, 15, 14 + i % 4, 18, 17 + i % 3};
        a.platform = i % 5 == 4 ? StorePlatform::android : StorePlatform::ios;
        if (i % 2 == 0)
            a.syncedAt = QStringLiteral("2h ago");
        QList<AppMove> moves;
        for (int m = 0; m < movesPerApp; ++m)
            moves.append(AppMove{QStringLiteral("keyword %1-%2").arg(i).arg(m), 20 + m, 12 - (m % 5), 8 + m - (m % 5)});
        a.moves = moves;
        r.apps.append(a);
    }
    if (portfolio) {
        PortfolioSummary p;
        p.apps = apps;
        p.keywords = 1204;
        p.storefronts = 2;
        p.inTop10 = 14;
        p.inTop50 = 61;
        p.lastCheckedAt = RankCheckState::checked(QStringLiteral("2026-12-15T06:00:00Z"));
        p.visibilityDelta = 6;
        QList<ReachPoint> series;
        QString day = QStringLiteral("2026-08-01");
        // Covers 120 days, from 2026-08-01 to 2026-11-28. Every ninth day, starting with the
        // first, has no page views.
        for (int d = 0; d < 120; ++d, day = shiftDay(day, 1))
            series.append(ReachPoint{day, 900 + (d * 37) % 400 + d * 4, 30 + (d * 13) % 25,
                                     d % 9 == 0 ? std::nullopt : std::optional<qint64>(210 + (d * 17) % 90)});
        p.series = series;
        p.seriesFrom = QStringLiteral("2026-08-01");
        // Taken from the last point, so it stays right if the number of days changes.
        p.analyticsThrough = series.last().date + QStringLiteral("T23:59:59Z");
        r.portfolio = p;
        r.ascConnected = true;
    }
    return r;
}
