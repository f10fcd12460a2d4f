#pragma once
// The rows of the keyword opportunities table: the gap rows that pass the sheet's filter, in the
// sheet's sort, with the terms added while the sheet is open. The sort is the user setting
// "sort.appdetail.opportunities", shared by every app's sheet; the filter and the added terms are
// view state that ends with the sheet.
#include "appdetail/sheets/OpportunitiesRows.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QSettings>

class OpportunitiesTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { termColumn, appsColumn, scoreColumn, popularityColumn, difficultyColumn, addColumn, columnCount_ };

    OpportunitiesTableModel(QList<GapRow> gap, StorePlatform platform, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // tableroles::RowValueRole: the GapRow; tableroles::RowPendingRole: still being computed.
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<GapRow> &gap() const { return m_gap; }
    StorePlatform platform() const { return m_platform; }
    // The shown rows, in order.
    QList<GapRow> visibleRows() const;
    std::optional<GapRow> rowAt(int row) const;
    // Any shown row carries a reason (the rows then make room for two lines of it).
    bool showsReasons() const;

    // The sort as stored; a column click flips or starts a sort and stores it.
    appdetail::GapSort sort() const { return m_sort; }
    void toggleSort(appdetail::GapSortField field);

    const KeywordFilterState &filter() const { return m_filter; }
    void setFilter(const KeywordFilterState &filter);

    bool isAdded(const QString &term) const { return m_added.contains(term); }
    // Marks the term added; false when it already was.
    bool markAdded(const QString &term);

signals:
    void sortChanged();
    void rowsRebuilt();

private:
    void rebuild();

    // Kept for the sheet's life: a stored sort reaches the settings file on a later turn of the
    // event loop (or when the sheet closes), not inside the click.
    QSettings m_settings;
    QList<GapRow> m_gap;
    StorePlatform m_platform;
    QList<qsizetype> m_rows;  // indexes into m_gap
    appdetail::GapSort m_sort;
    KeywordFilterState m_filter;
    QSet<QString> m_added;
};
