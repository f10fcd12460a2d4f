/*
 * Reads star counts in either of two JSON shapes, trying the list first and then the map, and
 * turns failures into an absent value.
 */
#include "apps/RatingModels.h"

std::optional<QList<int>> readStarCounts(const QJsonValue *value, json::Keys keys)
{
    if (!value || value->isNull() || value->isUndefined())
        return std::nullopt;
    try {
        return json::Codec<QList<int>>::read(*value, keys);
    } catch (const json::DecodeError &) {
    }
    QHash<QString, int> map;
    try {
        map = json::Codec<QHash<QString, int>>::read(*value, keys);
    } catch (const json::DecodeError &) {
        return std::nullopt;
    }
    // Rejects surplus keys, which the loop below would never notice.
    if (map.size() != 5)
        return std::nullopt;
    QList<int> counts;
    for (int star = 1; star <= 5; ++star) {
        const auto it = map.constFind(QString::number(star));
        if (it != map.constEnd())
            counts.append(*it);
    }
    // Five entries may still be the wrong ones: keys "0" to "4" pass the size test but yield only
    // four counts.
    if (counts.size() != 5)
        return std::nullopt;
    return counts;
}

std::optional<QList<int>> decodeStarCounts(const QJsonObject &container, const QString &key)
{
    const auto it = container.constFind(key);
    if (it == container.constEnd())
        return std::nullopt;
    const QJsonValue v = it.value();
    return readStarCounts(&v, json::Keys::wire);
}

QM_JSON_INSTANTIATE(ReviewInsights)
