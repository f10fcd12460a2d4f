#pragma once
// What the events tests share: one app's analytics store over a fake service whose answers the
// test gives, or over the in-process stand-in with the demo's analytics apps.
#include "analytics/data/FakeAnalyticsService.h"
#include "analytics/events/AnalyticsEventsModel.h"
#include "routes/AnalyticsStore.h"
#include "service/ResponseCache.h"

#include "support/FakePollClock.h"
#include "support/AnalyticsClientEnv.h"

#include <QTemporaryDir>

// Inbox 42 over a fake service, with the page's model; the server's day is 2024-03-10.
struct EventsFakeStore {
    QTemporaryDir dir;
    std::shared_ptr<FakeAnalyticsService> service = std::make_shared<FakeAnalyticsService>();
    AnalyticsSession session{[] {}, nullptr};
    AnalyticsIndexStore index{service, std::nullopt, session};
    AnalyticsToasts toasts;
    FakePollClock clock;
    std::unique_ptr<AnalyticsAppStore> store;
    std::unique_ptr<AnalyticsEventsModel> model;

    EventsFakeStore()
    {
        setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
        store = std::make_unique<AnalyticsAppStore>(42, AnalyticsPage::events(std::nullopt), service, index, toasts, clock, session,
                                                    AnalyticsAppStore::Options{});
        store->updateToday(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));
        model = std::make_unique<AnalyticsEventsModel>(*store);
    }
    // Calls still on their way reach their wait first (they must not find the service gone).
    ~EventsFakeStore()
    {
        settleCallsStarted(*service);
        waitForCacheWritesForTesting();
    }
};

// A signed-in client on the stand-in seeded with the demo's analytics apps, and the store of the
// named one on its Events page; the server's day is 2024-03-10.
struct EventsServerStore : AnalyticsClientEnv {
    qint64 inbox = 0;
    std::unique_ptr<AnalyticsAppStore> store;

    explicit EventsServerStore(const char *app)
    {
        {
            std::lock_guard guard(api().lock());
            inbox = api().db().one(QStringLiteral("SELECT i.id FROM analytics_inboxes i JOIN tracked_apps t ON t.id = i.tracked_app_id WHERE t.name = ?"),
                                   {QString::fromLatin1(app)})->value(QStringLiteral("id")).toLongLong();
        }
        store = std::make_unique<AnalyticsAppStore>(inbox, AnalyticsPage::events(std::nullopt), service, index, toasts, clock, session,
                                                    AnalyticsAppStore::Options{});
        store->updateToday(QDateTime(QDate(2024, 3, 10), QTime(12, 0), Qt::UTC));
    }
    // The stand-in's path of a route below the app's analytics path.
    QString path(const QString &below) const { return QStringLiteral("analytics/%1/%2").arg(inbox).arg(below); }
};
