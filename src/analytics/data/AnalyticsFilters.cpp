/*
 * Implements the period and filter values of an analytics page and turns them into query
 * parameters, preset day counts and hashes. A period's kind decides which of its other fields
 * count. The page default and today's date are not stored, so presetDays() and queryItems() take
 * them from the caller. Filters are optionals, and an empty string is treated as no value when the
 * query is built.
 */
#include "analytics/data/AnalyticsFilters.h"

#include "analytics/data/AnalyticsFormat.h"

#include <QLocale>

// Any day count is accepted here; presetDays() is where it is compared with the presets.
AnalyticsPeriodChoice AnalyticsPeriodChoice::days(qint64 n)
{
    AnalyticsPeriodChoice p;
    p.m_kind = Kind::days;
    p.m_days = n;
    return p;
}

AnalyticsPeriodChoice AnalyticsPeriodChoice::custom(QString from, QString to)
{
    AnalyticsPeriodChoice p;
    p.m_kind = Kind::custom;
    p.m_from = std::move(from);
    p.m_to = std::move(to);
    return p;
}

const QList<qint64> &AnalyticsPeriodChoice::presets()
{
    static const QList<qint64> list = {7, 14, 30, 90, 180, 365};
    return list;
}

// Returns the day count if the period can be called "Last n days". The page default is returned
// without a look at the presets.
std::optional<qint64> AnalyticsPeriodChoice::presetDays(int defaultDays, const QString &today) const
{
    switch (m_kind) {
    case Kind::tabDefault: return defaultDays;
    case Kind::days: return presets().contains(m_days) ? std::optional<qint64>(m_days) : std::nullopt;
    case Kind::custom: {
        // "Last n days" ends today, so a 7-day range that ended yesterday is no preset and keeps
        // its dates.
        if (m_to != today)
            return std::nullopt;
        const qint64 span = analyticsDaySpan(m_from, m_to);
        return presets().contains(span) ? std::optional<qint64>(span) : std::nullopt;
    }
    }
    return std::nullopt;
}

size_t qHash(const AnalyticsPeriodChoice &p, size_t seed) noexcept
{
    return qHashMulti(seed, int(p.kind()), p.dayCount(), p.from(), p.to());
}

const QList<AnalyticsFilterKey> &allAnalyticsFilterKeys()
{
    static const QList<AnalyticsFilterKey> all = {AnalyticsFilterKey::version, AnalyticsFilterKey::platform, AnalyticsFilterKey::country,
                                                  AnalyticsFilterKey::experiment};
    return all;
}

QString rawValue(AnalyticsFilterKey key)
{
    // Indexed by the enum's number, so the order must match the enumerators. A new key needs an
    // entry here and in allAnalyticsFilterKeys().
    static const char *const names[] = {"version", "platform", "country", "experiment"};
    return QString::fromLatin1(names[int(key)]);
}

// Searches through rawValue(), so the spellings live in one table. The match is case-sensitive.
std::optional<AnalyticsFilterKey> analyticsFilterKeyFromRaw(const QString &raw)
{
    for (AnalyticsFilterKey k : allAnalyticsFilterKeys())
        if (rawValue(k) == raw)
            return k;
    return std::nullopt;
}

AnalyticsFilterState AnalyticsFilterState::fromView(const AnalyticsViewFilters &f, std::optional<qint64> periodDays)
{
    AnalyticsFilterState s;
    s.period = periodDays ? AnalyticsPeriodChoice::days(*periodDays) : AnalyticsPeriodChoice::tabDefault();
    s.version = f.version;
    s.platform = f.platform;
    s.country = f.country;
    s.experiment = f.experiment;
    s.variant = f.variant;
    s.uprop = f.uprop;
    s.uval = f.uval;
    s.did = f.did;
    s.didnt = f.didnt;
    return s;
}

namespace {
bool filled(const std::optional<QString> &v)
{
    return v && !v->isEmpty();
}
} // namespace

QMap<QString, QString> AnalyticsFilterState::queryItems(int defaultDays, const QString &today) const
{
    QMap<QString, QString> q;
    switch (period.kind()) {
    case AnalyticsPeriodChoice::Kind::tabDefault: break;
    case AnalyticsPeriodChoice::Kind::days:
        // A count equal to the page default is sent without dates, just like tabDefault. Otherwise
        // both end days count: for 7 days the shift is 1 - 7 = -6, which gives today and the six
        // days before it.
        if (period.dayCount() != defaultDays) {
            q.insert(QStringLiteral("from"), shiftAnalyticsDay(today, 1 - period.dayCount()));
            q.insert(QStringLiteral("to"), today);
        }
        break;
    case AnalyticsPeriodChoice::Kind::custom:
        q.insert(QStringLiteral("from"), period.from());
        q.insert(QStringLiteral("to"), period.to());
        break;
    }
    if (filled(version))
        q.insert(QStringLiteral("version"), *version);
    if (filled(platform))
        q.insert(QStringLiteral("platform"), *platform);
    if (filled(country))
        q.insert(QStringLiteral("country"), *country);
    if (filled(experiment))
        q.insert(QStringLiteral("experiment"), *experiment);
    // A variant is sent only along with a set experiment, and uval below only with a set uprop.
    if (filled(variant) && experiment)
        q.insert(QStringLiteral("variant"), *variant);
    if (filled(uprop))
        q.insert(QStringLiteral("uprop"), *uprop);
    if (filled(uval) && uprop)
        q.insert(QStringLiteral("uval"), *uval);
    // A set did rules out didnt even when it is empty, so the query never holds both.
    if (did) {
        if (!did->isEmpty())
            q.insert(QStringLiteral("did"), *did);
    } else if (filled(didnt)) {
        q.insert(QStringLiteral("didnt"), *didnt);
    }
    return q;
}

// Works on a copy and leaves the period, user property and behaviour alone. Removing the
// experiment takes its variant along.
AnalyticsFilterState AnalyticsFilterState::removing(const QSet<AnalyticsFilterKey> &keys) const
{
    AnalyticsFilterState s = *this;
    if (keys.contains(AnalyticsFilterKey::version))
        s.version.reset();
    if (keys.contains(AnalyticsFilterKey::platform))
        s.platform.reset();
    if (keys.contains(AnalyticsFilterKey::country))
        s.country.reset();
    if (keys.contains(AnalyticsFilterKey::experiment)) {
        s.experiment.reset();
        s.variant.reset();
    }
    return s;
}

// Leaves out the period, which is not a filter, and variant and uval, which only refine another
// field.
bool AnalyticsFilterState::hasFilterValues() const
{
    return version || platform || country || experiment || uprop || did || didnt;
}

size_t qHash(const AnalyticsFilterState &f, size_t seed) noexcept
{
    seed = qHash(f.period, seed);
    // Hashing has_value() too separates an unset field from an empty string, and chaining the seed
    // makes the position count.
    for (const auto *m : {&f.version, &f.platform, &f.country, &f.experiment, &f.variant, &f.uprop, &f.uval, &f.did, &f.didnt})
        seed = qHashMulti(seed, m->has_value(), m->value_or(QString()));
    return seed;
}

// Falls back to the code exactly as given when Qt has no name for it; upper-casing serves only the
// lookup, so "de" gives "Germany".
QString analyticsCountryName(const QString &code)
{
    const QString upper = code.toUpper();
    if (upper == QLatin1String("ZZ"))
        return code;
    const QLocale::Territory territory = QLocale::codeToTerritory(upper);
    if (territory == QLocale::AnyTerritory)
        return code;
    const QString name = QLocale::territoryToString(territory);
    if (name.isEmpty() || name == QLatin1String("Unknown Region"))
        return code;
    return name;
}
