#pragma once
// Temporary: the analytics number texts of the frame library, until its own arrive. This file
// goes once the frame's formatting is merged.
#include "ui/Formatting.h"

#include <QString>

#include <cmath>
#include <optional>

namespace pending_frame {

// Between min and max fraction digits, halves away from zero, en_US grouping.
inline QString formatAnalyticsNumber(int minDigits, int maxDigits, double value)
{
    const double scale = std::pow(10.0, maxDigits);
    const double rounded = std::round(value * scale) / scale;
    return flexibleDecimal(rounded, minDigits, maxDigits);
}

inline QString analyticsPercentText(std::optional<double> fraction)
{
    if (!fraction)
        return QStringLiteral("-");
    const double pct = *fraction * 100;
    if (pct > 0 && pct < 0.1)
        return QStringLiteral("<0.1%");
    return formatAnalyticsNumber(0, std::fabs(pct) < 10 ? 1 : 0, pct) + QLatin1Char('%');
}

inline QString analyticsDurationText(std::optional<double> seconds)
{
    if (!seconds)
        return QStringLiteral("-");
    const qint64 s = std::max<qint64>(0, qint64(std::llround(*seconds)));
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    if (s < 3600)
        return s % 60 == 0 ? QStringLiteral("%1m").arg(s / 60) : QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
    if (s < 86400)
        return (s % 3600) / 60 == 0 ? QStringLiteral("%1h").arg(s / 3600) : QStringLiteral("%1h %2m").arg(s / 3600).arg((s % 3600) / 60);
    return (s % 86400) / 3600 == 0 ? QStringLiteral("%1d").arg(s / 86400) : QStringLiteral("%1d %2h").arg(s / 86400).arg((s % 86400) / 3600);
}

} // namespace pending_frame
