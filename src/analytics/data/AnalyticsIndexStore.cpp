/*
 * Holds the index, the search results and the progress of turning analytics on, and fills them
 * through coroutines that wait for the service. Before waiting, an operation notes the session
 * count and, except when enabling, a generation count; an answer is stored only if these still
 * match, so a newer request or a reset wins over a late answer. After each wait the store's own
 * existence is checked before a member is touched. load() replaces or merges the index, loadMore()
 * appends to it, and enable() ends by loading again. Observers read the state on changed().
 */
#include "analytics/data/AnalyticsIndexStore.h"

#include "analytics/data/AnalyticsFailure.h"
#include "platform/Clock.h"
#include "service/AuthStore.h"
#include "service/ResponseCache.h"

#include <QDateTime>
#include <QPointer>

// Without a cache key the store neither reads nor writes a saved copy.
AnalyticsIndexStore::AnalyticsIndexStore(std::shared_ptr<AnalyticsService> service, std::optional<QString> cacheKey,
                                         AnalyticsSession session, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_cacheKey(std::move(cacheKey)), m_session(std::move(session))
{
}

AnalyticsIndexStore &AnalyticsIndexStore::shared()
{
    static AnalyticsIndexStore *store = [] {
        auto *s = new AnalyticsIndexStore(std::make_shared<LiveAnalyticsService>(APIClient::shared()), QStringLiteral("analytics.index"),
                                          AnalyticsSession::application());
        // The callback captures `s` because `store` has no value until this initialiser returns.
        AuthStore::shared().registerReset(AuthStore::ResetOrder::analyticsIndex, [s] { s->reset(); }, s);
        return s;
    }();
    return *store;
}

std::optional<QString> AnalyticsIndexStore::staleMessage() const
{
    // Without an index there are no old numbers to warn about, and the error message stands alone.
    // An offline failure sets only m_isOffline, so it adds no text here.
    if (!m_index || !m_errorMessage)
        return std::nullopt;
    return QStringLiteral("Could not update: ") + *m_errorMessage + QStringLiteral(" These numbers may be out of date.");
}

QString AnalyticsIndexStore::searchTermText(const QString &term)
{
    // A term the service gives no text for becomes empty, which search() takes as a request to
    // clear the results.
    return AnalyticsService::searchText(term).value_or(QString());
}

QString AnalyticsIndexStore::indexErrorMessage(const std::exception_ptr &error)
{
    if (isCancellation(error))
        return QString::fromUtf8(AnalyticsFailure::interruptedText);
    return analyticsErrorMessage(error);
}

void AnalyticsIndexStore::readSavedCopy()
{
    if (!m_cacheKey)
        return;
    // The first page is small (one page of apps): read where the home asks for it.
    std::optional<AnalyticsIndexResponse> saved = readCachedResponse<AnalyticsIndexResponse>(*m_cacheKey);
    if (!saved)
        return;
    m_index = *saved;
    // The copy's modification date serves as the time of receipt, so AnalyticsServerDay can move
    // the saved day on by the midnights passed since then.
    noteResponse(*saved, cacheModificationDate(*m_cacheKey));
    emit changed();
}

void AnalyticsIndexStore::noteResponse(const AnalyticsIndexResponse &response, const std::optional<QDateTime> &receivedAt)
{
    // An answer without apps, or without a time of receipt, keeps the server day learnt earlier.
    if (!response.apps.isEmpty() && receivedAt)
        m_serverDay = AnalyticsServerDay{response.apps.first().summary.to, *receivedAt};
    rememberEntries(response.available + response.recent);
}

// Entries without an inbox id cannot be looked up later and are skipped. A later entry with the
// same id replaces the earlier one, so the newest data wins.
void AnalyticsIndexStore::rememberEntries(const QList<AnalyticsAvailableApp> &entries)
{
    for (const AnalyticsAvailableApp &e : entries)
        if (e.inboxId)
            m_seenEntries.insert(*e.inboxId, e);
}

QCoro::Task<void> AnalyticsIndexStore::load()
{
    QPointer<AnalyticsIndexStore> self(this);
    // Read before the request, so the changed() below already shows the saved index while the
    // answer is awaited.
    if (!m_index)
        readSavedCopy();
    // Outdates any load still waiting: if load 1 is in flight and load 2 starts, the answer to 1
    // no longer matches, is dropped, and leaves m_isLoading to load 2.
    const qint64 generation = ++m_loadGeneration;
    const qint64 session = m_sessionCount;
    m_isLoading = true;
    emit changed();

    std::optional<AnalyticsIndexResponse> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<AnalyticsIndexResponse> request = m_service->apps(std::nullopt, std::nullopt);
        answer = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    // The store can be destroyed while the coroutine is suspended; touching a member after that
    // would use freed memory.
    if (!self)
        co_return;
    const bool current = generation == m_loadGeneration && session == m_sessionCount;
    if (answer && current) {
        m_index = m_index ? answer->mergingRefresh(m_index->available) : *answer;
        noteResponse(*answer, platform::now());
        m_isOffline = false;
        m_errorMessage.reset();
        // The answer itself is saved, not the merged index, so the copy stays a first page.
        if (m_cacheKey)
            saveCachedResponse(*answer, *m_cacheKey);
    } else if (error && current) {
        QCoro::Task<void> handling = handleLoadFailure(error);
        co_await std::move(handling);
        // Handling the failure is another wait and can sign the user out, so the store is checked
        // again.
        if (!self)
            co_return;
    }
    if (generation == m_loadGeneration)
        m_isLoading = false;
    emit changed();
}

QCoro::Task<void> AnalyticsIndexStore::handleLoadFailure(std::exception_ptr error)
{
    // An abandoned request leaves the shown state as it was, with no message.
    if (isAbandoned(error))
        co_return;
    if (isUnauthorized(error)) {
        m_session.signOut();
        co_return;
    }
    if (!m_index)
        readSavedCopy();
    // Being offline is kept as a flag, apart from the message; a successful load clears both.
    if (isOfflineError(error))
        m_isOffline = true;
    else
        m_errorMessage = indexErrorMessage(error);
}

QCoro::Task<void> AnalyticsIndexStore::loadMore()
{
    // Nothing is requested without an index, after the last page, or while another page is on its
    // way.
    if (!m_index || !m_index->availableNextOffset || m_isLoadingMore)
        co_return;
    QPointer<AnalyticsIndexStore> self(this);
    // Noted but not raised: a page does not outdate a load, yet a load begun meanwhile outdates
    // this page, whose offset belonged to the earlier list.
    const qint64 generation = m_loadGeneration;
    const qint64 session = m_sessionCount;
    m_isLoadingMore = true;
    m_moreError.reset();
    emit changed();

    std::optional<AnalyticsIndexResponse> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<AnalyticsIndexResponse> request = m_service->apps(std::nullopt, m_index->availableNextOffset);
        answer = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (answer) {
        if (generation == m_loadGeneration && session == m_sessionCount && m_index) {
            m_index = m_index->appendingPage(*answer);
            rememberEntries(answer->available);
        }
    } else if (session == m_sessionCount && !isCancellation(error)) {
        if (isUnauthorized(error))
            m_session.signOut();
        else
            m_moreError = indexErrorMessage(error);
    }
    m_isLoadingMore = false;
    emit changed();
}

QCoro::Task<void> AnalyticsIndexStore::search(QString term)
{
    QPointer<AnalyticsIndexStore> self(this);
    const QString trimmed = searchTermText(term);
    // Raised before the test for an empty term, so clearing the field also outdates a search in
    // flight: its late answer cannot bring results back.
    const qint64 generation = ++m_searchGeneration;
    const qint64 session = m_sessionCount;
    if (trimmed.isEmpty()) {
        m_searchResults.reset();
        m_searchedTerm.clear();
        m_searchError.reset();
        m_isSearching = false;
        emit changed();
        co_return;
    }
    m_isSearching = true;
    emit changed();

    std::optional<AnalyticsIndexResponse> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<AnalyticsIndexResponse> request = m_service->apps(trimmed, std::nullopt);
        answer = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    const bool current = generation == m_searchGeneration && session == m_sessionCount;
    if (answer && current) {
        // Results and term are replaced together and only on success, so searchedTerm() names the
        // term the results belong to. After a failure the earlier results stay beside the error.
        m_searchResults = answer->available;
        rememberEntries(answer->available);
        m_searchedTerm = trimmed;
        m_searchError.reset();
    } else if (error && isUnauthorized(error)) {
        m_session.signOut();
    } else if (error && current && !isAbandoned(error)) {
        m_searchError = indexErrorMessage(error);
    }
    if (generation == m_searchGeneration)
        m_isSearching = false;
    emit changed();
}

// The app is taken by value because the coroutine outlives the call, and a reference could dangle
// after the first wait.
QCoro::Task<std::optional<qint64>> AnalyticsIndexStore::enable(AnalyticsAvailableApp app)
{
    const qint64 id = app.trackedAppId;
    // A second call for the same app while the first runs ends here without a request.
    if (m_enabling.contains(id))
        co_return std::nullopt;
    QPointer<AnalyticsIndexStore> self(this);
    const qint64 session = m_sessionCount;
    m_enabling.insert(id);
    m_enableErrors.remove(id);
    emit changed();

    std::optional<AnalyticsEnableResponse> answer;
    std::exception_ptr error;
    try {
        QCoro::Task<AnalyticsEnableResponse> request = m_service->enable(id);
        answer = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (answer) {
        // A reset has already emptied m_enabling and the index, so this answer has nothing left to
        // update.
        if (session != m_sessionCount)
            co_return std::nullopt;
        if (m_index) {
            // Takes the app off the list at once, before the reload answers, and keeps it out of
            // the held entries that load() passes to the merge.
            m_index = m_index->removingAvailable(id);
            emit changed();
        }
        QCoro::Task<void> reloading = load();
        co_await std::move(reloading);
        if (!self)
            co_return std::nullopt;
        if (m_session.refreshUser) {
            QCoro::Task<void> refreshing = m_session.refreshUser();
            co_await std::move(refreshing);
            if (!self)
                co_return std::nullopt;
        }
        // The id stays in m_enabling through the reload and the user refresh, so the app counts as
        // busy until both are done.
        if (session == m_sessionCount) {
            m_enabling.remove(id);
            emit changed();
        }
        // The id is returned even if the reload failed, since load() keeps its failures in the
        // store's state.
        co_return answer->inboxId;
    }
    if (isUnauthorized(error)) {
        m_session.signOut();
        // Compared after signing out: if that led to a reset, m_enabling is already empty and
        // belongs to the next session.
        if (self && session == m_sessionCount) {
            m_enabling.remove(id);
            emit changed();
        }
        co_return std::nullopt;
    }
    if (session == m_sessionCount) {
        // The message stays under the app's id until the next attempt for that app or a reset.
        m_enableErrors.insert(id, analyticsErrorMessage(error));
        m_enabling.remove(id);
        emit changed();
    }
    co_return std::nullopt;
}

std::optional<AnalyticsAppHeader> AnalyticsIndexStore::header(qint64 inboxId) const
{
    if (!m_index)
        return std::nullopt;
    for (const AnalyticsIndexApp &a : m_index->apps)
        if (a.header.id == inboxId)
            return a.header;
    return std::nullopt;
}

// Looks in the current lists first, then in the search results, and last among the remembered
// entries, which still answer for an app that has since left the lists. An entry without an inbox
// id never matches.
std::optional<AnalyticsAvailableApp> AnalyticsIndexStore::availableApp(qint64 inboxId) const
{
    auto find = [&](const QList<AnalyticsAvailableApp> &list) -> std::optional<AnalyticsAvailableApp> {
        for (const AnalyticsAvailableApp &a : list)
            if (a.inboxId == inboxId)
                return a;
        return std::nullopt;
    };
    if (m_index) {
        if (auto a = find(m_index->available))
            return a;
        if (auto a = find(m_index->recent))
            return a;
    }
    if (m_searchResults)
        if (auto a = find(*m_searchResults))
            return a;
    auto seen = m_seenEntries.constFind(inboxId);
    if (seen != m_seenEntries.constEnd())
        return *seen;
    return std::nullopt;
}

// Changes only the index in memory; the saved copy keeps the old header until the next successful
// load. An unknown id changes nothing and sends no signal.
void AnalyticsIndexStore::updateHeader(const AnalyticsAppHeader &header)
{
    if (!m_index)
        return;
    for (AnalyticsIndexApp &a : m_index->apps) {
        if (a.header.id == header.id) {
            a.header = header;
            emit changed();
            return;
        }
    }
}

void AnalyticsIndexStore::reset()
{
    // Raising the counts makes answers still on their way fail their comparison, so they cannot
    // refill the emptied state. The session count is what enable() relies on, as it has no
    // generation of its own.
    ++m_sessionCount;
    ++m_loadGeneration;
    ++m_searchGeneration;
    m_index.reset();
    m_isLoading = m_isLoadingMore = m_isOffline = false;
    m_errorMessage.reset();
    m_moreError.reset();
    m_searchResults.reset();
    m_searchedTerm.clear();
    m_isSearching = false;
    m_searchError.reset();
    m_enabling.clear();
    m_enableErrors.clear();
    m_serverDay.reset();
    m_seenEntries.clear();
    emit changed();
}

void AnalyticsIndexStore::clearErrorMessage()
{
    if (!m_errorMessage)
        return;
    m_errorMessage.reset();
    emit changed();
}

#include "moc_AnalyticsIndexStore.cpp"
