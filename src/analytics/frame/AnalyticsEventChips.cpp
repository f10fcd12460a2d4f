/*
 * Reduces analytics events to short texts with a tone, merges neighbouring repeats, writes props
 * as one line, and paints the resulting chips and badges. The path runs from classify(), which
 * reads props only through the lookup it is given, over collapseRepeats() to the text, tone and
 * count an AnalyticsEventChip takes. Both widgets look up their colours while painting, so a
 * repaint is enough to show a new theme. Their size hints measure with the same fonts as their
 * painting, and the two must change together.
 */
#include "analytics/frame/AnalyticsEventChips.h"

#include "analytics/data/AnalyticsMenuPill.h"
#include "platform/Graphemes.h"
#include "ui/Formatting.h"
#include "ui/PlainToolTip.h"
#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"

#include <QPainter>

#include <charconv>
#include <cmath>

namespace AnalyticsEventChips {

namespace {
bool chipsPropIsString(const std::optional<AnalyticsJSON> &v)
{
    // Checked before stringValue() is dereferenced; a missing prop or one of another kind makes
    // the caller use its fixed word.
    return v && v->kind() == AnalyticsJSON::Kind::string;
}
} // namespace

Classified classify(const std::optional<QString> &name, const PropLookup &prop)
{
    // Only an absent name becomes "?"; an empty one matches nothing below and is returned as empty
    // text. Matching is exact and case-sensitive.
    if (!name)
        return {QStringLiteral("?"), Tone::other};
    const QString &n = *name;
    if (n == QLatin1String("app_open"))
        return {QStringLiteral("open"), Tone::open};
    if (n == QLatin1String("app_background"))
        return {QStringLiteral("background"), Tone::open};
    if (n == QLatin1String("screen_view")) {
        // Calling an empty std::function throws, so a missing lookup is treated as a missing prop.
        // A screen prop of "Home" gives the chip "Home", while the number 3 gives "screen".
        const std::optional<AnalyticsJSON> screen = prop ? prop(QStringLiteral("screen")) : std::nullopt;
        return {chipsPropIsString(screen) ? *screen->stringValue() : QStringLiteral("screen"), Tone::screen};
    }
    if (n == QLatin1String("onboarding_start"))
        return {QStringLiteral("start"), Tone::step};
    if (n == QLatin1String("onboarding_step")) {
        const std::optional<AnalyticsJSON> step = prop ? prop(QStringLiteral("step")) : std::nullopt;
        return {chipsPropIsString(step) ? *step->stringValue() : QStringLiteral("step"), Tone::step};
    }
    if (n == QLatin1String("onboarding_complete"))
        return {QStringLiteral("done"), Tone::done};
    if (n == QLatin1String("onboarding_skip"))
        return {QStringLiteral("skip"), Tone::lost};
    if (n == QLatin1String("permission_result")) {
        const std::optional<AnalyticsJSON> granted = prop ? prop(QStringLiteral("granted")) : std::nullopt;
        // Only boolean false or the exact string "false" counts as denied. A missing prop, null, 0
        // or "False" all end up as "allowed".
        const bool denied = granted
            && ((granted->kind() == AnalyticsJSON::Kind::boolean && !*granted->boolValue())
                || (granted->kind() == AnalyticsJSON::Kind::string && *granted->stringValue() == QLatin1String("false")));
        return denied ? Classified{QStringLiteral("denied"), Tone::lost} : Classified{QStringLiteral("allowed"), Tone::step};
    }
    if (n == QLatin1String("paywall_view"))
        return {QStringLiteral("paywall"), Tone::money};
    if (n == QLatin1String("paywall_close"))
        return {QStringLiteral("closed"), Tone::lost};
    if (n == QLatin1String("trial_start"))
        return {QStringLiteral("trial"), Tone::paid};
    if (n == QLatin1String("purchase"))
        return {QStringLiteral("paid"), Tone::paid};
    // Unknown events keep their full name, which can be long; the chip shortens it when drawing.
    return {n, Tone::other};
}

QList<Chip> collapseRepeats(const QList<Entry> &entries)
{
    QList<Chip> chips;
    for (const Entry &e : entries) {
        // Compares with the last chip only, so order is kept and separated repeats stay apart:
        // open, open, paid, open becomes open ×2, paid, open.
        if (!chips.isEmpty() && chips.last().text == e.text && chips.last().tone == e.tone) {
            ++chips.last().count;
            continue;
        }
        chips.append(Chip{e.id, e.text, e.tone, 1});
    }
    return chips;
}

QString valueText(const AnalyticsJSON &value)
{
    switch (value.kind()) {
    case AnalyticsJSON::Kind::string:
        return *value.stringValue();
    case AnalyticsJSON::Kind::number: {
        const double n = *value.numberValue();
        // The bound keeps the cast to qint64 in range, and below 1e15 a double holds whole numbers
        // exactly. So 3.0 gives "3", while 0.25, 1e15 and non-finite values go on to to_chars,
        // which writes 1e15 as "1e+15".
        if (std::isfinite(n) && n == std::trunc(n) && std::fabs(n) < 1e15)
            return QString::number(qint64(n));
        // The shortest form of a double needs at most 24 characters, so 64 is ample. to_chars
        // writes no terminating zero; the length comes from res.ptr.
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, n);
        return QString::fromLatin1(buf, int(res.ptr - buf));
    }
    case AnalyticsJSON::Kind::boolean:
        return *value.boolValue() ? QStringLiteral("true") : QStringLiteral("false");
    case AnalyticsJSON::Kind::null:
        return QStringLiteral("null");
    case AnalyticsJSON::Kind::object:
    case AnalyticsJSON::Kind::array:
        return {};
    }
    return {};
}

QString cutGraphemes(const QString &text, int limit)
{
    limit = std::max(1, limit);
    if (text.size() <= limit)  // never more graphemes than UTF-16 units
        return text;
    // The first `limit` characters stop short of the end only when there are more of them.
    const QString head = platform::firstGraphemes(text, limit);
    // Many UTF-16 units can still be few characters: four emoji of two units each have size 8, yet
    // with limit 5 the head is the whole text and it is returned uncut.
    if (head.size() == text.size())
        return text;
    // The ellipsis takes the place of the last allowed character: "abcdefg" with limit 5 has the
    // head "abcde" and becomes "abcd…". Cutting from the head avoids scanning a long text again.
    return platform::firstGraphemes(head, limit - 1) + QStringLiteral("…");
}

QString propsText(const QList<QPair<QString, AnalyticsJSON>> &pairs, int limit)
{
    QStringList items;
    items.reserve(pairs.size());
    // With limit 4, plan "yearly" and n 3 give "plan=yea… · n=3". An object or array has empty
    // value text, so its key stands with a bare "=".
    for (const auto &[key, value] : pairs)
        items.append(key + QLatin1Char('=') + cutGraphemes(valueText(value), limit));
    return items.join(QStringLiteral(" · "));
}

} // namespace AnalyticsEventChips

// ---- the chip ---------------------------------------------------------------------------------------------

namespace {
// Shared by sizeHint() and paintEvent(); the text width left when painting is worked out from the
// same padding.
constexpr int kEventChipPadX = 6;
constexpr int kEventChipPadY = 2;
} // namespace

AnalyticsEventChip::AnalyticsEventChip(QString text, AnalyticsEventChips::Tone tone, int count, bool debug, bool highlighted, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_tone(tone), m_count(count), m_debug(debug), m_highlighted(highlighted)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Holds the whole name and the run count, so accessibility gets the text even when the drawn
    // one is cut.
    setAccessibleName(m_text + countText());
    kit::setAccessibleRole(this, QAccessible::StaticText);
    // The chip cuts a long event name on purpose; its whole text is the tooltip.
    setProperty("qmElides", true);
    setToolTip(plainToolTip(m_text));
    kit::followTheme(this);
}

QString AnalyticsEventChip::countText() const
{
    return m_count >= 2 ? QStringLiteral(" ×") + groupedInteger(m_count) : QString();
}

void AnalyticsEventChip::setMaximumTextWidth(int width)
{
    m_maxTextWidth = width;
    // The hint depends on this limit; without the call a layout would keep the old width.
    updateGeometry();
}

QFont AnalyticsEventChip::chipFont() const
{
    return monospacedFont(11);
}

QSize AnalyticsEventChip::sizeHint() const
{
    const QFontMetrics fm(chipFont());
    // Only the event text is capped, never the count. With the default limit of 220, a text 300
    // wide and a count of 20 give 12 + 220 + 21 = 253. The extra 1 leaves room for rounding, so a
    // text that fits is not elided.
    const int textW = std::min(m_maxTextWidth, fm.horizontalAdvance(m_text) + 1);
    const int countW = m_count >= 2 ? fm.horizontalAdvance(countText()) + 1 : 0;
    return {2 * kEventChipPadX + textW + countW, fm.height() + 2 * kEventChipPadY};
}

QSize AnalyticsEventChip::minimumSizeHint() const
{
    return sizeHint();
}

AnalyticsEventChip::Colors AnalyticsEventChip::colorsFor(AnalyticsEventChips::Tone tone, bool debug)
{
    using T = AnalyticsEventChips::Tone;
    const QColor ink = Theme::textPrimary();
    Colors c;
    // A transparent fill or border means "none": paintEvent() tests the alpha and skips that part.
    switch (tone) {
    case T::open:
        c = {Qt::transparent, Theme::textSecondary(), Theme::opacity(ink, 0.25)};
        break;
    case T::step:
        c = {Theme::opacity(ink, 0.10), ink, Qt::transparent};
        break;
    case T::done:
        c = {ink, Theme::pageBackground(), Qt::transparent};
        break;
    case T::money:
        c = {Theme::opacity(Theme::positiveGreen(), 0.15), Theme::positiveGreenText(), Qt::transparent};
        break;
    case T::paid:
        // The near-black text is fixed, not taken from the theme, so it stays the same on the
        // green fill in every appearance.
        c = {Theme::positiveGreen(), QColor::fromRgbF(0.04f, 0.04f, 0.04f), Qt::transparent};
        break;
    case T::lost:
        c = {Theme::opacity(Theme::negativeRed(), 0.15), Theme::negativeRedText(), Qt::transparent};
        break;
    case T::screen:
        c = {Qt::transparent, ink, Theme::opacity(ink, 0.35)};
        c.dashed = true;
        break;
    case T::other:
        c = {Theme::subtleFill(), Theme::textSecondary(), Qt::transparent};
        break;
    }
    // Applied after the switch, so tones without a border get a dashed one too and the others have
    // theirs replaced. Fill and text keep the tone's colours.
    if (debug) {
        c.border = Theme::opacity(ink, 0.5);
        c.dashed = true;
    }
    return c;
}

void AnalyticsEventChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Colors c = colorsFor(m_tone, m_debug);
    const QRectF r = QRectF(rect());
    // The save and restore confine the debug opacity to fill, border and text; the highlight ring
    // is drawn after the restore at its own strength.
    p.save();
    if (m_debug)
        p.setOpacity(0.7);
    if (c.fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.fill);
        p.drawPath(kit::roundedRect(r, 6));
    }
    if (c.border.alpha() > 0) {
        QPen pen(c.border, 1);
        if (c.dashed)
            pen.setDashPattern({3, 2});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A 1-wide pen is centred on its path, so the half-point inset keeps the stroke inside the
        // widget instead of clipping its outer half. The radius shrinks by the same half to follow
        // the corners of the fill.
        p.drawPath(kit::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5.5));
    }
    const QFont f = chipFont();
    const QFontMetrics fm(f);
    p.setFont(f);
    const QString count = countText();
    const int countW = count.isEmpty() ? 0 : fm.horizontalAdvance(count) + 1;
    // Taken from the real width, with the count's share set aside first. At the hinted 253 this is
    // 253 - 12 - 21 = 220, the same width sizeHint() allowed.
    const int textW = width() - 2 * kEventChipPadX - countW;
    const QString shown = fm.elidedText(m_text, Qt::ElideRight, textW);
    p.setPen(Theme::textFor(c.text));
    p.drawText(QRect(kEventChipPadX, 0, textW, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    if (!count.isEmpty()) {
        p.setPen(c.text);
        // The count follows the words as drawn, not the right edge, because an elided text is
        // often narrower than textW. The minimum keeps it from starting beyond the space reserved
        // for it.
        p.drawText(QRect(kEventChipPadX + std::min(textW, fm.horizontalAdvance(shown)), 0, countW, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, count);
    }
    p.restore();
    if (m_highlighted) {
        // The ring reaches 2 points past the chip; inside the widget it is drawn on the edge.
        QPen ring(Theme::opacity(Theme::positiveGreen(), 0.4), 2);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        // Half of the 2-wide pen lies on each side of the path, so an inset of 1 keeps the whole
        // ring within the widget.
        p.drawPath(kit::roundedRect(r.adjusted(1, 1, -1, -1), 6));
    }
}

// ---- the badge -----------------------------------------------------------------------------------------------

AnalyticsBadge::AnalyticsBadge(QString text, Style style, std::optional<QString> help, QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_style(style), m_help(std::move(help))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Uses the text as given, not the capitals that shownText() returns for a strong badge.
    setAccessibleName(m_help ? m_text + QStringLiteral(", ") + *m_help : m_text);
    kit::setAccessibleRole(this, QAccessible::StaticText);
    if (m_help)
        setToolTip(plainToolTip(*m_help));
    kit::followTheme(this);
}

QString AnalyticsBadge::shownText() const
{
    return m_style == Style::strong ? m_text.toUpper() : m_text;
}

QFont AnalyticsBadge::badgeFont() const
{
    QFont f = m_style == Style::strong ? kit::trackedFont(11, 500, 0.4) : appFont(11);
    return f;
}

QSize AnalyticsBadge::sizeHint() const
{
    // Measures shownText() because capitals are wider than the original letters. The 12 is the
    // room left around the centred text, 6 on each side, and the 1 covers rounding.
    return {QFontMetrics(badgeFont()).horizontalAdvance(shownText()) + 12 + 1, 20};
}

void AnalyticsBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Muted badges have a fill and no outline; the other styles have an outline and no fill. Quiet
    // shares the hairline with outline and differs from it only in its secondary text colour.
    if (m_style == Style::muted) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::subtleFill());
        p.drawPath(kit::roundedRect(r, 4));
    }
    if (m_style != Style::muted)
        kit::strokeInside(p, r, 4, m_style == Style::strong ? Theme::textPrimary() : Theme::hairline());
    p.setFont(badgeFont());
    p.setPen(m_style == Style::outline || m_style == Style::strong ? Theme::textPrimary() : Theme::textSecondary());
    p.drawText(r, Qt::AlignCenter, shownText());
}

#include "moc_AnalyticsEventChips.cpp"
