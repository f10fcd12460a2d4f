#pragma once
// The clock of the app's short timers and time limits: a copy button's "Copied", a status line
// that clears itself, how long a keyring or a hand-off request is waited for. It is the system
// clock; tests put a clock they move by hand in its place, so a two-second limit is checked
// exactly and without waiting. Main thread only.
#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class PollClock;
class QFutureWatcherBase;
class QObject;

namespace timerclock {

// Calls `f` once `delay` has passed, unless `context` has gone by then (as QTimer::singleShot).
void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> f);

// Waits until `watcher` reports its future finished, for at most `limit`: false when the limit
// passed first. The watcher must outlive the wait.
QCoro::Task<bool> finishedWithin(QFutureWatcherBase *watcher, std::chrono::milliseconds limit);

// Tests: the clock the timers run on from now (nullptr: the system clock again). Timers started
// before keep the clock they started on.
void setForTesting(PollClock *clock);

} // namespace timerclock
