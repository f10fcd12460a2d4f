/*
 * Turns plain values (a variant, a score, a count, a store) into the sizes, colours and texts that
 * controls show. The button rules return finished colours for the appearance passed in, while the
 * bands for scores, ranks and changes return a theme role that the caller still has to resolve.
 * The only state kept between calls is the pair of darkened reds behind the destructive button, so
 * the functions can be called in any order. The selection hint, the competitor overflow text and
 * the demand tooltip are built from the smaller functions beside them, so a change there shows in
 * both places.
 */
#include "ui/controls/ControlStyle.h"

#include "ui/Formatting.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {
// `colour` with its lightness lowered (hue and saturation kept) only as far as a white label reads
// at 4.5:1 on it, hovered too (at 90 % over the lightest surface).
QColor darkenedForWhiteLabel(const QColor &colour)
{
    const QColor white(Qt::white);
    const QColor hsl = colour.toHsl();
    QColor fill = colour;
    // Walks down in steps of half a percentage point and stops at the first lightness that passes
    // both tests. The hovered test is the stricter one, because mixing 10 % white into the fill
    // brings it closer to the white label. A colour that already passes leaves in the first round
    // with its own lightness.
    for (float lightness = hsl.lightnessF(); lightness > 0; lightness -= 0.005f) {
        fill = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness).toRgb();
        const QColor hovered = Theme::composite(Theme::opacity(fill, 0.9), white);
        if (Theme::contrastRatio(white, fill) >= 4.5 && Theme::contrastRatio(white, hovered) >= 4.5)
            break;
    }
    return fill;
}

// The fill of the destructive button, under its white label: the appearance's red, darkened for
// the label (both reds as they stand read at under 4:1 with white, the dark one at 2.7:1).
QColor destructiveFill(bool dark)
{
    // Both reds are worked out once, on the first call, whichever appearance asks first. Later
    // calls only choose between them, so painting does not repeat the search.
    static const QColor light = darkenedForWhiteLabel(Theme::color(Theme::Role::negativeRed, false));
    static const QColor darkFill = darkenedForWhiteLabel(Theme::color(Theme::Role::negativeRed, true));
    return dark ? darkFill : light;
}
} // namespace

AppButtonMetrics appButtonMetrics(AppButtonSize size)
{
    // The values are positional: height, fixed width, side padding, title size, symbol size. The
    // icon size has no padding because its width is fixed at 36, equal to its height.
    switch (size) {
    case AppButtonSize::regular:
        return {36, std::nullopt, 16, 14, 14};
    case AppButtonSize::small:
        return {32, std::nullopt, 12, 13, 14};
    case AppButtonSize::large:
        return {40, std::nullopt, 24, 14, 14};
    case AppButtonSize::icon:
        return {36, 36, 0, 14, 14};
    }
    // Reached only for a value outside the enum; it yields the struct's defaults, a 36 high button
    // with 16 of padding.
    return {};
}

AppButtonColors appButtonColors(AppButtonVariant variant, bool hovering, bool enabled, bool dark)
{
    using R = Theme::Role;
    auto c = [dark](R role) { return Theme::color(role, dark); };
    const QColor none(Qt::transparent);
    AppButtonColors out;
    switch (variant) {
    case AppButtonVariant::primary:
        // Disabled, the primary button gives up its dark fill for the secondary colours, and is
        // faded like every other disabled button: at full opacity it read as an enabled button.
        if (!enabled)
            return {c(R::textPrimary), c(R::subtleFill), c(R::hairline), kDisabledButtonOpacity};
        // The primary button inverts the page: its label takes the page background's colour and
        // its fill the text colour, so it swaps by itself between light and dark.
        out = {c(R::pageBackground), hovering ? Theme::opacity(c(R::textPrimary), 0.9) : c(R::textPrimary), none};
        break;
    case AppButtonVariant::secondary:
        out = {c(R::textPrimary), hovering ? c(R::hairline) : c(R::subtleFill), c(R::hairline)};
        break;
    case AppButtonVariant::outline:
        out = {c(R::textPrimary), hovering ? Theme::opacity(c(R::subtleFill), 0.6) : none, c(R::hairline)};
        break;
    case AppButtonVariant::ghost:
        out = {hovering ? c(R::textPrimary) : c(R::textSecondary),
               hovering ? Theme::opacity(c(R::subtleFill), 0.6) : none, none};
        break;
    case AppButtonVariant::destructive:
        out = {QColor(Qt::white), hovering ? Theme::opacity(destructiveFill(dark), 0.9) : destructiveFill(dark), none};
        break;
    }
    // Covers every path but the disabled primary button, which has returned above with its own
    // opacity. The other variants still take their hover colours while disabled, so both flags
    // count for them.
    out.opacity = enabled ? 1.0 : kDisabledButtonOpacity;
    return out;
}

bool submittable(const QString &input)
{
    return !input.trimmed().isEmpty();
}

Theme::Role scoreBandRole(qint64 value, ScoreKind kind)
{
    // The bounds are exclusive: 39 is red for popularity and green for difficulty, while 40 is
    // amber for both. Nothing is clamped, so a negative value falls in the low band and one above
    // 100 in the high band.
    if (value < 40)
        return kind == ScoreKind::popularity ? Theme::Role::negativeRed : Theme::Role::positiveGreen;
    if (value < 60)
        return Theme::Role::warningAmber;
    return kind == ScoreKind::popularity ? Theme::Role::positiveGreen : Theme::Role::negativeRed;
}

Theme::Role rankBadgeRole(qint64 position)
{
    // There is no lower bound, so 0 or a negative position also comes out green; an app without a
    // rank has to be handled before this call.
    if (position <= 10)
        return Theme::Role::positiveGreen;
    if (position <= 50)
        return Theme::Role::warningAmber;
    return Theme::Role::textSecondary;
}

qreal metricBarFillWidth(qint64 value, qreal barWidth)
{
    // With a bar 80 wide, 50 gives 40, while 2 gives 1.6 and is raised to 3, so that a tiny or
    // zero value still shows a sliver.
    return std::max<qreal>(qreal(value) * barWidth / 100.0, 3.0);
}

DeltaPresentation deltaPresentation(double value, bool goodWhenPositive, int minimumFractionDigits)
{
    DeltaPresentation out;
    QString arrow;
    if (value != 0) {
        // A rise counts as good when rises are wanted, a fall when they are not: -3 with
        // `goodWhenPositive` false is green with a down arrow.
        const bool good = (value > 0) == goodWhenPositive;
        out.role = good ? Theme::Role::positiveGreen : Theme::Role::negativeRed;
        arrow = value > 0 ? QStringLiteral("\u2191") : QStringLiteral("\u2193");
    } else {
        out.role = Theme::Role::textSecondary;
    }
    // The arrow alone carries the sign, hence the absolute value. Zero has no arrow but keeps the
    // leading space. The minimum is clamped to 0 or 1 so that it cannot exceed the maximum of one
    // fraction digit.
    out.text = arrow + QLatin1Char(' ') + flexibleDecimal(std::abs(value), std::clamp(minimumFractionDigits, 0, 1), 1) + QLatin1Char('%');
    return out;
}

qreal demandBarHeight(int n, qreal height)
{
    return n * height / 5.0;
}

bool demandBarFilled(int n, qint64 step)
{
    return n <= step;
}

int competitorShownCount(int total, int max)
{
    // A negative maximum shows none, and a negative total counts as zero. The inner max keeps the
    // upper bound from dropping below the lower one, which std::clamp does not allow. For 7
    // competitors and a maximum of 4 this gives 4, and the overflow text is "+3".
    return std::clamp(std::min(total, max), 0, std::max(total, 0));
}

QString competitorOverflowText(int total, int max)
{
    const int rest = total - competitorShownCount(total, max);
    return rest > 0 ? QStringLiteral("+%1").arg(rest) : QString();
}

QString selectionCheckboxSymbol(bool isOn, bool mixed)
{
    // Mixed wins over `isOn`, here and in selectionCheckboxValue, so the symbol and the spoken
    // value agree.
    if (mixed)
        return QStringLiteral("minus.square.fill");
    return isOn ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
}

QString selectionCheckboxValue(bool isOn, bool mixed)
{
    if (mixed)
        return QStringLiteral("Partially selected");
    return isOn ? QStringLiteral("Selected") : QStringLiteral("Not selected");
}

QString selectionCountText(qint64 count)
{
    return groupedInteger(count) + QStringLiteral(" selected");
}

QString modifierKeyName(ModifierKey key)
{
#ifdef Q_OS_MACOS
    switch (key) {
    case ModifierKey::command: return QStringLiteral("\u2318");
    case ModifierKey::shift: return QStringLiteral("\u21e7");
    case ModifierKey::option: return QStringLiteral("\u2325");
    }
#else
    switch (key) {
    case ModifierKey::command: return QStringLiteral("Ctrl");
    case ModifierKey::shift: return QStringLiteral("Shift");
    case ModifierKey::option: return QStringLiteral("Alt");
    }
#endif
    return {};
}

QString selectionHintText()
{
    return modifierKeyName(ModifierKey::command) + QStringLiteral("-click toggle \u00b7 ") + modifierKeyName(ModifierKey::shift)
        + QStringLiteral("-click range");
}

} // namespace kit

namespace kit {
QString demandNote(StorePlatform platform)
{
    switch (platform) {
    case StorePlatform::ios:
        return QStringLiteral("Estimated from App Store search signals.");
    case StorePlatform::android:
        return QStringLiteral("Estimated from Google Play search signals. Google does not publish search volume.");
    case StorePlatform::mac:
        return QStringLiteral("Estimated from Mac App Store search signals. Apple does not publish Mac App Store search popularity.");
    }
    return {};
}

QString demandHelpText(const QString &label, StorePlatform platform)
{
    return label + QStringLiteral(" demand (estimate). ") + demandNote(platform);
}

QString notInResultsHelp()
{
    return QStringLiteral("Not in Google Play's results. Google shows one short list for a search (usually 30 apps, "
                          "at most 50) and nothing below it.");
}
} // namespace kit
