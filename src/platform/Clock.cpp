/*
 * Supplies the current UTC time from a replaceable source guarded by a mutex, or from the system
 * clock.
 */
#include "platform/Clock.h"

#include <mutex>

namespace platform {

namespace {

struct ClockSource {
    std::mutex lock;
    std::function<QDateTime()> source;
};

ClockSource &clockSource()
{
    static ClockSource kept;
    return kept;
}

} // namespace

QDateTime now()
{
    ClockSource &c = clockSource();
    // The source is copied under the lock but called after its release, so it may use this clock
    // itself without deadlocking.
    std::function<QDateTime()> source;
    {
        const std::lock_guard guard(c.lock);
        source = c.source;
    }
    return source ? source().toUTC() : QDateTime::currentDateTimeUtc();
}

void setNowForTesting(std::function<QDateTime()> source)
{
    ClockSource &c = clockSource();
    const std::lock_guard guard(c.lock);
    c.source = std::move(source);
}

} // namespace platform
