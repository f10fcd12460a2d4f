/*
 * Takes widgets one point thick and at least 16 long for dividers, and compares the middle pixel
 * of each, in a single grab of the root, with the theme's hairline colour. The pixel beside the
 * line serves as its ground, for lines that are blended. Each mismatch is described with its
 * place, size and colours.
 */
#include "support/DrawnDividers.h"

#include "ui/Theme.h"

#include <QImage>
#include <QWidget>

namespace testsupport {

namespace {

// Allows 3 steps a channel for rounding: 200 and 203 match, 200 and 204 do not. Alpha is ignored.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

QColor over(const QColor &top, qreal alpha, const QColor &ground)
{
    return QColor::fromRgbF(float(top.redF() * alpha + ground.redF() * (1 - alpha)), float(top.greenF() * alpha + ground.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + ground.blueF() * (1 - alpha)));
}

} // namespace

QStringList dividersOffTheHairline(QWidget *root)
{
    QStringList off;
    const QImage shown = root->grab().toImage();
    const qreal ratio = shown.devicePixelRatio();
    const QColor hairline = Theme::hairline();
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->window() != root->window() || w->visibleRegion().isEmpty())
            continue;
        const bool across = w->height() == 1 && w->width() >= 16;
        const bool down = w->width() == 1 && w->height() >= 16;
        if (!across && !down)
            continue;
        // The line's middle, and the pixel beside it (above or to its left, else below or right).
        const QPoint middle = w->mapTo(root, QPoint(w->width() / 2, w->height() / 2));
        if (!root->rect().contains(middle))
            continue;
        // A line in the root's first row or column has no pixel before it, so the one after it is
        // taken.
        QPoint beside = across ? middle - QPoint(0, 1) : middle - QPoint(1, 0);
        if (!root->rect().contains(beside))
            beside = across ? middle + QPoint(0, 1) : middle + QPoint(1, 0);
        // Points are scaled to the grab's pixels: at ratio 2, 10,5 is read at 20,10.
        const QColor line = shown.pixelColor(middle * ratio);
        const QColor ground = shown.pixelColor(beside * ratio);
        // Passes the plain hairline or the hairline at 60% over its ground: black over white would
        // give 102.
        if (near(line, hairline) || near(line, over(hairline, 0.6, ground)))
            continue;
        off << QStringLiteral("%1 at %2,%3 (%4x%5): %6 on %7, not %8")
                   .arg(QString::fromLatin1(w->metaObject()->className()))
                   .arg(middle.x())
                   .arg(middle.y())
                   .arg(w->width())
                   .arg(w->height())
                   .arg(line.name(), ground.name(), hairline.name());
    }
    return off;
}

} // namespace testsupport
