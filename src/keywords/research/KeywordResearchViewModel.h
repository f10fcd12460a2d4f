#pragma once
// The state of keyword research: storefronts, the selected country and store, the working terms
// and every result received (kept by platform, country and term), suggestions, recent searches and
// the status shown by the screen. One long-lived shared instance; sign-out resets it.
//
// Terms the backend is still computing are asked for again every 5 s, estimated values every 30 s,
// in batches of 50, for at most an hour after the loops last started. The loops sleep on an
// injected PollClock.
#include "keywords/research/KeywordModels.h"
#include "service/PollClock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <optional>

class APIClient;
class AuthStore;

class KeywordResearchViewModel : public QObject {
    Q_OBJECT
public:
    // The research as saved in the response cache under "keywords_results".
    struct CachedResearch {
        QStringList terms;
        QList<KeywordResult> results;
        QString country;
        std::optional<StorePlatform> platform;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("terms", &CachedResearch::terms), json::field("results", &CachedResearch::results),
                                   json::field("country", &CachedResearch::country),
                                   json::field("platform", &CachedResearch::platform));
        }
    };
    // The request body of POST "keywords/resolve".
    struct ResolveBody {
        QStringList terms;
        QString country;
        StorePlatform platform = StorePlatform::ios;
        bool log = false;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("terms", &ResolveBody::terms), json::field("country", &ResolveBody::country),
                                   json::field("platform", &ResolveBody::platform), json::field("log", &ResolveBody::log));
        }
    };
    // The request body of POST "keyword-lists".
    struct SaveListBody {
        QString name;
        QString terms;
        QString country;
        StorePlatform platform = StorePlatform::ios;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("name", &SaveListBody::name), json::field("terms", &SaveListBody::terms),
                                   json::field("country", &SaveListBody::country),
                                   json::field("platform", &SaveListBody::platform));
        }
    };
    // The answer of POST "keyword-lists"; decoded only to confirm success.
    struct ListEnvelope {
        QJsonObject list;
        static auto jsonFields() { return std::make_tuple(json::field("list", &ListEnvelope::list)); }
    };

    static constexpr const char *contextCacheKey = "keywords_context";
    static constexpr const char *resultsCacheKey = "keywords_results";
    static constexpr const char *platformSettingKey = "keywordResearch.platform";
    static constexpr int resolveChunkSize = 100;
    static constexpr int loopBatchSize = 50;
    static constexpr int pollPauseMs = 5000;
    static constexpr int upgradePauseMs = 30000;
    static constexpr int loopDeadlineSeconds = 3600;

    KeywordResearchViewModel(APIClient &api, AuthStore &auth, PollClock &clock = PollClock::system(),
                             QObject *parent = nullptr);
    ~KeywordResearchViewModel() override;

    // The one instance of the application (shared client, session store and system clock).
    static KeywordResearchViewModel &shared();

    // ---- state ----------------------------------------------------------------------------
    const QList<Storefront> &storefronts() const { return m_storefronts; }
    const QString &country() const { return m_country; }
    void setCountry(const QString &country);
    StorePlatform platform() const { return m_platform; }
    void setPlatform(StorePlatform platform);  // also writes the "keywordResearch.platform" setting
    const QList<RecentSearch> &recentSearches() const { return m_recentSearches; }
    qint64 maxTermsPerAdd() const { return m_maxTermsPerAdd; }
    const QString &input() const { return m_input; }
    void setInput(const QString &input);
    const QStringList &workingTerms() const { return m_workingTerms; }
    const QHash<QString, KeywordResult> &resultsByKey() const { return m_resultsByKey; }
    const QStringList &suggestions() const { return m_suggestions; }
    bool isResolving() const { return m_isResolving; }
    bool isOffline() const { return m_isOffline; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &saveMessage() const { return m_saveMessage; }
    bool pollExhausted() const { return m_pollExhausted; }
    bool pollRequestInFlight() const { return m_pollRequestInFlight; }
    const QString &handledCountry() const { return m_handledCountry; }
    StorePlatform handledPlatform() const { return m_handledPlatform; }
    bool isPollLoopRunning() const { return m_pollRunning; }
    bool isUpgradeLoopRunning() const { return m_upgradeRunning; }

    // The saved platform setting: "android" and "mac" map to themselves, anything else to ios.
    static StorePlatform savedPlatform();
    // Lower-cased, trimmed of white space and line breaks.
    static QString normalizedTerm(const QString &term);
    // "<platform>|<country lower-cased>|<normalized term>".
    static QString resultKey(StorePlatform platform, const QString &country, const QString &term);
    // Typed text split at commas and line breaks, pieces trimmed of spaces and tabs, empties dropped.
    static QStringList splitInput(const QString &text);
    // `existing` followed by the terms of `added` that are not yet present (first spelling kept).
    static QStringList mergeTerms(const QStringList &existing, const QStringList &added);

    // For each working term in order, its result under the current selection (pending ones skipped).
    QList<KeywordResult> results() const;
    std::optional<KeywordResult> result(const QString &term) const;
    const KeywordResult *resultPtr(const QString &term) const;
    QStringList pendingTerms() const;
    QStringList upgradableTerms() const;

    // ---- operations -----------------------------------------------------------------------
    void reset();
    QCoro::Task<void> loadContext();
    QCoro::Task<void> submitInput(QStringList previousTerms = {}, std::optional<QString> suggestionSeed = std::nullopt);
    QCoro::Task<void> resolve(QStringList terms, bool log);
    void applySelection(const QString &country, StorePlatform platform);
    void saveResearchCache();
    // Stores results under their keys (their own platform and country, else the given ones),
    // replacing entries with equal keys.
    void storeResults(const QList<KeywordResult> &results, const QString &country, StorePlatform platform);

    void startLoops();
    void cancelLoops();
    void resumeLoopsIfNeeded();
    void checkPendingAgain();
    QCoro::Task<void> refreshBatch(QStringList terms);

    void research(const QString &term, const QString &country, std::optional<StorePlatform> platform);
    void openRecentSearch(const RecentSearch &search);
    void handleSelectionChange();
    QCoro::Task<void> loadSuggestions(QString term);
    void removeTerm(const QString &term);
    void clearTerms();
    QCoro::Task<void> saveAsList(QString name);

    // Tests: wait for the follow-up tasks started by hand-overs, selection changes and retries.
    int runningTasks() const { return m_runningTasks; }

signals:
    // Any published field changed.
    void changed();
    // The working terms or the stored results changed (the table re-reads them).
    void resultsChanged();
    // The country or the platform changed (the screen runs handleSelectionChange).
    void countryChanged();
    void platformChanged();
    // The input text was set by the model (the screen's field shows it).
    void inputChanged();

private:
    enum class LoopKind { poll, upgrade };
    static QCoro::Task<void> runLoop(QPointer<KeywordResearchViewModel> model, LoopKind kind, quint64 generation);
    QCoro::Task<void> runFollowUp(QStringList previousTerms, std::optional<QString> seed);
    QCoro::Task<void> runSelectionFollowUp();
    QCoro::Task<void> runCheckAgain();
    void restoreCachedResearch(const std::optional<CachedResearch> &cached);
    void restoreCachedResults(const std::optional<CachedResearch> &cached);
    void prefetchCompetitorIcons(const QList<KeywordResult> &results);
    void setErrorFrom(const std::exception &error);
    bool isWorkingTerm(const QString &term) const;
    static bool isUpgradable(const KeywordResult &result);

    APIClient &m_api;
    AuthStore &m_auth;
    PollClock &m_clock;

    QList<Storefront> m_storefronts;
    QString m_country = QStringLiteral("us");
    StorePlatform m_platform;
    QList<RecentSearch> m_recentSearches;
    qint64 m_maxTermsPerAdd = 50;
    QString m_input;
    QStringList m_workingTerms;
    QHash<QString, KeywordResult> m_resultsByKey;
    QStringList m_suggestions;
    bool m_isResolving = false;
    bool m_isOffline = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_saveMessage;
    bool m_pollRequestInFlight = false;
    QString m_handledCountry = QStringLiteral("us");
    StorePlatform m_handledPlatform;
    bool m_pollExhausted = false;

    // Loops are cancelled by moving their generation on; a loop whose generation is stale ends.
    quint64 m_pollGeneration = 0;
    quint64 m_upgradeGeneration = 0;
    bool m_pollRunning = false;
    bool m_upgradeRunning = false;
    // Answers of requests started before a reset (sign-out) are dropped.
    quint64 m_sessionGeneration = 0;
    // Only the newest suggestions request may publish its answer.
    quint64 m_suggestionsGeneration = 0;
    int m_runningTasks = 0;
};
