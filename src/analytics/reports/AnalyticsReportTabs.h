#pragma once
// What the paths, retention and revenue pages load and when: each owns its report loaders, loads
// again whenever the store's request key (or the page's own choice) changes, and drops answers of
// an older choice through the loaders' generations. The page widgets draw these models.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsReport.h"
#include "analytics/reports/AnalyticsReportModels.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

// The names of the events answer, the only part the paths page reads of it.
struct AnalyticsPathsEventNames {
    struct Entry {
        QString name;
        friend bool operator==(const Entry &, const Entry &) = default;
        static auto jsonFields() { return std::make_tuple(json::field("name", &Entry::name)); }
    };
    QList<Entry> events;
    QStringList names() const;
    friend bool operator==(const AnalyticsPathsEventNames &, const AnalyticsPathsEventNames &) = default;
    static auto jsonFields() { return std::make_tuple(json::field("events", &AnalyticsPathsEventNames::events, json::orDefault)); }
};

class AnalyticsPathsTabModel : public QObject {
    Q_OBJECT
public:
    explicit AnalyticsPathsTabModel(AnalyticsAppStore &store, QObject *parent = nullptr);

    // Asks for the filter options unless this visit did, and loads what the current key needs.
    void start();

    AnalyticsAppStore &store() const { return m_store; }
    std::optional<QString> event() const { return m_store.page().eventName(); }
    AnalyticsReport<AnalyticsPathsReport> &report() { return m_report; }
    AnalyticsReport<AnalyticsPathsEventNames> &eventList() { return m_eventList; }

    // The start-event menu.
    struct Menu {
        QStringList names;
        std::optional<QString> message;  // "Loading events", "Could not load the events", "No events yet"
        bool offersTryAgain = false;
    };
    Menu menu() const;
    void chooseEvent(const QString &name);
    // The retry of a failed report (nothing without an event).
    void reload();
    // "Try again" in the menu: the options, then the events answer if the options stay absent.
    QCoro::Task<void> retryNames();

signals:
    void changed();

private:
    struct NamesKey {
        bool optionsFailed = false;
        AnalyticsRequestKey request;
        bool operator==(const NamesKey &) const = default;
    };
    void storeChanged();
    NamesKey namesKey() const;

    AnalyticsAppStore &m_store;
    AnalyticsReport<AnalyticsPathsReport> m_report;
    AnalyticsReport<AnalyticsPathsEventNames> m_eventList;
    std::optional<AnalyticsRequestKey> m_loadedKey;
    std::optional<NamesKey> m_namesKey;
    bool m_started = false;
};

class AnalyticsRetentionTabModel : public QObject {
    Q_OBJECT
public:
    // The first choice comes from the store's linked events, each name checked.
    explicit AnalyticsRetentionTabModel(AnalyticsAppStore &store, QObject *parent = nullptr);

    void start();

    AnalyticsAppStore &store() const { return m_store; }
    AnalyticsReport<RetentionReport> &report() { return m_report; }
    const RetentionEvents &events() const { return m_events; }
    // The events the pills offer: the options' events, none while they load, empty after a failure.
    std::optional<QStringList> eventNames() const;
    // A pill's choice; both names are checked.
    void setEvents(const std::optional<QString> &start, const std::optional<QString> &returnEvent);
    // After a rejection of a chosen event, back to the first open and any event; else the same load.
    void retry();
    qint64 runs() const { return m_runs; }

signals:
    void changed();

private:
    struct LoadKey {
        AnalyticsRequestKey request;
        RetentionEvents events;
        bool operator==(const LoadKey &) const = default;
    };
    void storeChanged();
    void loadIfKeyChanged();
    QCoro::Task<void> run(qint64 run, RetentionEvents events);
    void replaceEvents(const RetentionEvents &events);

    AnalyticsAppStore &m_store;
    AnalyticsReport<RetentionReport> m_report;
    RetentionEvents m_events;
    std::optional<LoadKey> m_loadedKey;
    qint64 m_runs = 0;
    bool m_started = false;
};

class AnalyticsRevenueTabModel : public QObject {
    Q_OBJECT
public:
    explicit AnalyticsRevenueTabModel(AnalyticsAppStore &store, QObject *parent = nullptr);
    void start();
    AnalyticsAppStore &store() const { return m_store; }
    AnalyticsReport<PaywallReport> &report() { return m_report; }
    void retry();
    // Connecting a revenue source happens on the Setup page.
    void connectSource();

signals:
    void changed();

private:
    void storeChanged();

    AnalyticsAppStore &m_store;
    AnalyticsReport<PaywallReport> m_report;
    std::optional<AnalyticsRequestKey> m_loadedKey;
    bool m_started = false;
};
