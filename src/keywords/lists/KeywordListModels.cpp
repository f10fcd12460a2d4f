#include "keywords/lists/KeywordListModels.h"

#include <QHashFunctions>

namespace {
template <class T>
size_t hashOptional(size_t seed, const std::optional<T> &v)
{
    return v ? qHashMulti(seed, true, *v) : qHashMulti(seed, false);
}
} // namespace

size_t qHash(const KeywordListSummary &s, size_t seed)
{
    return hashOptional(qHashMulti(seed, s.id, s.name, s.country), s.keywordsCount);
}

size_t qHash(const KeywordListInfo &s, size_t seed)
{
    return qHashMulti(seed, s.id, s.name, s.country);
}

size_t qHash(const KeywordListRow &r, size_t seed)
{
    size_t h = qHashMulti(seed, r.keyword, r.country, r.pending, r.resultsCount);
    h = hashOptional(h, r.popularity);
    h = hashOptional(h, r.popularitySource);
    h = hashOptional(h, r.difficulty);
    h = hashOptional(h, r.platform);
    h = hashOptional(h, r.demand);
    if (r.appsInRanking)
        for (const CompetitorApp &app : *r.appsInRanking)
            h = qHashMulti(h, app);
    return h;
}

QString KeywordListRow::id() const
{
    return QString::number(keyword.id) + QLatin1Char('|') + country + QLatin1Char('|') + rawValue(effectivePlatform());
}

std::optional<int> KeywordListRow::popularitySortValue() const
{
    const std::optional<int> pop = popularity ? std::optional<int>(int(*popularity)) : std::nullopt;
    return ::popularitySortValue(effectivePlatform(), pop, popularitySource, demand);
}
