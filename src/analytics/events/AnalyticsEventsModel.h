#pragma once
// The state of one app's Events page: the events list and each event's adoption (two report
// loaders), the app's alert rules with the thresholds the server allows, and the drawer of the
// opened event (its split by a prop and that prop's daily trend). Alert rules are saved and
// deleted through it; the views read it and re-render on `changed`.
//
// Every answer is applied only while it is still the newest request of its kind in the store;
// drawer answers, in addition, only while their event is still the one opened.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsReport.h"
#include "analytics/setup/AnalyticsAlertModels.h"
#include "analytics/events/AnalyticsEventModels.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// Tells the loads of one page-level load that it was cancelled (the key changed, the page went):
// their failures are then dropped unseen; their answers still count while current.
struct AnalyticsEventsCancel {
    bool cancelled = false;
};

class AnalyticsEventsModel : public QObject {
    Q_OBJECT
public:
    // The daily trend of the drawer's prop.
    class Trend {
    public:
        enum class Kind { value, failed, loading, none };
        static Trend of(AnalyticsPropTrendReport report) { return Trend(Kind::value, std::move(report), {}); }
        static Trend failed(QString message) { return Trend(Kind::failed, std::nullopt, std::move(message)); }
        static Trend loading() { return Trend(Kind::loading, std::nullopt, {}); }
        static Trend none() { return Trend(Kind::none, std::nullopt, {}); }
        Kind kind() const { return m_kind; }
        const std::optional<AnalyticsPropTrendReport> &report() const { return m_report; }
        const QString &message() const { return m_message; }
        bool operator==(const Trend &) const = default;

    private:
        Trend(Kind k, std::optional<AnalyticsPropTrendReport> r, QString m) : m_kind(k), m_report(std::move(r)), m_message(std::move(m)) {}
        Kind m_kind;
        std::optional<AnalyticsPropTrendReport> m_report;
        QString m_message;
    };
    enum class RulesState { loading, loaded, failed };
    enum class AlertState { firing, watched };

    static constexpr const char *deleteNotConfirmedText = "Could not delete the alert. Try again.";

    explicit AnalyticsEventsModel(AnalyticsAppStore &store, QObject *parent = nullptr);

    AnalyticsAppStore &store() const { return m_store; }
    AnalyticsReport<AnalyticsEventsReport> &list() { return m_list; }
    AnalyticsReport<AnalyticsEventAdoptionReport> &adoption() { return m_adoption; }
    const QList<AnalyticsAlertRule> &rules() const { return m_rules; }
    const AnalyticsAlertThresholds &thresholds() const { return m_thresholds; }
    RulesState rulesState() const { return m_rulesState; }
    const std::optional<QString> &selected() const { return m_selected; }
    const std::optional<AnalyticsEventBreakdown> &breakdown() const { return m_breakdown; }
    const std::optional<QString> &breakdownError() const { return m_breakdownError; }
    bool isLoadingDrawer() const { return m_isLoadingDrawer; }
    const Trend &trend() const { return m_trend; }
    const std::optional<AnalyticsFailure> &drawerFailure() const { return m_drawerFailure; }
    const std::optional<QString> &requestedProp() const { return m_requestedProp; }

    // ---- loads (never throw) ----
    // The list, the adoption, the rules and the open drawer at once; returns when all four end.
    QCoro::Task<void> load(std::shared_ptr<AnalyticsEventsCancel> cancel = {});
    QCoro::Task<void> loadRules(std::shared_ptr<AnalyticsEventsCancel> cancel = {});

    // ---- alert rules ----
    // The first rule on the event of that kind, enabled or not.
    std::optional<AnalyticsAlertRule> existingRule(const QString &event, AnalyticsAlertKind kind) const;
    // Saves (and switches on) the event's rule of that kind: an error text, or nothing on success
    // or when a newer write of the same rule superseded it. A stopped rule sends no threshold.
    QCoro::Task<std::optional<QString>> saveAlert(QString event, AnalyticsAlertKind kind, std::optional<qint64> thresholdPercent);
    QCoro::Task<std::optional<QString>> deleteAlert(AnalyticsAlertRule rule);
    // The event's marker from its enabled rules: firing when one fires, else watched; nothing
    // without an enabled rule.
    std::optional<AlertState> alertState(const QString &event) const { return alertStateOf(m_rules, event); }
    static std::optional<AlertState> alertStateOf(const QList<AnalyticsAlertRule> &rules, const QString &event);

    // ---- the drawer ----
    std::optional<AnalyticsEventStat> selectedStat() const;
    // The breakdown when it belongs to the opened event.
    std::optional<AnalyticsEventBreakdown> selectedBreakdown() const;
    // The line over numbers kept from before a failed refresh.
    std::optional<QString> drawerNotice() const;
    QCoro::Task<void> select(QString event, std::optional<QString> prop);
    // Follows the page's event: opens another event, or closes the drawer without one.
    QCoro::Task<void> syncSelection(std::optional<QString> event, std::optional<QString> prop);
    void closeDrawer();
    QCoro::Task<void> loadBreakdown(QString event, std::optional<QString> prop, std::shared_ptr<AnalyticsEventsCancel> cancel = {});
    QCoro::Task<void> refreshDrawer(std::shared_ptr<AnalyticsEventsCancel> cancel = {});
    QCoro::Task<void> retryDrawer();
    // Pins the event's trend (split by the prop when given) to the Overview: an error text or nothing.
    QCoro::Task<std::optional<QString>> pinTrend(QString event, std::optional<QString> prop);

signals:
    void changed();

private:
    template <class V>
    QCoro::Task<AnalyticsFetch<V>> guardedGet(AnalyticsRequestKind kind, QString path, QMap<QString, std::optional<QString>> extra, bool filtered,
                                              std::shared_ptr<AnalyticsEventsCancel> cancel);
    void removeRule(qint64 id);
    // The list from the breakdown's answer, which carries it as of the same instant as the split,
    // while no load of the list's own started since `listLoads`.
    void takeListFrom(const AnalyticsEventsReport &answer, const QString &event, qint64 listLoads);

    AnalyticsAppStore &m_store;
    AnalyticsReport<AnalyticsEventsReport> m_list;
    AnalyticsReport<AnalyticsEventAdoptionReport> m_adoption;
    QList<AnalyticsAlertRule> m_rules;
    AnalyticsAlertThresholds m_thresholds;
    RulesState m_rulesState = RulesState::loading;
    std::optional<QString> m_selected;
    std::optional<AnalyticsEventBreakdown> m_breakdown;
    std::optional<QString> m_breakdownError;
    bool m_isLoadingDrawer = false;
    Trend m_trend = Trend::loading();
    std::optional<AnalyticsFailure> m_drawerFailure;
    std::optional<QString> m_requestedProp;
};
