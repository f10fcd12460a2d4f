#pragma once
// The Events page of one app's analytics: the list of the app's events and, over it, the sheet of
// the opened event. The page value of the store says which event is open; the model follows it.
// The tab loads the model whenever the app, the period or a filter changes (not when an event
// opens or closes), and keeps the page and the model's selection in step both ways.
#include "analytics/events/AnalyticsEventsModel.h"

#include <QPointer>
#include <QWidget>

class AnalyticsBreakdownSheet;
class AnalyticsEmptyNote;
class AnalyticsEventTable;
class AnalyticsReportContent;
class QVBoxLayout;

// The list part: the ignored-filters line, then the events table or the note of an app that has
// sent nothing yet. Updated in place from the list, the adoption and the model.
class AnalyticsEventsList : public QWidget {
    Q_OBJECT
public:
    AnalyticsEventsList(AnalyticsAppStore &store, AnalyticsEventsModel &model, QWidget *parent = nullptr);
    void render();

    // The adoption the table gets: the map once loaded; nothing while the first load runs or a
    // failed one is retried; an empty map after a failure.
    static std::optional<QHash<QString, std::optional<AnalyticsEventAdoption>>> adoptionFor(const AnalyticsReport<AnalyticsEventAdoptionReport> &report);

    AnalyticsEventTable *table() const { return m_table; }
    AnalyticsEmptyNote *emptyNote() const { return m_empty; }
    QWidget *ignoredFilters() const { return m_ignored; }

signals:
    void opened(const QString &event);

private:
    QPointer<AnalyticsAppStore> m_store;
    QPointer<AnalyticsEventsModel> m_model;
    QVBoxLayout *m_column;
    QWidget *m_ignored = nullptr;
    QStringList m_ignoredKeys;
    AnalyticsEventTable *m_table = nullptr;
    AnalyticsEmptyNote *m_empty = nullptr;
};

class AnalyticsEventsTab : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsEventsTab(AnalyticsAppStore &store, QWidget *parent = nullptr);
    ~AnalyticsEventsTab() override;

    AnalyticsEventsModel &model() const { return *m_model; }
    AnalyticsReportContent *content() const { return m_content; }
    AnalyticsEventsList *list() const;
    AnalyticsBreakdownSheet *sheet() const;
    // Page-level loads started so far (the load task runs again when the request key changes).
    int loadsStarted() const { return m_loads; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void storeChanged();
    void startLoad();
    void followPage();
    void modelChanged();
    void openEvent(const QString &event);
    void closeSheet();
    void whatHappensNext();

    AnalyticsAppStore &m_store;
    AnalyticsEventsModel *m_model;
    AnalyticsReportContent *m_content;
    QPointer<AnalyticsBreakdownSheet> m_sheet;
    std::optional<AnalyticsRequestKey> m_loadedKey;
    std::shared_ptr<AnalyticsEventsCancel> m_cancel;
    std::optional<std::optional<QString>> m_followedEvent;
    bool m_shown = false;
    int m_loads = 0;
};

// Registers the Events page with the analytics frame.
void registerAnalyticsEventsPages();
