/*
 * Fetches an app's ranking keywords from the backend and reloads them while the backend says more
 * are coming. show() makes a request current and passes it to load(); the result may start a poll
 * that calls load() again after each sleep, and deepen() asks for more coverage and can start the
 * same poll. The store may be deleted or given another request while a coroutine waits, so the
 * coroutines hold a QPointer to it, and an answer is applied only after a check against m_request
 * or m_pollToken.
 */
#include "reverselookup/ReverseRankingStore.h"

#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/PollClock.h"

// Empty only for a tracked app that came without a store reference; deepen() then does nothing.
std::optional<StoreAppRef> ReverseRankingRequest::storeApp() const
{
    if (const auto *l = std::get_if<Lookup>(&value))
        return l->app;
    return std::get<App>(value).app;
}

// An iOS app goes by itunesId with platform left unset, a Mac app adds its platform to that id,
// and an Android app has platform and storeId but no itunesId.
ReverseRankingStore::DeepenBody ReverseRankingStore::DeepenBody::forApp(const StoreAppRef &app, const QString &country)
{
    DeepenBody body;
    body.country = country;
    switch (app.platform) {
    case StorePlatform::ios:
        body.itunesId = itunesID(app.platform, app.storeId);
        break;
    case StorePlatform::mac:
        body.itunesId = itunesID(app.platform, app.storeId);
        body.platform = StorePlatform::mac;
        break;
    case StorePlatform::android:
        body.platform = StorePlatform::android;
        body.storeId = app.storeId;
        break;
    }
    return body;
}

ReverseRankingStore::ReverseRankingStore(APIClient *api, AuthStore *auth, PollClock *clock, QObject *parent)
    : QObject(parent), m_api(api ? api : &APIClient::shared()), m_auth(auth ? auth : &AuthStore::shared()),
      m_clock(clock ? clock : &PollClock::system())
{
}

ReverseRankingStore::~ReverseRankingStore() = default;

// The running poll is not interrupted. It wakes from its sleep, finds that its token, say 4, no
// longer equals m_pollToken, now 5, and returns without touching m_pollRunning, which may by then
// belong to a newer poll.
void ReverseRankingStore::cancelPoll()
{
    ++m_pollToken;
    m_pollRunning = false;
}

// With a threshold of 100, a pending ranking with a total of 40 is polled; at 100 it is not, even
// if still pending.
bool ReverseRankingStore::needsPoll() const
{
    return m_ranking && m_ranking->deepenPending && m_ranking->total < m_ranking->deepenThreshold;
}

QCoro::Task<void> ReverseRankingStore::show(ReverseRankingRequest request, bool force, std::optional<ReverseLookupApp> seed)
{
    // After a failed first load there is neither a ranking nor a load in progress, so showing the
    // request again retries without force.
    if (!force && m_request == request && (m_ranking || m_isLoading))
        co_return;
    cancelPoll();
    const bool same = m_request == request;
    m_request = request;
    // A forced reload of the same request keeps the old ranking on show until the new one arrives,
    // and ignores the seed passed with it.
    if (!same) {
        m_ranking.reset();
        m_selectedApp = seed;
        m_selectedAppStatus.reset();
        m_seed = seed;
    }
    m_isLoading = true;
    m_errorMessage.reset();
    emit changed();

    QPointer<ReverseRankingStore> self(this);
    std::optional<APIError> failure;
    std::optional<QString> otherFailure;
    try {
        co_await load(request);
    } catch (const APIError &e) {
        failure = e;
    } catch (const std::exception &e) {
        otherFailure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (!failure && !otherFailure) {
        m_isOffline = false;
        scheduleDeepenPoll();
    } else if (failure && failure->kind() == APIError::Kind::offline) {
        m_isOffline = true;
    } else if (failure && failure->kind() == APIError::Kind::unauthorized) {
        // Signing out may delete this store, so self is checked again before another member is
        // used.
        m_auth->signOut();
        if (!self)
            co_return;
    } else if (failure) {
        const QString text = failure->errorDescription();
        m_errorMessage = text.isEmpty() ? QString::fromUtf8(failure->what()) : text;
    } else {
        m_errorMessage = otherFailure;
    }
    m_isLoading = false;
    emit changed();
}

// The request is held by value so that pointers and references into it stay valid across the
// awaits. Failures go to the caller: show() turns them into state, pollDeepen() swallows them.
QCoro::Task<void> ReverseRankingStore::load(ReverseRankingRequest request)
{
    QPointer<ReverseRankingStore> self(this);
    if (const auto *app = std::get_if<ReverseRankingRequest::App>(&request.value)) {
        QueryMap query;
        if (app->country)
            query.insert(QStringLiteral("country"), *app->country);
        QCoro::Task<QByteArray> fetch = m_api->request(QStringLiteral("apps/") + QString::number(app->id) + QStringLiteral("/ranking-keywords"),
                                                       HTTPMethod::get, query);
        const QByteArray body = co_await std::move(fetch);
        const RankingKeywordsResponse response = APIClient::decode<RankingKeywordsResponse>(body);
        if (!self || m_request != request)
            co_return;
        m_ranking = ReverseRanking(response);
        emit changed();
        co_return;
    }
    const auto &lookup = std::get<ReverseRankingRequest::Lookup>(request.value);
    QueryMap query = storeAppQuery(lookup.app.platform, lookup.app.storeId);
    query.insert(QStringLiteral("country"), lookup.country);
    QCoro::Task<QByteArray> fetch = m_api->request(QStringLiteral("reverse-lookup"), HTTPMethod::get, query);
    const QByteArray body = co_await std::move(fetch);
    const ReverseLookupResponse response = APIClient::decode<ReverseLookupResponse>(body);
    // If show() or clear() changed m_request during the fetch, applying this answer would put one
    // app's keywords under another request.
    if (!self || m_request != request)
        co_return;
    switch (response.selectedAppStatus) {
    case ReverseLookupAppStatus::found:
        m_selectedApp = response.selectedApp;
        break;
    case ReverseLookupAppStatus::notFound:
        m_selectedApp.reset();
        break;
    case ReverseLookupAppStatus::unavailable: {
        // Keep what is known of the same app: the shown app, else the caller's seed.
        const auto matches = [&](const std::optional<ReverseLookupApp> &a) { return a && storeAppRef(*a) == lookup.app; };
        if (matches(m_selectedApp))
            break;
        // The seed matters once a notFound answer has emptied m_selectedApp: a later unavailable
        // answer for the same app brings the seed back.
        m_selectedApp = matches(m_seed) ? m_seed : std::nullopt;
        break;
    }
    }
    m_selectedAppStatus = response.selectedAppStatus;
    m_ranking = ReverseRanking(response);
    emit changed();
}

// Cancelling first gives the new poll a token that no older poll holds. When no poll is needed,
// the call just stops the old one.
void ReverseRankingStore::scheduleDeepenPoll()
{
    cancelPoll();
    if (!needsPoll() || !m_request)
        return;
    m_pollRunning = true;
    m_pollPasses = 0;
    QCoro::connect(pollDeepen(*m_request, m_pollToken), this, [] {});
}

QCoro::Task<void> ReverseRankingStore::pollDeepen(ReverseRankingRequest kept, quint64 token)
{
    QPointer<ReverseRankingStore> self(this);
    PollClock *clock = m_clock;
    // The sleep comes before each load, so ten passes take at least 70 s. A failed load uses up a
    // pass too.
    for (int pass = 0; pass < maxPollPasses; ++pass) {
        co_await clock->sleep(std::chrono::milliseconds(pollIntervalMs));
        if (!self || m_pollToken != token || m_request != kept)
            co_return;
        try {
            co_await load(kept);
        } catch (...) {
            // A failed reload changes nothing; the next pass tries again.
        }
        // The token alone is enough here, because show() and clear() bump it whenever they change
        // m_request.
        if (!self || m_pollToken != token)
            co_return;
        ++m_pollPasses;
        if (!needsPoll())
            break;
    }
    m_pollRunning = false;
    emit changed();
}

QCoro::Task<void> ReverseRankingStore::deepen()
{
    if (!m_request || !m_ranking)
        co_return;
    const std::optional<StoreAppRef> app = m_request->storeApp();
    if (!app)
        co_return;
    const ReverseRankingRequest deepened = *m_request;
    // The country comes from the loaded ranking, since a tracked app's request may carry none.
    const DeepenBody body = DeepenBody::forApp(*app, m_ranking->country);
    m_isDeepening = true;
    emit changed();

    QPointer<ReverseRankingStore> self(this);
    std::optional<DeepenResponse> answer;
    std::optional<APIError> failure;
    std::optional<QString> otherFailure;
    try {
        QCoro::Task<QByteArray> post = m_api->request(QStringLiteral("reverse-lookup/deepen"), HTTPMethod::post, {},
                                                      json::encode(body, json::Keys::wire));
        const QByteArray bytes = co_await std::move(post);
        answer = APIClient::decode<DeepenResponse>(bytes);
    } catch (const APIError &e) {
        failure = e;
    } catch (const std::exception &e) {
        otherFailure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    if (answer) {
        // The answer is about the app that was deepened: it only applies while that request is shown.
        if (m_request == deepened && m_ranking) {
            // If still pending and under the threshold, polling restarts with a full set of
            // passes; otherwise any running poll ends.
            m_ranking->deepenPending = answer->pending;
            scheduleDeepenPoll();
        }
    } else if (failure && failure->kind() == APIError::Kind::offline) {
        m_isOffline = true;
    } else if (failure) {
        const QString text = failure->errorDescription();
        m_errorMessage = text.isEmpty() ? QString::fromUtf8(failure->what()) : text;
    } else {
        m_errorMessage = otherFailure;
    }
    m_isDeepening = false;
    emit changed();
}

void ReverseRankingStore::clear()
{
    // Emptying m_request also makes a load still under way drop its answer, as its request no
    // longer matches.
    cancelPoll();
    m_request.reset();
    m_ranking.reset();
    m_selectedApp.reset();
    m_selectedAppStatus.reset();
    m_seed.reset();
    m_errorMessage.reset();
    emit changed();
}

#include "moc_ReverseRankingStore.cpp"
