#pragma once
// The ranking keywords of one app in one storefront while a screen shows them: loads them for a
// request, keeps the looked-up app and its status, drops answers for a request that is no longer
// current, polls every 7 s (at most 10 times) while the backend is still deepening its coverage of
// the app, asks the backend to deepen on demand, and reports offline and failure states.
#include "reverselookup/ReverseLookupModels.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>
#include <variant>

class APIClient;
class AuthStore;
class PollClock;

// What a ranking store loads: any store app in a storefront, or a tracked app's ranking keywords.
struct ReverseRankingRequest {
    struct Lookup {
        StoreAppRef app;
        QString country;
        bool operator==(const Lookup &) const = default;
    };
    struct App {
        qint64 id = 0;
        std::optional<StoreAppRef> app;
        std::optional<QString> country;
        bool operator==(const App &) const = default;
    };
    std::variant<Lookup, App> value;

    static ReverseRankingRequest lookup(StoreAppRef app, QString country) { return {Lookup{std::move(app), std::move(country)}}; }
    static ReverseRankingRequest trackedApp(qint64 id, std::optional<StoreAppRef> app, std::optional<QString> country)
    {
        return {App{id, std::move(app), std::move(country)}};
    }
    // The store app the request is about: the looked-up app, or the tracked app's store reference.
    std::optional<StoreAppRef> storeApp() const;
    bool operator==(const ReverseRankingRequest &) const = default;
};

class ReverseRankingStore : public QObject {
    Q_OBJECT
public:
    // The body of POST "reverse-lookup/deepen".
    struct DeepenBody {
        std::optional<qint64> itunesId;
        std::optional<StorePlatform> platform;
        std::optional<QString> storeId;
        QString country;
        bool operator==(const DeepenBody &) const = default;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("itunesId", &DeepenBody::itunesId), json::field("platform", &DeepenBody::platform),
                                   json::field("storeId", &DeepenBody::storeId), json::field("country", &DeepenBody::country));
        }
        static DeepenBody forApp(const StoreAppRef &app, const QString &country);
    };

    static constexpr int pollIntervalMs = 7000;
    static constexpr int maxPollPasses = 10;

    // Defaults: the shared backend client, session store and system clock.
    explicit ReverseRankingStore(APIClient *api = nullptr, AuthStore *auth = nullptr, PollClock *clock = nullptr,
                                 QObject *parent = nullptr);
    ~ReverseRankingStore() override;
    // The clock the store's polls sleep on; the table's timed confirmations use it too.
    PollClock &clock() const { return *m_clock; }

    const std::optional<ReverseRanking> &ranking() const { return m_ranking; }
    const std::optional<ReverseLookupApp> &selectedApp() const { return m_selectedApp; }
    const std::optional<ReverseLookupAppStatus> &selectedAppStatus() const { return m_selectedAppStatus; }
    const std::optional<ReverseRankingRequest> &request() const { return m_request; }
    bool isLoading() const { return m_isLoading; }
    bool isDeepening() const { return m_isDeepening; }
    bool isOffline() const { return m_isOffline; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool isPolling() const { return m_pollRunning; }
    int pollPasses() const { return m_pollPasses; }

    // Makes the request current and loads it (skipped when it is current and loaded or loading, unless forced).
    QCoro::Task<void> show(ReverseRankingRequest request, bool force = false, std::optional<ReverseLookupApp> seed = std::nullopt);
    // One fetch and, while the request is still current, its application. Throws APIError.
    QCoro::Task<void> load(ReverseRankingRequest request);
    QCoro::Task<void> deepen();
    void clear();

signals:
    void changed();

private:
    void cancelPoll();
    void scheduleDeepenPoll();
    QCoro::Task<void> pollDeepen(ReverseRankingRequest kept, quint64 token);
    bool needsPoll() const;

    APIClient *m_api;
    AuthStore *m_auth;
    PollClock *m_clock;
    std::optional<ReverseRanking> m_ranking;
    std::optional<ReverseLookupApp> m_selectedApp;
    std::optional<ReverseLookupAppStatus> m_selectedAppStatus;
    std::optional<ReverseRankingRequest> m_request;
    bool m_isLoading = false;
    bool m_isDeepening = false;
    bool m_isOffline = false;
    std::optional<QString> m_errorMessage;
    std::optional<ReverseLookupApp> m_seed;
    quint64 m_pollToken = 0;  // bumped to cancel the running poll
    bool m_pollRunning = false;
    int m_pollPasses = 0;
};
