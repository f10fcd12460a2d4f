#pragma once
// The clock every poll sleeps on (research, apps, lists, app detail, reverse lookup, icons, ...).
// The application uses the system clock; tests inject a clock they advance by hand, so a
// one-hour poll runs in milliseconds.
#include <QDateTime>
#include <QCoro/QCoroTask>

#include <chrono>

class PollClock {
public:
    virtual ~PollClock() = default;
    // Wall-clock time, for the loops' deadlines.
    virtual QDateTime now() const = 0;
    // Suspends for the duration (monotonic).
    virtual QCoro::Task<void> sleep(std::chrono::milliseconds duration) = 0;
    // Milliseconds on a monotonic clock (any origin): for ages, which a change of the wall
    // clock must not move.
    virtual qint64 monotonicMs() const;

    static PollClock &system();
};
