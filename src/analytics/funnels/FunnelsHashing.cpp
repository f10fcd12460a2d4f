/*
 * Hashes shared report parts by passing the seed from one field to the next, so callers can chain
 * several parts into a single hash.
 */
#include "analytics/funnels/FunnelsHashing.h"

namespace funnels_hashing {

size_t echo(size_t seed, const AnalyticsFiltersEcho &e) noexcept
{
    seed = qHashMulti(seed, e.from, e.to);
    // The list holds pointers, so no optional is copied, and its entries must share one type.
    for (const auto *m : {&e.version, &e.platform, &e.country, &e.experiment, &e.variant, &e.uprop, &e.uval, &e.did, &e.didnt})
        seed = optional(seed, *m);
    return seed;
}

size_t count(size_t seed, const AnalyticsCount &c) noexcept { return qHashMulti(seed, c.count, c.installs); }

size_t windowFigure(size_t seed, const AnalyticsWindowFigure &w) noexcept
{
    seed = qHashMulti(seed, w.days);
    seed = count(seed, w.eligible);
    seed = qHashMulti(seed, w.count, w.installs);
    return optional(seed, w.rate);
}

} // namespace funnels_hashing
