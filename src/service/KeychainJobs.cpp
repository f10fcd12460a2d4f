#include "service/KeychainJobs.h"

#include "service/TimerClock.h"

#include <QFutureWatcher>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroSignal>

#include <atomic>
#include <chrono>
#include <memory>

namespace keychainjobs {
namespace {

std::atomic<int> g_timeoutMs{0};

QSet<const Keychain *> &offThreadForTesting()
{
    static QSet<const Keychain *> set;
    return set;
}

// The user's keyring may prompt; process-local ones answer at once.
bool runsOffThread(const Keychain &keychain)
{
    return &keychain == &Keychain::system() || offThreadForTesting().contains(&keychain);
}

// One thread, so that jobs run in the order started; it stays for the whole process.
QThreadPool &jobThread()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

} // namespace

int timeoutMs()
{
    const int ms = g_timeoutMs.load();
    return ms > 0 ? ms : Keychain::readTimeoutMs;
}

void setTimeoutForTesting(int ms)
{
    g_timeoutMs.store(ms);
}

void waitForJobsForTesting()
{
    jobThread().waitForDone();
}

void runOffThreadForTesting(Keychain *keychain, bool offThread)
{
    if (offThread)
        offThreadForTesting().insert(keychain);
    else
        offThreadForTesting().remove(keychain);
}

namespace {

// Between a write job and the caller waiting for it: whichever settles first decides whether the
// write counts. The job that finds its caller gone undoes what it wrote, on the job thread, so
// that no job started later sees the given-up value.
struct KeychainWriteRace {
    enum : int { pending, done, givenUp };
    std::atomic<int> state{pending};
    bool written = false;  // set by the job before it settles
};

} // namespace

QCoro::Task<bool> writeWithin(Keychain &keychain, QString value, QString account, Keychain::Accessibility accessibility,
                              std::optional<QString> previous)
{
    if (!runsOffThread(keychain))
        co_return keychain.write(value, account, accessibility);
    Keychain *store = &keychain;
    const auto race = std::make_shared<KeychainWriteRace>();
    const auto write = [store, value, account, accessibility, previous, race] {
        race->written = store->write(value, account, accessibility);
        int expected = KeychainWriteRace::pending;
        if (race->state.compare_exchange_strong(expected, KeychainWriteRace::done))
            return;
        // The caller was told the write failed: it must not land.
        if (race->written) {
            if (previous)
                store->write(*previous, account, accessibility);
            else
                store->remove(account);
        }
    };
    const QFuture<void> future = QtConcurrent::run(&jobThread(), write);
    if (!future.isFinished()) {
        QFutureWatcher<void> watcher;
        watcher.setFuture(future);
        QCoro::Task<bool> waiting = timerclock::finishedWithin(&watcher, std::chrono::milliseconds(timeoutMs()));
        const bool finished = co_await std::move(waiting);
        if (!finished) {
            int expected = KeychainWriteRace::pending;
            if (race->state.compare_exchange_strong(expected, KeychainWriteRace::givenUp))
                co_return false;
            // The job settled just now: its answer counts.
        }
    }
    co_return race->state.load() == KeychainWriteRace::done && race->written;
}

void removeLater(Keychain &keychain, QString account)
{
    if (!runsOffThread(keychain)) {
        keychain.remove(account);
        return;
    }
    Keychain *store = &keychain;
    const auto remove = [store, account] { store->remove(account); };
    // Nothing waits for it: the job thread runs it before any later keyring job.
    (void)QtConcurrent::run(&jobThread(), remove);
}

} // namespace keychainjobs
