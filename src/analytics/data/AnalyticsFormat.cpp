/*
 * Reads day texts and ISO instants, does calendar arithmetic on them and writes them, together
 * with numbers, shares and durations, as short English texts. Day arithmetic goes through readDay
 * and timestamps go through analyticsReadIso; both give nothing for unreadable text, so the
 * calling function picks its own fallback, such as the unchanged text, 0, "never" or "-". The
 * relative-time functions for ISO text parse it and pass the instant to the overload that words
 * it. No state is kept and no clock is read: the caller supplies `now`.
 */
#include "analytics/data/AnalyticsFormat.h"

#include <QDate>
#include <QStringList>
#include <QTimeZone>

#include "ui/Formatting.h"

#include <cmath>
#include <limits>
#include <string>

namespace {
// Cuts a timestamp to its first ten characters without converting its zone, so
// "2024-03-05T23:30:00-05:00" reads as 5 March although it is already 6 March in UTC.
std::optional<QDate> readDay(const QString &text)
{
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kAnalyticsWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Halves away from zero, saturating at the 64-bit range (not-a-number gives 0).
qint64 analyticsRoundAway(double value)
{
    // Not-a-number would pass both limit tests below and reach the cast, which is undefined for
    // it.
    if (std::isnan(value))
        return 0;
    const double r = std::round(value);
    // The limit lies a little below 2^63 (about 9.223e18), because a double beyond the 64-bit
    // range must not be cast to an integer.
    if (r >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (r <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(r);
}

// Seconds from `instant` to `now`, never negative, rounded halves away from zero.
qint64 analyticsElapsedSeconds(const QDateTime &instant, const QDateTime &now)
{
    const double t = double(instant.msecsTo(now)) / 1000.0;
    // An instant later than `now`, as when two clocks disagree, counts as 0 seconds.
    return std::max<qint64>(0, analyticsRoundAway(t));
}

// "2024-03-05T10:00:00.123+01:00", "...Z", without fraction: the parts Qt's ISO reader takes.
std::optional<QDateTime> analyticsReadIso(const QString &iso)
{
    // Qt accepts a bare date or a local time without zone; an instant needs a time and a zone.
    if (iso.size() < 20 || iso.at(10) != QLatin1Char('T') || iso.at(4) != QLatin1Char('-') || iso.at(7) != QLatin1Char('-'))
        return std::nullopt;
    const QChar last = iso.back();
    // Takes a final Z, or an offset with a colon: in "+01:00" the sign is sixth and the colon
    // third from the end. The shortest accepted text, "2024-03-05T10:00:00Z", has exactly the 20
    // characters required above.
    const bool zoned = last == QLatin1Char('Z') || last == QLatin1Char('z')
        || (iso.size() >= 6 && iso.at(iso.size() - 3) == QLatin1Char(':')
            && (iso.at(iso.size() - 6) == QLatin1Char('+') || iso.at(iso.size() - 6) == QLatin1Char('-')));
    if (!zoned)
        return std::nullopt;
    const QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt.toUTC();
}
} // namespace

QString analyticsDayString(const QDateTime &instant)
{
    return instant.toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString shiftAnalyticsDay(const QString &day, qint64 n)
{
    const std::optional<QDate> d = readDay(day);
    if (!d)
        return day;
    // A shifted timestamp comes back as a bare day: "2024-02-28T10:00:00Z" and 2 give
    // "2024-03-01". A result outside QDate's range gives the input back.
    const QDate shifted = d->addDays(n);
    return shifted.isValid() ? shifted.toString(QStringLiteral("yyyy-MM-dd")) : day;
}

qint64 analyticsDaySpan(const QString &from, const QString &to)
{
    const std::optional<QDate> a = readDay(from);
    const std::optional<QDate> b = readDay(to);
    if (!a || !b)
        return 0;
    // 2024-03-05 to 2024-03-07 is 2 days apart and gives 3. A last day before the first gives 0 or
    // less.
    return a->daysTo(*b) + 1;
}

QString analyticsDayLabel(const QString &day)
{
    // Works on the numbers alone, without building a date. Pieces that are not numbers are
    // dropped, and so is one with a leading "+", which toInt would accept; the count of three
    // below then fails.
    QList<int> numbers;
    for (const QString &piece : day.left(10).split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        if (ok && !piece.startsWith(QLatin1Char('+')))
            numbers.append(n);
    }
    // The month is checked because it indexes kMonths: "2024-03-05" gives 2024, 3 and 5, hence
    // entry 2, "Mar".
    if (numbers.size() != 3 || numbers[1] < 1 || numbers[1] > 12)
        return day;
    return QLatin1String(kMonths[numbers[1] - 1]) + QLatin1Char(' ') + QString::number(numbers[2]);
}

QString analyticsRangeLabel(const QString &from, const QString &to)
{
    const QString y1 = from.left(4);
    const QString y2 = to.left(4);
    QString out = analyticsDayLabel(from);
    // The first year appears only when it differs; the last one is always written.
    if (y1 != y2)
        out += QStringLiteral(", ") + y1;
    return out + QStringLiteral(" - ") + analyticsDayLabel(to) + QStringLiteral(", ") + y2;
}

QString analyticsPlatformLabel(const std::optional<QString> &platform)
{
    if (!platform)
        return {};
    const QString &p = *platform;
    if (p == QLatin1String("ios"))
        return QStringLiteral("iOS");
    if (p == QLatin1String("mac") || p == QLatin1String("macos"))
        return QStringLiteral("macOS");
    if (p == QLatin1String("android"))
        return QStringLiteral("Android");
    if (p == QLatin1String("web"))
        return QStringLiteral("Web");
    if (p == QLatin1String("other"))
        return QStringLiteral("Other");
    return p;
}

QString AnalyticsServerDay::currentDay(const QDateTime &now) const
{
    // The span counts both ends, so one less is the number of UTC midnights passed. Received at
    // 23:50 on 5 March and asked at 00:10 on 6 March, the span is 2 and the day moves on by 1. A
    // clock set back gives 0 or less and leaves the day alone.
    const qint64 elapsed = analyticsDaySpan(analyticsDayString(receivedAt), analyticsDayString(now)) - 1;
    return elapsed > 0 ? shiftAnalyticsDay(day, elapsed) : day;
}

QString analyticsMonthAbbreviation(int month)
{
    if (month < 1 || month > 12)
        return {};
    return QLatin1String(kMonths[month - 1]);
}

QString analyticsShortRangeLabel(const QString &from, const QString &to)
{
    // The first seven characters are year and month, so the same month of two different years does
    // not take the short form.
    if (from.left(7) == to.left(7)) {
        bool ok = false;
        const int day = to.mid(8, 2).toInt(&ok);
        return analyticsDayLabel(from) + QStringLiteral(" - ") + QString::number(ok ? day : 0);
    }
    return analyticsDayLabel(from) + QStringLiteral(" - ") + analyticsDayLabel(to);
}

QString analyticsWeekdayLabel(const QString &day)
{
    const std::optional<QDate> d = readDay(day);
    if (!d)
        return day;
    // Qt numbers the weekdays from 1 for Monday to 7 for Sunday, in the order of the table:
    // 2024-03-05 is 2, entry 1, "Tue".
    return QLatin1String(kAnalyticsWeekdays[d->dayOfWeek() - 1]) + QStringLiteral(", ") + analyticsMonthAbbreviation(d->month())
        + QLatin1Char(' ') + QString::number(d->day());
}

std::optional<QDateTime> parseAnalyticsTimestamp(const QString &iso)
{
    return analyticsReadIso(iso);
}

QString formatAnalyticsNumber(double value, int minDigits, int maxDigits)
{
    // A negative minimum becomes 0 and the maximum is raised to at least the minimum, so (2, 1) is
    // used as (2, 2).
    return flexibleDecimalHalvesAway(value, std::max(0, minDigits), std::max(std::max(0, minDigits), maxDigits));
}

QString analyticsPercentText(std::optional<double> fraction)
{
    if (!fraction)
        return QStringLiteral("-");
    const double p = *fraction * 100.0;
    // Keeps a tiny share from being written as "0%": 0.0004 is 0.04 per cent. An exact 0 still
    // gives "0%".
    if (p > 0 && p < 0.1)
        return QStringLiteral("<0.1%");
    // The digits are chosen before rounding, so 9.96 per cent still gets one decimal, rounds to
    // 10.0 and is written "10%".
    return formatAnalyticsNumber(p, 0, p < 10 ? 1 : 0) + QLatin1Char('%');
}

QString analyticsDurationText(std::optional<double> seconds)
{
    if (!seconds)
        return QStringLiteral("-");
    // Rounding happens once, before the units are split, so 59.5 seconds becomes 60 and reads
    // "1m", not "60s".
    const qint64 s = std::max<qint64>(0, analyticsRoundAway(*seconds));
    if (s <= 59)
        return QString::number(s) + QLatin1Char('s');
    if (s < 3600) {
        const qint64 m = s / 60;
        if (s % 60 == 0)
            return QString::number(m) + QLatin1Char('m');
        return QString::number(m) + QStringLiteral("m ") + QString::number(s % 60) + QLatin1Char('s');
    }
    if (s < 86400) {
        const qint64 h = s / 3600;
        const qint64 r = s - 3600 * h;
        // Smaller units are cut off, not rounded: 3661 seconds leave 61 and give "1h 1m", while
        // 3659 leave 59 and give "1h".
        if (r > 59)
            return QString::number(h) + QStringLiteral("h ") + QString::number(r / 60) + QLatin1Char('m');
        return QString::number(h) + QLatin1Char('h');
    }
    const qint64 d = s / 86400;
    const qint64 r = s % 86400;
    if (r > 3599)
        return QString::number(d) + QStringLiteral("d ") + QString::number(r / 3600) + QLatin1Char('h');
    return QString::number(d) + QLatin1Char('d');
}

QString analyticsRelativeTime(const QDateTime &instant, const QDateTime &now)
{
    if (!instant.isValid())
        return QStringLiteral("never");
    const qint64 t = analyticsElapsedSeconds(instant, now);
    // From 90 seconds the minutes round to at least 2 (1.5 rounds up), so the minute text needs no
    // singular.
    if (t <= 89)
        return QStringLiteral("just now");
    if (t < 3600)
        return QString::number(analyticsRoundAway(double(t) / 60.0)) + QStringLiteral(" min ago");
    if (t < 86400) {
        const qint64 n = analyticsRoundAway(double(t) / 3600.0);
        return QString::number(n) + (n == 1 ? QStringLiteral(" hour ago") : QStringLiteral(" hours ago"));
    }
    // Rounds to the nearest day: 129600 seconds are 1.5 days and give "2 days ago".
    const qint64 n = analyticsRoundAway(double(t) / 86400.0);
    return QString::number(n) + (n == 1 ? QStringLiteral(" day ago") : QStringLiteral(" days ago"));
}

QString analyticsRelativeTime(const std::optional<QString> &iso, const QDateTime &now)
{
    if (!iso)
        return QStringLiteral("never");
    const std::optional<QDateTime> instant = parseAnalyticsTimestamp(*iso);
    return instant ? analyticsRelativeTime(*instant, now) : QStringLiteral("never");
}

QString analyticsShortRelativeTime(const QDateTime &instant, const QDateTime &now)
{
    if (!instant.isValid())
        return QStringLiteral("-");
    const qint64 t = analyticsElapsedSeconds(instant, now);
    if (t <= 59)
        return QString::number(t) + QStringLiteral("s ago");
    // Unlike analyticsRelativeTime, this form cuts by integer division: 119 seconds give "1m ago".
    if (t <= 3599)
        return QString::number(t / 60) + QStringLiteral("m ago");
    if (t <= 86399)
        return QString::number(t / 3600) + QStringLiteral("h ago");
    return QString::number(t / 86400) + QStringLiteral("d ago");
}

QString analyticsShortRelativeTime(const QString &iso, const QDateTime &now)
{
    const std::optional<QDateTime> instant = parseAnalyticsTimestamp(iso);
    return instant ? analyticsShortRelativeTime(*instant, now) : QStringLiteral("-");
}

QString analyticsPointsChange(std::optional<double> points)
{
    if (!points || std::isnan(*points))
        return QStringLiteral("-");
    // Rounds halves towards plus infinity: 0.25 becomes 0.3, but -0.25 becomes -0.2. The sign is
    // taken from the rounded value, so 0.04 gives "0 pts" without a plus.
    const double x = std::floor(*points * 10.0 + 0.5) / 10.0;
    const QString sign = x > 0 ? QStringLiteral("+") : (x < 0 ? QStringLiteral("-") : QString());
    const double magnitude = std::fabs(x);
    return sign + formatAnalyticsNumber(magnitude, 0, 1) + (magnitude == 1.0 ? QStringLiteral(" pt") : QStringLiteral(" pts"));
}

