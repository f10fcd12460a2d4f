/*
 * Holds the state of the reverse lookup page between visits: query, store, results, selected app,
 * tracking state and messages. Searches and the storefront list are requested here, while rankings
 * are left to a store object that this model owns. Methods change the state first and then emit
 * changed, which is the cue to redraw. Each coroutine checks after its wait that the model still
 * exists, and tracking also compares a selection counter so that a late answer does not land on
 * another app.
 */
#include "reverselookup/ReverseLookupViewModel.h"

#include "apps/ReverseLookupActions.h"
#include "apps/TrackedAppModels.h"
#include "keywords/research/KeywordModels.h"
#include "service/APIClient.h"
#include "service/AuthStore.h"
#include "service/ResponseCache.h"

namespace {
ReverseLookupViewModel *g_shared = nullptr;

// track() catches plain std::exception, so the cast finds out whether it was an API error with a
// readable description. An empty description falls through to what().
QString lookupErrorText(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const APIError *>(&error)) {
        const QString text = api->errorDescription();
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(error.what());
}
} // namespace

std::optional<StoreAppRef> storeAppRef(const CompetitorApp &app, StorePlatform fallback)
{
    // The app's own store wins and the fallback is used only when it names none. An app with no
    // store ID but itunesId 123 gives "123" on iOS or Mac and nothing on Android, where the number
    // is not used as an ID.
    const StorePlatform platform = app.platform.value_or(fallback);
    if (app.storeId && !app.storeId->isEmpty())
        return StoreAppRef{platform, *app.storeId};
    if (app.itunesId && platform != StorePlatform::android)
        return StoreAppRef{platform, QString::number(*app.itunesId)};
    return std::nullopt;
}

// Null arguments select the shared client and auth store. The ranking store is built from m_api
// and m_auth, so both must be declared before it in the class, as members are initialized in order
// of declaration.
ReverseLookupViewModel::ReverseLookupViewModel(APIClient *api, AuthStore *auth, PollClock *clock, QObject *parent)
    : QObject(parent), m_api(api ? api : &APIClient::shared()), m_auth(auth ? auth : &AuthStore::shared()),
      m_store(new ReverseRankingStore(m_api, m_auth, clock, this))
{
}

ReverseLookupViewModel::~ReverseLookupViewModel()
{
    // After a reset a newer shared model may already exist when the old one is finally deleted.
    // The comparison keeps the old one from clearing the pointer to its successor.
    if (g_shared == this)
        g_shared = nullptr;
}

ReverseLookupViewModel &ReverseLookupViewModel::shared()
{
    // The application object is the parent, so the model lives until the application goes or a
    // reset discards it.
    if (!g_shared)
        g_shared = new ReverseLookupViewModel(nullptr, nullptr, nullptr, qApp);
    return *g_shared;
}

void ReverseLookupViewModel::resetShared()
{
    // Deleted later: a screen may still be drawing from it in this turn of the event loop.
    if (g_shared)
        g_shared->deleteLater();
    g_shared = nullptr;
}

void ReverseLookupViewModel::setQuery(const QString &query)
{
    // An unchanged query emits nothing, which also stops the echo when the page writes the text
    // back into its field.
    if (query == m_query)
        return;
    m_query = query;
    // "No apps found" would no longer fit the new text. The earlier results themselves stay until
    // the next search or selection.
    m_hasSearched = false;
    emit changed();
}

void ReverseLookupViewModel::setPlatform(StorePlatform platform)
{
    if (platform == m_platform)
        return;
    m_platform = platform;
    emit changed();
}

void ReverseLookupViewModel::setStatusMessage(std::optional<QString> message)
{
    m_statusMessage = std::move(message);
    emit changed();
}

void ReverseLookupViewModel::showError(const std::exception &error)
{
    // Only stores the text; the callers emit changed afterwards, together with their other
    // changes.
    m_errorMessage = lookupErrorText(error);
}

QCoro::Task<void> ReverseLookupViewModel::loadContext()
{
    // A filled list is kept and not requested again. After a failure it is still empty, so the
    // next time the page appears it tries once more.
    if (!m_storefronts.isEmpty())
        co_return;
    QPointer<ReverseLookupViewModel> self(this);
    std::optional<KeywordResearchContext> context;
    std::optional<APIError> failure;
    try {
        QCoro::Task<QByteArray> request = m_api->request(QStringLiteral("keywords"));
        const QByteArray body = co_await std::move(request);
        context = APIClient::decode<KeywordResearchContext>(body);
    } catch (const APIError &e) {
        failure = e;
    }
    // No member may be touched before this test, as the model can be deleted during the request.
    if (!self)
        co_return;
    if (context) {
        m_storefronts = context->storefronts;
        saveCachedResponse(*context, QLatin1String(contextCacheKey));
        m_isOffline = false;
    } else if (failure->kind() == APIError::Kind::offline) {
        // Offline falls back to the list saved by an earlier successful load, or to an empty one
        // if there is none.
        const auto cached = readCachedResponse<KeywordResearchContext>(QLatin1String(contextCacheKey));
        m_storefronts = cached ? cached->storefronts : QList<Storefront>();
        m_isOffline = true;
    } else if (failure->kind() == APIError::Kind::unauthorized) {
        // An expired session signs the user out and leaves without an error text or a changed
        // signal.
        m_auth->signOut();
        co_return;
    } else {
        showError(*failure);
    }
    emit changed();
}

QCoro::Task<void> ReverseLookupViewModel::search(QString country)
{
    // Blank text sends no request: it clears the results and the searched mark, which brings back
    // the opening hint when no app is selected.
    const QString text = m_query.trimmed();
    if (text.isEmpty()) {
        m_searchResults.clear();
        m_hasSearched = false;
        emit changed();
        co_return;
    }
    // A count and not a flag, because searches can overlap: with two running, the first answer
    // takes it from 2 to 1 and not to zero.
    ++m_searchesRunning;
    m_errorMessage.reset();
    m_hasSearched = false;
    emit changed();

    QPointer<ReverseLookupViewModel> self(this);
    std::optional<AppsIndexResponse> answer;
    std::optional<APIError> failure;
    try {
        const QueryMap query{{QStringLiteral("q"), text}, {QStringLiteral("country"), country}, {QStringLiteral("platform"), rawValue(m_platform)}};
        QCoro::Task<QByteArray> request = m_api->request(QStringLiteral("apps"), HTTPMethod::get, query);
        const QByteArray body = co_await std::move(request);
        answer = APIClient::decode<AppsIndexResponse>(body);
    } catch (const APIError &e) {
        failure = e;
    }
    if (!self)
        co_return;
    --m_searchesRunning;
    if (answer) {
        m_searchResults = answer->searchResults;
        m_hasSearched = true;
        m_isOffline = false;
    } else if (failure->kind() == APIError::Kind::offline) {
        // Being offline sets no error text, and the earlier results are kept, as they are after
        // other failures too.
        m_isOffline = true;
    } else {
        showError(*failure);
    }
    emit changed();
}

void ReverseLookupViewModel::select(const CompetitorApp &app, const QString &country)
{
    const std::optional<StoreAppRef> ref = storeAppRef(app, m_platform);
    if (!ref)
        return;
    // What the result row already knows goes along as a seed. The ID and store come from the
    // resolved reference, so an app that had only an itunesId still gets a store ID.
    ReverseLookupApp seed;
    seed.itunesId = app.itunesId;
    seed.name = app.name;
    seed.sellerName = app.sellerName;
    seed.iconUrl = app.iconUrl;
    seed.rating = app.rating;
    seed.ratingCount = app.ratingCount;
    seed.installs = app.installs;
    seed.storeId = ref->storeId;
    seed.platform = ref->platform;
    lookup(*ref, country, seed);
}

void ReverseLookupViewModel::lookup(const StoreAppRef &app, const QString &country, std::optional<ReverseLookupApp> seed)
{
    // Marks everything still running for the earlier selection as outdated; track() compares this
    // number. The status message and tracked ID go too, as they belong to the app before.
    ++m_selectionGeneration;
    m_selectedApp = app;
    m_trackedAppId.reset();
    m_statusMessage.reset();
    m_searchResults.clear();
    m_hasSearched = false;
    emit changed();
    QCoro::connect(m_store->show(ReverseRankingRequest::lookup(app, country), false, std::move(seed)), this, [] {});
}

void ReverseLookupViewModel::countryChanged(const QString &country)
{
    ++m_selectionGeneration;
    m_searchResults.clear();
    m_hasSearched = false;
    if (m_selectedApp) {
        // The ID came from tracking in the previous storefront, so the page offers tracking again
        // for the new one. The details already loaded are passed on as the seed for the same app.
        m_trackedAppId.reset();
        QCoro::connect(m_store->show(ReverseRankingRequest::lookup(*m_selectedApp, country), false, m_store->selectedApp()), this, [] {});
    }
    emit changed();
}

void ReverseLookupViewModel::clearSelection()
{
    // Raised here as well, so that a tracking answer arriving after the clear is dropped and does
    // not set an ID with no app selected.
    ++m_selectionGeneration;
    m_selectedApp.reset();
    m_trackedAppId.reset();
    m_statusMessage.reset();
    m_store->clear();
    emit changed();
}

QCoro::Task<void> ReverseLookupViewModel::track(QString country)
{
    if (!m_selectedApp)
        co_return;
    m_isTracking = true;
    emit changed();
    QPointer<ReverseLookupViewModel> self(this);
    // The app and the counter are copied before the wait. If the counter was 4 when the request
    // left and the user clears the selection, it is 5 when the answer comes, and the answer is
    // ignored.
    const StoreAppRef sentFor = *m_selectedApp;
    const quint64 selection = m_selectionGeneration;
    std::optional<qint64> id;
    std::optional<QString> failure;
    try {
        QCoro::Task<qint64> tracking = ReverseLookupActions::trackApp(sentFor, country, m_api);
        id = co_await std::move(tracking);
    } catch (const std::exception &e) {
        failure = lookupErrorText(e);
    }
    if (!self)
        co_return;
    if (selection != m_selectionGeneration) {
        // Another app (or storefront) was chosen meanwhile: the answer is about the one before.
        m_isTracking = false;
        // The ID and any failure are dropped, but the change is still announced so that the page
        // stops showing tracking as busy.
        emit changed();
        co_return;
    }
    // Exactly one of the two is set here: the ID on success, or the error text from the catch
    // block.
    if (id) {
        m_trackedAppId = id;
        m_statusMessage = QStringLiteral("Tracking this app - open it to see its keywords.");
    } else {
        m_errorMessage = failure;
    }
    m_isTracking = false;
    emit changed();
}

#include "moc_ReverseLookupViewModel.cpp"
