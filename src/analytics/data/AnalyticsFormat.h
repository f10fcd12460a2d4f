#pragma once
// Server days, timestamps, counts, shares, durations and changes in one fixed English form,
// whatever the user's locale or time zone: days are "yyyy-MM-dd" on the UTC calendar, numbers are
// written the en_US way (",", ".", "-") with halves rounded away from zero, month names come from
// a fixed table. Everything here is a pure function of its arguments.
#include <QDateTime>
#include <QString>

#include <optional>

// The day of an instant, "yyyy-MM-dd" in UTC.
QString analyticsDayString(const QDateTime &instant);
// The day n days later (earlier for negative n); only the first ten characters are read; text
// that is not a day comes back unchanged.
QString shiftAnalyticsDay(const QString &day, qint64 n);
// Days from the first to the last, both counted (the same day gives 1); 0 when either is not a day.
qint64 analyticsDaySpan(const QString &from, const QString &to);
// "Mar 5" for 2024-03-05 (also for a timestamp); any other text unchanged.
QString analyticsDayLabel(const QString &day);
// "Mar 5 - Apr 2, 2024", or "Dec 20, 2023 - Jan 5, 2024" across years.
QString analyticsRangeLabel(const QString &from, const QString &to);
// "Mar 28 - Apr 3", or "Mar 5 - 12" within one month; no years.
QString analyticsShortRangeLabel(const QString &from, const QString &to);
// "Tue, Mar 5" (weekday, month and day of a day text or timestamp, UTC); other text unchanged.
QString analyticsWeekdayLabel(const QString &day);
// The English three-letter month name of month 1...12 ("Mar"); empty outside that range.
QString analyticsMonthAbbreviation(int month);
// "iOS", "macOS", "Android", "Web", "Other"; any other code unchanged; nothing gives "".
QString analyticsPlatformLabel(const std::optional<QString> &platform);

// An ISO 8601 instant with or without fractional seconds, "Z" or a numeric offset; nothing for
// any other text.
std::optional<QDateTime> parseAnalyticsTimestamp(const QString &iso);

// en_US digits with at least `minDigits` and at most `maxDigits` fraction digits, halves rounded
// away from zero on the value's shortest decimal form: (12345.67, 0, 1) -> "12,345.7", 5.0 -> "5".
QString formatAnalyticsNumber(double value, int minDigits, int maxDigits);
// "-" for nothing, "<0.1%" above 0 and below a tenth of a per cent, one decimal below 10 %
// ("5.2%"), whole from there ("12%").
QString analyticsPercentText(std::optional<double> fraction);
// "45s", "1m 1s", "1h 1m", "1d 1h" ("-" for nothing; negative counts as 0).
QString analyticsDurationText(std::optional<double> seconds);
// "just now", "2 min ago", "1 hour ago", "3 days ago"; "never" when absent or not a timestamp.
QString analyticsRelativeTime(const std::optional<QString> &iso, const QDateTime &now);
// The same for an instant already read (no parsing): what the clock's texts use on every tick.
QString analyticsRelativeTime(const QDateTime &instant, const QDateTime &now);
// "59s ago", "59m ago", "23h ago", "1d ago"; "-" when not a timestamp.
QString analyticsShortRelativeTime(const QString &iso, const QDateTime &now);
QString analyticsShortRelativeTime(const QDateTime &instant, const QDateTime &now);
// "+2.4 pts", "+1 pt", "-0.2 pts", "0 pts" (one decimal, halves up); "-" for nothing.
QString analyticsPointsChange(std::optional<double> points);

// The server's current day and when the app learnt it.
struct AnalyticsServerDay {
    QString day;
    QDateTime receivedAt;
    // The server's day at `now`: `day` moved on by the UTC midnights passed since `receivedAt`.
    QString currentDay(const QDateTime &now) const;
    friend bool operator==(const AnalyticsServerDay &, const AnalyticsServerDay &) = default;
};
