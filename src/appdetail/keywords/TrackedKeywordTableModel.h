#pragma once
// The rows of the tracked keyword table: the page's keywords that pass the tab's filter, in the
// table's sort order, with the page's Ctrl/Shift selection. Holds the sort, the filter and the
// selection of the page (view state, never stored); rebuilt whenever the view model's payload or
// local history changes.
#include "appdetail/AppDetailTypes.h"
#include "apps/AppDetailModels.h"
#include "ui/KeywordFilterState.h"
#include "ui/table/RowSelection.h"

#include <QAbstractTableModel>
#include <QPointer>

class AppDetailViewModel;

class TrackedKeywordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { selectColumn, keywordColumn, storefrontColumn, popularityColumn, difficultyColumn, positionColumn,
                  trendColumn, appsColumn, actionsColumn, columnCount_ };
    enum Role { RowPointerRole = Qt::UserRole + 1, IdRole, TrendRole };

    explicit TrackedKeywordTableModel(AppDetailViewModel &model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    AppDetailViewModel &viewModel() const { return m_model; }
    StorePlatform platform() const;
    const TrackedKeywordRow *rowAt(int row) const;
    qint64 idAt(int row) const;
    // Ids of the visible rows, in display order.
    QList<qint64> visibleIds() const;
    // The rank positions the trend column draws for a row.
    QList<int> trendPositions(const TrackedKeywordRow &row) const;
    int totalCount() const;

    const appdetail::KeywordSort &sort() const { return m_sort; }
    void sortBy(appdetail::KeywordSortField field);
    void setSort(const appdetail::KeywordSort &sort);
    const KeywordFilterState &filter() const { return m_filter; }
    void setFilter(const KeywordFilterState &filter);

    const RowSelection &selection() const { return m_selection; }
    void toggleSelection(qint64 id);
    void extendSelection(qint64 id);
    // Shift extends, Ctrl toggles, a plain click does nothing.
    bool handleRowClick(int row, Qt::KeyboardModifiers modifiers);
    void toggleAll();
    void clearSelection();
    HeaderCheck headerCheck() const { return m_selection.headerCheck(m_rows.size()); }
    // The selected terms in sort order, filter ignored, joined with ", ".
    QString selectedTermsText() const;

    // Re-reads the payload (called on every payload and local history change).
    void rebuild();

signals:
    void sortChanged();
    void filterChanged();
    void selectionChanged();
    void rowsRebuilt();

private:
    void selectionDidChange();

    AppDetailViewModel &m_model;
    QList<qsizetype> m_rows;  // indexes into the payload's keywords
    appdetail::KeywordSort m_sort = appdetail::defaultKeywordSort();
    KeywordFilterState m_filter;
    RowSelection m_selection;
};
