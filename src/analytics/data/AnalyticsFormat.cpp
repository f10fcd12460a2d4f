#include "analytics/data/AnalyticsFormat.h"

#include <QDate>
#include <QStringList>

namespace {
std::optional<QDate> readDay(const QString &text)
{
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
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
    const QDate shifted = d->addDays(n);
    return shifted.isValid() ? shifted.toString(QStringLiteral("yyyy-MM-dd")) : day;
}

qint64 analyticsDaySpan(const QString &from, const QString &to)
{
    const std::optional<QDate> a = readDay(from);
    const std::optional<QDate> b = readDay(to);
    if (!a || !b)
        return 0;
    return a->daysTo(*b) + 1;
}

QString analyticsDayLabel(const QString &day)
{
    QList<int> numbers;
    for (const QString &piece : day.left(10).split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        if (ok && !piece.startsWith(QLatin1Char('+')))
            numbers.append(n);
    }
    if (numbers.size() != 3 || numbers[1] < 1 || numbers[1] > 12)
        return day;
    return QLatin1String(kMonths[numbers[1] - 1]) + QLatin1Char(' ') + QString::number(numbers[2]);
}

QString analyticsRangeLabel(const QString &from, const QString &to)
{
    const QString y1 = from.left(4);
    const QString y2 = to.left(4);
    QString out = analyticsDayLabel(from);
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
    const qint64 elapsed = analyticsDaySpan(analyticsDayString(receivedAt), analyticsDayString(now)) - 1;
    return elapsed > 0 ? shiftAnalyticsDay(day, elapsed) : day;
}
