#pragma once
// The row of pill menus above an analytics report page: the period, then the version,
// platform, country, experiment, user property and behaviour filters the options offer (or
// placeholders while they load, or a retry row when they failed), then "Clear filters". It holds
// no state of its own: it shows the store's filters and options, and every choice becomes new
// filters through AnalyticsAppStore::setFilters. The pills are updated in place.
#include "analytics/data/AnalyticsAppStore.h"
#include "analytics/data/AnalyticsMenuPill.h"

#include <QPointer>
#include <QWidget>

class AppButton;
class FlowLayout;
class SkeletonBar;

// "Filters could not load" with its own "Try again".
class AnalyticsFilterOptionsRetry : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsFilterOptionsRetry(QWidget *parent = nullptr);
    void setLoading(bool loading);
    AppButton *button() const { return m_button; }
signals:
    void retry();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppButton *m_button;
};

// A read-only chip that states a report's period; dashed, with a tooltip, when clamped.
class AnalyticsPeriodChip : public QWidget {
    Q_OBJECT
public:
    AnalyticsPeriodChip(const QString &text, bool clamped, const QString &clampedHelp, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_clamped;
};

// "Not filtered by segment, experiment": the filters a report did not apply.
class AnalyticsIgnoredFilters : public QWidget {
    Q_OBJECT
public:
    AnalyticsIgnoredFilters(const QStringList &keys, const QStringList &extra, const std::optional<QString> &subject, QWidget *parent = nullptr);
    // The line's text; empty when there is nothing to say.
    static QString text(const QStringList &keys, const QStringList &extra, const std::optional<QString> &subject);
};

class AnalyticsFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsFilterBar(AnalyticsAppStore *store, QWidget *parent = nullptr);

    // The pills, for tests and accessibility: "Period", "Version", "Platform", "Country",
    // "Experiment", "User property", "Did or did not", "Event the users did or did not do".
    AnalyticsMenuPill *pill(const QString &accessibilityName) const;
    QList<AnalyticsMenuPill *> visiblePills() const;
    AnalyticsFilterOptionsRetry *retryRow() const { return m_retry; }
    AppButton *clearButton() const { return m_clear; }
    bool showsPlaceholders() const;

    // The menu rows of a pill as they would open now.
    QList<AnalyticsMenuRow> menuRows(const QString &accessibilityName) const;

private:
    void refresh();
    void choose(std::function<void(AnalyticsFilterState &)> change);
    QString periodTitle() const;

    QPointer<AnalyticsAppStore> m_store;
    FlowLayout *m_flow;
    AnalyticsMenuPill *m_period, *m_version, *m_platform, *m_country, *m_experiment, *m_userProp, *m_mode, *m_event;
    QList<SkeletonBar *> m_placeholders;
    AnalyticsFilterOptionsRetry *m_retry;
    AppButton *m_clear;
};
