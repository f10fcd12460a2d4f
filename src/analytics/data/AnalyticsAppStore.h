#pragma once
// What the analytics pages of one app share: the page, the app's header and whether analytics is
// on, the period and filters, the filter options, the saved funnel views, the server's day, the
// offline state and one generation counter per kind of request. One store per opened app, owned
// by the app's analytics frame; every tab, strip, report loader and write of the app uses it.
#include "analytics/data/AnalyticsFailure.h"
#include "analytics/data/AnalyticsFilters.h"
#include "analytics/data/AnalyticsFormat.h"
#include "analytics/data/AnalyticsIndexStore.h"
#include "analytics/data/AnalyticsLinks.h"
#include "analytics/data/AnalyticsModels.h"
#include "analytics/data/AnalyticsService.h"
#include "analytics/data/AnalyticsSession.h"
#include "analytics/data/AnalyticsToasts.h"
#include "app/AnalyticsPage.h"
#include "platform/OptionalCopies.h"
#include "service/PollClock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The name of a family of requests; each store keeps one generation counter per kind.
struct AnalyticsRequestKind {
    QString rawValue;
    AnalyticsRequestKind(QString raw) : rawValue(std::move(raw)) {}        // NOLINT: made from text on purpose
    AnalyticsRequestKind(const char *raw) : rawValue(QString::fromUtf8(raw)) {}  // NOLINT
    bool operator==(const AnalyticsRequestKind &) const = default;
};
inline size_t qHash(const AnalyticsRequestKind &k, size_t seed = 0) noexcept { return qHash(k.rawValue, seed); }

// Inbox id, page and query of the report a tab shows; tabs load again when it changes.
struct AnalyticsRequestKey {
    qint64 inboxID = 0;
    AnalyticsPage page;
    QMap<QString, QString> query;
    bool operator==(const AnalyticsRequestKey &) const = default;
};
size_t qHash(const AnalyticsRequestKey &k, size_t seed = 0) noexcept;

class AnalyticsAvailability {
public:
    enum class Kind { off, unknown, on };
    static AnalyticsAvailability off(bool keptData) { return AnalyticsAvailability(Kind::off, keptData); }
    static AnalyticsAvailability unknown() { return AnalyticsAvailability(Kind::unknown, false); }
    static AnalyticsAvailability on() { return AnalyticsAvailability(Kind::on, false); }
    Kind kind() const { return m_kind; }
    bool keptData() const { return m_keptData; }
    bool operator==(const AnalyticsAvailability &) const = default;

private:
    AnalyticsAvailability(Kind kind, bool keptData) : m_kind(kind), m_keptData(keptData) {}
    Kind m_kind;
    bool m_keptData;
};

struct AnalyticsScrollAnchor {
    qint64 installId = 0;  // install(id): the install row to show again
    bool operator==(const AnalyticsScrollAnchor &) const = default;
};

// The result of a write: apply `value`, show `failed`, or ignore `stale` (a newer write of the
// same key started, or the task was abandoned while failing).
// Its optional value and failure are moved in, where GCC 12 sees reads of uninitialised ones.
QM_OPTIONAL_COPIES_BEGIN
template <class T>
class AnalyticsFetch {
public:
    enum class Kind { value, failed, stale };
    static AnalyticsFetch of(T v) { return AnalyticsFetch(Kind::value, std::move(v), std::nullopt); }
    static AnalyticsFetch failed(AnalyticsFailure f) { return AnalyticsFetch(Kind::failed, std::nullopt, std::move(f)); }
    static AnalyticsFetch stale() { return AnalyticsFetch(Kind::stale, std::nullopt, std::nullopt); }
    Kind kind() const { return m_kind; }
    const std::optional<T> &value() const { return m_value; }
    const std::optional<AnalyticsFailure> &failure() const { return m_failure; }

private:
    AnalyticsFetch(Kind k, std::optional<T> v, std::optional<AnalyticsFailure> f) : m_kind(k), m_value(std::move(v)), m_failure(std::move(f)) {}
    Kind m_kind;
    std::optional<T> m_value;
    std::optional<AnalyticsFailure> m_failure;
};
QM_OPTIONAL_COPIES_END

class AnalyticsAppStore : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds headerRefreshDelay{600};
        std::chrono::milliseconds headerRefreshInterval{15000};
    };
    struct OptionsRequest {
        QMap<QString, QString> query;
        int defaultDays = 30;
        bool operator==(const OptionsRequest &) const = default;
    };

    AnalyticsAppStore(qint64 inboxID, std::optional<AnalyticsPage> page, std::shared_ptr<AnalyticsService> service, AnalyticsIndexStore &index,
                      AnalyticsToasts &toasts, PollClock &clock, AnalyticsSession session, Options options, QObject *parent = nullptr);
    // The store of the route: the live service over the application's client, the shared index
    // and toasts, the system clock, 0.6 s and 15 s.
    static std::unique_ptr<AnalyticsAppStore> forRoute(qint64 inboxID, std::optional<AnalyticsPage> page);
    ~AnalyticsAppStore() override;

    // ---- observable state (changed() after every change) ----
    qint64 inboxID() const { return m_inboxID; }
    const AnalyticsPage &page() const { return m_page; }
    const std::optional<AnalyticsPage> &previousPage() const { return m_previousPage; }
    const std::optional<AnalyticsAppHeader> &app() const { return m_app; }
    const AnalyticsAvailability &availability() const { return m_availability; }
    const AnalyticsFilterState &filters() const { return m_filters; }
    const QSet<AnalyticsFilterKey> &hiddenFilters() const { return m_hiddenFilters; }
    const std::optional<AnalyticsOptionsResponse> &options() const { return m_options; }
    bool isLoadingOptions() const { return m_isLoadingOptions; }
    bool optionsFailed() const { return m_optionsFailed; }
    const QList<AnalyticsSavedView> &funnelViews() const { return m_funnelViews; }
    bool isLoadingHeader() const { return m_isLoadingHeader; }
    const std::optional<QString> &headerError() const { return m_headerError; }
    bool isOffline() const { return m_isOffline; }
    const QString &today() const { return m_today; }

    // ---- set by the pages ----
    std::optional<RetentionEvents> linkedRetention;
    std::optional<AnalyticsLinkedTrend> linkedTrend;
    QHash<AnalyticsPage, AnalyticsScrollAnchor> scrollAnchors;
    void setHiddenFilters(QSet<AnalyticsFilterKey> keys);

    AnalyticsService &service() const { return *m_service; }
    AnalyticsIndexStore &index() const { return m_index; }
    AnalyticsToasts &toasts() const { return m_toasts; }
    PollClock &clock() const { return m_clock; }
    const QHash<AnalyticsRequestKind, qint64> &generations() const { return m_generations; }
    bool wroteSinceHeader() const { return m_wroteSinceHeader; }
    std::optional<bool> serverIsCurrent() const { return m_serverIsCurrent; }
    bool headerMissing() const { return m_headerMissing; }
    std::optional<bool> holdsData() const { return m_holdsData; }

    // ---- rules ----
    qint64 nextGeneration(const AnalyticsRequestKind &kind);
    bool isCurrent(const AnalyticsRequestKind &kind, qint64 generation) const { return m_generations.value(kind) == generation; }
    void updateToday(const QDateTime &date);
    int pageDefaultDays() const { return m_page.defaultDays(); }
    AnalyticsDateRange dateRange() const;
    QMap<QString, QString> filterQuery() const;
    // The filter query (when `filtered`) with `extra` applied: a value sets its key, nothing
    // removes it.
    QMap<QString, QString> reportQuery(const QMap<QString, std::optional<QString>> &extra, bool filtered) const;
    AnalyticsRequestKey requestKey() const;
    void open(const AnalyticsPage &page);
    void setFilters(AnalyticsFilterState filters);
    void applyHiddenFilters();
    void replaceEventsPage(const AnalyticsPage &page);
    std::optional<AnalyticsScrollAnchor> takeScrollAnchor(const AnalyticsPage &page);
    void updateLastReceived(const std::optional<QString> &lastReceivedAt);
    bool showsNoEventsYet() const;
    void markOnline();
    // Whether analytics is on for the app, as a page that learned it first (the setup page) says.
    void setAvailability(AnalyticsAvailability a);
    void handleFailure(const AnalyticsFailure &failure, const std::exception_ptr &error);
    // Opens a saved view: its page, its linked events, then its filters.
    void openView(const AnalyticsViewLink &link);

    // The installs list model of the users page, made on first use by the factory the users
    // page registers (nothing until one is registered).
    QObject *users();
    static std::function<QObject *(AnalyticsAppStore &)> &usersFactory();

    // ---- loads ----
    QCoro::Task<void> refresh();
    QCoro::Task<void> refreshHeader();
    QCoro::Task<std::optional<AnalyticsFailure>> loadFunnelViews();
    QCoro::Task<void> loadOptions();
    // Tells an alert that is really gone from an older server that lacks the alert route.
    QCoro::Task<std::optional<AnalyticsFailure>> confirmAlertMissing(AnalyticsFailure failure, qint64 alertID);
    bool optionsReadThisVisit() const { return m_optionsReadThisVisit; }
    // Waits for a running options load; loads them when this visit has not asked yet.
    QCoro::Task<void> ensureOptions();

    // ---- writes ----
    // Runs `operation` under the write key; only the newest write of a key counts.
    QM_OPTIONAL_COPIES_BEGIN
    template <class T>
    QCoro::Task<AnalyticsFetch<T>> write(AnalyticsRequestKind kind, std::function<QCoro::Task<T>()> operation)
    {
        QPointer<AnalyticsAppStore> self(this);
        const qint64 generation = nextGeneration(kind);
        std::optional<T> answer;
        std::exception_ptr error;
        try {
            QCoro::Task<T> running = operation();
            answer = co_await std::move(running);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return AnalyticsFetch<T>::stale();
        if (answer) {
            m_wroteSinceHeader = true;
            co_return isCurrent(kind, generation) ? AnalyticsFetch<T>::of(std::move(*answer)) : AnalyticsFetch<T>::stale();
        }
        if (!isCurrent(kind, generation) || isAbandoned(error))
            co_return AnalyticsFetch<T>::stale();
        const AnalyticsFailure failure = writeFailure(error);
        handleFailure(failure, error);
        co_return AnalyticsFetch<T>::failed(failure);
    }
    QM_OPTIONAL_COPIES_END

    // Test hooks.
    int headerRefreshesScheduled() const { return m_headerRefreshToken; }

signals:
    void changed();

private:
    void scheduleHeaderRefresh();
    QCoro::Task<void> delayedHeaderRefresh(int token);
    bool headerDue() const;
    struct OptionsRun;
    QCoro::Task<void> runOptionsLoad(std::shared_ptr<OptionsRun> run, qint64 generation, OptionsRequest request);
    static QCoro::Task<void> waitFor(std::shared_ptr<OptionsRun> run);
    AnalyticsFailure writeFailure(const std::exception_ptr &error) const;
    static bool isPagelessKind(const AnalyticsPage &page);
    void setApp(std::optional<AnalyticsAppHeader> app);
    bool coversDefault(const AnalyticsPeriodChoice &period, int defaultDays) const;

    qint64 m_inboxID;
    AnalyticsPage m_page;
    std::optional<AnalyticsPage> m_previousPage;
    std::optional<AnalyticsAppHeader> m_app;
    AnalyticsAvailability m_availability = AnalyticsAvailability::unknown();
    AnalyticsFilterState m_filters;
    QSet<AnalyticsFilterKey> m_hiddenFilters;
    std::optional<AnalyticsOptionsResponse> m_options;
    bool m_isLoadingOptions = false;
    bool m_optionsFailed = false;
    QList<AnalyticsSavedView> m_funnelViews;
    bool m_isLoadingHeader = false;
    std::optional<QString> m_headerError;
    bool m_isOffline = false;
    QString m_today;

    std::shared_ptr<AnalyticsService> m_service;
    AnalyticsIndexStore &m_index;
    AnalyticsToasts &m_toasts;
    PollClock &m_clock;
    AnalyticsSession m_session;
    Options m_timing;
    QHash<AnalyticsRequestKind, qint64> m_generations;
    std::optional<AnalyticsServerDay> m_optionsDay;
    int m_headerRefreshToken = 0;
    std::shared_ptr<OptionsRun> m_optionsRun;
    std::optional<OptionsRequest> m_optionsRequest;
    bool m_optionsReadThisVisit = false;
    std::optional<qint64> m_headerReadAt;  // on the clock's monotonic milliseconds
    bool m_wroteSinceHeader = false;
    bool m_headerMissing = false;
    std::optional<bool> m_serverIsCurrent;
    std::optional<bool> m_holdsData;
    QPointer<QObject> m_users;
};
