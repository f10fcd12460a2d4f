/*
 * Loads the live report through the store's service and repeats the load on the poll clock while
 * the page and its window are both visible. Visibility changes go through updateLoop, which starts
 * or cancels one polling coroutine. The first load runs apart from that loop, and a loop started
 * meanwhile waits at its gate. The coroutines hold a QPointer to the feed and shared tokens, so
 * after each wait they must check both before using members.
 */
#include "analytics/users/LiveFeed.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "service/PollClock.h"

#include <coroutine>
#include <vector>

// A cancellation mark shared by a task and its owner.
struct LiveFeed::Token {
    bool cancelled = false;
};

// The first load, which the poll loop may wait for instead of sending a request of its own.
struct LiveFeed::Gate {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;
    void open()
    {
        // Set before the waiters resume, so a coroutine that awaits the gate from now on passes
        // straight through. The swap keeps the list being walked unchanged if a resumed coroutine
        // adds a waiter.
        done = true;
        std::vector<std::coroutine_handle<>> woken;
        woken.swap(waiters);
        for (std::coroutine_handle<> h : woken)
            h.resume();
    }
    struct Awaiter {
        std::shared_ptr<Gate> gate;
        bool await_ready() const noexcept { return gate->done; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
};

LiveFeed::LiveFeed(AnalyticsAppStore &store, PollClock &clock, QObject *parent)
    : QObject(parent), m_store(store), m_clock(clock), m_life(std::make_shared<Token>())
{
}

LiveFeed::~LiveFeed()
{
    // Running coroutines share these tokens, so they can still read the mark after the feed is
    // gone.
    m_life->cancelled = true;
    if (m_loop)
        m_loop->cancelled = true;
}

std::chrono::milliseconds LiveFeed::pauseAfter(qint64 failuresInRow)
{
    if (failuresInRow <= 0)
        return std::chrono::seconds(5);
    // One failure gives 5 * 2 = 10 seconds, two give 20, and three give 40, cut to 30. Capping the
    // exponent at 3 also keeps the shift from overflowing in a long run of failures.
    const qint64 factor = qint64(1) << std::min<qint64>(failuresInRow, 3);
    return std::chrono::seconds(std::min<qint64>(5 * factor, 30));
}

void LiveFeed::setVisible(bool visible)
{
    if (visible == m_isVisible)
        return;
    m_isVisible = visible;
    // The gate must exist before updateLoop runs below, or the new loop would send a second
    // request alongside this one.
    if (visible && !m_report && !m_firstLoad) {
        m_firstLoad = std::make_shared<Gate>();
        QCoro::connect(runFirstLoad(QPointer<LiveFeed>(this), m_firstLoad), this, [] {});
    }
    updateLoop();
}

void LiveFeed::setWindowVisible(bool visible)
{
    if (visible == m_isWindowVisible)
        return;
    m_isWindowVisible = visible;
    updateLoop();
}

void LiveFeed::updateLoop()
{
    if (m_isVisible && m_isWindowVisible && !m_isStopped) {
        if (m_loop)
            return;
        m_loop = std::make_shared<Token>();
        m_isPolling = true;
        emit changed();
        QCoro::connect(runLoop(QPointer<LiveFeed>(this), &m_clock, m_loop, m_firstLoad), this, [] {});
        return;
    }
    stopLoop();
}

void LiveFeed::stopLoop()
{
    if (!m_loop)
        return;
    // The loop keeps its own reference and ends at its next check. A later start makes a new
    // token, so a cancelled loop cannot come back to life.
    m_loop->cancelled = true;
    m_loop.reset();
    m_isPolling = false;
    emit changed();
}

QCoro::Task<void> LiveFeed::load()
{
    return load(m_life);
}

QCoro::Task<void> LiveFeed::load(std::shared_ptr<Token> token)
{
    QPointer<LiveFeed> self(this);
    m_isLoading = true;
    emit changed();
    // An answer or error counts only while this generation is still the current one for "live".
    const qint64 generation = m_store.nextGeneration("live");
    const AnalyticsQuery query = m_store.reportQuery({}, false);
    std::optional<LiveReport> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<LiveReport> request = m_store.service().get<LiveReport>(m_store.inboxID(), QStringLiteral("live"), query);
        answer = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    const bool current = m_store.isCurrent("live", generation);
    if (answer && current) {
        m_store.markOnline();
        // Copied first, because the move below empties the answer.
        const std::optional<QString> lastReceived = answer->lastReceivedAt;
        m_report = std::move(answer);
        m_failure.reset();
        m_refreshFailed = false;
        m_failuresInRow = 0;
        m_store.updateLastReceived(lastReceived);
        m_isLoading = false;
        emit reportChanged();
        emit changed();
        co_return;
    }
    // A cancelled loop's failure is dropped and does not lengthen the pause, while a report that
    // arrives after cancelling is still kept.
    if (error && current && !token->cancelled) {
        const AnalyticsFailure failure = AnalyticsFailure::from(error);
        m_store.handleFailure(failure, error);
        if (!self)
            co_return;
        m_failure = failure;
        // True only when an older report stays on show.
        m_refreshFailed = m_report.has_value();
        ++m_failuresInRow;
        if (failure.kind() == AnalyticsFailure::Kind::notFound || failure.kind() == AnalyticsFailure::Kind::disabled)
            m_isStopped = true;
    }
    m_isLoading = false;
    emit changed();
}

QCoro::Task<void> LiveFeed::runFirstLoad(QPointer<LiveFeed> self, std::shared_ptr<Gate> gate)
{
    if (self) {
        QCoro::Task<void> loading = self->load(self->m_life);
        co_await std::move(loading);
    }
    if (self && self->m_firstLoad == gate)
        self->m_firstLoad.reset();
    // Opened even if the feed is gone, so that a waiting loop resumes and can end.
    gate->open();
}

QCoro::Task<void> LiveFeed::runLoop(QPointer<LiveFeed> self, PollClock *clock, std::shared_ptr<Token> token, std::shared_ptr<Gate> firstLoad)
{
    if (token->cancelled || !self)
        co_return;
    if (firstLoad) {
        // A named awaiter: this compiler can destroy the temporaries of a co_await expression twice.
        Gate::Awaiter waiting{firstLoad};
        co_await waiting;
    } else {
        QCoro::Task<void> loading = self->load(token);
        co_await std::move(loading);
    }
    for (;;) {
        if (token->cancelled || !self)
            co_return;
        if (self->m_isStopped) {
            self->stopLoop();
            co_return;
        }
        // The pause is worked out anew each round, so a success returns it to 5 seconds.
        QCoro::Task<void> sleeping = clock->sleep(pauseAfter(self->m_failuresInRow));
        co_await std::move(sleeping);
        if (token->cancelled || !self)
            co_return;
        QCoro::Task<void> loading = self->load(token);
        co_await std::move(loading);
    }
}

void LiveFeed::retry()
{
    QCoro::connect(runRetry(QPointer<LiveFeed>(this)), this, [] {});
}

QCoro::Task<void> LiveFeed::runRetry(QPointer<LiveFeed> self)
{
    if (!self)
        co_return;
    self->m_isStopped = false;
    self->m_failuresInRow = 0;
    emit self->changed();
    QCoro::Task<void> loading = self->load(self->m_life);
    co_await std::move(loading);
    if (self)
        self->updateLoop();
}

std::optional<QString> LiveFeed::problemText() const
{
    if (m_report || !m_failure)
        return std::nullopt;
    if (m_failure->kind() == AnalyticsFailure::Kind::disabled)
        return std::nullopt;
    return m_failure->text();
}

#include "moc_LiveFeed.cpp"
