/*
 * Sets up the shared competitors sheet for one list keyword and remembers its context.
 */
#include "keywords/lists/ListCompetitorsSheet.h"

ListCompetitorsSheet::ListCompetitorsSheet(const ListCompetitorContext &context, QWidget *parent)
    : CompetitorsSheet(context.term, context.country, context.platform, parent), m_context(context)
{
    // Closing deletes the sheet, so it has to be created on the heap.
    setAttribute(Qt::WA_DeleteOnClose);
}

#include "moc_ListCompetitorsSheet.cpp"
