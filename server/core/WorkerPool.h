#pragma once
// The request workers of a stand-in server: up to a fixed number of threads, made as the load
// asks for them and kept. A job goes to the worker that became idle last: its stack and the data
// it touched are still warm, and its core was busy a moment ago, where the thread that has waited
// longest (the one QThreadPool wakes) likely sleeps on a core that has gone idle and must be
// woken first. On a virtual machine that wake-up is what a short request waits for most.
// A job that finds every worker busy waits in a queue and is taken in order by the next worker
// to finish.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace standin {

class WorkerPool {
public:
    explicit WorkerPool(int maxThreads);
    // Waits for the jobs queued and running, then ends the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void start(std::function<void()> job);
    // Returns once no job is queued or running (jobs started meanwhile are waited for too).
    void waitForDone();

    // The threads made so far (never more than the number given), and those of them waiting for
    // a job.
    int threadCount() const;
    int idleCount() const;

private:
    struct Worker;
    void work(Worker *self);

    const int m_max;
    mutable std::mutex m_lock;
    std::condition_variable m_idle;            // signalled when the last job is done
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<Worker *> m_waiting;            // idle workers; the last became idle last
    std::deque<std::function<void()>> m_queue;  // jobs that found every worker busy
    int m_busy = 0;                             // workers running a job or handed one
    bool m_ending = false;
};

} // namespace standin
