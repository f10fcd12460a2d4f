/*
 * Turns the codes, timestamps and sizes of the feedback records into display texts and builds the
 * mail link for a reply. The time texts form a chain: the parser yields a UTC instant, the short
 * text measures it against the caller's now, and the relative text rewords the short one. The
 * functions keep no state beyond constant tables, patterns and a locale made on first use. Missing
 * or unreadable times give an empty text.
 */
#include "feedback/inbox/FeedbackText.h"

#include "ui/Formatting.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace {

// Fixed so that month names stay English whatever the system locale is; the dates themselves are
// still shown in the local time zone.
const QLocale &enUS()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Internet date-time: full date, "T", full time, a "Z" or a numeric offset; with or without
// fractional seconds.
std::optional<QDateTime> parseInternetDateTime(const QString &text, bool fractional)
{
    static const QRegularExpression plain(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})([Zz]|[+-]\\d{2}:\\d{2})$"));
    static const QRegularExpression withFraction(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[Tt](\\d{2}):(\\d{2}):(\\d{2})\\.(\\d+)([Zz]|[+-]\\d{2}:\\d{2})$"));
    const QRegularExpressionMatch m = (fractional ? withFraction : plain).match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int msec = 0;
    if (fractional) {
        // Padded, then cut to milliseconds: ".5" becomes "5000" and then "500", ".123456" becomes
        // "123". Further digits are dropped, not rounded.
        const QString digits = QString(m.captured(7) + QStringLiteral("000")).left(3);
        msec = digits.toInt();
    }
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    // The patterns only count digits, so month 13 or hour 25 gets this far and is refused here, as
    // is a leap second written as 60.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The fraction occupies group 7 when there is one, which moves the zone to group 8.
    const QString zone = m.captured(fractional ? 8 : 7);
    int offset = 0;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) != 0) {
        const int sign = zone.startsWith(u'-') ? -1 : 1;
        offset = sign * (zone.mid(1, 2).toInt() * 3600 + zone.mid(4, 2).toInt() * 60);
    }
    QDateTime utc(date, time, Qt::UTC);
    // The clock time was read as if it were UTC, so the offset is taken off again: 12:00+02:00 has
    // an offset of 7200 seconds and becomes 10:00 UTC.
    return utc.addSecs(-offset);
}

} // namespace

std::optional<QDateTime> parseFeedbackTimestamp(const std::optional<QString> &timestamp)
{
    if (!timestamp || timestamp->isEmpty())
        return std::nullopt;
    if (auto plain = parseInternetDateTime(*timestamp, false))
        return plain;
    return parseInternetDateTime(*timestamp, true);
}

QString feedbackDateTimeText(const std::optional<QString> &timestamp)
{
    const auto instant = parseFeedbackTimestamp(timestamp);
    if (!instant)
        return {};
    return dayAndTimeText(*instant);
}

QString feedbackShortTimeText(const std::optional<QString> &timestamp, const QDateTime &now)
{
    const auto instant = parseFeedbackTimestamp(timestamp);
    if (!instant)
        return {};
    // Whole minutes, cut toward zero: 59999 ms gives 0 and reads "now", 119999 ms gives 1. A
    // timestamp ahead of now is zero or negative and reads "now" too.
    const qint64 minutes = instant->msecsTo(now) / 1000 / 60;
    if (minutes <= 0)
        return QStringLiteral("now");
    if (minutes < 60)
        return QString::number(minutes) + u'm';
    if (minutes < 1440)
        return QString::number(minutes / 60) + u'h';
    if (minutes < 10080)
        return QString::number(minutes / 1440) + u'd';
    const QDateTime local = instant->toLocalTime();
    // 433440 minutes are 301 days. Below that the year is left out, even if the date lies in the
    // previous calendar year.
    if (minutes < 433440)
        return enUS().toString(local, QStringLiteral("MMM d"));
    return enUS().toString(local, QStringLiteral("MMM d, yyyy"));
}

QString feedbackRelativeTimeText(const std::optional<QString> &timestamp, const QDateTime &now)
{
    const QString s = feedbackShortTimeText(timestamp, now);
    if (s.isEmpty())
        return {};
    if (s == QLatin1String("now"))
        return QStringLiteral("just now");
    // The shape of the short text decides the wording: "5h" becomes "5h ago", while a date such as
    // "Mar 3" becomes "on Mar 3". A new unit in feedbackShortTimeText must be added to this
    // pattern.
    static const QRegularExpression count(QStringLiteral("^\\d+[mhd]$"));
    if (count.match(s).hasMatch())
        return s + QStringLiteral(" ago");
    return QStringLiteral("on ") + s;
}

QString feedbackByteSizeText(qint64 bytes)
{
    if (bytes <= 1023)
        return QString::number(bytes) + QStringLiteral(" B");
    // Rounded to whole KB, so 1536 bytes read "2 KB" and the last value of this range, 1048575,
    // reads "1024 KB".
    if (bytes <= 1048575)
        return QString::number(qint64(std::round(double(bytes) / 1024.0))) + QStringLiteral(" KB");
    return fixedDecimal(1, double(bytes) / 1024.0 / 1024.0) + QStringLiteral(" MB");
}

const QList<std::pair<QString, QString>> &feedbackCategoryOptions()
{
    // Built once and returned by reference, which stays valid for later callers;
    // feedbackCategoryLabel searches this same table.
    static const QList<std::pair<QString, QString>> options{
        {QStringLiteral("bug"), QStringLiteral("Bug")},           {QStringLiteral("idea"), QStringLiteral("Idea")},
        {QStringLiteral("question"), QStringLiteral("Question")}, {QStringLiteral("praise"), QStringLiteral("Praise")},
        {QStringLiteral("other"), QStringLiteral("Other")},
    };
    return options;
}

const QList<std::pair<QString, QString>> &feedbackPlatformOptions()
{
    static const QList<std::pair<QString, QString>> options{
        {QStringLiteral("ios"), QStringLiteral("iOS")},         {QStringLiteral("macos"), QStringLiteral("macOS")},
        {QStringLiteral("android"), QStringLiteral("Android")}, {QStringLiteral("web"), QStringLiteral("Web")},
        {QStringLiteral("other"), QStringLiteral("Other")},
    };
    return options;
}

QString feedbackCategoryLabel(const std::optional<QString> &code)
{
    if (code)
        for (const auto &[value, title] : feedbackCategoryOptions())
            if (value == *code)
                return title;
    return QStringLiteral("Feedback");
}

std::optional<QString> feedbackPlatformLabel(const std::optional<QString> &code)
{
    if (!code || code->isEmpty())
        return std::nullopt;
    for (const auto &[value, title] : feedbackPlatformOptions())
        if (value == *code)
            return title;
    // An unknown platform is shown by its raw code, unlike an unknown category, which gets a
    // common word.
    return *code;
}

QString reviewRequestBlockedText(const QString &reason, qint64 days)
{
    if (reason == QLatin1String("already_requested"))
        return QStringLiteral("Already asked in this conversation");
    // Only this reason uses days; the others ignore it.
    if (reason == QLatin1String("cooldown"))
        return QStringLiteral("This user was asked in the last ") + QString::number(days) + QStringLiteral(" days");
    if (reason == QLatin1String("replies_disabled"))
        return QStringLiteral("Replies are off for this app (feedback only)");
    return QStringLiteral("A review request cannot be sent for this conversation");
}

std::optional<QUrl> feedbackReplyMailURL(const QString &address, const QString &appName)
{
    static const QByteArray keep = "-_.!~*'()";
    auto encode = [](const QString &text) {
        // toPercentEncoding leaves letters, digits and the listed marks; everything else becomes
        // "%" and two upper-case hex digits of each UTF-8 byte.
        return QString::fromLatin1(text.toUtf8().toPercentEncoding(keep));
    };
    QString to = encode(address);
    // Restores the "@" that encode() escaped. A literal "%40" in the address is not affected,
    // since its percent sign was already encoded and it now reads "%2540".
    to.replace(QStringLiteral("%40"), QStringLiteral("@"));
    const QString subject = encode(QStringLiteral("Re: your feedback for ") + appName);
    // The parts are already encoded, so they are parsed as such and not escaped again. A "?" or
    // "&" in the address or app name stays part of its value.
    const QUrl url = QUrl::fromEncoded((QStringLiteral("mailto:") + to + QStringLiteral("?subject=") + subject).toLatin1(),
                                       QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}
