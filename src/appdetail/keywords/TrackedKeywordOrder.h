#pragma once
// Which tracked keywords the Keywords tab shows and in what order: the tab's filter, then the
// table's sort. Missing values sort last in both directions; rows that compare equal keep the
// server's order (the sort is stable).
#include "appdetail/AppDetailTypes.h"
#include "apps/AppDetailModels.h"
#include "ui/KeywordFilterState.h"

#include <QList>

namespace appdetail {

// The number the popularity column sorts by (see popularitySortValue).
std::optional<int> keywordSortKey(StorePlatform platform, const TrackedKeywordRow &row);
// Whether `a` comes before `b` under the sort.
bool keywordOrder(const KeywordSort &sort, StorePlatform platform, const TrackedKeywordRow &a, const TrackedKeywordRow &b);
// Whether the row passes the filter (every active group; bounds inclusive).
bool passesFilter(const KeywordFilterState &filter, StorePlatform platform, const TrackedKeywordRow &row);
// The rows that pass the filter, sorted; indexes into `keywords`.
QList<qsizetype> visibleKeywordIndexes(const QList<TrackedKeywordRow> &keywords, const KeywordFilterState &filter,
                                       const KeywordSort &sort, StorePlatform platform);
// Every keyword in sort order (filter ignored): the order in which selected terms are copied.
QList<qsizetype> sortedKeywordIndexes(const QList<TrackedKeywordRow> &keywords, const KeywordSort &sort, StorePlatform platform);
// The selected keywords' terms in sort order, joined with ", ".
QString copiedTerms(const QList<TrackedKeywordRow> &keywords, const QSet<qint64> &selected, const KeywordSort &sort,
                    StorePlatform platform);

} // namespace appdetail
