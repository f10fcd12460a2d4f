/*
 * Turns the activity JSON into report structs and back, hashes those structs, and derives per-day
 * series and display texts from them. Decoding goes through a tolerant key lookup that accepts
 * several spellings and reads absent numbers as 0, while a present value of the wrong type throws
 * to the caller. The hashes pass one seed from field to field, so a report's hash builds on the
 * hashes of its parts. The derived functions keep no data between calls: they take day lists or
 * single values and return new ones, with an absent optional where no ratio can be given.
 */
#include "analytics/overview/ActivityReport.h"

#include <QLocale>

#include <cmath>

namespace {

// The value of the first of `names` present and not null in `object`, after the key conversion
// of `keys`.
std::optional<QJsonValue> activityLooseValue(const QJsonObject &object, json::Keys keys, std::initializer_list<const char *> names)
{
    // The order of `names` is the order of preference, and a null does not end the search: with
    // "active7d" null and "active_7d" at 5, the 5 is returned. All exact spellings are tried
    // before any key is converted, so they win over a converted match.
    for (const char *name : names) {
        const QString wanted = QLatin1String(name);
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (it.key() != wanted)
                continue;
            if (!it.value().isNull() && !it.value().isUndefined())
                return it.value();
        }
    }
    // An answer whose keys need converting one by one (Active_7d and the like).
    if (json::isAnalytics(keys)) {
        for (const char *name : names) {
            const QString wanted = QLatin1String(name);
            for (auto it = object.constBegin(); it != object.constEnd(); ++it)
                if (json::detail::analyticsKey(it.key(), keys) == wanted && !it.value().isNull() && !it.value().isUndefined())
                    return it.value();
        }
    }
    return std::nullopt;
}

double activityNumberOrZero(const QJsonObject &object, json::Keys keys, std::initializer_list<const char *> names)
{
    const std::optional<QJsonValue> v = activityLooseValue(object, keys, names);
    if (!v)
        return 0;
    // The codec's error is thrown again under the first name, so a wrong type found under
    // "active_7d" is reported as one of "active7d".
    try {
        return json::Codec<double>::read(*v, keys);
    } catch (const json::DecodeError &e) {
        throw json::DecodeError(e.reason, QString::fromLatin1(*names.begin()));
    }
}

// 0.0 and -0.0 compare equal, so they must also hash alike; the test folds both into 0.0.
size_t activityHashDouble(double v, size_t seed) { return qHash(v == 0 ? 0.0 : v, seed); }

// Presence is hashed along with the value, so that an absent figure and a present 0 feed the hash
// differently.
size_t activityHashOptional(const std::optional<double> &v, size_t seed)
{
    return v ? activityHashDouble(*v, qHash(true, seed)) : qHash(false, seed);
}
// value_or makes absent and empty text look the same; has_value keeps them apart.
size_t activityHashOptional(const std::optional<QString> &v, size_t seed) { return qHashMulti(seed, v.has_value(), v.value_or(QString())); }

} // namespace

// ---- decoding and encoding ---------------------------------------------------------------------

ActivityDay json::Codec<ActivityDay>::read(const QJsonValue &v, json::Keys keys)
{
    if (!v.isObject())
        throw json::DecodeError(QStringLiteral("expected an object"));
    const QJsonObject o = v.toObject();
    ActivityDay d;
    const std::optional<QJsonValue> date = activityLooseValue(o, keys, {"date"});
    // The date is the one field without a default: a day lacking it fails, while the figures below
    // fall back to 0.
    if (!date)
        throw json::DecodeError(QStringLiteral("missing"), QStringLiteral("date"));
    d.date = json::Codec<QString>::read(*date, keys);
    d.active = activityNumberOrZero(o, keys, {"active"});
    d.active7d = activityNumberOrZero(o, keys, {"active7d", "active7D", "active_7d"});
    d.active28d = activityNumberOrZero(o, keys, {"active28d", "active28D", "active_28d"});
    d.sessions = activityNumberOrZero(o, keys, {"sessions"});
    d.seconds = activityNumberOrZero(o, keys, {"seconds"});
    return d;
}

// Ignores the key style and writes one fixed spelling per field, which the exact pass of
// activityLooseValue finds when the day is read back.
QJsonValue json::Codec<ActivityDay>::write(const ActivityDay &v, json::Keys)
{
    QJsonObject o;
    o.insert(QStringLiteral("date"), v.date);
    o.insert(QStringLiteral("active"), v.active);
    o.insert(QStringLiteral("active7d"), v.active7d);
    o.insert(QStringLiteral("active28d"), v.active28d);
    o.insert(QStringLiteral("sessions"), v.sessions);
    o.insert(QStringLiteral("seconds"), v.seconds);
    return o;
}

ActivityHeadline json::Codec<ActivityHeadline>::read(const QJsonValue &v, json::Keys keys)
{
    if (v.isNull() || v.isUndefined())
        return {};
    ActivityHeadline h;
    h.current = json::Codec<ActivityFigures>::read(v, keys);
    // With "previous" missing or null, `previous` keeps its default and every figure in it is
    // absent.
    const std::optional<QJsonValue> previous = activityLooseValue(v.toObject(), keys, {"previous"});
    if (previous)
        h.previous = json::Codec<ActivityFigures>::read(*previous, keys);
    return h;
}

QJsonValue json::Codec<ActivityHeadline>::write(const ActivityHeadline &v, json::Keys keys)
{
    QJsonObject o = json::Codec<ActivityFigures>::write(v.current, keys).toObject();
    o.insert(QStringLiteral("previous"), json::Codec<ActivityFigures>::write(v.previous, keys));
    return o;
}

// ---- hashing -----------------------------------------------------------------------------------

size_t qHash(const ActivityDay &d, size_t seed) noexcept
{
    seed = qHash(d.date, seed);
    for (double v : {d.active, d.active7d, d.active28d, d.sessions, d.seconds})
        seed = activityHashDouble(v, seed);
    return seed;
}

size_t qHash(const ActivityFigures &f, size_t seed) noexcept
{
    seed = activityHashOptional(f.date, seed);
    for (const auto *v : {&f.dau, &f.wau, &f.mau, &f.stickiness, &f.sessionsPerActive, &f.meanSessionSeconds})
        seed = activityHashOptional(*v, seed);
    seed = activityHashOptional(f.from, seed);
    return activityHashOptional(f.to, seed);
}

size_t qHash(const ActivityHeadline &h, size_t seed) noexcept { return qHash(h.previous, qHash(h.current, seed)); }

size_t qHash(const ActivityScreen &s, size_t seed) noexcept
{
    seed = activityHashOptional(s.share, activityHashDouble(s.events, qHash(s.value, seed)));
    for (const AnalyticsDailyEvents &d : s.daily)
        seed = activityHashDouble(d.events, qHash(d.date, seed));
    return seed;
}

size_t qHash(const AnalyticsFiltersEcho &f, size_t seed) noexcept
{
    seed = qHashMulti(seed, f.from, f.to);
    for (const auto *m : {&f.version, &f.platform, &f.country, &f.experiment, &f.variant, &f.uprop, &f.uval, &f.did, &f.didnt})
        seed = activityHashOptional(*m, seed);
    return seed;
}

// Equal reports must hash alike, so a field may be left out here, but nothing may be added that
// operator== does not compare.
size_t qHash(const ActivityReport &r, size_t seed) noexcept
{
    seed = qHash(r.filters, seed);
    seed = qHashMulti(seed, r.ignoredFilters, r.screensIgnorePlatform, r.sampled, r.daily.size());
    for (const ActivityDay &d : r.daily)
        seed = qHash(d, seed);
    seed = activityHashDouble(r.screenEvents, qHash(r.headline, seed));
    for (const ActivityScreen &s : r.screens)
        seed = qHash(s, seed);
    return seed;
}

// ---- derived values ----------------------------------------------------------------------------

QList<ActivityDay> completedActivityDays(const QList<ActivityDay> &days, const QString &today)
{
    QList<ActivityDay> out;
    bool started = false;
    for (const ActivityDay &d : days) {
        // Comparing text gives calendar order only because the dates are zero-padded with the year
        // first. `today` itself is left out as well.
        if (!(d.date < today))
            continue;
        // Only the leading empty days are dropped. Once a day has counted, later empty ones stay,
        // so that a gap in the period keeps its place: daily actives of 0, 0, 5, 0, 3 with nothing
        // else counted give 5, 0, 3.
        if (!started && !(d.active > 0 || d.active28d > 0 || d.sessions > 0))
            continue;
        started = true;
        out.append(d);
    }
    return out;
}

namespace {
// Gives exactly one entry per day, absent ones included, so an index in the result is also the
// index of the day.
template <class Fn>
QList<std::optional<double>> activityRatios(const QList<ActivityDay> &days, Fn ratio)
{
    QList<std::optional<double>> out;
    out.reserve(days.size());
    for (const ActivityDay &d : days)
        out.append(ratio(d));
    return out;
}
} // namespace

QList<std::optional<double>> dailyStickiness(const QList<ActivityDay> &days)
{
    return activityRatios(days, [](const ActivityDay &d) -> std::optional<double> {
        // A day without active installs is absent too, not 0, so it leaves no point on the
        // stickiness line. 30 active of 120 in the 28-day window give 0.25.
        return d.active > 0 && d.active28d > 0 ? std::optional<double>(d.active / d.active28d) : std::nullopt;
    });
}

QList<std::optional<double>> dailySessionsPerActive(const QList<ActivityDay> &days)
{
    return activityRatios(days, [](const ActivityDay &d) -> std::optional<double> {
        // Unlike stickiness, a 0 on top counts here: active installs without a session give 0, not
        // an absent value.
        return d.active > 0 ? std::optional<double>(d.sessions / d.active) : std::nullopt;
    });
}

QList<std::optional<double>> dailySessionLength(const QList<ActivityDay> &days)
{
    return activityRatios(days, [](const ActivityDay &d) -> std::optional<double> {
        return d.sessions > 0 ? std::optional<double>(d.seconds / d.sessions) : std::nullopt;
    });
}

QString activityChangeText(std::optional<double> change)
{
    if (!change || !std::isfinite(*change))
        return QStringLiteral("-");
    const double p = *change * 100;
    // Changes under one percent keep one decimal, larger ones none: 0.126 becomes 13 and -0.005
    // becomes -0.5. Adding 0.5 before floor sends halves upwards, so -2.5 becomes -2.
    const double rounded = std::fabs(p) < 1 ? std::floor(p * 10 + 0.5) / 10 : std::floor(p + 0.5);
    // Testing the rounded number keeps a sign off tiny changes: 0.0004 is 0.04 percent, rounds to
    // 0 and reads "0%".
    if (rounded == 0)
        return QStringLiteral("0%");
    // The magnitude with no or one fraction digit, en_US grouping.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Formatted without its sign, which is put in front below; a trailing ".0" is cut, so 13.0
    // reads "13".
    QString magnitude = english.toString(std::fabs(rounded), 'f', 1);
    if (magnitude.endsWith(QLatin1String(".0")))
        magnitude.chop(2);
    return (rounded > 0 ? QStringLiteral("+") : QStringLiteral("-")) + magnitude + QLatin1Char('%');
}

QString activityScreenLabel(const QString &value)
{
    // Must come before the snake_case test, which this name would pass and leave as "other"
    // between spaces.
    if (value == QLatin1String("__other__"))
        return QStringLiteral("Other screens");
    // The capitalising of words[0] below needs at least one character.
    if (value.isEmpty())
        return value;
    // One character outside a-z, 0-9 and the underscore is enough to leave the name untouched, so
    // "HomeScreen" stays as it is.
    for (QChar c : value) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_'))
            return value;
    }
    QString words = value;
    words.replace(QLatin1Char('_'), QLatin1Char(' '));
    words[0] = words[0].toUpper();
    return words;
}
