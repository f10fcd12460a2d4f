/*
 * Turns a keyword's popularity, difficulty and popularity source into a short verdict and draws it
 * as a capsule. One ordered list of rules picks label, symbol and tone, and the tone becomes a
 * theme colour only when a badge is built for drawing. Table rows and directly painted badges go
 * through the same rules, so equal values give equal wording. Nothing here keeps state.
 */
#include "keywords/research/VerdictBadge.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/controls/KitPainters.h"

#include <QFontMetrics>

#include <algorithm>
#include <QPainter>
#include <QPainterPath>


VerdictBadge::Verdict VerdictBadge::verdict(std::optional<int> popularity, std::optional<int> difficulty,
                                            const std::optional<QString> &source)
{
    if (!popularity) {
        // The source matters only while popularity is missing; once there is a number it is
        // ignored.
        if (source && *source == QLatin1String("below_floor"))
            return {QStringLiteral("Below measurable demand"), Tone::muted, QStringLiteral("minus")};
        return {QStringLiteral("Not enough data"), Tone::muted, QStringLiteral("minus")};
    }
    const int pop = *popularity;
    if (pop < 25)
        return {QStringLiteral("Low demand"), Tone::muted, QStringLiteral("minus")};
    if (!difficulty)
        return {QStringLiteral("Worth targeting"), Tone::good, QStringLiteral("target")};
    const int diff = *difficulty;
    // Runs before the popularity test below, so popularity 90 with difficulty 70 is still hard to
    // rank.
    if (diff > 64)
        return {QStringLiteral("Hard to rank"), Tone::bad, QStringLiteral("exclamationmark.triangle.fill")};
    if (pop >= 55 && diff <= 44)
        return {QStringLiteral("Strong opportunity"), Tone::good, QStringLiteral("chart.line.uptrend.xyaxis")};
    // Difficulty is at most 64 here. With popularity 60, difficulty 50 falls through to the last
    // line, while 55 is competitive.
    if (diff >= 55)
        return {QStringLiteral("Competitive"), Tone::caution, QStringLiteral("target")};
    return {QStringLiteral("Worth targeting"), Tone::good, QStringLiteral("target")};
}

QColor VerdictBadge::toneColor(Tone tone)
{
    switch (tone) {
    case Tone::good: return Theme::positiveGreen();
    case Tone::caution: return Theme::warningAmber();
    case Tone::bad: return Theme::negativeRed();
    case Tone::muted: break;
    }
    return Theme::textSecondary();
}

QFont VerdictBadge::font()
{
    return kit::capsuleBadgeFont();
}

tablepaint::CapsuleBadge VerdictBadge::tableBadge(StorePlatform platform, std::optional<int> popularity,
                                                  const std::optional<DemandBand> &demand, std::optional<int> difficulty,
                                                  const std::optional<QString> &source)
{
    const bool bands = usesDemandBands(platform);
    // Without a source, a missing band value reads "Not enough data", not "Below measurable
    // demand".
    const Verdict v = verdict(popularityValue(platform, popularity, demand), difficulty, bands ? std::nullopt : source);
    return tablepaint::CapsuleBadge{v.label, v.symbol, toneColor(v.tone)};
}

int VerdictBadge::tableColumnWidth()
{
    return tableColumnWidth({{QStringLiteral("Below measurable demand"), QStringLiteral("minus"), QColor()}});
}

int VerdictBadge::tableColumnWidth(const QList<tablepaint::CapsuleBadge> &shown)
{
    // 186 is the floor, and also the result for an empty list.
    int width = 186;
    for (const tablepaint::CapsuleBadge &badge : shown)
        width = std::max(width, tablepaint::capsuleSize(badge).width());
    return width;
}

QSize VerdictBadge::sizeHint(const Verdict &v)
{
    return kit::capsuleBadgeSize({v.label, v.symbol, QColor()}).toSize();
}

void VerdictBadge::paint(QPainter &painter, const QPoint &topLeft, int height, const Verdict &v)
{
    kit::paintCapsuleBadge(painter, QRectF(topLeft.x(), topLeft.y(), sizeHint(v).width(), height), topLeft.x(),
                           {v.label, v.symbol, toneColor(v.tone)});
}
