#pragma once
// The rows of a ranking keyword table: a ranking store's rows in the table's order (popularity,
// highest first, to start), the multiple selection by keyword id (checkboxes, Ctrl-click,
// Shift-click ranges) and the header rule of each column. The selection empties when the country of
// the shown ranking changes; reloads and deepening polls keep it.
#include "reverselookup/ReverseRankingStore.h"
#include "ui/SortState.h"
#include "ui/table/TablePainters.h"
#include "ui/table/RowSelection.h"

#include <QAbstractTableModel>
#include <QPointer>

Q_DECLARE_METATYPE(ReverseKeywordRow)

class ReverseKeywordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { selectColumn, keywordColumn, positionColumn, popularityColumn, difficultyColumn, verdictColumn, seenColumn, columnCount_ };
    using Sort = SortState<ReverseKeywordSortField>;
    // The weekly popularity values of a row (a list of ints, invalid for weeks without a value).
    static constexpr int TrendRole = Qt::UserRole + 40;

    explicit ReverseKeywordTableModel(ReverseRankingStore *store = nullptr, QObject *parent = nullptr);

    // Follows the store's ranking (null: no rows).
    void setStore(ReverseRankingStore *store);
    ReverseRankingStore *store() const { return m_store; }
    // Shows these rows directly (for a table without a store, and benchmarks).
    void setRows(QList<ReverseKeywordRow> rows, std::optional<QString> country = QString());

    const Sort &sort() const { return m_sort; }
    void setSort(Sort sort);
    // A click on a column's header: Keyword and Position start ascending, Popularity and Difficulty descending.
    void headerClicked(ReverseKeywordSortField field);
    static std::optional<ReverseKeywordSortField> sortFieldOf(int column);

    const QList<ReverseKeywordRow> &sortedRows() const { return m_sorted; }
    QList<qint64> sortedIds() const;
    // The store of the rows: the request's store app unless set here (a table without a store).
    StorePlatform tablePlatform() const;
    void setPlatform(std::optional<StorePlatform> platform) { m_platform = platform; }
    // A table of ticks: the selection is what is ticked, so ticked rows get no accent tint and
    // the terms of unticked rows are drawn in the secondary colour.
    bool isTickTable() const { return m_tickTable; }
    void setTickTable(bool tickTable) { m_tickTable = tickTable; }

    const RowSelection &selection() const { return m_selection; }
    void toggle(qint64 keywordId);
    void extendSelection(qint64 keywordId);
    // Shift wins over Ctrl; a plain click does nothing. Returns whether the selection changed.
    bool rowClicked(int row, Qt::KeyboardModifiers modifiers);
    void toggleAll();
    void clearSelection();
    // Selects exactly these ids.
    void setSelected(const QList<qint64> &ids);
    HeaderCheck headerCheck() const { return m_selection.headerCheck(m_sorted.size()); }
    // The terms of the selected rows, in the table's order.
    QStringList selectedTerms() const;

    // The verdict capsule of a row, as the Verdict column draws it and a screen reader reads it.
    tablepaint::CapsuleBadge verdictBadge(const ReverseKeywordRow &row) const;

    // "May 3" of a capture time; its first ten characters when they are no day.
    static QString seenText(const QString &capturedAt);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void selectionChanged();
    void sortChanged();

private:
    void pullFromStore();
    void resort();
    void emitSelectionRepaint();

    QPointer<ReverseRankingStore> m_store;
    QMetaObject::Connection m_storeConnection;
    QList<ReverseKeywordRow> m_rows;
    QList<ReverseKeywordRow> m_sorted;
    std::optional<QString> m_country;  // nothing: no ranking
    Sort m_sort{ReverseKeywordSortField::popularity, false};
    RowSelection m_selection;
    std::optional<StorePlatform> m_platform;
    bool m_tickTable = false;
};
