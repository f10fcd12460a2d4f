#pragma once
// A few threads that serve the jobs of several owners (the accounts of the requests) in turns:
// each owner's jobs wait in a queue of their own, in the order they came, and a thread that
// becomes free takes the first job of the owner whose turn it is, then that owner goes to the
// back. One owner's backlog of a hundred jobs holds up another owner's single job by one turn
// of each thread, not by the whole backlog.
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace standin {

class FairPool {
public:
    // Threads are started as jobs need them, up to `maxThreads`, and then kept.
    explicit FairPool(int maxThreads);
    // Lets the running jobs and those waiting finish.
    ~FairPool();
    FairPool(const FairPool &) = delete;
    FairPool &operator=(const FairPool &) = delete;

    int maxThreadCount() const { return m_maxThreads; }
    // Queues `job` behind the jobs `owner` queued before. An exception a job throws ends that job only.
    void start(const QString &owner, std::function<void()> job);
    // The jobs queued and not yet taken by a thread, of every owner.
    int waiting() const;

private:
    void work();

    const int m_maxThreads;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::unordered_map<QString, std::deque<std::function<void()>>> m_queues;  // only owners with jobs waiting
    std::deque<QString> m_turns;  // the owners with jobs waiting, the next to be served first
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    int m_waiting = 0;
    bool m_stopping = false;
};

} // namespace standin
