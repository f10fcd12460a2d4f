#pragma once
// The import of every app of the App Store Connect account into the backend: list the apps with
// the Admin key, make sure Apple prepares each app's analytics reports, read its live listing,
// seeds and territories, post it to apps/sync-owned, sum the answers, then upload all listing
// versions in the background. One shared importer; its phase and summary drive Settings, the
// Apps banner and the onboarding sync step. Only one run goes at a time: a run started while
// another is under way waits for it and returns its result.
#include "appstoreconnect/ASCClient.h"
#include "appstoreconnect/FlightSignal.h"
#include "appstoreconnect/Uploaders.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class APIClient;
class AdminKeyStore;
class PollClock;

// The backend's answer to one sync request, and the total of a run.
struct SyncSummary {
    qint64 imported = 0;
    qint64 analyticsRequests = 0;
    qint64 keywordsSeeded = 0;
    std::optional<QString> message;
    bool operator==(const SyncSummary &) const = default;
    // "Imported 3 apps, 1 analytics request, 1,204 keywords."
    QString longText() const;
    // "Imported 3 apps, seeded 1,204 keywords."
    QString shortText() const;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("imported", &SyncSummary::imported), json::field("analyticsRequests", &SyncSummary::analyticsRequests),
                               json::field("keywordsSeeded", &SyncSummary::keywordsSeeded), json::field("message", &SyncSummary::message));
    }
};

class OwnedAppsImporter : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum class Kind { idle, listing, processing, posting, done, failed };
        Kind kind = Kind::idle;
        int done = 0;     // processing
        int total = 0;    // processing
        QString message;  // failed
        bool operator==(const Phase &) const = default;
        static Phase idle() { return {}; }
        static Phase listing() { return {Kind::listing, 0, 0, {}}; }
        static Phase processing(int done, int total) { return {Kind::processing, done, total, {}}; }
        static Phase posting() { return {Kind::posting, 0, 0, {}}; }
        static Phase finished() { return {Kind::done, 0, 0, {}}; }
        static Phase failed(QString message) { return {Kind::failed, 0, 0, std::move(message)}; }
        // listing, processing or posting
        bool isBusy() const { return kind == Kind::listing || kind == Kind::processing || kind == Kind::posting; }
    };

    struct ReportRequestPayload {
        QString accessType;
        QString appleRequestId;
        bool operator==(const ReportRequestPayload &) const = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("accessType", &ReportRequestPayload::accessType),
                                   json::field("appleRequestId", &ReportRequestPayload::appleRequestId));
        }
    };

    struct OwnedAppPayload {
        qint64 itunesId = 0;
        StorePlatform platform = StorePlatform::ios;
        std::optional<QString> name;
        std::optional<QString> country;
        QHash<QString, QStringList> seedKeywordsByCountry;
        QHash<QString, LiveListingUploader::Entry> liveByCountry;
        std::optional<QStringList> availableTerritories;
        QList<ReportRequestPayload> reportRequests;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("itunesId", &OwnedAppPayload::itunesId), json::field("platform", &OwnedAppPayload::platform),
                                   json::field("name", &OwnedAppPayload::name), json::field("country", &OwnedAppPayload::country),
                                   json::field("seedKeywordsByCountry", &OwnedAppPayload::seedKeywordsByCountry),
                                   json::field("liveByCountry", &OwnedAppPayload::liveByCountry),
                                   json::field("availableTerritories", &OwnedAppPayload::availableTerritories),
                                   json::field("reportRequests", &OwnedAppPayload::reportRequests));
        }
    };

    struct SyncOwnedRequest {
        QString country;
        QList<OwnedAppPayload> apps;
        static auto jsonFields() { return std::make_tuple(json::field("country", &SyncOwnedRequest::country), json::field("apps", &SyncOwnedRequest::apps)); }
    };

    // "ONGOING", "ONE_TIME_SNAPSHOT"
    static const QStringList &accessTypes();

    OwnedAppsImporter(APIClient &api, AdminKeyStore &keys, PollClock &clock, QObject *parent = nullptr);
    ~OwnedAppsImporter() override;

    static OwnedAppsImporter &shared();
    static void setSharedForTesting(OwnedAppsImporter *importer);

    const Phase &phase() const { return m_phase; }
    const std::optional<SyncSummary> &lastSummary() const { return m_lastSummary; }

    // Imports every owned app for the store country; true when the run finished. Never throws.
    QCoro::Task<bool> run(QString country);

    // An app id read as a decimal 64-bit integer (optional sign, digits only); nothing otherwise.
    static std::optional<qint64> parseAppId(const QString &id);

signals:
    void phaseChanged();
    void lastSummaryChanged();

private:
    struct Run {
        bool done = false;
        bool result = false;
        FlightSignal signal;
    };
    QCoro::Task<void> perform(std::shared_ptr<Run> run, QString country);
    QCoro::Task<bool> importAll(QString country);
    QCoro::Task<QString> createReportRequest(ASCClient &client, QString accessType, QString adamId);
    void setPhase(Phase phase);
    void startKeywordHistory(QStringList adamIds, AdminKeyCredentials credentials);

    APIClient &m_api;
    AdminKeyStore &m_keys;
    PollClock &m_clock;
    Phase m_phase;
    std::optional<SyncSummary> m_lastSummary;
    std::shared_ptr<Run> m_running;
    CancelFlag m_keywordHistory;
};
