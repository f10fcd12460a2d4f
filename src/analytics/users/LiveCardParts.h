#pragma once
// What the Live page's cards share between their two files: the card's rounded shape.
#include <QColor>
#include <QPainter>
#include <QRectF>

inline constexpr int kLiveCardRadius = 12;

inline void paintLiveCardShape(QPainter &p, const QRectF &rect, const QColor &fill, const QColor &stroke)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, kLiveCardRadius, kLiveCardRadius);
    p.setPen(QPen(stroke, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), kLiveCardRadius - 0.5, kLiveCardRadius - 0.5);
}
