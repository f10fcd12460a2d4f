#include "service/PollClock.h"

#include <QCoro/QCoroTimer>

namespace {
class SystemPollClock final : public PollClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override
    {
        // The task is made before it is awaited: this compiler can destroy the temporaries of a
        // co_await expression twice.
        QCoro::Task<void> sleeping = QCoro::sleepFor(duration);
        co_await std::move(sleeping);
    }
};
} // namespace

PollClock &PollClock::system()
{
    static SystemPollClock clock;
    return clock;
}
