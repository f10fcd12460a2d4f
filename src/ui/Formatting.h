#pragma once
// Number and day texts shared by every screen. Numbers are written the US English way whatever the
// user's locale ("," groups thousands, "." marks the fraction, "-" marks negatives); the fraction
// is rounded on the value's shortest decimal form with halves to the even neighbour. Days travel
// as "yyyy-MM-dd" keys and are shown in UTC so a day never shifts with the time zone.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

// The one shared en_US locale of number texts (also for country names and other en_US texts).
const QLocale &numberLocale();

// 842, 1.2k, -$3.4M: thresholds round halves away from zero, the shown digits halves to even.
QString compactNumber(double value, bool currency);
// The same with at least `minimumFractionDigits` (0 or 1) on a figure in thousands or millions:
// (7020, false, 1) -> "7.0k"; below 1000 the figure stays whole. Figures shown side by side share
// one precision: one digit when any of them shows a fraction (`compactNumberShowsFraction`).
QString compactNumber(double value, bool currency, int minimumFractionDigits);
bool compactNumberShowsFraction(double value);
// 1234567 -> "1,234,567".
QString groupedInteger(qint64 value);
// A count and its noun, grouped, the noun as given for exactly 1 and its plural otherwise (the
// noun with "s" unless `plural` is given): (1, "keyword") -> "1 keyword", (1204, "keyword") ->
// "1,204 keywords", (0, "app") -> "0 apps".
QString countedNoun(qint64 count, const QString &noun, const QString &plural = {});
// No fraction digits, grouped: 12.6 -> "13", 2.5 -> "2", 1000 -> "1,000".
QString wholeNumber(double value);
// Exactly `digits` fraction digits, grouped: (1, 3) -> "3.0", (2, 234.5) -> "234.50".
QString fixedDecimal(int digits, double value);
// Between `lower` and `upper` fraction digits, trailing zeros dropped down to `lower`.
QString flexibleDecimal(double value, int lower, int upper);
// The same with halves rounded away from zero (2.25 -> "2.3" at one digit), and no "-" on a
// value that rounds to zero.
QString flexibleDecimalHalvesAway(double value, int lower, int upper);

// "yyyy-MM-dd" (the first 10 characters of a day key or ISO 8601 timestamp) to a date.
std::optional<QDate> parseDayKey(const QString &text);
// The "yyyy-MM-dd" key of a date.
QString dayKey(const QDate &date);
// "MMM d" (Mar 5) of a day key or timestamp's UTC day; the text unchanged when it holds no day.
QString shortDayLabel(const QString &text);
// "MMM d" of a date, English month names.
QString shortDayText(const QDate &date);
// "MMM d, yyyy" (Mar 5, 2024): the one style of a day with its year.
QString longDayText(const QDate &date);
// "MMM d, yyyy" of a day key or timestamp's UTC day; the text unchanged when it holds no day.
QString longDayLabel(const QString &text);
// The one style of a time of day on every screen: the locale's short time ("7:02 AM" in en_US,
// "07:02" in en_GB and de_DE, "07 h 02" in fr_CA), of an instant in the current time zone.
// `localeName` ("fr_CA") and `timeZone` (IANA) default to the user's.
QString shortTimeText(const QDateTime &instant, const QString &localeName = {}, const QByteArray &timeZone = {});
// The same of a time of day written without a zone (a wall clock), shown as written.
QString shortTimeText(const QTime &time);
// A day with its year and the short time: "Dec 18, 2026 at 7:02 AM", in the current time zone.
QString dayAndTimeText(const QDateTime &instant);
// The one style of a sync, check or "updated" time on every screen: the day relative to `now`
// ("today", "yesterday", "Dec 18" in this year, "Dec 18, 2025" in an earlier one) and the locale's
// short time, "today at 7:02 AM"; the days are those of the current time zone.
QString syncTimeText(const QDateTime &instant, const QDateTime &now);
// The same of a time as the service writes it: an instant with its zone ("2026-12-18T06:00:00Z",
// "...+01:00", with or without a fraction) in the current time zone; a day with a time but no zone
// ("2026-12-18 06:00") as written; a day alone without a time ("yesterday"); other text unchanged.
QString syncTimeLabel(const QString &text, const QDateTime &now);
// The same, now being the screens' clock.
QString syncTimeLabel(const QString &text);
// The clock the screens' relative day texts read: the desktop's one clock (platform::now()), which
// setDisplayClockForTesting() pins (for every reader of that clock).
QDateTime displayClockNow();
void setDisplayClockForTesting(std::function<QDateTime()> now);
// A chart axis says the year when its days lie in more than one calendar year; its day labels are
// then "MMM d, yyyy", else "MMM d".
bool axisShowsYear(const QDate &first, const QDate &last);
QString axisDayText(const QDate &date, bool withYear);
// A date/time written in UTC with a fixed English (POSIX) locale and a Qt date pattern.
QString formatUTC(const QDateTime &dateTime, const QString &pattern);
