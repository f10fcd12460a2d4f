#include "ui/ThemeStyle.h"

#include "ui/Theme.h"
#include "ui/controls/LinkLabel.h"
#include "ui/lux/LuxFrame.h"

#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// The always-dark screens lie right under the window's root (the splash, the sign-in screens, the
// onboarding wizard over the main view): the search for a shown backdrop goes this deep.
constexpr int kBackdropDepth = 5;

bool holdsShownBackdrop(const QWidget *widget, int depth)
{
    for (const QObject *child : widget->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        if (qobject_cast<const LuxBackdrop *>(w) || (depth > 1 && holdsShownBackdrop(w, depth - 1)))
            return true;
    }
    return false;
}

bool isMenuBarElement(const QWidget *widget)
{
    return qobject_cast<const QMenuBar *>(widget) != nullptr;
}

// Whether the menu bar of `widget` is drawn dark, and whether over an always-dark screen.
std::pair<bool, bool> menuBarLook(const QWidget *widget)
{
    const bool alwaysDark = ThemeStyle::showsAlwaysDarkScreen(widget->window());
    return {alwaysDark || Theme::shared().isDark(), alwaysDark};
}

} // namespace

ThemeStyle::ThemeStyle(QStyle *base) : QProxyStyle(base)
{
}

QColor ThemeStyle::trackColor(bool dark)
{
    return Theme::color(Theme::Role::subtleFill, dark);
}

QColor ThemeStyle::thumbColor(bool dark, bool active)
{
    // The tertiary text grey laid over the track: well apart from it in both appearances.
    const QColor grey = Theme::opacity(Theme::color(Theme::Role::textTertiary, dark), active ? 0.8 : 0.55);
    return Theme::composite(grey, trackColor(dark));
}

QPalette ThemeStyle::menuBarPalette(bool dark, bool alwaysDarkScreen)
{
    QPalette p = Theme::paletteFor(dark || alwaysDarkScreen);
    if (alwaysDarkScreen) {
        // The kit's ground and text, so that the bar reads as part of the screen under it.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Window, Theme::luxBackground());
            p.setColor(group, QPalette::Button, Theme::luxSurface());
            p.setColor(group, QPalette::WindowText, Theme::luxText());
            p.setColor(group, QPalette::ButtonText, Theme::luxText());
            p.setColor(group, QPalette::Text, Theme::luxText());
        }
    }
    return p;
}

bool ThemeStyle::liesOnAlwaysDarkScreen(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        for (const QObject *child : w->children())
            if (qobject_cast<const LuxBackdrop *>(child))
                return true;
        // A sheet or popup over such a screen is a window of its own, in the appearance.
        if (w->isWindow())
            break;
    }
    return false;
}

bool ThemeStyle::showsAlwaysDarkScreen(const QWidget *window)
{
    return window && holdsShownBackdrop(window, kBackdropDepth);
}

void ThemeStyle::refreshMenuBars(QWidget *window)
{
    if (!window)
        return;
    // Later: the screen that changed may be on its way out (deleted with its window).
    QTimer::singleShot(0, window, [guard = QPointer<QWidget>(window)] {
        if (!guard)
            return;
        for (QMenuBar *bar : guard->findChildren<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly))
            bar->update();
    });
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const bool alwaysDark = liesOnAlwaysDarkScreen(widget);
    const bool dark = alwaysDark || Theme::shared().isDark();
    const QRect groove = subControlRect(CC_ScrollBar, bar, SC_ScrollBarGroove, widget);
    const QRect slider = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    painter->save();
    painter->fillRect(bar->rect, trackColor(dark));
    if (bar->minimum != bar->maximum && slider.isValid() && groove.contains(slider.center())) {
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
        const QRectF r = QRectF(slider).adjusted(2.5, 2.5, -2.5, -2.5);
        const qreal radius = std::min(r.width(), r.height()) / 2;
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        painter->fillPath(path, thumbColor(dark, active));
    }
    painter->restore();
    // The step arrows as the platform style draws them, in the appearance's palette (the
    // desktop's may be the other one).
    QStyleOptionSlider arrows(*bar);
    arrows.subControls = bar->subControls & (SC_ScrollBarAddLine | SC_ScrollBarSubLine);
    arrows.palette = Theme::paletteFor(dark);
    if (arrows.subControls)
        QProxyStyle::drawComplexControl(control, &arrows, painter, widget);
}

void ThemeStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if ((element != CE_MenuBarItem && element != CE_MenuBarEmptyArea) || !item || !isMenuBarElement(widget)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const auto [dark, alwaysDark] = menuBarLook(widget);
    QStyleOptionMenuItem drawn(*item);
    drawn.palette = menuBarPalette(dark, alwaysDark);
    if (element == CE_MenuBarEmptyArea) {
        // The platform style may leave the empty part to the widget's own background.
        painter->fillRect(drawn.rect, drawn.palette.window());
    }
    QProxyStyle::drawControl(element, &drawn, painter, widget);
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (element != PE_PanelMenuBar || !option || !isMenuBarElement(widget)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const auto [dark, alwaysDark] = menuBarLook(widget);
    QStyleOption drawn(*option);
    drawn.palette = menuBarPalette(dark, alwaysDark);
    QProxyStyle::drawPrimitive(element, &drawn, painter, widget);
}

int ThemeStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const
{
    if (hint == SH_TextControl_FocusIndicatorTextCharFormat && widget && widget->property(kit::kRingsItsLinks).toBool()) {
        if (auto *format = qstyleoption_cast<QStyleHintReturnVariant *>(returnData))
            format->variant = QTextCharFormat();
        return 1;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ThemeStyle::repaintAfterAppearanceChange()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Even where the desktop's palette for their class keeps the application palette's change
    // from reaching them (and so from repainting them).
    for (QWidget *widget : QApplication::allWidgets())
        if (qobject_cast<QMenuBar *>(widget) || qobject_cast<QScrollBar *>(widget))
            widget->update();
}

void ThemeStyle::install()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread() || qobject_cast<ThemeStyle *>(QApplication::style()))
        return;
    // The proxy takes the current style over as its base.
    QApplication::setStyle(new ThemeStyle(QApplication::style()));
}

#include "moc_ThemeStyle.cpp"
