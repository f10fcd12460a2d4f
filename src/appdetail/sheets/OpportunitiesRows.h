#pragma once
// Which keyword gap rows the opportunities sheet shows and in what order: the stored sort
// ("sort.appdetail.opportunities"), the popularity and difficulty filter (rows still being computed
// always pass) and the sort, whose ties and missing values fall back to the term A to Z.
#include "apps/AppDetailModels.h"
#include "ui/KeywordFilterState.h"
#include "ui/SortState.h"
#include "ui/StorePlatform.h"

#include <QList>
#include <QString>

#include <optional>

namespace appdetail {

// The sortable columns; each is stored under its case name.
enum class GapSortField { apps, term, score, popularity, difficulty };
using GapSort = SortState<GapSortField>;
// Comp. descending: the sort before any is stored.
inline constexpr GapSort defaultGapSort{GapSortField::apps, false};

// The stored form "<field>:a" or "<field>:d" read back; anything else is the default sort.
GapSort gapSortState(const QString &stored);
QString storedGapSort(const GapSort &sort);
// A click on a column: the current column flips its direction; a new one starts ascending for the
// term and descending otherwise.
GapSort toggledGapSort(const GapSort &current, GapSortField field);

// The number the popularity column sorts and filters by on `platform`.
std::optional<int> gapPopularityValue(StorePlatform platform, const GapRow &row);
// Whether the row shows under the filter: everything passes an inactive filter; pending rows always
// pass; otherwise the popularity and difficulty bounds (inclusive) must hold, a missing value failing.
bool gapPassesFilter(const KeywordFilterState &filter, StorePlatform platform, const GapRow &row);
// Whether `a` sorts before `b`.
bool gapOrder(const GapSort &sort, StorePlatform platform, const GapRow &a, const GapRow &b);
// The rows that pass the filter, sorted: indexes into `gap`.
QList<qsizetype> visibleGapIndexes(const QList<GapRow> &gap, const KeywordFilterState &filter, const GapSort &sort,
                                   StorePlatform platform);
// What "Copy all" puts on the pasteboard: the terms in the shown order, joined with ", ".
QString joinedTerms(const QList<GapRow> &rows);

} // namespace appdetail
