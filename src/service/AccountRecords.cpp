/*
 * Hashes the account records over the same fields their equality compares, so equal records get
 * equal hashes; a field added to a record belongs in both. The JSON code the header declares
 * extern is instantiated at the end.
 */
#include "service/AccountRecords.h"

namespace {
template <class T>
void mixOptional(QtPrivate::QHashCombine &combine, size_t &seed, const std::optional<T> &v)
{
    // Presence is mixed in before the value, so an absent number and a present 0 feed the hash
    // differently.
    seed = combine(seed, v.has_value());
    if (v)
        seed = combine(seed, *v);
}
} // namespace

size_t qHash(const AnalyticsUsageNotice &n, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    mixOptional(combine, seed, n.kind);
    mixOptional(combine, seed, n.title);
    mixOptional(combine, seed, n.message);
    mixOptional(combine, seed, n.used);
    mixOptional(combine, seed, n.limit);
    mixOptional(combine, seed, n.resetsAt);
    return seed;
}

size_t qHash(const User &u, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, u.id);
    seed = combine(seed, u.name);
    seed = combine(seed, u.email);
    seed = combine(seed, u.isAdmin);
    seed = combine(seed, u.onboarded);
    seed = combine(seed, u.emailVerified);
    mixOptional(combine, seed, u.hasPassword);
    mixOptional(combine, seed, u.feedbackPrompt);
    mixOptional(combine, seed, u.analyticsPrompt);
    // The nested notice is hashed by its own overload above.
    mixOptional(combine, seed, u.analyticsUsageNotice);
    return seed;
}

size_t qHash(const Storefront &s, size_t seed) noexcept
{
    return qHashMulti(seed, s.code, s.name);
}

QM_JSON_INSTANTIATE(UserEnvelope)
QM_JSON_INSTANTIATE(Storefront)
QM_JSON_INSTANTIATE(QList<Storefront>)
