#include "core/FairPool.h"

#include <algorithm>

namespace standin {

FairPool::FairPool(int maxThreads) : m_maxThreads(std::max(1, maxThreads)) {}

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

void FairPool::work()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        ++m_idle;
        m_wake.wait(guard, [this] { return !m_turns.empty() || m_stopping; });
        --m_idle;
        if (m_turns.empty())
            return;  // stopping, and nothing left to do
        const QString owner = m_turns.front();
        m_turns.pop_front();
        const auto queue = m_queues.find(owner);
        std::function<void()> job = std::move(queue->second.front());
        queue->second.pop_front();
        if (queue->second.empty())
            m_queues.erase(queue);
        else
            m_turns.push_back(owner);
        --m_waiting;
        guard.unlock();
        try {
            job();
        } catch (...) {
        }
        job = nullptr;  // what it holds goes before the next job waits
        guard.lock();
    }
}

} // namespace standin
