/*
 * Keeps the search text, the term committed from it and the rows found for a term, and fetches
 * those rows page by page. A change in updateTyped() starts a pause timer whose end commits the
 * term and runs load(); appear() commits at once. load() replaces the rows and loadMore() appends
 * to them. Both write the same rows and cursor after a suspension, so each first checks that the
 * model, the store and its own request still stand. m_searched is what was asked for, m_rowsTerm
 * what the rows answered; they can differ while a new term loads.
 */
#include "analytics/users/AnalyticsUsersModel.h"

#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/users/UsersFetch.h"
#include "platform/Graphemes.h"

#include <QSet>

AnalyticsUsersModel::AnalyticsUsersModel(AnalyticsAppStore &store, std::chrono::milliseconds debounce, QObject *parent)
    : QObject(parent), m_store(&store)
{
    m_pending.setSingleShot(true);
    m_pending.setInterval(debounce);
    connect(&m_pending, &QTimer::timeout, this, [this] {
        m_searched = termOf(m_typed);
        emit changed();
        startLoad();
    });
}

QString AnalyticsUsersModel::termOf(const QString &text)
{
    // Trimming goes first, so leading blanks don't use up the limit: 300 spaces and then "ab" give
    // "ab", not an empty term.
    return platform::firstGraphemes(text.trimmed(), kTermLimit);
}

void AnalyticsUsersModel::updateTyped(const QString &text)
{
    // Cut but not trimmed, so a blank just typed stays in the field; "ab " still has the term "ab"
    // and starts no new search.
    m_typed = platform::firstGraphemes(text, kTermLimit);
    m_pending.stop();
    emit changed();
    if (termOf(m_typed) == m_searched)
        return;
    m_pending.start();
}

void AnalyticsUsersModel::appear(const std::optional<AnalyticsPage> &previousPage)
{
    // Coming back from an install's page keeps the rows, with the pages loadMore() added; a load()
    // here would put the first page in their place.
    if (m_rows && previousPage && previousPage->kind() == AnalyticsPage::Kind::user)
        return;
    m_pending.stop();
    m_searched = termOf(m_typed);
    emit changed();
    startLoad();
}

void AnalyticsUsersModel::startLoad()
{
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<void> AnalyticsUsersModel::load()
{
    QPointer<AnalyticsUsersModel> self(this);
    if (!m_store)
        co_return;
    // Raising the count disowns an earlier load() or loadMore() still waiting: each compares its
    // copy after the await and then leaves the list alone.
    const qint64 listGeneration = ++m_listGeneration;
    const QString term = m_searched;
    const std::optional<QString> rememberedCursor = m_nextBefore;
    m_isLoading = true;
    m_isLoadingMore = false;
    m_errorMessage.reset();
    m_moreError.reset();
    // With no cursor loadMore() returns at once, so the old term's list can't start to grow while
    // another term loads.
    if (term != m_rowsTerm)
        m_nextBefore.reset();
    emit changed();

    QMap<QString, std::optional<QString>> extra;
    if (!term.isEmpty())
        extra.insert(QStringLiteral("q"), term);
    AnalyticsAppStore *store = m_store;
    const qint64 generation = store->nextGeneration("users.list");
    const AnalyticsQuery query = store->reportQuery(extra, false);
    QCoro::Task<UsersFetchResult<AnalyticsInstallSearchResult>> fetching =
        fetchUsersAnswer<AnalyticsInstallSearchResult>(store->service(), store->inboxID(), QStringLiteral("installs"), query);
    UsersFetchResult<AnalyticsInstallSearchResult> fetched = co_await std::move(fetching);
    std::optional<AnalyticsInstallSearchResult> &answer = fetched.answer;
    const std::exception_ptr error = fetched.error;
    if (!self || !m_store)
        co_return;
    enum class Outcome { rows, failure, superseded } outcome = Outcome::superseded;
    std::optional<AnalyticsFailure> failure;
    const bool current = m_store->isCurrent("users.list", generation);
    if (answer && current) {
        outcome = Outcome::rows;
        m_store->markOnline();
    } else if (error && current) {
        outcome = Outcome::failure;
        failure = AnalyticsFailure::from(error);
        m_store->handleFailure(*failure, error);
    }
    // No flag is cleared on this way out: a newer load() has set m_isLoading for itself and ends
    // it itself.
    if (!self || m_listGeneration != listGeneration)
        co_return;
    switch (outcome) {
    case Outcome::rows:
        m_rows = std::move(answer->installs);
        m_rowsTerm = term;
        m_nextBefore = answer->nextBefore;
        m_isLoading = false;
        emit rowsReset();
        break;
    case Outcome::failure:
        m_errorMessage = failure->text();
        // A failed reload of the same term keeps its rows under the error. Rows of another term
        // are dropped, since they would stand under the new term's title.
        if (term == m_rowsTerm) {
            m_nextBefore = rememberedCursor;
        } else if (m_rows) {
            m_rows.reset();
            m_nextBefore.reset();
            m_isLoading = false;
            emit rowsReset();
        } else {
            m_nextBefore.reset();
        }
        break;
    case Outcome::superseded:
        // With no answer taken for the new term, the committed one goes back to the term of the
        // rows, so listTitle() fits them.
        m_searched = m_rowsTerm;
        break;
    }
    m_isLoading = false;
    emit changed();
}

QCoro::Task<void> AnalyticsUsersModel::loadMore()
{
    QPointer<AnalyticsUsersModel> self(this);
    if (!m_store || !m_nextBefore || m_isLoadingMore)
        co_return;
    const qint64 listGeneration = m_listGeneration;
    // Taken from the rows and not from m_searched, since the next page has to continue the list
    // the cursor came from.
    const QString term = m_rowsTerm;
    m_isLoadingMore = true;
    m_moreError.reset();
    emit changed();

    QMap<QString, std::optional<QString>> extra;
    if (!term.isEmpty())
        extra.insert(QStringLiteral("q"), term);
    extra.insert(QStringLiteral("before"), *m_nextBefore);
    AnalyticsAppStore *store = m_store;
    const qint64 generation = store->nextGeneration("users.more");
    const AnalyticsQuery query = store->reportQuery(extra, false);
    QCoro::Task<UsersFetchResult<AnalyticsInstallSearchResult>> fetching =
        fetchUsersAnswer<AnalyticsInstallSearchResult>(store->service(), store->inboxID(), QStringLiteral("installs"), query);
    UsersFetchResult<AnalyticsInstallSearchResult> fetched = co_await std::move(fetching);
    std::optional<AnalyticsInstallSearchResult> &answer = fetched.answer;
    const std::exception_ptr error = fetched.error;
    if (!self || !m_store)
        co_return;
    const bool current = m_store->isCurrent("users.more", generation);
    std::optional<AnalyticsFailure> failure;
    if (answer && current) {
        m_store->markOnline();
    } else if (error && current) {
        failure = AnalyticsFailure::from(error);
        m_store->handleFailure(*failure, error);
    }
    if (!self || m_listGeneration != listGeneration)
        co_return;
    if (answer && current) {
        const int from = m_rows ? int(m_rows->size()) : 0;
        m_rows = appendingUniqueRows(m_rows.value_or(QList<AnalyticsInstallRow>()), answer->installs);
        m_nextBefore = answer->nextBefore;
        m_isLoadingMore = false;
        emit rowsAppended(from);
    } else if (failure) {
        m_moreError = failure->text();
    }
    m_isLoadingMore = false;
    emit changed();
}

QString AnalyticsUsersModel::listTitle() const
{
    return m_searched.isEmpty() ? QStringLiteral("Recently seen") : QStringLiteral("Found");
}

QString AnalyticsUsersModel::emptyText() const
{
    return m_searched.isEmpty() ? QStringLiteral("No installs yet.")
                                : QStringLiteral("No install has that id or user id. An install id needs at least 6 characters.");
}

QList<AnalyticsInstallRow> AnalyticsUsersModel::appendingUniqueRows(const QList<AnalyticsInstallRow> &present, const QList<AnalyticsInstallRow> &added)
{
    // Only ids already present are tested: 1, 2, 3 with 3, 4 added gives 1, 2, 3, 4, but two equal
    // ids within the added page both stay.
    QSet<qint64> ids;
    ids.reserve(present.size());
    for (const AnalyticsInstallRow &r : present)
        ids.insert(r.id);
    QList<AnalyticsInstallRow> out;
    out.reserve(present.size() + added.size());
    out = present;
    for (const AnalyticsInstallRow &r : added)
        if (!ids.contains(r.id))
            out.append(r);
    return out;
}

#include "moc_AnalyticsUsersModel.cpp"
