// The live cards' kept shapes: a card's rounded shape drawn from what was kept looks as drawn
// directly, for each size, colour pair and pixel ratio, and a change of colours (the appearance)
// or size is drawn anew rather than taken from what was kept for the old ones.
#include "analytics/users/LivePainting.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

QImage livePaintingDirect(QSize size, qreal dpr, qreal radius, const QColor &fill, const QColor &stroke)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(250, 250, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const QRectF rect(QPointF(0, 0), QSizeF(size));
    p.drawRoundedRect(rect, radius, radius);
    p.setPen(QPen(stroke, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    return image;
}

QImage livePaintingKept(QSize size, qreal dpr, qreal radius, const QColor &fill, const QColor &stroke)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(250, 250, 250));
    QPainter p(&image);
    livepaint::paintCardShape(p, QRectF(QPointF(0, 0), QSizeF(size)), radius, fill, stroke);
    return image;
}

// The largest difference of any channel of any pixel.
int livePaintingDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                              std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
        }
    }
    return worst;
}

} // namespace

class TestLivePainting : public QObject {
    Q_OBJECT
private slots:
    void keptShapeLooksAsDrawn_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("stroke");
        QTest::newRow("light card") << QSize(1140, 96) << 1.0 << QColor(255, 255, 255) << QColor(0, 0, 0, 26);
        QTest::newRow("dark card, same size") << QSize(1140, 96) << 1.0 << QColor(28, 28, 30) << QColor(255, 255, 255, 30);
        QTest::newRow("red box, ratio 2") << QSize(560, 38) << 2.0 << QColor(255, 59, 48, 10) << QColor(255, 59, 48, 77);
        QTest::newRow("resized") << QSize(560, 120) << 2.0 << QColor(255, 59, 48, 10) << QColor(255, 59, 48, 77);
    }
    void keptShapeLooksAsDrawn()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, dpr);
        QFETCH(QColor, fill);
        QFETCH(QColor, stroke);
        const QImage direct = livePaintingDirect(size, dpr, 12, fill, stroke);
        // Drawn twice: once made and kept, once from what was kept.
        QVERIFY(livePaintingDifference(livePaintingKept(size, dpr, 12, fill, stroke), direct) <= 2);
        QVERIFY(livePaintingDifference(livePaintingKept(size, dpr, 12, fill, stroke), direct) <= 2);
    }

    // A shape off the pixel grid or under a scale is drawn directly, as before.
    void shapeOffTheGridIsDrawnDirectly()
    {
        QImage kept(200, 100, QImage::Format_ARGB32_Premultiplied), direct(kept.size(), kept.format());
        kept.fill(Qt::white);
        direct.fill(Qt::white);
        {
            QPainter p(&kept);
            p.scale(1.5, 1.5);
            livepaint::paintCardShape(p, QRectF(2.5, 3, 100, 50), 12, Qt::blue, Qt::red);
        }
        {
            QPainter p(&direct);
            p.scale(1.5, 1.5);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::blue);
            p.drawRoundedRect(QRectF(2.5, 3, 100, 50), 12, 12);
            p.setPen(QPen(Qt::red, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(2.5, 3, 100, 50).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
        }
        QCOMPARE(kept, direct);
    }
};

QTEST_MAIN(TestLivePainting)
#include "tst_live_painting.moc"
