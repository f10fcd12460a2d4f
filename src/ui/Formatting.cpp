/*
 * Turns numbers, dates and times into display text and reads written days and times back. The
 * decimal formatters go through formatDecimal, which takes the shortest decimal digits of the
 * double, rounds them as text and groups them, so rounding follows the digits a reader sees and
 * not the binary value. The day and sync labels parse their input first and return it unchanged
 * when it does not parse. By default the day and time of an instant are both taken in the system's
 * zone, while formatUTC stays in UTC.
 */
#include "ui/Formatting.h"

#include "platform/Clock.h"
#include "platform/DateFormatters.h"

#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <string>

namespace {

// A non-negative decimal as integer digits and fraction digits.
struct DecimalText {
    std::string integer;
    std::string fraction;
};

// The shortest decimal form of |value| that reads back as the same double.
DecimalText shortestDecimal(double value)
{
    char buf[64];
    // The value must be finite, since the code below needs an exponent; formatDecimal handles NaN
    // and infinity before calling. 1234.5 is written as 1.2345e+03, so the digits are 12345 and
    // the exponent 3.
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string text(buf, res.ptr);
    const auto e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::stoi(text.substr(e + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    DecimalText d;
    if (exponent >= 0) {
        // The integer part has exponent + 1 digits: 12345 with exponent 3 splits into 1234 and 5,
        // and 5 with exponent 2 is padded to 500.
        const size_t intLen = size_t(exponent) + 1;
        if (digits.size() <= intLen) {
            d.integer = digits + std::string(intLen - digits.size(), '0');
        } else {
            d.integer = digits.substr(0, intLen);
            d.fraction = digits.substr(intLen);
        }
    } else {
        d.integer = "0";
        // An exponent of -2 puts one zero before the digits: 5e-02 becomes 0 and 05.
        d.fraction = std::string(size_t(-exponent - 1), '0') + digits;
    }
    return d;
}

// Rounds to `digits` fraction digits, halves to the even neighbour (or away from zero).
DecimalText roundHalfEven(DecimalText d, int digits, bool halvesAway = false)
{
    const size_t n = size_t(std::max(0, digits));
    if (d.fraction.size() <= n) {
        d.fraction += std::string(n - d.fraction.size(), '0');
        return d;
    }
    // The first dropped digit decides, and the digits after it matter only when it is 5. For two
    // digits, 2.675 has 5 after an odd 7 and goes up to 2.68, while 0.125 has 5 after an even 2
    // and stays 0.12, or becomes 0.13 with halvesAway.
    const char next = d.fraction[n];
    const bool restNonZero = d.fraction.find_first_not_of('0', n + 1) != std::string::npos;
    d.fraction.resize(n);
    // With no fraction digits kept, the evenness is that of the integer's last digit: 2.5 gives 2
    // and 3.5 gives 4.
    const char last = n > 0 ? d.fraction.back() : d.integer.back();
    const bool up = next > '5' || (next == '5' && (halvesAway || restNonZero || (last - '0') % 2 == 1));
    if (up) {
        // The carry runs over integer and fraction as one string of digits. 9.96 to one digit
        // keeps 99, which turns to 00 and gains a leading 1; split again one digit from the end,
        // 100 reads 10.0.
        std::string all = d.integer + d.fraction;
        int i = int(all.size()) - 1;
        while (i >= 0 && all[size_t(i)] == '9') {
            all[size_t(i)] = '0';
            --i;
        }
        if (i >= 0)
            all[size_t(i)] += 1;
        else
            all.insert(all.begin(), '1');
        d.integer = all.substr(0, all.size() - n);
        d.fraction = all.substr(all.size() - n);
    }
    return d;
}

QString grouped(const std::string &integer)
{
    size_t start = integer.find_first_not_of('0');
    const std::string digits = start == std::string::npos ? std::string("0") : integer.substr(start);
    QString out;
    const int len = int(digits.size());
    for (int i = 0; i < len; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // before the 2 and one before the 5.
        if (i > 0 && (len - i) % 3 == 0)
            out += QLatin1Char(',');
        out += QLatin1Char(digits[size_t(i)]);
    }
    return out;
}

QString formatDecimal(double value, int minDigits, int maxDigits, bool halvesAway = false)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    DecimalText d = roundHalfEven(shortestDecimal(value), maxDigits, halvesAway);
    // Rounding pads the fraction to maxDigits, so surplus zeros are taken off here, down to
    // minDigits: 2.5 with 0 to 2 digits is 2.50 first, then 2.5.
    while (int(d.fraction.size()) > std::max(0, minDigits) && d.fraction.back() == '0')
        d.fraction.pop_back();
    // A value that rounds to zero loses its sign when asked ("-0" reads as a loss).
    const bool zero = d.integer.find_first_not_of('0') == std::string::npos && d.fraction.find_first_not_of('0') == std::string::npos;
    QString out = value < 0 && !(halvesAway && zero) ? QStringLiteral("-") : QString();
    out += grouped(d.integer);
    if (!d.fraction.empty())
        out += QLatin1Char('.') + QString::fromLatin1(d.fraction.c_str());
    return out;
}

const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

const QLocale &numberLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString groupedInteger(qint64 value)
{
    const bool negative = value < 0;
    // The magnitude as unsigned, so the smallest 64-bit value keeps its digits.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const QString text = (negative ? QStringLiteral("-") : QString()) + grouped(std::to_string(magnitude));
    return text;
}

QString countedNoun(qint64 count, const QString &noun, const QString &plural)
{
    // Only exactly 1 takes the singular, so 0 and -1 take the plural; an empty plural means the
    // noun with an s.
    const QString word = count == 1 ? noun : plural.isEmpty() ? noun + QLatin1Char('s') : plural;
    return groupedInteger(count) + QLatin1Char(' ') + word;
}

QString wholeNumber(double value)
{
    return formatDecimal(value, 0, 0);
}

QString fixedDecimal(int digits, double value)
{
    return formatDecimal(value, digits, digits);
}

QString flexibleDecimal(double value, int lower, int upper)
{
    // An upper limit below the lower one is raised to it, so the minimum number of digits wins.
    return formatDecimal(value, lower, std::max(lower, upper));
}

QString flexibleDecimalHalvesAway(double value, int lower, int upper)
{
    return formatDecimal(value, lower, std::max(lower, upper), true);
}

QString compactNumber(double value, bool currency)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const QString prefix = currency ? QStringLiteral("$") : QString();
    const double a = std::fabs(value);
    // The limit is tested on the rounded value, so 999.6 moves on and reads 1k; tested unrounded
    // it would read 1,000.
    if (std::round(a) < 1000)
        return sign + prefix + wholeNumber(a);
    const double k = std::round(a / 1000 * 10) / 10;
    // The same holds one unit up: 999960 rounds to 1000.0 thousands, fails this test and reads 1M.
    // M is the largest unit, so 2500000000 reads 2,500M.
    if (k < 1000)
        return sign + prefix + flexibleDecimal(k, 0, 1) + QLatin1Char('k');
    const double m = std::round(a / 1000000 * 10) / 10;
    return sign + prefix + flexibleDecimal(m, 0, 1) + QLatin1Char('M');
}

QString compactNumber(double value, bool currency, int minimumFractionDigits)
{
    const double a = std::fabs(value);
    // Values without a unit suffix gain no fraction here. Above that, 2000 with a minimum of 1
    // reads 2.0k where the two-argument form gives 2k; the rounding steps must stay the same in
    // both, or a value could change its unit.
    if (minimumFractionDigits <= 0 || std::isnan(value) || std::round(a) < 1000)
        return compactNumber(value, currency);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    const QString prefix = currency ? QStringLiteral("$") : QString();
    const double k = std::round(a / 1000 * 10) / 10;
    if (k < 1000)
        return sign + prefix + flexibleDecimal(k, 1, 1) + QLatin1Char('k');
    const double m = std::round(a / 1000000 * 10) / 10;
    return sign + prefix + flexibleDecimal(m, 1, 1) + QLatin1Char('M');
}

bool compactNumberShowsFraction(double value)
{
    // Asks the formatted text itself, so the answer follows the rounding: 1500 reads 1.5k and
    // gives true, 2010 reads 2k and gives false.
    return compactNumber(value, false).contains(QLatin1Char('.'));
}

std::optional<QDate> parseDayKey(const QString &text)
{
    // Only the first ten characters count, so a day followed by a time also parses, as
    // parseWrittenTime needs.
    const QString head = text.left(10);
    if (head.size() != 10 || head[4] != QLatin1Char('-') || head[7] != QLatin1Char('-'))
        return std::nullopt;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!head[i].isDigit() || head[i].unicode() > '9')
            return std::nullopt;
    const QDate date(head.left(4).toInt(), head.mid(5, 2).toInt(), head.mid(8, 2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString dayKey(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString shortDayText(const QDate &date)
{
    // An invalid date has month 0, which would index before the start of the month table.
    if (!date.isValid())
        return {};
    return QString::fromLatin1(kMonths[date.month() - 1]) + QLatin1Char(' ') + QString::number(date.day());
}

QString longDayText(const QDate &date)
{
    if (!date.isValid())
        return {};
    return shortDayText(date) + QStringLiteral(", ") + QString::number(date.year());
}

QString longDayLabel(const QString &text)
{
    if (const auto date = parseDayKey(text))
        return longDayText(*date);
    return text;
}

// An empty locale name or zone stands for the default locale and the system's zone, looked up on
// each call.
QString shortTimeText(const QDateTime &instant, const QString &localeName, const QByteArray &timeZone)
{
    // "j" is the locale's own hour (12 or 24 hours, with its day period), as its short time writes it.
    return cachedDateFormatter(QStringLiteral("jmm"), localeName.isEmpty() ? QLocale().name() : localeName,
                               timeZone.isEmpty() ? QTimeZone::systemTimeZoneId() : timeZone, false)
        .format(instant);
}

QString shortTimeText(const QTime &time)
{
    if (!time.isValid())
        return {};
    // The time is set on a fixed day in UTC and formatted in UTC, so no zone offset or daylight
    // saving change can shift it: 14:30 stays 14:30.
    return shortTimeText(QDateTime(QDate(2000, 1, 1), time, QTimeZone::utc()), {}, QByteArrayLiteral("UTC"));
}

QString dayAndTimeText(const QDateTime &instant)
{
    if (!instant.isValid())
        return {};
    // The date is converted to local time because shortTimeText defaults to the system's zone;
    // otherwise day and time could disagree near midnight.
    return longDayText(instant.toLocalTime().date()) + QStringLiteral(" at ") + shortTimeText(instant);
}

namespace {

// A day with an optional time of day, as the service writes a sync or check time.
struct WrittenTime {
    QDate day;                   // the day the text names, or the instant's day in the current zone
    std::optional<QTime> time;   // a wall time as written
    std::optional<QDateTime> instant;  // an instant with its zone
};

// "yyyy-MM-dd", "yyyy-MM-dd HH:mm[...]", "yyyy-MM-ddTHH:mm[...]" and ISO 8601 instants with a zone
// ("Z", "+01:00", fractional seconds or not); none for any other text.
std::optional<WrittenTime> parseWrittenTime(const QString &text)
{
    const auto date = parseDayKey(text);
    if (!date)
        return std::nullopt;
    if (text.size() == 10)
        return WrittenTime{*date, std::nullopt, std::nullopt};
    const QString hhmm = text.mid(11, 5);
    // The length test comes first because the index accesses after it need all 16 characters.
    const bool hasTime = text.size() >= 16 && (text[10] == QLatin1Char(' ') || text[10] == QLatin1Char('T')) && hhmm[2] == QLatin1Char(':')
                         && hhmm[0].isDigit() && hhmm[1].isDigit() && hhmm[3].isDigit() && hhmm[4].isDigit();
    if (!hasTime)
        return std::nullopt;
    const QTime time(hhmm.left(2).toInt(), hhmm.mid(3, 2).toInt());
    if (!time.isValid())
        return std::nullopt;
    const QString rest = text.mid(16);
    // A numeric zone is known by its shape from the end: in :00+01:00 the sign is sixth from last
    // and the colon third from last.
    const bool zoned = rest.endsWith(QLatin1Char('Z'), Qt::CaseInsensitive)
                       || (rest.size() >= 6 && (rest[rest.size() - 6] == QLatin1Char('+') || rest[rest.size() - 6] == QLatin1Char('-'))
                           && rest[rest.size() - 3] == QLatin1Char(':'));
    if (zoned && text[10] == QLatin1Char('T')) {
        const QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
        // The day is that of the local zone, which can differ from the written one: 23:30Z on Dec
        // 18 is Dec 19 one hour east of UTC. A text the ISO parser rejects falls through to the
        // wall time as written.
        if (instant.isValid())
            return WrittenTime{instant.toLocalTime().date(), std::nullopt, instant};
    }
    return WrittenTime{*date, time, std::nullopt};
}

// "today", "yesterday", "Dec 18" in the year of `today`, "Dec 18, 2025" in any other.
QString relativeDayText(const QDate &day, const QDate &today)
{
    if (day == today)
        return QStringLiteral("today");
    // Tested before the year, so on Jan 1 the day before reads yesterday and not a date with its
    // year.
    if (day == today.addDays(-1))
        return QStringLiteral("yesterday");
    return day.year() == today.year() ? shortDayText(day) : longDayText(day);
}

} // namespace

QDateTime displayClockNow()
{
    return platform::now();
}

void setDisplayClockForTesting(std::function<QDateTime()> now)
{
    platform::setNowForTesting(std::move(now));
}

QString syncTimeText(const QDateTime &instant, const QDateTime &now)
{
    if (!instant.isValid())
        return {};
    // Both instants are converted before their dates are compared, so today begins at local
    // midnight.
    return relativeDayText(instant.toLocalTime().date(), now.toLocalTime().date()) + QStringLiteral(" at ") + shortTimeText(instant);
}

QString syncTimeLabel(const QString &text, const QDateTime &now)
{
    const auto written = parseWrittenTime(text);
    if (!written)
        return text;
    // An instant is converted to the local zone, while a wall time below is shown as written and a
    // bare day gets no time at all.
    if (written->instant)
        return syncTimeText(*written->instant, now);
    const QString day = relativeDayText(written->day, now.toLocalTime().date());
    return written->time ? day + QStringLiteral(" at ") + shortTimeText(*written->time) : day;
}

QString syncTimeLabel(const QString &text)
{
    return syncTimeLabel(text, displayClockNow());
}

bool axisShowsYear(const QDate &first, const QDate &last)
{
    // True for a range from Dec 2025 to Jan 2026, where days without a year would be ambiguous; an
    // invalid end gives false.
    return first.isValid() && last.isValid() && first.year() != last.year();
}

QString axisDayText(const QDate &date, bool withYear)
{
    return withYear ? longDayText(date) : shortDayText(date);
}

QString shortDayLabel(const QString &text)
{
    if (const auto date = parseDayKey(text))
        return shortDayText(*date);
    return text;
}

QString formatUTC(const QDateTime &dateTime, const QString &pattern)
{
    // The fixed locale keeps month and day names in English whatever the system's language.
    static const QLocale posix(QLocale::English, QLocale::UnitedStates);
    return posix.toString(dateTime.toUTC(), pattern);
}
