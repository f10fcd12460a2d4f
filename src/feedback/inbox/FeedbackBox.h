#pragma once
// A rounded box of the feedback screens: an optional fill and an optional 1-point edge inside
// its bounds, both theme colours read at paint time.
#include <QColor>
#include <QWidget>

#include <functional>

class FeedbackBox : public QWidget {
    Q_OBJECT
public:
    using ColorFn = std::function<QColor()>;
    FeedbackBox(ColorFn fill, ColorFn edge, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorFn m_fill;
    ColorFn m_edge;
    qreal m_radius;
};
