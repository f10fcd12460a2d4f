/*
 * Presents the view model's optional keyword payload to a Qt table view as a flat list of rows.
 * rebuild() asks appdetail::visibleKeywordIndexes for the filtered and sorted positions and stores
 * them in m_rows; data() then goes back through rowAt() to the payload for each cell, so the
 * indexes have to match the payload they were computed from. Sort and filter changes pass through
 * rebuild(), while selection changes end in selectionDidChange(), which repaints without a model
 * reset. The selection is keyed by keyword id, not by row number, so a re-sort does not move it to
 * other keywords.
 */
#include "appdetail/keywords/TrackedKeywordTableModel.h"

#include "appdetail/AppDetailViewModel.h"
#include "appdetail/keywords/TrackedKeywordOrder.h"
#include "keywords/research/PopularityTrend.h"
#include "ui/Formatting.h"
#include "ui/table/TableRoles.h"

TrackedKeywordTableModel::TrackedKeywordTableModel(AppDetailViewModel &model, QObject *parent) : QAbstractTableModel(parent), m_model(model)
{
    // A new payload can change which keywords exist and where they sit, so the stored indexes have
    // to be computed again.
    connect(&m_model, &AppDetailViewModel::detailChanged, this, &TrackedKeywordTableModel::rebuild);
    // Local rank history is read by trendPositions() and is no input to the row order, so
    // repainting the trend column is enough and the view is spared a reset. With no rows the last
    // index would be row -1, hence the guard.
    connect(&m_model, &AppDetailViewModel::localHistoryChanged, this, [this] {
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, trendColumn), index(int(m_rows.size()) - 1, trendColumn));
    });
    // The payload may already be there at construction, and then no signal would arrive to fill
    // the rows.
    rebuild();
}

// Reads as iOS while there is no payload, so callers need no separate empty case.
StorePlatform TrackedKeywordTableModel::platform() const
{
    const auto &d = m_model.detail();
    return d ? d->trackedApp.effectivePlatform() : StorePlatform::ios;
}

// Counts the keywords before filtering; rowCount() gives the number after it.
int TrackedKeywordTableModel::totalCount() const
{
    const auto &d = m_model.detail();
    return d ? int(d->keywords.size()) : 0;
}

// The rows are swapped between beginResetModel() and endResetModel(), so views drop their old
// indexes before they read new ones. The selection is left as it is, which means ids hidden by the
// filter stay selected.
void TrackedKeywordTableModel::rebuild()
{
    beginResetModel();
    const auto &d = m_model.detail();
    m_rows = d ? appdetail::visibleKeywordIndexes(d->keywords, m_filter, m_sort, d->trackedApp.effectivePlatform()) : QList<qsizetype>{};
    endResetModel();
    // The header checkbox is worked out from the number of visible rows, so it can change although
    // the selection did not.
    emit headerDataChanged(Qt::Horizontal, selectColumn, selectColumn);
    emit rowsRebuilt();
}

int TrackedKeywordTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent would ask for children of a cell; a flat table has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TrackedKeywordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

// Returns a pointer into the payload's keyword list, or null without a payload or for a row out of
// range. Do not keep it beyond the current call chain, since the next payload replaces the list.
const TrackedKeywordRow *TrackedKeywordTableModel::rowAt(int row) const
{
    const auto &d = m_model.detail();
    if (!d || row < 0 || row >= m_rows.size())
        return nullptr;
    const qsizetype i = m_rows.at(row);
    // Between a payload change and the rebuild that follows, a stored index can lie past the end
    // of a shorter list. With index 7 and 5 keywords left this gives null instead of reading out
    // of bounds.
    return i < d->keywords.size() ? &d->keywords.at(i) : nullptr;
}

// 0 stands for "no such row", so callers that act on the id check the row first.
qint64 TrackedKeywordTableModel::idAt(int row) const
{
    const TrackedKeywordRow *r = rowAt(row);
    return r ? r->id : 0;
}

// The order matters: Shift selection takes its range from this list, so it has to match what the
// user sees.
QList<qint64> TrackedKeywordTableModel::visibleIds() const
{
    QList<qint64> ids;
    ids.reserve(m_rows.size());
    for (int r = 0; r < m_rows.size(); ++r)
        ids.append(idAt(r));
    return ids;
}

QList<int> TrackedKeywordTableModel::trendPositions(const TrackedKeywordRow &row) const
{
    // Local history wins as soon as it has an entry for the keyword, even an empty one; the
    // payload's own history is used only when there is no entry.
    const auto it = m_model.rankHistory().constFind(row.id);
    if (it != m_model.rankHistory().cend())
        return *it;
    QList<int> out;
    // Checks in which the app was not ranked carry no position and are left out, so 12, none, 9
    // becomes 12, 9 and the trend joins the two neighbours.
    for (const RankPoint &p : row.history)
        if (p.position)
            out.append(*p.position);
    return out;
}

QVariant TrackedKeywordTableModel::data(const QModelIndex &index, int role) const
{
    const TrackedKeywordRow *r = rowAt(index.row());
    if (!r)
        return {};
    switch (role) {
    // The row travels as a plain integer holding its address, so whoever reads this role has to
    // cast it back and use it at once.
    case RowPointerRole: return QVariant::fromValue(quintptr(r));
    case IdRole: return r->id;
    case TrendRole: return trendValues(r->popularityTrend);
    case tableroles::RowSelectedRole: return m_selection.contains(r->id);
    case tableroles::RowPendingRole:
        // Popularity and difficulty are the two values still being computed for a pending keyword;
        // its other cells show normally.
        return r->pending && (index.column() == popularityColumn || index.column() == difficultyColumn);
    case Qt::CheckStateRole:
        return index.column() == selectColumn ? QVariant(m_selection.contains(r->id) ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Text that is the same on screen and for a screen reader is answered here. The remaining
        // columns return nothing for the display role and go on to the second switch for the
        // accessible text.
        switch (index.column()) {
        case keywordColumn: return r->term;
        case storefrontColumn: return r->country.toUpper();
        // Position 7 reads "#7"; a keyword without a current rank reads "-".
        case positionColumn: return r->current ? QVariant(QStringLiteral("#%1").arg(*r->current)) : QVariant(QStringLiteral("-"));
        default: break;
        }
        if (role == Qt::DisplayRole)
            return {};
        // The painted cells, as a screen reader reads them.
        switch (index.column()) {
        case selectColumn: return QString(QStringLiteral("Select ") + r->term);
        case popularityColumn:
            if (r->pending)
                return QStringLiteral("analyzing\u2026");
            // An estimated demand label takes precedence over the popularity number when a row has
            // one.
            if (r->demand)
                return QString(r->demand->label + QStringLiteral(" demand"));
            return populartrend::spokenWithTrend(r->popularity ? QString::number(*r->popularity) : QStringLiteral("\u2013"), r->popularityTrend);
        case difficultyColumn:
            if (r->pending)
                return QStringLiteral("analyzing\u2026");
            return r->difficulty ? QString::number(*r->difficulty) : QStringLiteral("\u2013");
        case trendColumn: {
            const QList<int> positions = trendPositions(*r);
            return positions.isEmpty() ? QStringLiteral("No trend") : QStringLiteral("Position trend, ") + countedNoun(positions.size(), QStringLiteral("check"));
        }
        case appsColumn: {
            QStringList names;
            // A missing list counts as empty, and apps without a name are skipped, so a list of
            // only unnamed apps also reads "No ranking apps".
            for (const CompetitorApp &app : r->appsInRanking.value_or(QList<CompetitorApp>{}))
                if (app.name)
                    names << *app.name;
            return names.isEmpty() ? QStringLiteral("No ranking apps") : names.join(QStringLiteral(", "));
        }
        // The trash button, by its help text.
        case actionsColumn: return QStringLiteral("Stop tracking keyword");
        default: return {};
        }
    default: return {};
    }
}

QVariant TrackedKeywordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::CheckStateRole && section == selectColumn) {
        const HeaderCheck h = headerCheck();
        return h.on ? Qt::Checked : h.mixed ? Qt::PartiallyChecked : Qt::Unchecked;
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (section) {
        case selectColumn: return role == Qt::AccessibleTextRole ? QVariant(QStringLiteral("Select all")) : QVariant();
        case keywordColumn: return QStringLiteral("Keyword");
        case storefrontColumn: return role == Qt::AccessibleTextRole ? QVariant(QStringLiteral("Storefront")) : QVariant();
        case popularityColumn: return QStringLiteral("Popularity");
        case difficultyColumn: return QStringLiteral("Difficulty");
        case positionColumn: return QStringLiteral("Position");
        // Drawn in capitals, read in title case.
        case trendColumn: return role == Qt::AccessibleTextRole ? QStringLiteral("Trend") : QStringLiteral("TREND");
        case appsColumn: return role == Qt::AccessibleTextRole ? QStringLiteral("Apps in ranking") : QStringLiteral("APPS IN RANKING");
        // The trash buttons' column has no caption.
        case actionsColumn: return role == Qt::AccessibleTextRole ? QVariant(QStringLiteral("Stop tracking")) : QVariant();
        default: return {};
        }
    }
    // The non-Android branch also covers the Mac store and the iOS fallback used while no payload
    // is loaded.
    if (role == Qt::ToolTipRole && section == positionColumn)
        return platform() == StorePlatform::android ? QStringLiteral("Daily check of Google Play's results (usually 30 apps, at most 50)")
                                                    : QStringLiteral("Nightly rank check of the top 200 results");
    return {};
}

// The next sort depends on the current one as well as on the clicked field, so repeated clicks on
// the same header can step through states.
void TrackedKeywordTableModel::sortBy(appdetail::KeywordSortField field)
{
    setSort(appdetail::nextKeywordSort(m_sort, field));
}

// Rebuilds even when the sort is unchanged. The signal comes last, so listeners already find the
// rows in the new order.
void TrackedKeywordTableModel::setSort(const appdetail::KeywordSort &sort)
{
    m_sort = sort;
    rebuild();
    emit sortChanged();
}

void TrackedKeywordTableModel::setFilter(const KeywordFilterState &filter)
{
    // An equal filter must not reset the model, because a reset costs the view its current index.
    if (m_filter == filter)
        return;
    m_filter = filter;
    rebuild();
    emit filterChanged();
}

// Every change to m_selection has to end here, or the rows, the header checkbox and the listeners
// fall out of step.
void TrackedKeywordTableModel::selectionDidChange()
{
    // All columns are included because the selected state belongs to the whole row, and naming the
    // two roles tells views that no text changed.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount_ - 1),
                         {tableroles::RowSelectedRole, Qt::CheckStateRole});
    emit headerDataChanged(Qt::Horizontal, selectColumn, selectColumn);
    emit selectionChanged();
}

void TrackedKeywordTableModel::toggleSelection(qint64 id)
{
    m_selection.toggle(id);
    selectionDidChange();
}

void TrackedKeywordTableModel::extendSelection(qint64 id)
{
    m_selection.extend(id, visibleIds());
    selectionDidChange();
}

// Returns true when the click changed the selection, so the caller can treat a plain click as its
// own.
bool TrackedKeywordTableModel::handleRowClick(int row, Qt::KeyboardModifiers modifiers)
{
    // Without this check a click outside the rows would hand the id 0 to the selection.
    if (!rowAt(row))
        return false;
    if (!m_selection.click(idAt(row), modifiers, visibleIds()))
        return false;
    selectionDidChange();
    return true;
}

// Works on the visible rows, so the filter decides which ids the header checkbox covers.
void TrackedKeywordTableModel::toggleAll()
{
    m_selection.toggleAll(visibleIds());
    selectionDidChange();
}

void TrackedKeywordTableModel::clearSelection()
{
    // Clearing an empty selection emits nothing, which spares listeners a needless update.
    if (m_selection.isEmpty())
        return;
    m_selection.clear();
    selectionDidChange();
}

QString TrackedKeywordTableModel::selectedTermsText() const
{
    const auto &d = m_model.detail();
    if (!d)
        return {};
    // Passes the full keyword list with the same sort and platform that rebuild() uses.
    return appdetail::copiedTerms(d->keywords, m_selection.selected(), m_sort, d->trackedApp.effectivePlatform());
}

#include "moc_TrackedKeywordTableModel.cpp"
