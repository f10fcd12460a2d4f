/*
 * Fetches the dashboard answer, holds its parts for the views and announces each change through
 * changed(). A load sends the request, may show the saved copy while it waits, and then applies
 * and saves the answer, falls back to the saved copy when offline, signs out when unauthorized, or
 * keeps an error text. reset() raises m_session, and a coroutine compares it with the number taken
 * at its start before applying data, so answers from an earlier session are dropped. Because the
 * model can be destroyed during a wait, the coroutines check a QPointer to it before touching
 * members again.
 */
#include "dashboard/DashboardViewModel.h"

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/AuthStore.h"
#include "service/Fetched.h"
#include "service/ResponseCache.h"

#include <QPointer>

DashboardViewModel::DashboardViewModel(APIClient &api, AuthStore &auth, QObject *parent)
    : QObject(parent), m_api(api), m_auth(auth)
{
}

DashboardViewModel::~DashboardViewModel() = default;

namespace {
DashboardViewModel *g_sharedDashboardModel = nullptr;
} // namespace

DashboardViewModel &DashboardViewModel::shared()
{
    // The initialiser runs once, at the first call, so the reset handler is registered a single
    // time.
    static DashboardViewModel *instance = [] {
        auto *model = new DashboardViewModel(APIClient::shared(), AuthStore::shared());
        AuthStore::shared().registerReset(AuthStore::ResetOrder::dashboard, [model] { model->reset(); }, model);
        g_sharedDashboardModel = model;
        return model;
    }();
    return *instance;
}

DashboardViewModel *DashboardViewModel::sharedIfMade()
{
    return g_sharedDashboardModel;
}

qint64 DashboardViewModel::totalKeywords(const QList<DashboardApp> &apps)
{
    qint64 sum = 0;
    for (const DashboardApp &app : apps)
        sum += app.keywordsCount;
    return sum;
}

std::optional<qint64> DashboardViewModel::keywordsInTop10(const QList<DashboardApp> &apps)
{
    qint64 sum = 0;
    bool any = false;
    for (const DashboardApp &app : apps) {
        if (app.lastCheckedAt.isNever())
            continue;
        sum += app.inTop10;
        any = true;
    }
    // Apps that were never checked are left out: one with 4 in the top 10 beside an unchecked one
    // gives 4, unchecked ones alone give none, and an empty list gives 0.
    if (!any && !apps.isEmpty())
        return std::nullopt;
    return sum;
}

void DashboardViewModel::apply(const DashboardResponse &r)
{
    m_apps = r.apps;
    m_storefronts = r.storefronts;
    m_defaultCountry = r.defaultCountry;
    m_keywordListsCount = r.keywordListsCount.value_or(0);
    m_portfolio = r.portfolio;
    m_ascConnected = r.ascConnected.value_or(false);
    m_hasAnswer = true;
    emit changed();
}

QCoro::Task<void> DashboardViewModel::loadCached(bool onlyWhenEmpty)
{
    QPointer<DashboardViewModel> self(this);
    const quint64 session = m_session;
    QCoro::Task<std::optional<DashboardResponse>> reading = readCachedResponseAsync<DashboardResponse>(QLatin1String(cacheKey));
    const std::optional<DashboardResponse> cached = co_await std::move(reading);
    // self is tested first because the other conditions read members.
    if (!self || session != m_session || !cached || (onlyWhenEmpty && !m_apps.isEmpty()))
        co_return;
    apply(*cached);
}

QCoro::Task<void> DashboardViewModel::load()
{
    QPointer<DashboardViewModel> self(this);
    const quint64 session = m_session;
    m_isLoading = true;
    emit changed();

    // The request goes out first; the saved copy is read meanwhile and shown unless the answer
    // came first.
    QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("dashboard"));
    QCoro::Task<Fetched<DashboardResponse>> fetching = fetchDecoded<DashboardResponse>(std::move(request), DecodeOn::workerThread);
    if (m_apps.isEmpty()) {
        // The true makes loadCached() test for apps again after its read, as they may have arrived
        // meanwhile.
        QCoro::Task<void> showingSaved = loadCached(true);
        co_await std::move(showingSaved);
        if (!self)
            co_return;
    }
    const Fetched<DashboardResponse> answer = co_await std::move(fetching);
    if (!self)
        co_return;
    if (session != m_session) {
        // Signed out meanwhile: the answer belongs to the old session.
        m_isLoading = false;
        emit changed();
        co_return;
    }

    if (answer.value) {
        m_answered.start();
        apply(*answer.value);
        m_isOffline = false;
        m_errorMessage = std::nullopt;
        saveCachedResponse(*answer.value, QLatin1String(cacheKey));
    } else if (answer.failedWith(APIError::Kind::offline)) {
        // Without onlyWhenEmpty the saved copy also replaces apps that are already shown.
        QCoro::Task<void> showingSaved = loadCached();
        co_await std::move(showingSaved);
        if (!self)
            co_return;
        m_isOffline = true;
    } else if (answer.failedWith(APIError::Kind::unauthorized)) {
        m_auth.signOut();
        if (!self)
            co_return;
    } else {
        if (m_apps.isEmpty()) {
            QCoro::Task<void> showingSaved = loadCached(true);
            co_await std::move(showingSaved);
            if (!self)
                co_return;
        }
        m_errorMessage = answer.errorText();
    }
    m_isLoading = false;
    // apply() signalled while m_isLoading was still true and the offline and error fields were
    // old; this signal lets listeners read the final state.
    emit changed();
}

void DashboardViewModel::reset()
{
    // m_isLoading is not reset here: a load still under way clears it when its answer comes.
    ++m_session;
    m_answered.invalidate();
    m_apps.clear();
    m_storefronts.clear();
    m_defaultCountry = QStringLiteral("us");
    m_keywordListsCount = 0;
    m_portfolio = std::nullopt;
    m_ascConnected = false;
    m_hasAnswer = false;
    m_isOffline = false;
    m_errorMessage = std::nullopt;
    emit changed();
}

#include "moc_DashboardViewModel.cpp"
