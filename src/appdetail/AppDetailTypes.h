#pragma once
// Small values of the tracked-app page: its tabs (stored by title in "appdetail.tab"), the chart
// windows, the sort columns of the tracked keyword table, and the texts and rules of the header
// and the confirmations that need no payload.
#include "ui/SortState.h"
#include "ui/StorePlatform.h"
#include "ui/Theme.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace appdetail {

enum class DetailTab { keywords, performance, rankingKeywords, competitors, metadata, ratings };

// Every tab in the order of the tab row.
const QList<DetailTab> &allDetailTabs();
// "Keywords", "Performance", "Ranking keywords", "Competitors", "Metadata", "Ratings & reviews".
QString title(DetailTab tab);
// Exact, case-sensitive match of a stored title; any other text selects Keywords.
DetailTab detailTabFromStored(const QString &stored);

inline constexpr const char *tabSettingKey = "appdetail.tab";
inline constexpr const char *listingOpenSettingKey = "appdetail.metadata.listingOpen";
inline constexpr const char *opportunitiesSortSettingKey = "sort.appdetail.opportunities";

enum class PerfRange { d7, d30, d90, all };
const QList<PerfRange> &allPerfRanges();
QString label(PerfRange range);  // "7d", "30d", "90d", "All"
// The last 7, 30 or 90 entries, or every entry.
std::optional<int> entryCount(PerfRange range);

enum class KeywordSortField { keyword, popularity, difficulty, position };
using KeywordSort = SortState<KeywordSortField>;
// Popularity, most popular first.
inline KeywordSort defaultKeywordSort() { return KeywordSort{KeywordSortField::popularity, false}; }
// A header click: the sorted column flips; another column starts descending for popularity and
// ascending for the others.
KeywordSort nextKeywordSort(const KeywordSort &current, KeywordSortField clicked);

// Titles and texts of the confirmations.
QString bulkRemoveTitle(qsizetype count);  // "Remove 1 keyword?", "Remove 3 keywords?"
QString keywordRemovalTitle(const QString &term);  // Stop tracking “term”?
QString competitorRemovalTitle(const std::optional<QString> &name);  // "Remove <name or this app> as a competitor?"

// The colour role of a metric change: neutral at 0; for deletions and crashes a rise is bad.
Theme::Role deltaRole(const QString &metric, double change);

// The store page address the header may open: only http and https addresses that parse.
std::optional<QUrl> storePageButtonUrl(const std::optional<QString> &storeUrl);

// Counts of the header's stats row: positions at most 10 and at most 50 (absent counts in neither).
struct TopCounts {
    int top10 = 0;
    int top50 = 0;
};
TopCounts topCounts(const QList<std::optional<int>> &positions);

// The text of a rating ("%.1f", "-" without one) and its label ("RATING" or "<n> ratings").
QString ratingText(std::optional<double> rating);
QString ratingLabel(std::optional<qint64> ratingCount);

// The Competitors tab's "Add" help text by store.
QString addCompetitorHelp(std::optional<StorePlatform> platform);

} // namespace appdetail
