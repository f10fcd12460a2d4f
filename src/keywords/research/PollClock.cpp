/*
 * Supplies polling code with UTC wall time and a coroutine sleep that leaves the event loop
 * running, through one shared instance.
 */
#include "keywords/research/PollClock.h"

#include <QCoro/QCoroTimer>

namespace {
class SystemPollClock final : public PollClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override { co_await QCoro::sleepFor(duration); }
};
} // namespace

PollClock &PollClock::system()
{
    static SystemPollClock clock;
    return clock;
}
