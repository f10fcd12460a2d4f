#pragma once
// A signed-in user with the demo account's analytics apps on the in-process stand-in (today fixed
// at 2024-03-10), and stores of those apps over the live service.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsIndexStore.h"
#include "routes/AnalyticsStore.h"

#include "support/AnalyticsClientEnv.h"

struct ReportsServerEnv : AnalyticsClientEnv {
    qint64 inboxNamed(const QString &name)
    {
        std::lock_guard guard(api().lock());
        return api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = ?"),
                              {name})->value(QStringLiteral("id")).toLongLong();
    }
    std::unique_ptr<AnalyticsAppStore> store(qint64 inbox, AnalyticsPage page, std::shared_ptr<AnalyticsService> over = {})
    {
        return std::make_unique<AnalyticsAppStore>(inbox, page, over ? over : service, index, toasts, clock, session, AnalyticsAppStore::Options{});
    }
    standin::Row inboxRow(qint64 id)
    {
        std::lock_guard guard(api().lock());
        return *api().db().one(QStringLiteral("SELECT * FROM analytics_inboxes WHERE id = ?"), {id});
    }
};
