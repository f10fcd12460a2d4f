#pragma once
// The state of the Reverse lookup screen: the storefronts of its country picker, the app search of
// one store, the selected app whose ranking keywords its ranking store shows, and tracking that app.
// One instance lives for the whole run (shared()), so the search, the selection and the ranking
// survive leaving the section; sign-out resets it (resetForSignOut()).
#include "reverselookup/ReverseRankingStore.h"
#include "service/AccountRecords.h"
#include "ui/CompetitorApp.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

class APIClient;
class AuthStore;
class PollClock;

// The store reference of a search result, with a fallback store for a result that names none.
std::optional<StoreAppRef> storeAppRef(const CompetitorApp &app, StorePlatform fallback);

class ReverseLookupViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char *contextCacheKey = "keywords_context";

    explicit ReverseLookupViewModel(APIClient *api = nullptr, AuthStore *auth = nullptr, PollClock *clock = nullptr,
                                    QObject *parent = nullptr);
    ~ReverseLookupViewModel() override;

    static ReverseLookupViewModel &shared();
    // Tests and sign-out: drops the shared instance (the next shared() makes a fresh one).
    static void resetShared();

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const QList<CompetitorApp> &searchResults() const { return m_searchResults; }
    bool hasSearched() const { return m_hasSearched; }
    bool isSearching() const { return m_searchesRunning > 0; }
    const QList<Storefront> &storefronts() const { return m_storefronts; }
    StorePlatform platform() const { return m_platform; }
    void setPlatform(StorePlatform platform);
    bool isOffline() const { return m_isOffline; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    void setStatusMessage(std::optional<QString> message);
    const std::optional<StoreAppRef> &selectedApp() const { return m_selectedApp; }
    std::optional<qint64> trackedAppId() const { return m_trackedAppId; }
    bool isTracking() const { return m_isTracking; }
    ReverseRankingStore &store() { return *m_store; }
    APIClient *api() const { return m_api; }

    QCoro::Task<void> loadContext();
    QCoro::Task<void> search(QString country);
    void select(const CompetitorApp &app, const QString &country);
    void lookup(const StoreAppRef &app, const QString &country, std::optional<ReverseLookupApp> seed);
    void countryChanged(const QString &country);
    void clearSelection();
    QCoro::Task<void> track(QString country);

signals:
    void changed();

private:
    void showError(const std::exception &error);

    APIClient *m_api;
    AuthStore *m_auth;
    QString m_query;
    QList<CompetitorApp> m_searchResults;
    bool m_hasSearched = false;
    int m_searchesRunning = 0;
    QList<Storefront> m_storefronts;
    StorePlatform m_platform = StorePlatform::ios;
    bool m_isOffline = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_statusMessage;
    std::optional<StoreAppRef> m_selectedApp;
    std::optional<qint64> m_trackedAppId;
    bool m_isTracking = false;
    quint64 m_selectionGeneration = 0;  // a new app or storefront; a late tracking answer is dropped
    ReverseRankingStore *m_store;
};
