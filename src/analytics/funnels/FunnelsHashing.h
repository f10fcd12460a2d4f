#pragma once
// Hashing helpers of the funnel records: optionals hash a presence flag before their value, and
// the shared report parts (filters echo, counts, window figures) are hashed field by field.
#include "analytics/data/AnalyticsModels.h"

#include <QHashFunctions>

#include <optional>

namespace funnels_hashing {

template <class T>
size_t optional(size_t seed, const std::optional<T> &value) noexcept
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

size_t echo(size_t seed, const AnalyticsFiltersEcho &e) noexcept;
size_t count(size_t seed, const AnalyticsCount &c) noexcept;
size_t windowFigure(size_t seed, const AnalyticsWindowFigure &w) noexcept;

} // namespace funnels_hashing
