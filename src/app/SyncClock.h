#pragma once
// The clock the background sync loop sleeps on. The system clock waits on a timer; tests give
// the loop a clock they advance by hand.
#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>

// Cancels a sleep (and tells the loop that owns it to end). One-way: once cancelled, it stays so.
class SyncCancelToken : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel();
signals:
    void cancelled();
private:
    bool m_cancelled = false;
};

class SyncClock {
public:
    virtual ~SyncClock() = default;
    // Suspends for `seconds`, or until `token` is cancelled, whichever comes first.
    virtual QCoro::Task<void> sleep(double seconds, std::shared_ptr<SyncCancelToken> token) = 0;
    // Waits on a timer of the event loop.
    static SyncClock &system();
};
