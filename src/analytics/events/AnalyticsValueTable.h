#pragma once
// How one event's events split over the values of one prop: a caption ("Top 20 values of plan,
// received Mar 5 - Apr 2, 2024 (987 events).") over a table of the values in the report's order,
// each with a share bar, its events and share, and its installs.
#include "analytics/events/AnalyticsEventModels.h"

#include <QAbstractTableModel>
#include <QWidget>

class DataTableView;
class QLabel;

class AnalyticsValueTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { value, events, installs, columnCount_ };
    explicit AnalyticsValueTableModel(QObject *parent = nullptr);
    void setValues(const QList<AnalyticsEventPropValue> &values);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<AnalyticsEventPropValue> m_values;
};

class AnalyticsValueTable : public QWidget {
    Q_OBJECT
public:
    AnalyticsValueTable(const AnalyticsEventBreakdownReport &report, const AnalyticsDateRange &window, QWidget *parent = nullptr);
    void setReport(const AnalyticsEventBreakdownReport &report, const AnalyticsDateRange &window);

    // "The only value", "All 19 values", "Top 20 values" (also for more than 20).
    static QString countPhrase(qsizetype values);
    // The caption as plain words (the prop in it set monospaced when shown).
    static QString captionText(const AnalyticsEventBreakdownReport &report, const AnalyticsDateRange &window);

    QLabel *caption() const { return m_caption; }
    DataTableView *view() const { return m_view; }
    AnalyticsValueTableModel *model() const { return m_model; }

private:
    QLabel *m_caption;
    AnalyticsValueTableModel *m_model;
    DataTableView *m_view;
};
