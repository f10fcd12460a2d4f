#pragma once
// The application style: the platform style draws every control (and keeps its sizes), in the
// colours of the appearance in effect, taken at paint time, for the parts of the window that no
// screen of ours paints: the scroll bars and the window's menu bar.
//
// A scroll bar's track is the subtle fill and its thumb a grey that stands out from the track in
// both appearances (darker than the track in the light theme, lighter in the dark one). The menu
// bar takes the theme's palette whatever palette the desktop's platform theme gives menu bars.
// Over the always-dark screens (the launch splash, sign-in and onboarding, which lie on a
// `LuxBackdrop`) both keep the dark look in either appearance: a scroll bar inside one of them,
// and the menu bar of a window that shows one.
#include <QColor>
#include <QPalette>
#include <QProxyStyle>

class QWidget;

class ThemeStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit ThemeStyle(QStyle *base = nullptr);

    // The colours drawn for an appearance.
    static QColor trackColor(bool dark);
    static QColor thumbColor(bool dark, bool active);
    // The palette the menu bar is drawn in: the theme's for an appearance, or the dark kit's over
    // an always-dark screen.
    static QPalette menuBarPalette(bool dark, bool alwaysDarkScreen);

    // Whether a widget lies on an always-dark screen (an ancestor holds a `LuxBackdrop`).
    static bool liesOnAlwaysDarkScreen(const QWidget *widget);
    // Whether a window shows an always-dark screen (a shown `LuxBackdrop` is inside it).
    static bool showsAlwaysDarkScreen(const QWidget *window);
    // Repaints the menu bars of a window, later (what its screen shows has changed).
    static void refreshMenuBars(QWidget *window);
    // Repaints every scroll bar and menu bar (the appearance in effect has changed).
    static void repaintAfterAppearanceChange();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    // A text whose lit link the kit rings (kit::kRingsItsLinks) gets no dotted outline round it.
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    // Wraps the application's style once (idempotent); only in a widgets application.
    static void install();
};
