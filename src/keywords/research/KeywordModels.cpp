/*
 * Supplies hashes, row ids and sparkline values for the keyword records, and instantiates their
 * JSON code.
 */
#include "keywords/research/KeywordModels.h"

QM_JSON_INSTANTIATE(KeywordResearchContext)

#include <QHashFunctions>

size_t qHash(const KeywordRef &k, size_t seed)
{
    return qHashMulti(seed, k.id, k.term);
}

size_t qHash(const PopularityPoint &p, size_t seed)
{
    // Presence is hashed separately, so a week without a value differs from a week with 0.
    return qHashMulti(seed, p.week, p.value.has_value(), p.value.value_or(0));
}

QVariantList trendValues(const std::optional<QList<PopularityPoint>> &trend)
{
    QVariantList values;
    if (trend) {
        values.reserve(trend->size());
        // Weeks without a value keep their place as invalid entries.
        for (const PopularityPoint &p : *trend)
            values.append(p.value ? QVariant(*p.value) : QVariant());
    }
    return values;
}

QString KeywordResult::id() const
{
    // An absent platform counts as iOS, and an absent country leaves its part empty.
    return QString::number(keyword.id) + QLatin1Char('|') + country.value_or(QString()).toLower() + QLatin1Char('|')
        + rawValue(platform.value_or(StorePlatform::ios));
}

QString RecentSearch::id() const
{
    return term + QLatin1Char('|') + country + QLatin1Char('|') + rawValue(platform.value_or(StorePlatform::ios));
}

QM_JSON_INSTANTIATE(PopularityPoint)
QM_JSON_INSTANTIATE(KeywordResult)
