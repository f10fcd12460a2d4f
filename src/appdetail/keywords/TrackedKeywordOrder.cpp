/*
 * Turns the tracked keyword list, a filter and a sort into a list of indexes, so the rows
 * themselves are not moved and callers read them from their own list. Filtering runs first and
 * hands the surviving indexes to one shared sort; copying the selected terms uses the same sort
 * over the whole list. The indexes refer to the list passed in and go stale once that list
 * changes.
 */
#include "appdetail/keywords/TrackedKeywordOrder.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace appdetail {

namespace {
const QCollator &termCollator()
{
    // Built once, on the first call, and shared by the batch sort and the pair comparison so that
    // both collate alike.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

std::optional<int> sortValue(KeywordSortField field, StorePlatform platform, const TrackedKeywordRow &row)
{
    switch (field) {
    case KeywordSortField::popularity: return keywordSortKey(platform, row);
    case KeywordSortField::difficulty: return row.difficulty;
    case KeywordSortField::position: return row.current;
    case KeywordSortField::keyword: break;
    }
    // Terms have no number to sort by; both callers handle that field before they get here.
    return std::nullopt;
}

// Sort keys computed once per row, so that sorting 5,000 rows stays cheap.
struct Keyed {
    qsizetype index;
    std::optional<int> value;
};

QList<qsizetype> sortIndexes(const QList<TrackedKeywordRow> &keywords, QList<qsizetype> indexes, const KeywordSort &sort,
                             StorePlatform platform)
{
    if (sort.field == KeywordSortField::keyword) {
        const QCollator &collator = termCollator();
        // Sort keys once: comparing QCollatorSortKeys is much cheaper than collating each pair.
        QList<QCollatorSortKey> keys;
        // Rows that were filtered out get a key too, because the comparator looks keys up by
        // keyword index: for indexes {4, 1} it reads keys 4 and 1, not 0 and 1.
        keys.reserve(keywords.size());
        for (const auto &k : keywords)
            keys.append(collator.sortKey(k.term.toLower()));
        std::stable_sort(indexes.begin(), indexes.end(), [&](qsizetype a, qsizetype b) {
            const int c = keys.at(a).compare(keys.at(b));
            // Descending flips the strict comparison instead of negating it, so equal terms give
            // false both ways, as std::stable_sort requires.
            return sort.ascending ? c < 0 : c > 0;
        });
        return indexes;
    }
    QList<Keyed> keyed;
    keyed.reserve(indexes.size());
    for (qsizetype i : indexes)
        keyed.append(Keyed{i, sortValue(sort.field, platform, keywords.at(i))});
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        // A missing left value comes before nothing, not even another missing one, which keeps the
        // ordering strict. Values 30, none, 10 become 10, 30, none ascending and 30, 10, none
        // descending.
        if (!a.value)
            return false;
        if (!b.value)
            return true;
        return sort.ascending ? *a.value < *b.value : *a.value > *b.value;
    });
    QList<qsizetype> out;
    out.reserve(keyed.size());
    for (const Keyed &k : keyed)
        out.append(k.index);
    return out;
}
} // namespace

std::optional<int> keywordSortKey(StorePlatform platform, const TrackedKeywordRow &row)
{
    return popularitySortValue(platform, row.popularity, row.popularitySource, row.demand);
}

// Applies the rules of sortIndexes to a single pair, without prepared keys; a change to one must
// be made in the other.
bool keywordOrder(const KeywordSort &sort, StorePlatform platform, const TrackedKeywordRow &a, const TrackedKeywordRow &b)
{
    if (sort.field == KeywordSortField::keyword) {
        const int c = termCollator().compare(a.term.toLower(), b.term.toLower());
        return sort.ascending ? c < 0 : c > 0;
    }
    const auto va = sortValue(sort.field, platform, a);
    const auto vb = sortValue(sort.field, platform, b);
    if (!va)
        return false;
    if (!vb)
        return true;
    return sort.ascending ? *va < *vb : *va > *vb;
}

bool passesFilter(const KeywordFilterState &filter, StorePlatform platform, const TrackedKeywordRow &row)
{
    if (filter.activeCount() == 0)
        return true;
    KeywordFilterState::Row r;
    r.country = row.country;
    r.inListing = row.inListing;
    // The filter looks at this value, which ignores the popularity source, while the sort goes
    // through popularitySortValue, which takes it into account.
    r.popularity = popularityValue(platform, row.popularity, row.demand);
    r.difficulty = row.difficulty;
    return filter.matches(r);
}

QList<qsizetype> visibleKeywordIndexes(const QList<TrackedKeywordRow> &keywords, const KeywordFilterState &filter,
                                       const KeywordSort &sort, StorePlatform platform)
{
    QList<qsizetype> indexes;
    indexes.reserve(keywords.size());
    const bool all = filter.activeCount() == 0;
    for (qsizetype i = 0; i < keywords.size(); ++i)
        if (all || passesFilter(filter, platform, keywords.at(i)))
            indexes.append(i);
    return sortIndexes(keywords, std::move(indexes), sort, platform);
}

QList<qsizetype> sortedKeywordIndexes(const QList<TrackedKeywordRow> &keywords, const KeywordSort &sort, StorePlatform platform)
{
    QList<qsizetype> indexes(keywords.size());
    std::iota(indexes.begin(), indexes.end(), qsizetype(0));
    return sortIndexes(keywords, std::move(indexes), sort, platform);
}

QString copiedTerms(const QList<TrackedKeywordRow> &keywords, const QSet<qint64> &selected, const KeywordSort &sort,
                    StorePlatform platform)
{
    QStringList terms;
    // Walking the sorted list rather than the set gives the order and skips selected ids that are
    // not among the keywords. No match yields an empty string.
    for (qsizetype i : sortedKeywordIndexes(keywords, sort, platform))
        if (selected.contains(keywords.at(i).id))
            terms.append(keywords.at(i).term);
    return terms.join(QStringLiteral(", "));
}

} // namespace appdetail
