/*
 * Keeps the state behind the apps screen and the coroutines that change it. Each coroutine sends a
 * request, suspends, then writes the outcome to the members and emits changed() so that views
 * reread them. Since the object may be destroyed during a wait, each holds a QPointer to it and
 * checks that before touching a member again. load() is the hub: tracking, importing and creating
 * a list run it after they succeed, while the two deletions edit the lists in place. The counters
 * m_resets and m_loads tell a resumed load whether what it waited for still applies.
 */
#include "apps/AppsViewModel.h"

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/AuthStore.h"
#include "service/Fetched.h"
#include "service/ResponseCache.h"
#include "ui/Formatting.h"
#include "ui/controls/TextFields.h"

namespace {

// Rethrows the stored exception, as that is the only way to reach its type. Handlers are tried in
// order, so an APIError gives its own description before the general handler is considered. The
// pointer must not be null, because rethrowing a null one is undefined.
QString messageOf(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        return e.errorDescription();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    return QStringLiteral("Something went wrong.");
}

} // namespace

AppsViewModel::AppsViewModel(APIClient &api, AuthStore &auth, QObject *parent) : QObject(parent), m_api(api), m_auth(auth)
{
}

AppsViewModel::~AppsViewModel() = default;

AppsViewModel &AppsViewModel::shared()
{
    // The initializer runs once, on the first call, so the reset handler is registered once as
    // well. It captures the raw pointer, which holds because nothing here deletes the instance.
    static AppsViewModel *instance = [] {
        auto *model = new AppsViewModel(APIClient::shared(), AuthStore::shared());
        AuthStore::shared().registerReset(AuthStore::ResetOrder::apps, [model] { model->reset(); }, model);
        return model;
    }();
    return *instance;
}

void AppsViewModel::setCountry(const QString &country)
{
    // An unchanged value emits nothing, which keeps a view that writes back what it has just read
    // from looping. A new value is only stored: it takes effect with the next load(), search(),
    // track() or importOwned().
    if (m_country == country)
        return;
    m_country = country;
    emit changed();
}

void AppsViewModel::setSearchQuery(const QString &query)
{
    if (m_searchQuery == query)
        return;
    m_searchQuery = query;
    emit changed();
}

void AppsViewModel::setSearchPlatform(StorePlatform platform)
{
    if (m_searchPlatform == platform)
        return;
    m_searchPlatform = platform;
    emit changed();
}

qint64 AppsViewModel::totalKeywords() const
{
    qint64 total = 0;
    for (const TrackedAppListItem &a : m_apps)
        total += a.keywordsCount;
    return total;
}

std::optional<qint64> AppsViewModel::totalTop10() const
{
    if (m_apps.isEmpty())
        return 0;
    // Stays absent until the first checked app, so "not checked yet" differs from a real zero.
    // Checked apps with 3 and 0 beside an unchecked one give 3; a single checked app with 0 gives
    // 0; only unchecked apps give nothing.
    std::optional<qint64> total;
    for (const TrackedAppListItem &a : m_apps)
        if (!a.lastCheckedAt.isNever())
            total = total.value_or(0) + a.inTop10;
    return total;
}

// Used to match a result with its row's button and to remove it once tracked. Unlike storeRef() it
// accepts an empty store id and ignores the platform, so having a key doesn't mean that the result
// can be tracked.
std::optional<QString> AppsViewModel::resultKey(const CompetitorApp &result)
{
    if (result.storeId)
        return *result.storeId;
    if (result.itunesId)
        return QString::number(*result.itunesId);
    return std::nullopt;
}

std::optional<StoreAppRef> AppsViewModel::storeRef(const CompetitorApp &result) const
{
    const StorePlatform platform = result.platform.value_or(m_resultsPlatform);
    // An empty store id falls through to the iTunes id, which counts only on Apple platforms. An
    // Android result that has just an iTunes id therefore gives no reference.
    if (result.storeId && !result.storeId->isEmpty())
        return StoreAppRef{platform, *result.storeId};
    if (isApple(platform) && result.itunesId)
        return StoreAppRef{platform, QString::number(*result.itunesId)};
    return std::nullopt;
}

QueryMap AppsViewModel::searchQueryItems(const QString &query, const QString &country, StorePlatform platform)
{
    QueryMap items{{QStringLiteral("q"), query}, {QStringLiteral("country"), country}};
    // iOS is expressed by leaving the platform out, so an iOS search sends two items and any other
    // store three.
    if (platform != StorePlatform::ios)
        items.insert(QStringLiteral("platform"), rawValue(platform));
    return items;
}

QList<TrackedAppListItem> AppsViewModel::readCachedApps()
{
    return readCachedResponse<QList<TrackedAppListItem>>(QLatin1String(appsIndexCacheKey)).value_or(QList<TrackedAppListItem>());
}

QCoro::Task<QList<TrackedAppListItem>> AppsViewModel::readCachedAppsAsync()
{
    QCoro::Task<std::optional<QList<TrackedAppListItem>>> reading =
        readCachedResponseAsync<QList<TrackedAppListItem>>(QLatin1String(appsIndexCacheKey));
    const std::optional<QList<TrackedAppListItem>> apps = co_await std::move(reading);
    co_return apps.value_or(QList<TrackedAppListItem>());
}

// Only sets the message; the caller must emit changed() afterwards.
void AppsViewModel::fail(const std::exception_ptr &error)
{
    m_errorMessage = messageOf(error);
}

// Shows the saved apps while the request runs, then replaces them with the answer. Overlapping
// calls are allowed: the newest one decides what is shown.
QCoro::Task<void> AppsViewModel::load()
{
    QPointer<AppsViewModel> self(this);
    m_isLoading = true;
    emit changed();

    // The request goes out first; the saved copy is read meanwhile and shown unless the answer
    // came first.
    QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("apps"), HTTPMethod::get, {{QStringLiteral("country"), m_country}});
    QCoro::Task<Fetched<AppsIndexResponse>> fetching = fetchDecoded<AppsIndexResponse>(std::move(request), DecodeOn::workerThread);
    // Both counters are noted before the first suspension. If one load takes generation 1 and
    // another starts and takes 2, the first finds m_loads at 2 when its answer comes and leaves
    // without touching m_isLoading, which the second one clears.
    const quint64 resets = m_resets;
    const quint64 generation = ++m_loads;
    if (m_apps.isEmpty()) {
        QCoro::Task<QList<TrackedAppListItem>> reading = readCachedAppsAsync();
        QList<TrackedAppListItem> saved = co_await std::move(reading);
        if (!self)
            co_return;
        // Things may have changed during the read. A reset means that the copy belongs to the
        // state just emptied, and a filled m_apps means that another load has already delivered,
        // so in both cases the copy is dropped.
        if (resets == m_resets && m_apps.isEmpty() && !saved.isEmpty()) {
            m_apps = std::move(saved);
            emit changed();
        }
    }
    const Fetched<AppsIndexResponse> fetched = co_await std::move(fetching);
    if (!self || generation != m_loads)
        co_return;  // a later load asked again; its answer is the one shown
    if (const std::optional<AppsIndexResponse> &index = fetched.value) {
        m_apps = index->apps;
        m_keywordLists = index->keywordLists;
        m_storefronts = index->storefronts;
        m_importableCount = index->importableCount;
        // Only the apps are saved. The keyword lists, storefronts and importable count come from
        // the service alone, so they are not restored offline.
        saveCachedResponse(m_apps, QLatin1String(appsIndexCacheKey));
        m_isOffline = false;
    } else if (fetched.failedWith(APIError::Kind::offline)) {
        // Reads the copy again because the first read is skipped when apps were already shown.
        // This is another suspension, so both the object and the reset counter are checked once
        // more.
        QCoro::Task<QList<TrackedAppListItem>> reading = readCachedAppsAsync();
        QList<TrackedAppListItem> saved = co_await std::move(reading);
        if (!self)
            co_return;
        if (resets == m_resets)
            m_apps = std::move(saved);
        m_isOffline = true;
    } else if (fetched.failedWith(APIError::Kind::unauthorized)) {
        // Signing out runs code outside this class, so the object is checked again before its
        // members are used.
        m_auth.signOut();
        if (!self)
            co_return;
    } else {
        m_errorMessage = fetched.errorText();
    }
    m_isLoading = false;
    emit changed();
}

QCoro::Task<void> AppsViewModel::search()
{
    QPointer<AppsViewModel> self(this);
    // Text still held back by the field's debounce must reach m_searchQuery first, or the check
    // below and the request would use the older query.
    DebouncedTextField::flushPendingCommit();
    if (m_searchQuery.isEmpty()) {
        m_searchResults.clear();
        emit changed();
        co_return;
    }
    m_isSearching = true;
    // Copied before the wait because the user can switch stores meanwhile. m_resultsPlatform must
    // name the store that was really searched, as storeRef() falls back on it. A failed search
    // leaves the old results and their platform together.
    const StorePlatform platform = m_searchPlatform;
    emit changed();

    QCoro::Task<QByteArray> request =
        m_api.request(QStringLiteral("apps"), HTTPMethod::get, searchQueryItems(m_searchQuery, m_country, platform));
    QCoro::Task<Fetched<AppsIndexResponse>> fetching = fetchDecoded<AppsIndexResponse>(std::move(request));
    const Fetched<AppsIndexResponse> fetched = co_await std::move(fetching);
    if (!self)
        co_return;
    if (fetched.value) {
        m_searchResults = fetched.value->searchResults;
        m_resultsPlatform = platform;
    } else {
        m_errorMessage = fetched.errorText();
    }
    m_isSearching = false;
    emit changed();
}

// Takes the result by value: the coroutine outlives the call, and the list it came from can be
// replaced during the wait.
QCoro::Task<std::optional<qint64>> AppsViewModel::track(CompetitorApp result)
{
    QPointer<AppsViewModel> self(this);
    const std::optional<StoreAppRef> ref = storeRef(result);
    if (!ref)
        co_return std::nullopt;
    const std::optional<QString> key = resultKey(result);
    // Lets the view show progress on the matching row alone; cleared again on success and on
    // failure.
    m_trackingKey = key;
    m_errorMessage.reset();
    emit changed();

    std::optional<qint64> id;
    std::exception_ptr error;
    try {
        QCoro::Task<qint64> request = ReverseLookupActions::trackApp(*ref, m_country, &m_api);
        id = co_await std::move(request);
    } catch (...) {
        error = std::current_exception();
    }
    // The app is tracked even if this object has gone, so the id is still handed back.
    if (!self)
        co_return id;
    if (id) {
        m_searchResults.removeIf([&key](const CompetitorApp &r) { return resultKey(r) == key; });
        m_searchQuery.clear();
        // Started but not awaited, so the caller gets the id without waiting for the list to
        // refresh.
        QCoro::connect(load(), this, [] {});
    } else {
        fail(error);
    }
    m_trackingKey.reset();
    emit changed();
    co_return id;
}

QCoro::Task<void> AppsViewModel::importOwned()
{
    QPointer<AppsViewModel> self(this);
    m_isImporting = true;
    emit changed();
    QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("apps/import-owned"), HTTPMethod::post, {},
                                                    json::encode(ImportBody{m_country}, json::Keys::wire));
    QCoro::Task<Fetched<ImportResponse>> fetching = fetchDecoded<ImportResponse>(std::move(request));
    const Fetched<ImportResponse> fetched = co_await std::move(fetching);
    if (!self)
        co_return;
    if (fetched.value) {
        // The answer's fields aren't used; it only shows that the import went through. Waiting for
        // the reload keeps m_isImporting set until the new apps are in.
        QCoro::Task<void> reload = load();
        co_await std::move(reload);
        if (!self)
            co_return;
    } else {
        m_errorMessage = fetched.errorText();
    }
    m_isImporting = false;
    emit changed();
}

QCoro::Task<void> AppsViewModel::remove(TrackedAppListItem app)
{
    QPointer<AppsViewModel> self(this);
    bool ok = false;
    std::exception_ptr error;
    try {
        QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("apps/%1").arg(app.id), HTTPMethod::delete_);
        const QByteArray bytes = co_await std::move(request);
        // Runs before ok is set, so an exception thrown here counts as a failed removal and the
        // app stays in the list.
        ReverseLookupActions::acceptEmptyOrJson(bytes);
        ok = true;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Matches by id, not by position, because a load may have replaced the list during the wait.
    if (ok)
        m_apps.removeIf([id = app.id](const TrackedAppListItem &a) { return a.id == id; });
    else
        fail(error);
    emit changed();
}

QCoro::Task<void> AppsViewModel::createList(QString name, QString terms, QString country, StorePlatform platform)
{
    QPointer<AppsViewModel> self(this);
    QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("keyword-lists"), HTTPMethod::post, {},
                                                    json::encode(CreateListBody{name, terms, country, platform}, json::Keys::wire));
    QCoro::Task<Fetched<ListEnvelope>> fetching = fetchDecoded<ListEnvelope>(std::move(request));
    const Fetched<ListEnvelope> fetched = co_await std::move(fetching);
    if (!self)
        co_return;
    if (fetched.value) {
        // load() emits changed() itself, so the success path needs no signal of its own.
        QCoro::Task<void> reload = load();
        co_await std::move(reload);
        co_return;
    }
    m_errorMessage = fetched.errorText();
    emit changed();
}

QCoro::Task<void> AppsViewModel::deleteList(qint64 listId)
{
    QPointer<AppsViewModel> self(this);
    bool ok = false;
    std::exception_ptr error;
    try {
        QCoro::Task<QByteArray> request = m_api.request(QStringLiteral("keyword-lists/%1").arg(listId), HTTPMethod::delete_);
        const QByteArray bytes = co_await std::move(request);
        ReverseLookupActions::acceptEmptyOrJson(bytes);
        ok = true;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    // Edits the list in place as remove() does, without a reload; on failure it stays as it was.
    if (ok)
        m_keywordLists.removeIf([listId](const KeywordListSummary &l) { return l.id == listId; });
    else
        fail(error);
    emit changed();
}

void AppsViewModel::reset()
{
    // Makes a load() that is waiting for the saved copy drop it. Otherwise the apps just cleared
    // here could come back.
    ++m_resets;
    m_apps.clear();
    m_keywordLists.clear();
    m_storefronts.clear();
    m_searchResults.clear();
    m_searchQuery.clear();
    m_importableCount = 0;
    m_isOffline = false;
    m_errorMessage.reset();
    emit changed();
}

OwnedAppsBannerText ownedAppsBannerText(qint64 count, bool hasAdminKey)
{
    // Only a count of exactly 1 takes the singular. With an admin key, 1 gives "Import it with its
    // keywords", while 3 gives "Import them with their keywords".
    const bool one = count == 1;
    OwnedAppsBannerText t;
    t.title = one ? QStringLiteral("1 app in your App Store Connect account isn\u2019t tracked yet")
                  : QString(groupedInteger(count) + QStringLiteral(" apps in your App Store Connect account aren\u2019t tracked yet"));
    const QString pronoun = one ? QStringLiteral("it") : QStringLiteral("them");
    const QString possessive = one ? QStringLiteral("its") : QStringLiteral("their");
    if (hasAdminKey)
        t.subtitle = QStringLiteral("Import ") + pronoun + QStringLiteral(" with ") + possessive
            + QStringLiteral(" keywords and set up analytics - one click.");
    else
        t.subtitle = QStringLiteral("Import ") + pronoun
            + QStringLiteral(" to track keywords. Connect your Admin key in Settings to also set up analytics.");
    return t;
}

#include "moc_AppsViewModel.cpp"
