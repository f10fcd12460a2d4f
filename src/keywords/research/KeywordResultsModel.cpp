/*
 * Presents the research model's working terms as a flat Qt table and keeps the selection beside
 * it. New results, a new sort and a new filter all end in rebuild(), which extracts one key per
 * term, filters, sorts and swaps the displayed list inside a model reset. Only the terms are kept
 * between rebuilds; data() fetches each result again by term. The selection is a set of terms too,
 * not of rows, so it survives sorting and filtering, and each rebuild trims it to the terms still
 * being worked on.
 */
#include "keywords/research/KeywordResultsModel.h"

#include "keywords/research/PopularityTrend.h"
#include "ui/table/TableRoles.h"

#include <QCollator>

#include <algorithm>

KeywordResultsModel::KeywordResultsModel(KeywordResearchViewModel &model, QObject *parent)
    : QAbstractTableModel(parent), m_model(model)
{
    connect(&m_model, &KeywordResearchViewModel::resultsChanged, this, &KeywordResultsModel::rebuild);
    // pollExhausted turns pending rows into a note: repaint them.
    connect(&m_model, &KeywordResearchViewModel::changed, this, [this] {
        // The pending count covers terms the filter hides as well, so it can be positive with no
        // rows; the row check keeps index(0, 0) from being invalid then.
        if (m_pendingCount > 0 && rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1), {ExhaustedRole, tableroles::RowNoteRole});
    });
    // The research model may already hold terms, and no signal announces those.
    rebuild();
}

int KeywordResultsModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_displayed.size());
}

int KeywordResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

namespace {
QVariant optionalInt(const std::optional<int> &v)
{
    return v ? QVariant(*v) : QVariant();
}
} // namespace

QVariant KeywordResultsModel::data(const QModelIndex &index, int role) const
{
    // A view may still hold an index from before a rebuild shortened the list, so the row is
    // checked against the current rows.
    if (!index.isValid() || index.row() >= m_displayed.size())
        return {};
    const QString &term = m_displayed.at(index.row());
    // Looked up afresh on every call: no pointer into the research model's storage outlives it.
    const KeywordResult *result = m_model.resultPtr(term);
    // These roles are answered for pending rows too, which is why they come before the null check
    // on the result further down. A role that needs a result belongs in the last switch.
    switch (role) {
    case TermRole:
        return term;
    case PendingRole:
    case tableroles::RowPendingRole:
        return result == nullptr;
    case SelectedRole:
    case tableroles::RowSelectedRole:
        return m_selected.contains(term);
    case tableroles::RowNoteRole:
        return !result && m_model.pollExhausted() ? QStringLiteral("Couldn’t load yet - tap Retry above") : QString();
    case ExhaustedRole:
        return m_model.pollExhausted();
    case ResultRole:
    case tableroles::RowValueRole:
        return result ? QVariant::fromValue(*result) : QVariant();
    case Qt::CheckStateRole:
        // Other columns answer with an invalid value, since even Unchecked would tell a view that
        // the cell has a checkbox.
        return index.column() == selectColumn ? QVariant(m_selected.contains(term) ? Qt::Checked : Qt::Unchecked) : QVariant();
    default:
        break;
    }
    // The painted cells, as a screen reader reads them.
    if (role == Qt::AccessibleTextRole) {
        const auto number = [](const std::optional<int> &v) { return v ? QString::number(*v) : QStringLiteral("\u2013"); };
        switch (index.column()) {
        case selectColumn:
            return QString(QStringLiteral("Select ") + term);
        case popularityColumn:
            if (!result)
                return QStringLiteral("analyzing\u2026");
            // A demand band takes precedence over the numeric popularity when a result has one;
            // the number and its trend are spoken only without a band.
            if (result->demand)
                return QString(result->demand->label + QStringLiteral(" demand"));
            return populartrend::spokenWithTrend(number(result->popularity), result->popularityTrend);
        case difficultyColumn:
            return result ? number(result->difficulty) : QStringLiteral("analyzing\u2026");
        case verdictColumn:
            if (!result)
                return QStringLiteral("analyzing\u2026");
            return VerdictBadge::tableBadge(result->platform.value_or(StorePlatform::ios), result->popularity, result->demand,
                                            result->difficulty, result->popularitySource)
                .label;
        // The keyword, country, competitors and remove columns have no special spoken form here
        // and fall through to the shared text switch below.
        default:
            break;
        }
    }
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole || role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case keywordColumn:
            return role == Qt::ToolTipRole && !result ? QVariant() : QVariant(term);
        case countryColumn:
            return role == Qt::ToolTipRole ? QVariant() : QVariant(QString(flagEmoji(m_model.country()) + QLatin1Char(' ') + m_model.country().toUpper()));
        case competitorsColumn:
            if (role == Qt::ToolTipRole)
                return QString(QStringLiteral("Show apps ranking for “") + term + QStringLiteral("”"));
            if (role == Qt::AccessibleTextRole)
                return QStringLiteral("Apps ranking for this keyword");
            return {};
        case removeColumn:
            return role == Qt::AccessibleTextRole ? QVariant(QStringLiteral("Remove keyword")) : QVariant();
        case verdictColumn:
            // The spoken verdict has already been returned above, so only the painted text is left
            // to answer here; the tooltip stays empty.
            if (role == Qt::DisplayRole && result) {
                return VerdictBadge::tableBadge(result->platform.value_or(StorePlatform::ios), result->popularity, result->demand,
                                                result->difficulty, result->popularitySource)
                    .label;
            }
            return {};
        default:
            return {};
        }
    }
    // Everything below reads the result. A pending row answers with an invalid value, which a
    // caller can tell from a real 0.
    if (!result)
        return {};
    switch (role) {
    case PopularityRole:
        return optionalInt(result->popularity);
    case DifficultyRole:
        return optionalInt(result->difficulty);
    case SourceRole:
        return result->popularitySource ? QVariant(*result->popularitySource) : QVariant();
    case PlatformRole:
        // A result without a platform counts as iOS here, in the verdict and in the sort key; the
        // fallbacks have to stay the same for a row to be ranked as it is shown.
        return rawValue(result->platform.value_or(StorePlatform::ios));
    case TrendRole:
        return trendValues(result->popularityTrend);
    default:
        return {};
    }
}

QVariant KeywordResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::CheckStateRole && section == selectColumn)
        return headerCheckState();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (section) {
        case keywordColumn: return QStringLiteral("Keyword");
        // Drawn in capitals, read in title case.
        case countryColumn: return role == Qt::AccessibleTextRole ? QStringLiteral("Country") : QStringLiteral("COUNTRY");
        case popularityColumn: return QStringLiteral("Popularity");
        case difficultyColumn: return QStringLiteral("Difficulty");
        case verdictColumn: return role == Qt::AccessibleTextRole ? QStringLiteral("Verdict") : QStringLiteral("VERDICT");
        case competitorsColumn: return QStringLiteral("Competitors");
        case selectColumn: return role == Qt::AccessibleTextRole ? QVariant(QStringLiteral("Select all")) : QVariant();
        default: return {};
        }
    }
    if (role == Qt::ToolTipRole && section == popularityColumn) {
        switch (m_model.platform()) {
        case StorePlatform::android:
            return QStringLiteral("Estimated from Google Play search signals. Google does not publish search volume.");
        case StorePlatform::mac:
            return QStringLiteral("Estimated from Mac App Store search signals. Apple does not publish Mac App Store search popularity.");
        case StorePlatform::ios:
            return {};
        }
    }
    return {};
}

// ---- sort and filter --------------------------------------------------------------------------

void KeywordResultsModel::setSort(const Sort &sort)
{
    // An unchanged sort must not reach rebuild(): a model reset makes attached views drop their
    // current index.
    if (sort == m_sort)
        return;
    m_sort = sort;
    // Sent before the rebuild, so a listener reads the new sort() but still the old
    // displayedTerms(); rowsRebuilt is the signal to wait for when the rows matter.
    emit sortChanged();
    rebuild();
}

void KeywordResultsModel::sortBy(ResearchSortField field)
{
    // From the default keyword ascending, a first call with popularity gives popularity
    // descending, a second gives it ascending, and a call with keyword then starts ascending
    // again. The direction of a field left behind is not remembered.
    if (field == m_sort.field) {
        setSort({field, !m_sort.ascending});
        return;
    }
    const bool ascending = field == ResearchSortField::keyword || field == ResearchSortField::difficulty;
    setSort({field, ascending});
}

void KeywordResultsModel::setFilter(const KeywordFilterState &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();
    rebuild();
}

int KeywordResultsModel::rowOf(const QString &term) const
{
    // Gives -1 for a term the filter hides or that is unknown. The search is linear in the
    // displayed rows.
    return int(m_displayed.indexOf(term));
}

void KeywordResultsModel::rebuild()
{
    // Set while removeSelected() works through its terms; it runs the one rebuild itself
    // afterwards.
    if (m_deferRebuild)
        return;
    const QStringList &terms = m_model.workingTerms();
    const bool filtering = filterActive();
    std::vector<RowKey> rows;
    rows.reserve(size_t(terms.size()));
    int pending = 0;
    for (int i = 0; i < terms.size(); ++i) {
        const QString &term = terms.at(i);
        const KeywordResult *r = m_model.resultPtr(term);
        // Counted before the filter is applied, so pendingCount() covers all working terms and not
        // just the visible rows.
        if (!r)
            ++pending;
        RowKey key{term, r, i, std::nullopt, std::nullopt, std::nullopt};
        if (r) {
            const StorePlatform platform = r->platform.value_or(StorePlatform::ios);
            // The filter below and the sort both use this derived value rather than the raw
            // popularity, so a row is filtered by the same number it is ranked by.
            key.popularity = popularitySortValue(platform, r->popularity, r->popularitySource, r->demand);
            key.difficulty = r->difficulty;
            key.competitors = r->resultsCount;
        }
        if (filtering) {
            // A pending term has no values to test, so any active filter hides it until its result
            // arrives and a rebuild runs.
            if (!r)
                continue;
            // Both bounds are inclusive and either may be missing. With a minimum of 20 and a
            // maximum of 50, the values 20 and 50 stay while 19, 51 and a missing popularity go.
            // With neither bound set, a missing popularity passes.
            if (m_filter.popMin || m_filter.popMax) {
                if (!key.popularity || (m_filter.popMin && *key.popularity < *m_filter.popMin)
                    || (m_filter.popMax && *key.popularity > *m_filter.popMax))
                    continue;
            }
            if (m_filter.diffMin || m_filter.diffMax) {
                if (!key.difficulty || (m_filter.diffMin && *key.difficulty < *m_filter.diffMin)
                    || (m_filter.diffMax && *key.difficulty > *m_filter.diffMax))
                    continue;
            }
        }
        rows.push_back(std::move(key));
    }

    const bool asc = m_sort.ascending;
    // Values present come first in both directions; ties keep the working order (stable sort).
    auto numeric = [asc](const auto &a, const auto &b) {
        // Sorting 30, none, 50, 30 gives 30, 30, 50, none ascending and 50, 30, 30, none
        // descending: direction only affects pairs that both have a value.
        if (a.has_value() != b.has_value())
            return a.has_value();
        // Two missing values must compare as equal. Without this the code would read empty
        // optionals, and a comparator that puts each before the other breaks what std::stable_sort
        // requires.
        if (!a.has_value())
            return false;
        return asc ? *a < *b : *a > *b;
    };
    switch (m_sort.field) {
    case ResearchSortField::keyword: {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // Sort keys once; comparing them is much cheaper than comparing the strings each time.
        std::vector<std::pair<QCollatorSortKey, size_t>> keys;
        keys.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            keys.emplace_back(collator.sortKey(rows[i].term), i);
        std::stable_sort(keys.begin(), keys.end(), [asc](const auto &a, const auto &b) {
            // Descending order flips the comparison instead of reversing the finished list, which
            // would also reverse the working order among ties.
            const int c = a.first.compare(b.first);
            return asc ? c < 0 : c > 0;
        });
        std::vector<RowKey> sorted;
        sorted.reserve(rows.size());
        // The sorted pairs carry the old row positions. Each position occurs once, so no row is
        // moved from twice.
        for (const auto &k : keys)
            sorted.push_back(std::move(rows[k.second]));
        rows = std::move(sorted);
        break;
    }
    case ResearchSortField::popularity:
        std::stable_sort(rows.begin(), rows.end(), [&](const RowKey &a, const RowKey &b) { return numeric(a.popularity, b.popularity); });
        break;
    case ResearchSortField::difficulty:
        std::stable_sort(rows.begin(), rows.end(), [&](const RowKey &a, const RowKey &b) { return numeric(a.difficulty, b.difficulty); });
        break;
    case ResearchSortField::competitors:
        std::stable_sort(rows.begin(), rows.end(), [&](const RowKey &a, const RowKey &b) { return numeric(a.competitors, b.competitors); });
        break;
    }

    // All sorting is done by now, so the reset brackets just the swap. The pending count is set
    // before endResetModel() so that handlers of the reset see rows and count that belong
    // together.
    beginResetModel();
    m_displayed.clear();
    m_displayed.reserve(qsizetype(rows.size()));
    for (const RowKey &r : rows) {
        m_displayed.append(r.term);
    }
    m_pendingCount = pending;
    endResetModel();
    // Runs after the reset, so a selectionChanged listener already finds the new rows; rowsRebuilt
    // comes last, when rows, count and selection are all settled.
    pruneSelection();
    emit rowsRebuilt();
}

// ---- selection --------------------------------------------------------------------------------

void KeywordResultsModel::pruneSelection()
{
    // Terms that left the research (Clear, row removal) leave the selection too, so the
    // selection toolbar's count and Copy only ever speak of terms that are there.
    if (m_selected.isEmpty())
        return;
    // Compared with the working terms, not the displayed ones: with five terms selected and a
    // filter that leaves two visible, all five stay selected. Both iterators must come from the
    // same list, so this relies on workingTerms() returning a reference.
    const QSet<QString> working(m_model.workingTerms().cbegin(), m_model.workingTerms().cend());
    const qsizetype before = m_selected.size();
    m_selected.intersect(working);
    if (m_selected.size() != before)
        emit selectionChanged();
}

void KeywordResultsModel::setSelectedTerms(const QSet<QString> &terms)
{
    m_selected = terms;
    // Reports every row instead of working out which ones changed; the role list tells views that
    // only the selection state is affected.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1), {SelectedRole, Qt::CheckStateRole});
    emit headerDataChanged(Qt::Horizontal, selectColumn, selectColumn);
    emit selectionChanged();
}

void KeywordResultsModel::toggleSelection(const QString &term)
{
    QSet<QString> next = m_selected;
    if (!next.remove(term))
        next.insert(term);
    // Set even when the click deselected the term, and before the signals go out, so their
    // listeners read the new anchor.
    m_anchor = term;
    setSelectedTerms(next);
}

void KeywordResultsModel::extendSelection(const QString &term)
{
    std::optional<QString> anchor = m_anchor;
    // Without an anchor any selected term stands in. A QSet has no order, so which one is picked
    // is arbitrary, and it is not stored as the anchor.
    if (!anchor && !m_selected.isEmpty())
        anchor = *m_selected.cbegin();
    if (!anchor) {
        toggleSelection(term);
        return;
    }
    const qsizetype i = m_displayed.indexOf(*anchor);
    const qsizetype j = m_displayed.indexOf(term);
    // The anchor or the term may be hidden by the filter or gone. No range can be drawn then, so
    // the click acts as a plain toggle and moves the anchor to this term.
    if (i < 0 || j < 0) {
        toggleSelection(term);
        return;
    }
    // The range is added to the selection in either direction. With a, b, c, d, e displayed and
    // the anchor on d, extending to b adds rows 1 to 3, that is b, c and d. The anchor stays on d
    // for the next extension.
    QSet<QString> next = m_selected;
    for (qsizetype k = std::min(i, j); k <= std::max(i, j); ++k)
        next.insert(m_displayed.at(k));
    setSelectedTerms(next);
}

void KeywordResultsModel::clearSelection()
{
    setSelectedTerms({});
}

Qt::CheckState KeywordResultsModel::headerCheckState() const
{
    // Comparing sizes is enough as long as the selection holds only working terms, which pruning
    // maintains. With three terms, three selected reads Checked, one PartiallyChecked and none
    // Unchecked; the total check keeps an empty table Unchecked.
    const qsizetype total = m_model.workingTerms().size();
    if (total > 0 && m_selected.size() == total)
        return Qt::Checked;
    if (!m_selected.isEmpty())
        return Qt::PartiallyChecked;
    return Qt::Unchecked;
}

void KeywordResultsModel::toggleSelectAll()
{
    if (m_selected.size() == m_model.workingTerms().size()) {
        setSelectedTerms({});
        return;
    }
    // Takes the terms hidden by the filter as well, in line with headerCheckState(), which also
    // counts against the full list.
    const QStringList &terms = m_model.workingTerms();
    setSelectedTerms(QSet<QString>(terms.cbegin(), terms.cend()));
}

QString KeywordResultsModel::selectedText() const
{
    QStringList out;
    // Walks the working list because the set has no order; the text therefore does not depend on
    // the table's sort.
    for (const QString &t : m_model.workingTerms())
        if (m_selected.contains(t))
            out.append(t);
    return out.join(QStringLiteral(", "));
}

QString KeywordResultsModel::displayedText() const
{
    return m_displayed.join(QStringLiteral(", "));
}

void KeywordResultsModel::removeSelected()
{
    // Collected up front, since removing a term changes the very list this loop walks.
    QStringList doomed;
    for (const QString &t : m_model.workingTerms())
        if (m_selected.contains(t))
            doomed.append(t);
    // One rebuild for the whole removal, not one per term.
    m_deferRebuild = true;
    for (const QString &t : doomed)
        m_model.removeTerm(t);
    // Lowered before the call below, which would otherwise return without doing anything.
    m_deferRebuild = false;
    // Emptied directly so that pruning inside rebuild() finds nothing to report; the final
    // setSelectedTerms() then announces the change once.
    m_selected.clear();
    rebuild();
    setSelectedTerms({});
}

QString KeywordResultsModel::resultsStatusText(int shown, int total, bool filterActive)
{
    // A filter that hides nothing reads like no filter: 12 shown of 12 gives "12 keywords". The
    // plural follows the total, not the shown count.
    const QString text = filterActive && shown != total ? QString(groupedInteger(shown) + QStringLiteral(" of ") + groupedInteger(total))
                                                        : groupedInteger(total);
    return text + (total == 1 ? QStringLiteral(" keyword") : QStringLiteral(" keywords"));
}

#include "moc_KeywordResultsModel.cpp"
