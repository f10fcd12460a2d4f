#pragma once
// A signed-in client (SignedInEnv) with the analytics layer over it, as the analytics screens'
// tests build on: the live service, the session, the apps index and the toasts, with today fixed
// at 2024-03-10 (a Sunday) and, unless told otherwise, the demo's analytics apps on the account.
#include "analytics/data/AnalyticsIndexStore.h"
#include "analytics/data/AnalyticsService.h"
#include "analytics/data/AnalyticsSession.h"
#include "analytics/data/AnalyticsToasts.h"
#include "routes/AnalyticsStore.h"
#include "support/SignedInEnv.h"

#include <memory>
#include <mutex>

struct AnalyticsClientEnv : SignedInEnv {
    std::shared_ptr<AnalyticsService> service = std::make_shared<LiveAnalyticsService>(client);
    AnalyticsSession session{[] {}, nullptr};
    AnalyticsIndexStore index{service, QStringLiteral("analytics.index"), session};
    AnalyticsToasts toasts;

    explicit AnalyticsClientEnv(bool demo = true)
    {
        setSetting(QStringLiteral("analytics.today"), QStringLiteral("2024-03-10"));
        if (demo) {
            std::lock_guard guard(api().lock());
            standin::seedAnalyticsDemo(api(), userId);
        }
    }
};
