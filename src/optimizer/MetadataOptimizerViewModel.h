#pragma once
// The state and server traffic of the optimizer screen of one tracked app: the draft of one
// market in four texts, the backend's analysis of it (re-asked 0.4 s after the last edit, on the
// injected clock), the markets, the backend's and App Store Connect's copies of the live listing,
// the keyword history, the unsaved-changes question on a market switch, and the save.
//
// Loads are numbered: only the newest load applies its answer or its error and ends isLoading, so
// a late answer for a market the user already left never replaces the market and edits shown now.
#include "optimizer/OptimizerModels.h"
#include "optimizer/OptimizerLiveSource.h"

#include <QHash>
#include <QObject>
#include <QDateTime>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class APIClient;
class AuthStore;
class AdminKeyStore;
class PollClock;

class MetadataOptimizerViewModel : public QObject {
    Q_OBJECT
public:
    struct DraftText {
        QString title;
        QString subtitle;
        QString keywords;
        QString description;
        bool operator==(const DraftText &) const = default;
    };

    // The body of the save; absent keys are left out of the JSON.
    struct SaveBody {
        std::optional<QString> country;
        QString metaTitle;
        QString metaSubtitle;
        std::optional<QString> metaKeywords;
        std::optional<QString> metaDescription;
        static auto jsonFields()
        {
            return std::make_tuple(json::field("country", &SaveBody::country), json::field("metaTitle", &SaveBody::metaTitle),
                                   json::field("metaSubtitle", &SaveBody::metaSubtitle),
                                   json::field("metaKeywords", &SaveBody::metaKeywords),
                                   json::field("metaDescription", &SaveBody::metaDescription));
        }
    };

    static constexpr int analysisDelayMs = 400;
    // The second localization the App Store of "us" and "jp" also indexes.
    static std::optional<QString> secondaryLocale(const QString &storefront);

    struct Deps {
        APIClient &api;
        AuthStore &auth;
        AdminKeyStore &adminKey;
        PollClock &clock;
        std::shared_ptr<OptimizerLiveSource> live;
    };
    MetadataOptimizerViewModel(qint64 appId, Deps deps, QObject *parent = nullptr);
    ~MetadataOptimizerViewModel() override;

    qint64 appId() const { return m_appId; }
    const QString &title() const { return m_draft.title; }
    const QString &subtitle() const { return m_draft.subtitle; }
    const QString &keywords() const { return m_draft.keywords; }
    const QString &description() const { return m_draft.description; }
    void setTitle(const QString &text);
    void setSubtitle(const QString &text);
    void setKeywords(const QString &text);
    void setDescription(const QString &text);
    const DraftText &draftText() const { return m_draft; }

    const std::optional<MetadataAnalysis> &analysis() const { return m_analysis; }
    const std::optional<OptimizeAppInfo> &appInfo() const { return m_appInfo; }
    qint64 targetCount() const { return m_targetCount; }
    const std::optional<QString> &country() const { return m_country; }
    const QList<OptimizeMarket> &markets() const { return m_markets; }
    const std::optional<QDateTime> &savedAt() const { return m_savedAt; }
    const std::optional<QString> &pendingMarket() const { return m_pendingMarket; }
    void clearPendingMarket();
    const std::optional<QHash<QString, ASCLiveMetadata>> &liveByStore() const { return m_liveByStore; }
    const std::optional<ServerLiveListing> &serverLive() const { return m_serverLive; }
    const std::optional<MacListing> &macListing() const { return m_macListing; }
    const std::optional<OptimizerHistory> &history() const { return m_history; }
    // The past keyword terms the draft's keyword field uses again (none for Google Play).
    QList<PastKeywordTerm> usedBeforeMatches() const;
    bool isLoading() const { return m_isLoading; }
    bool isSaving() const { return m_isSaving; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    bool isSyncingLive() const { return m_isSyncingLive; }
    const std::optional<QString> &liveSyncMessage() const { return m_liveSyncMessage; }
    const std::optional<QString> &message() const { return m_message; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool didFetchLive() const { return m_didFetchLive; }
    void setDidFetchLive(bool v) { m_didFetchLive = v; }
    bool hasAdminKey() const;

    StorePlatform platform() const;
    bool isGooglePlay() const;
    std::optional<QString> macListingNote() const;
    bool hasUnsavedChanges() const;

    // Live listing (App Store Connect reading, else the backend's copy).
    std::optional<ASCLiveMetadata> liveForMarket() const;
    std::optional<ASCLiveMetadata> displayedLive() const;
    bool showsServerLive() const;
    std::optional<bool> serverLiveIsStale() const;
    std::optional<ServerLiveListing> playLiveListing() const;

    // The over-budget fields of the draft as it stands (empty without an analysis).
    QList<OverBudgetField> overBudgetFields() const;
    // The body a save sends now.
    SaveBody saveBody() const;

    QCoro::Task<void> load(std::optional<QString> country);
    void selectMarket(const QString &code);
    void resolvePendingMarket(bool saveFirst);
    QCoro::Task<void> save(std::optional<QString> reloading);
    void scheduleAnalysis();

    // Reads the live listing with the Admin key; throws the reading's error.
    QCoro::Task<QHash<QString, ASCLiveMetadata>> fetchLiveListing();
    QCoro::Task<void> resyncLiveListing();
    QCoro::Task<void> refreshHistory();
    void prefillFromLive();

    void cleanUpKeywords();
    void appendKeyword(const QString &term);

    // Takes a load's answer: draft, snapshot, analysis, markets, live copy and the rest.
    void apply(const MetadataOptimizeResponse &r);

signals:
    void changed();       // any published state but the texts
    void draftChanged();  // one of the four texts

private:
    void setDraft(DraftText draft);
    void startTask(QCoro::Task<void> task);
    QCoro::Task<void> runAnalysis(quint64 ticket, DraftText draft, qint64 generation, std::optional<QString> market);
    QString path(const char *rest) const;

    const qint64 m_appId;
    Deps m_deps;

    DraftText m_draft;
    std::optional<MetadataAnalysis> m_analysis;
    std::optional<OptimizeAppInfo> m_appInfo;
    qint64 m_targetCount = 0;
    std::optional<QString> m_country;
    QList<OptimizeMarket> m_markets;
    std::optional<QDateTime> m_savedAt;
    std::optional<QString> m_pendingMarket;
    std::optional<QHash<QString, ASCLiveMetadata>> m_liveByStore;
    std::optional<ServerLiveListing> m_serverLive;
    std::optional<MacListing> m_macListing;
    std::optional<OptimizerHistory> m_history;
    bool m_isLoading = false;
    bool m_isSaving = false;
    bool m_isAnalyzing = false;
    bool m_isSyncingLive = false;
    std::optional<QString> m_liveSyncMessage;
    std::optional<QString> m_message;
    std::optional<QString> m_errorMessage;
    std::optional<MetadataDraft> m_savedSnapshot;
    bool m_didFetchLive = false;
    DraftText m_lastAnalyzed;
    qint64 m_loadGeneration = 0;
    quint64 m_analysisTicket = 0;  // moved on to cancel the pending analysis
    quint64 m_loadNumber = 0;      // the newest load; older ones drop their outcome
};
