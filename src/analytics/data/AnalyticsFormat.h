#pragma once
// Server days and their labels, in one fixed English form whatever the user's locale or time
// zone: days are "yyyy-MM-dd" on the UTC calendar.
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
// "iOS", "macOS", "Android", "Web", "Other"; any other code unchanged; nothing gives "".
QString analyticsPlatformLabel(const std::optional<QString> &platform);

// The server's current day and when the app learnt it.
struct AnalyticsServerDay {
    QString day;
    QDateTime receivedAt;
    // The server's day at `now`: `day` moved on by the UTC midnights passed since `receivedAt`.
    QString currentDay(const QDateTime &now) const;
    friend bool operator==(const AnalyticsServerDay &, const AnalyticsServerDay &) = default;
};
