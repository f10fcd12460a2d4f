/*
 * Mirrors the store's sorted rows, minus those the filter rejects, as a flat table. Store changes
 * and a new filter both end in rebuild, which compares the new row ids with the current ones to
 * choose between repainting, moving and resetting. m_visible, m_visibleIds and m_visibleIndex
 * describe the same rows in the same order, so they have to change together. The selection is kept
 * apart from them by row id, so rebuilding or filtering does not lose it.
 */
#include "keywords/lists/ListKeywordTableModel.h"

#include "keywords/research/VerdictBadge.h"
#include "ui/Formatting.h"
#include "ui/table/TableRoles.h"

#include <QSet>

#include <algorithm>
#include <utility>

ListKeywordTableModel::ListKeywordTableModel(KeywordListDetailViewModel &store, QObject *parent)
    : QAbstractTableModel(parent), m_store(store)
{
    connect(&m_store, &KeywordListDetailViewModel::detailChanged, this, &ListKeywordTableModel::rebuild);
    connect(&m_store, &KeywordListDetailViewModel::sortChanged, this, &ListKeywordTableModel::rebuild);
    // Rows the store already holds were announced before these connections existed, so the first
    // fill is made directly.
    rebuild();
}

int ListKeywordTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int ListKeywordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

const KeywordListRow *ListKeywordTableModel::rowAt(int row) const
{
    // An out-of-range row gives null, which also covers the -1 that rowOf returns for an id that
    // is not visible.
    return row >= 0 && row < m_visible.size() ? &m_visible.at(row) : nullptr;
}

int ListKeywordTableModel::rowOf(const QString &id) const
{
    return m_visibleIndex.value(id, -1);
}

namespace {
QString numberOrDash(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("\u2013");
}
} // namespace

// What a screen reader reads in each cell: the text the painted cell shows.
QString ListKeywordTableModel::spokenText(const KeywordListRow &row, int column)
{
    switch (column) {
    case keywordColumn: return row.keyword.term;
    case countryColumn: return row.country.toUpper();
    case popularityColumn:
        // Pending comes first, so a row still being analyzed never reads out an older score or
        // demand band.
        if (row.pending)
            return QStringLiteral("analyzing\u2026");
        // On these platforms only the band counts: without one the cell reads as a dash, even if
        // the row has a numeric popularity.
        if (usesDemandBands(row.effectivePlatform()))
            return row.demand ? QString(row.demand->label + QStringLiteral(" demand")) : QStringLiteral("\u2013");
        return numberOrDash(row.popularity);
    case difficultyColumn: return numberOrDash(row.difficulty);
    case verdictColumn: {
        // The badge takes plain ints; an absent value stays absent instead of turning into 0.
        const auto optInt = [](const std::optional<qint64> &v) { return v ? std::optional<int>(int(*v)) : std::nullopt; };
        return VerdictBadge::tableBadge(row.effectivePlatform(), optInt(row.popularity), row.demand, optInt(row.difficulty), row.popularitySource)
            .label;
    }
    case resultsColumn: return groupedInteger(row.resultsCount);
    case appsColumn: {
        QStringList names;
        // A missing list, an empty one and one whose apps all lack names end in the same "No
        // ranking apps".
        for (const CompetitorApp &app : row.appsInRanking.value_or(QList<CompetitorApp>{}))
            if (app.name)
                names << *app.name;
        return names.isEmpty() ? QStringLiteral("No ranking apps") : names.join(QStringLiteral(", "));
    }
    case removeColumn: return QStringLiteral("Remove from list");
    default: return {};
    }
}

QVariant ListKeywordTableModel::data(const QModelIndex &index, int role) const
{
    const KeywordListRow *row = rowAt(index.row());
    if (!row)
        return {};
    switch (role) {
    case RowRole:
        // This points into m_visible, whose storage is replaced even by a rebuild that finds the
        // same ids, so fetch it again after rowsRebuilt.
        return QVariant::fromValue(quintptr(row));
    case RowIdRole:
        return row->id();
    case tableroles::RowSelectedRole:
        return m_selection.contains(row->id());
    case Qt::CheckStateRole:
        if (index.column() == selectColumn)
            return m_selection.contains(row->id()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::DisplayRole:
        // Other columns return no display text; their wording is available through
        // Qt::AccessibleTextRole.
        if (index.column() == keywordColumn)
            return row->keyword.term;
        return {};
    case Qt::AccessibleTextRole:
        if (index.column() == selectColumn)
            return QString(QStringLiteral("Select ") + row->keyword.term);
        return spokenText(*row, index.column());
    default:
        return {};
    }
}

QVariant ListKeywordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::CheckStateRole && section == selectColumn)
        return headerCheckState();
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case keywordColumn: return QStringLiteral("Keyword");
    case countryColumn: return QStringLiteral("Country");
    case popularityColumn: return QStringLiteral("Popularity");
    case difficultyColumn: return QStringLiteral("Difficulty");
    case verdictColumn: return QStringLiteral("Verdict");
    case resultsColumn: return QStringLiteral("Results");
    case appsColumn: return QStringLiteral("Apps");
    default: return {};
    }
}

// ---- filter and sort --------------------------------------------------------------------------

bool ListKeywordTableModel::passes(const KeywordFilterState &filter, const KeywordListRow &row)
{
    KeywordFilterState::Row values;
    values.country = row.country;
    values.popularity = row.popularitySortValue();
    values.difficulty = row.difficulty ? std::optional<int>(int(*row.difficulty)) : std::nullopt;
    return filter.matches(values);
}

void ListKeywordTableModel::setFilter(const KeywordFilterState &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    // Rebuilding precedes the signal so that listeners of filterChanged already read the filtered
    // rows.
    rebuild();
    emit filterChanged();
}

bool ListKeywordTableModel::firstClickAscending(KeywordListDetailViewModel::SortField field)
{
    using F = KeywordListDetailViewModel::SortField;
    return field == F::keyword || field == F::difficulty;
}

void ListKeywordTableModel::sortBy(KeywordListDetailViewModel::SortField field)
{
    // Nothing is reordered here: the store takes the new sort, and its sortChanged signal brings
    // the rows back through rebuild.
    m_store.setSort(KeywordListDetailViewModel::Sort::select(m_store.sort(), field, firstClickAscending(field)));
}

void ListKeywordTableModel::rebuild()
{
    // A local list, so the filter can remove rows without touching the store's own.
    QList<KeywordListRow> rows = m_store.sortedRows();
    if (m_filter.activeCount() > 0)
        rows.removeIf([this](const KeywordListRow &row) { return !passes(m_filter, row); });
    QList<QString> ids;
    ids.reserve(rows.size());
    for (const KeywordListRow &row : rows)
        ids.append(row.id());

    if (ids == m_visibleIds) {
        // The same rows in the same order (a poll reload, mostly): only rows whose values
        // changed are repainted, and the view keeps its state.
        std::swap(m_visible, rows);
        // After the swap, rows holds the former values, and neighbouring changed rows are gathered
        // into one dataChanged, with first marking the start of the run.
        int first = -1;
        // The loop runs one step past the last row to close a run that reaches the end. With five
        // rows of which 1, 2 and 4 changed, i = 3 reports rows 1 to 2 and i = 5 reports row 4.
        for (int i = 0; i <= m_visible.size(); ++i) {
            const bool changed = i < m_visible.size() && !(m_visible.at(i) == rows.at(i));
            if (changed && first < 0)
                first = i;
            if (!changed && first >= 0) {
                emit dataChanged(index(first, 0), index(i - 1, columnCount_ - 1));
                first = -1;
            }
        }
    } else if (ids.size() == m_visibleIds.size()
               && std::all_of(ids.cbegin(), ids.cend(), [this](const QString &id) { return m_visibleIndex.contains(id); })) {
        // The same rows in another order: the rows move, views keep what they track by index.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Read only after layoutAboutToBeChanged, since views and proxies may create persistent
        // indexes in answer to that signal.
        const QModelIndexList before = persistentIndexList();
        m_visible = std::move(rows);
        // The former ids translate an old row number into its new one. If a, b, c becomes c, a, b,
        // an index on row 0 maps to id a and from there to row 1.
        const QList<QString> oldIds = replaceVisibleIds(std::move(ids));
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &old : before)
            after.append(index(m_visibleIndex.value(oldIds.value(old.row())), old.column()));
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else {
        // Rows came or went, so views must drop their indexes; rows and ids are both replaced
        // inside the reset so no view sees them disagree.
        beginResetModel();
        m_visible = std::move(rows);
        replaceVisibleIds(std::move(ids));
        endResetModel();
    }
    // Both signals follow every rebuild, whichever branch ran. The columns are included because
    // the need for a country column depends on the store's rows.
    emit rowsRebuilt();
    emit columnsChanged();
}

QList<QString> ListKeywordTableModel::replaceVisibleIds(QList<QString> ids)
{
    QList<QString> old = std::exchange(m_visibleIds, std::move(ids));
    m_visibleIndex.clear();
    m_visibleIndex.reserve(m_visibleIds.size());
    for (int i = 0; i < m_visibleIds.size(); ++i)
        m_visibleIndex.insert(m_visibleIds.at(i), i);
    return old;
}

// ---- columns ----------------------------------------------------------------------------------

void ListKeywordTableModel::setTableWidth(int width)
{
    if (width == m_tableWidth)
        return;
    // The column set is compared before and after the new width, so most resize steps stay silent:
    // 940 to 960 crosses the limit and emits, 960 to 1200 does not.
    const bool country = showsCountryColumn();
    const bool results = showsResultsColumn();
    m_tableWidth = width;
    if (country != showsCountryColumn() || results != showsResultsColumn())
        emit columnsChanged();
}

bool ListKeywordTableModel::showsResultsColumn() const
{
    // A width of 0 means not measured yet and counts as wide. At 950 the column shows, at 949 it
    // is gone.
    return !(m_tableWidth > 0 && m_tableWidth < wideTableWidth);
}

bool ListKeywordTableModel::showsCountryColumn() const
{
    if (showsResultsColumn())
        return true;
    const auto &detail = m_store.detail();
    if (!detail)
        return false;
    QSet<QString> countries;
    // Looks at the whole list and not the visible rows, so filtering never makes the column come
    // and go. One demand-band row is enough; otherwise two different countries are needed, such as
    // "us" and "de".
    for (const KeywordListRow &row : detail->keywords) {
        if (usesDemandBands(row.effectivePlatform()))
            return true;
        countries.insert(row.country);
        if (countries.size() > 1)
            return true;
    }
    return false;
}

bool ListKeywordTableModel::demandMode() const
{
    const auto &detail = m_store.detail();
    if (!detail)
        return true;
    // all_of is true for an empty list, which matches the answer given above when no detail is
    // loaded.
    return std::all_of(detail->keywords.cbegin(), detail->keywords.cend(),
                       [](const KeywordListRow &r) { return usesDemandBands(r.effectivePlatform()); });
}

// ---- selection --------------------------------------------------------------------------------

void ListKeywordTableModel::selectionWasChanged()
{
    emit selectionChanged();
    // With no rows there is no valid last index to report. Otherwise all visible cells are
    // repainted, because one action can change many rows.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
    // The header box is derived from the selection, so it has to be refreshed along with the rows.
    emit headerDataChanged(Qt::Horizontal, selectColumn, selectColumn);
}

void ListKeywordTableModel::toggleSelection(const QString &id)
{
    m_selection.toggle(id);
    selectionWasChanged();
}

void ListKeywordTableModel::extendSelection(const QString &id)
{
    // The visible ids supply the order for the range, so it follows the rows as displayed.
    m_selection.extend(id, m_visibleIds);
    selectionWasChanged();
}

// The header box covers every row of the list, rows hidden by the filter included.
void ListKeywordTableModel::toggleSelectAll()
{
    QList<QString> all;
    if (const auto &detail = m_store.detail()) {
        all.reserve(detail->keywords.size());
        for (const KeywordListRow &row : detail->keywords)
            all.append(row.id());
    }
    // Without a loaded detail this passes an empty list.
    m_selection.toggleAll(all);
    selectionWasChanged();
}

void ListKeywordTableModel::clearSelection()
{
    if (m_selection.isEmpty())
        return;
    m_selection.clear();
    selectionWasChanged();
}

Qt::CheckState ListKeywordTableModel::headerCheckState() const
{
    const auto &detail = m_store.detail();
    // Measured against the full list, as in toggleSelectAll, so selecting every filtered row may
    // still show a partial check.
    const HeaderCheck check = m_selection.headerCheck(detail ? detail->keywords.size() : 0);
    return check.on ? Qt::Checked : check.mixed ? Qt::PartiallyChecked : Qt::Unchecked;
}

QList<KeywordListRow> ListKeywordTableModel::selectedRowsInOrder() const
{
    QList<KeywordListRow> out;
    if (m_selection.isEmpty())
        return out;
    // Walking the store's rows gives the order, and also leaves out selected ids whose rows the
    // store no longer has.
    for (const KeywordListRow &row : m_store.sortedRows())
        if (m_selection.contains(row.id()))
            out.append(row);
    return out;
}

#include "moc_ListKeywordTableModel.cpp"
