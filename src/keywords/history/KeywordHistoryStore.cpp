/*
 * Keeps one app's keyword history for its page, showing a cached copy first and then the backend's
 * answer. configure() binds the app and starts load(); autoReadIfNeeded() follows and may call
 * readFromAppStoreConnect(), which uploads versions and loads again when some were stored. These
 * coroutines share the members and suspend at network calls, so afterwards they check that the
 * object still exists and, where an answer belongs to one app, that m_appId has not moved on.
 * State changes reach the page through changed().
 */
#include "keywords/history/KeywordHistoryStore.h"

#include "appstoreconnect/AdminKeyStore.h"
#include "appstoreconnect/AdminOwnedApps.h"
#include "appstoreconnect/Uploaders.h"
#include "keywords/history/KeywordHistoryValues.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/PollClock.h"
#include "service/ResponseCache.h"

#include <QRegularExpression>

namespace {

QCoro::Task<qint64> uploadWithSharedClient(qint64 appId, QString adamId, AdminKeyCredentials credentials)
{
    return ListingVersionsUploader::upload(APIClient::shared(), appId, std::move(adamId), std::move(credentials));
}

QCoro::Task<std::optional<QSet<QString>>> sharedOwnedIds(AdminKeyCredentials credentials)
{
    return AdminOwnedApps::shared().adamIds(std::move(credentials));
}

} // namespace

KeywordHistoryStore::KeywordHistoryStore(std::optional<KeywordHistory> history, QObject *parent)
    : KeywordHistoryStore(std::move(history), Deps{}, parent)
{
}

KeywordHistoryStore::KeywordHistoryStore(std::optional<KeywordHistory> history, Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_history(std::move(history))
{
    // A history handed in counts as loaded, but the first configure() sees an app change, since
    // m_appId starts empty, and clears both.
    m_hasLoaded = m_history.has_value();
    // Each missing dependency is filled on its own, so a caller can replace one and keep the
    // shared instances for the rest. The hub has to be set before the connect below.
    if (!m_deps.api)
        m_deps.api = &APIClient::shared();
    if (!m_deps.auth)
        m_deps.auth = &AuthStore::shared();
    if (!m_deps.clock)
        m_deps.clock = &PollClock::system();
    if (!m_deps.hub)
        m_deps.hub = &ListingVersionsHub::shared();
    if (!m_deps.credentials)
        m_deps.credentials = [] { return AdminKeyStore::shared().credentials(); };
    if (!m_deps.ownedAdamIds)
        m_deps.ownedAdamIds = &sharedOwnedIds;
    if (!m_deps.uploadVersions)
        m_deps.uploadVersions = &uploadWithSharedClient;
    // Queued with the store as context: the connection ends with the store.
    connect(m_deps.hub, &ListingVersionsHub::listingVersionsUploaded, this, &KeywordHistoryStore::onListingVersionsUploaded,
            Qt::QueuedConnection);
}

KeywordHistoryStore::~KeywordHistoryStore() = default;

QString KeywordHistoryStore::cacheKey(qint64 appId)
{
    return QStringLiteral("keyword_history_") + QString::number(appId);
}

bool KeywordHistoryStore::isStale(const std::optional<QString> &syncedAt, const QDateTime &now)
{
    if (!syncedAt)
        return true;
    // An internet date-time to whole seconds: date, "T", time, and "Z" or an offset.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (!form.match(*syncedAt).hasMatch())
        return true;
    const QDateTime at = QDateTime::fromString(*syncedAt, Qt::ISODate);
    if (!at.isValid())
        return true;
    // Strictly greater: synced at 00:00:00Z, a history is still fresh at 12:00:00Z (43200 s) and
    // stale one second later. A time ahead of now gives a negative difference and counts as fresh.
    return at.secsTo(now) > staleAfterSeconds;
}

bool KeywordHistoryStore::isVisible(bool showWhileLoading) const
{
    // Once a load has finished without a history, only a running read keeps the section on screen.
    return m_history.has_value() || m_isReading || (showWhileLoading && !m_hasLoaded);
}

void KeywordHistoryStore::configure(qint64 appId, std::optional<qint64> itunesId)
{
    const bool appChanged = m_appId != appId;
    if (appChanged) {
        m_appId = appId;
        m_history.reset();
        m_hasLoaded = false;
        m_didAutoRead = false;
        m_serverHasNone = false;
        m_readError.reset();
    }
    m_itunesId = itunesId;
    // A load still running for the previous app does not count: its answer will be dropped, so the
    // new app reads its cache and starts its own load.
    if (m_hasLoaded || (m_isLoading && !appChanged)) {
        emit changed();
        return;
    }
    if (!m_history) {
        // A cached answer can itself hold no history. That does not set m_serverHasNone, which
        // only a live answer may do, so the cache alone never starts an automatic read.
        if (const auto cached = readCachedResponse<KeywordHistoryResponse>(cacheKey(appId)))
            m_history = cached->history;
    }
    // Set before the signal, so the page sees the cached copy and the loading state together.
    m_isLoading = true;
    emit changed();
    startLoad();
}

void KeywordHistoryStore::startLoad()
{
    QCoro::connect(loadAndAutoRead(), this, [] {});
}

void KeywordHistoryStore::onListingVersionsUploaded(qint64 appId)
{
    // Before the first load has finished there is nothing to refresh, and a running read loads by
    // itself once it has stored versions.
    if (m_appId != appId || !m_hasLoaded || m_isReading)
        return;
    QCoro::connect(load(), this, [] {});
}

QCoro::Task<void> KeywordHistoryStore::load()
{
    if (!m_appId)
        co_return;
    const qint64 app = *m_appId;
    QPointer<KeywordHistoryStore> self(this);
    // Loads can overlap, for example when the hub reports an upload during one, so a count rather
    // than a flag tells when the last has ended.
    ++m_runningLoads;
    m_isLoading = true;
    emit changed();

    std::optional<KeywordHistoryResponse> response;
    std::optional<APIError> failure;
    try {
        // Made before it is awaited: this compiler can destroy the temporaries of a co_await expression twice.
        QCoro::Task<QByteArray> request = m_deps.api->request(QStringLiteral("apps/") + QString::number(app) + QStringLiteral("/keyword-history"));
        const QByteArray body = co_await std::move(request);
        if (!self)
            co_return;
        response = APIClient::decode<KeywordHistoryResponse>(body);
    } catch (const APIError &e) {
        failure = e;
    } catch (...) {
        failure = APIError::server(0);
    }
    if (!self)
        co_return;
    // Counted down before the app check, so a load for a former app is taken off too; otherwise
    // isLoading would stay true. With two running, the first to end leaves 1 and isLoading remains
    // true.
    --m_runningLoads;
    const auto finish = [this] {
        m_isLoading = m_runningLoads > 0;
        emit changed();
    };
    if (m_appId != app) {
        finish();
        co_return;
    }
    if (response) {
        m_history = response->history;
        // An answer without a history differs from a failed load: only this one lets
        // autoReadIfNeeded() go on with nothing to show.
        m_serverHasNone = !response->history.has_value();
        m_hasLoaded = true;
        saveCachedResponse(*response, cacheKey(app));
        finish();
        co_return;
    }
    // Without a response one of the handlers above has run, so failure is set here.
    switch (failure->kind()) {
    case APIError::Kind::notFound:
        m_history.reset();
        m_hasLoaded = true;
        break;
    case APIError::Kind::unauthorized:
        // m_hasLoaded is left as it was, so a store that had not loaded yet tries again at the
        // next configure(). Signing out can run other code, hence the check of self after it.
        m_deps.auth->signOut();
        if (!self)
            co_return;
        break;
    default:
        m_hasLoaded = true;  // the cached copy stays on screen
        break;
    }
    finish();
}

QCoro::Task<void> KeywordHistoryStore::loadAndAutoRead()
{
    QPointer<KeywordHistoryStore> self(this);
    co_await load();
    if (!self)
        co_return;
    co_await autoReadIfNeeded();
}

QCoro::Task<void> KeywordHistoryStore::autoReadIfNeeded()
{
    if (!m_deps.credentials() || !m_itunesId || m_didAutoRead)
        co_return;
    if (!m_history) {
        if (!m_serverHasNone)
            co_return;
    } else if (!m_history->isReady()) {
        // Marked before the wait, so a second call meanwhile cannot start another read. This path
        // is not quiet, so its errors are shown, and it skips the ownership lookup.
        m_didAutoRead = true;
        co_await readFromAppStoreConnect(false);
        co_return;
    } else if (m_history->access || !isStale(m_history->syncedAt, m_deps.clock->now())) {
        co_return;
    }
    // Reached with no history on the backend, or with a ready one that is stale and has no access
    // value. The mark stays even if the lookup fails; only a change of app clears it.
    m_didAutoRead = true;
    const std::optional<AdminKeyCredentials> credentials = m_deps.credentials();
    if (!m_appId || !m_itunesId || !credentials)
        co_return;
    const qint64 app = *m_appId;
    const QString adamId = QString::number(*m_itunesId);
    QPointer<KeywordHistoryStore> self(this);
    QCoro::Task<std::optional<QSet<QString>>> lookup = m_deps.ownedAdamIds(*credentials);
    const std::optional<QSet<QString>> owned = co_await std::move(lookup);
    if (!self || !owned)
        co_return;
    // The app may have changed during the lookup, and the read below uses the members, not these
    // locals.
    if (owned->contains(adamId) && m_appId == app)
        co_await readFromAppStoreConnect(true);
}

QCoro::Task<void> KeywordHistoryStore::readFromAppStoreConnect(bool quiet)
{
    // Only one read runs at a time. m_isReading stays true through the load that follows an
    // upload, so the page sees one unbroken operation.
    if (m_isReading || !m_appId)
        co_return;
    const std::optional<AdminKeyCredentials> credentials = m_deps.credentials();
    if (!credentials) {
        if (!quiet) {
            m_readError = QStringLiteral("Add your Admin key in Settings first.");
            emit changed();
        }
        co_return;
    }
    if (!m_itunesId) {
        if (!quiet) {
            m_readError = QStringLiteral("This app has no App Store id yet. Refresh it, then try again.");
            emit changed();
        }
        co_return;
    }
    m_isReading = true;
    m_readError.reset();
    emit changed();

    QPointer<KeywordHistoryStore> self(this);
    std::optional<qint64> stored;
    std::optional<QString> failure;
    try {
        QCoro::Task<qint64> upload = m_deps.uploadVersions(*m_appId, QString::number(*m_itunesId), *credentials);
        stored = co_await std::move(upload);
    } catch (const ASCError &e) {
        // The handlers for ASCError and APIError stand before the one for std::exception so that
        // their own description is preferred, with what() as the fallback.
        const QString text = e.errorDescription();
        failure = text.isEmpty() ? QString::fromUtf8(e.what()) : text;
    } catch (const APIError &e) {
        const QString text = e.errorDescription();
        failure = text.isEmpty() ? QString::fromUtf8(e.what()) : text;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // Zero stored versions means there is nothing new to load. A quiet read drops that outcome and
    // any failure without a message.
    if (stored && *stored > 0) {
        co_await load();
        if (!self)
            co_return;
    } else if (stored && !quiet) {
        m_readError = QStringLiteral("App Store Connect has no versions for this app yet.");
    } else if (failure && !quiet) {
        m_readError = *failure;
    }
    m_isReading = false;
    emit changed();
}

QCoro::Task<void> KeywordHistoryStore::saveNote(QString locale, QString term, std::optional<KeywordVerdict> verdict, QString note)
{
    if (!m_appId)
        co_return;
    const qint64 app = *m_appId;
    const QString trimmed = note.trimmed();
    KeywordNoteBody body;
    body.locale = locale;
    body.term = term;
    if (verdict)
        body.retest = rawValue(*verdict);
    // A note of blanks only is left out of the body, and "  good " is sent as "good".
    if (!trimmed.isEmpty())
        body.note = trimmed;
    QPointer<KeywordHistoryStore> self(this);
    QCoro::Task<QByteArray> request = m_deps.api->request(QStringLiteral("apps/") + QString::number(app) + QStringLiteral("/keyword-history/note"),
                                                          HTTPMethod::put, {}, json::encode(body, json::Keys::wire));
    const QByteArray answer = co_await std::move(request);
    const KeywordNoteResponse response = APIClient::decode<KeywordNoteResponse>(answer);
    // The store may have been released or bound to another app meanwhile: the note then belongs to
    // neither the shown history nor its cache file.
    if (!self || m_appId != app || !m_history)
        co_return;
    // The backend's version of the note wins over what was sent; the sent values serve only when
    // the answer carries none.
    const std::optional<QString> retest = response.note ? response.note->retest : body.retest;
    const std::optional<QString> savedNote = response.note ? response.note->note : body.note;
    // The cache gets the same history as the page, so the next start does not bring back the old
    // note.
    m_history = keywordhistory::applyingNote(*m_history, locale, term, retest, savedNote);
    saveCachedResponse(KeywordHistoryResponse{m_history}, cacheKey(app));
    emit changed();
}

#include "moc_KeywordHistoryStore.cpp"
