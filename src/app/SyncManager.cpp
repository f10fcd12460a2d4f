/*
 * Runs registered steps as passes, repeated by a loop or run singly through syncOnce. The loop and
 * its pass share one cancel token, which stop() and the destructor cancel; both look at it after a
 * suspension, before going on. As the manager can be destroyed while a coroutine is suspended, the
 * coroutines also hold a QPointer to it and test that before touching members again.
 */
#include "app/SyncManager.h"

#include "app/SyncClock.h"
#include "app/UpdateGateStore.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/AuthStore.h"

#include <QPointer>

namespace {
QList<SyncStepEntry> &syncStepRegistry()
{
    static QList<SyncStepEntry> steps;
    return steps;
}
} // namespace

void registerSyncStep(int order, QString name, SyncStep step)
{
    auto &steps = syncStepRegistry();
    SyncStepEntry entry{order, std::move(name), std::move(step)};
    // Stable: steps of equal order keep their registration order.
    auto at = std::upper_bound(steps.begin(), steps.end(), order,
                               [](int o, const SyncStepEntry &e) { return o < e.order; });
    steps.insert(at, std::move(entry));
}

QList<SyncStepEntry> registeredSyncSteps()
{
    // Returns a copy, so later registrations do not change a list the caller is walking.
    return syncStepRegistry();
}

SyncPass::SyncPass(APIClient &api, AuthStore &auth, std::shared_ptr<SyncCancelToken> token)
    : api(api), auth(auth), m_token(std::move(token))
{
}

bool SyncPass::isCancelled() const
{
    // A pass built without a token counts as not cancelled.
    return m_token && m_token->isCancelled();
}

SyncManager::SyncManager(APIClient &api, AuthStore &auth, UpdateGateStore &gate, SyncClock &clock,
                         std::optional<QList<SyncStepEntry>> steps, QObject *parent)
    : QObject(parent), m_api(api), m_auth(auth), m_gate(gate), m_clock(clock), m_steps(std::move(steps))
{
    // A list given by the caller gets the same order as the registry: ascending, with equal orders
    // left as they were given.
    if (m_steps) {
        std::stable_sort(m_steps->begin(), m_steps->end(),
                         [](const SyncStepEntry &a, const SyncStepEntry &b) { return a.order < b.order; });
    }
}

SyncManager::~SyncManager()
{
    if (m_loopToken)
        m_loopToken->cancel();
}

SyncManager &SyncManager::shared()
{
    static SyncManager *manager =
        new SyncManager(APIClient::shared(), AuthStore::shared(), UpdateGateStore::shared(), SyncClock::system());
    return *manager;
}

QStringList SyncManager::stepNames() const
{
    QStringList names{QStringLiteral("minimum version")};
    for (const SyncStepEntry &e : m_steps ? *m_steps : syncStepRegistry())
        names.append(e.name);
    return names;
}

void SyncManager::start()
{
    if (m_running)
        return;
    m_running = true;
    // Each start makes a new token. A loop stopped earlier but still suspended in a pass keeps its
    // old, cancelled token, so a quick restart cannot revive it beside the new loop.
    m_loopToken = std::make_shared<SyncCancelToken>();
    emit runningChanged();
    runLoop(m_loopToken);  // runs on; ends when the token is cancelled
}

void SyncManager::stop()
{
    if (m_loopToken) {
        m_loopToken->cancel();
        m_loopToken.reset();
    }
    // The previous state is kept so that stopping an idle manager emits nothing.
    const bool was = m_running;
    m_running = false;
    if (was)
        emit runningChanged();
}

QCoro::Task<void> SyncManager::runLoop(std::shared_ptr<SyncCancelToken> token)
{
    QPointer<SyncManager> self = this;
    while (self && !token->isCancelled()) {
        // Tasks are made before they are awaited: temporaries inside a co_await expression are
        // not destroyed reliably by this compiler.
        QCoro::Task<void> pass = self->runPass(token);
        co_await std::move(pass);
        if (!self || token->isCancelled())
            co_return;
        // The wait begins when the pass ends, so a pass of 20 seconds puts the starts of two
        // passes 920 seconds apart.
        QCoro::Task<void> sleep = self->m_clock.sleep(interval, token);
        co_await std::move(sleep);
    }
}

QCoro::Task<void> SyncManager::syncOnce()
{
    // While the loop runs, a single pass borrows its token and so ends with stop(). Otherwise it
    // gets a token of its own, which stop() does not reach.
    std::shared_ptr<SyncCancelToken> token = m_loopToken ? m_loopToken : std::make_shared<SyncCancelToken>();
    QCoro::Task<void> pass = runPass(std::move(token));
    co_await std::move(pass);
}

QCoro::Task<void> SyncManager::runPass(std::shared_ptr<SyncCancelToken> token)
{
    QPointer<SyncManager> self = this;
    // Copied before the first suspension, so a step registered while this pass waits joins the
    // next pass and cannot disturb the iteration.
    const QList<SyncStepEntry> steps = m_steps ? *m_steps : syncStepRegistry();
    auto pass = std::make_shared<SyncPass>(m_api, m_auth, token);

    QCoro::Task<void> checking = m_gate.check();
    co_await std::move(checking);
    for (const SyncStepEntry &entry : steps) {
        if (!self || token->isCancelled())
            break;
        bool failed = false;
        bool unauthorized = false;
        try {
            QCoro::Task<void> running = entry.step(pass);
            co_await std::move(running);
        } catch (const APIError &e) {
            failed = true;
            // The error kind is only noted here; signing out waits until the manager is known to
            // be still alive.
            unauthorized = e.kind() == APIError::Kind::unauthorized;
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return;
        if (unauthorized)
            m_auth.signOut();
        if (failed)
            break;
    }
    if (!self)
        co_return;
    // Reached after a failed or cancelled pass too, so neither the count nor the signal means that
    // every step succeeded.
    ++m_passCount;
    emit passFinished();
}

#include "moc_SyncManager.cpp"
