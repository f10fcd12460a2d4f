#include "service/KeychainJobs.h"

#include "service/TimerClock.h"

#include <QFutureWatcher>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroSignal>

#include <atomic>
#include <chrono>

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

QCoro::Task<bool> writeWithin(Keychain &keychain, QString value, QString account, Keychain::Accessibility accessibility)
{
    if (!runsOffThread(keychain))
        co_return keychain.write(value, account, accessibility);
    Keychain *store = &keychain;
    const auto write = [store, value, account, accessibility] { return store->write(value, account, accessibility); };
    const QFuture<bool> future = QtConcurrent::run(&jobThread(), write);
    if (!future.isFinished()) {
        QFutureWatcher<bool> watcher;
        watcher.setFuture(future);
        QCoro::Task<bool> waiting = timerclock::finishedWithin(&watcher, std::chrono::milliseconds(timeoutMs()));
        const bool finished = co_await std::move(waiting);
        if (!finished)
            co_return false;
    }
    co_return future.resultCount() > 0 && future.result();
}

void removeLater(Keychain &keychain, QString account)
{
    if (!runsOffThread(keychain)) {
        keychain.remove(account);
        return;
    }
    Keychain *store = &keychain;
    const auto remove = [store, account] { store->remove(account); };
    QtConcurrent::run(&jobThread(), remove);
}

} // namespace keychainjobs
