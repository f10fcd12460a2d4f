// Every thread of the stand-in's password hashing pool held by a job that waits, until the holder
// is gone: each password check or sign-in started meanwhile waits for a thread.
#pragma once

#include "core/Api.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <thread>

namespace testsupport {

class HeldHashingThreads {
public:
    HeldHashingThreads()
        : m_threads(standin::hashingPool().maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            standin::startOnHashingPool([this] {
                ++m_holding;
                m_gate.acquire();
                ++m_left;  // the last touch of this holder
            });
    }
    // Lets the jobs go and waits until each has left the semaphore before it is destroyed.
    ~HeldHashingThreads()
    {
        release();
        while (m_left.load() < m_threads)
            std::this_thread::yield();
    }
    HeldHashingThreads(const HeldHashingThreads &) = delete;
    HeldHashingThreads &operator=(const HeldHashingThreads &) = delete;

    // Whether every thread has come to wait (within five seconds).
    [[nodiscard]] bool allHeld() { return QTest::qWaitFor([this] { return m_holding.load() == m_threads; }); }
    // Lets every job go now (once).
    void release()
    {
        if (!m_released)
            m_gate.release(m_threads);
        m_released = true;
    }

private:
    QSemaphore m_gate;
    std::atomic<int> m_holding{0};
    std::atomic<int> m_left{0};
    const int m_threads;
    bool m_released = false;
};

} // namespace testsupport
