#include "app/SyncClock.h"

#include <QTimer>

#include <QCoro/QCoroSignal>

void SyncCancelToken::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    emit cancelled();
}

namespace {

// Fires once, on the timer or on cancellation.
class Wake : public QObject {
    Q_OBJECT
public:
    void fire()
    {
        if (!m_fired) {
            m_fired = true;
            emit fired();
        }
    }
    bool hasFired() const { return m_fired; }
signals:
    void fired();
private:
    bool m_fired = false;
};

class SystemSyncClock : public SyncClock {
public:
    QCoro::Task<void> sleep(double seconds, std::shared_ptr<SyncCancelToken> token) override
    {
        if (token && token->isCancelled())
            co_return;
        Wake wake;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &wake, &Wake::fire);
        if (token)
            QObject::connect(token.get(), &SyncCancelToken::cancelled, &wake, &Wake::fire);
        timer.start(int(std::clamp(seconds * 1000.0, 0.0, 2.0e9)));
        // The signal's awaiter is named before it is awaited: this compiler can destroy the
        // temporaries of a co_await expression twice.
        auto fired = qCoro(&wake, &Wake::fired);
        co_await std::move(fired);
    }
};

} // namespace

SyncClock &SyncClock::system()
{
    static SystemSyncClock clock;
    return clock;
}

#include "SyncClock.moc"

#include "moc_SyncClock.cpp"
