/*
 * Instantiates the JSON code of two records and gives a row its identity and popularity sort
 * number.
 */
#include "keywords/lists/KeywordListModels.h"

QM_JSON_INSTANTIATE(KeywordListDetail)
QM_JSON_INSTANTIATE(KeywordListsResponse)

QString KeywordListRow::id() const
{
    return QString::number(keyword.id) + QLatin1Char('|') + country + QLatin1Char('|') + rawValue(effectivePlatform());
}

std::optional<int> KeywordListRow::popularitySortValue() const
{
    // A missing popularity is passed on as missing, not as zero.
    const std::optional<int> pop = popularity ? std::optional<int>(int(*popularity)) : std::nullopt;
    return ::popularitySortValue(effectivePlatform(), pop, popularitySource, demand);
}
