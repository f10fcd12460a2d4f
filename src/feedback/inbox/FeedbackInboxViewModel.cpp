/*
 * Holds the state behind the feedback section: reply drafts per conversation, the inbox summaries,
 * one filtered list of conversations and the open one. Requests run as coroutines, and after each
 * wait the code checks that the object still exists and that a generation or session number has
 * not moved on, so a late answer cannot overwrite newer state. load() and select() show cached
 * data first and then ask the service. Replies and actions mark their conversation busy, which
 * allows one at a time per conversation, and feed the returned detail through applyDetail(). The
 * poll loop repeats the loads quietly.
 */
#include "feedback/inbox/FeedbackInboxViewModel.h"

#include "feedback/inbox/FeedbackUnreadStore.h"
#include "service/APIError.h"
#include "service/AuthStore.h"

#include <QGuiApplication>
#include <QWindow>

namespace {

// What a request ended with: an answer or the error it threw.
template <class T>
struct Outcome {
    // Once capture() has returned, exactly one of the two is set, so callers test value and may
    // then read error without a check.
    std::optional<T> value;
    std::optional<APIError> error;
};

// Turns a thrown error into a plain value. Callers can then test after the wait whether their
// answer still counts before they look at success or failure, and a co_await is not allowed inside
// a catch block anyway.
template <class T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> out;
    try {
        out.value = co_await std::move(task);
    } catch (const APIError &e) {
        out.error = e;
    } catch (...) {
        // Exceptions of other types are folded into an APIError too, so error is set on this path
        // as well.
        out.error = APIError::decoding(QStringLiteral("unexpected failure"));
    }
    co_return out;
}

bool isOfflineError(const std::optional<APIError> &e)
{
    return e && e->kind() == APIError::Kind::offline;
}

} // namespace

// ---- drafts -----------------------------------------------------------------------------------

void FeedbackReplyDrafts::store(qint64 id, const Draft &draft)
{
    // An empty draft is not kept as an entry: storing one deletes what was there, and the signal
    // goes out only if something was deleted.
    if (draft.isEmpty()) {
        if (m_byThread.remove(id))
            emit draftChanged(id);
        return;
    }
    // Storing an equal draft stays silent, so a view that writes back what it was just told does
    // not start a signal loop.
    auto it = m_byThread.find(id);
    if (it != m_byThread.end() && *it == draft)
        return;
    m_byThread.insert(id, draft);
    emit draftChanged(id);
}

void FeedbackReplyDrafts::remove(qint64 id)
{
    if (m_byThread.remove(id))
        emit draftChanged(id);
}

void FeedbackReplyDrafts::clear()
{
    // The ids are copied first because the map is emptied before the signals go out; a slot that
    // reads a draft then already finds it gone.
    const QList<qint64> ids = m_byThread.keys();
    m_byThread.clear();
    // Marks the end of a drafts session for addFiles() calls still reading files. An unset
    // property reads as 0, so the first clear makes it 1.
    setProperty("qmGeneration", property("qmGeneration").toULongLong() + 1);
    for (qint64 id : ids)
        emit draftChanged(id);
}

// Reads the picked files in the background and adds the accepted ones to the draft of this
// conversation. The parameters are taken by value because the coroutine goes on after the caller's
// own variables are gone.
QCoro::Task<void> FeedbackReplyDrafts::addFiles(QList<QString> paths, QList<FeedbackOutgoingFile> images, qint64 id,
                                                FeedbackAttachmentLimits limits, QList<QImage> pictures)
{
    if (paths.isEmpty() && images.isEmpty() && pictures.isEmpty())
        co_return;
    QPointer<FeedbackReplyDrafts> self(this);
    // Taken before the wait; a clear() in the meantime changes the number and the files that were
    // read are discarded.
    const quint64 generation = property("qmGeneration").toULongLong();
    QCoro::Task<FeedbackAttachmentPolicy::Outcome> reading = FeedbackFileIntake::read(paths, images, draft(id).files, limits, pictures);
    const FeedbackAttachmentPolicy::Outcome outcome = co_await std::move(reading);
    // A sign-out meanwhile emptied the drafts: nothing of the old session comes back.
    if (!self || property("qmGeneration").toULongLong() != generation)
        co_return;
    // The draft is fetched again because text or files may have changed during the reading. The
    // limits are checked a second time for the same reason: two batches can each fit the old draft
    // but not both together.
    Draft d = draft(id);
    const auto checked = FeedbackAttachmentPolicy::check(outcome.accepted, d.files, limits);
    d.files += checked.accepted;
    // The error of the second check wins over the one from reading. If neither has one, an earlier
    // file error is cleared.
    d.fileError = checked.error ? checked.error : outcome.error;
    store(id, d);
}

// ---- model ------------------------------------------------------------------------------------

FeedbackInboxViewModel::FeedbackInboxViewModel(FeedbackInboxService &service, FeedbackInboxCache &cache,
                                               FeedbackUnreadStore &unread, AuthStore &auth, PollClock &clock, QObject *parent)
    : QObject(parent), m_service(service), m_cache(cache), m_unread(unread), m_auth(auth), m_clock(clock)
{
}

FeedbackInboxViewModel::~FeedbackInboxViewModel() = default;

FeedbackInboxViewModel &FeedbackInboxViewModel::shared()
{
    // These objects are created on first use and never deleted, so the references the model keeps
    // to service and cache stay valid until the process ends.
    static LiveFeedbackInboxService *service = new LiveFeedbackInboxService(APIClient::shared());
    static DiskFeedbackCache *cache = new DiskFeedbackCache;
    static FeedbackInboxViewModel *model = [] {
        auto *m = new FeedbackInboxViewModel(*service, *cache, FeedbackUnreadStore::shared(), AuthStore::shared());
        // Ties the model to the account: the reset callback empties it, with the model itself
        // passed along as the last argument.
        AuthStore::shared().registerReset(AuthStore::ResetOrder::feedbackInbox, [m] { m->reset(); }, m);
        return m;
    }();
    return *model;
}

void FeedbackInboxViewModel::emitList()
{
    emit listStateChanged();
    emit changed();
}

void FeedbackInboxViewModel::emitSelection()
{
    emit selectionChanged();
    emit changed();
}

void FeedbackInboxViewModel::emitBusy()
{
    emit busyChanged();
    emit changed();
}

void FeedbackInboxViewModel::setListError(std::optional<QString> message)
{
    if (m_listError == message)
        return;
    m_listError = std::move(message);
    emitList();
}

void FeedbackInboxViewModel::setNotice(std::optional<QString> notice)
{
    m_notice = std::move(notice);
    emit noticeChanged();
    emit changed();
}

// Replaces the detail without a signal; the caller has to emit the selection change itself.
void FeedbackInboxViewModel::setDetail(std::optional<FeedbackThreadDetail> detail)
{
    m_detail = std::move(detail);
}

// Sorts a failure into one of three results: offline only sets the flag and leaves message as it
// was, unauthorized signs out, and the rest put their text into message. The caller chooses which
// field message is, and emits afterwards.
void FeedbackInboxViewModel::handleError(const APIError &error, std::optional<QString> &message)
{
    switch (error.kind()) {
    case APIError::Kind::offline:
        m_isOffline = true;
        return;
    case APIError::Kind::unauthorized:
        // Queued so that the sign-out runs from the event loop, after the coroutine that got the
        // error has finished its own state changes. The guarded pointer covers the store being
        // destroyed before then.
        QMetaObject::invokeMethod(&m_auth, [auth = QPointer<AuthStore>(&m_auth)] {
            if (auth)
                auth->signOut();
        }, Qt::QueuedConnection);
        return;
    default:
        message = error.errorDescription();
    }
}

QCoro::Task<void> FeedbackInboxViewModel::load()
{
    QPointer<FeedbackInboxViewModel> self(this);
    // Saved data is used only where nothing has been loaded yet, so a second load() never puts
    // older cached content over fresh content.
    if (!m_inboxes) {
        if (auto saved = m_cache.readInboxes(QString::fromLatin1(feedbackcache::inboxesKey))) {
            m_inboxes = saved->inboxes;
            emit inboxesChanged();
            emit changed();
        }
    }
    if (!m_listLoaded) {
        if (const auto key = m_filters.cacheKey())
            if (auto page = m_cache.readThreads(*key))
                applyFirstPage(*page);
    }
    // Tasks start running when they are created, so both requests are under way before the first
    // wait and run side by side.
    QCoro::Task<void> inboxes = refreshInboxes();
    QCoro::Task<void> list = reloadList();
    co_await std::move(inboxes);
    co_await std::move(list);
    if (!self)
        co_return;
    // Covers a conversation that was selected but has no content yet, for example after its first
    // load failed.
    if (m_selectedID && !m_detail) {
        QCoro::Task<void> detail = loadDetail(*m_selectedID, false);
        co_await std::move(detail);
    }
}

QCoro::Task<void> FeedbackInboxViewModel::refreshInboxes()
{
    QPointer<FeedbackInboxViewModel> self(this);
    // The newest call wins: a later refresh, removeInbox() or reset() raises the number, and this
    // answer is then dropped.
    const quint64 g = ++m_inboxesGeneration;
    Outcome<FeedbackInboxesResponse> got = co_await capture(m_service.inboxes());
    if (!self || m_inboxesGeneration != g)
        co_return;
    if (got.value) {
        m_inboxes = got.value->inboxes;
        m_cache.write(*got.value, QString::fromLatin1(feedbackcache::inboxesKey));
        // The app-wide unread count is the sum over the inboxes: 3, 0 and 2 unread give 5. A
        // negative sum is stored as 0.
        qint64 sum = 0;
        for (const FeedbackInboxSummary &inbox : std::as_const(*m_inboxes))
            sum += inbox.unreadCount;
        m_unread.setCount(std::max<qint64>(sum, 0));
        m_isOffline = false;
        emit inboxesChanged();
    } else {
        handleError(*got.error, m_listError);
    }
    emitList();
}

// Fetches the first page for the current filters and replaces the list with it, which also
// discards further pages loaded before.
QCoro::Task<void> FeedbackInboxViewModel::reloadList()
{
    QPointer<FeedbackInboxViewModel> self(this);
    const quint64 g = ++m_listGeneration;
    m_isLoadingList = true;
    emitList();
    // The copy keeps the request and the cache key on the same filters, whatever m_filters becomes
    // during the wait.
    const FeedbackFilters filters = m_filters;
    Outcome<FeedbackThreadsResponse> got = co_await capture(m_service.threads(filters, pageSize, 0));
    if (!self || m_listGeneration != g)
        co_return;
    const std::optional<QString> key = filters.cacheKey();
    if (got.value) {
        applyFirstPage(*got.value);
        if (key)
            m_cache.write(*got.value, *key);
        m_listError.reset();
        m_isOffline = false;
    } else {
        // Without a connection the saved page for these filters is shown instead. Filters that
        // have no cache key get no fallback, and the rows already present stay.
        if (isOfflineError(got.error) && key)
            if (auto saved = m_cache.readThreads(*key))
                applyFirstPage(*saved);
        handleError(*got.error, m_listError);
    }
    m_isLoadingList = false;
    emitList();
}

void FeedbackInboxViewModel::applyFirstPage(const FeedbackThreadsResponse &page)
{
    QList<FeedbackThreadRow> rows;
    rows.reserve(page.threads.size());
    // The open conversation's row is built from its loaded detail instead of the page, so list and
    // detail do not disagree when the page is the older of the two.
    for (const FeedbackThreadRow &row : page.threads)
        rows.append(m_detail && m_detail->id == row.id ? m_detail->row() : row);
    m_threads = std::move(rows);
    m_total = page.total;
    m_nextOffset = page.nextOffset;
    // A page without limits leaves the last known ones in force.
    if (page.attachmentLimits)
        m_limits = *page.attachmentLimits;
    m_listLoaded = true;
    m_hasNewer = false;
    emit threadsChanged();
    emitList();
}

QCoro::Task<void> FeedbackInboxViewModel::loadMore()
{
    // Without a next offset there is no further page, and a running reload is about to replace the
    // list this page would be appended to.
    if (!m_nextOffset || m_isLoadingMore || m_isLoadingList)
        co_return;
    QPointer<FeedbackInboxViewModel> self(this);
    // The generation is read but not raised, since loading more does not replace the list. If a
    // reload starts during the wait, the page belongs to the old list and is not appended.
    const quint64 g = m_listGeneration;
    const qint64 offset = *m_nextOffset;
    m_isLoadingMore = true;
    emitList();
    Outcome<FeedbackThreadsResponse> got = co_await capture(m_service.threads(m_filters, pageSize, offset));
    if (!self)
        co_return;
    if (got.value) {
        if (m_listGeneration == g) {
            // Conversations can shift between pages while the user scrolls, so known ids are
            // skipped: with 9, 8, 7 loaded and 7, 6 arriving, only 6 is appended.
            QSet<qint64> known;
            known.reserve(m_threads.size());
            for (const FeedbackThreadRow &row : std::as_const(m_threads))
                known.insert(row.id);
            const qsizetype before = m_threads.size();
            for (const FeedbackThreadRow &row : got.value->threads)
                if (!known.contains(row.id)) {
                    known.insert(row.id);
                    m_threads.append(row);
                }
            m_total = got.value->total;
            m_nextOffset = got.value->nextOffset;
            if (m_threads.size() != before)
                emit threadsChanged();
        }
    } else {
        handleError(*got.error, m_listError);
    }
    // Cleared even when the page was dropped, because the guard at the top would otherwise block
    // further calls.
    m_isLoadingMore = false;
    emitList();
}

void FeedbackInboxViewModel::startReload()
{
    reloadList();  // runs on by itself; its answer is guarded by the list generation
}

void FeedbackInboxViewModel::setFilters(const FeedbackFilters &filters)
{
    if (filters == m_filters)
        return;
    m_filters = filters;
    emit filtersChanged();
    emit changed();
    startReload();
}

void FeedbackInboxViewModel::startDetailLoad(qint64 id)
{
    loadDetail(id, false);
}

void FeedbackInboxViewModel::select(std::optional<qint64> id)
{
    if (!id && !m_selectedID)
        return;
    // Selecting the open conversation again does nothing, but if its content is missing the call
    // goes on and works as a retry.
    if (id && m_selectedID == id && m_detail)
        return;
    m_selectedID = id;
    m_detailError.reset();
    if (!id) {
        m_detail.reset();
        emitSelection();
        return;
    }
    // Shows the cached copy until the answer arrives. With no copy saved, the detail becomes
    // empty, so the previous conversation does not remain under the new selection.
    if (!m_detail || m_detail->id != *id)
        m_detail = m_cache.readThread(feedbackcache::threadKey(*id));
    emitSelection();
    startDetailLoad(*id);
}

// Loads one conversation. A quiet load, as used by the poll, does not raise the loading flag and
// does not report errors, except that a conversation that no longer exists is still removed.
QCoro::Task<void> FeedbackInboxViewModel::loadDetail(qint64 id, bool quiet)
{
    QPointer<FeedbackInboxViewModel> self(this);
    const quint64 g = ++m_detailGeneration;
    // Replies and actions raise this count when they start and when they end. If it was 4 here and
    // an action has since made it 6, this answer may predate the action and is dropped.
    const quint64 m = m_changes.value(id, 0);
    if (!quiet && !m_isLoadingDetail) {
        m_isLoadingDetail = true;
        emitSelection();
    }
    // Read before the wait because applyDetail() rewrites the row. A conversation that is not in
    // the loaded rows counts as unread, so the inbox counts are refreshed rather than left stale.
    bool wasUnread = true;
    for (const FeedbackThreadRow &row : std::as_const(m_threads))
        if (row.id == id) {
            wasUnread = row.unread;
            break;
        }
    Outcome<FeedbackThreadDetail> got = co_await capture(m_service.thread(id));
    if (!self)
        co_return;
    if (got.value) {
        // A newer load has taken over and clears the loading flag itself, so this one leaves
        // without touching it.
        if (m_detailGeneration != g)
            co_return;
        if (m_selectedID != id || m_changes.value(id, 0) != m) {
            m_isLoadingDetail = false;
            emitSelection();
            co_return;
        }
        applyDetail(*got.value);
        m_detailError.reset();
        emitSelection();
        if (wasUnread) {
            QCoro::Task<void> refreshing = refreshInboxes();
            co_await std::move(refreshing);
            if (!self)
                co_return;
        }
        // The wait for the inboxes may have let another load start, hence the second check. Quiet
        // loads clear the flag too, since one may have replaced a visible load.
        if (m_detailGeneration == g) {
            m_isLoadingDetail = false;
            emitSelection();
        }
        co_return;
    }
    const APIError &error = *got.error;
    if (error.kind() == APIError::Kind::notFound) {
        // If the user has already moved on, nothing is removed and no notice appears.
        if (m_selectedID == id) {
            dropThread(id);
            m_drafts.remove(id);
            m_selectedID.reset();
            m_detail.reset();
            setNotice(QString::fromUtf8(gone));
        }
    } else if (m_detailGeneration == g && m_selectedID == id && !quiet) {
        handleError(error, m_detailError);
        // Being offline is part of the list state, so its listeners are told as well.
        if (error.kind() == APIError::Kind::offline)
            emitList();
    }
    if (m_detailGeneration == g)
        m_isLoadingDetail = false;
    emitSelection();
}

// Takes in a detail from a load, a reply or an action. The conversation need not be open any more:
// the cache and the list row are updated either way, and the open detail only if the ids match.
void FeedbackInboxViewModel::applyDetail(const FeedbackThreadDetail &detail)
{
    if (m_selectedID == detail.id) {
        m_detail = detail;
        emitSelection();
    }
    m_cache.write(detail, feedbackcache::threadKey(detail.id));
    for (FeedbackThreadRow &row : m_threads)
        if (row.id == detail.id) {
            const FeedbackThreadRow fresh = detail.row();
            if (!(row == fresh)) {
                row = fresh;
                emit threadsChanged();
                emit changed();
            }
            break;
        }
}

void FeedbackInboxViewModel::dropThread(qint64 id)
{
    const qsizetype removed = m_threads.removeIf([id](const FeedbackThreadRow &row) { return row.id == id; });
    // The total goes down only if a row was really removed, so a conversation outside the loaded
    // pages does not change it.
    if (removed == 0)
        return;
    m_total = std::max<qint64>(m_total - 1, 0);
    emit threadsChanged();
    emitList();
}

void FeedbackInboxViewModel::removeInbox(qint64 inboxID)
{
    // An inbox request still under way may list the removed inbox; raising the number keeps its
    // answer from bringing it back.
    ++m_inboxesGeneration;
    if (m_inboxes) {
        m_inboxes->removeIf([inboxID](const FeedbackInboxSummary &inbox) { return inbox.id == inboxID; });
        emit inboxesChanged();
    }
    if (m_threads.removeIf([inboxID](const FeedbackThreadRow &row) { return row.inboxId == inboxID; }) > 0)
        emit threadsChanged();
    if (m_detail && m_detail->inboxId == inboxID) {
        m_selectedID.reset();
        m_detail.reset();
        emitSelection();
    }
    emit changed();
    // A filter on the removed inbox would match nothing useful, so it is lifted, and setFilters()
    // then reloads the list.
    if (m_filters.inbox == inboxID) {
        FeedbackFilters next = m_filters;
        next.inbox.reset();
        setFilters(next);
    }
}

void FeedbackInboxViewModel::reset()
{
    m_inboxes.reset();
    m_threads.clear();
    m_total = 0;
    m_nextOffset.reset();
    m_filters = FeedbackFilters{};
    m_listLoaded = false;
    m_hasNewer = false;
    m_isOffline = false;
    m_listError.reset();
    m_selectedID.reset();
    m_detail.reset();
    m_detailError.reset();
    m_busy.clear();
    m_actionErrors.clear();
    m_notice.reset();
    m_drafts.clear();
    m_changes.clear();
    // Replies and actions compare the session number, loads their own generation; raising all four
    // makes pending answers from before the reset drop out.
    ++m_session;
    ++m_listGeneration;
    ++m_detailGeneration;
    ++m_inboxesGeneration;
    // Sent after the last field has changed, so a slot that reads several of them does not see a
    // mix of old and new state.
    emit inboxesChanged();
    emit threadsChanged();
    emit filtersChanged();
    emit listStateChanged();
    emit selectionChanged();
    emit busyChanged();
    emit noticeChanged();
    emit changed();
}

// ---- replies and actions ------------------------------------------------------------------------

std::optional<FeedbackInboxViewModel::ThreadAction> FeedbackInboxViewModel::busyAction(qint64 id) const
{
    auto it = m_busy.constFind(id);
    if (it == m_busy.constEnd())
        return std::nullopt;
    return *it;
}

void FeedbackInboxViewModel::markChanged(qint64 id)
{
    m_changes[id] += 1;
}

// Removes from the draft what was sent and keeps what was added while sending. If "Hi" was sent
// and the box now says "Hi there", the text stays; files are matched by id.
FeedbackReplyDrafts::Draft FeedbackInboxViewModel::reconcileDraft(FeedbackReplyDrafts::Draft draft, const QString &sentMessage,
                                                                  const QList<FeedbackOutgoingFile> &sentFiles)
{
    if (draft.message == sentMessage)
        draft.message.clear();
    QSet<QUuid> sent;
    for (const FeedbackOutgoingFile &f : sentFiles)
        sent.insert(f.id);
    draft.files.removeIf([&sent](const FeedbackOutgoingFile &f) { return sent.contains(f.id); });
    draft.fileError.reset();
    draft.sendError.reset();
    return draft;
}

QCoro::Task<void> FeedbackInboxViewModel::sendReply(qint64 id, bool resolve)
{
    FeedbackReplyDrafts::Draft draft = m_drafts.draft(id);
    // A reply needs text: attached files alone are not sent.
    if (draft.message.trimmed().isEmpty())
        co_return;
    // The attempt is refused but not lost: the draft stays and carries the reason for the view to
    // show.
    if (auto running = busyAction(id)) {
        draft.sendError = *running == ThreadAction::reply
            ? QStringLiteral("This reply is still sending.")
            : QStringLiteral("Wait for the current action on this conversation to finish, then send.");
        m_drafts.store(id, draft);
        co_return;
    }
    QPointer<FeedbackInboxViewModel> self(this);
    const quint64 s = m_session;
    m_busy.insert(id, ThreadAction::reply);
    emitBusy();
    // Read again because slots of the busy signal may have changed the draft. The message and
    // files sent are copied from this version, which the later comparison relies on.
    draft = m_drafts.draft(id);
    draft.sendError.reset();
    draft.resolving = resolve;
    m_drafts.store(id, draft);
    markChanged(id);
    const QString message = draft.message;
    const QList<FeedbackOutgoingFile> files = draft.files;
    Outcome<FeedbackThreadDetail> got = co_await capture(m_service.reply(id, message, files, resolve));
    // After a reset the busy entry and the draft are already gone, and storing anything here would
    // bring the old session's text back.
    if (!self || m_session != s)
        co_return;
    m_busy.remove(id);
    markChanged(id);
    emitBusy();
    if (got.value) {
        applyDetail(*got.value);
        m_drafts.store(id, reconcileDraft(m_drafts.draft(id), message, files));
        QCoro::Task<void> refreshing = m_unread.refresh();
        co_await std::move(refreshing);
        co_return;
    }
    // An offline error can also come after the server received the request, so the text does not
    // claim that the reply failed, which could lead to sending it twice.
    const bool uncertain = isOfflineError(got.error);
    FeedbackReplyDrafts::Draft failed = m_drafts.draft(id);
    failed.sendError = uncertain ? QStringLiteral("Not sure it was sent. Check the conversation before sending again.")
                                 : got.error->errorDescription();
    m_drafts.store(id, failed);
    const bool open = m_selectedID == id;
    // With another conversation open the draft's error would go unseen, so a notice is set too.
    // The name is left out if the row is not loaded.
    if (!open) {
        QString recipient;
        for (const FeedbackThreadRow &row : std::as_const(m_threads))
            if (row.id == id) {
                recipient = QStringLiteral(" to ") + row.endUser.label;
                break;
            }
        setNotice(uncertain ? QStringLiteral("Not sure your reply") + recipient + QStringLiteral(" was sent. Open the conversation to check.")
                            : QStringLiteral("Your reply") + recipient + QStringLiteral(" was not sent. Open the conversation to try again."));
    } else if (uncertain) {
        // The quiet reload lets the user see in the open conversation whether the reply arrived.
        QCoro::Task<void> reloading = loadDetail(id, true);
        co_await std::move(reloading);
    }
}

// Runs a call that returns the updated conversation. The id is fixed at the start, so result and
// error go to that conversation even if the selection changes during the wait.
QCoro::Task<void> FeedbackInboxViewModel::performAction(ThreadAction action, DetailCall call)
{
    if (!m_selectedID)
        co_return;
    const qint64 id = *m_selectedID;
    if (m_busy.contains(id))
        co_return;
    QPointer<FeedbackInboxViewModel> self(this);
    const quint64 s = m_session;
    m_busy.insert(id, action);
    m_actionErrors.remove(id);
    markChanged(id);
    emitBusy();
    Outcome<FeedbackThreadDetail> got = co_await capture(call(id));
    if (!self || m_session != s)
        co_return;
    m_busy.remove(id);
    markChanged(id);
    if (got.value)
        applyDetail(*got.value);
    else
        m_actionErrors.insert(id, got.error->errorDescription());
    emitBusy();
}

// Runs a call that takes the conversation away, such as spam or delete. It returns true only once
// the backend confirmed the removal; until then the row, draft and cache stay untouched.
QCoro::Task<bool> FeedbackInboxViewModel::performRemoval(ThreadAction action, RemovalCall call)
{
    if (!m_selectedID)
        co_return false;
    const qint64 id = *m_selectedID;
    if (m_busy.contains(id))
        co_return false;
    QPointer<FeedbackInboxViewModel> self(this);
    const quint64 s = m_session;
    m_busy.insert(id, action);
    m_actionErrors.remove(id);
    emitBusy();
    Outcome<FeedbackRemovalResponse> got = co_await capture(call(id));
    if (!self || m_session != s)
        co_return false;
    m_busy.remove(id);
    if (!got.value) {
        m_actionErrors.insert(id, got.error->errorDescription());
        emitBusy();
        co_return false;
    }
    // The backend kept the conversation: nothing is dropped and the user is told.
    if (!got.value->deleted) {
        const QString fallback = QString::fromUtf8(action == ThreadAction::spam ? spamFailed : deleteFailed);
        // A missing or blank message from the backend is replaced by the standard text for the
        // action.
        const QString text = got.value->message && !got.value->message->trimmed().isEmpty() ? *got.value->message : fallback;
        m_actionErrors.insert(id, text);
        emitBusy();
        co_return false;
    }
    emitBusy();
    dropThread(id);
    m_drafts.remove(id);
    m_cache.remove(feedbackcache::threadKey(id));
    // The user may have opened another conversation during the call, and that one must stay open.
    if (m_selectedID == id) {
        m_selectedID.reset();
        m_detail.reset();
        emitSelection();
    }
    if (got.value->message)
        setNotice(*got.value->message);
    else
        setNotice(action == ThreadAction::spam ? QStringLiteral("Marked as spam.") : QStringLiteral("Conversation deleted."));
    QCoro::Task<void> refreshing = refreshInboxes();
    co_await std::move(refreshing);
    co_return true;
}

// ---- polling ------------------------------------------------------------------------------------

bool FeedbackInboxViewModel::applicationSeen()
{
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        return true;
    // An inactive app still counts as seen while one of its windows is visible and exposed, for
    // example beside another program's window.
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    for (QWindow *w : windows)
        if (w->isVisible() && w->isExposed())
            return true;
    return false;
}

void FeedbackInboxViewModel::startPolling()
{
    // Each start gets its own run number. A loop from an earlier start sees the difference at its
    // next check and ends, so calling this twice does not leave two loops polling.
    const quint64 run = ++m_pollRun;
    m_pollRunning = true;
    m_pollTicks = 0;
    runPoll(QPointer<FeedbackInboxViewModel>(this), run);
}

void FeedbackInboxViewModel::stopPolling()
{
    // The sleeping loop is not interrupted; it finds the changed number when it wakes and ends
    // there.
    ++m_pollRun;
    m_pollRunning = false;
}

// Reaches the model only through the guarded pointer, because the loop can outlast it. The pointer
// and run number are checked again after a wait before the model is used.
QCoro::Task<void> FeedbackInboxViewModel::runPoll(QPointer<FeedbackInboxViewModel> self, quint64 run)
{
    int ticks = 0;
    for (;;) {
        if (!self || self->m_pollRun != run)
            co_return;
        QCoro::Task<void> sleeping = self->m_clock.sleep(std::chrono::milliseconds(pollIntervalMs));
        co_await std::move(sleeping);
        if (!self || self->m_pollRun != run)
            co_return;
        const bool seen = self->m_seen ? self->m_seen() : applicationSeen();
        // Rounds with nothing visible make no requests and do not count as ticks.
        if (!seen)
            continue;
        if (const auto selected = self->m_selectedID) {
            QCoro::Task<void> reloading = self->loadDetail(*selected, true);
            co_await std::move(reloading);
            if (!self || self->m_pollRun != run)
                co_return;
        }
        ++ticks;
        self->m_pollTicks = ticks;
        // The open conversation is reloaded on each seen tick, the list only on every second one:
        // ticks 2, 4, 6 and so on.
        if (ticks % 2 == 0) {
            QCoro::Task<void> listing = self->pollList();
            co_await std::move(listing);
        }
    }
}

// Checks for changes in the list without raising the loading flag or the list generation, so a
// reload started by the user takes precedence. A failed list request is ignored until the next
// round.
QCoro::Task<void> FeedbackInboxViewModel::pollList()
{
    QPointer<FeedbackInboxViewModel> self(this);
    QCoro::Task<void> refreshing = refreshInboxes();
    co_await std::move(refreshing);
    if (!self || !m_listLoaded || m_isLoadingList || m_isLoadingMore)
        co_return;
    const quint64 g = m_listGeneration;
    const FeedbackFilters filters = m_filters;
    Outcome<FeedbackThreadsResponse> got = co_await capture(m_service.threads(filters, pageSize, 0));
    if (!self || !got.value || m_listGeneration != g)
        co_return;
    const QList<FeedbackThreadRow> &fresh = got.value->threads;
    const qsizetype n = std::min(m_threads.size(), fresh.size());
    // A fresh page longer than the loaded list counts as a change. Otherwise only the fresh page's
    // length is compared: with 80 rows loaded and 30 returned, the first 30 are checked by id,
    // last message time and unread state.
    bool same = n == fresh.size();
    for (qsizetype i = 0; same && i < n; ++i) {
        const FeedbackThreadRow &a = m_threads.at(i);
        const FeedbackThreadRow &b = fresh.at(i);
        same = a.id == b.id && a.lastMessageAt == b.lastMessageAt && a.unread == b.unread;
    }
    if (same)
        co_return;
    // Up to one page can be replaced in place. With more loaded, replacing would cut off the pages
    // the user scrolled through, so the model only notes that newer content exists.
    if (m_threads.size() <= pageSize) {
        applyFirstPage(*got.value);
        if (const auto key = filters.cacheKey())
            m_cache.write(*got.value, *key);
    } else {
        m_hasNewer = true;
        emitList();
    }
}

#include "moc_FeedbackInboxViewModel.cpp"
