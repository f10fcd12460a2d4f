#pragma once
// The six figures at the top of the Overview: daily, weekly and monthly active installs from the
// activity report, and new installs, completed onboarding and paid conversion from the funnel
// report, in a grid of three columns (two below 760 points), with at most one line about data
// that failed to load or to refresh and the note on filters the activity figures ignore. It only
// reads the two reports; the Overview tab loads them.
#include "analytics/data/AnalyticsReport.h"
#include "analytics/funnels/AnalyticsFunnelReport.h"
#include "analytics/overview/ActivityReport.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AnalyticsStaleLine;
class QVBoxLayout;

// The cells in rows of `columns`, 1-point hairlines between them, in a rounded card.
class OverviewPanelGrid : public QWidget {
    Q_OBJECT
public:
    explicit OverviewPanelGrid(QWidget *parent = nullptr);
    void setCells(QList<QWidget *> cells);  // takes them
    void setColumns(int columns);
    int columns() const { return m_columns; }
    const QList<QWidget *> &cells() const { return m_cells; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void widthChanged(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<int> rowHeights(int width) const;
    void arrange();
    int m_columns = 3;
    QList<QWidget *> m_cells;
};

class OverviewPanelSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit OverviewPanelSkeleton(QWidget *parent = nullptr);
};

class OverviewHeadline : public QWidget {
    Q_OBJECT
public:
    struct ActivePanel {
        QString label, hint, value;
        std::optional<QString> detail;
        QList<std::optional<double>> line;
        bool operator==(const ActivePanel &) const = default;
    };

    OverviewHeadline(AnalyticsReport<ActivityReport> *activity, AnalyticsReport<AnalyticsFunnelReport> *funnel, std::function<QString()> today,
                     std::function<void()> retry, QWidget *parent = nullptr);

    static QList<ActivePanel> activePanels(const ActivityReport &report, const QString &today);
    static std::optional<QString> changeDetail(const std::optional<QString> &day, std::optional<double> current, std::optional<double> previous);
    static std::optional<QString> loadFailureText(const AnalyticsReportBase &report);
    static std::optional<QString> staleText(const AnalyticsReportBase &report);
    static std::optional<QString> messageLine(const AnalyticsReportBase &activity, const AnalyticsReportBase &funnel);

    OverviewPanelGrid *grid() const { return m_grid; }
    AnalyticsStaleLine *messageWidget() const { return m_message; }
    // Rebuilds the cells from the two reports as they are now.
    void refresh();

private:
    QList<QWidget *> activityCells();
    QList<QWidget *> funnelCells();
    QList<QWidget *> placeholderCells(const QStringList &labels, bool failed);

    QPointer<AnalyticsReport<ActivityReport>> m_activity;
    QPointer<AnalyticsReport<AnalyticsFunnelReport>> m_funnel;
    std::function<QString()> m_today;
    std::function<void()> m_retry;
    QVBoxLayout *m_column;
    AnalyticsStaleLine *m_message;
    OverviewPanelGrid *m_grid;
    QWidget *m_ignored = nullptr;
};
