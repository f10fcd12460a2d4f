#pragma once
// Item roles that the shared table view and delegates read from any table model, and the one way a
// delegate reads a row's record.
//
// Rows hand their data to delegates by index: a model answers `RowValueRole` with a copy of the
// row's record (`QVariant::fromValue(record)`; any copyable value type will do), looked up when
// asked. A delegate never keeps or receives a pointer into the model's storage, so
// a change that moves that storage (a hash growing, a list re-sorting) cannot leave a painter with
// a dangling record. Copies are cheap: Qt's strings and lists inside a record are shared.
//
//     QVariant MyModel::data(const QModelIndex &index, int role) const {
//         if (role == tableroles::RowValueRole)
//             return QVariant::fromValue(m_rows.at(index.row()));
//         ...
//     }
//     // in a delegate's painter:
//     if (const auto app = tableroles::rowValue<TrackedApp>(index)) { ... app->name ... }
#include <QModelIndex>
#include <QVariant>
#include <Qt>

#include <optional>

namespace tableroles {
enum : int {
    RowSelectedRole = Qt::UserRole + 500,  // bool: the row is in the table's own selection (accent tint)
    RowPendingRole,                        // bool: the row's values are still loading (skeleton bars)
    RowNoteRole,                           // QString: a note shown across a pending row instead of skeletons
    RowValueRole,                          // the row's record by value (QVariant::fromValue); invalid: none
};

// The row's record of type T, or nothing when the model has none for this row (a pending row) or
// holds another type.
template <typename T>
std::optional<T> rowValue(const QModelIndex &index, int role = RowValueRole)
{
    const QVariant v = index.data(role);
    if (!v.isValid() || v.metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return v.value<T>();
}
} // namespace tableroles
