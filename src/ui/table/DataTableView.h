#pragma once
// The table view of the application's keyword and app tables: flat rows with hairline dividers,
// a hover tint, an accent tint for rows in the table's own selection (tableroles::RowSelectedRole),
// Ctrl-click and Shift-click reported as signals (plain clicks go to the delegates), Escape
// reported where a screen listens for it (and passed on to the window, a sheet's close, where none does), and a header drawn by the kit: every caption has SortLabel's look (upper case, tracked),
// sortable columns add its glyph (the neutral up-down chevron, or the arrow of the sorted column)
// and the select-all column shows SelectionCheckbox.
//
// The header is one stop of the keyboard path (when it has a sortable caption or the select-all
// box), after the rows: Left and Right (Home, End) move between those sections, Return, Enter
// and Space act as a click on the current one, Down goes to the rows, and the current one is
// drawn with the kit's focus ring while the focus came from the keyboard. A screen reader meets it as the row of the table's column headers
// (ui/table/HeaderAccessible.h).
//
// Building a table on this layer:
//   - a QAbstractTableModel answers Qt::DisplayRole header captions, Qt::CheckStateRole for the
//     select-all header (setCheckboxColumn), the tableroles (TableRoles.h) for row tint, pending
//     rows and notes, and tableroles::RowValueRole with the row's record by value;
//   - delegates (TableDelegates.h) read the record with tableroles::rowValue<T>(index) and draw
//     with the painters of TablePainters.h, which call the kit's own (KitPainters.h);
//   - the owner keeps its SortState, passes it with setActiveSort and applies the header rule on
//     sortClicked.
//
// Column widths include the gap after a cell: cells lay out as a row with `gap` between them and
// `padding` at both ends, as the table's design asks; `contentRect` gives a cell's drawable part.
#include <QHeaderView>
#include <QSet>
#include <QTableView>

#include <functional>
#include <optional>

class DataTableHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit DataTableHeader(QWidget *parent = nullptr);
    // Sortable columns draw as sort labels; the active one shows its direction.
    void setSortableColumns(QSet<int> columns);
    void setActiveSort(int column, bool ascending);
    int activeSort() const { return m_activeSort; }
    bool isAscending() const { return m_ascending; }
    const QSet<int> &sortableColumns() const { return m_sortable; }
    // The column whose header shows the select-all checkbox (headerData Qt::CheckStateRole).
    void setCheckboxColumn(int column);
    int checkboxColumn() const { return m_checkboxColumn; }
    // The sections a click acts on (sortable captions and the select-all box), left to right.
    QList<int> interactiveSections() const;
    // The section the keyboard acts on, and moving it (an interactive section, or nothing).
    int currentSection() const { return m_current; }
    void setCurrentSection(int section);
    // Acts on `section` as a click does: sorts by it, or flips the select-all box.
    void activateSection(int section);
    bool showsFocusRing() const { return hasFocus() && m_focusRing && m_current >= 0; }
    // Off: the header leaves its background to what it sits on (a table at the top of a card
    // keeps the card's border and rounded corners).
    void setPaintsBackground(bool paints);
    QSize sizeHint() const override;

signals:
    void sortClicked(int column);
    void checkboxClicked();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateFocusPolicy();
    // Where `section` draws its caption or its select-all box, in the viewport's coordinates.
    QRectF markRect(int section) const;
    QSet<int> m_sortable;
    int m_activeSort = -1;
    bool m_ascending = true;
    int m_checkboxColumn = -1;
    int m_hover = -1;
    int m_current = -1;
    bool m_focusRing = false;
    bool m_paintsBackground = true;
};

class DataTableView : public QTableView {
    Q_OBJECT
public:
    static constexpr int padding = 14;  // before the first and after the last cell
    static constexpr int gap = 12;      // between cells

    explicit DataTableView(QWidget *parent = nullptr);
    DataTableHeader *dataHeader() const { return m_header; }

    // The drawable part of a cell of `column` (leading padding on the first visible column, the
    // gap or trailing padding on its right).
    QRect contentRect(const QRect &cell, int column) const;
    int firstVisibleColumn() const;
    int lastVisibleColumn() const;
    // Width of a column whose content is `contentWidth` wide.
    int columnWidthFor(int column, int contentWidth) const;

    int hoveredRow() const { return m_hoverRow; }
    // The column of the cell under the pointer (-1 when the pointer is on no cell): a button drawn
    // in a cell lights under the pointer, not while the pointer is elsewhere on its row.
    int hoveredColumn() const { return m_hoverColumn; }
    bool isHovered(const QModelIndex &index) const { return index.row() == m_hoverRow && index.column() == m_hoverColumn; }
    void setRowHeight(int h);
    // Cells that take plain clicks show a pointing hand.
    void setClickableTest(std::function<bool(const QModelIndex &, const QPoint &posInView)> test) { m_clickable = std::move(test); }
    // Height that shows every row without scrolling (for tables inside a scrolling page).
    int fullHeight() const;

signals:
    void commandClicked(int row);
    void shiftClicked(int row);
    void escapePressed();
    void hoveredRowChanged(int row);
    void widthChanged(int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setHover(int row, int column);
    DataTableHeader *m_header;
    int m_hoverRow = -1;
    int m_hoverColumn = -1;
    int m_rowHeight = 42;
    std::function<bool(const QModelIndex &, const QPoint &)> m_clickable;
};
