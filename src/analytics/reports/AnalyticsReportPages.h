#pragma once
// The Paths, Retention and Revenue pages of one app's analytics, over the app's store, and the
// function that registers them with the frame. Each page owns its loading model and updates its
// widgets in place when the model changes.
#include "analytics/reports/AnalyticsPathsFlow.h"
#include "analytics/reports/AnalyticsReportTabs.h"
#include "analytics/reports/AnalyticsRetentionViews.h"
#include "analytics/reports/AnalyticsRevenueViews.h"
#include "analytics/reports/RetentionCurve.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

class AnalyticsEmptyNote;
class AnalyticsMenuPill;
class AnalyticsPinButton;
class AnalyticsReportContent;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;
class ThemedLabel;

// Registers the paths, retention and revenue pages with the frame's page registry.
void registerAnalyticsReportPages();
// Adds the three pages to the `--screenshots` captures.
void registerAnalyticsReportScreenshots();

// The placeholder of the paths report: four columns of bars, 360 points high.
class AnalyticsPathsSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsPathsSkeleton(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A loaded paths report: the diagram, or the note for an empty tree.
class AnalyticsPathsContent : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsPathsContent(QWidget *parent = nullptr);
    void setReport(const AnalyticsPathsReport &report);
    AnalyticsPathsFlow *flow() const { return m_flow; }
    AnalyticsEmptyNote *note() const { return m_note; }

private:
    QVBoxLayout *m_layout;
    AnalyticsPathsFlow *m_flow = nullptr;
    AnalyticsEmptyNote *m_note = nullptr;
};

class AnalyticsPathsTab : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsPathsTab(AnalyticsAppStore &store, QWidget *parent = nullptr);
    AnalyticsPathsTabModel &model() { return *m_model; }
    AnalyticsMenuPill *eventPill() const { return m_pill; }
    AnalyticsPinButton *pinButton() const { return m_pin; }
    QWidget *installsPill() const { return m_installs; }
    QWidget *periodChip() const { return m_period; }
    AnalyticsReportContent *reportContent() const { return m_content; }
    AnalyticsEmptyNote *pickNote() const { return m_pickNote; }
    AnalyticsPathsContent *pathsContent() const;
    // The start-event menu's rows as widgets (what the pill opens).
    QList<QWidget *> menuItems();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    QCoro::Task<std::optional<QString>> pin();

    AnalyticsPathsTabModel *m_model;
    AnalyticsMenuPill *m_pill;
    QHBoxLayout *m_header;
    QWidget *m_installs;
    QWidget *m_period = nullptr;
    QString m_periodKey;
    AnalyticsPinButton *m_pin;
    QWidget *m_ignored = nullptr;
    QStringList m_ignoredKeys;
    QVBoxLayout *m_body;
    AnalyticsReportContent *m_content;
    AnalyticsEmptyNote *m_pickNote;
};

// A loaded retention report: the curve over the table, or the note of a period without installs.
class RetentionView : public QWidget {
    Q_OBJECT
public:
    explicit RetentionView(QWidget *parent = nullptr);
    void setReport(const RetentionReport &report, const QString &today);
    static QString emptyText(const RetentionReport &report);
    RetentionCurve *curve() const { return m_curve; }
    RetentionTable *table() const { return m_table; }
    AnalyticsEmptyNote *note() const { return m_note; }

private:
    QVBoxLayout *m_layout;
    RetentionCurve *m_curve = nullptr;
    RetentionTable *m_table = nullptr;
    AnalyticsEmptyNote *m_note = nullptr;
};

class AnalyticsRetentionTab : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsRetentionTab(AnalyticsAppStore &store, QWidget *parent = nullptr);
    AnalyticsRetentionTabModel &model() { return *m_model; }
    RetentionEventSelects *selects() const { return m_selects; }
    AnalyticsReportContent *reportContent() const { return m_content; }
    RetentionView *view() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    AnalyticsRetentionTabModel *m_model;
    RetentionEventSelects *m_selects;
    AnalyticsReportContent *m_content;
};

// A loaded paywall report: the empty note or the headline and table, then the revenue sources.
class AnalyticsRevenueView : public QWidget {
    Q_OBJECT
public:
    AnalyticsRevenueView(std::function<void()> connect, QWidget *parent = nullptr);
    void setReport(const PaywallReport &report);
    // The headline stands in one row from 800 points.
    bool headlineInOneRow() const { return m_oneRow; }
    static QString emptyText(const PaywallReport &report) { return RevenueRules::emptyText(report); }
    QWidget *headline() const { return m_headline; }
    PaywallTable *table() const { return m_table; }
    RevenueHealth *health() const { return m_health; }
    AnalyticsEmptyNote *note() const { return m_note; }
    // The current time the health card uses (tests and captures fix it).
    static std::optional<QDateTime> &fixedNow();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    std::function<void()> m_connect;
    std::optional<PaywallReport> m_report;
    bool m_oneRow = true;
    QVBoxLayout *m_layout;
    QWidget *m_headline = nullptr;
    PaywallTable *m_table = nullptr;
    RevenueHealth *m_health = nullptr;
    AnalyticsEmptyNote *m_note = nullptr;
};

// The five headline figures, in one row or as the two-column card.
class PaywallHeadline : public QWidget {
    Q_OBJECT
public:
    PaywallHeadline(const PaywallReport &report, bool inOneRow, QWidget *parent = nullptr);
    bool isInOneRow() const { return m_oneRow; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_oneRow;
};

class AnalyticsRevenueTab : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsRevenueTab(AnalyticsAppStore &store, QWidget *parent = nullptr);
    AnalyticsRevenueTabModel &model() { return *m_model; }
    AnalyticsReportContent *reportContent() const { return m_content; }
    AnalyticsRevenueView *view() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    AnalyticsRevenueTabModel *m_model;
    AnalyticsReportContent *m_content;
};
