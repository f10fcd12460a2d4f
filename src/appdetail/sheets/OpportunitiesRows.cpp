/*
 * Chooses which keyword gap rows are shown and in what order, and turns the chosen sort into its
 * stored text and back. visibleGapIndexes drops the rows that fail the filter, then sorts the
 * indexes of the rest, so the gap list itself is not reordered or copied. It shares one
 * comparison, orderedBy, with gapOrder; they differ in how two terms are compared, from prepared
 * keys or directly. Filter and sort take popularity from the same function, so both judge a row by
 * the same number.
 */
#include "appdetail/sheets/OpportunitiesRows.h"

#include "ui/Countries.h"

#include <algorithm>
#include <vector>

namespace appdetail {

namespace {
const GapSort::Names &gapSortNames()
{
    static const GapSort::Names names{{GapSortField::apps, QStringLiteral("apps")},
                                      {GapSortField::term, QStringLiteral("term")},
                                      {GapSortField::score, QStringLiteral("score")},
                                      {GapSortField::popularity, QStringLiteral("popularity")},
                                      {GapSortField::difficulty, QStringLiteral("difficulty")}};
    return names;
}

// The rows' order under `sort`, with `terms(a, b)` comparing two terms localized and
// case-insensitive (negative, zero, positive). Ties and rows without the key fall back to the term
// A to Z, whatever the direction; rows without the key go last in both directions.
template <class TermCompare>
bool orderedBy(const GapSort &sort, StorePlatform platform, const GapRow &a, const GapRow &b, TermCompare terms)
{
    // Two different values follow the sort direction; a lone value beats a missing one; otherwise
    // the term decides. With 40, none and 70, descending gives 70, 40, none and ascending gives
    // 40, 70, none.
    const auto byOptional = [&](std::optional<qint64> x, std::optional<qint64> y) {
        if (x && y && *x != *y)
            return sort.ascending ? *x < *y : *x > *y;
        if (x.has_value() != y.has_value())
            return x.has_value();
        return terms(a, b) < 0;
    };
    const auto widened = [](std::optional<int> v) { return v ? std::optional<qint64>(*v) : std::nullopt; };
    switch (sort.field) {
    case GapSortField::term: {
        // Equal terms give r = 0 and so false both ways round, as a sort's comparison must.
        const int r = terms(a, b);
        return sort.ascending ? r < 0 : r > 0;
    }
    case GapSortField::apps:
        return byOptional(a.competitorCount, b.competitorCount);
    case GapSortField::score:
        return byOptional(widened(a.score), widened(b.score));
    case GapSortField::popularity:
        return byOptional(widened(gapPopularityValue(platform, a)), widened(gapPopularityValue(platform, b)));
    case GapSortField::difficulty:
        return byOptional(widened(a.difficulty), widened(b.difficulty));
    }
    return false;
}
} // namespace

GapSort gapSortState(const QString &stored)
{
    return GapSort::fromStored(stored, gapSortNames()).value_or(defaultGapSort);
}

QString storedGapSort(const GapSort &sort)
{
    return sort.stored(gapSortNames());
}

GapSort toggledGapSort(const GapSort &current, GapSortField field)
{
    return GapSort::select(current, field, field == GapSortField::term);
}

std::optional<int> gapPopularityValue(StorePlatform platform, const GapRow &row)
{
    return popularitySortValue(platform, row.popularity, row.popularitySource, row.demand);
}

bool gapPassesFilter(const KeywordFilterState &filter, StorePlatform platform, const GapRow &row)
{
    // A pending row may not have its numbers yet, and a missing value fails the bounds, so it is
    // let through before they are tested.
    if (filter.activeCount() < 1 || row.pending)
        return true;
    return filter.matchesBounds(gapPopularityValue(platform, row), row.difficulty);
}

bool gapOrder(const GapSort &sort, StorePlatform platform, const GapRow &a, const GapRow &b)
{
    return orderedBy(sort, platform, a, b, [](const GapRow &x, const GapRow &y) {
        // Builds the three-way result orderedBy expects from two "comes before" tests; if neither
        // term precedes the other they tie.
        return localizedOrder(x.term, y.term, true) ? -1 : (localizedOrder(y.term, x.term, true) ? 1 : 0);
    });
}

QList<qsizetype> visibleGapIndexes(const QList<GapRow> &gap, const KeywordFilterState &filter, const GapSort &sort,
                                   StorePlatform platform)
{
    QList<qsizetype> out;
    out.reserve(gap.size());
    for (qsizetype i = 0; i < gap.size(); ++i)
        if (gapPassesFilter(filter, platform, gap.at(i)))
            out.append(i);
    // Collation keys made once per row keep a sort of thousands of rows cheap.
    std::vector<QCollatorSortKey> keys;
    // Keys are made for filtered-out rows too, since a key is found by its row's position in the
    // whole gap.
    keys.reserve(size_t(gap.size()));
    for (const GapRow &row : gap)
        keys.push_back(localizedSortKey(row.term));
    const GapRow *base = gap.constData();
    // Recovers a row's position from its address, so x and y must be references into `gap` itself;
    // a copied row would give a meaningless index.
    const auto terms = [&keys, base](const GapRow &x, const GapRow &y) { return keys[size_t(&x - base)].compare(keys[size_t(&y - base)]); };
    // `out` starts in gap order and the sort is stable, so rows that tie even on the term keep
    // that order.
    std::stable_sort(out.begin(), out.end(),
                     [&](qsizetype x, qsizetype y) { return orderedBy(sort, platform, gap.at(x), gap.at(y), terms); });
    return out;
}

QString joinedTerms(const QList<GapRow> &rows)
{
    QStringList terms;
    terms.reserve(rows.size());
    for (const GapRow &r : rows)
        terms.append(r.term);
    return terms.join(QStringLiteral(", "));
}

} // namespace appdetail
