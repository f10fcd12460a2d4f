#pragma once
// A few threads that serve the jobs of several owners (the accounts of the requests) in turns:
// each owner's jobs wait in a queue of their own, in the order they came, and a thread that
// becomes free takes the first job of the owner whose turn it is, then that owner goes to the
// back. One owner's backlog of a hundred jobs holds up another owner's single job by one turn
// of each thread, not by the whole backlog.
//
// No owner runs jobs on every thread at once: one thread at least is always left to the others,
// so a job of another owner starts at once beside one owner's long ones instead of waiting for
// one of them to end. A pool therefore has two threads at least.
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
    // Threads are started as jobs need them, up to `maxThreads` (two at least), and then kept.
    // One owner's jobs hold `ownerThreads` of them at most (all but one when not given, and
    // never more).
    explicit FairPool(int maxThreads, int ownerThreads = 0);
    // Lets the running jobs and those waiting finish.
    ~FairPool();
    FairPool(const FairPool &) = delete;
    FairPool &operator=(const FairPool &) = delete;

    int maxThreadCount() const { return m_maxThreads; }
    // How many of the threads one owner's jobs may hold at once.
    int ownerThreadLimit() const { return m_ownerThreads; }
    // Queues `job` behind the jobs `owner` queued before. An exception a job throws ends that job only.
    void start(const QString &owner, std::function<void()> job);
    // The jobs queued and not yet taken by a thread, of every owner.
    int waiting() const;

private:
    void work();
    // The first owner in turn whose jobs hold fewer threads than the limit; m_turns.end() when none.
    std::deque<QString>::iterator nextTurn();

    const int m_maxThreads;
    const int m_ownerThreads;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::unordered_map<QString, std::deque<std::function<void()>>> m_queues;  // only owners with jobs waiting
    std::deque<QString> m_turns;  // the owners with jobs waiting, the next to be served first
    std::unordered_map<QString, int> m_running;  // the threads each owner's jobs hold (owners with none left out)
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    int m_waiting = 0;
    bool m_stopping = false;
};

} // namespace standin
