#pragma once
// Paints a glow or shadow under a widget, outside its own rectangle, without taking layout space:
// the way soft shadows and halos of the kit extend past a control's edge. The underlay is drawn
// by a callback, then the widget itself on top.
#include <QGraphicsEffect>
#include <QMarginsF>
#include <QPixmap>

#include <functional>

class UnderlayEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    // `paint` draws the underlay for the widget's rectangle (logical coordinates of the widget).
    using Painter = std::function<void(QPainter &painter, const QRectF &widgetRect)>;

    UnderlayEffect(QMarginsF overflow, Painter paint, QObject *parent = nullptr);

    void setOverflow(QMarginsF overflow);
    // Draws only the underlay for a widget rectangle (used by wrappers that draw the widget themselves).
    void paintUnder(QPainter &painter, const QRectF &widgetRect) const;
    // Group opacity of the widget and its underlay (for fades); 1 draws the widget directly.
    void setOpacity(qreal opacity);
    qreal opacity() const { return m_opacity; }
    QRectF boundingRectFor(const QRectF &rect) const override;

    // A soft shadow of a rounded rectangle: `color` blurred by `blurRadius`, moved by `offset`.
    // Cached by size; suitable for the callback.
    static QPixmap roundedShadow(QSizeF size, qreal radius, const QColor &color, qreal blurRadius, qreal dpr);
    // Draws such a shadow under `rect`.
    static void paintRoundedShadow(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color,
                                   qreal blurRadius, QPointF offset);
    // A blurred filled circle (a halo) centred at `centre`.
    static void paintHalo(QPainter &painter, QPointF centre, qreal diameter, const QColor &color, qreal blurRadius);

protected:
    void draw(QPainter *painter) override;

private:
    QMarginsF m_overflow;
    Painter m_paint;
    qreal m_opacity = 1.0;
};
