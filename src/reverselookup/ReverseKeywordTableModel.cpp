/*
 * Turns a store's ranking into a sorted table for Qt views and keeps the multiple selection beside
 * it. The store's changed signal leads to pullFromStore, which hands rows and country to setRows;
 * resort then rebuilds m_sorted, the list that row numbers and Shift ranges refer to. Replacing or
 * reordering rows goes through a model reset, while user selection changes go through
 * emitSelectionRepaint and leave the rows in place. The selection holds keyword ids, not row
 * numbers, so it survives sorting. Delegates, tooltips and screen readers are answered from
 * m_sorted and the selection.
 */
#include "reverselookup/ReverseKeywordTableModel.h"

#include "keywords/research/PopularityTrend.h"
#include "keywords/research/VerdictBadge.h"
#include "ui/Formatting.h"
#include "ui/table/TableRoles.h"

#include <algorithm>

ReverseKeywordTableModel::ReverseKeywordTableModel(ReverseRankingStore *store, QObject *parent) : QAbstractTableModel(parent)
{
    setStore(store);
}

// Drops the old connection first, so a table moved to another store is no longer refilled by the
// previous one. The final pull shows what the new store already holds without waiting for its next
// signal; a null store gives no rows and no country.
void ReverseKeywordTableModel::setStore(ReverseRankingStore *store)
{
    if (m_storeConnection)
        disconnect(m_storeConnection);
    m_store = store;
    if (store)
        m_storeConnection = connect(store, &ReverseRankingStore::changed, this, &ReverseKeywordTableModel::pullFromStore);
    pullFromStore();
}

void ReverseKeywordTableModel::pullFromStore()
{
    // One branch of the conditional is a temporary, so the result is one too; binding it to a
    // const reference keeps it alive to the end of the method.
    const std::optional<ReverseRanking> &ranking = m_store ? m_store->ranking() : std::optional<ReverseRanking>();
    const std::optional<QString> country = ranking ? std::optional<QString>(ranking->country) : std::nullopt;
    const QList<ReverseKeywordRow> rows = ranking ? ranking->rows : QList<ReverseKeywordRow>();
    // A ranking can also differ just in its total or deepening fields, which this table does not
    // show. Returning here spares the views a reset, which would make them lose their current
    // index.
    if (rows == m_rows && country == m_country)
        return;
    setRows(rows, country);
}

void ReverseKeywordTableModel::setRows(QList<ReverseKeywordRow> rows, std::optional<QString> country)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Compared before m_country is overwritten. Going from a country to no ranking counts as a
    // change as well, since an empty optional differs from one with a value. A reload within one
    // country does not, and selected ids then stay selected even if their row has gone.
    const bool countryChanged = country != m_country;
    m_country = std::move(country);
    if (countryChanged)
        m_selection.clear();
    resort();
    endResetModel();
    // Sent after endResetModel, so that listeners asking for the selected terms or the header tick
    // see the new rows.
    if (countryChanged)
        emit selectionChanged();
}

// Starts from m_rows rather than the last order, so rows that compare equal keep the store's order
// whatever sorts came before. Call it between beginResetModel and endResetModel, because it moves
// rows without telling the views.
void ReverseKeywordTableModel::resort()
{
    m_sorted = m_rows;
    const ReverseKeywordSortField field = m_sort.field;
    const bool ascending = m_sort.ascending;
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [field, ascending](const ReverseKeywordRow &a, const ReverseKeywordRow &b) { return areInIncreasingOrder(field, a, b, ascending); });
}

void ReverseKeywordTableModel::setSort(Sort sort)
{
    if (sort == m_sort)
        return;
    beginResetModel();
    m_sort = sort;
    resort();
    endResetModel();
    emit sortChanged();
}

// A click on the sorted column flips it only if it is in its starting direction. From the initial
// popularity descending, a click on Popularity gives ascending and the next one descending again;
// a click on Keyword then starts at ascending.
void ReverseKeywordTableModel::headerClicked(ReverseKeywordSortField field)
{
    const bool startsAscending = field == ReverseKeywordSortField::term || field == ReverseKeywordSortField::position;
    if (m_sort.field == field && m_sort.ascending == startsAscending)
        setSort({field, !startsAscending});
    else
        setSort({field, startsAscending});
}

std::optional<ReverseKeywordSortField> ReverseKeywordTableModel::sortFieldOf(int column)
{
    switch (column) {
    case keywordColumn:
        return ReverseKeywordSortField::term;
    case positionColumn:
        return ReverseKeywordSortField::position;
    case popularityColumn:
        return ReverseKeywordSortField::popularity;
    case difficultyColumn:
        return ReverseKeywordSortField::difficulty;
    default:
        return std::nullopt;
    }
}

QList<qint64> ReverseKeywordTableModel::sortedIds() const
{
    QList<qint64> ids;
    ids.reserve(m_sorted.size());
    for (const ReverseKeywordRow &r : m_sorted)
        ids.append(r.keywordId);
    return ids;
}

// A platform set on the table wins, then the one of the request's store app; iOS is the fallback
// when there is no store, request or app.
StorePlatform ReverseKeywordTableModel::tablePlatform() const
{
    if (m_platform)
        return *m_platform;
    if (!m_store || !m_store->request())
        return StorePlatform::ios;
    const std::optional<StoreAppRef> app = m_store->request()->storeApp();
    return app ? app->platform : StorePlatform::ios;
}

void ReverseKeywordTableModel::emitSelectionRepaint()
{
    // With no rows the last index would be row -1, so the repaint is left out, but
    // selectionChanged still goes out. The range spans the whole table because a Shift range or
    // the header tick can alter many rows at once.
    if (!m_sorted.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_sorted.size()) - 1, columnCount_ - 1));
    emit selectionChanged();
}

void ReverseKeywordTableModel::toggle(qint64 keywordId)
{
    m_selection.toggle(keywordId);
    emitSelectionRepaint();
}

void ReverseKeywordTableModel::extendSelection(qint64 keywordId)
{
    // The ids go in displayed order, so a range follows what the user sees; after another sort the
    // same two ends can enclose other keywords.
    m_selection.extend(keywordId, sortedIds());
    emitSelectionRepaint();
}

bool ReverseKeywordTableModel::rowClicked(int row, Qt::KeyboardModifiers modifiers)
{
    if (row < 0 || row >= m_sorted.size())
        return false;
    if (!m_selection.click(m_sorted.at(row).keywordId, modifiers, sortedIds()))
        return false;
    emitSelectionRepaint();
    return true;
}

void ReverseKeywordTableModel::toggleAll()
{
    m_selection.toggleAll(sortedIds());
    emitSelectionRepaint();
}

void ReverseKeywordTableModel::setSelected(const QList<qint64> &ids)
{
    // Duplicates collapse in the set, so 4, 4, 9 equals a selection of 4 and 9. Equal sets return
    // without a signal, which keeps a listener that writes the selection back from looping.
    const QSet<qint64> next(ids.cbegin(), ids.cend());
    if (next == m_selection.selected())
        return;
    m_selection.replace(next);
    emitSelectionRepaint();
}

void ReverseKeywordTableModel::clearSelection()
{
    m_selection.clear();
    emitSelectionRepaint();
}

QStringList ReverseKeywordTableModel::selectedTerms() const
{
    QStringList terms;
    // Walks the rows, not the ids, which gives the displayed order and passes over selected ids
    // that have no row at present.
    for (const ReverseKeywordRow &r : m_sorted) {
        if (m_selection.contains(r.keywordId))
            terms.append(r.term);
    }
    return terms;
}

QString ReverseKeywordTableModel::seenText(const QString &capturedAt)
{
    const QString day = capturedAt.left(10);
    const std::optional<QDate> date = parseDayKey(day);
    // Text shorter than ten characters is returned unchanged even if it would parse as a day:
    // "unknown" has seven and comes back as it is.
    if (!date || day.size() != 10)
        return day;
    return shortDayText(*date);
}

int ReverseKeywordTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sorted.size());
}

int ReverseKeywordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant ReverseKeywordTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_sorted.size())
        return {};
    const ReverseKeywordRow &row = m_sorted.at(index.row());
    switch (role) {
    case tableroles::RowValueRole:
        return QVariant::fromValue(row);
    case tableroles::RowSelectedRole:
        // A tick table reports no row as selected here, while the check state below still follows
        // the selection.
        return !m_tickTable && m_selection.contains(row.keywordId);
    case TrendRole:
        return trendValues(row.popularityTrend);
    case Qt::CheckStateRole:
        if (index.column() == selectColumn)
            return m_selection.contains(row.keywordId) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::AccessibleTextRole:
        // The painted cells, as a screen reader reads them (the others read their text).
        switch (index.column()) {
        case selectColumn: return QString(QStringLiteral("Select ") + row.term);
        case keywordColumn: return row.term;
        case popularityColumn:
            // Where demand bands apply, the band's label is spoken, or nothing without one;
            // elsewhere it is the number with its trend.
            if (usesDemandBands(tablePlatform()))
                return row.demand ? QVariant(QString(row.demand->label + QStringLiteral(" demand"))) : QVariant();
            if (const auto v = sortValue(row, ReverseKeywordSortField::popularity))
                return populartrend::spokenWithTrend(QString::number(*v), row.popularityTrend);
            return {};
        case verdictColumn: return verdictBadge(row).label;
        default: return {};
        }
    case Qt::ToolTipRole:
        if (index.column() == keywordColumn)
            return row.term;
        if (index.column() == positionColumn) {
            if (const auto note = row.positionSourceNote(tablePlatform()))
                return *note;
            return {};
        }
        if (index.column() == seenColumn)
            return QString(QStringLiteral("Seen ") + seenText(row.capturedAt));
        return {};
    case Qt::DisplayRole:
        switch (index.column()) {
        case keywordColumn:
            return row.term;
        case positionColumn:
            return row.position ? QString(QStringLiteral("#") + QString::number(*row.position)) : QStringLiteral("-");
        case popularityColumn:
            // Shows the number the column sorts by, so a cell agrees with its place in the order:
            // a row without demand or popularity whose source is below_floor reads 5.
            if (const auto v = sortValue(row, ReverseKeywordSortField::popularity))
                return QString::number(*v);
            return QStringLiteral("-");
        case difficultyColumn:
            return row.difficulty ? QString::number(*row.difficulty) : QStringLiteral("-");
        case seenColumn:
            return seenText(row.capturedAt);
        default:
            return {};
        }
    default:
        return {};
    }
}

tablepaint::CapsuleBadge ReverseKeywordTableModel::verdictBadge(const ReverseKeywordRow &row) const
{
    return VerdictBadge::tableBadge(tablePlatform(), row.popularity, row.demand, row.difficulty, row.popularitySource);
}

QVariant ReverseKeywordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::CheckStateRole && section == selectColumn) {
        const HeaderCheck check = headerCheck();
        return check.on ? Qt::Checked : check.mixed ? Qt::PartiallyChecked : Qt::Unchecked;
    }
    // Drawn in capitals where the table shows them so, read in title case.
    if (role == Qt::AccessibleTextRole) {
        if (section == selectColumn)
            return QStringLiteral("Select all");
        if (section == verdictColumn)
            return QStringLiteral("Verdict");
        if (section == seenColumn)
            return QStringLiteral("Seen");
        // The remaining titles are already in title case, so their display text serves. The call
        // passes another role and therefore recurses just once.
        return headerData(section, orientation, Qt::DisplayRole);
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case keywordColumn:
        return QStringLiteral("Keyword");
    case positionColumn:
        return QStringLiteral("Position");
    case popularityColumn:
        return QStringLiteral("Popularity");
    case difficultyColumn:
        return QStringLiteral("Difficulty");
    case verdictColumn:
        return QStringLiteral("VERDICT");
    case seenColumn:
        return QStringLiteral("SEEN");
    default:
        return QString();
    }
}

#include "moc_ReverseKeywordTableModel.cpp"
