#pragma once
// The application style with the theme's scroll bars: the platform style draws everything else
// (and keeps its sizes), while a scroll bar's track is the subtle fill and its thumb a grey that
// stands out from the track in both appearances (darker than the track in the light theme,
// lighter in the dark one).
#include <QColor>
#include <QProxyStyle>

class ScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit ScrollBarStyle(QStyle *base = nullptr);

    // The colours drawn for an appearance.
    static QColor trackColor(bool dark);
    static QColor thumbColor(bool dark, bool active);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // Wraps the application's style once (idempotent); only in a widgets application.
    static void install();
};
