/*
 * Draws a callback's picture behind a widget and makes blurred shadow and halo pixmaps for such
 * callbacks. draw() runs the callback with the source rectangle, then paints the source on top,
 * while boundingRectFor() widens the area so the picture may pass the edge. The static painters
 * render a black shape, blur its alpha and keep that image in one shared cache keyed by geometry.
 * Colour comes afterwards from tint(), so shadows that differ only in colour share an entry.
 */
#include "ui/controls/UnderlayEffect.h"

#include "ui/controls/KitPaint.h"

#include <QCache>
#include <QImage>
#include <QPainter>

#include <cmath>

UnderlayEffect::UnderlayEffect(QMarginsF overflow, Painter paint, QObject *parent)
    : QGraphicsEffect(parent), m_overflow(overflow), m_paint(std::move(paint))
{
}

void UnderlayEffect::setOverflow(QMarginsF overflow)
{
    m_overflow = overflow;
    // Qt has to be told when boundingRectFor() would answer differently; otherwise it keeps the
    // old area and a larger underlay could be cut off.
    updateBoundingRect();
}

QRectF UnderlayEffect::boundingRectFor(const QRectF &rect) const
{
    // A 100 × 36 source with an overflow of 18 on each side gives 136 × 72.
    return rect.marginsAdded(m_overflow);
}

void UnderlayEffect::paintUnder(QPainter &painter, const QRectF &widgetRect) const
{
    // Calling an empty std::function throws, so without a callback there is simply no underlay.
    if (!m_paint)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    m_paint(painter, widgetRect);
    painter.restore();
}

void UnderlayEffect::setOpacity(qreal opacity)
{
    m_opacity = std::clamp<qreal>(opacity, 0, 1);
    update();
}

void UnderlayEffect::draw(QPainter *painter)
{
    if (m_opacity <= 0)
        return;
    // While fading, the source is taken as a pixmap so that it can be drawn at the same reduced
    // opacity as the underlay. `offset` receives the pixmap's place in logical coordinates.
    if (m_opacity < 1) {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->save();
        // Multiplied, so an opacity already set on the painter still counts: 0.5 there and 0.4
        // here give 0.2.
        painter->setOpacity(painter->opacity() * m_opacity);
        paintUnder(*painter, sourceBoundingRect(Qt::LogicalCoordinates));
        painter->drawPixmap(offset, pixmap);
        painter->restore();
        return;
    }
    if (m_paint) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        m_paint(*painter, sourceBoundingRect(Qt::LogicalCoordinates));
        painter->restore();
    }
    drawSource(painter);
}

namespace {

// A separable box blur run three times approximates a Gaussian; `radius` is the blur radius in pixels.
void blurAlpha(QImage &image, qreal radius)
{
    // A Gaussian with sigma = radius / 2 is close to the soft shadows the kit asks for.
    const qreal sigma = std::max<qreal>(0.5, radius / 2.0);
    // Box sizes for three passes (Kovesi).
    const int passes = 3;
    // Picks the odd widths around the ideal one, since an odd box has a centre pixel. For radius
    // 10, sigma is 5, wIdeal is about 10.05, wl drops from 10 to 9 and wu is 11; mIdeal is -60 /
    // -40 = 1.5, so m is 2: two passes of width 9 and one of 11. A radius of 1 or less gives three
    // boxes of width 1, which blur nothing.
    const qreal wIdeal = std::sqrt(12 * sigma * sigma / passes + 1);
    int wl = int(std::floor(wIdeal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const qreal mIdeal = (12 * sigma * sigma - passes * wl * wl - 4 * passes * wl - 3 * passes) / (-4 * wl - 4);
    const int m = int(std::lround(mIdeal));
    const int w = image.width();
    const int h = image.height();
    std::vector<float> a(size_t(w) * h), b(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            a[size_t(y) * w + x] = qAlpha(line[x]);
    }
    // Keeps a running sum, so the cost per pixel does not grow with `r`: each step adds the pixel
    // entering the window and drops the one leaving it. Pixels outside the image count as 0 while
    // the divisor stays 2r + 1, so alpha fades at the borders. `src` and `dst` must differ,
    // because the sum still reads unblurred values behind the current pixel.
    auto boxH = [&](std::vector<float> &src, std::vector<float> &dst, int r) {
        const float norm = 1.0f / float(2 * r + 1);
        for (int y = 0; y < h; ++y) {
            const float *s = &src[size_t(y) * w];
            float *d = &dst[size_t(y) * w];
            float acc = 0;
            for (int x = -r; x <= r; ++x)
                acc += (x >= 0 && x < w) ? s[x] : 0.0f;
            for (int x = 0; x < w; ++x) {
                d[x] = acc * norm;
                const int add = x + r + 1, sub = x - r;
                acc += (add < w ? s[add] : 0.0f) - (sub >= 0 ? s[sub] : 0.0f);
            }
        }
    };
    auto boxV = [&](std::vector<float> &src, std::vector<float> &dst, int r) {
        const float norm = 1.0f / float(2 * r + 1);
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int y = -r; y <= r; ++y)
                acc += (y >= 0 && y < h) ? src[size_t(y) * w + x] : 0.0f;
            for (int y = 0; y < h; ++y) {
                dst[size_t(y) * w + x] = acc * norm;
                const int add = y + r + 1, sub = y - r;
                acc += (add < h ? src[size_t(add) * w + x] : 0.0f) - (sub >= 0 ? src[size_t(sub) * w + x] : 0.0f);
            }
        }
    };
    // Each pass goes from `a` to `b` and back, so the result always ends in `a`.
    for (int i = 0; i < passes; ++i) {
        const int r = ((i < m ? wl : wu) - 1) / 2;
        boxH(a, b, r);
        boxV(b, a, r);
    }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int alpha = std::clamp(int(std::lround(a[size_t(y) * w + x])), 0, 255);
            line[x] = qRgba(0, 0, 0, alpha);
        }
    }
}

QImage blurredShape(QSizeF size, qreal dpr, qreal blurRadius, const std::function<void(QPainter &, QPointF)> &shape,
                    qreal &margin)
{
    // The margin gives the blur room to fade out. Blur radius 10 gives 17, while the three boxes
    // at scale 1 reach 4 + 4 + 5 = 13 pixels.
    margin = std::ceil(blurRadius * 1.5) + 2;
    const QSize px((size.width() + 2 * margin) * dpr, (size.height() + 2 * margin) * dpr);
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The scope ends the painter before the blur reads and rewrites the pixels.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        shape(p, QPointF(margin, margin));
    }
    blurAlpha(image, blurRadius * dpr);
    // Set only now: on an image that already had the ratio, the painter would scale by it as well
    // as by p.scale().
    image.setDevicePixelRatio(dpr);
    return image;
}

QPixmap tint(const QImage &alphaImage, const QColor &color)
{
    // The copy shares its pixels until the painter opens on it and detaches it, so the cached
    // image stays black. SourceIn then keeps the alpha and replaces the colour.
    QImage tinted = alphaImage;
    QPainter p(&tinted);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), color);
    p.end();
    return QPixmap::fromImage(tinted);
}

QCache<QString, QImage> &shadowCache()
{
    // Entries are inserted at the default cost of 1, so up to 48 images are kept. The cache owns
    // them and may delete one on a later insert, so a pointer from it must not be held.
    static QCache<QString, QImage> cache(48);
    return cache;
}

} // namespace

QPixmap UnderlayEffect::roundedShadow(QSizeF size, qreal radius, const QColor &color, qreal blurRadius, qreal dpr)
{
    const QString key = QStringLiteral("rr:%1:%2:%3:%4:%5")
                            .arg(size.width()).arg(size.height()).arg(radius).arg(blurRadius).arg(dpr);
    QImage *alpha = shadowCache().object(key);
    if (!alpha) {
        qreal margin = 0;
        QImage img = blurredShape(size, dpr, blurRadius, [&](QPainter &p, QPointF origin) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawPath(kit::roundedRect(QRectF(origin, size), radius));
        }, margin);
        alpha = new QImage(std::move(img));
        shadowCache().insert(key, alpha);
    }
    return tint(*alpha, color);
}

void UnderlayEffect::paintRoundedShadow(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color,
                                        qreal blurRadius, QPointF offset)
{
    if (color.alpha() == 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = roundedShadow(rect.size(), radius, color, blurRadius, dpr);
    const QSizeF logical = pm.deviceIndependentSize();
    // Read back from the pixmap: a 100 wide rectangle with a 134 wide pixmap gives 17, which
    // shifts the shape inside back onto `rect`.
    const qreal margin = (logical.width() - rect.width()) / 2;
    painter.drawPixmap(QRectF(rect.topLeft() + offset - QPointF(margin, margin), logical), pm, QRectF(pm.rect()));
}

void UnderlayEffect::paintHalo(QPainter &painter, QPointF centre, qreal diameter, const QColor &color, qreal blurRadius)
{
    if (color.alpha() == 0 || diameter <= 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key = QStringLiteral("halo:%1:%2:%3").arg(diameter).arg(blurRadius).arg(dpr);
    QImage *alpha = shadowCache().object(key);
    qreal margin = std::ceil(blurRadius * 1.5) + 2;
    if (!alpha) {
        QImage img = blurredShape(QSizeF(diameter, diameter), dpr, blurRadius, [&](QPainter &p, QPointF origin) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawEllipse(QRectF(origin, QSizeF(diameter, diameter)));
        }, margin);
        alpha = new QImage(std::move(img));
        shadowCache().insert(key, alpha);
    }
    const QPixmap pm = tint(*alpha, color);
    const QSizeF logical = pm.deviceIndependentSize();
    // The circle sits in the middle of its image, so centring the whole pixmap needs no margin.
    painter.drawPixmap(QRectF(centre - QPointF(logical.width() / 2, logical.height() / 2), logical), pm,
                       QRectF(pm.rect()));
}
