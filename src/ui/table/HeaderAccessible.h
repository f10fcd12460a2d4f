#pragma once
// What a screen reader meets in a table's header (DataTableHeader): the header is the row of the
// table's column headers, named after the table ("Keyword results, column headers"), its focus on
// the current section. Each captioned section is a column header named by its caption, the sorted
// one saying "Sorted ascending" or "Sorted descending" (its value and description); a sortable
// one offers "Press", which sorts as a click does. The select-all section is a check box named
// "Select all", checked, unchecked or mixed, whose "Toggle" and "Press" act as a click does.
class DataTableHeader;

namespace headeraccess {

// Installs the accessible factory of table headers (once).
void ensureInstalled();
// Tells a screen reader that the header's current section now has the focus.
void announceCurrent(DataTableHeader *header);
// Tells a screen reader that `section` changed (its sort or check state, after a click or key).
void announceState(DataTableHeader *header, int section);

} // namespace headeraccess
