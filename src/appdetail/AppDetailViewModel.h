#pragma once
// Everything the page of one tracked app shows and does: the page payload as the backend last
// sent it (with a saved copy "app_detail_<id>" in the response cache), the local series read
// from the history store beside it, the flags of running operations, and the page's error and
// status lines. One per page; `load` runs each time the page is shown.
//
// While the backend is still computing (new keywords, keyword gaps, an owned app's keyword
// import) the page payload is asked for again every 4 s, at most 45 times per start, on an
// injected PollClock. Tasks started here are not cancelled when the page closes: they hold the
// view model through a QPointer and end at their next check.
#include "appdetail/AppDetailServices.h"
#include "apps/AppDetailModels.h"
#include "service/APIClient.h"
#include "service/PollClock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AuthStore;

class AppDetailViewModel : public QObject {
    Q_OBJECT
public:
    // Request bodies and answers of the page's operations.
    struct KeywordsBody {
        QString keywords;
        QString country;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("keywords", &KeywordsBody::keywords), json::field("country", &KeywordsBody::country));
        }
    };
    struct IdsBody {
        QList<qint64> ids;
        static auto jsonFields() { return std::make_tuple(json::field("ids", &IdsBody::ids)); }
    };
    struct CountryBody {
        QString country;
        static auto jsonFields() { return std::make_tuple(json::field("country", &CountryBody::country)); }
    };
    struct SyncBody {
        QHash<QString, QStringList> seedKeywordsByCountry;
        static auto jsonFields() { return std::make_tuple(json::field("seedKeywordsByCountry", &SyncBody::seedKeywordsByCountry)); }
    };
    struct AddedResponse {
        std::optional<QString> message;
        static auto jsonFields() { return std::make_tuple(json::field("message", &AddedResponse::message)); }
    };
    struct CompetitorEnvelope {
        std::optional<QString> message;
        static auto jsonFields() { return std::make_tuple(json::field("message", &CompetitorEnvelope::message)); }
    };

    static constexpr int pollPauseMs = 4000;
    static constexpr int maxPolls = 45;
    static constexpr int minPollsBeforeIdleStop = 2;

    AppDetailViewModel(qint64 appId, APIClient &api, AuthStore &auth, PollClock &clock = PollClock::system(),
                       std::shared_ptr<AppDetailHistory> history = AppDetailHistory::shared(),
                       std::shared_ptr<AscKeywordSync> asc = AscKeywordSync::shared(), QObject *parent = nullptr);
    ~AppDetailViewModel() override;

    // ---- state ------------------------------------------------------------------------------
    qint64 appId() const { return m_appId; }
    // What the page's other stores (the ranking keywords tab) talk to.
    APIClient &api() const { return m_api; }
    AuthStore &auth() const { return m_auth; }
    PollClock &clock() const { return m_clock; }
    const std::optional<AppDetail> &detail() const { return m_detail; }
    // Replaces the payload, then re-reads the local history and prefetches the page's icons.
    void setDetail(std::optional<AppDetail> detail);
    bool isLoading() const { return m_isLoading; }
    bool isOffline() const { return m_isOffline; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    void setStatusMessage(std::optional<QString> message);  // the header's 4-second clear
    const QString &newKeywords() const { return m_newKeywords; }
    void setNewKeywords(const QString &text);
    bool isMutating() const { return m_isMutating; }
    std::optional<PerformanceDevice> device() const { return m_device; }
    bool isSwitchingDevice() const { return m_isSwitchingDevice; }
    bool isTrackingMacListing() const { return m_isTrackingMacListing; }
    const QHash<qint64, QList<int>> &rankHistory() const { return m_rankHistory; }
    const QList<AppStoreDay> &localMetricSeries() const { return m_localMetricSeries; }
    const QList<RatingPoint> &localRatingSeries() const { return m_localRatingSeries; }
    quint64 statusToken() const { return m_statusToken; }
    bool isSyncingKeywords() const { return m_isSyncingKeywords; }
    bool importExhausted() const { return m_importExhausted; }
    bool isPolling() const { return m_pollRunning; }
    bool hasAdminKey() const { return m_asc->hasAdminKey(); }

    // ---- derived ----------------------------------------------------------------------------
    // The "device" query item: none without a filter.
    QueryMap deviceQuery() const;
    // Keywords, gaps or an owned app's keyword import still pending on the server.
    bool hasPendingWork() const;
    // An owned app without keywords whose import polling has not run out.
    bool isAwaitingKeywordImport() const;
    // The device the shown payload was computed for ("mac", "mobile"; anything else all).
    static PerformanceDevice payloadDevice(const std::optional<AppDetail> &detail);
    // The icon addresses a payload prefetches, in order (duplicates kept): at most four
    // ranking apps per keyword, competitors, metadata changes, the app itself.
    static QStringList iconAddresses(const AppDetail &detail);
    // Rank positions per keyword: the local ones when there are at least two, else the
    // positions of the keyword's own history (unranked points left out).
    static QHash<qint64, QList<int>> mergedRankHistory(const QList<TrackedKeywordRow> &keywords,
                                                      const QHash<qint64, QList<int>> &local);
    // The saved copy of the page, or nothing.
    std::optional<AppDetail> readSavedCopy() const;

    // ---- loading ------------------------------------------------------------------------------
    QCoro::Task<void> load();
    QCoro::Task<void> reloadQuietly();
    QCoro::Task<void> selectDevice(PerformanceDevice device);
    void showStatus(std::optional<QString> message);
    void startPolling();

    // ---- changes ------------------------------------------------------------------------------
    QCoro::Task<void> addKeywords(std::optional<QString> country = std::nullopt, std::optional<QStringList> terms = std::nullopt);
    QCoro::Task<void> removeKeyword(qint64 id);
    QCoro::Task<void> removeKeywords(QSet<qint64> ids);
    QCoro::Task<void> refresh();
    QCoro::Task<bool> stopTracking();
    QCoro::Task<void> changeCountry(QString code);
    QCoro::Task<void> addCompetitor(StorePlatform platform, QString storeId);
    QCoro::Task<void> removeCompetitor(qint64 id);
    QCoro::Task<QList<CompetitorApp>> searchCompetitors(QString query);
    QCoro::Task<std::optional<qint64>> trackMacListing(StoreAppRef ref);
    QCoro::Task<void> syncKeywordsFromASC();

    // The body of a competitor addition by store.
    static StoreAppBody competitorBody(StorePlatform platform, const QString &storeId);

signals:
    // Any field changed.
    void changed();
    // `detail` was assigned.
    void detailChanged();
    // `rankHistory` or the local series were replaced.
    void localHistoryChanged();
    void statusTokenChanged();

private:
    QCoro::Task<void> deleteAndReload(QString path, std::optional<QByteArray> body = std::nullopt);
    enum class AfterAccept { nothing, clearNewKeywords };
    QCoro::Task<void> postAndReload(QString path, QByteArray body, bool AppDetailViewModel::*busy,
                                   AfterAccept after = AfterAccept::nothing);
    struct Outcome {
        QByteArray bytes;
        std::optional<APIError> error;
        std::optional<QString> otherError;
        bool ok() const { return !error && !otherError; }
        QString errorText() const;
        // The answer as T when the request succeeded; an answer that does not decode becomes the
        // outcome's error.
        template <class T>
        std::optional<T> decoded();
        // Succeeded with an empty or a JSON answer; anything else becomes the outcome's error.
        bool acceptedEmptyOrJson();
    };
    // Sends a request and catches its failure; touches no member after the request.
    static QCoro::Task<Outcome> send(APIClient *api, QString path, HTTPMethod method, QueryMap query,
                                     std::optional<QByteArray> body);
    void reportError(const QString &text);
    void reloadLocalHistory();
    void prefetchIcons();
    void startHistorySave(const AppDetail &answer);
    static QCoro::Task<void> readHistory(QPointer<AppDetailViewModel> model, std::shared_ptr<AppDetailHistory> history,
                                         qint64 appId, QList<TrackedKeywordRow> keywords, quint64 generation);
    static QCoro::Task<void> saveHistory(QPointer<AppDetailViewModel> model, std::shared_ptr<AppDetailHistory> history,
                                         AppDetail answer);
    static QCoro::Task<void> pollLoop(QPointer<AppDetailViewModel> model, PollClock *clock, quint64 generation);
    QString path() const;
    void setFlag(bool &flag, bool value);

    qint64 m_appId;
    APIClient &m_api;
    AuthStore &m_auth;
    PollClock &m_clock;
    std::shared_ptr<AppDetailHistory> m_history;
    std::shared_ptr<AscKeywordSync> m_asc;

    std::optional<AppDetail> m_detail;
    bool m_isLoading = false;
    bool m_isOffline = false;
    bool m_isRefreshing = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_statusMessage;
    QString m_newKeywords;
    bool m_isMutating = false;
    std::optional<PerformanceDevice> m_device;
    bool m_isSwitchingDevice = false;
    bool m_isTrackingMacListing = false;
    QHash<qint64, QList<int>> m_rankHistory;
    QList<AppStoreDay> m_localMetricSeries;
    QList<RatingPoint> m_localRatingSeries;
    quint64 m_statusToken = 0;
    bool m_isSyncingKeywords = false;
    bool m_importExhausted = false;

    quint64 m_historyGeneration = 0;
    quint64 m_pollGeneration = 0;
    bool m_pollRunning = false;
};
