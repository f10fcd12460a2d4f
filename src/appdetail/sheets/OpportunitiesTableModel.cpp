/*
 * Presents the keyword gap as a table without altering the gap: m_rows lists the indexes of the
 * rows that pass the filter, in sorted order, and every lookup goes through it. Changing the sort
 * or filter rebuilds that list inside a model reset and then emits rowsRebuilt. Terms already
 * added are kept apart in m_added, by their text, so they stay marked through any rebuild. The
 * sort is read from the settings at construction and written back at each toggle; the filter is
 * not stored.
 */
#include "appdetail/sheets/OpportunitiesTableModel.h"

#include "appdetail/AppDetailTypes.h"
#include "ui/table/TableRoles.h"

using namespace appdetail;

// m_sort is initialized from m_settings, and members are initialized in the order they are
// declared, so m_settings must stay declared before m_sort.
OpportunitiesTableModel::OpportunitiesTableModel(QList<GapRow> gap, StorePlatform platform, QObject *parent)
    : QAbstractTableModel(parent), m_gap(std::move(gap)), m_platform(platform),
      m_sort(gapSortState(m_settings.value(QLatin1String(opportunitiesSortSettingKey)).toString()))
{
    // Filled directly and not through rebuild(), since no view can be attached yet to need a
    // reset.
    m_rows = visibleGapIndexes(m_gap, m_filter, m_sort, m_platform);
}

int OpportunitiesTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int OpportunitiesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

std::optional<GapRow> OpportunitiesTableModel::rowAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    // Two steps: shown row to gap index, then gap index to row. With m_rows = {2, 0}, shown row 0
    // is the gap's third entry.
    return m_gap.at(m_rows.at(row));
}

QVariant OpportunitiesTableModel::data(const QModelIndex &index, int role) const
{
    // Also catches an invalid index, whose row is -1.
    if (index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const GapRow *row = &m_gap.at(m_rows.at(index.row()));
    switch (role) {
    case tableroles::RowValueRole:
        // Hands delegates the whole row in one value, so they need no role for each field.
        return QVariant::fromValue(*row);
    case tableroles::RowPendingRole:
        return row->pending;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // These three columns have the same text for display and for screen readers. The others
        // are painted from the row value, so they return no display text and get words only under
        // the accessible role.
        switch (index.column()) {
        case termColumn: return row->term;
        case appsColumn: return QString(QStringLiteral("×") + QString::number(row->competitorCount));
        case addColumn: return m_added.contains(row->term) ? QStringLiteral("Added") : QStringLiteral("Add");
        default: break;
        }
        if (role == Qt::DisplayRole)
            return {};
        // The painted cells, as a screen reader reads them.
        if (row->pending && index.column() != termColumn)
            return QStringLiteral("analyzing\u2026");
        switch (index.column()) {
        case scoreColumn: return row->score ? QString::number(*row->score) : QStringLiteral("\u2013");
        case popularityColumn:
            // The platform decides which field is read: a demand label where bands are used,
            // otherwise the number. A missing number reads "<10" if its source is "below_floor"
            // and a dash if not.
            if (usesDemandBands(m_platform))
                return row->demand ? QString(row->demand->label + QStringLiteral(" demand")) : QStringLiteral("\u2013");
            if (row->popularity)
                return QString::number(*row->popularity);
            return row->popularitySource == QLatin1String("below_floor") ? QStringLiteral("<10") : QStringLiteral("\u2013");
        case difficultyColumn: return row->difficulty ? QString::number(*row->difficulty) : QStringLiteral("\u2013");
        default: return {};
        }
    default:
        return {};
    }
}

QVariant OpportunitiesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case termColumn: return QStringLiteral("Keyword");
    case appsColumn: return QStringLiteral("Comp.");
    case scoreColumn: return QStringLiteral("Score");
    case popularityColumn: return QStringLiteral("Popularity");
    case difficultyColumn: return QStringLiteral("Difficulty");
    default: return QString();
    }
}

QList<GapRow> OpportunitiesTableModel::visibleRows() const
{
    QList<GapRow> rows;
    rows.reserve(m_rows.size());
    for (qsizetype i : m_rows)
        rows.append(m_gap.at(i));
    return rows;
}

bool OpportunitiesTableModel::showsReasons() const
{
    // Looks at visible rows only, and treats an empty reason like a missing one, so a reason
    // hidden by the filter does not make the rows taller.
    for (qsizetype i : m_rows)
        if (!m_gap.at(i).reason.value_or(QString()).isEmpty())
            return true;
    return false;
}

void OpportunitiesTableModel::toggleSort(GapSortField field)
{
    // The new sort is set before the rebuild that uses it, and sortChanged comes last, so whoever
    // hears it finds both the sort and the rows up to date.
    m_sort = toggledGapSort(m_sort, field);
    m_settings.setValue(QLatin1String(opportunitiesSortSettingKey), storedGapSort(m_sort));
    rebuild();
    emit sortChanged();
}

void OpportunitiesTableModel::setFilter(const KeywordFilterState &filter)
{
    // An unchanged filter skips the reset, which would make attached views drop their selection
    // for nothing.
    if (filter == m_filter)
        return;
    m_filter = filter;
    rebuild();
}

bool OpportunitiesTableModel::markAdded(const QString &term)
{
    if (m_added.contains(term))
        return false;
    // Inserted before dataChanged, because the view reads m_added again in answer to it. The loop
    // runs on after a match, as several rows may share a term; hidden rows need no signal, since
    // they read m_added when they are next shown.
    m_added.insert(term);
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_gap.at(m_rows.at(r)).term == term)
            emit dataChanged(index(r, addColumn), index(r, addColumn));
    return true;
}

void OpportunitiesTableModel::rebuild()
{
    beginResetModel();
    // The list may change only between the begin and end calls, which tell views to discard their
    // old indexes. rowsRebuilt follows the end, so the table's height and the sheet's page are
    // chosen from the finished rows.
    m_rows = visibleGapIndexes(m_gap, m_filter, m_sort, m_platform);
    endResetModel();
    emit rowsRebuilt();
}

#include "moc_OpportunitiesTableModel.cpp"
