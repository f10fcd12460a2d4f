#pragma once
// Item roles that the shared table view and delegates read from any table model.
#include <Qt>

namespace tableroles {
enum : int {
    RowSelectedRole = Qt::UserRole + 500,  // bool: the row is in the table's own selection (accent tint)
    RowPendingRole,                        // bool: the row's values are still loading (skeleton bars)
    RowNoteRole,                           // QString: a note shown across a pending row instead of skeletons
};
} // namespace tableroles
