/*
 * Serves terms to a table view through an index list: m_visible holds positions in m_terms, and a
 * view's row number is looked up there before any term is read. setTerms(), setFilter() and
 * setQuery() store their input inside a model reset and then call refilter(), which alone rebuilds
 * that list, so the three can be called in any order. The static text helpers depend on nothing
 * but the term passed in, and data() builds its note cell, tooltip and accessible name from them.
 */
#include "keywords/history/KeywordTermsModel.h"

#include "keywords/history/KeywordHistoryValues.h"
#include "ui/Formatting.h"
#include "ui/table/TableRoles.h"

KeywordTermsModel::KeywordTermsModel(QObject *parent) : QAbstractTableModel(parent) {}

void KeywordTermsModel::setTerms(QList<KeywordHistoryTerm> terms)
{
    // The old indexes in m_visible may point past the end of the new list until refilter() has
    // run, so the whole swap stays inside the reset, where views do not read rows.
    beginResetModel();
    m_terms = std::move(terms);
    m_composed.clear();
    m_composed.reserve(m_terms.size());
    m_removedCount = 0;
    for (const KeywordHistoryTerm &t : m_terms) {
        m_composed.append(t.term.normalized(QString::NormalizationForm_C));
        m_removedCount += t.live ? 0 : 1;
    }
    refilter();
    endResetModel();
    // Sent after the reset, when the counts and rows agree. The filter and query setters do not
    // send it, because the counts cover all terms, shown or not.
    emit countsChanged();
}

void KeywordTermsModel::setFilter(Filter filter)
{
    // A reset makes views drop their selection and current index, so an unchanged filter must not
    // cause one.
    if (filter == m_filter)
        return;
    beginResetModel();
    m_filter = filter;
    refilter();
    endResetModel();
}

void KeywordTermsModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    beginResetModel();
    m_query = query;
    refilter();
    endResetModel();
}

void KeywordTermsModel::refilter()
{
    m_visible.clear();
    // Both sides are in composed form, so an "é" typed as "e" plus a combining accent still finds
    // a term holding the single character. An empty needle lets all terms through.
    const QString needle = normalizedKeywordTerm(m_query).normalized(QString::NormalizationForm_C);
    for (int i = 0; i < m_terms.size(); ++i) {
        const KeywordHistoryTerm &t = m_terms.at(i);
        if ((m_filter == Filter::live && !t.live) || (m_filter == Filter::removed && t.live))
            continue;
        if (!needle.isEmpty() && !m_composed.at(i).contains(needle))
            continue;
        m_visible.append(i);
    }
}

QList<KeywordHistoryTerm> KeywordTermsModel::visibleTerms() const
{
    QList<KeywordHistoryTerm> out;
    out.reserve(m_visible.size());
    for (int i : m_visible)
        out.append(m_terms.at(i));
    return out;
}

QString KeywordTermsModel::emptyText() const
{
    // The query is stored as typed, so the message quotes the user's own spelling, less the outer
    // spaces, and not the normalised needle.
    const QString trimmed = m_query.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Nothing here yet.");
    return QStringLiteral("You have not used \"") + trimmed + QStringLiteral("\" in this localization.");
}

QString KeywordTermsModel::shownNote(const KeywordHistoryTerm &term)
{
    return term.note.value_or(QString()).trimmed();
}

bool KeywordTermsModel::isAnnotated(const KeywordHistoryTerm &term)
{
    // A recognised verdict is enough without a note, and a note of nothing but spaces does not
    // count.
    return keywordVerdictFromRaw(term.retest).has_value() || !shownNote(term).isEmpty();
}

QString KeywordTermsModel::noteHelp(const KeywordHistoryTerm &term)
{
    const QString note = shownNote(term);
    return note.isEmpty() ? QStringLiteral("Say whether this term is worth testing again, and what you saw when it ran.") : note;
}

QString KeywordTermsModel::noteAccessibleName(const KeywordHistoryTerm &term)
{
    return (isAnnotated(term) ? QStringLiteral("Edit the note on ") : QStringLiteral("Add a note on ")) + term.term;
}

QString KeywordTermsModel::runsText(const KeywordHistoryTerm &term)
{
    return term.stints >= 2 ? groupedInteger(term.stints) + QStringLiteral(" runs") : QString();
}

int KeywordTermsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : int(m_visible.size());
}

int KeywordTermsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

namespace {
QString versionAndDate(const std::optional<QString> &version, const std::optional<QString> &day)
{
    // Version "1.2" without a date gives "1.2"; a date without a version gives "-", two spaces and
    // the date.
    const QString date = historyDateText(day);
    const QString v = version.value_or(QStringLiteral("-"));
    return date.isEmpty() ? v : v + QStringLiteral("  ") + date;
}
} // namespace

QVariant KeywordTermsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    const KeywordHistoryTerm &t = m_terms.at(m_visible.at(index.row()));
    if (role == tableroles::RowValueRole)
        return QVariant::fromValue(t);
    if (role == Qt::ToolTipRole) {
        if (index.column() == termColumn)
            return t.term;
        if (index.column() == noteColumn)
            return noteHelp(t);
        return {};
    }
    if (role == Qt::AccessibleTextRole && index.column() == noteColumn)
        return noteAccessibleName(t);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case termColumn:
        return t.term;
    case statusColumn:
        return t.live ? QStringLiteral("Live") : QStringLiteral("Removed");
    case firstUsedColumn:
        return versionAndDate(t.firstVersion, t.firstDate);
    case lastInColumn:
        return t.lastVersion.value_or(QStringLiteral("-"));
    case removedColumn:
        // Without a removal version the cell is "-", even if a removal date is set.
        return t.removedIn ? versionAndDate(t.removedIn, t.removedDate) : QStringLiteral("-");
    case versionsColumn:
        return groupedInteger(t.versions);
    case noteColumn: {
        const QString note = shownNote(t);
        if (!note.isEmpty())
            return note;
        // A verdict without a note leaves the text empty, so "Add note" appears just on rows that
        // have neither.
        return isAnnotated(t) ? QString() : QStringLiteral("Add note");
    }
    default:
        return {};
    }
}

QVariant KeywordTermsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignVCenter | (section == versionsColumn ? Qt::AlignRight : Qt::AlignLeft));
    if (role != Qt::DisplayRole)
        return {};
    // The order must follow the Column enum. A new column needs a title here too, or the bounds
    // check below would let its section read past the array.
    static const char *const titles[] = {"Term", "Status", "First used", "Last in", "Removed", "Versions", "Note"};
    if (section < 0 || section >= columnCount_)
        return {};
    return QString::fromLatin1(titles[section]).toUpper();
}

#include "moc_KeywordTermsModel.cpp"
