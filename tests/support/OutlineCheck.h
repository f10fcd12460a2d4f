#pragma once
// Whether a rounded hairline drawn around a box shows all the way round in a grab of it: nothing
// the box holds (a table's header, its rows' fills) may be painted over the line.
#include <QImage>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace testsupport {

// The places along the outline of `box` (radius `radius`, a 1-point line inside its edge) where
// `image` shows less than a third of the line's contrast against `fill` (around the line's centre);
// empty when the line is whole.
inline QStringList outlineGaps(const QImage &image, const QRectF &box, qreal radius, const QColor &line, const QColor &fill)
{
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // A see-through line shows as its blend over the fill.
    const qreal a = line.alphaF();
    const QColor drawn = QColor::fromRgbF(line.redF() * a + fill.redF() * (1 - a), line.greenF() * a + fill.greenF() * (1 - a),
                                          line.blueF() * a + fill.blueF() * (1 - a));
    const int full = distance(drawn, fill);
    QPainterPath path;
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    QStringList gaps;
    const qreal step = 1.0 / std::max(1.0, path.length());
    for (qreal t = 0; t < 1; t += step) {
        const QPointF centre = path.pointAtPercent(t);
        const QPoint at(int(std::floor(centre.x())), int(std::floor(centre.y())));
        // The antialiased line may fall mostly into a neighbour of the pixel under its centre.
        int shown = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint pixel(std::clamp(at.x() + dx, 0, image.width() - 1), std::clamp(at.y() + dy, 0, image.height() - 1));
                shown = std::max(shown, distance(image.pixelColor(pixel), fill));
            }
        if (3 * shown < full)
            gaps << QStringLiteral("(%1, %2)").arg(at.x()).arg(at.y());
    }
    gaps.removeDuplicates();
    return gaps;
}

} // namespace testsupport
