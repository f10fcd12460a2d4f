#pragma once
// What the Live page's cards share between their two files: the card's rounded shape.
#include "analytics/users/LivePainting.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

inline constexpr int kLiveCardRadius = 12;

// Copies the shape drawn once per size and colours (livepaint::paintCardShape), then leaves the
// painter as the shape's own drawing would.
inline void paintLiveCardShape(QPainter &p, const QRectF &rect, const QColor &fill, const QColor &stroke)
{
    livepaint::paintCardShape(p, rect, kLiveCardRadius, fill, stroke);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(stroke, 1));
    p.setBrush(Qt::NoBrush);
}
