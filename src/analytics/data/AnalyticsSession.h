#pragma once
// What the analytics stores need of the session: signing out on an unauthorized answer and
// refreshing the signed-in user after analytics was turned on. The shared stores use the
// application's session store; tests pass their own.
#include <QCoro/QCoroTask>

#include <functional>

struct AnalyticsSession {
    std::function<void()> signOut;
    std::function<QCoro::Task<void>()> refreshUser;

    // The application's session store (AuthStore::shared()).
    static AnalyticsSession application();
};
