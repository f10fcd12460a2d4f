#pragma once
// The rules of the dashboard screen that don't need a widget: the apps table's order (stored in
// "sort.dashboard.apps" as "<field>:a" or "<field>:d"), its filter, and the texts and signs of the
// figures, tiles and change chips.
#include "dashboard/DashboardModels.h"

#include <QList>
#include <QString>

#include <optional>

namespace dashboardrules {

inline constexpr const char *appSortSettingKey = "sort.dashboard.apps";
inline constexpr const char *reachRangeSettingKey = "dashboard.reach.range";
inline constexpr const char *reachMetricSettingKey = "dashboard.reach.metric";
inline constexpr const char *appsTabSettingKey = "apps.tab";

enum class AppSortField { name, impressions, top10, top50, vis };
QString rawValue(AppSortField field);
std::optional<AppSortField> appSortFieldFromRaw(const QString &raw);

struct AppSort {
    AppSortField field = AppSortField::name;
    bool ascending = true;
    bool operator==(const AppSort &) const = default;
};
// Two pieces around ":" with a known field; "a" is ascending, anything else descending.
std::optional<AppSort> parseAppSort(const QString &raw);
// The stored text after a click on a column header: the same field flips, another field starts
// ascending for the name and descending for the figures.
QString toggleAppSort(const QString &currentRaw, AppSortField field);
// Whether a comes before b. Apps without the figure (impressions, visibility) or never
// rank-checked (top 10, top 50) go last in both directions.
bool appOrder(const DashboardApp &a, const DashboardApp &b, const AppSort &sort);
// The rows of the apps table: name or country containing the trimmed filter (case-insensitive),
// then stably ordered when there is an order.
QList<DashboardApp> filteredApps(const QList<DashboardApp> &apps, const QString &filter, const std::optional<AppSort> &sort);

// Reach range from the stored text; 30 days for anything unknown.
ReachRange storedReachRange(const QString &raw);

// "3 apps, 1,204 tracked keywords, 1 storefront."
QString overviewSummary(const PortfolioSummary &portfolio);
// "0 lists", "1 list", "12 lists".
QString listsCountText(qint64 count);
// "No apps match “zz”." with the filter trimmed of spaces and tabs.
QString noMatchText(const QString &filter);
// Spaces and tabs removed from both ends.
QString trimSpacesAndTabs(const QString &text);

// (current - previous) / previous × 100; none without a previous value or with 0.
std::optional<double> percentChange(const MetricWindow &window);
// Downloads per page view × 100 of the current window; none with no page views.
std::optional<double> conversionRate(const ReachWindows &windows);
// Current rate minus previous rate in points; none when either can't be formed.
std::optional<double> conversionChange(const ReachWindows &windows);

// A signed figure as shown: text and direction (1 rise, -1 fall, 0 none).
struct SignedText {
    QString text;
    int sign = 0;
    bool operator==(const SignedText &) const = default;
};
// The change chip of the tiles: nothing without a value; else rounded to `digits` (halves away
// from zero), the magnitude with its suffix, or "0" + suffix when it rounds to zero.
std::optional<SignedText> deltaChip(std::optional<double> value, const QString &suffix, int digits);
// A mover's change: "+3", "−3" (U+2212), "0".
SignedText moveDelta(qint64 delta);
// The visibility column: "-" when missing or 0, else "+12" or "−4".
SignedText visibilityDeltaText(std::optional<qint64> delta);
// "-" when missing, else the compact number.
QString compactOrDash(std::optional<qint64> value);
// "through Jun 2": the first ten characters as a day, else the whole text.
QString throughLabel(const QString &analyticsThrough);
// The sparkline values of a row: the impressions series when it has values, else visibility.
QList<double> sparklineValues(const DashboardApp &app);
// The least span the sparkline is drawn over: none for impressions (fitted to their own range),
// ten keywords for the top-10 count it falls back to, as the apps roster draws that count.
double sparklineMinimumSpan(const DashboardApp &app);

} // namespace dashboardrules
