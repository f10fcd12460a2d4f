#pragma once
// Keeps the live report of one analytics app fresh while its page is looked at: one load as soon
// as the page is shown, then a poll every 5 seconds while the page and its window are both
// visible (10, 20 and 30 seconds after one, two and three or more failures in a row), a stop
// when the app's analytics are gone or turned off, and the newest event time handed to the
// app's store. Sleeps on the shared PollClock, so tests drive it without real time.
#include "analytics/data/AnalyticsFailure.h"
#include "analytics/users/LiveRecords.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class AnalyticsAppStore;
class PollClock;

class LiveFeed : public QObject {
    Q_OBJECT
public:
    LiveFeed(AnalyticsAppStore &store, PollClock &clock, QObject *parent = nullptr);
    ~LiveFeed() override;

    // ---- observable state (changed() after every change) ----
    const std::optional<LiveReport> &report() const { return m_report; }
    const std::optional<AnalyticsFailure> &failure() const { return m_failure; }
    bool isLoading() const { return m_isLoading; }
    bool isPolling() const { return m_isPolling; }
    bool refreshFailed() const { return m_refreshFailed; }
    bool isStopped() const { return m_isStopped; }
    qint64 failuresInRow() const { return m_failuresInRow; }
    bool pageVisible() const { return m_isVisible; }
    bool windowVisible() const { return m_isWindowVisible; }

    // The page was shown (true) or removed (false).
    void setVisible(bool visible);
    // The page's window became visible or hidden.
    void setWindowVisible(bool visible);
    // Starts the poll loop when the page and its window are visible and polling has not given
    // up; stops it otherwise.
    void updateLoop();
    void stopLoop();
    // One request for the live report.
    QCoro::Task<void> load();
    // "Try again": clears the stop and the failure count, loads, and polls again if visible.
    void retry();
    // What a page without a report shows: the failure's text (nothing for a turned-off app).
    std::optional<QString> problemText() const;

    // The pause before the next poll after `failuresInRow` failed loads in a row.
    static std::chrono::milliseconds pauseAfter(qint64 failuresInRow);

signals:
    void changed();
    // A new report replaced the old one.
    void reportChanged();

private:
    struct Token;
    struct Gate;
    QCoro::Task<void> load(std::shared_ptr<Token> token);
    static QCoro::Task<void> runFirstLoad(QPointer<LiveFeed> self, std::shared_ptr<Gate> gate);
    static QCoro::Task<void> runLoop(QPointer<LiveFeed> self, PollClock *clock, std::shared_ptr<Token> token, std::shared_ptr<Gate> firstLoad);
    static QCoro::Task<void> runRetry(QPointer<LiveFeed> self);

    AnalyticsAppStore &m_store;
    PollClock &m_clock;
    std::optional<LiveReport> m_report;
    std::optional<AnalyticsFailure> m_failure;
    bool m_isLoading = false;
    bool m_isPolling = false;
    bool m_refreshFailed = false;
    bool m_isStopped = false;
    qint64 m_failuresInRow = 0;
    bool m_isVisible = false;
    bool m_isWindowVisible = false;
    std::shared_ptr<Token> m_loop;       // the running poll loop, if any
    std::shared_ptr<Gate> m_firstLoad;   // the running first load, if any
    std::shared_ptr<Token> m_life;       // cancelled when the feed goes away
};
