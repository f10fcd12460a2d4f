/*
 * Sizes and paints a push button from the kit's metrics, chosen by size, and its colours, chosen
 * by variant, hover, enabled state and theme. Changes to the content or the size go through
 * relayout(), which resets the size limits and repaints. contentWidth() is the shared measure:
 * sizeHint() builds the width from it unless the size fixes one, and paintEvent() centres by it,
 * so both have to count the same parts. The enter, leave and hide handlers keep m_hovering, and
 * the spinner is active only while the button is loading and visible.
 */
#include "ui/controls/AppButton.h"

#include "ui/controls/FocusRing.h"
#include "ui/controls/HoverCheck.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Retire.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr qreal kAppButtonRadius = 6;
constexpr qreal kAppButtonSpacing = 8;
}

AppButton::AppButton(QWidget *parent) : AppButton(std::nullopt, std::nullopt, AppButtonVariant::secondary,
                                                  AppButtonSize::regular, parent)
{
}

AppButton::AppButton(std::optional<QString> title, std::optional<QString> systemImage, AppButtonVariant variant,
                     AppButtonSize size, QWidget *parent)
    : QAbstractButton(parent), m_title(std::move(title)), m_systemImage(std::move(systemImage)),
      m_variant(variant), m_size(size)
{
    // Tab reaches the button, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    kit::followTheme(this);
    kit::ringFromOutside(this, kAppButtonRadius);
    relayout();
    updateAccessibleName();
}

void AppButton::setTitle(std::optional<QString> title)
{
    if (title == m_title)
        return;
    m_title = std::move(title);
    relayout();
    updateAccessibleName();
}

void AppButton::setSystemImage(std::optional<QString> name)
{
    if (name == m_systemImage)
        return;
    m_systemImage = std::move(name);
    relayout();
}

void AppButton::setVariant(AppButtonVariant variant)
{
    if (variant == m_variant)
        return;
    // Metrics depend on m_size alone, so a new variant changes no sizes and a repaint is enough.
    m_variant = variant;
    update();
}

void AppButton::setButtonSize(AppButtonSize size)
{
    if (size == m_size)
        return;
    m_size = size;
    relayout();
}

void AppButton::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    updateSpinner();
    // The spinner takes the symbol's place. A button with a symbol keeps its width, while one with
    // only a title grows by the symbol size plus the spacing.
    relayout();
}

void AppButton::setFullWidth(bool fullWidth)
{
    if (fullWidth == m_fullWidth)
        return;
    m_fullWidth = fullWidth;
    relayout();
}

void AppButton::setAccessibilityLabel(std::optional<QString> label)
{
    m_accessibilityLabel = std::move(label);
    updateAccessibleName();
}

void AppButton::updateAccessibleName()
{
    // An explicit label wins over the title; a button with only a symbol and no label gets an
    // empty name.
    setAccessibleName(m_accessibilityLabel.value_or(m_title.value_or(QString())));
}

kit::AppButtonColors AppButton::currentColors() const
{
    return kit::appButtonColors(m_variant, m_hovering, isEnabled(), Theme::shared().isDark());
}

qreal AppButton::contentWidth() const
{
    const auto metrics = kit::appButtonMetrics(m_size);
    qreal w = 0;
    // Symbol and spinner share one leading slot, and the spacing counts only when a title follows:
    // a symbol of 14 and a title of 50 give 14 + 8 + 50 = 72.
    const bool leading = m_loading || m_systemImage.has_value();
    if (leading)
        w += metrics.symbolSize;
    if (m_title) {
        if (leading)
            w += kAppButtonSpacing;
        w += QFontMetricsF(appFont(metrics.titleSize, 500)).horizontalAdvance(*m_title);
    }
    return w;
}

QSize AppButton::sizeHint() const
{
    const auto metrics = kit::appButtonMetrics(m_size);
    if (metrics.width)
        return QSize(*metrics.width, metrics.height);
    // The content is rounded up before the padding is added, so no fraction is lost: 72.3 with a
    // padding of 12 gives 73 + 24 = 97.
    return QSize(int(std::ceil(contentWidth())) + 2 * metrics.padding, metrics.height);
}

QSize AppButton::minimumSizeHint() const
{
    // The label is never truncated: the button is never narrower than its content.
    return sizeHint();
}

void AppButton::relayout()
{
    const auto metrics = kit::appButtonMetrics(m_size);
    // A size with its own width ignores the full-width setting.
    const bool stretches = m_fullWidth && !metrics.width;
    setSizePolicy(stretches ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMinimumSize(minimumSizeHint());
    // Both branches set the maximum, because a button that was fixed before would otherwise keep
    // its old limit and could not stretch.
    if (!stretches)
        setMaximumWidth(sizeHint().width());
    else
        setMaximumWidth(QWIDGETSIZE_MAX);
    setFixedHeight(metrics.height);
    // The parent layout has to ask for the new size hint. The repaint is requested separately
    // because the content can change while the size stays the same, as when one symbol replaces
    // another.
    updateGeometry();
    update();
}

void AppButton::updateSpinner()
{
    // Runs whenever either half of the condition can change: in setLoading(), on show and on hide.
    // A button that is still loading when shown again gets its spinner back.
    m_spinner.setActive(m_loading && isVisible());
}

void AppButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    updateSpinner();
}

void AppButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    // A hidden button forgets its hover; it starts afresh when shown again.
    m_hovering = false;
    updateSpinner();
}

void AppButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // A disabled button takes no hover when the pointer enters.
    const bool hovering = isEnabled();
    if (hovering != m_hovering) {
        m_hovering = hovering;
        update();
    }
    // The callback withdraws the hover set above; it tests m_hovering first, so a hover that has
    // already ended causes no extra repaint.
    kit::confirmHoverOncePlaced(this, event, [this] {
        if (m_hovering) {
            m_hovering = false;
            update();
        }
    });
}

void AppButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    if (m_hovering) {
        m_hovering = false;
        update();
    }
}

void AppButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // A button disabled under the pointer keeps its hover until the pointer leaves; the primary
    // variant draws its disabled colours at once (its colour table ignores hover when disabled).
    if (event->type() == QEvent::EnabledChange)
        update();
}

bool AppButton::hitButton(const QPoint &pos) const
{
    // Clicks count inside the rounded shape only. A QPoint names a pixel by its top-left corner,
    // so half a pixel is added to test the centre: pixel (0, 0) is tested at (0.5, 0.5), which the
    // corner of radius 6 leaves out.
    return kit::roundedRect(QRectF(rect()), kAppButtonRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void AppButton::paintEvent(QPaintEvent *)
{
    const auto metrics = kit::appButtonMetrics(m_size);
    const auto colors = currentColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(colors.opacity);
    const QRectF r = QRectF(rect());
    kit::paintChrome(p, r, kAppButtonRadius, colors.fill, colors.border);

    // The plain button style dims the label while it is pressed.
    if (isDown())
        p.setOpacity(colors.opacity * 0.7);

    const qreal content = contentWidth();
    // Symbol and title are centred as one group: in a button 200 wide, 72 of content starts at 100
    // - 36 = 64.
    qreal x = r.center().x() - content / 2;
    const qreal cy = r.center().y();
    const bool leading = m_loading || m_systemImage.has_value();
    if (leading) {
        const QRectF box(x, cy - metrics.symbolSize / 2, metrics.symbolSize, metrics.symbolSize);
        // The phase comes from a shared clock, so spinners that use it turn in step.
        if (m_loading)
            kit::paintSpinner(p, box, colors.foreground, kit::SpinnerClock::shared().phase());
        else
            kit::paintSymbol(p, *m_systemImage, colors.foreground, box, metrics.symbolSize);
        // Has to advance by the same amounts that contentWidth() adds, or the group would sit off
        // centre.
        x += metrics.symbolSize + (m_title ? kAppButtonSpacing : 0);
    }
    if (m_title) {
        const QFont font = appFont(metrics.titleSize, 500);
        p.setFont(font);
        p.setPen(Theme::textFor(colors.foreground));
        const QFontMetricsF fm(font);
        const qreal w = fm.horizontalAdvance(*m_title);
        // One unit more than the measured advance leaves room for rounding, so the last letter is
        // not cut.
        p.drawText(QRectF(x, r.top(), w + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   *m_title);
    }
}

void AppButton::keyPressEvent(QKeyEvent *event)
{
    // Keys that pressOnReturn() does not take go on to the base class, which handles Space.
    if (!kit::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

bool AppButton::event(QEvent *event)
{
    // The base class sees the event only if claimReturnShortcut() returns false.
    return kit::claimReturnShortcut(event) || QAbstractButton::event(event);
}

bool AppButton::focusNextPrevChild(bool next)
{
    // When the helper returns true, the base class is not asked to move the focus, and the true
    // result tells Qt that the request has been dealt with.
    return kit::keepFocusOfLeavingControl(this) || QAbstractButton::focusNextPrevChild(next);
}

#include "moc_AppButton.cpp"
