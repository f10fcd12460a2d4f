#pragma once
// The wiring every keyword table repeats: the header's sortable columns, each with the sort it
// starts, and the header's select-all box and the rows repainted when the selection changes.
#include "ui/table/DataTableView.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace tablewiring {

// Makes the columns of `sorts` sortable; a click on one runs its sort.
inline void connectSorts(DataTableView *table, QHash<int, std::function<void()>> sorts)
{
    QSet<int> columns;
    for (auto it = sorts.cbegin(); it != sorts.cend(); ++it)
        columns.insert(it.key());
    table->dataHeader()->setSortableColumns(columns);
    QObject::connect(table->dataHeader(), &DataTableHeader::sortClicked, table, [sorts = std::move(sorts)](int column) {
        if (const auto sort = sorts.value(column))
            sort();
    });
}

// Repaints the header (its select-all box) and the rows whenever `selectionChanged` fires.
template <class Model, class Signal>
void repaintOnSelection(DataTableView *table, Model *model, Signal selectionChanged)
{
    QObject::connect(model, selectionChanged, table, [table] {
        table->dataHeader()->viewport()->update();
        table->viewport()->update();
    });
}

} // namespace tablewiring
