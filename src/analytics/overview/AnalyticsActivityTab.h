#pragma once
// The Activity page of one app: loads the activity report whenever the store's request key
// changes (and when shown), and shows it through the shared report states.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsReport.h"
#include "analytics/overview/ActivityReport.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ActivityView;
class AnalyticsReportContent;

class AnalyticsActivityTab : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsActivityTab(AnalyticsAppStore &store, QWidget *parent = nullptr);

    AnalyticsReport<ActivityReport> *report() const { return m_report; }
    AnalyticsReportContent *content() const { return m_content; }
    ActivityView *view() const;
    // Loads the report for the store's current filters (what a retry does).
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void storeChanged();

    QPointer<AnalyticsAppStore> m_store;
    AnalyticsReport<ActivityReport> *m_report;
    AnalyticsReportContent *m_content;
    std::optional<AnalyticsRequestKey> m_loadedKey;
    QString m_today;
};

// Registers the Activity and Overview pages with the analytics frame.
void registerAnalyticsOverviewPages();
