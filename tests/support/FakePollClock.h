#pragma once
// A poll clock that stands still until the test advances it: sleepers wake in the order of their
// wake-up time as `advance` passes it.
#include "service/PollClock.h"
#include "service/TimerClock.h"

#include <QCoreApplication>

#include <coroutine>
#include <list>

class FakePollClock final : public PollClock {
public:
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_nowMs; }
    // The time passed since the clock was made, in ms.
    qint64 elapsedMs() const { return m_nowMs; }

    // Sets the wall clock by `ms` (the user or NTP changing it) without any time passing.
    void shiftWallClock(qint64 ms)
    {
        m_start = m_start.addMSecs(ms);
        m_now = m_now.addMSecs(ms);
    }

    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override
    {
        co_await Awaiter{this, m_nowMs + duration.count()};
    }

    // Moves time on by `ms`, waking every sleeper due by then, in order, and letting the woken
    // coroutines run up to their next wait (the events they post are delivered too). What they
    // ask a server comes later: a test waits for it on its own state.
    void advance(qint64 ms)
    {
        const qint64 target = m_nowMs + ms;
        for (;;) {
            auto next = m_sleepers.end();
            for (auto it = m_sleepers.begin(); it != m_sleepers.end(); ++it)
                if (it->due <= target && (next == m_sleepers.end() || it->due < next->due))
                    next = it;
            if (next == m_sleepers.end())
                break;
            setNow(next->due);
            const std::coroutine_handle<> handle = next->handle;
            m_sleepers.erase(next);
            handle.resume();
            deliverPostedEvents();
        }
        setNow(target);
        deliverPostedEvents();
    }

    int sleeperCount() const { return int(m_sleepers.size()); }

    // Delivers the events waiting now (and zero-time timers due), without waiting for any.
    static void deliverPostedEvents()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

private:
    void setNow(qint64 ms)
    {
        m_nowMs = ms;
        m_now = m_start.addMSecs(ms);
    }
    struct Sleeper {
        qint64 due;
        std::coroutine_handle<> handle;
    };
    struct Awaiter {
        FakePollClock *clock;
        qint64 due;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { clock->m_sleepers.push_back({due, h}); }
        void await_resume() const noexcept {}
    };
    QDateTime m_start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    QDateTime m_now = m_start;
    qint64 m_nowMs = 0;
    std::list<Sleeper> m_sleepers;
};

// A FakePollClock in place of the app's timer clock (service/TimerClock.h) for its lifetime: a
// copy button's "Copied", a status line's clearing and the keyring's and hand-off's time limits
// then pass only as the test advances it.
struct FakeTimerClock {
    FakeTimerClock() { timerclock::setForTesting(&clock); }
    ~FakeTimerClock() { timerclock::setForTesting(nullptr); }
    FakeTimerClock(const FakeTimerClock &) = delete;
    FakeTimerClock &operator=(const FakeTimerClock &) = delete;
    FakePollClock clock;
};
