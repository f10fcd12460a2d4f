/*
 * Gathers each app's report requests, localizations, versions and territories from Apple, posts
 * them to the backend app by app and sums the answers. run starts a flight or joins the one under
 * way, perform records its outcome and wakes the waiters, and importAll does the work while moving
 * the phase. The flight is shared by pointer, so its result outlives the moment the importer drops
 * it. A QPointer tells a resumed coroutine whether the importer still exists. A completed import
 * with apps ends by starting the background listing version upload, which a shared flag can
 * cancel.
 */
#include "appstoreconnect/OwnedAppsImporter.h"

#include "appstoreconnect/ASCSetup.h"
#include "appstoreconnect/AdminKeyStore.h"
#include "appstoreconnect/AdminOwnedApps.h"
#include "service/APIClient.h"
#include "service/PollClock.h"
#include "ui/Formatting.h"

#include <QPointer>

#include <QCoro/QCoroSignal>

namespace {

// Returns a reference to the pointer itself, so that setSharedForTesting can assign through it.
// Null means that shared() falls back to the real importer.
OwnedAppsImporter *&sharedImporterSlot()
{
    static OwnedAppsImporter *slot = nullptr;
    return slot;
}

// The run was stopped by a failure whose text is already known.
struct Stop {
    // Becomes the failed phase's message unchanged. Stop does not derive from std::exception, so
    // importAll needs a separate catch for it.
    QString message;
};

} // namespace

QString SyncSummary::longText() const
{
    return QStringLiteral("Imported %1, %2, %3.")
        .arg(countedNoun(imported, QStringLiteral("app")), countedNoun(analyticsRequests, QStringLiteral("analytics request")),
             countedNoun(keywordsSeeded, QStringLiteral("keyword")));
}

QString SyncSummary::shortText() const
{
    return QStringLiteral("Imported %1, seeded %2.").arg(countedNoun(imported, QStringLiteral("app")), countedNoun(keywordsSeeded, QStringLiteral("keyword")));
}

const QStringList &OwnedAppsImporter::accessTypes()
{
    // The order here is also the order of the report requests in every payload.
    static const QStringList types{QStringLiteral("ONGOING"), QStringLiteral("ONE_TIME_SNAPSHOT")};
    return types;
}

OwnedAppsImporter::OwnedAppsImporter(APIClient &api, AdminKeyStore &keys, PollClock &clock, QObject *parent)
    : QObject(parent), m_api(api), m_keys(keys), m_clock(clock)
{
}

OwnedAppsImporter::~OwnedAppsImporter()
{
    // The upload coroutine holds its own reference to the flag, so it can still read it after the
    // importer is gone and ends at its next check.
    if (m_keywordHistory)
        *m_keywordHistory = true;
}

OwnedAppsImporter &OwnedAppsImporter::shared()
{
    if (OwnedAppsImporter *slot = sharedImporterSlot())
        return *slot;
    // Allocated once and not deleted, so the destructor does not run during static teardown.
    static OwnedAppsImporter *instance = new OwnedAppsImporter(APIClient::shared(), AdminKeyStore::shared(), PollClock::system());
    return *instance;
}

void OwnedAppsImporter::setSharedForTesting(OwnedAppsImporter *importer)
{
    // The caller keeps ownership and must pass null before destroying the importer, otherwise
    // shared() would return a dangling reference.
    sharedImporterSlot() = importer;
}

std::optional<qint64> OwnedAppsImporter::parseAppId(const QString &id)
{
    QStringView digits(id);
    if (digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        digits = digits.mid(1);
    // A sign alone, such as "+", leaves nothing here and is refused.
    if (digits.isEmpty())
        return std::nullopt;
    // toLongLong ignores surrounding whitespace, so " 123" would pass without this check.
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    // Converts the whole id, sign included. A value beyond 64 bits, such as 9223372036854775808,
    // clears ok and yields nothing.
    const qint64 value = id.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void OwnedAppsImporter::setPhase(Phase phase)
{
    // All fields are compared: moving from processing 0 of 3 to 1 of 3 notifies, while setting the
    // same phase twice does not.
    if (phase == m_phase)
        return;
    m_phase = std::move(phase);
    emit phaseChanged();
}

QCoro::Task<bool> OwnedAppsImporter::run(QString country)
{
    // The local pointer keeps the flight readable after perform has cleared m_running. A caller
    // that joins gets the result of the first caller's country; its own country is not used.
    std::shared_ptr<Run> flight = m_running;
    if (!flight) {
        flight = std::make_shared<Run>();
        // Must be stored before perform is called. The coroutine starts at once and, without
        // credentials, finishes within the call and clears m_running itself; storing afterwards
        // would leave a finished flight in place for later runs.
        m_running = flight;
        perform(flight, std::move(country));
    }
    // A flight that ended inside the call above has already emitted its signal, so waiting for it
    // now would never resume.
    if (!flight->done) {
        // The awaitable is a named local: this compiler can destroy a temporary of a co_await
        // expression twice.
        auto finished = qCoro(&flight->signal, &FlightSignal::finished);
        co_await finished;
    }
    co_return flight->result;
}

QCoro::Task<void> OwnedAppsImporter::perform(std::shared_ptr<Run> flight, QString country)
{
    QPointer<OwnedAppsImporter> self(this);
    QCoro::Task<bool> importing = importAll(std::move(country));
    const bool result = co_await std::move(importing);
    // The result and done are set before the signal goes out, because waiters read them as soon as
    // they resume.
    flight->result = result;
    flight->done = true;
    // Cleared before the signal, so a waiter that calls run again on resuming starts a new import
    // instead of joining the finished one.
    if (self && m_running == flight)
        m_running.reset();
    emit flight->signal.finished();
}

// Holds client by reference across the suspension, so the caller must keep it alive until the task
// ends. A failure is not handled here: it reaches importAll's outer handlers and ends the whole
// import.
QCoro::Task<QString> OwnedAppsImporter::createReportRequest(ASCClient &client, QString accessType, QString adamId)
{
    QNetworkRequest request = client.getRequest(client.url(QStringLiteral("/v1/analyticsReportRequests")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body = CreateAnalyticsReportRequestBody{accessType, adamId}.encoded();
    auto sending = client.send<ASCSingle<AnalyticsRequestAttrs>>(request, "POST", body);
    const auto answer = co_await std::move(sending);
    co_return answer.data.id;
}

QCoro::Task<bool> OwnedAppsImporter::importAll(QString country)
{
    QPointer<OwnedAppsImporter> self(this);
    const std::optional<AdminKeyCredentials> credentials = m_keys.credentials();
    if (!credentials) {
        setPhase(Phase::failed(QStringLiteral("Connect your Admin key first.")));
        co_return false;
    }
    setPhase(Phase::listing());
    // Taken while the importer is known to exist, so later requests need not go through the
    // member.
    APIClient &api = m_api;
    ASCClient client(*credentials);
    try {
        QCoro::Task<QByteArray> integrationsRequest = api.request(QStringLiteral("settings/integrations"));
        const QByteArray integrationsBody = co_await std::move(integrationsRequest);
        if (!self)
            co_return false;
        // Checked before anything is asked of Apple, so without a connected read-only key no
        // report request is created.
        if (!APIClient::decode<IntegrationsResponse>(integrationsBody).connection)
            throw Stop{QStringLiteral("Connect a read-only key first, then sync owned apps.")};

        auto listing = client.listApps();
        const QList<ASCApp> apps = co_await std::move(listing);
        if (!self)
            co_return false;
        QStringList ids;
        for (const ASCApp &app : apps)
            ids.append(app.id);
        AdminOwnedApps::shared().remember(*credentials, ids);
        // An account without apps counts as a successful run: it leaves a summary with a message
        // and returns true, but starts no listing version upload.
        if (apps.isEmpty()) {
            m_lastSummary = SyncSummary{0, 0, 0, QStringLiteral("No owned apps found in your account.")};
            emit lastSummaryChanged();
            setPhase(Phase::finished());
            co_return true;
        }

        SyncSummary totals;
        const int total = int(apps.size());
        for (int i = 0; i < total; ++i) {
            const ASCApp &app = apps[i];
            // i is the number of apps already handled: with three apps the loop shows 0, 1 and 2
            // of 3, and 3 of 3 follows after it.
            setPhase(Phase::processing(i, total));
            const std::optional<qint64> itunesId = parseAppId(app.id);
            // The app is left out of the sync but still counts in the progress, and its id stays
            // in the list given to the listing version upload.
            if (!itunesId)
                continue;

            QHash<QString, QString> existing;
            try {
                auto request = client.analyticsReportRequests(app.id);
                existing = co_await std::move(request);
            } catch (...) {
                // A failed lookup is treated as no existing requests, so the loop below tries to
                // create one for each access type.
                existing.clear();
            }
            QList<ReportRequestPayload> requests;
            for (const QString &type : accessTypes()) {
                QString id = existing.value(type);
                // Only missing types are created. If the lookup found just ONGOING, that id is
                // reused and only ONE_TIME_SNAPSHOT is requested.
                if (id.isEmpty()) {
                    auto creating = createReportRequest(client, type, app.id);
                    id = co_await std::move(creating);
                }
                requests.append({type, id});
            }

            auto infoRequest = client.infoLocalizations(app.id);
            const QList<ASCLocalization> info = co_await std::move(infoRequest);
            auto iosRequest = client.versionId(app.id, ASCVersionPlatform::ios);
            const VersionLookup ios = co_await std::move(iosRequest);
            auto macRequest = client.versionId(app.id, ASCVersionPlatform::macOS);
            const VersionLookup macOS = co_await std::move(macRequest);
            const QList<ASCOwnedListing> listings = ASCOwnedListing::fromLatestVersions(ios, macOS);

            // Filled in step with listings: reads[k] belongs to listings[k], and the payload loop
            // depends on that.
            QList<ASCListingRead> reads;
            for (const ASCOwnedListing &listing : listings) {
                auto request = client.versionLocalizations(listing.versionId);
                const std::optional<QList<ASCLocalization>> localizations = co_await std::move(request);
                // A missing answer is stored as an empty list marked unread, which tells it apart
                // from a version that has no localizations.
                reads.append(ASCListingRead{info, localizations.value_or(QList<ASCLocalization>()), !localizations || listing.keywordFieldUnread});
            }

            std::optional<QStringList> territories;
            try {
                auto request = client.territories(app.id);
                territories = co_await std::move(request);
            } catch (...) {
                // Left unset rather than empty, so the payload does not claim that the app is
                // available nowhere.
                territories.reset();
            }
            if (!self)
                co_return false;

            // One request per app with one entry per listing, so an app with an iOS and a macOS
            // listing sends two entries under the same itunesId. The request's country is the one
            // the run was started for; each entry's country comes from the app's primary locale.
            SyncOwnedRequest body{country, {}};
            for (qsizetype k = 0; k < listings.size(); ++k) {
                const ASCListingRead &read = reads[k];
                OwnedAppPayload payload;
                payload.itunesId = *itunesId;
                payload.platform = listings[k].store;
                payload.name = app.name;
                payload.country = ASCListingRead::storeCode(app.primaryLocale);
                payload.seedKeywordsByCountry = read.seedKeywordsByCountry();
                // With the keyword field unread, the live texts would be incomplete, so the map
                // stays empty. The seed keywords are sent either way.
                if (!read.keywordFieldUnread) {
                    const QHash<QString, ASCLiveMetadata> live = read.liveByStore();
                    for (auto it = live.constBegin(); it != live.constEnd(); ++it)
                        payload.liveByCountry.insert(it.key(), LiveListingUploader::Entry::from(it.value()));
                }
                payload.availableTerritories = territories;
                payload.reportRequests = requests;
                body.apps.append(payload);
            }
            QCoro::Task<QByteArray> posting = api.post(QStringLiteral("apps/sync-owned"), body);
            const QByteArray answer = co_await std::move(posting);
            if (!self)
                co_return false;
            const SyncSummary part = APIClient::decode<SyncSummary>(answer);
            // Only the counts are summed; a message in a single answer is dropped. Answers of 1
            // app with 40 keywords and 2 apps with 10 keywords give 3 apps and 50 keywords.
            totals.imported += part.imported;
            totals.analyticsRequests += part.analyticsRequests;
            totals.keywordsSeeded += part.keywordsSeeded;
        }
        setPhase(Phase::processing(total, total));
        // Set before the finished phase, so whoever reacts to that phase already reads the new
        // totals.
        m_lastSummary = totals;
        emit lastSummaryChanged();
        setPhase(Phase::finished());
        startKeywordHistory(ids, *credentials);
        co_return true;
    } catch (const Stop &stop) {
        if (self)
            setPhase(Phase::failed(stop.message));
    } catch (const std::exception &e) {
        // Apps posted before the failure stay posted, while lastSummary keeps the value of the
        // previous run.
        if (self)
            setPhase(Phase::failed(ASCSetup::errorMessage(e)));
    }
    co_return false;
}

void OwnedAppsImporter::startKeywordHistory(QStringList adamIds, AdminKeyCredentials credentials)
{
    // The earlier upload is told to stop through its own flag. The new one needs a fresh flag,
    // since setting the old one back to false could let the earlier upload carry on.
    if (m_keywordHistory)
        *m_keywordHistory = true;
    m_keywordHistory = makeCancelFlag();
    // The task is not awaited: the upload goes on by itself, and neither the phase nor run's
    // result depends on it.
    ListingVersionsUploader::uploadAll(m_api, m_clock, std::move(adamIds), std::move(credentials), m_keywordHistory);
}

#include "moc_OwnedAppsImporter.cpp"
