#include "analytics/setup/AnalyticsSetupFormat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AnalyticsSetupFormat {

namespace {
struct SetupPartInfo {
    Part part;
    const char *raw;
    const char *title;
};
constexpr SetupPartInfo kSetupParts[] = {
    {Part::appKey, "app-key", "App key"},
    {Part::aiPrompt, "ai-prompt", "AI prompt"},
    {Part::code, "code", "Code"},
    {Part::events, "events", "Standard events"},
    {Part::check, "check", "Check it works"},
    {Part::revenue, "revenue", "Revenue"},
    {Part::collection, "collection", "Collection"},
    {Part::steps, "steps", "Onboarding steps"},
    {Part::alerts, "alerts", "Alerts"},
    {Part::privacy, "privacy", "Privacy labels"},
    {Part::erase, "erase", "Delete a user's data"},
    {Part::turnOff, "turn-off", "Turn analytics off"},
};

const SetupPartInfo &setupPartInfo(Part part)
{
    for (const SetupPartInfo &info : kSetupParts)
        if (info.part == part)
            return info;
    return kSetupParts[0];
}

// Spaces (every Unicode space separator) and the horizontal tab; line breaks stay.
bool isSetupTrimmedChar(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

qint64 setupRoundHalfAway(double x)
{
    return qint64(x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}
} // namespace

const QList<Part> &allParts()
{
    static const QList<Part> all = [] {
        QList<Part> out;
        for (const SetupPartInfo &info : kSetupParts)
            out.append(info.part);
        return out;
    }();
    return all;
}

QString rawValue(Part part) { return QString::fromLatin1(setupPartInfo(part).raw); }
QString title(Part part) { return QString::fromLatin1(setupPartInfo(part).title); }

std::optional<Part> partFromRaw(const QString &raw)
{
    for (const SetupPartInfo &info : kSetupParts)
        if (raw == QLatin1String(info.raw))
            return info.part;
    return std::nullopt;
}

QList<Part> visibleParts(bool hasPrivacyLabels)
{
    QList<Part> out;
    for (Part p : allParts())
        if (p != Part::privacy || hasPrivacyLabels)
            out.append(p);
    return out;
}

std::optional<qint64> wholeNumber(const QString &text, qint64 lower, qint64 upper)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSetupTrimmedChar(text.at(begin)))
        ++begin;
    while (end > begin && isSetupTrimmedChar(text.at(end - 1)))
        --end;
    if (begin == end)
        return std::nullopt;
    bool negative = false;
    if (text.at(begin) == QLatin1Char('+') || text.at(begin) == QLatin1Char('-')) {
        negative = text.at(begin) == QLatin1Char('-');
        ++begin;
        if (begin == end)
            return std::nullopt;
    }
    // Accumulated as a negative number, so that the most negative value itself is read.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = int(c - u'0');
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == lowest)
            return std::nullopt;
        value = -value;
    }
    if (value < lower || value > upper)
        return std::nullopt;
    return value;
}

QString percentRangeHint(qint64 lower, qint64 upper)
{
    return QStringLiteral("From %1% to %2%").arg(lower).arg(upper);
}

QString percentRangeError(qint64 lower, qint64 upper)
{
    return QStringLiteral("Enter a whole number from %1% to %2%.").arg(lower).arg(upper);
}

QString samplePercentText(std::optional<double> rate)
{
    if (!rate)
        return QStringLiteral("50");
    return QString::number(setupRoundHalfAway(*rate * 100));
}

std::pair<qint64, qint64> samplePercentRange(double minRate)
{
    const qint64 lo = std::clamp<qint64>(setupRoundHalfAway(minRate * 100), 1, 100);
    return {lo, 100};
}

} // namespace AnalyticsSetupFormat
