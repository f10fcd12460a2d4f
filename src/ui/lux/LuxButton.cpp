/*
 * Implements a push button that paints itself from two animated values, m_hoverT for the colours
 * and m_scale for the press. Setters that change the content end in relayout(), which derives the
 * size limits from contentWidth(); paintEvent() uses the same measure to centre icon and title.
 * The glow is drawn by a separate underlay, so a change of variant or hover has to update both.
 * Metrics and colours come from static functions that depend only on their arguments and the
 * theme.
 */
#include "ui/lux/LuxButton.h"

#include "ui/Theme.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/HoverCheck.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Retire.h"
#include "ui/controls/Underlay.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr qreal kLuxButtonRadius = 8;
constexpr qreal kLuxButtonSpacing = 8;
constexpr qreal kLeading = 16;
}

LuxButton::Metrics LuxButton::metrics(LuxButtonSize size)
{
    switch (size) {
    case LuxButtonSize::small:
        return {30, 12, 13};
    case LuxButtonSize::regular:
        return {36, 16, 14};
    case LuxButtonSize::large:
        return {42, 22, 14};
    }
    // Reached only by a value outside the enumeration, which gets the regular size.
    return {36, 16, 14};
}

LuxButton::Colors LuxButton::colors(LuxButtonVariant variant, qreal hover, bool enabled)
{
    const QColor white(Qt::white);
    const QColor none(Qt::transparent);
    // A disabled button shows its resting colours at once, even while m_hoverT is still running
    // back to 0.
    if (!enabled)
        hover = 0;
    Colors c{};
    switch (variant) {
    case LuxButtonVariant::primary:
        c = {Theme::luxBackground(), kit::mix(white, Theme::opacity(white, 0.88), hover), none,
             enabled ? Theme::opacity(white, 0.12) : none, 1.0};
        break;
    case LuxButtonVariant::secondary:
        c = {Theme::luxText(), kit::mix(Theme::opacity(white, 0.06), Theme::opacity(white, 0.10), hover),
             Theme::luxBorderStrong(), none, 1.0};
        break;
    case LuxButtonVariant::ghost:
        // The fill starts from white at zero alpha, not from `none`, which is transparent black,
        // so both ends of the blend are white and only alpha differs.
        c = {kit::mix(Theme::luxTextSecondary(), Theme::luxText(), hover),
             kit::mix(Theme::opacity(white, 0.0), Theme::opacity(white, 0.05), hover), none, none, 1.0};
        break;
    }
    c.opacity = enabled ? 1.0 : 0.45;
    return c;
}

LuxButton::LuxButton(std::optional<QString> title, LuxButtonVariant variant, LuxButtonSize size, QWidget *parent)
    : QAbstractButton(parent), m_title(std::move(title)), m_variant(variant), m_size(size)
{
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // The ring in the sign-in screen's own text colour, which reads on its dark page.
    kit::ringFromOutside(this, kLuxButtonRadius, [] { return Theme::luxText(); });
    m_hoverAnimation.setEasingCurve(kit::easeOut());
    m_pressAnimation.setEasingCurve(kit::easeOut());
    // The handler uses m_underlay without a null check, as setHovering() does, so no hover
    // animation may start before the underlay is attached below.
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_hoverT = v.toReal();
        update();
        m_underlay->update();
    });
    // Only the button is repainted here: the press scale applies in paintEvent() and the glow
    // keeps its size.
    connect(&m_pressAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QAbstractButton::released, this, [this] { animatePress(false); });
    // The primary button's glow (blur radius 10, no offset) reaches past its edge.
    m_underlay = Underlay::attach(this, QMarginsF(18, 18, 18, 18), [this](QPainter &p, const QRectF &r) {
        const Colors c = colors(m_variant, m_hoverT, isEnabled());
        if (c.glow.alpha() == 0)
            return;
        Underlay::paintRoundedShadow(p, r, kLuxButtonRadius, c.glow, 10, QPointF(0, 0));
    });
    relayout();
    updateAccessibleName();
}

void LuxButton::setTitle(std::optional<QString> title)
{
    m_title = std::move(title);
    relayout();
    updateAccessibleName();
}

void LuxButton::setSystemImage(std::optional<QString> name)
{
    m_systemImage = std::move(name);
    relayout();
}

void LuxButton::setImage(const QIcon &icon)
{
    m_icon = icon;
    relayout();
}

void LuxButton::setVariant(LuxButtonVariant variant)
{
    m_variant = variant;
    update();
    m_underlay->update();
}

void LuxButton::setButtonSize(LuxButtonSize size)
{
    m_size = size;
    relayout();
}

void LuxButton::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    // The spinner needs the leading box, so a button without an icon grows while loading: a
    // regular one with a title 50 wide goes from 82 to 106.
    updateSpinner();
    relayout();
}

void LuxButton::setFullWidth(bool fullWidth)
{
    m_fullWidth = fullWidth;
    relayout();
}

void LuxButton::setAccessibilityLabel(std::optional<QString> label)
{
    m_accessibilityLabel = std::move(label);
    updateAccessibleName();
}

void LuxButton::updateAccessibleName()
{
    // An explicit label wins over the title, even if it is empty. A button with neither gets an
    // empty name, so one that shows only an icon needs a label.
    setAccessibleName(m_accessibilityLabel.value_or(m_title.value_or(QString())));
}

bool LuxButton::hasLeading() const
{
    return m_loading || !m_icon.isNull() || m_systemImage.has_value();
}

qreal LuxButton::contentWidth() const
{
    // Must measure with the same font and spacing as paintEvent(), or the content would sit off
    // centre. A title that is set but empty still adds the spacing after an icon.
    qreal w = hasLeading() ? kLeading : 0;
    if (m_title) {
        if (hasLeading())
            w += kLuxButtonSpacing;
        w += QFontMetricsF(appFont(metrics(m_size).fontSize, 500)).horizontalAdvance(*m_title);
    }
    return w;
}

QSize LuxButton::sizeHint() const
{
    const Metrics m = metrics(m_size);
    // The width is rounded up so that the title is not cut. A regular button with only an icon is
    // 16 + 2 × 16 = 48 wide and 36 high.
    return QSize(int(std::ceil(contentWidth())) + 2 * m.padding, m.height);
}

void LuxButton::relayout()
{
    // Without full width, the minimum and maximum are both the hint, which fixes the width; with
    // it, the hint is only the lower limit. Anything that changes the content or the size has to
    // come through here.
    setSizePolicy(m_fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumWidth(sizeHint().width());
    setMaximumWidth(m_fullWidth ? QWIDGETSIZE_MAX : sizeHint().width());
    setFixedHeight(metrics(m_size).height);
    updateGeometry();
    update();
}

void LuxButton::updateSpinner()
{
    // Depends on loading and visibility together, so setLoading() and the show and hide events all
    // rerun it; a hidden button does not keep the spinner active.
    m_spinner.setActive(m_loading && isVisible());
}

void LuxButton::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_hoverAnimation.stop();
    const int duration = kit::motionDuration(120);
    // With no duration the end state is set directly, and both repaints that the animation handler
    // would have asked for are made here.
    if (duration == 0) {
        m_hoverT = hovering ? 1 : 0;
        update();
        m_underlay->update();
        return;
    }
    // Starts from the current value, so leaving halfway through, at 0.4 say, runs from 0.4 to 0
    // without a jump.
    m_hoverAnimation.setStartValue(m_hoverT);
    m_hoverAnimation.setEndValue(hovering ? 1.0 : 0.0);
    m_hoverAnimation.setDuration(duration);
    m_hoverAnimation.start();
}

void LuxButton::animatePress(bool down)
{
    m_pressAnimation.stop();
    const qreal target = down ? 0.985 : 1.0;
    const int duration = kit::motionDuration(100);
    if (duration == 0) {
        m_scale = target;
        update();
        return;
    }
    // A quick click may release before the shrink has finished; growth then starts from the scale
    // reached so far.
    m_pressAnimation.setStartValue(m_scale);
    m_pressAnimation.setEndValue(target);
    m_pressAnimation.setDuration(duration);
    m_pressAnimation.start();
}

void LuxButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // A disabled button passes false, so it does not take the hover state.
    setHovering(isEnabled());
    kit::confirmHoverOncePlaced(this, event);
}

void LuxButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

void LuxButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // Clears a hover that was on when the button became disabled.
        if (!isEnabled())
            setHovering(false);
        update();
    }
}

void LuxButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    updateSpinner();
}

void LuxButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    // Without the reset, the next setHovering(true) would be dropped as no change.
    m_hovering = false;
    m_hoverT = 0;
    updateSpinner();
}

bool LuxButton::hitButton(const QPoint &pos) const
{
    // Tests the centre of the pixel against the rounded outline, so clicks in the cut corners
    // miss. With a circular corner, pixel (0, 0) has its centre about 10.6 from the arc's centre
    // at (8, 8), more than the radius of 8.
    return kit::roundedRect(QRectF(rect()), kLuxButtonRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void LuxButton::paintEvent(QPaintEvent *)
{
    const Metrics m = metrics(m_size);
    const Colors c = colors(m_variant, m_hoverT, isEnabled());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(c.opacity);
    const QRectF r(rect());
    if (m_scale != 1.0) {
        // Moving the origin to the centre makes the button shrink evenly: at 0.985 a 100 wide one
        // loses 0.75 on each side. Without it, the shrink would pull towards the top left.
        p.translate(r.center());
        p.scale(m_scale, m_scale);
        p.translate(-r.center());
    }
    kit::paintChrome(p, r, kLuxButtonRadius, c.fill, c.border);

    const qreal content = contentWidth();
    qreal x = r.center().x() - content / 2;
    const qreal cy = r.center().y();
    if (hasLeading()) {
        const QRectF box(x, cy - kLeading / 2, kLeading, kLeading);
        // The order sets which source wins: spinner, icon, then symbol. Dereferencing
        // m_systemImage is valid only in the last branch, where hasLeading() can be true for no
        // other reason.
        if (m_loading)
            kit::paintSpinner(p, box.adjusted(1, 1, -1, -1), c.foreground, kit::SpinnerClock::shared().phase());
        else if (!m_icon.isNull())
            m_icon.paint(&p, box.toAlignedRect());
        else
            kit::paintSymbol(p, *m_systemImage, c.foreground, box, 13);
        x += kLeading + (m_title ? kLuxButtonSpacing : 0);
    }
    if (m_title) {
        const QFont font = appFont(m.fontSize, 500);
        p.setFont(font);
        p.setPen(Theme::textFor(c.foreground));
        const qreal w = QFontMetricsF(font).horizontalAdvance(*m_title);
        // The extra 1 leaves room for rounding, so the last glyph is not clipped.
        p.drawText(QRectF(x, r.top(), w + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   *m_title);
    }
}

void LuxButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that the helper does not take go to the base class, which handles Space.
    if (!kit::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

bool LuxButton::event(QEvent *event)
{
    return kit::claimReturnShortcut(event) || QAbstractButton::event(event);
}

bool LuxButton::focusNextPrevChild(bool next)
{
    // Returning true tells Qt that the focus has been dealt with, so it is not moved on.
    return kit::keepFocusOfLeavingControl(this) || QAbstractButton::focusNextPrevChild(next);
}

#include "moc_LuxButton.cpp"
