/*
 * Turns an optional fraction or number of seconds into short display text, with a dash for a
 * missing value.
 */
#pragma once
// Temporary: the analytics percent and duration texts until the frame's formatting arrives.
#include <QString>

#include <cmath>
#include <optional>

inline QString eventsPercentText(std::optional<double> fraction)
{
    if (!fraction)
        return QStringLiteral("-");
    const double pct = *fraction * 100;
    if (pct > 0 && pct < 0.1)
        return QStringLiteral("<0.1%");
    // One decimal is kept below 10 and dropped when it is zero: 0.053 gives "5.3%", 0.05 gives
    // "5%", 0.123 gives "12%".
    if (std::fabs(pct) < 10) {
        const double r = std::round(pct * 10) / 10;
        return (r == std::floor(r) ? QString::number(qint64(r)) : QString::number(r, 'f', 1)) + QLatin1Char('%');
    }
    return QString::number(qint64(std::round(pct))) + QLatin1Char('%');
}

inline QString eventsDurationText(std::optional<double> seconds)
{
    if (!seconds)
        return QStringLiteral("-");
    // Rounding comes before the unit is chosen, so 59.6 seconds reads "1m" and not "60s";
    // negatives become 0.
    const qint64 s = std::max<qint64>(0, qint64(std::round(*seconds)));
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    if (s < 3600)
        return s % 60 ? QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60) : QStringLiteral("%1m").arg(s / 60);
    if (s < 86400)
        return (s % 3600) / 60 ? QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60) : QStringLiteral("%1h").arg(s / 3600);
    // The remainder is cut, not rounded: 90061 seconds gives "1d 1h".
    return (s % 86400) / 3600 ? QStringLiteral("%1d %2h").arg(s / 86400).arg((s % 86400) / 3600) : QStringLiteral("%1d").arg(s / 86400);
}
