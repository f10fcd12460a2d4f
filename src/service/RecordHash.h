#pragma once
// Hashing of a json record member by member, in the order of its field list, so that a record's
// hash agrees with its member-wise ==. An optional adds whether it holds a value, then the
// value; a list its length, then its items; an enumeration with a rawValue() its raw text; a
// nested record its own qHash.
#include "service/Json.h"

#include <QHashFunctions>
#include <QList>

#include <optional>
#include <type_traits>

namespace json {

template <class T>
size_t hashMember(size_t seed, const T &value);

template <class T>
size_t hashMember(size_t seed, const std::optional<T> &value)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.has_value());
    return value ? hashMember(seed, *value) : seed;
}

template <class T>
size_t hashMember(size_t seed, const QList<T> &list)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, list.size());
    for (const T &item : list)
        seed = hashMember(seed, item);
    return seed;
}

template <class T>
size_t hashMember(size_t seed, const T &value)
{
    QtPrivate::QHashCombine combine;
    if constexpr (Record<T>) {
        return qHash(value, seed);
    } else if constexpr (std::is_enum_v<T> && requires { rawValue(value); }) {
        return combine(seed, rawValue(value));
    } else {
        return combine(seed, value);
    }
}

template <class R>
size_t hashRecord(const R &record, size_t seed)
{
    std::apply([&](const auto &...fields) { ((seed = hashMember(seed, record.*(fields.member))), ...); }, R::jsonFields());
    return seed;
}

} // namespace json
