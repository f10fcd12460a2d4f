#include "analytics/users/FrameStandIn.h"

std::optional<QDateTime> parseAnalyticsTimestamp(const QString &iso)
{
    QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(iso, Qt::ISODate);
    if (!t.isValid())
        return std::nullopt;
    return t.toUTC();
}

namespace AnalyticsEventChips {
std::pair<QString, Tone> classifyLiveEvent(const QString &name, const LiveEvent &event)
{
    if (name == QLatin1String("app_open"))
        return {QStringLiteral("Open"), Tone::open};
    if (name == QLatin1String("screen_view")) {
        for (const auto &p : event.props)
            if (p.key == QLatin1String("screen"))
                return {p.value.stringValue().value_or(name), Tone::screen};
        return {name, Tone::screen};
    }
    if (name.startsWith(QLatin1String("onboarding")))
        return {name, Tone::step};
    if (name.startsWith(QLatin1String("paywall")))
        return {name, Tone::money};
    if (name == QLatin1String("trial_start") || name == QLatin1String("purchase"))
        return {name, Tone::paid};
    return {name, Tone::other};
}

QList<Chip> collapseRepeats(const QList<Source> &sources)
{
    QList<Chip> out;
    for (const Source &s : sources) {
        if (!out.isEmpty() && out.last().text == s.text && out.last().tone == s.tone)
            ++out.last().count;
        else
            out.append(Chip{s.id, s.text, s.tone, 1});
    }
    return out;
}
} // namespace AnalyticsEventChips
