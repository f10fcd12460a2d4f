/*
 * Turns the coverage rows of an analysis into the rows and cell texts of a table. The functions in
 * the coverage namespace hold no state: they filter, order and label rows, and the model calls
 * them with its own fields. Its setters for inputs, sort, status filter and query compare the new
 * value with the stored one and, on a difference, go through rebuild(), which derives m_rows
 * afresh inside a model reset. The views then read m_rows through data(), so a change to the
 * inputs or filters that skips rebuild() would leave the old rows on display.
 */
#include "optimizer/CoverageTableModel.h"

#include "ui/Countries.h"
#include "ui/table/TableRoles.h"

#include <algorithm>
#include <cmath>

namespace coverage {

std::optional<qint64> demandSortValue(const CoverageRow &row)
{
    // Demand wins over popularity when a row has both. Bands outside 1 to 4 fall into the nearest
    // end: band 0 gives 12 and band 6 gives 75.
    if (row.demand) {
        const qint64 band = row.demand->band;
        if (band <= 1)
            return 12;
        if (band == 2)
            return 22;
        if (band == 3)
            return 42;
        if (band == 4)
            return 57;
        return 75;
    }
    // The test is for presence, not for a non-zero number, so a popularity of 0 is returned as 0.
    if (row.popularity)
        return row.popularity;
    if (row.popularitySource == QLatin1String("below_floor"))
        return 5;
    return std::nullopt;
}

int statusRank(const QString &status)
{
    if (status == QLatin1String("covered"))
        return 2;
    if (status == QLatin1String("partial"))
        return 1;
    return 0;
}

namespace {
// A missing a yields false whatever the direction, and a missing b then yields true, so rows
// without a value stay last. Two missing values tie, which keeps this a strict order as
// std::stable_sort requires.
bool valueOrder(const std::optional<qint64> &a, const std::optional<qint64> &b, bool ascending)
{
    if (!a)
        return false;
    if (!b)
        return true;
    return ascending ? *a < *b : *a > *b;
}
} // namespace

bool precedes(const CoverageRow &a, const CoverageRow &b, const CoverageSort &sort)
{
    switch (sort.field) {
    case CoverageSortField::keyword:
        // Terms that differ merely in case, such as "Photo" and "photo", count as equal in both
        // directions, so the stable sort leaves them in the analysis's order.
        return localizedOrder(a.term, b.term, sort.ascending) && a.term.compare(b.term, Qt::CaseInsensitive) != 0;
    case CoverageSortField::popularity:
        return valueOrder(demandSortValue(a), demandSortValue(b), sort.ascending);
    case CoverageSortField::difficulty:
        return valueOrder(a.difficulty, b.difficulty, sort.ascending);
    case CoverageSortField::position:
        return valueOrder(a.position, b.position, sort.ascending);
    case CoverageSortField::status: {
        const int ra = statusRank(a.status), rb = statusRank(b.status);
        return sort.ascending ? ra < rb : ra > rb;
    }
    }
    return false;
}

CoverageSort toggled(const CoverageSort &sort, CoverageSortField field)
{
    // A second click on the same column flips it. A new column starts ascending, except
    // popularity, which starts with the highest: from the default sort, difficulty gives
    // ascending, and difficulty again gives descending.
    if (sort.field == field)
        return {field, !sort.ascending};
    return {field, field != CoverageSortField::popularity};
}

QList<CoverageRow> visibleRows(const QList<CoverageRow> &rows, const std::optional<QString> &statusFilter, const QString &query,
                               const CoverageSort &sort)
{
    // Trims spaces and tabs at both ends. A query of blanks leaves from equal to to, so the needle
    // is empty and the search lets every row through.
    qsizetype from = 0, to = query.size();
    while (from < to && (query[from] == u' ' || query[from] == u'\t'))
        ++from;
    while (to > from && (query[to - 1] == u' ' || query[to - 1] == u'\t'))
        --to;
    const QString needle = query.mid(from, to - from).toLower();
    QList<CoverageRow> out;
    out.reserve(rows.size());
    for (const CoverageRow &r : rows) {
        if (statusFilter && r.status != *statusFilter)
            continue;
        if (!needle.isEmpty() && !r.term.toLower().contains(needle))
            continue;
        out.append(r);
    }
    std::stable_sort(out.begin(), out.end(), [&sort](const CoverageRow &a, const CoverageRow &b) { return precedes(a, b, sort); });
    return out;
}

StatusCounts statusCounts(const MetadataAnalysis &a)
{
    return {a.coveredCount, a.partialCount, a.totalCount - a.coveredCount - a.partialCount};
}

std::optional<qint64> coveragePercent(const MetadataAnalysis &a)
{
    if (a.totalCount <= 0)
        return std::nullopt;
    // 1 covered of 8 is 12.5 and becomes 13.
    return qint64(std::round(double(a.coveredCount) * 100.0 / double(a.totalCount)));
}

QList<double> trendValues(const CoverageRow &row)
{
    // Gaps are dropped, not filled: a history of 10, none, 30 gives two points, 10 and 30.
    QList<double> out;
    if (row.history)
        for (const auto &v : *row.history)
            if (v)
                out.append(double(*v));
    return out;
}

QString statusLabel(const QString &status)
{
    // Splitting keeps empty pieces, so a double space survives the join.
    QStringList words = status.split(QLatin1Char(' '));
    for (QString &w : words)
        if (!w.isEmpty())
            w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

bool showsTrend(qreal cardWidth)
{
    return cardWidth == 0 || cardWidth >= 460;
}

} // namespace coverage

CoverageTableModel::CoverageTableModel(QObject *parent) : QAbstractTableModel(parent) {}

bool CoverageTableModel::setInputs(const CoverageInputs &inputs)
{
    if (inputs == m_inputs)
        return false;
    m_inputs = inputs;
    rebuild();
    return true;
}

void CoverageTableModel::setSort(const CoverageSort &sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    rebuild();
}

void CoverageTableModel::setStatusFilter(const std::optional<QString> &status)
{
    if (status == m_statusFilter)
        return;
    m_statusFilter = status;
    rebuild();
}

void CoverageTableModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    rebuild();
}

void CoverageTableModel::clearFilters()
{
    // Both filters go before the single rebuild, so the views see one reset instead of two.
    m_statusFilter.reset();
    m_query.clear();
    rebuild();
}

void CoverageTableModel::rebuild()
{
    beginResetModel();
    m_rows = m_inputs.analysis ? coverage::visibleRows(m_inputs.analysis->coverage, m_statusFilter, m_query, m_sort) : QList<CoverageRow>();
    ++m_resets;
    endResetModel();
}

int CoverageTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CoverageTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant CoverageTableModel::data(const QModelIndex &index, int role) const
{
    // An index kept from before a reset can point past a shorter list, hence the check on the row.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const CoverageRow &r = m_rows.at(index.row());
    if (role == tableroles::RowValueRole)
        return QVariant::fromValue(r);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case keywordColumn: return r.term;
        case popularityColumn: {
            const auto v = coverage::demandSortValue(r);
            // The cell shows the demand label while sorting uses the number behind it. Without
            // demand the number itself is shown, so a "below_floor" row reads 5.
            return r.demand ? QVariant(r.demand->label) : v ? QVariant(QString::number(*v)) : QVariant(QStringLiteral("-"));
        }
        case difficultyColumn: return r.difficulty ? QString::number(*r.difficulty) : QStringLiteral("-");
        case positionColumn: return r.position ? QStringLiteral("#") + QString::number(*r.position) : QStringLiteral("-");
        case trendColumn: return QString();
        case statusColumn: return coverage::statusLabel(r.status);
        default: break;
        }
    }
    if (role == Qt::ToolTipRole && index.column() == keywordColumn)
        return r.term;
    return {};
}

QVariant CoverageTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles follow the order of the Column enum; a column added there needs its title here,
    // or the lookup runs past the array.
    static const char *const titles[] = {"Keyword", "Pop", "Diff", "Pos", "Trend", "Status"};
    return section >= 0 && section < columnCount_ ? QString::fromLatin1(titles[section]) : QVariant();
}

#include "moc_CoverageTableModel.cpp"
