#pragma once
// The model of a custom funnel page: the draft being edited, the windows and event props offered
// for it, a live preview computed by the server (debounced after edits), and saving, pinning and
// deleting the funnel as a saved view. One editor per page, made with the app's store.
//
// Two guards keep late answers out: the store's generation of each request or write kind, and
// the editor's own generation, bumped by every effective edit and every refresh.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/funnels/AnalyticsCustomFunnel.h"
#include "analytics/funnels/FunnelDraft.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class CustomFunnelEditor : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDebounce{450};

    class Preview {
    public:
        enum class Kind { invalid, ok, failed, incomplete, loading };
        static Preview invalid(QString message) { return Preview(Kind::invalid, std::move(message), std::nullopt); }
        static Preview ok(AnalyticsCustomFunnelReport report) { return Preview(Kind::ok, {}, std::move(report)); }
        static Preview failed(QString message) { return Preview(Kind::failed, std::move(message), std::nullopt); }
        static Preview incomplete() { return Preview(Kind::incomplete, {}, std::nullopt); }
        static Preview loading() { return Preview(Kind::loading, {}, std::nullopt); }
        Kind kind() const { return m_kind; }
        const QString &message() const { return m_message; }                         // invalid, failed
        const std::optional<AnalyticsCustomFunnelReport> &report() const { return m_report; }  // ok
        bool operator==(const Preview &) const = default;

    private:
        Preview(Kind k, QString m, std::optional<AnalyticsCustomFunnelReport> r) : m_kind(k), m_message(std::move(m)), m_report(std::move(r)) {}
        Kind m_kind;
        QString m_message;
        std::optional<AnalyticsCustomFunnelReport> m_report;
    };

    // The windows offered until the server's arrive.
    static QList<AnalyticsFunnelWindow> defaultWindows();

    CustomFunnelEditor(AnalyticsAppStore &store, std::optional<qint64> viewID, std::chrono::milliseconds debounce = kDebounce,
                       QObject *parent = nullptr);
    ~CustomFunnelEditor() override;

    // ---- observable state (changed() after every change) ----
    std::optional<qint64> viewID() const { return m_viewID; }
    const std::optional<AnalyticsSavedView> &view() const { return m_view; }
    const FunnelDraft &draft() const { return m_draft; }
    const QString &name() const { return m_name; }
    const QList<AnalyticsFunnelWindow> &windows() const { return m_windows; }
    const QMap<QString, QList<AnalyticsEventProp>> &props() const { return m_props; }
    const Preview &preview() const { return m_preview; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isSaving() const { return m_isSaving; }
    bool isPinning() const { return m_isPinning; }
    bool isDeleting() const { return m_isDeleting; }
    const std::optional<QString> &writeError() const { return m_writeError; }
    bool isMissing() const { return m_isMissing; }
    const QSet<QString> &failedPropEvents() const { return m_failedPropEvents; }
    bool started() const { return m_started; }
    qint64 generation() const { return m_generation; }
    AnalyticsAppStore &store() const { return m_store; }

    // The page's name field (the page keeps it to 80 characters).
    void setName(const QString &name);

    // ---- loads ----
    // First time: finds the saved view (loading the saved funnels when needed) and applies its
    // filters; then refreshes with fresh options. Called again whenever the page's key changes.
    QCoro::Task<void> load();
    QCoro::Task<void> refresh(bool reloadingOptions);
    QCoro::Task<void> loadOptions(qint64 generation);
    // The page's retry: a load until the first one got going, else a refresh with options.
    QCoro::Task<void> retry();
    // The step row's retry of props that failed to load.
    QCoro::Task<void> retryProps() { return loadOptions(m_generation); }

    // ---- edits (each schedules a debounced preview when it changes the draft) ----
    void addStep();
    void removeStep(int index);
    void moveStepUp(int index);
    void moveStepDown(int index);
    void setEvent(const QString &event, int index);
    void setProp(const QString &prop, int index);
    void clearProp(int index);
    void setValue(const QString &value, int index);
    void setWindow(const AnalyticsFunnelWindow &window);

    // ---- derived ----
    // Nothing while the event's props have not loaded; an empty list for an empty event or an
    // event loaded without props.
    std::optional<QList<AnalyticsEventProp>> propsForEvent(const QString &event) const;
    bool isAwaitingView() const { return m_viewID && !m_view; }
    bool canSave() const;
    QString displayName() const;  // the trimmed name, or "New funnel"
    bool hasPendingPreview() const { return m_pendingToken != 0; }

    // ---- writes ----
    QCoro::Task<std::optional<AnalyticsSavedView>> save();
    QCoro::Task<void> togglePin();
    // True when the view is gone; false when nothing was deleted (also when the server answers
    // that it deleted nothing).
    QCoro::Task<bool> deleteView();

    static QString writeErrorText(const AnalyticsFailure &failure);

signals:
    void changed();

private:
    void update(const std::function<void(FunnelDraft &)> &change);
    void schedulePreview(bool needsOptions);
    void cancelPending() { m_pendingToken = 0; }
    QCoro::Task<void> runPending(quint64 token, bool needsOptions);
    void setPreview(Preview p);
    void adoptView(const AnalyticsSavedView &view);
    std::optional<qint64> periodDaysToSave() const;

    AnalyticsAppStore &m_store;
    std::optional<qint64> m_viewID;
    std::chrono::milliseconds m_debounce;
    std::optional<AnalyticsSavedView> m_view;
    FunnelDraft m_draft = FunnelDraft::initial();
    QString m_name;
    QList<AnalyticsFunnelWindow> m_windows = defaultWindows();
    QMap<QString, QList<AnalyticsEventProp>> m_props;
    Preview m_preview = Preview::loading();
    bool m_isRefreshing = false;
    bool m_isSaving = false;
    bool m_isPinning = false;
    bool m_isDeleting = false;
    std::optional<QString> m_writeError;
    bool m_isMissing = false;
    QSet<QString> m_failedPropEvents;
    qint64 m_generation = 0;
    QSet<QString> m_loadedEvents;
    bool m_started = false;
    quint64 m_pendingToken = 0;  // 0: nothing pending
    quint64 m_tokens = 0;
};
