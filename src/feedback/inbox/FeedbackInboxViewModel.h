#pragma once
// The state of the feedback inbox: the user's inboxes, the filtered conversation list with
// paging, the open conversation, the actions in progress with their errors and notices, the
// reply drafts, and the poll that keeps all of it current while the app is seen.
// One long-lived shared instance; sign-out resets it. Answers are applied only while the
// counters they started with still hold (per kind of load, per session, per conversation).
#include "feedback/inbox/FeedbackAttachments.h"
#include "feedback/inbox/FeedbackFilters.h"
#include "feedback/inbox/FeedbackInboxCache.h"
#include "feedback/inbox/FeedbackInboxService.h"
#include "feedback/inbox/FeedbackRecords.h"
#include "service/PollClock.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class APIError;
class AuthStore;
class FeedbackUnreadStore;

class FeedbackReplyDrafts : public QObject {
    Q_OBJECT
public:
    struct Draft {
        QString message;
        QList<FeedbackOutgoingFile> files;
        std::optional<QString> fileError;
        std::optional<QString> sendError;
        bool resolving = false;
        bool operator==(const Draft &) const = default;
        bool isEmpty() const { return message.isEmpty() && files.isEmpty() && !fileError && !sendError; }
    };

    using QObject::QObject;
    const QHash<qint64, Draft> &byThread() const { return m_byThread; }
    Draft draft(qint64 id) const { return m_byThread.value(id); }
    // Stores the draft, or removes the entry when it is empty.
    void store(qint64 id, const Draft &draft);
    void remove(qint64 id);
    void clear();
    // Reads the files (and encodes the pictures) off the main thread, then checks them against
    // the draft as it is then.
    QCoro::Task<void> addFiles(QList<QString> paths, QList<FeedbackOutgoingFile> images, qint64 id,
                               FeedbackAttachmentLimits limits, QList<QImage> pictures = {});

signals:
    void draftChanged(qint64 id);

private:
    QHash<qint64, Draft> m_byThread;
};

class FeedbackInboxViewModel : public QObject {
    Q_OBJECT
public:
    enum class ThreadAction { status, review, spam, delete_, reply };
    using DetailCall = std::function<QCoro::Task<FeedbackThreadDetail>(qint64)>;
    using RemovalCall = std::function<QCoro::Task<FeedbackRemovalResponse>(qint64)>;

    static constexpr int pageSize = 50;
    static constexpr int pollIntervalMs = 15000;
    static constexpr const char *gone = "This conversation no longer exists.";
    static constexpr const char *deleteFailed = "Couldn\u2019t delete the conversation. Try again.";
    static constexpr const char *spamFailed = "Couldn\u2019t mark the conversation as spam. Try again.";

    FeedbackInboxViewModel(FeedbackInboxService &service, FeedbackInboxCache &cache, FeedbackUnreadStore &unread,
                           AuthStore &auth, PollClock &clock = PollClock::system(), QObject *parent = nullptr);
    ~FeedbackInboxViewModel() override;

    static FeedbackInboxViewModel &shared();

    // ---- state ----
    const std::optional<QList<FeedbackInboxSummary>> &inboxes() const { return m_inboxes; }
    const QList<FeedbackThreadRow> &threads() const { return m_threads; }
    qint64 total() const { return m_total; }
    std::optional<qint64> nextOffset() const { return m_nextOffset; }
    const FeedbackAttachmentLimits &limits() const { return m_limits; }
    const FeedbackFilters &filters() const { return m_filters; }
    bool listLoaded() const { return m_listLoaded; }
    bool isLoadingList() const { return m_isLoadingList; }
    bool isLoadingMore() const { return m_isLoadingMore; }
    bool hasNewer() const { return m_hasNewer; }
    bool isOffline() const { return m_isOffline; }
    const std::optional<QString> &listError() const { return m_listError; }
    std::optional<qint64> selectedID() const { return m_selectedID; }
    const std::optional<FeedbackThreadDetail> &detail() const { return m_detail; }
    bool isLoadingDetail() const { return m_isLoadingDetail; }
    const std::optional<QString> &detailError() const { return m_detailError; }
    const QHash<qint64, ThreadAction> &busy() const { return m_busy; }
    const QHash<qint64, QString> &actionErrors() const { return m_actionErrors; }
    const std::optional<QString> &notice() const { return m_notice; }
    FeedbackReplyDrafts &drafts() { return m_drafts; }
    FeedbackInboxService &service() { return m_service; }
    FeedbackUnreadStore &unread() { return m_unread; }

    // The screens' own writes.
    void setListError(std::optional<QString> message);
    void setNotice(std::optional<QString> notice);

    // ---- loading ----
    QCoro::Task<void> load();
    QCoro::Task<void> refreshInboxes();
    QCoro::Task<void> reloadList();
    QCoro::Task<void> loadMore();
    void setFilters(const FeedbackFilters &filters);
    void select(std::optional<qint64> id);
    QCoro::Task<void> loadDetail(qint64 id, bool quiet);
    void removeInbox(qint64 inboxID);
    void reset();

    void applyFirstPage(const FeedbackThreadsResponse &page);
    void applyDetail(const FeedbackThreadDetail &detail);
    void dropThread(qint64 id);

    // ---- replies and actions ----
    std::optional<ThreadAction> busyAction(qint64 id) const;
    QCoro::Task<void> sendReply(qint64 id, bool resolve);
    QCoro::Task<void> performAction(ThreadAction action, DetailCall call);
    QCoro::Task<bool> performRemoval(ThreadAction action, RemovalCall call);
    void markChanged(qint64 id);
    static FeedbackReplyDrafts::Draft reconcileDraft(FeedbackReplyDrafts::Draft draft, const QString &sentMessage,
                                                     const QList<FeedbackOutgoingFile> &sentFiles);

    // ---- polling ----
    // Starts the poll loop (a running one is replaced); it ends with stopPolling or the model.
    void startPolling();
    void stopPolling();
    bool isPolling() const { return m_pollRunning; }
    QCoro::Task<void> pollList();
    // Whether the app counts as seen (active, or a window exposed). Tests set their own.
    void setSeenCheck(std::function<bool()> seen) { m_seen = std::move(seen); }
    static bool applicationSeen();
    // Counted poll passes of the running loop (tests and diagnostics).
    int pollTicks() const { return m_pollTicks; }

signals:
    void inboxesChanged();
    void threadsChanged();
    void filtersChanged();
    void listStateChanged();     // loading flags, hasNewer, offline, list error, limits
    void selectionChanged();     // selectedID, detail, detail loading and error
    void busyChanged();          // busy and actionErrors
    void noticeChanged();
    // After each of the signals above.
    void changed();

private:
    void handleError(const APIError &error, std::optional<QString> &message);
    void emitList();
    void emitSelection();
    void emitBusy();
    void setDetail(std::optional<FeedbackThreadDetail> detail);
    static QCoro::Task<void> runPoll(QPointer<FeedbackInboxViewModel> self, quint64 run);
    void startReload();
    void startDetailLoad(qint64 id);

    FeedbackInboxService &m_service;
    FeedbackInboxCache &m_cache;
    FeedbackUnreadStore &m_unread;
    AuthStore &m_auth;
    PollClock &m_clock;
    FeedbackReplyDrafts m_drafts;

    std::optional<QList<FeedbackInboxSummary>> m_inboxes;
    QList<FeedbackThreadRow> m_threads;
    qint64 m_total = 0;
    std::optional<qint64> m_nextOffset;
    FeedbackAttachmentLimits m_limits;
    FeedbackFilters m_filters;
    bool m_listLoaded = false;
    bool m_isLoadingList = false;
    bool m_isLoadingMore = false;
    bool m_hasNewer = false;
    bool m_isOffline = false;
    std::optional<QString> m_listError;
    std::optional<qint64> m_selectedID;
    std::optional<FeedbackThreadDetail> m_detail;
    bool m_isLoadingDetail = false;
    std::optional<QString> m_detailError;
    QHash<qint64, ThreadAction> m_busy;
    QHash<qint64, QString> m_actionErrors;
    std::optional<QString> m_notice;

    quint64 m_listGeneration = 0;
    quint64 m_detailGeneration = 0;
    quint64 m_inboxesGeneration = 0;
    quint64 m_session = 0;
    QHash<qint64, quint64> m_changes;

    quint64 m_pollRun = 0;
    bool m_pollRunning = false;
    int m_pollTicks = 0;
    std::function<bool()> m_seen;
};
