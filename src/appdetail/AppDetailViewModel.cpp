/*
 * Holds the state of one tracked app's page and carries out its requests. Each change is sent to
 * the backend, its answer is turned into a status or an error text, and the page is then usually
 * loaded again. Every new payload passes through setDetail, which tells the views and restarts the
 * local history read and the icon prefetch. While the backend still has work to do, a polling loop
 * reloads quietly. The object can be destroyed during a wait, so coroutines guard it with a
 * QPointer and test that before touching members; generation counters make overtaken history reads
 * and polling loops stop.
 */
#include "appdetail/AppDetailViewModel.h"

#include "apps/TrackedAppModels.h"

#include "service/AuthStore.h"
#include "service/ResponseCache.h"
#include "ui/IconImageCache.h"

#include <chrono>

namespace {
// The answer of POST "apps": the new tracked app.
struct TrackedAppId {
    qint64 id = 0;
    static auto jsonFields() { return std::make_tuple(json::field("id", &TrackedAppId::id)); }
};
struct TrackResponse {
    TrackedAppId trackedApp;
    static auto jsonFields() { return std::make_tuple(json::field("trackedApp", &TrackResponse::trackedApp)); }
};
// Which of the optional fields are set depends on the store; trackMacListing fills them.
struct TrackBody {
    std::optional<qint64> itunesId;
    std::optional<StorePlatform> platform;
    std::optional<QString> storeId;
    QString country;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("itunesId", &TrackBody::itunesId), json::field("platform", &TrackBody::platform),
                               json::field("storeId", &TrackBody::storeId), json::field("country", &TrackBody::country));
    }
};

// Answers that carry a JSON object ({message?}): an empty body does not decode.
template <class T>
T decodeObject(const QByteArray &bytes)
{
    return APIClient::decode<T>(bytes);
}

// Answers of deletions: an empty body is accepted; anything else must be JSON.
void acceptEmptyOrJson(const QByteArray &bytes)
{
    // Whitespace alone counts as empty. The decoded value is dropped, since only a decoding error
    // matters here.
    if (!bytes.trimmed().isEmpty())
        (void)APIClient::decode<EmptyResponse>(bytes);
}
} // namespace

// An API error wins over any other failure; with neither, the text is empty.
QString AppDetailViewModel::Outcome::errorText() const
{
    if (error)
        return error->errorDescription();
    return otherError.value_or(QString());
}

template <class T>
std::optional<T> AppDetailViewModel::Outcome::decoded()
{
    if (!ok())
        return std::nullopt;
    try {
        return decodeObject<T>(bytes);
    } catch (const APIError &e) {
        // The decoding failure is stored in the outcome, so a caller that gets no value can report
        // errorText() whether the request or its answer failed.
        error = e;
        return std::nullopt;
    }
}

bool AppDetailViewModel::Outcome::acceptedEmptyOrJson()
{
    if (!ok())
        return false;
    try {
        acceptEmptyOrJson(bytes);
        return true;
    } catch (const APIError &e) {
        // Kept as in decoded(), so that errorText() explains a false result.
        error = e;
        return false;
    }
}

// The client, the sign-in store and the clock are held by reference and must outlive the model. A
// null history or sync is replaced by the inert kind, so later code calls both without a null
// check. Nothing is requested until load() is called.
AppDetailViewModel::AppDetailViewModel(qint64 appId, APIClient &api, AuthStore &auth, PollClock &clock,
                                       std::shared_ptr<AppDetailHistory> history, std::shared_ptr<AscKeywordSync> asc,
                                       QObject *parent)
    : QObject(parent), m_appId(appId), m_api(api), m_auth(auth), m_clock(clock),
      m_history(history ? std::move(history) : AppDetailHistory::none()), m_asc(asc ? std::move(asc) : AscKeywordSync::none())
{
}

AppDetailViewModel::~AppDetailViewModel() = default;

QString AppDetailViewModel::path() const
{
    // For app 42 this is "apps/42"; the page's subordinate requests append to it, for instance
    // "/keywords".
    return QStringLiteral("apps/") + QString::number(m_appId);
}

void AppDetailViewModel::setFlag(bool &flag, bool value)
{
    // Setting a flag to the value it has emits nothing, so views are not refreshed for it.
    if (flag == value)
        return;
    flag = value;
    emit changed();
}

void AppDetailViewModel::setDetail(std::optional<AppDetail> detail)
{
    // The value is stored before the signals, so their receivers see the new detail. The history
    // read comes after that because it takes its keywords from m_detail. An empty detail is
    // allowed and clears the local series.
    m_detail = std::move(detail);
    emit detailChanged();
    emit changed();
    reloadLocalHistory();
    prefetchIcons();
}

// Unlike showStatus, this leaves the error text and the status token alone.
void AppDetailViewModel::setStatusMessage(std::optional<QString> message)
{
    m_statusMessage = std::move(message);
    emit changed();
}

void AppDetailViewModel::setNewKeywords(const QString &text)
{
    if (m_newKeywords == text)
        return;
    m_newKeywords = text;
    emit changed();
}

void AppDetailViewModel::showStatus(std::optional<QString> message)
{
    m_errorMessage.reset();
    m_statusMessage = std::move(message);
    // The token grows on each call, also for an empty message, so a listener can tell two equal
    // messages in a row apart.
    ++m_statusToken;
    emit statusTokenChanged();
    emit changed();
}

void AppDetailViewModel::reportError(const QString &text)
{
    // An error replaces the status text, just as showStatus clears the error.
    m_statusMessage.reset();
    m_errorMessage = text;
    emit changed();
}

// ---- derived ----------------------------------------------------------------------------------

QueryMap AppDetailViewModel::deviceQuery() const
{
    QueryMap query;
    // Until a device has been chosen the query stays empty and the backend decides; payloadDevice
    // tells what it answered for.
    if (m_device)
        query.insert(QStringLiteral("device"), rawValue(*m_device));
    return query;
}

bool AppDetailViewModel::isAwaitingKeywordImport() const
{
    // Only an owned app with no keywords at all waits for an import. Once polling has run to its
    // limit, m_importExhausted ends the wait.
    return m_detail && m_detail->keywords.isEmpty() && m_detail->appStore.owned.value_or(false) && !m_importExhausted;
}

bool AppDetailViewModel::hasPendingWork() const
{
    if (!m_detail)
        return false;
    for (const TrackedKeywordRow &k : m_detail->keywords)
        if (k.pending)
            return true;
    // A keyword without a position is still waiting only if it was never checked. One that was
    // checked and does not rank has a check date and needs no more polling.
    for (const TrackedKeywordRow &k : m_detail->keywords)
        if (!k.current && k.rankCheckedAt.isNever())
            return true;
    for (const GapRow &g : m_detail->gap)
        if (g.pending)
            return true;
    return isAwaitingKeywordImport();
}

// A missing detail, a missing device or an unfamiliar text all read as the combined view.
PerformanceDevice AppDetailViewModel::payloadDevice(const std::optional<AppDetail> &detail)
{
    if (!detail || !detail->appStore.device)
        return PerformanceDevice::all;
    if (*detail->appStore.device == QLatin1String("mac"))
        return PerformanceDevice::mac;
    if (*detail->appStore.device == QLatin1String("mobile"))
        return PerformanceDevice::mobile;
    return PerformanceDevice::all;
}

QStringList AppDetailViewModel::iconAddresses(const AppDetail &detail)
{
    QStringList out;
    for (const TrackedKeywordRow &k : detail.keywords) {
        if (!k.appsInRanking)
            continue;
        // At most the first four apps of a ranking are looked at, not the first four that have an
        // icon: with ten apps whose second lacks one, three addresses are added.
        const qsizetype n = std::min<qsizetype>(4, k.appsInRanking->size());
        for (qsizetype i = 0; i < n; ++i)
            if (const auto &url = k.appsInRanking->at(i).iconUrl)
                out.append(*url);
    }
    for (const CompetitorRow &c : detail.competitors)
        if (c.iconUrl)
            out.append(*c.iconUrl);
    for (const MetadataChangeItem &m : detail.metadataChanges)
        if (m.appIcon)
            out.append(*m.appIcon);
    if (detail.trackedApp.iconUrl)
        out.append(*detail.trackedApp.iconUrl);
    return out;
}

QHash<qint64, QList<int>> AppDetailViewModel::mergedRankHistory(const QList<TrackedKeywordRow> &keywords,
                                                                const QHash<qint64, QList<int>> &local)
{
    QHash<qint64, QList<int>> out;
    out.reserve(keywords.size());
    for (const TrackedKeywordRow &k : keywords) {
        // Local positions are preferred once there are at least two. With local [5] and a payload
        // history of 7, none, 4 the result is [7, 4], because days without a position are left
        // out. Each listed keyword gets an entry, possibly empty, and local series of other
        // keywords are ignored.
        const auto it = local.constFind(k.id);
        if (it != local.cend() && it->size() >= 2) {
            out.insert(k.id, *it);
            continue;
        }
        QList<int> positions;
        positions.reserve(k.history.size());
        for (const RankPoint &p : k.history)
            if (p.position)
                positions.append(*p.position);
        out.insert(k.id, positions);
    }
    return out;
}

std::optional<AppDetail> AppDetailViewModel::readSavedCopy() const
{
    // The key holds the app id alone, so there is one saved copy per app, for whichever device was
    // saved last.
    return readCachedResponse<AppDetail>(appDetailCacheKey(m_appId));
}

// ---- local history and icons ------------------------------------------------------------------

void AppDetailViewModel::reloadLocalHistory()
{
    ++m_historyGeneration;  // a running read applies nothing
    // Without a detail there are no keywords to match, so the series are emptied at once instead
    // of being read.
    if (!m_detail) {
        m_rankHistory.clear();
        m_localMetricSeries.clear();
        m_localRatingSeries.clear();
        emit localHistoryChanged();
        return;
    }
    // The keywords and the generation are passed as they are now; a later call raises the
    // generation and makes this read's result void.
    readHistory(QPointer<AppDetailViewModel>(this), m_history, m_appId, m_detail->keywords, m_historyGeneration);
}

QCoro::Task<void> AppDetailViewModel::readHistory(QPointer<AppDetailViewModel> model, std::shared_ptr<AppDetailHistory> history,
                                                  qint64 appId, QList<TrackedKeywordRow> keywords, quint64 generation)
{
    // The history pointer is a parameter held by this coroutine, so the store object survives the
    // wait even if the model does not.
    QCoro::Task<LocalAppHistory> reading = history->read(appId);
    LocalAppHistory local = co_await std::move(reading);
    // If the read began as generation 3 and a new detail has since made it 4, its series belong to
    // an older payload and are dropped.
    if (!model || model->m_historyGeneration != generation)
        co_return;
    model->m_rankHistory = mergedRankHistory(keywords, local.rankPositions);
    model->m_localMetricSeries = std::move(local.metrics);
    model->m_localRatingSeries = std::move(local.ratings);
    emit model->localHistoryChanged();
    emit model->changed();
}

void AppDetailViewModel::prefetchIcons()
{
    if (!m_detail)
        return;
    IconImageCache::shared().prefetch(iconAddresses(*m_detail));
}

void AppDetailViewModel::startHistorySave(const AppDetail &answer)
{
    // The answer is copied into the coroutine, so a later setDetail cannot change what is being
    // saved.
    saveHistory(QPointer<AppDetailViewModel>(this), m_history, answer);
}

QCoro::Task<void> AppDetailViewModel::saveHistory(QPointer<AppDetailViewModel> model, std::shared_ptr<AppDetailHistory> history,
                                                  AppDetail answer)
{
    QCoro::Task<void> saving = history->save(std::move(answer));
    co_await std::move(saving);
    if (!model)
        co_return;
    // The read started by setDetail may have run before this save, so the series are read once
    // more now that the answer has been handed to the store.
    model->reloadLocalHistory();
}

// ---- requests ---------------------------------------------------------------------------------

QCoro::Task<AppDetailViewModel::Outcome> AppDetailViewModel::send(APIClient *api, QString path, HTTPMethod method, QueryMap query,
                                                                  std::optional<QByteArray> body)
{
    // Failures become values here, so callers can first check that the model still exists and then
    // handle the error. The coroutine uses only its parameters, never the model, and can finish
    // after the page has closed.
    Outcome out;
    try {
        QCoro::Task<QByteArray> request = api->request(std::move(path), method, std::move(query), std::move(body));
        out.bytes = co_await std::move(request);
    } catch (const APIError &e) {
        out.error = e;
    } catch (const std::exception &e) {
        // Errors that are not APIError keep just their text, and so have no kind for load() to
        // branch on.
        out.otherError = QString::fromLocal8Bit(e.what());
    }
    co_return out;
}

QCoro::Task<void> AppDetailViewModel::load()
{
    QPointer<AppDetailViewModel> self(this);
    // On first use the saved copy is shown while the request runs; a detail already on the page is
    // left as it is.
    if (!m_detail)
        setDetail(readSavedCopy());
    setFlag(m_isLoading, true);

    QCoro::Task<Outcome> sending = send(&m_api, path(), HTTPMethod::get, deviceQuery(), std::nullopt);
    Outcome outcome = co_await std::move(sending);
    if (!self)
        co_return;
    std::optional<AppDetail> answer;
    if (outcome.ok()) {
        try {
            answer = APIClient::decode<AppDetail>(outcome.bytes);
        } catch (const APIError &e) {
            // An answer that does not decode is handled like a failed request and ends in one of
            // the branches below.
            outcome.error = e;
        }
    }

    if (answer) {
        // Saved and applied before polling is considered, because hasPendingWork() looks at
        // m_detail.
        saveCachedResponse(*answer, appDetailCacheKey(m_appId));
        setDetail(*answer);
        m_isOffline = false;
        // Polling begins only when the new payload has unfinished work; startPolling() also
        // retires a loop that is already running.
        if (hasPendingWork())
            startPolling();
        startHistorySave(*answer);
    } else if (outcome.error && outcome.error->kind() == APIError::Kind::offline) {
        // Offline is not reported as an error: the saved copy is put on the page and the offline
        // mark is set, which stays until a load() succeeds.
        setDetail(readSavedCopy());
        m_isOffline = true;
    } else if (outcome.error && outcome.error->kind() == APIError::Kind::unauthorized) {
        // Signing out can close the page and destroy this model, hence the second check before any
        // member is touched.
        m_auth.signOut();
        if (!self)
            co_return;
    } else {
        // Other failures keep a detail that is already shown and fall back to the saved copy only
        // when there is none.
        if (!m_detail)
            setDetail(readSavedCopy());
        m_statusMessage.reset();
        m_errorMessage = outcome.errorText();
    }
    // Set directly rather than through setFlag, so one changed() covers this flag and the fields
    // set above.
    m_isLoading = false;
    emit changed();
}

QCoro::Task<void> AppDetailViewModel::reloadQuietly()
{
    QPointer<AppDetailViewModel> self(this);
    // The device asked for is remembered because the user may choose another one during the wait.
    const QueryMap asked = deviceQuery();
    QCoro::Task<Outcome> sending = send(&m_api, path(), HTTPMethod::get, asked, std::nullopt);
    const Outcome outcome = co_await std::move(sending);
    // Failures are dropped without a message: the page keeps what it shows and the next poll tries
    // again. No loading flag is raised either, so polling does not disturb the page.
    if (!self || !outcome.ok())
        co_return;
    // A bare JSON null carries no detail, so it must not replace the page.
    if (outcome.bytes.trimmed() == "null")
        co_return;
    std::optional<AppDetail> answer;
    try {
        answer = APIClient::decode<AppDetail>(outcome.bytes);
    } catch (const APIError &) {
        co_return;
    }
    // If mobile was asked for and mac has been chosen since, this answer would put the wrong
    // figures on the page and into the saved copy.
    if (deviceQuery() != asked)
        co_return;
    setDetail(*answer);
    saveCachedResponse(*answer, appDetailCacheKey(m_appId));
}

QCoro::Task<void> AppDetailViewModel::selectDevice(PerformanceDevice device)
{
    QPointer<AppDetailViewModel> self(this);
    // The comparison is with the device of the payload on the page, not with m_device, so choosing
    // what is already shown sends nothing.
    if (device == payloadDevice(m_detail))
        co_return;
    const std::optional<PerformanceDevice> previous = m_device;
    // Set before the request because deviceQuery() reads it; `previous` allows the choice to be
    // taken back on failure.
    m_device = device;
    m_isSwitchingDevice = true;
    emit changed();

    QCoro::Task<Outcome> sending = send(&m_api, path(), HTTPMethod::get, deviceQuery(), std::nullopt);
    Outcome outcome = co_await std::move(sending);
    if (!self)
        co_return;
    std::optional<AppDetail> answer;
    if (outcome.ok()) {
        try {
            answer = APIClient::decode<AppDetail>(outcome.bytes);
        } catch (const APIError &e) {
            outcome.error = e;
        }
    }
    // False when another device was chosen during the wait. The answer is then neither shown nor
    // saved, and a failure neither reverts the newer choice nor reports an error.
    const bool current = m_device == device;
    if (answer) {
        if (current) {
            saveCachedResponse(*answer, appDetailCacheKey(m_appId));
            setDetail(*answer);
        }
    } else if (current) {
        // The detail on the page still belongs to the earlier device, so the choice goes back with
        // it.
        m_device = previous;
        m_statusMessage.reset();
        m_errorMessage = outcome.errorText();
    }
    m_isSwitchingDevice = false;
    emit changed();
}

// ---- polling ----------------------------------------------------------------------------------

void AppDetailViewModel::startPolling()
{
    // Raising the generation makes an earlier loop end at its next check, so only the newest one
    // goes on applying its results.
    ++m_pollGeneration;
    m_pollRunning = true;
    pollLoop(QPointer<AppDetailViewModel>(this), &m_clock, m_pollGeneration);
}

QCoro::Task<void> AppDetailViewModel::pollLoop(QPointer<AppDetailViewModel> model, PollClock *clock, quint64 generation)
{
    // The model is tested first because the generation can be read only while it exists.
    const auto current = [&model, generation] { return model && model->m_pollGeneration == generation; };
    // Each round sleeps before it reloads, so the first reload comes one pause after the start.
    // Both waits are followed by a check, since the page may close or a new loop may start during
    // either.
    for (int n = 0;; ++n) {
        QCoro::Task<void> sleeping = clock->sleep(std::chrono::milliseconds(pollPauseMs));
        co_await std::move(sleeping);
        if (!current())
            co_return;
        QCoro::Task<void> reloading = model->reloadQuietly();
        co_await std::move(reloading);
        if (!current())
            co_return;
        // An idle page does not stop the loop at once: n counts from 0, so the earliest idle stop
        // comes after minPollsBeforeIdleStop + 1 reloads. This gives the backend time to mark new
        // work as pending.
        if (n >= minPollsBeforeIdleStop && !model->hasPendingWork())
            break;
        if (n == maxPolls - 1) {
            // After maxPolls rounds the loop ends whatever is pending. An import that has still
            // brought no keywords is given up, so isAwaitingKeywordImport() turns false.
            if (model->isAwaitingKeywordImport()) {
                model->m_importExhausted = true;
                emit model->changed();
            }
            break;
        }
    }
    // Only the current loop gets here. One that was overtaken has returned above, so it cannot
    // clear the flag for its successor.
    model->m_pollRunning = false;
    emit model->changed();
}

// ---- changes ----------------------------------------------------------------------------------

QCoro::Task<void> AppDetailViewModel::addKeywords(std::optional<QString> country, std::optional<QStringList> terms)
{
    // Given terms are sent one per line; without them the text typed on the page is used.
    const QString text = terms ? terms->join(QLatin1Char('\n')) : m_newKeywords;
    QString code;
    // A given country wins, then the app's own; with neither there is no storefront to add to and
    // nothing is sent.
    if (country)
        code = *country;
    else if (m_detail)
        code = m_detail->trackedApp.country;
    else
        co_return;
    if (text.isEmpty())
        co_return;

    const QByteArray body = json::encode(KeywordsBody{text, code}, json::Keys::wire);
    // The input field is cleared only when its own text was sent and accepted. Adding given terms
    // leaves a half-typed entry in place, and so does a failed request.
    QCoro::Task<void> posting = postAndReload(path() + QStringLiteral("/keywords"), body, &AppDetailViewModel::m_isMutating,
                                              terms ? AfterAccept::nothing : AfterAccept::clearNewKeywords);
    co_await std::move(posting);
}

// One POST whose answer is an AddedResponse. `busy` is raised for the whole step; an answer that
// fails or does not decode is reported, an accepted one shows its message and reloads the page.
QCoro::Task<void> AppDetailViewModel::postAndReload(QString path, QByteArray body, bool AppDetailViewModel::*busy, AfterAccept after)
{
    QPointer<AppDetailViewModel> self(this);
    // The flag is passed as a pointer to member, so adding and syncing keywords share these steps
    // while each raises its own.
    setFlag(this->*busy, true);
    QCoro::Task<Outcome> sending = send(&m_api, std::move(path), HTTPMethod::post, {}, std::move(body));
    Outcome outcome = co_await std::move(sending);
    if (!self)
        co_return;
    const std::optional<AddedResponse> answer = outcome.decoded<AddedResponse>();
    if (!answer) {
        reportError(outcome.errorText());
        setFlag(this->*busy, false);
        co_return;
    }
    showStatus(answer->message);
    if (after == AfterAccept::clearNewKeywords)
        setNewKeywords(QString());
    // load() reports its own failure, so a reload that fails does not undo the accepted change.
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
    if (!self)
        co_return;
    // Lowered only now, so the page stays busy until the new keywords are on it.
    setFlag(this->*busy, false);
}

QCoro::Task<void> AppDetailViewModel::removeKeyword(qint64 id)
{
    // The keyword's id alone names the row, so the path does not contain the app.
    QCoro::Task<void> removing = deleteAndReload(QStringLiteral("tracked-keywords/") + QString::number(id));
    co_await std::move(removing);
}

// One DELETE whose answer is empty or any JSON; on success the page reloads.
QCoro::Task<void> AppDetailViewModel::deleteAndReload(QString path, std::optional<QByteArray> body)
{
    QPointer<AppDetailViewModel> self(this);
    QCoro::Task<Outcome> sending = send(&m_api, path, HTTPMethod::delete_, {}, std::move(body));
    Outcome outcome = co_await std::move(sending);
    if (!self)
        co_return;
    // Nothing is removed from m_detail beforehand, so a refused deletion only needs its error
    // shown.
    if (!outcome.acceptedEmptyOrJson()) {
        reportError(outcome.errorText());
        co_return;
    }
    // There is no text to show, but the call still clears an earlier error and raises the token.
    showStatus(std::nullopt);
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

QCoro::Task<void> AppDetailViewModel::removeKeywords(QSet<qint64> ids)
{
    if (ids.isEmpty())
        co_return;
    // All ids go in the body of one request, followed by one reload. The set rules out duplicates
    // and its order carries no meaning.
    const QByteArray body = json::encode(IdsBody{QList<qint64>(ids.cbegin(), ids.cend())}, json::Keys::wire);
    QCoro::Task<void> removing = deleteAndReload(QStringLiteral("tracked-keywords"), body);
    co_await std::move(removing);
}

QCoro::Task<void> AppDetailViewModel::refresh()
{
    QPointer<AppDetailViewModel> self(this);
    setFlag(m_isRefreshing, true);
    QCoro::Task<Outcome> sending = send(&m_api, path() + QStringLiteral("/refresh"), HTTPMethod::post, {}, std::nullopt);
    Outcome outcome = co_await std::move(sending);
    if (!self)
        co_return;
    const std::optional<AddedResponse> answer = outcome.decoded<AddedResponse>();
    if (!answer) {
        reportError(outcome.errorText());
        setFlag(m_isRefreshing, false);
        co_return;
    }
    showStatus(answer->message);
    // There is no load() here: the answer only accepts the refresh, and the new figures arrive
    // through polling. The loop starts without asking hasPendingWork(), as the detail on the page
    // predates the request.
    startPolling();
    setFlag(m_isRefreshing, false);
}

QCoro::Task<bool> AppDetailViewModel::stopTracking()
{
    QPointer<AppDetailViewModel> self(this);
    QCoro::Task<Outcome> sending = send(&m_api, path(), HTTPMethod::delete_, {}, std::nullopt);
    Outcome outcome = co_await std::move(sending);
    // With the model gone no error can be shown, so the result rests on the request alone and the
    // body is not checked.
    if (!self)
        co_return outcome.ok();
    if (!outcome.acceptedEmptyOrJson()) {
        reportError(outcome.errorText());
        co_return false;
    }
    // The page is not reloaded, because the app it would ask for is no longer tracked; leaving the
    // page is up to the caller.
    co_return true;
}

QCoro::Task<void> AppDetailViewModel::changeCountry(QString code)
{
    QPointer<AppDetailViewModel> self(this);
    const QByteArray body = json::encode(CountryBody{code}, json::Keys::wire);
    QCoro::Task<Outcome> sending = send(&m_api, path() + QStringLiteral("/country"), HTTPMethod::put, {}, body);
    Outcome outcome = co_await std::move(sending);
    if (!self)
        co_return;
    const std::optional<AddedResponse> answer = outcome.decoded<AddedResponse>();
    if (!answer) {
        reportError(outcome.errorText());
        co_return;
    }
    showStatus(answer->message);
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
    if (!self)
        co_return;
    // Started even when load() found nothing pending, since ranks for the new country may still be
    // on their way. A loop begun by load() is replaced, not doubled.
    startPolling();
}

StoreAppBody AppDetailViewModel::competitorBody(StorePlatform platform, const QString &storeId)
{
    StoreAppBody body;
    // iOS sends only the numeric id, Android the platform with its text id, and Mac the numeric id
    // with the platform, which tells it apart from iOS.
    switch (platform) {
    case StorePlatform::ios:
        body.itunesId = itunesID(platform, storeId);
        break;
    case StorePlatform::android:
        body.platform = StorePlatform::android;
        body.storeId = storeId;
        break;
    case StorePlatform::mac:
        body.itunesId = itunesID(platform, storeId);
        body.platform = StorePlatform::mac;
        break;
    }
    return body;
}

QCoro::Task<void> AppDetailViewModel::addCompetitor(StorePlatform platform, QString storeId)
{
    QPointer<AppDetailViewModel> self(this);
    const QByteArray body = json::encode(competitorBody(platform, storeId), json::Keys::wire);
    QCoro::Task<Outcome> sending = send(&m_api, path() + QStringLiteral("/competitors"), HTTPMethod::post, {}, body);
    Outcome outcome = co_await std::move(sending);
    if (!self)
        co_return;
    // The competitor in the answer is not used; decoding only proves that the backend accepted it,
    // and the reload brings the row.
    if (!outcome.decoded<CompetitorEnvelope>()) {
        reportError(outcome.errorText());
        co_return;
    }
    showStatus(std::nullopt);
    QCoro::Task<void> loading = load();
    co_await std::move(loading);
}

QCoro::Task<void> AppDetailViewModel::removeCompetitor(qint64 id)
{
    // As with keywords, the row's own id is enough for the path.
    QCoro::Task<void> removing = deleteAndReload(QStringLiteral("competitors/") + QString::number(id));
    co_await std::move(removing);
}

QCoro::Task<QList<CompetitorApp>> AppDetailViewModel::searchCompetitors(QString query)
{
    // The search needs the app's country and store, so without a detail it gives an empty list and
    // sends nothing.
    if (!m_detail || query.isEmpty())
        co_return QList<CompetitorApp>{};
    QueryMap items;
    items.insert(QStringLiteral("q"), query);
    items.insert(QStringLiteral("country"), m_detail->trackedApp.country);
    items.insert(QStringLiteral("platform"), rawValue(m_detail->trackedApp.effectivePlatform()));
    QCoro::Task<Outcome> sending = send(&m_api, QStringLiteral("apps"), HTTPMethod::get, items, std::nullopt);
    const Outcome outcome = co_await std::move(sending);
    // A failed search looks the same as one without matches, and no error is shown. No member is
    // used after the wait, so this coroutine needs no guard.
    if (!outcome.ok())
        co_return QList<CompetitorApp>{};
    try {
        co_return APIClient::decode<AppsIndexResponse>(outcome.bytes).searchResults;
    } catch (const APIError &) {
        co_return QList<CompetitorApp>{};
    }
}

QCoro::Task<std::optional<qint64>> AppDetailViewModel::trackMacListing(StoreAppRef ref)
{
    QPointer<AppDetailViewModel> self(this);
    if (!m_detail || m_isTrackingMacListing)
        co_return std::nullopt;  // one request at a time: a double click tracks the listing once
    // Each way out below lowers the flag again while the model exists; an exit that missed it
    // would block later calls at the check above.
    setFlag(m_isTrackingMacListing, true);
    TrackBody track;
    track.itunesId = itunesID(ref.platform, ref.storeId);
    // The platform is left unset for iOS, in the same way as in competitorBody.
    if (ref.platform != StorePlatform::ios)
        track.platform = ref.platform;
    if (ref.platform == StorePlatform::android)
        track.storeId = ref.storeId;
    track.country = m_detail->trackedApp.country;
    QCoro::Task<Outcome> sending = send(&m_api, QStringLiteral("apps"), HTTPMethod::post, {}, json::encode(track, json::Keys::wire));
    Outcome outcome = co_await std::move(sending);
    if (!self)
        co_return std::nullopt;
    // Stays empty when the request fails or its answer does not decode, so one check below covers
    // both.
    std::optional<qint64> id;
    if (outcome.ok()) {
        try {
            id = APIClient::decode<TrackResponse>(outcome.bytes).trackedApp.id;
        } catch (const APIError &e) {
            outcome.error = e;
        }
    }
    if (!id) {
        reportError(outcome.errorText());
        setFlag(m_isTrackingMacListing, false);
        co_return std::nullopt;
    }
    showStatus(std::nullopt);
    // A quiet reload updates the page without the loading flag and does not turn a failure into an
    // error, since the tracking itself has succeeded.
    QCoro::Task<void> reloading = reloadQuietly();
    co_await std::move(reloading);
    // The listing is tracked even though the page has closed, so the caller still gets its id.
    if (!self)
        co_return id;
    setFlag(m_isTrackingMacListing, false);
    co_return id;
}

QCoro::Task<void> AppDetailViewModel::syncKeywordsFromASC()
{
    QPointer<AppDetailViewModel> self(this);
    // Both conditions are checked before the flag goes up, so these early exits have nothing to
    // lower.
    if (!m_asc->hasAdminKey()) {
        reportError(QStringLiteral("Connect your Admin key in Settings first to sync keywords."));
        co_return;
    }
    if (!m_detail || !m_detail->trackedApp.itunesId) {
        reportError(QStringLiteral("This app has no App Store id yet - hit Refresh, then try again."));
        co_return;
    }
    setFlag(m_isSyncingKeywords, true);
    const qint64 itunesId = *m_detail->trackedApp.itunesId;
    const StorePlatform platform = m_detail->trackedApp.effectivePlatform();
    // This copy keeps the sync object alive through the read if the model, and m_asc with it, is
    // destroyed meanwhile.
    std::shared_ptr<AscKeywordSync> asc = m_asc;

    std::optional<AscKeywordRead> read;
    QString readError;
    try {
        QCoro::Task<AscKeywordRead> reading = asc->readKeywordsAndUpload(m_appId, itunesId, platform);
        read = co_await std::move(reading);
    } catch (const AscKeywordSync::ReadError &e) {
        readError = e.message;
    } catch (const std::exception &e) {
        readError = QString::fromLocal8Bit(e.what());
    }
    if (!self)
        co_return;
    if (!read) {
        reportError(readError);
        setFlag(m_isSyncingKeywords, false);
        co_return;
    }
    // A read without keywords is shown as a status, not an error, and nothing is posted to the
    // backend.
    if (read->seedKeywordsByCountry.isEmpty()) {
        showStatus(QStringLiteral("No keywords found in your App Store Connect localizations."));
        setFlag(m_isSyncingKeywords, false);
        co_return;
    }
    const QByteArray body = json::encode(SyncBody{read->seedKeywordsByCountry}, json::Keys::wire);
    // The flag stays up from the read through the reload.
    QCoro::Task<void> posting = postAndReload(path() + QStringLiteral("/sync-keywords"), body, &AppDetailViewModel::m_isSyncingKeywords);
    // postAndReload() lowers the flag on success and on failure, so it is not touched here again.
    co_await std::move(posting);
}

#include "moc_AppDetailViewModel.cpp"
