/*
 * Paints scroll bars in theme colours and hands other complex controls to the wrapped style. A bar
 * is built in layers: the track over the whole rectangle, the thumb, then the step arrows from the
 * base style. Colours are looked up at each paint, and install() puts the style in place for the
 * whole application.
 */
#include "ui/ScrollBarStyle.h"

#include "ui/Theme.h"

#include <QApplication>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>
#include <QThread>

ScrollBarStyle::ScrollBarStyle(QStyle *base) : QProxyStyle(base)
{
}

QColor ScrollBarStyle::trackColor(bool dark)
{
    return Theme::color(Theme::Role::subtleFill, dark);
}

QColor ScrollBarStyle::thumbColor(bool dark, bool active)
{
    // The tertiary text grey laid over the track: well apart from it in both appearances.
    const QColor grey = Theme::opacity(Theme::color(Theme::Role::textTertiary, dark), active ? 0.8 : 0.55);
    return Theme::composite(grey, trackColor(dark));
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                        const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const bool dark = Theme::shared().isDark();
    const QRect groove = subControlRect(CC_ScrollBar, bar, SC_ScrollBarGroove, widget);
    const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    painter->save();
    painter->fillRect(bar->rect, trackColor(dark));
    // Equal minimum and maximum mean there is nothing to scroll, so only the track shows.
    if (bar->minimum != bar->maximum && slider.isValid() && groove.contains(slider.center())) {
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
        // A 14 by 60 slider shrinks to 9 by 55 with a radius of 4.5, which rounds the ends fully
        // in either orientation.
        const QRectF r = QRectF(slider).adjusted(2.5, 2.5, -2.5, -2.5);
        const qreal radius = std::min(r.width(), r.height()) / 2;
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        painter->fillPath(path, thumbColor(dark, active));
    }
    painter->restore();
    // The step arrows as the platform style draws them.
    QStyleOptionSlider arrows(*bar);
    // Only the arrow bits stay set in the copy; otherwise the base style would paint its own
    // groove and thumb over the ones above.
    arrows.subControls = bar->subControls & (SC_ScrollBarAddLine | SC_ScrollBarSubLine);
    if (arrows.subControls)
        QProxyStyle::drawComplexControl(control, &arrows, painter, widget);
}

void ScrollBarStyle::install()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The null test must come first, as app->thread() needs the object.
    if (!app || QThread::currentThread() != app->thread() || qobject_cast<ScrollBarStyle *>(QApplication::style()))
        return;
    // The proxy takes the current style over as its base.
    QApplication::setStyle(new ScrollBarStyle(QApplication::style()));
}

#include "moc_ScrollBarStyle.cpp"
