#pragma once
// Hashing of value records over all their declared JSON fields, so a record's hash always agrees
// with its field-by-field equality. Optional members hash by presence and value, lists element by
// element in order, string-keyed maps independently of their order.
#include "service/Json.h"

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QMap>

#include <optional>
#include <tuple>

namespace records {

template <class T>
size_t hashValue(const T &v, size_t seed);
template <class T>
size_t hashValue(const std::optional<T> &v, size_t seed);
template <class T>
size_t hashValue(const QList<T> &v, size_t seed);
template <class V>
size_t hashValue(const QHash<QString, V> &v, size_t seed);
template <class V>
size_t hashValue(const QMap<QString, V> &v, size_t seed);

template <class T>
size_t hashValue(const T &v, size_t seed)
{
    if constexpr (json::Record<T>) {
        size_t h = seed;
        std::apply([&](const auto &...f) { ((h = hashValue(v.*(f.member), h)), ...); }, T::jsonFields());
        return h;
    } else {
        QtPrivate::QHashCombine combine;
        return combine(seed, qHash(v));
    }
}

template <class T>
size_t hashValue(const std::optional<T> &v, size_t seed)
{
    QtPrivate::QHashCombine combine;
    return v ? hashValue(*v, combine(seed, 1u)) : combine(seed, 0u);
}

template <class T>
size_t hashValue(const QList<T> &v, size_t seed)
{
    QtPrivate::QHashCombine combine;
    size_t h = combine(seed, size_t(v.size()));
    for (const T &e : v)
        h = hashValue(e, h);
    return h;
}

template <class Map>
size_t hashMap(const Map &v, size_t seed)
{
    QtPrivate::QHashCombine combine;
    size_t sum = 0;
    for (auto it = v.constBegin(); it != v.constEnd(); ++it)
        sum += hashValue(it.value(), qHash(it.key()));
    return combine(combine(seed, size_t(v.size())), sum);
}

template <class V>
size_t hashValue(const QHash<QString, V> &v, size_t seed) { return hashMap(v, seed); }
template <class V>
size_t hashValue(const QMap<QString, V> &v, size_t seed) { return hashMap(v, seed); }

} // namespace records

// Declares qHash for a record type: every field takes part.
#define QM_RECORD_HASH(Type) \
    inline size_t qHash(const Type &value, size_t seed = 0) { return records::hashValue(value, seed); }
