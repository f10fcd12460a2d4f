/*
 * Measures and paints small marks for rows and headers: sort labels, checkboxes, score chips,
 * numbers with bars, capsules, demand bars and placeholder bars. The functions keep no state
 * between calls; a size function and its painter share fonts, text and padding, so a change to one
 * must be matched in the other. Score drawing splits into three cases with the help of
 * isBelowFloor: a value, a score reported as under the floor, and none at all, drawn as a dash.
 * Painters restore the painter's state before they return.
 */
#include "ui/controls/KitPainters.h"

#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {
constexpr qreal kSortSpacing = 3;
constexpr qreal kSortTracking = 0.4;

constexpr qreal kCapsulePadX = 9;
constexpr qreal kCapsulePadY = 3;
constexpr qreal kCapsuleSymbol = 12;
constexpr qreal kCapsuleGap = 4;

const QString &belowFloorSource()
{
    static const QString s = QStringLiteral("below_floor");
    return s;
}
} // namespace

// MARK: sort label

QFont sortLabelFont()
{
    return trackedFont(10, 500, kSortTracking);
}

QString sortLabelText(const QString &title)
{
    // Measuring and painting both go through this, since capitals usually take more width than the
    // title as given.
    return title.toUpper();
}

QString sortGlyphName(bool active, bool ascending)
{
    if (!active)
        return QStringLiteral("chevron.up.chevron.down");
    return ascending ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down");
}

qreal sortGlyphSize(bool active)
{
    return active ? 8 : 7;
}

QColor sortTitleColor(bool active, bool hovering)
{
    return (active || hovering) ? Theme::textPrimary() : Theme::textSecondary();
}

QColor sortGlyphColor(bool active, bool hovering)
{
    if (active)
        return Theme::textPrimary();
    return Theme::opacity(Theme::textSecondary(), hovering ? 0.9 : 0.4);
}

QSizeF sortLabelSize(const QString &title, bool active)
{
    const QFontMetricsF fm(sortLabelFont());
    const qreal g = sortGlyphSize(active);
    // Text 30 wide takes 30 + 3 + 8 = 41 when active and 40 when not, because the two glyphs
    // differ in size.
    return {fm.horizontalAdvance(sortLabelText(title)) + kSortSpacing + g, std::max(fm.height(), g)};
}

void paintSortLabel(QPainter &p, const QRectF &box, const QString &title, bool active, bool ascending, bool hovering,
                    bool showGlyph)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QFont font = sortLabelFont();
    const QString text = sortLabelText(title);
    const qreal textW = QFontMetricsF(font).horizontalAdvance(text);
    p.setFont(font);
    // Without a glyph the label keeps the secondary colour, whatever active and hovering say.
    p.setPen(Theme::textFor(showGlyph ? sortTitleColor(active, hovering) : Theme::textSecondary()));
    p.drawText(QRectF(box.left(), box.top(), std::min(textW + 1, box.width()), box.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    if (showGlyph) {
        const qreal g = sortGlyphSize(active);
        // The glyph follows the full text width, so the box should be at least sortLabelSize wide
        // to hold both.
        const QRectF glyphBox(box.left() + textW + kSortSpacing, box.center().y() - g / 2, g, g);
        paintSymbol(p, sortGlyphName(active, ascending), sortGlyphColor(active, hovering), glyphBox, g);
    }
    p.restore();
}

// MARK: selection checkbox

QColor selectionCheckboxTint(bool isOn, bool mixed)
{
    return (isOn || mixed) ? Theme::accentBlue() : Theme::opacity(Theme::textSecondary(), 0.55);
}

void paintSelectionCheckbox(QPainter &p, const QRectF &box, bool isOn, bool mixed)
{
    const qreal s = selectionCheckboxSize;
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintSymbol(p, selectionCheckboxSymbol(isOn, mixed), selectionCheckboxTint(isOn, mixed), r, s);
    p.restore();
}

// MARK: metric badge

bool isBelowFloor(std::optional<qint64> value, const std::optional<QString> &source)
{
    // An empty source compares unequal to the text, so no value and no source counts as missing. A
    // value wins over the source, even if that says below_floor.
    return !value && source == belowFloorSource();
}

QString metricBadgeText(std::optional<qint64> value, const std::optional<QString> &source)
{
    if (value)
        return QString::number(*value);
    return isBelowFloor(value, source) ? QStringLiteral("<10") : QStringLiteral("-");
}

QFont metricNumberFont()
{
    return tabularDigits(appFont(13, 500));
}

// MARK: score chip

QString scoreChipText(std::optional<qint64> value, const std::optional<QString> &source)
{
    return metricBadgeText(value, source);
}

QSizeF scoreChipSize(std::optional<qint64> value, const std::optional<QString> &source)
{
    const QString text = scoreChipText(value, source);
    // A missing score is a bare dash, so it gets no chip padding or minimum width and uses the
    // lighter font. paintScoreChip makes the same test.
    if (!value && !isBelowFloor(value, source)) {
        const QFontMetricsF fm(appFont(13, 400));
        return QSizeF(std::ceil(fm.horizontalAdvance(text)) + 1, std::ceil(fm.height()));
    }
    const QFontMetricsF fm(tabularDigits(appFont(13, 600)));
    // Four units on each side, with a floor of 34: text 20 wide gives 28, so 34; text 30 wide
    // gives 38.
    return QSizeF(std::max<qreal>(34, std::ceil(fm.horizontalAdvance(text)) + 8), std::ceil(fm.height()) + 4);
}

QColor scoreChipColor(std::optional<qint64> value, ScoreKind kind, const std::optional<QString> &source)
{
    if (value)
        return Theme::color(scoreBandRole(*value, kind));
    return isBelowFloor(value, source) ? Theme::textSecondary() : Theme::textTertiary();
}

void paintScoreChip(QPainter &p, const QRectF &box, std::optional<qint64> value, ScoreKind kind, const std::optional<QString> &source)
{
    const QString text = scoreChipText(value, source);
    const QColor c = scoreChipColor(value, kind, source);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!value && !isBelowFloor(value, source)) {
        p.setFont(appFont(13, 400));
        p.setPen(Theme::textFor(c));
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
        p.restore();
        return;
    }
    paintChrome(p, box, 6, Theme::opacity(c, value ? 0.15 : 0.12), Qt::transparent);
    p.setFont(tabularDigits(appFont(13, 600)));
    p.setPen(Theme::textFor(c));
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
    p.restore();
}

void paintMissingDash(QPainter &p, const QRectF &box, Qt::Alignment alignment)
{
    p.save();
    p.setFont(appFont(13, 400));
    p.setPen(Theme::textTertiary());
    // Just the horizontal part of the caller's alignment counts; vertically the dash is centred
    // whatever was passed.
    p.drawText(box, (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("-"));
    p.restore();
}

void paintMetricBadge(QPainter &p, const QRectF &box, std::optional<qint64> value, ScoreKind kind,
                      const std::optional<QString> &source, qreal numberWidth, qreal barWidth)
{
    const bool belowFloor = isBelowFloor(value, source);
    if (!value && !belowFloor) {
        // Where the column's figures end: at the number's trailing edge (a badge sized to its dash
        // alone is that edge).
        paintMissingDash(p, QRectF(box.left(), box.top(), std::min(numberWidth, box.width()), box.height()), Qt::AlignRight);
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(metricNumberFont());
    p.setPen(value ? Theme::textPrimary() : Theme::textSecondary());
    p.drawText(QRectF(box.left(), box.top(), numberWidth, box.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               metricBadgeText(value, source));
    // The track starts 8 after the number column and is 6 high: with left 0, numberWidth 30 and
    // barWidth 60 it spans 38 to 98. The box's width is not consulted here, so the caller must
    // leave room for number, gap and bar.
    const QRectF track(box.left() + numberWidth + 8, box.center().y() - 3, barWidth, 6);
    paintChrome(p, track, 3, Theme::subtleFill(), Qt::transparent);
    // The bar is not capped: a score above 100 draws past the track.
    const qreal fill = value ? metricBarFillWidth(*value, barWidth) : 5;
    // A score under the floor has no number to scale, so it shows a fixed stub 5 wide in a faded
    // neutral colour instead of a band colour.
    const QColor color = value ? Theme::color(scoreBandRole(*value, kind)) : Theme::opacity(Theme::textSecondary(), 0.4);
    paintChrome(p, QRectF(track.left(), track.top(), fill, 6), 3, color, Qt::transparent);
    p.restore();
}

// MARK: capsule badge

QFont capsuleBadgeFont()
{
    return appFont(11.5, 600);
}

QSizeF capsuleBadgeSize(const CapsuleBadge &badge)
{
    const QFontMetricsF fm(capsuleBadgeFont());
    // A label 40 wide gives 18 + 40 = 58, or 74 with a symbol and its gap.
    qreal w = kCapsulePadX * 2 + std::ceil(fm.horizontalAdvance(badge.label));
    if (!badge.symbol.isEmpty())
        w += kCapsuleSymbol + kCapsuleGap;
    // The symbol height sets a minimum even without a symbol, so both kinds of badge come out
    // equally high.
    return {w, kCapsulePadY * 2 + std::max(std::ceil(fm.height()), kCapsuleSymbol)};
}

// The box sets the vertical centre and x the left edge; the box's width does not limit the badge.
// The returned rectangle lets a caller place the next badge from its right edge.
QRectF paintCapsuleBadge(QPainter &p, const QRectF &box, qreal x, const CapsuleBadge &badge)
{
    const QSizeF size = capsuleBadgeSize(badge);
    const QRectF r(x, box.top() + (box.height() - size.height()) / 2, size.width(), size.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintChrome(p, r, r.height() / 2, Theme::opacity(badge.color, 0.15), Qt::transparent);
    qreal textX = r.left() + kCapsulePadX;
    if (!badge.symbol.isEmpty()) {
        paintSymbol(p, badge.symbol, badge.color, QRectF(textX, r.center().y() - kCapsuleSymbol / 2, kCapsuleSymbol, kCapsuleSymbol),
                    kCapsuleSymbol);
        textX += kCapsuleSymbol + kCapsuleGap;
    }
    p.setFont(capsuleBadgeFont());
    p.setPen(Theme::textFor(badge.color));
    p.drawText(QRectF(textX, r.top(), r.right() - kCapsulePadX - textX + 1, r.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, badge.label);
    p.restore();
    return r;
}

// MARK: demand meter

void paintDemandBars(QPainter &p, const QRectF &rect, qint64 step, qreal height)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int n = 1; n <= 5; ++n) {
        const qreal h = demandBarHeight(n, height);
        // Bars are 4 wide at a pitch of 7, so the gap is 3 and the fifth ends 32 from the left.
        // They share a bottom edge and differ in how far up they reach.
        const QRectF bar(rect.left() + (n - 1) * 7, rect.bottom() - h, 4, h);
        p.setBrush(demandBarFilled(n, step) ? Theme::textPrimary() : Theme::opacity(Theme::textSecondary(), 0.25));
        p.drawPath(roundedRect(bar, 1.5));
    }
    p.restore();
}

void paintDemandMeter(QPainter &p, const QRectF &box, std::optional<qint64> step, const QString &label, bool compact)
{
    if (!step) {
        paintMissingDash(p, box);
        return;
    }
    const qreal height = 16;
    // Steps outside the scale are pulled in, 0 to 1 and 9 to 5, so an odd step still draws as a
    // meter and the dash stays reserved for a missing one.
    paintDemandBars(p, QRectF(box.left(), box.center().y() - height / 2, demandBarsWidth, height), std::clamp<qint64>(*step, 1, 5),
                    height);
    if (compact)
        return;
    p.save();
    p.setFont(appFont(13, 400));
    p.setPen(Theme::textPrimary());
    const qreal lx = box.left() + demandBarsWidth + 7;
    // A box narrower than the bars would give a negative width, so the label's width stops at
    // zero.
    p.drawText(QRectF(lx, box.top(), std::max<qreal>(0, box.right() - lx), box.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    p.restore();
}

// MARK: skeleton bar

void paintSkeletonBar(QPainter &p, const QRectF &rect, qreal opacity)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Multiplying keeps a fade already set on the painter: 0.5 with 0.6 gives 0.3. Setting the
    // value outright would discard it.
    p.setOpacity(p.opacity() * opacity);
    paintChrome(p, rect, 4, Theme::subtleFill(), Qt::transparent);
    p.restore();
}

} // namespace kit
