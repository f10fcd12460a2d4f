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
    // Milliseconds on a monotonic clock from an arbitrary start: durations that must not move
    // when the user or NTP sets the wall clock (pacing between requests).
    virtual qint64 monotonicMs() const;
    // Suspends for the duration (monotonic).
    virtual QCoro::Task<void> sleep(std::chrono::milliseconds duration) = 0;

    static PollClock &system();
};
