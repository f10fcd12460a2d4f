/*
 * Tells whether a generation has ended, and hashes a generation over the same nine fields its
 * defaulted equality compares, so equal records get equal hashes.
 */
#include "icons/IconModels.h"

QM_JSON_INSTANTIATE(IconGeneratorContext)

#include <QHash>

bool IconGeneration::isFinished() const
{
    return status == QLatin1String("completed") || status == QLatin1String("failed");
}

namespace {
// The leading flag keeps an absent value apart from a present one that is empty or zero.
template <class T>
size_t hashOptional(const std::optional<T> &v, size_t seed)
{
    return v ? qHashMulti(seed, true, *v) : qHashMulti(seed, false);
}
} // namespace

size_t qHash(const IconGeneration &g, size_t seed)
{
    seed = qHashMulti(seed, g.id);
    seed = hashOptional(g.appName, seed);
    seed = hashOptional(g.description, seed);
    seed = hashOptional(g.style, seed);
    seed = qHashMulti(seed, g.status);
    seed = hashOptional(g.creditsSpent, seed);
    seed = qHashMulti(seed, g.images);
    seed = hashOptional(g.error, seed);
    return hashOptional(g.createdAt, seed);
}
