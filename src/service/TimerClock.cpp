/*
 * Runs short delays and time limits on Qt's own timers, or on a replacement clock when one has
 * been set. On the replacement path a wait becomes a race between the watcher and a delayed call,
 * and the first to arrive decides the result.
 */
#include "service/TimerClock.h"

#include "service/PollClock.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>

namespace timerclock {
namespace {

PollClock *g_timerClockForTesting = nullptr;

// Settled once: by the watcher finishing or by the limit passing, whichever comes first.
class TimerClockRace : public QObject {
    Q_OBJECT
public:
    // Later calls change nothing, so a limit that passes after the watcher finished can't turn
    // true into false.
    void settle(bool finished)
    {
        if (m_settled)
            return;
        m_settled = true;
        m_finished = finished;
        emit settled();
    }
    bool isSettled() const { return m_settled; }
    bool finished() const { return m_finished; }

signals:
    void settled();

private:
    bool m_settled = false;
    bool m_finished = false;
};

// The context is checked after the sleep, since it may be destroyed meanwhile; f is then dropped
// uncalled.
QCoro::Task<void> fireOnTimerClock(PollClock *clock, std::chrono::milliseconds delay, QPointer<QObject> context, std::function<void()> f)
{
    QCoro::Task<void> sleeping = clock->sleep(delay);
    co_await std::move(sleeping);
    if (context)
        f();
}

} // namespace

void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> f)
{
    if (!g_timerClockForTesting) {
        QTimer::singleShot(delay, context, std::move(f));
        return;
    }
    QCoro::connect(fireOnTimerClock(g_timerClockForTesting, delay, QPointer<QObject>(context), std::move(f)), context, [] {});
}

QCoro::Task<bool> finishedWithin(QFutureWatcherBase *watcher, std::chrono::milliseconds limit)
{
    if (!g_timerClockForTesting) {
        auto waiting = qCoro(watcher, &QFutureWatcherBase::finished, limit);
        const auto finished = co_await std::move(waiting);
        co_return finished.has_value();
    }
    TimerClockRace race;
    TimerClockRace *racing = &race;
    // The race is the context of both callbacks and lives in this coroutine's frame. Once the
    // frame is gone, the connection is cut and a late timer finds no context, so the raw pointer
    // isn't used.
    QObject::connect(watcher, &QFutureWatcherBase::finished, &race, [racing] { racing->settle(true); });
    singleShot(limit, &race, [racing] { racing->settle(false); });
    // A clock whose sleep ends without suspending settles the race inside singleShot. Waiting for
    // a signal already emitted would never resume.
    if (!race.isSettled()) {
        auto settled = qCoro(&race, &TimerClockRace::settled);
        co_await std::move(settled);
    }
    co_return race.finished();
}

void setForTesting(PollClock *clock)
{
    g_timerClockForTesting = clock;
}

} // namespace timerclock

#include "TimerClock.moc"
