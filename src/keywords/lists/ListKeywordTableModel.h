#pragma once
// The rows of a keyword list's table: the store's sorted rows that pass the filter, the column
// set for the table's width, header clicks, and the selection (checkbox and Ctrl-click toggle and
// anchor, Shift-click extends from the anchor over the visible rows, the header box selects every
// row of the list, filtered or not). The selection is kept by row id ("<keyword>|<country>|<store>").
#include "keywords/lists/KeywordListDetailViewModel.h"
#include "ui/KeywordFilterState.h"
#include "ui/table/RowSelection.h"

#include <QAbstractTableModel>
#include <QSet>

#include <optional>

class ListKeywordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { selectColumn, keywordColumn, countryColumn, popularityColumn, difficultyColumn, verdictColumn,
                  resultsColumn, appsColumn, removeColumn, columnCount_ };
    enum Role {
        RowRole = Qt::UserRole + 1,  // const KeywordListRow* as quintptr (valid until the next rebuild)
        RowIdRole,                   // QString
    };
    // Below this width (once measured) the Results column goes, and the Country column unless the
    // list needs it.
    static constexpr int wideTableWidth = 950;

    explicit ListKeywordTableModel(KeywordListDetailViewModel &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    KeywordListDetailViewModel &store() const { return m_store; }
    const QList<KeywordListRow> &visibleRows() const { return m_visible; }
    const KeywordListRow *rowAt(int row) const;
    int rowOf(const QString &id) const;

    // ---- filter and sort ------------------------------------------------------------------
    const KeywordFilterState &filter() const { return m_filter; }
    void setFilter(const KeywordFilterState &filter);
    bool filterActive() const { return m_filter.activeCount() > 0; }
    static bool passes(const KeywordFilterState &filter, const KeywordListRow &row);
    // The text of a painted cell as a screen reader reads it ("54", "High demand", "1,204", ...).
    static QString spokenText(const KeywordListRow &row, int column);
    // A header click: the active column flips; another starts keyword and difficulty ascending,
    // popularity and results descending.
    void sortBy(KeywordListDetailViewModel::SortField field);
    static bool firstClickAscending(KeywordListDetailViewModel::SortField field);

    // ---- columns --------------------------------------------------------------------------
    int tableWidth() const { return m_tableWidth; }
    void setTableWidth(int width);
    bool showsCountryColumn() const;
    bool showsResultsColumn() const;
    // Filter button mode: every row of the list is a Google Play or Mac row.
    bool demandMode() const;

    // ---- selection ------------------------------------------------------------------------
    const QSet<QString> &selectedRows() const { return m_selection.selected(); }
    const std::optional<QString> &selectionAnchor() const { return m_selection.anchor(); }
    void toggleSelection(const QString &id);
    void extendSelection(const QString &id);
    void toggleSelectAll();
    // Empties the selection; the anchor stays for a later Shift-click.
    void clearSelection();
    Qt::CheckState headerCheckState() const;
    // The selected rows in the store's sort order, filter ignored.
    QList<KeywordListRow> selectedRowsInOrder() const;

    // Recomputes the visible rows from the store (also run when the store's rows or sort change).
    // The model resets only when the set of visible rows changes: the same rows in another order
    // are moved, and the same rows in the same order report the rows whose values changed.
    void rebuild();

signals:
    void selectionChanged();
    void filterChanged();
    void columnsChanged();
    void rowsRebuilt();

private:
    void selectionWasChanged();
    // Sets the visible ids and their index; returns the previous ids.
    QList<QString> replaceVisibleIds(QList<QString> ids);

    KeywordListDetailViewModel &m_store;
    KeywordFilterState m_filter;
    QList<KeywordListRow> m_visible;
    QList<QString> m_visibleIds;
    QHash<QString, int> m_visibleIndex;
    TextRowSelection m_selection;
    int m_tableWidth = 0;
};
