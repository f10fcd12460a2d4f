/*
 * Turns raw server data into text for the security card. A validation failure's map is reduced to
 * at most one message per password input, and a passkey timestamp goes through display(), which
 * parses it strictly and then words its distance from a given instant. The functions keep no state
 * apart from one compiled pattern.
 */
#include "account/SecurityRecords.h"

#include <QRegularExpression>
#include <QTimeZone>

std::optional<QString> firstFieldError(const QStringList &candidates, const QMap<QString, QStringList> &errors)
{
    for (const QString &key : candidates) {
        const auto it = errors.constFind(key);
        // An empty first message disqualifies the key even if others follow it: {"", "Too short"}
        // moves on to the next candidate.
        if (it == errors.constEnd() || it->isEmpty() || it->first().isEmpty())
            continue;
        return it->first();
    }
    return std::nullopt;
}

PasswordFieldErrors passwordFieldErrors(const QMap<QString, QStringList> &errors)
{
    PasswordFieldErrors out;
    // Candidate order matters: if both spellings carry a message, the camel-case one is shown.
    out.currentPassword = firstFieldError({QStringLiteral("currentPassword"), QStringLiteral("current_password")}, errors);
    out.password = firstFieldError({QStringLiteral("password")}, errors);
    out.passwordConfirmation = firstFieldError({QStringLiteral("passwordConfirmation"), QStringLiteral("password_confirmation")}, errors);
    return out;
}

namespace passkeydates {

std::optional<QDateTime> parseStrict(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(Z|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits only; impossible values such as 2026-02-30 or 25:00:00 are turned
    // away here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (m.captured(7) != QLatin1String("Z")) {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // Seconds east of UTC: "+02:00" gives 7200, so 10:20:30 becomes 08:20:30 UTC.
        offset = (hours * 3600 + minutes * 60) * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offset)).toUTC();
}

QString relative(const QDateTime &date, const QDateTime &now)
{
    const qint64 delta = now.secsTo(date);  // negative: in the past
    const qint64 magnitude = delta < 0 ? -delta : delta;
    struct Unit {
        qint64 seconds;
        const char *name;
    };
    // Ordered from largest to smallest, since the loop takes the first unit that fits. Division
    // drops the remainder: 13 days give "1 week", and 360 days give "12 months" because a year
    // counts as 365 days. Under a minute the count stays in seconds.
    static constexpr Unit units[] = {{365 * 86400, "year"}, {30 * 86400, "month"}, {7 * 86400, "week"},
                                     {86400, "day"},        {3600, "hour"},        {60, "minute"}};
    qint64 count = magnitude;
    QString name = QStringLiteral("second");
    for (const Unit &unit : units) {
        if (magnitude >= unit.seconds) {
            count = magnitude / unit.seconds;
            name = QLatin1String(unit.name);
            break;
        }
    }
    const QString amount = QString::number(count) + QLatin1Char(' ') + name + (count == 1 ? QString() : QStringLiteral("s"));
    return delta < 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

QString display(const QString &timestamp, const QDateTime &now)
{
    const std::optional<QDateTime> date = parseStrict(timestamp);
    return date ? relative(*date, now) : timestamp;
}

} // namespace passkeydates
