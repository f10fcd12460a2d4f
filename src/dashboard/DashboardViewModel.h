#pragma once
// What the dashboard shows: the parts of the last GET "dashboard" answer, whether a load runs,
// whether the data is the saved copy because the service can't be reached, and the text of the
// last failed load. The saved copy "dashboard" is read before asking while no apps are held, and
// always when the service is offline; every successful answer is saved. One long-lived shared
// instance; sign-out resets it, and answers of loads started before a reset are dropped.
#include "dashboard/DashboardModels.h"

#include <QElapsedTimer>
#include <QObject>
#include <QCoro/QCoroTask>

#include <optional>

class APIClient;
class AuthStore;

class DashboardViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char *cacheKey = "dashboard";

    DashboardViewModel(APIClient &api, AuthStore &auth, QObject *parent = nullptr);
    ~DashboardViewModel() override;

    static DashboardViewModel &shared();
    // The shared model when it has been made, else none (the sync pass must not make it).
    static DashboardViewModel *sharedIfMade();

    const QList<DashboardApp> &apps() const { return m_apps; }
    const QList<Storefront> &storefronts() const { return m_storefronts; }
    const QString &defaultCountry() const { return m_defaultCountry; }
    qint64 keywordListsCount() const { return m_keywordListsCount; }
    const std::optional<PortfolioSummary> &portfolio() const { return m_portfolio; }
    bool ascConnected() const { return m_ascConnected; }
    bool isLoading() const { return m_isLoading; }
    APIClient &api() const { return m_api; }
    // Whether a load is on its way or the server's answer arrived within the last `ms`
    // milliseconds of this session.
    bool isLoadingOrAnsweredWithin(qint64 ms) const { return m_isLoading || (m_answered.isValid() && !m_answered.hasExpired(ms)); }
    // Whether an answer (the service's or the saved copy) was applied since the last reset.
    bool hasAnswer() const { return m_hasAnswer; }
    bool isOffline() const { return m_isOffline; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    // Sum of keywordsCount.
    qint64 totalKeywords() const { return totalKeywords(m_apps); }
    // Sum of inTop10 over apps that were checked (or whose check is unknown); none when there
    // are apps and none of them was ever checked.
    std::optional<qint64> keywordsInTop10() const { return keywordsInTop10(m_apps); }
    static qint64 totalKeywords(const QList<DashboardApp> &apps);
    static std::optional<qint64> keywordsInTop10(const QList<DashboardApp> &apps);

    QCoro::Task<void> load();
    // Shows the saved copy, read and decoded off the main thread, unless a reset came meanwhile
    // or (with `onlyWhenEmpty`) apps are shown by then.
    QCoro::Task<void> loadCached(bool onlyWhenEmpty = false);
    void apply(const DashboardResponse &response);
    void reset();

signals:
    void changed();

private:
    APIClient &m_api;
    AuthStore &m_auth;

    QList<DashboardApp> m_apps;
    QList<Storefront> m_storefronts;
    QString m_defaultCountry = QStringLiteral("us");
    qint64 m_keywordListsCount = 0;
    std::optional<PortfolioSummary> m_portfolio;
    bool m_ascConnected = false;
    bool m_isLoading = false;
    QElapsedTimer m_answered;
    bool m_hasAnswer = false;
    bool m_isOffline = false;
    std::optional<QString> m_errorMessage;
    // Moved on by reset: loads started before it apply nothing.
    quint64 m_session = 0;
};
