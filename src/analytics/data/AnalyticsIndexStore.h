#pragma once
// The analytics home: the user's apps that have analytics (with summaries), the tracked apps that
// could get analytics (paged), the search among those, and turning analytics on. One shared
// instance lives for the whole run and is reset at sign-out. The first page is kept as a saved
// copy under "analytics.index" so the home shows the last known index at once and offline.
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsModels.h"
#include "analytics/data/AnalyticsService.h"
#include "analytics/data/AnalyticsSession.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AnalyticsIndexStore : public QObject {
    Q_OBJECT
public:
    AnalyticsIndexStore(std::shared_ptr<AnalyticsService> service, std::optional<QString> cacheKey, AnalyticsSession session,
                        QObject *parent = nullptr);
    // Built on first use over the application's backend client, with "analytics.index"; joins
    // sign-out at ResetOrder::analyticsIndex.
    static AnalyticsIndexStore &shared();

    // ---- observable state (changed() after every change) ----
    const std::optional<AnalyticsIndexResponse> &index() const { return m_index; }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool isOffline() const { return m_isOffline; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &moreError() const { return m_moreError; }
    const std::optional<QList<AnalyticsAvailableApp>> &searchResults() const { return m_searchResults; }
    const QString &searchedTerm() const { return m_searchedTerm; }
    bool isSearching() const { return m_isSearching; }
    const std::optional<QString> &searchError() const { return m_searchError; }
    const QSet<qint64> &enabling() const { return m_enabling; }
    const QHash<qint64, QString> &enableErrors() const { return m_enableErrors; }
    // "Could not update: <error> These numbers may be out of date." while an index is shown
    // over a failed refresh.
    std::optional<QString> staleMessage() const;

    // The server's current day and when it was learnt (from the first app's summary).
    const std::optional<AnalyticsServerDay> &serverDay() const { return m_serverDay; }
    AnalyticsService &service() const { return *m_service; }

    // ---- operations ----
    QCoro::Task<void> load();
    QCoro::Task<void> loadMore();
    QCoro::Task<void> search(QString term);
    // The inbox id of the app's analytics, or nothing when nothing was turned on.
    QCoro::Task<std::optional<qint64>> enable(AnalyticsAvailableApp app);
    std::optional<AnalyticsAppHeader> header(qint64 inboxId) const;
    std::optional<AnalyticsAvailableApp> availableApp(qint64 inboxId) const;
    void updateHeader(const AnalyticsAppHeader &header);
    // Forgets a failed first load's message (the home's retry, so its placeholder shows again).
    void clearErrorMessage();
    void reset();

    // Trimmed and cut to 100 user-perceived characters.
    static QString searchTermText(const QString &term);

signals:
    void changed();

private:
    void readSavedCopy();
    void noteResponse(const AnalyticsIndexResponse &response, const std::optional<QDateTime> &receivedAt);
    void rememberEntries(const QList<AnalyticsAvailableApp> &entries);
    QCoro::Task<void> handleLoadFailure(std::exception_ptr error);
    static QString indexErrorMessage(const std::exception_ptr &error);

    std::shared_ptr<AnalyticsService> m_service;
    std::optional<QString> m_cacheKey;
    AnalyticsSession m_session;

    std::optional<AnalyticsIndexResponse> m_index;
    bool m_isLoading = false;
    bool m_isLoadingMore = false;
    bool m_isOffline = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_moreError;
    std::optional<QList<AnalyticsAvailableApp>> m_searchResults;
    QString m_searchedTerm;
    bool m_isSearching = false;
    std::optional<QString> m_searchError;
    QSet<qint64> m_enabling;
    QHash<qint64, QString> m_enableErrors;

    qint64 m_loadGeneration = 0;
    qint64 m_searchGeneration = 0;
    qint64 m_sessionCount = 0;  // raised by reset only
    std::optional<AnalyticsServerDay> m_serverDay;
    QHash<qint64, AnalyticsAvailableApp> m_seenEntries;
};
