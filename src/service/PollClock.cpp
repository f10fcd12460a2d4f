#include "service/PollClock.h"

#include "platform/Clock.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>

namespace {
class SystemPollClock final : public PollClock {
public:
    QDateTime now() const override { return platform::now(); }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override
    {
        // The task is made before it is awaited: this compiler can destroy the temporaries of a
        // co_await expression twice.
        QCoro::Task<void> sleeping = QCoro::sleepFor(duration);
        co_await std::move(sleeping);
    }
};
} // namespace

qint64 PollClock::monotonicMs() const
{
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

PollClock &PollClock::system()
{
    static SystemPollClock clock;
    return clock;
}
