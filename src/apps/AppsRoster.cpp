/*
 * Turns the stored sort text into an order for the tracked apps, filters apps and lists by
 * country, and serves the result to the roster table. A click's new sort is written by
 * toggledAppSort and read back by parseAppSort, so both rely on the names from rawValue.
 * sortedApps filters first and then sorts a copy, so the caller's list keeps its order. The table
 * model holds the finished rows and does no sorting or filtering of its own, so a changed filter
 * or sort reaches the view only through another setApps.
 */
#include "apps/AppsRoster.h"

#include "ui/Countries.h"
#include "ui/Formatting.h"
#include "ui/table/TableRoles.h"

#include <QCollator>
#include <QVariantList>

#include <algorithm>

QString rawValue(AppSortField field)
{
    switch (field) {
    case AppSortField::name: return QStringLiteral("name");
    case AppSortField::top10: return QStringLiteral("top10");
    case AppSortField::top50: return QStringLiteral("top50");
    case AppSortField::keywords: break;
    }
    // Keywords leaves the switch by break, so this line also serves any value outside the enum and
    // the function always returns a name.
    return QStringLiteral("keywords");
}

std::optional<AppSortState> parseAppSort(const QString &raw)
{
    // Empty pieces are dropped before counting: "name:" leaves one piece and gives no sort, while
    // "name::a" still leaves two and is read as name ascending.
    const QStringList pieces = raw.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    for (AppSortField f : {AppSortField::name, AppSortField::top10, AppSortField::top50, AppSortField::keywords})
        if (rawValue(f) == pieces.at(0))
            return AppSortState{f, pieces.at(1) == QLatin1String("a")};
    return std::nullopt;
}

QString toggledAppSort(const std::optional<AppSortState> &current, AppSortField field)
{
    // With no sort yet, a click on top 10 gives "top10:d" and the next click "top10:a"; moving on
    // to the name column starts again at "name:a".
    bool ascending = field == AppSortField::name;
    if (current && current->field == field)
        ascending = !current->ascending;
    return rawValue(field) + QLatin1Char(':') + (ascending ? QLatin1Char('a') : QLatin1Char('d'));
}

bool appOrder(const TrackedAppListItem &a, const TrackedAppListItem &b, const AppSortState &sort)
{
    switch (sort.field) {
    case AppSortField::name:
        return sort.ascending ? localizedOrder(a.name, b.name, true) : localizedOrder(a.name, b.name, false);
    case AppSortField::top10:
    case AppSortField::top50: {
        const bool aNever = a.lastCheckedAt.isNever();
        const bool bNever = b.lastCheckedAt.isNever();
        // The direction plays no part here, which keeps unchecked apps last both ways. Two
        // unchecked apps compare as equal, as a strict ordering needs, and the stable sort leaves
        // them in their incoming order.
        if (aNever || bNever)
            return !aNever && bNever;
        const qint64 x = sort.field == AppSortField::top10 ? a.inTop10 : a.inTop50;
        const qint64 y = sort.field == AppSortField::top10 ? b.inTop10 : b.inTop50;
        return sort.ascending ? x < y : x > y;
    }
    case AppSortField::keywords:
        break;
    }
    return sort.ascending ? a.keywordsCount < b.keywordsCount : a.keywordsCount > b.keywordsCount;
}

QList<TrackedAppListItem> countryFilteredApps(const QList<TrackedAppListItem> &apps, const QString &filter)
{
    if (filter.isEmpty())
        return apps;
    QList<TrackedAppListItem> out;
    // Only the app's code is lower-cased, so the filter must already be lower case: "us" matches
    // an app stored as "US", but "US" matches nothing.
    for (const TrackedAppListItem &a : apps)
        if (a.country.toLower() == filter)
            out.append(a);
    return out;
}

QList<KeywordListSummary> countryFilteredLists(const QList<KeywordListSummary> &lists, const QString &filter)
{
    if (filter.isEmpty())
        return lists;
    QList<KeywordListSummary> out;
    for (const KeywordListSummary &l : lists)
        if (l.country.toLower() == filter)
            out.append(l);
    return out;
}

QList<TrackedAppListItem> sortedApps(const QList<TrackedAppListItem> &apps, const QString &filter,
                                     const std::optional<AppSortState> &sort)
{
    QList<TrackedAppListItem> out = countryFilteredApps(apps, filter);
    if (!sort)
        return out;
    if (sort->field == AppSortField::name) {
        // One collation for the whole sort: keys are made once, not per comparison.
        QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
        keys.reserve(size_t(out.size()));
        for (qsizetype i = 0; i < out.size(); ++i)
            keys.emplace_back(collator.sortKey(out.at(i).name), i);
        const bool ascending = sort->ascending;
        // Only the small pairs of key and position are moved. Descending flips the comparison
        // instead of reversing the result, so apps with equal names keep their incoming order in
        // both directions.
        std::stable_sort(keys.begin(), keys.end(), [ascending](const auto &x, const auto &y) {
            const int c = x.first.compare(y.first);
            return ascending ? c < 0 : c > 0;
        });
        QList<TrackedAppListItem> sorted;
        sorted.reserve(out.size());
        for (const auto &k : keys)
            sorted.append(out.at(k.second));
        return sorted;
    }
    std::stable_sort(out.begin(), out.end(), [&sort](const TrackedAppListItem &a, const TrackedAppListItem &b) {
        return appOrder(a, b, *sort);
    });
    return out;
}

QString rawValue(AppsTab tab)
{
    return tab == AppsTab::lists ? QStringLiteral("Lists") : QStringLiteral("Apps");
}

AppsTab appsTabFromStored(const QString &stored)
{
    return stored == QLatin1String("Lists") ? AppsTab::lists : AppsTab::apps;
}

QString rosterTrendName(const QList<int> &series)
{
    if (series.size() < 2)
        return QStringLiteral("No trend");
    // Values in between don't count: 3, 9, 3 is flat, and 3, 9, 4 is up.
    const int change = series.last() - series.first();
    return change > 0 ? QStringLiteral("Trend up") : change < 0 ? QStringLiteral("Trend down") : QStringLiteral("Trend flat");
}

void AppsRosterModel::setApps(QList<TrackedAppListItem> apps)
{
    // A reset makes attached views drop their selection and current row, so callers gain by
    // calling this only when the rows differ.
    beginResetModel();
    m_apps = std::move(apps);
    endResetModel();
}

int AppsRosterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_apps.size());
}

int AppsRosterModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant AppsRosterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_apps.size())
        return {};
    const TrackedAppListItem &app = m_apps.at(index.row());
    if (role == tableroles::RowValueRole)
        return QVariant::fromValue(app);
    if (role == VisibilityRole) {
        QVariantList values;
        for (int v : app.visibilitySeries)
            values.append(v);
        return values;
    }
    // The painted cells, as a screen reader reads them: the trend by its direction (as the line is
    // drawn, last value against the first), the chevron by what it does.
    if (role == Qt::AccessibleTextRole) {
        // Columns not handled here fall through to the display text below, so a screen reader
        // hears the same name and counts that are painted.
        switch (index.column()) {
        case trendColumn: return rosterTrendName(app.visibilitySeries);
        case chevronColumn: return QString(QStringLiteral("Open ") + app.name);
        default: break;
        }
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const bool never = app.lastCheckedAt.isNever();
        switch (index.column()) {
        case appColumn: return app.name;
        // Counts as plain integers, without grouping.
        case top10Column: return never ? QStringLiteral("-") : QString::number(app.inTop10);
        case top50Column: return never ? QStringLiteral("-") : QString::number(app.inTop50);
        case keywordsColumn: return QString::number(app.keywordsCount);
        default: break;
        }
    }
    return {};
}

QVariant AppsRosterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case appColumn: return QStringLiteral("App");
    case trendColumn: return QStringLiteral("Trend");
    case top10Column: return QStringLiteral("Top 10");
    case top50Column: return QStringLiteral("Top 50");
    case keywordsColumn: return QStringLiteral("Keywords");
    // The chevron column has no caption and gets an empty value.
    default: break;
    }
    return {};
}

#include "moc_AppsRoster.cpp"
