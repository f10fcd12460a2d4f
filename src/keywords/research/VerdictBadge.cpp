#include "keywords/research/VerdictBadge.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kPadX = 9;
constexpr int kPadY = 3;
constexpr int kSymbolSize = 12;
constexpr int kSymbolGap = 4;
} // namespace

VerdictBadge::Verdict VerdictBadge::verdict(std::optional<int> popularity, std::optional<int> difficulty,
                                            const std::optional<QString> &source)
{
    if (!popularity) {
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
    if (diff > 64)
        return {QStringLiteral("Hard to rank"), Tone::bad, QStringLiteral("exclamationmark.triangle.fill")};
    if (pop >= 55 && diff <= 44)
        return {QStringLiteral("Strong opportunity"), Tone::good, QStringLiteral("chart.line.uptrend.xyaxis")};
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
    return appFont(11.5, 600);
}

QSize VerdictBadge::sizeHint(const Verdict &v)
{
    const QFontMetrics fm(font());
    const int w = kPadX + kSymbolSize + kSymbolGap + fm.horizontalAdvance(v.label) + kPadX;
    const int h = kPadY + std::max(fm.height(), kSymbolSize) + kPadY;
    return {w, h};
}

void VerdictBadge::paint(QPainter &painter, const QPoint &topLeft, int height, const Verdict &v)
{
    const QSize size = sizeHint(v);
    const QRectF rect(topLeft.x(), topLeft.y() + (height - size.height()) / 2.0, size.width(), size.height());
    const QColor color = toneColor(v.tone);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    fill.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    const QRectF symbolRect(rect.left() + kPadX, rect.center().y() - kSymbolSize / 2.0, kSymbolSize, kSymbolSize);
    paintSymbol(painter, symbolRect, v.symbol, color);
    painter.setFont(font());
    painter.setPen(color);
    const QRectF textRect(symbolRect.right() + kSymbolGap, rect.top(), rect.right() - kPadX - symbolRect.right() - kSymbolGap,
                          rect.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, v.label);
    painter.restore();
}
