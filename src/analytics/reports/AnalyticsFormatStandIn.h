/*
 * Turns analytics values into short English texts, with the US English locale fixed so that
 * separators and month names don't follow the user's system. Missing or unreadable input gives a
 * placeholder or the raw text, not an error.
 */
#pragma once
// Temporary: the shared analytics number, percent, range and relative-time texts until the
// frame's formatting helpers arrive on this branch. Removed when they do.
#include "ui/Formatting.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cmath>
#include <optional>

inline QString reportsNumberText(double value, int minDigits, int maxDigits)
{
    // Rounds half away from zero first, then prints maxDigits decimals and strips zeros down to
    // minDigits. With 0 and 1 digits, 12.04 becomes "12.0", then "12"; 12.5 stays "12.5".
    const double factor = std::pow(10.0, maxDigits);
    const double rounded = std::round(value * factor) / factor;
    QString text = QLocale(QLocale::English, QLocale::UnitedStates).toString(rounded, 'f', maxDigits);
    if (maxDigits > minDigits && text.contains(QLatin1Char('.'))) {
        int keep = int(text.size());
        const int dot = int(text.indexOf(QLatin1Char('.')));
        while (keep > dot + 1 + minDigits && text[keep - 1] == QLatin1Char('0'))
            --keep;
        // No decimals left, so the point goes too.
        if (keep == dot + 1)
            keep = dot;
        text.truncate(keep);
    }
    return text;
}

inline QString reportsPercentText(std::optional<double> fraction)
{
    if (!fraction)
        return QStringLiteral("-");
    const double p = *fraction * 100;
    // One decimal would show 0.04 as "0%", which reads as none at all.
    if (p > 0 && p < 0.1)
        return QStringLiteral("<0.1%");
    // The digits are chosen before rounding: 0.0456 gives "4.6%", 0.1234 gives "12%".
    return reportsNumberText(p, 0, std::abs(p) < 10 ? 1 : 0) + QLatin1Char('%');
}

inline QString reportsShortRangeLabel(const QString &from, const QString &to)
{
    // The first ten characters are the date of an ISO timestamp, so a time after it is ignored.
    const QDate a = QDate::fromString(from.left(10), Qt::ISODate);
    const QDate b = QDate::fromString(to.left(10), Qt::ISODate);
    if (!a.isValid() || !b.isValid())
        return from + QStringLiteral(" - ") + to;
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QString first = en.toString(a, QStringLiteral("MMM d"));
    // Within one month the second month name is dropped: "Mar 3 - 9", but "Mar 28 - Apr 3".
    if (a.month() == b.month() && a.year() == b.year())
        return first + QStringLiteral(" - ") + QString::number(b.day());
    return first + QStringLiteral(" - ") + en.toString(b, QStringLiteral("MMM d"));
}

inline QString reportsRelativeTime(const std::optional<QString> &instant, const QDateTime &now)
{
    if (!instant)
        return QStringLiteral("never");
    const QDateTime at = QDateTime::fromString(*instant, Qt::ISODateWithMs);
    if (!at.isValid())
        return QStringLiteral("never");
    // An instant ahead of `now` counts as zero seconds and reads "just now".
    const double s = std::max<double>(0, double(at.secsTo(now)));
    // From 90 seconds on, the minutes round to 2 or more, so "1 min ago" doesn't occur.
    if (s <= 89)
        return QStringLiteral("just now");
    if (s < 3600)
        return QString::number(std::llround(s / 60)) + QStringLiteral(" min ago");
    if (s < 86400) {
        const auto h = std::llround(s / 3600);
        return QString::number(h) + (h == 1 ? QStringLiteral(" hour ago") : QStringLiteral(" hours ago"));
    }
    const auto d = std::llround(s / 86400);
    return QString::number(d) + (d == 1 ? QStringLiteral(" day ago") : QStringLiteral(" days ago"));
}
