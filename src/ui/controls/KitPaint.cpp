/*
 * Supplies the drawing, theme, keyboard and motion primitives that controls build on. Shapes start
 * from roundedRect, which paintChrome fills before handing the border to strokeInside. The palette
 * helpers apply a colour at once and repeat that through followTheme on later theme changes. Busy
 * indicators join one SpinnerClock through SpinnerListener; the listener count starts and stops
 * its timer, and a tick repaints the active ones with the next phase.
 */
#include "ui/controls/KitPaint.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>
#include <QWidget>

#include <cmath>

namespace kit {

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    // Taking the smallest of the three keeps the corners from overlapping: radius 20 on a 100 by
    // 24 rectangle becomes 12. The outer maximum turns a negative radius or side into square
    // corners.
    const qreal r = std::max<qreal>(0, std::min({radius, rect.width() / 2, rect.height() / 2}));
    path.addRoundedRect(rect, r, r);
    return path;
}

void strokeInside(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal width)
{
    if (color.alpha() == 0 || width <= 0)
        return;
    // A pen is centred on its path, so the path moves in by half the line: width 1 on an edge at 0
    // runs along 0.5 and covers 0 to 1. The radius shrinks by the same half, which keeps the outer
    // curve at the requested radius.
    const qreal half = width / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    QPen pen(color, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(inner, std::max<qreal>(0, radius - half)));
    painter.restore();
}

QColor focusRingColor()
{
    return Theme::accentBlue();
}

void paintChrome(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill,
                 const QColor &border, qreal borderWidth)
{
    if (fill.alpha() > 0) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPath(roundedRect(rect, radius));
        painter.restore();
    }
    strokeInside(painter, rect, radius, border, borderWidth);
}

void paintSymbol(QPainter &painter, const QString &name, const QColor &tint, const QRectF &box, qreal size)
{
    const int px = std::max(1, int(std::lround(size)));
    qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Scaled painters (press feedback, gallery renders) still get a sharp glyph.
    const qreal scale = std::max(std::abs(painter.worldTransform().m11()), std::abs(painter.worldTransform().m22()));
    // Shrinking keeps the device's own resolution, since the factor is at least 1: with ratio 2, a
    // scale of 1.5 asks for 3 and 0.9 still asks for 2.
    if (scale > 0)
        dpr *= std::max<qreal>(1.0, scale);
    const QPixmap pm = symbolPixmap(name, tint, px, dpr);
    if (pm.isNull())
        return;
    const QSizeF logical = pm.deviceIndependentSize();
    const QPointF topLeft(box.center().x() - logical.width() / 2, box.center().y() - logical.height() / 2);
    painter.drawPixmap(QRectF(topLeft, logical), pm, QRectF(pm.rect()));
}

void paintSpinner(QPainter &painter, const QRectF &box, const QColor &color, int phase)
{
    const qreal side = std::min(box.width(), box.height());
    const QPointF c = box.center();
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    const qreal width = std::max<qreal>(1.2, side * 0.11);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        // The spoke at `phase` is the brightest; the ones behind it fade out.
        const int age = (phase - i + 12) % 12;
        QColor spoke = color;
        // Opacity drops by 0.075 for each step of age: age 3 gives 0.775 of the colour's alpha.
        // The 0.18 floor takes effect at age 11, where the formula gives 0.175.
        spoke.setAlphaF(color.alphaF() * std::max(0.18, 1.0 - age / 12.0 * 0.9));
        QPen pen(spoke, width);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const qreal angle = (i * 30.0 - 90.0) * M_PI / 180.0;
        const QPointF dir(std::cos(angle), std::sin(angle));
        // The round cap reaches half a line width past the end point, so the line stops that much
        // short to stay inside the box.
        painter.drawLine(c + dir * inner, c + dir * (outer - width / 2));
    }
    painter.restore();
}

QFont trackedFont(qreal size, int weight, qreal tracking)
{
    QFont f = appFont(size, weight);
    if (tracking != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

void setShownInPlace(QWidget *widget, bool shown)
{
    if (widget->parentWidget() || !shown) {
        widget->setVisible(shown);
        return;
    }
    // Not placed yet: it is already hidden as every new widget is; taking back an earlier hide lets
    // the layout it goes into show it with its parent.
    if (widget->isHidden())
        widget->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
}

void followTheme(QWidget *widget, std::function<void()> refresh)
{
    QPointer<QWidget> guard(widget);
    // Using the widget as context ends the connection when it is destroyed. Nothing runs at
    // connection time, so callers apply their first state themselves.
    QObject::connect(&Theme::shared(), &Theme::changed, widget, [guard, refresh = std::move(refresh)] {
        if (!guard)
            return;
        if (refresh)
            refresh();
        guard->update();
    });
}

void paintOnCard(QWidget *sheet)
{
    const auto paint = [sheet] {
        QPalette pal = sheet->palette();
        pal.setColor(QPalette::Window, Theme::cardBackground());
        sheet->setPalette(pal);
    };
    paint();
    followTheme(sheet, paint);
    sheet->setAutoFillBackground(true);
}

void paintTextIn(QWidget *widget, Theme::Role role)
{
    const auto paint = [widget, role] {
        QPalette pal = widget->palette();
        pal.setColor(QPalette::WindowText, Theme::color(role));
        widget->setPalette(pal);
    };
    paint();
    followTheme(widget, paint);
}

bool focusRingVisible(Qt::FocusReason reason, bool before)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        return before;
    default:
        return false;
    }
}

bool isReturnKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

bool pressOnReturn(QAbstractButton *button, QKeyEvent *event)
{
    if (!isReturnKey(event))
        return false;
    // A held key clicks once; its repeats, like a press on a disabled button, are still accepted
    // below so they do not travel on to the parent.
    if (!event->isAutoRepeat() && button->isEnabled())
        button->click();
    event->accept();
    return true;
}

bool claimReturnShortcut(QEvent *event)
{
    // The type test comes first because the cast is valid just for key events. Accepting the
    // override makes Qt deliver an ordinary key press, which pressOnReturn can then handle.
    if (event->type() != QEvent::ShortcutOverride || !isReturnKey(static_cast<QKeyEvent *>(event)))
        return false;
    event->accept();
    return true;
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

QEasingCurve easeInOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

namespace {
bool g_instant = false;
}

int motionDuration(int milliseconds) { return g_instant ? 0 : milliseconds; }
bool instantMotion() { return g_instant; }
void setInstantMotionForTesting(bool instant) { g_instant = instant; }

SpinnerClock &SpinnerClock::shared()
{
    // Created on first use and not deleted, so a SpinnerListener destroyed late in shutdown still
    // has a clock to leave.
    static SpinnerClock *clock = new SpinnerClock;
    return *clock;
}

void SpinnerClock::addListener()
{
    if (m_listeners++ == 0 && m_timer == 0)
        m_timer = startTimer(83);
}

void SpinnerClock::removeListener()
{
    // The count is tested before it is lowered, so a surplus call cannot take it below zero. The
    // phase is kept when the timer stops.
    if (m_listeners > 0 && --m_listeners == 0 && m_timer != 0) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void SpinnerListener::setActive(bool active)
{
    // Ignoring a repeated state pairs each addListener with one removeListener, and lets the
    // destructor call this even when inactive.
    if (active == m_active)
        return;
    m_active = active;
    SpinnerClock &clock = SpinnerClock::shared();
    if (active) {
        clock.addListener();
        m_tick = QObject::connect(&clock, &SpinnerClock::tick, m_widget, qOverload<>(&QWidget::update));
    } else {
        QObject::disconnect(m_tick);
        clock.removeListener();
    }
}

void SpinnerClock::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return QObject::timerEvent(event);
    m_phase = (m_phase + 1) % 12;
    emit tick();
}

} // namespace kit

namespace kit {
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    t = std::clamp<qreal>(t, 0, 1);
    // Converting first lets colours stored in another model, such as HSV, be blended by their red,
    // green and blue parts.
    const QColor x = a.toRgb(), y = b.toRgb();
    return QColor::fromRgbF(float(x.redF() + (y.redF() - x.redF()) * t), float(x.greenF() + (y.greenF() - x.greenF()) * t),
                            float(x.blueF() + (y.blueF() - x.blueF()) * t),
                            float(x.alphaF() + (y.alphaF() - x.alphaF()) * t));
}
} // namespace kit

#include "moc_KitPaint.cpp"
