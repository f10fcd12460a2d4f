/*
 * Keeps one app's metadata draft together with what it is measured against: the saved snapshot,
 * the analysis, the market and the live listing. load() fetches these and apply() swaps them in
 * together, while edits pass through setDraft() and scheduleAnalysis() sends a changed draft for
 * analysis after a pause. save() stores the draft and then loads again, so the state that follows
 * comes from the server. Requests are coroutines that may outlive the model or be overtaken, so
 * they check a QPointer after waiting and, where replies can compete, a counter or market captured
 * at the start. Edits are announced by draftChanged, other state by changed.
 */
#include "optimizer/MetadataOptimizerViewModel.h"

#include "appstoreconnect/AdminKeyStore.h"
#include "keywords/history/KeywordHistoryValues.h"
#include "optimizer/OptimizerRules.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/AuthStore.h"
#include "service/PollClock.h"

#include <QPointer>

namespace {

// Tries the two error types that carry their own description first; any other exception falls back
// to what(), read in the local 8-bit encoding.
QString messageOf(const std::exception &e)
{
    if (const auto *api = dynamic_cast<const APIError *>(&e))
        return api->errorDescription();
    if (const auto *asc = dynamic_cast<const ASCError *>(&e))
        return asc->errorDescription();
    return QString::fromLocal8Bit(e.what());
}

// Uploads the listing versions on the long-lived source; a model still open afterwards takes the
// refreshed keyword history. Failures end it silently.
QCoro::Task<void> uploadVersionsThenRefresh(QPointer<MetadataOptimizerViewModel> model, std::shared_ptr<OptimizerLiveSource> live,
                                            qint64 appId, QString appStoreId, AdminKeyCredentials credentials)
{
    // Everything needed here came in by value, because the caller does not wait and its frame may
    // be gone before the upload ends.
    qint64 stored = 0;
    try {
        QCoro::Task<qint64> upload = live->uploadListingVersions(appId, std::move(appStoreId), std::move(credentials));
        stored = co_await std::move(upload);
    } catch (...) {
        co_return;
    }
    // The QPointer is read only after the wait, as the model may have been closed during the
    // upload. With nothing stored there is no reason to fetch the history again.
    if (stored > 0 && model) {
        QCoro::Task<void> refresh = model->refreshHistory();
        co_await std::move(refresh);
    }
}

} // namespace

// Matches the lower-case storefront code exactly; every code other than "us" and "jp" gives
// nothing.
std::optional<QString> MetadataOptimizerViewModel::secondaryLocale(const QString &storefront)
{
    if (storefront == QLatin1String("us"))
        return QStringLiteral("Spanish (Mexico)");
    if (storefront == QLatin1String("jp"))
        return QStringLiteral("English (U.S.)");
    return std::nullopt;
}

MetadataOptimizerViewModel::MetadataOptimizerViewModel(qint64 appId, Deps deps, QObject *parent)
    : QObject(parent), m_appId(appId), m_deps(std::move(deps))
{
    // Adding or removing the key changes hasAdminKey(), which is read fresh on each call, so
    // forwarding the signal is enough to update listeners.
    connect(&m_deps.adminKey, &AdminKeyStore::credentialsChanged, this, &MetadataOptimizerViewModel::changed);
}

MetadataOptimizerViewModel::~MetadataOptimizerViewModel() = default;

QString MetadataOptimizerViewModel::path(const char *rest) const
{
    // For app 42 and "/optimize" this gives "apps/42/optimize"; rest has to bring its own leading
    // slash.
    return QStringLiteral("apps/") + QString::number(m_appId) + QLatin1String(rest);
}

bool MetadataOptimizerViewModel::hasAdminKey() const
{
    return m_deps.adminKey.credentials().has_value();
}

// Single entry point for draft changes. An equal draft emits nothing, so writing the same text
// back from an editor cannot start a signal loop.
void MetadataOptimizerViewModel::setDraft(DraftText draft)
{
    if (draft == m_draft)
        return;
    m_draft = std::move(draft);
    emit draftChanged();
}

void MetadataOptimizerViewModel::setTitle(const QString &text)
{
    // Edits a copy, since setDraft() compares the new draft with m_draft and would see no
    // difference if the member were changed in place. The other field setters work the same way.
    DraftText d = m_draft;
    d.title = text;
    setDraft(std::move(d));
}

void MetadataOptimizerViewModel::setSubtitle(const QString &text)
{
    DraftText d = m_draft;
    d.subtitle = text;
    setDraft(std::move(d));
}

void MetadataOptimizerViewModel::setKeywords(const QString &text)
{
    DraftText d = m_draft;
    d.keywords = text;
    setDraft(std::move(d));
}

void MetadataOptimizerViewModel::setDescription(const QString &text)
{
    DraftText d = m_draft;
    d.description = text;
    setDraft(std::move(d));
}

// Drops the waiting market switch and leaves both the current market and the unsaved draft as they
// are.
void MetadataOptimizerViewModel::clearPendingMarket()
{
    if (!m_pendingMarket)
        return;
    m_pendingMarket.reset();
    emit changed();
}

StorePlatform MetadataOptimizerViewModel::platform() const
{
    // Once app info is loaded it decides alone, and a missing platform counts as iOS. The analysis
    // is consulted only while there is no app info.
    if (m_appInfo)
        return m_appInfo->platform.value_or(StorePlatform::ios);
    if (m_analysis && m_analysis->store) {
        const QString s = m_analysis->store->toLower();
        if (s == QLatin1String("android"))
            return StorePlatform::android;
        if (s == QLatin1String("mac"))
            return StorePlatform::mac;
    }
    return StorePlatform::ios;
}

bool MetadataOptimizerViewModel::isGooglePlay() const
{
    // Wider than platform(): with app info that names no platform and an analysis whose store is
    // "Android", platform() says iOS but this returns true. Code that picks between the
    // description and keyword fields relies on this one.
    return platform() == StorePlatform::android || (m_analysis && m_analysis->store && m_analysis->store->toLower() == QLatin1String("android"));
}

std::optional<QString> MetadataOptimizerViewModel::macListingNote() const
{
    if (platform() != StorePlatform::mac || !m_macListing)
        return std::nullopt;
    switch (*m_macListing) {
    case MacListing::universal:
        return QStringLiteral("The name and subtitle are shared with this app's iPhone and iPad listing. The keyword field is the Mac listing's own.");
    case MacListing::usesIphoneField:
        return QStringLiteral("This app uses its iPhone and iPad keyword field on the Mac App Store.");
    // A Mac-only app shares nothing with an iPhone listing, so it gets no note.
    case MacListing::macOnly:
        break;
    }
    return std::nullopt;
}

bool MetadataOptimizerViewModel::hasUnsavedChanges() const
{
    // Before the first successful load there is nothing to compare with, so the draft does not
    // count as changed.
    if (!m_savedSnapshot)
        return false;
    if (m_draft.title != m_savedSnapshot->title || m_draft.subtitle != m_savedSnapshot->subtitle)
        return true;
    // Only the store's own long field is compared. A missing saved description equals an empty
    // one, matching how apply() fills the draft.
    if (isGooglePlay())
        return m_draft.description != m_savedSnapshot->description.value_or(QString());
    return m_draft.keywords != m_savedSnapshot->keywords;
}

std::optional<ASCLiveMetadata> MetadataOptimizerViewModel::liveForMarket() const
{
    if (!m_country || !m_liveByStore)
        return std::nullopt;
    // A lookup by constFind keeps a market without a listing distinct from one whose listing has
    // empty fields.
    const auto it = m_liveByStore->constFind(*m_country);
    if (it == m_liveByStore->constEnd())
        return std::nullopt;
    return *it;
}

// The listing read with the admin key wins for the current market; the server's copy fills in when
// that market has none.
std::optional<ASCLiveMetadata> MetadataOptimizerViewModel::displayedLive() const
{
    if (auto live = liveForMarket())
        return live;
    if (m_serverLive)
        return ASCLiveMetadata{m_serverLive->title, m_serverLive->subtitle, m_serverLive->keywords};
    return std::nullopt;
}

bool MetadataOptimizerViewModel::showsServerLive() const
{
    return !liveForMarket() && m_serverLive.has_value();
}

// Nothing is returned while the admin key listing is on show, because the stale mark belongs to
// the server's copy alone.
std::optional<bool> MetadataOptimizerViewModel::serverLiveIsStale() const
{
    return showsServerLive() ? m_serverLive->stale : std::nullopt;
}

std::optional<ServerLiveListing> MetadataOptimizerViewModel::playLiveListing() const
{
    if (isGooglePlay() && m_serverLive && m_serverLive->source == QLatin1String("store"))
        return m_serverLive;
    return std::nullopt;
}

QList<OverBudgetField> MetadataOptimizerViewModel::overBudgetFields() const
{
    // The field data comes from the last analysis but the texts from the current draft, so the
    // result follows typing without waiting for a new reply.
    if (!m_analysis)
        return {};
    if (isGooglePlay())
        return optimizer::googlePlayOverBudget(m_draft.title, m_draft.subtitle, m_draft.description, m_analysis->fields);
    return optimizer::appStoreOverBudget(m_draft.title, m_draft.subtitle, m_draft.keywords, m_analysis->fields);
}

MetadataOptimizerViewModel::SaveBody MetadataOptimizerViewModel::saveBody() const
{
    // Exactly one of the last two fields gets set, description for Google Play or keywords
    // otherwise; the other stays empty as an optional.
    SaveBody body{m_country, m_draft.title, m_draft.subtitle, std::nullopt, std::nullopt};
    if (isGooglePlay())
        body.metaDescription = m_draft.description;
    else
        body.metaKeywords = m_draft.keywords;
    return body;
}

void MetadataOptimizerViewModel::startTask(QCoro::Task<void> task)
{
    // The model is the context of the completion callback only. The coroutine itself keeps running
    // after the model is destroyed, which is why each one guards itself with a QPointer.
    QCoro::connect(std::move(task), this, [] {});
}

void MetadataOptimizerViewModel::apply(const MetadataOptimizeResponse &r)
{
    // Raised again although load() already did so: an analysis scheduled while the load was
    // running carries the earlier generation and must not overwrite the one arriving here.
    ++m_loadGeneration;
    ++m_analysisTicket;
    m_isAnalyzing = false;
    const DraftText loaded{r.metadata.title, r.metadata.subtitle, r.metadata.keywords, r.metadata.description.value_or(QString())};
    m_savedSnapshot = r.metadata;
    m_lastAnalyzed = loaded;
    m_analysis = r.analysis;
    m_appInfo = r.trackedApp;
    m_targetCount = r.targetCount;
    // The market the server answered for comes first, then the tracked app's own country, so
    // m_country is set after every successful load.
    m_country = r.country ? r.country : std::optional<QString>(r.trackedApp.country);
    m_markets = r.markets.value_or(QList<OptimizeMarket>());
    m_serverLive = r.live;
    m_history = r.history;
    m_macListing = macListingFromRaw(r.macListing);
    m_errorMessage.reset();
    // Done last because draftChanged fires from here; listeners then already see the new snapshot,
    // market and analysis, and hasUnsavedChanges() is false.
    setDraft(loaded);
}

QCoro::Task<void> MetadataOptimizerViewModel::load(std::optional<QString> country)
{
    QPointer<MetadataOptimizerViewModel> self(this);
    // m_loadNumber tells competing loads apart. m_loadGeneration and the ticket are raised to make
    // analyses already under way stale from this moment. If load 3 starts while load 2 waits, load
    // 2 finds 3 on resuming and leaves without touching any state.
    const quint64 number = ++m_loadNumber;
    ++m_loadGeneration;
    ++m_analysisTicket;
    m_isLoading = true;
    emit changed();

    QueryMap query;
    if (country)
        query.insert(QStringLiteral("country"), *country);
    // The outcome is held in locals so that the checks for a closed model and a newer load cover
    // success and failure alike.
    std::optional<MetadataOptimizeResponse> response;
    std::optional<APIError> apiError;
    std::optional<QString> otherError;
    try {
        QCoro::Task<QByteArray> request = m_deps.api.request(path("/optimize"), HTTPMethod::get, query);
        const QByteArray bytes = co_await std::move(request);
        response = APIClient::decode<MetadataOptimizeResponse>(bytes);
    } catch (const APIError &e) {
        apiError = e;
    } catch (const std::exception &e) {
        otherError = QString::fromLocal8Bit(e.what());
    }
    if (!self)
        co_return;
    // A newer load has started meanwhile: its outcome is the one shown.
    if (number != m_loadNumber)
        co_return;

    if (response) {
        apply(*response);
    } else if (apiError && apiError->kind() == APIError::Kind::unauthorized) {
        // The loading state is settled and announced before signing out, and no member is touched
        // afterwards. No error message is set on this path.
        m_isLoading = false;
        emit changed();
        m_deps.auth.signOut();
        co_return;
    } else {
        m_errorMessage = apiError ? apiError->errorDescription() : otherError.value_or(QString());
    }
    m_isLoading = false;
    emit changed();
}

void MetadataOptimizerViewModel::selectMarket(const QString &code)
{
    // m_country is not changed here but in apply(), so a failed load leaves the old market
    // selected.
    if (m_country && *m_country == code)
        return;
    if (hasUnsavedChanges()) {
        m_pendingMarket = code;
        emit changed();
        return;
    }
    startTask(load(code));
}

void MetadataOptimizerViewModel::resolvePendingMarket(bool saveFirst)
{
    if (!m_pendingMarket)
        return;
    // Copied out before the reset, which would otherwise discard the code needed for the load.
    const QString code = *m_pendingMarket;
    m_pendingMarket.reset();
    emit changed();
    // With saveFirst the draft is stored under the market still in m_country, and the new one is
    // loaded only if that succeeds; a failed save stays on the current market.
    startTask(saveFirst ? save(code) : load(code));
}

QCoro::Task<void> MetadataOptimizerViewModel::save(std::optional<QString> reloading)
{
    QPointer<MetadataOptimizerViewModel> self(this);
    m_isSaving = true;
    m_message.reset();
    emit changed();

    // Encoded before the first wait, so typing during the request does not alter what is sent.
    const QByteArray body = json::encode(saveBody(), json::Keys::wire);
    std::optional<QString> failure;
    try {
        QCoro::Task<QByteArray> request = m_deps.api.request(path("/optimize"), HTTPMethod::put, {}, body);
        const QByteArray bytes = co_await std::move(request);
        APIClient::decode<SaveMetadataResponse>(bytes);
    } catch (const std::exception &e) {
        failure = messageOf(e);
    }
    if (!self)
        co_return;
    if (failure) {
        m_errorMessage = failure;
        m_isSaving = false;
        emit changed();
        co_return;
    }
    m_savedAt = m_deps.clock.now();
    QCoro::Task<void> reload = load(std::move(reloading));
    co_await std::move(reload);
    // Checked a second time because the reload waits too, and the model may have been closed
    // meanwhile.
    if (!self)
        co_return;
    m_message = QStringLiteral("Draft saved and re-analyzed.");
    m_isSaving = false;
    emit changed();
}

void MetadataOptimizerViewModel::scheduleAnalysis()
{
    if (!m_analysis)
        return;
    // A draft equal to the last analyzed one needs no request. apply() records the loaded draft as
    // analyzed, so a plain load does not trigger an analysis.
    const DraftText draft = m_draft;
    if (draft == m_lastAnalyzed)
        return;
    // Each new ticket outdates the one before: if edits take tickets 7 and 8 within the delay, run
    // 7 wakes, sees 8 and ends without a request.
    const quint64 ticket = ++m_analysisTicket;
    startTask(runAnalysis(ticket, draft, m_loadGeneration, m_country));
}

// Draft and market are taken by value, so the request and the later checks use what was current
// when the run was scheduled, not what has been typed since.
QCoro::Task<void> MetadataOptimizerViewModel::runAnalysis(quint64 ticket, DraftText draft, qint64 generation, std::optional<QString> market)
{
    QPointer<MetadataOptimizerViewModel> self(this);
    QCoro::Task<void> wait = m_deps.clock.sleep(std::chrono::milliseconds(analysisDelayMs));
    co_await std::move(wait);
    if (!self || ticket != m_analysisTicket)
        co_return;
    m_isAnalyzing = true;
    emit changed();

    QueryMap query;
    if (market)
        query.insert(QStringLiteral("country"), *market);
    query.insert(QStringLiteral("meta_title"), draft.title);
    query.insert(QStringLiteral("meta_subtitle"), draft.subtitle);
    if (isGooglePlay())
        query.insert(QStringLiteral("meta_description"), draft.description);
    else
        query.insert(QStringLiteral("meta_keywords"), draft.keywords);
    std::optional<AnalyzeResponse> response;
    try {
        QCoro::Task<QByteArray> request = m_deps.api.request(path("/optimize/analyze"), HTTPMethod::get, query);
        const QByteArray bytes = co_await std::move(request);
        response = APIClient::decode<AnalyzeResponse>(bytes);
    } catch (...) {
        // Analysis failures show nothing; the previous analysis stays.
    }
    if (!self)
        co_return;
    // The reply counts only if no newer edit was scheduled, no load began or finished, and the
    // market is the same. Otherwise it would describe a different draft or listing.
    if (response && ticket == m_analysisTicket && generation == m_loadGeneration && market == m_country) {
        m_analysis = response->analysis;
        m_targetCount = response->targetCount;
        m_lastAnalyzed = draft;
    }
    if (generation == m_loadGeneration)
        m_isAnalyzing = false;
    emit changed();
}

// Returns an empty hash when there is no key, app info or store id. Errors from reading are not
// caught here; resyncLiveListing() turns them into a message.
QCoro::Task<QHash<QString, ASCLiveMetadata>> MetadataOptimizerViewModel::fetchLiveListing()
{
    const std::optional<AdminKeyCredentials> credentials = m_deps.adminKey.credentials();
    if (!credentials || !m_appInfo || !m_appInfo->itunesId)
        co_return QHash<QString, ASCLiveMetadata>();
    QPointer<MetadataOptimizerViewModel> self(this);
    // The source and ids are copied before the wait so the uploads below can go ahead even if the
    // model has been closed by then.
    const std::shared_ptr<OptimizerLiveSource> live = m_deps.live;
    const qint64 appId = m_appId;
    const QString appStoreId = QString::number(*m_appInfo->itunesId);
    QCoro::Task<ASCListingRead> reading = live->readListing(*credentials, appStoreId, platform());
    const ASCListingRead read = co_await std::move(reading);
    const QHash<QString, ASCLiveMetadata> byStore = read.liveByStore();
    if (self) {
        m_liveByStore = byStore;
        emit changed();
    }
    // An incomplete read, where the keyword field could not be read, is shown but not uploaded,
    // and neither is an empty one.
    if (!read.keywordFieldUnread && !byStore.isEmpty())
        live->startLiveListingUpload(appId, byStore);
    // Deliberately not awaited: the listing is returned at once while the versions upload on their
    // own. That task catches upload failures itself.
    uploadVersionsThenRefresh(self, live, appId, appStoreId, *credentials);
    co_return byStore;
}

QCoro::Task<void> MetadataOptimizerViewModel::resyncLiveListing()
{
    if (!hasAdminKey())
        co_return;
    QPointer<MetadataOptimizerViewModel> self(this);
    m_isSyncingLive = true;
    m_liveSyncMessage.reset();
    // Set before the wait, so a failed attempt also counts as having fetched.
    m_didFetchLive = true;
    emit changed();
    std::optional<QString> outcome;
    try {
        QCoro::Task<QHash<QString, ASCLiveMetadata>> fetching = fetchLiveListing();
        const QHash<QString, ASCLiveMetadata> byStore = co_await std::move(fetching);
        if (byStore.isEmpty())
            outcome = QStringLiteral("App Store Connect returned no listing for this app.");
    } catch (const std::exception &e) {
        outcome = messageOf(e);
    } catch (...) {
        outcome = QStringLiteral("App Store Connect could not be read.");
    }
    if (!self)
        co_return;
    // Stays empty after a successful read, which also leaves the message cleared at the start of
    // the sync.
    m_liveSyncMessage = outcome;
    m_isSyncingLive = false;
    emit changed();
}

// Asks the same endpoint as load() but takes only the history from the reply, so the draft,
// snapshot and analysis survive while the user is typing.
QCoro::Task<void> MetadataOptimizerViewModel::refreshHistory()
{
    if (isGooglePlay())
        co_return;
    QPointer<MetadataOptimizerViewModel> self(this);
    const std::optional<QString> market = m_country;
    QueryMap query;
    if (market)
        query.insert(QStringLiteral("country"), *market);
    std::optional<MetadataOptimizeResponse> response;
    try {
        QCoro::Task<QByteArray> request = m_deps.api.request(path("/optimize"), HTTPMethod::get, query);
        const QByteArray bytes = co_await std::move(request);
        response = APIClient::decode<MetadataOptimizeResponse>(bytes);
    } catch (...) {
        co_return;
    }
    // The history belongs to one market, so a reply is dropped if another has been selected and
    // loaded in the meantime.
    if (!self || !response || m_country != market)
        co_return;
    m_history = response->history;
    emit changed();
}

void MetadataOptimizerViewModel::prefillFromLive()
{
    // Fields the live listing lacks keep their draft text. The result goes through setDraft() like
    // typing, so it stays unsaved until save() runs.
    DraftText d = m_draft;
    if (const auto play = playLiveListing()) {
        d.title = play->title.value_or(d.title);
        d.subtitle = play->subtitle.value_or(d.subtitle);
        d.description = play->description.value_or(d.description);
    } else if (const auto live = displayedLive()) {
        d.title = live->title.value_or(d.title);
        d.subtitle = live->subtitle.value_or(d.subtitle);
        d.keywords = live->keywords.value_or(d.keywords);
    }
    setDraft(std::move(d));
}

QList<PastKeywordTerm> MetadataOptimizerViewModel::usedBeforeMatches() const
{
    if (isGooglePlay() || !m_history)
        return {};
    return usedBeforeTerms(m_draft.keywords, m_history->pastTerms);
}

void MetadataOptimizerViewModel::cleanUpKeywords()
{
    if (!m_analysis)
        return;
    // Duplicates and ignored words come from the last analysis, while the three texts are the
    // current draft; without an analysis there is nothing to clean against.
    setKeywords(optimizer::cleanedKeywords(m_draft.keywords, m_draft.title, m_draft.subtitle, m_analysis->duplicates, m_analysis->ignored));
}

void MetadataOptimizerViewModel::appendKeyword(const QString &term)
{
    setKeywords(optimizer::appendedKeyword(m_draft.keywords, term));
}

#include "moc_MetadataOptimizerViewModel.cpp"
