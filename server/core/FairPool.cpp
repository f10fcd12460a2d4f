#include "core/FairPool.h"

#include <algorithm>

namespace standin {

FairPool::FairPool(int maxThreads, int ownerThreads)
    : m_maxThreads(std::max(2, maxThreads)),
      m_ownerThreads(ownerThreads > 0 ? std::min(ownerThreads, m_maxThreads - 1) : m_maxThreads - 1)
{
}

FairPool::~FairPool()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

void FairPool::start(const QString &owner, std::function<void()> job)
{
    std::lock_guard guard(m_lock);
    std::deque<std::function<void()>> &queue = m_queues[owner];
    if (queue.empty())
        m_turns.push_back(owner);
    queue.push_back(std::move(job));
    ++m_waiting;
    // A thread of its own when the idle ones are spoken for by the jobs waiting already.
    if (m_waiting > m_idle && int(m_threads.size()) < m_maxThreads)
        m_threads.emplace_back([this] { work(); });
    else
        m_wake.notify_one();
}

int FairPool::waiting() const
{
    std::lock_guard guard(m_lock);
    return m_waiting;
}

std::deque<QString>::iterator FairPool::nextTurn()
{
    const int limit = ownerThreadLimit();
    return std::find_if(m_turns.begin(), m_turns.end(), [this, limit](const QString &owner) {
        const auto running = m_running.find(owner);
        return running == m_running.end() || running->second < limit;
    });
}

void FairPool::work()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        ++m_idle;
        // An owner at its limit keeps its place in the turns; the next owner is served meanwhile.
        m_wake.wait(guard, [this] { return nextTurn() != m_turns.end() || m_stopping; });
        --m_idle;
        const auto turn = nextTurn();
        if (turn == m_turns.end())
            return;  // stopping, and nothing this thread may take: the threads still running take the rest
        const QString owner = *turn;
        m_turns.erase(turn);
        const auto queue = m_queues.find(owner);
        std::function<void()> job = std::move(queue->second.front());
        queue->second.pop_front();
        if (queue->second.empty())
            m_queues.erase(queue);
        else
            m_turns.push_back(owner);
        --m_waiting;
        ++m_running[owner];
        // Another job that may start now goes to an idle thread rather than waiting for this one.
        if (m_idle > 0 && nextTurn() != m_turns.end())
            m_wake.notify_one();
        guard.unlock();
        try {
            job();
        } catch (...) {
        }
        job = nullptr;  // what it holds goes before the next job waits
        guard.lock();
        if (--m_running[owner] == 0)
            m_running.erase(owner);
    }
}

} // namespace standin
