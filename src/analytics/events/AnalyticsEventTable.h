#pragma once
// The events card of the Events page: every event of the report in fixed columns (the event with
// its alert marker and kind badge, its count, installs, a daily sparkline, adoption by new
// installs and the median time to first use), one row per event in the report's order, opening
// an event's details on a click. A model/view table: rows are painted by one delegate, so a
// report of many events costs only the rows on screen.
#include "analytics/events/AnalyticsEventModels.h"
#include "analytics/events/AnalyticsEventsModel.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class DataTableView;
class ThemedLabel;

// One row's record, as the delegate reads it.
struct AnalyticsEventRow {
    AnalyticsEventStat event;
    // Outer: the adoption map is there (not loading); inner: the map's adoption of the event.
    std::optional<std::optional<AnalyticsEventAdoption>> adoption;
    bool adoptionLoading = true;
    std::optional<AnalyticsEventsModel::AlertState> alert;
    bool isSelected = false;

    // "purchase, alert firing, 1,234 events, 321 installs, 12% of new installs, opens the
    // event's details".
    QString accessibilitySummary() const;
};
Q_DECLARE_METATYPE(AnalyticsEventRow)

class AnalyticsEventTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, events, installs, perDay, adoption, firstUse, chevron, columnCount_ };

    explicit AnalyticsEventTableModel(QObject *parent = nullptr);

    // The same events (by name, in order) update the rows in place; others replace them.
    void setInputs(const AnalyticsEventsReport &report, const std::optional<QHash<QString, std::optional<AnalyticsEventAdoption>>> &adoption,
                   const QList<AnalyticsAlertRule> &rules, const std::optional<QString> &selected);
    const QList<AnalyticsEventRow> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<AnalyticsEventRow> m_rows;
};

// Paints every cell of a row of the events table.
class AnalyticsEventRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit AnalyticsEventRowDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override;

    // Paints one cell (the benchmarks paint rows without a view). `content` is the cell's drawable part.
    static void paintCell(QPainter &p, const QRect &cell, const QRect &content, int column, const AnalyticsEventRow &row, bool hovered);
    // "Busiest day Mar 5: 1,234", or nothing without a day above 0.
    static std::optional<QString> busiestDayHelp(const QList<AnalyticsDailyEvents> &daily);

signals:
    void opened(const QString &event);
};

class AnalyticsEventTable : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsEventTable(QWidget *parent = nullptr);

    void setInputs(const AnalyticsEventsReport &report, const AnalyticsDateRange &period,
                   const std::optional<QHash<QString, std::optional<AnalyticsEventAdoption>>> &adoption, const QList<AnalyticsAlertRule> &rules,
                   const std::optional<QString> &selected);
    // The footnote on how far installs reach, from the report's installs window and the period.
    static std::optional<QString> installsWindowNote(const std::optional<AnalyticsDateRange> &window, const AnalyticsDateRange &period);

    AnalyticsEventTableModel *model() const { return m_model; }
    DataTableView *view() const { return m_view; }
    ThemedLabel *sampledLine() const { return m_sampled; }
    ThemedLabel *footnote() const { return m_footnote; }
    QWidget *methodNote() const { return m_methodNote; }

signals:
    void opened(const QString &event);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AnalyticsEventTableModel *m_model;
    DataTableView *m_view;
    ThemedLabel *m_sampled;
    QWidget *m_footnoteRule;
    ThemedLabel *m_footnote;
    QWidget *m_methodNote = nullptr;
};

// The placeholder of the events card while the list loads.
class AnalyticsEventsSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit AnalyticsEventsSkeleton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
