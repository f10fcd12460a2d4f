/*
 * Fetches the timeline of one install and keeps its sessions, newest first, as a list that grows
 * backwards in time. A load replaces the list and stores the cursor for the next older page;
 * loading older pages sends that cursor and merges the answer through joinSessions. Each request
 * takes a generation number from the app store, and an answer whose number is no longer current is
 * dropped. The model or the store can disappear during a wait, so both are checked again before
 * use.
 */
#include "analytics/users/AnalyticsInstallModel.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/users/UsersFetch.h"
#include "analytics/users/LiveMath.h"

#include <cmath>

AnalyticsInstallModel::AnalyticsInstallModel(AnalyticsAppStore &store, qint64 installID, QObject *parent)
    : QObject(parent), m_store(&store), m_installID(installID)
{
}

QCoro::Task<void> AnalyticsInstallModel::load()
{
    QPointer<AnalyticsInstallModel> self(this);
    if (!m_store)
        co_return;
    if (m_failure) {
        m_failure.reset();
        emit changed();
    }
    AnalyticsAppStore *store = m_store;
    const qint64 generation = store->nextGeneration("users.install");
    const AnalyticsQuery query = store->reportQuery({}, false);
    QCoro::Task<UsersFetchResult<AnalyticsInstallTimeline>> fetching = fetchUsersAnswer<AnalyticsInstallTimeline>(
        store->service(), store->inboxID(), QStringLiteral("installs/") + QString::number(m_installID), query);
    UsersFetchResult<AnalyticsInstallTimeline> fetched = co_await std::move(fetching);
    std::optional<AnalyticsInstallTimeline> &answer = fetched.answer;
    const std::exception_ptr error = fetched.error;
    // The guard is tested first because m_store is a member and can't be read once the model is
    // gone. A stale answer changes nothing and emits nothing.
    if (!self || !m_store || !m_store->isCurrent("users.install", generation))
        co_return;
    if (answer) {
        m_store->markOnline();
        // The sessions and cursor are copied before the move empties the answer. Older pages later
        // extend m_sessions only, while m_timeline keeps the answer of this load.
        m_sessions = answer->sessions;
        m_nextBefore = answer->nextBefore;
        m_timeline = std::move(answer);
        emit changed();
        co_return;
    }
    const AnalyticsFailure failure = AnalyticsFailure::from(error);
    m_store->handleFailure(failure, error);
    // Tested again because handling the failure runs code outside this model. The earlier timeline
    // and sessions stay in place beside the failure.
    if (!self)
        co_return;
    m_failure = failure;
    emit changed();
}

QCoro::Task<void> AnalyticsInstallModel::loadOlder()
{
    QPointer<AnalyticsInstallModel> self(this);
    // Without a cursor there is no older page to ask for, and a call made while another is running
    // returns at once.
    if (!m_store || !m_nextBefore || m_isLoadingMore)
        co_return;
    m_isLoadingMore = true;
    m_moreFailure.reset();
    emit changed();
    AnalyticsAppStore *store = m_store;
    const qint64 generation = store->nextGeneration("users.install.more");
    const AnalyticsQuery query = store->reportQuery({{QStringLiteral("before"), *m_nextBefore}}, false);
    QCoro::Task<UsersFetchResult<AnalyticsInstallTimeline>> fetching = fetchUsersAnswer<AnalyticsInstallTimeline>(
        store->service(), store->inboxID(), QStringLiteral("installs/") + QString::number(m_installID), query);
    UsersFetchResult<AnalyticsInstallTimeline> fetched = co_await std::move(fetching);
    std::optional<AnalyticsInstallTimeline> &answer = fetched.answer;
    const std::exception_ptr error = fetched.error;
    // Only the model's own end leaves here. A stale answer or a vanished store must still reach
    // the reset of m_isLoadingMore below, or no later call could start.
    if (!self)
        co_return;
    if (m_store && m_store->isCurrent("users.install.more", generation)) {
        if (answer) {
            m_store->markOnline();
            m_sessions = joinSessions(m_sessions, answer->sessions, answer->sessionGapMinutes);
            m_nextBefore = answer->nextBefore;
        } else {
            const AnalyticsFailure failure = AnalyticsFailure::from(error);
            m_store->handleFailure(failure, error);
            if (!self)
                co_return;
            // The cursor is left as it was, so calling again asks for the same page.
            m_moreFailure = failure;
        }
    }
    m_isLoadingMore = false;
    emit changed();
}

// Appends an older page, rejoining a session that the page boundary cut in two. The candidates are
// the last loaded session and the first older one; if any test fails, the lists are simply placed
// one after the other.
QList<AnalyticsTimelineSession> AnalyticsInstallModel::joinSessions(const QList<AnalyticsTimelineSession> &loaded,
                                                                   const QList<AnalyticsTimelineSession> &older, qint64 sessionGapMinutes)
{
    QList<AnalyticsTimelineSession> out = loaded;
    if (loaded.isEmpty() || older.isEmpty()) {
        out.append(older);
        return out;
    }
    const AnalyticsTimelineSession &n = loaded.last();
    const AnalyticsTimelineSession &o = older.first();
    const qint64 nStart = LiveMath::instantOf(n.startedAt);
    const qint64 oEnd = LiveMath::instantOf(o.endedAt);
    if (nStart == LiveMath::kUnparsedInstant || oEnd == LiveMath::kUnparsedInstant) {
        out.append(older);
        return out;
    }
    // Whole seconds since the epoch, rounded down.
    auto seconds = [](qint64 ms) { return qint64(std::floor(double(ms) / 1000.0)); };
    // The limits are tested on the exact gap, while the joined length uses whole seconds. From 3.9
    // s to 5.2 s the exact gap is 1.3, but the whole seconds differ by 5 - 3 = 2.
    const qint64 gap = seconds(nStart) - seconds(oEnd);
    const double gapExact = double(nStart - oEnd) / 1000.0;
    // Events also run newest first, so last() is the earliest event of the newer part and first()
    // the latest of the older part. An open or a background event at the seam marks a real session
    // border.
    const bool opensHere = !n.events.isEmpty() && n.events.last().name == QStringLiteral("app_open");
    const bool closedThere = !o.events.isEmpty() && o.events.first().name == QStringLiteral("app_background");
    // A gap equal to the limit still joins: with 30 minutes, 1800 s joins and 1800.001 s does not.
    if (gapExact < 0 || gapExact > double(sessionGapMinutes) * 60.0 || opensHere || closedThere) {
        out.append(older);
        return out;
    }
    AnalyticsTimelineSession joined;
    joined.startedAt = o.startedAt;
    joined.endedAt = n.endedAt;
    // The pause between the parts counts too: 40 s and 60 s with a gap of 2 give 102.
    joined.seconds = n.seconds + o.seconds + double(gap);
    joined.appVersion = o.appVersion ? o.appVersion : n.appVersion;
    joined.events = n.events + o.events;
    // The joined session replaces both parts, so 3 loaded and 4 older sessions become 6.
    out.removeLast();
    out.append(joined);
    out.append(older.mid(1));
    return out;
}

#include "moc_AnalyticsInstallModel.cpp"
