#pragma once
// A box behind its content, drawn in theme colours read when it is painted: an optional fill and
// an optional 1-point outline in a rounded rectangle. (A box whose colours go into a style sheet
// keeps them through a change of appearance, and setting that style sheet again polishes its
// children anew, which puts back the palettes of their previous polish.)
#include <QColor>
#include <QFrame>

#include <functional>

class ThemedPanel : public QFrame {
    Q_OBJECT
public:
    using ColorFn = std::function<QColor()>;
    // An empty function draws no fill (or no outline).
    ThemedPanel(qreal radius, ColorFn fill, ColorFn outline = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    ColorFn m_fill;
    ColorFn m_outline;
};
