/*
 * Runs jobs on a bounded set of threads, with the worker lists, queue and counters guarded by
 * m_lock. start() gives a job to a waiting worker, else to a new thread, else to the queue. Each
 * thread loops in work(), taking queued jobs before it goes idle, and waitForDone() watches m_busy
 * and the queue.
 */
#include "core/WorkerPool.h"

#include <pthread.h>

#include <algorithm>
#include <thread>

namespace standin {

struct WorkerPool::Worker {
    std::thread thread;
    std::condition_variable wake;
    std::function<void()> job;  // handed over by start(), under the pool's lock
};

WorkerPool::WorkerPool(int maxThreads) : m_max(std::max(1, maxThreads))
{
}

WorkerPool::~WorkerPool()
{
    waitForDone();
    {
        std::lock_guard guard(m_lock);
        m_ending = true;
        // After waitForDone(), if nothing calls start() meanwhile, every worker is listed here:
        // work() lowers m_busy and lists itself without releasing the lock in between.
        for (Worker *w : m_waiting)
            w->wake.notify_one();
    }
    for (const auto &w : m_workers)
        w->thread.join();
}

void WorkerPool::start(std::function<void()> job)
{
    std::unique_lock guard(m_lock);
    if (!m_waiting.empty()) {
        Worker *w = m_waiting.back();
        m_waiting.pop_back();
        w->job = std::move(job);
        // Counted at hand-over, not when the worker wakes, so waitForDone() cannot see zero while
        // a job is still on its way.
        ++m_busy;
        guard.unlock();
        w->wake.notify_one();
        return;
    }
    if (int(m_workers.size()) < m_max) {
        auto worker = std::make_unique<Worker>();
        Worker *w = worker.get();
        w->job = std::move(job);
        ++m_busy;
        m_workers.push_back(std::move(worker));
        w->thread = std::thread([this, w] { work(w); });
        return;
    }
    m_queue.push_back(std::move(job));
}

void WorkerPool::work(Worker *self)
{
    pthread_setname_np(pthread_self(), "standin-worker");
    std::unique_lock guard(m_lock);
    for (;;) {
        std::function<void()> job = std::move(self->job);
        self->job = nullptr;
        guard.unlock();
        job();
        job = nullptr;  // what the job held goes before the worker says it is done
        guard.lock();
        // Going from one job straight to a queued one leaves m_busy unchanged, as the worker never
        // stops being busy.
        if (!m_queue.empty()) {
            self->job = std::move(m_queue.front());
            m_queue.pop_front();
            continue;
        }
        if (--m_busy == 0)
            m_idle.notify_all();
        m_waiting.push_back(self);
        self->wake.wait(guard, [this, self] { return self->job || m_ending; });
        // Reached without a job only when the pool is ending; a job already handed over is still
        // run first.
        if (!self->job)
            return;
    }
}

void WorkerPool::waitForDone()
{
    std::unique_lock guard(m_lock);
    m_idle.wait(guard, [this] { return m_busy == 0 && m_queue.empty(); });
}

int WorkerPool::threadCount() const
{
    std::lock_guard guard(m_lock);
    return int(m_workers.size());
}

int WorkerPool::idleCount() const
{
    std::lock_guard guard(m_lock);
    return int(m_waiting.size());
}

} // namespace standin
