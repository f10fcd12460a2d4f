/*
 * Turns the stored fields of an install, its stages and its events into the strings and chip tones
 * shown to the user. Dates and times are parsed first and shown in the given zone and locale; a
 * text that does not parse is cut by position instead, so it still gives a result. Tooltips keep
 * the UTC time as it was sent, with its separators made readable. An empty locale or zone falls
 * back to the system's.
 */
#include "analytics/users/InstallTexts.h"

#include "analytics/data/AnalyticsFailure.h"
#include "analytics/data/AnalyticsFormat.h"
#include "platform/DateFormatters.h"
#include "ui/Formatting.h"

#include <QLocale>
#include <QTimeZone>

#include <cmath>

namespace {
QString installLocaleName(const QString &locale)
{
    return locale.isEmpty() ? QLocale().name() : locale;
}
QByteArray installTimeZone(const QByteArray &zone)
{
    return zone.isEmpty() ? QTimeZone::systemTimeZoneId() : zone;
}
QString installSentTime(QString iso)
{
    // "2024-03-05T14:07:09Z" becomes "2024-03-05 14:07:09 UTC". A text without a Z gets no zone
    // mark.
    return iso.replace(QLatin1Char('T'), QLatin1Char(' ')).replace(QLatin1Char('Z'), QStringLiteral(" UTC"));
}
} // namespace

QString timelineDateText(const QString &iso, const QDateTime &now, const QString &locale, const QByteArray &timeZone)
{
    const std::optional<QDateTime> instant = parseAnalyticsTimestamp(iso);
    if (!instant)
        return iso.left(10);
    const QByteArray zoneId = installTimeZone(timeZone);
    const QTimeZone zone(zoneId);
    // Both years are taken in the display zone: 2024-12-31T23:30Z already lies in 2025 at UTC+1.
    const bool sameYear = instant->toTimeZone(zone).date().year() == now.toTimeZone(zone).date().year();
    return cachedDateFormatter(sameYear ? QStringLiteral("MMMd") : QStringLiteral("yMMMd"), installLocaleName(locale), zoneId, false).format(*instant);
}

QString timelineTimeText(const QString &iso, const QString &locale, const QByteArray &timeZone)
{
    const std::optional<QDateTime> instant = parseAnalyticsTimestamp(iso);
    if (!instant)
        return iso.mid(11, 5);
    return shortTimeText(*instant, locale, timeZone);
}

QString installRevenueText(double usdCents)
{
    const double dollars = usdCents / 100.0;
    const double a = std::abs(dollars);
    QString out = dollars < 0 ? QStringLiteral("-$") : QStringLiteral("$");
    int digits = 0;
    // 1250 cents give 12.5 and two digits, 1200 give none, and 12345 give 123.45, shown without a
    // fraction. The sign is already in the prefix, so the absolute value is formatted.
    if (a < 100)
        digits = a != std::floor(a) ? 2 : 0;
    return out + formatAnalyticsNumber(a, digits, digits);
}

QString installStageHelp(const AnalyticsInstallStage &stage)
{
    return stage.label + QStringLiteral(": ") + installSentTime(stage.at.value_or(QString()));
}

QString timelineChipHelp(const AnalyticsTimelineEvent *event)
{
    if (!event)
        return {};
    QStringList parts;
    if (event->name && !event->name->isEmpty())
        parts << *event->name;
    const QString props = AnalyticsEventChips::timelinePropsText(event->props, 40);
    if (!props.isEmpty())
        parts << props;
    if (!event->at.isEmpty())
        parts << installSentTime(event->at);
    return parts.join(QStringLiteral(" \u00b7 "));
}

AnalyticsEventChips::Tone stageTone(AnalyticsStageKind kind)
{
    using T = AnalyticsEventChips::Tone;
    switch (kind) {
    case AnalyticsStageKind::install: return T::open;
    case AnalyticsStageKind::start:
    case AnalyticsStageKind::step: return T::step;
    case AnalyticsStageKind::complete: return T::done;
    case AnalyticsStageKind::paywall: return T::money;
    case AnalyticsStageKind::trial:
    case AnalyticsStageKind::paid: return T::paid;
    }
    // Reached just for a value outside the listed kinds.
    return T::step;
}

QString installFailureText(const AnalyticsFailure &failure)
{
    return failure.text();
}
