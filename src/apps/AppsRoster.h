#pragma once
// The roster of tracked apps on the Apps tab: its stored sort ("sort.apps.roster": field, ":",
// "a" or "d"), the order of two apps, the storefront filters, and the table model the roster
// view shows. Apps whose ranks were never checked go after the others when sorted by a top count,
// in both directions; sorts are stable.
#include "apps/TrackedAppModels.h"

#include <QAbstractTableModel>
#include <QString>

#include <optional>

enum class AppSortField { name, top10, top50, keywords };
QString rawValue(AppSortField field);  // "name", "top10", "top50", "keywords"

struct AppSortState {
    AppSortField field = AppSortField::name;
    bool ascending = true;
    friend bool operator==(const AppSortState &, const AppSortState &) = default;
};

// The stored text read back: exactly two non-empty pieces around ":", a known field (exact
// spelling), "a" for ascending and anything else for descending; otherwise no sort.
std::optional<AppSortState> parseAppSort(const QString &raw);
// The text stored after a click on a column: the other direction for the current field, else
// ascending for the name and descending for the counts.
QString toggledAppSort(const std::optional<AppSortState> &current, AppSortField field);
// Whether `a` goes before `b` in the sort.
bool appOrder(const TrackedAppListItem &a, const TrackedAppListItem &b, const AppSortState &sort);

// Apps (or lists) whose country, lower-cased, is the filter; "" lets everything pass.
QList<TrackedAppListItem> countryFilteredApps(const QList<TrackedAppListItem> &apps, const QString &filter);
QList<KeywordListSummary> countryFilteredLists(const QList<KeywordListSummary> &lists, const QString &filter);
// The filtered apps in the sort's order, or in their own order without a sort.
QList<TrackedAppListItem> sortedApps(const QList<TrackedAppListItem> &apps, const QString &filter,
                                     const std::optional<AppSortState> &sort);

// The tabs of the screen; the stored value "Lists" selects the lists, anything else the apps.
enum class AppsTab { apps, lists };
QString rawValue(AppsTab tab);  // "Apps", "Lists"
AppsTab appsTabFromStored(const QString &stored);

// User defaults of the screen.
inline constexpr const char *appsTabSettingKey = "apps.tab";
inline constexpr const char *appsSortSettingKey = "sort.apps.roster";
inline constexpr const char *appsCountrySettingKey = "filter.apps.country";
inline constexpr const char *listsCountrySettingKey = "filter.lists.country";

// What a screen reader says for the trend cell of a visibility series: "Trend up", "Trend down" or
// "Trend flat" by its last value against its first, "No trend" with fewer than two values.
QString rosterTrendName(const QList<int> &series);

// The roster rows: one per app, columns app, trend, top 10, top 50, keywords, chevron.
class AppsRosterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { appColumn, trendColumn, top10Column, top50Column, keywordsColumn, chevronColumn, columnCount_ };
    enum Role { VisibilityRole = Qt::UserRole + 1 };

    using QAbstractTableModel::QAbstractTableModel;
    void setApps(QList<TrackedAppListItem> apps);
    const QList<TrackedAppListItem> &apps() const { return m_apps; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<TrackedAppListItem> m_apps;
};

Q_DECLARE_METATYPE(TrackedAppListItem)
