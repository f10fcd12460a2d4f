// Encoded image bytes: their format told from the first bytes, and decoding that asks only the
// reader of that format.
#include "ui/IconImageCache.h"
#include "ui/ImageBytes.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtTest>

namespace {

QByteArray encodedImage(const char *format)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(20, 120, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 2 x 2 PNG written out byte by byte: encoding one through Qt would itself ask every plugin.
const QByteArray kImageBytesPng = QByteArray(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02"
    "\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\x10\xa9\xb8\xf3\x1f"
    "\x84\x19\x60\x0c\x00\x50\x44\x09\x9d\xbc\x25\x55\xa1\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    74);

const QByteArray kImageBytesSvg = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\"><rect width=\"8\" height=\"8\"/></svg>");

// The image plugins this process has loaded, by file name.
QStringList loadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at >= 0) {
            const QString name = QString::fromLocal8Bit(line.mid(at + 14));
            if (!out.contains(name))
                out.append(name);
        }
    }
    return out;
}

} // namespace

class ImageBytesTest : public QObject {
    Q_OBJECT
private slots:
    // First, while no image has been read or written: decoding a PNG and a vector image loads
    // the vector reader alone (a reader left to find the format loads every plugin installed).
    void decodingAsksOnlyTheReaderOfTheFormat()
    {
        QVERIFY(loadedImagePlugins().isEmpty());
        for (const QByteArray &bytes : {kImageBytesPng, kImageBytesSvg}) {
            const auto image = IconImageCache::decodeIconImage(bytes);
            QVERIFY(image.has_value());
            QCOMPARE(image->format(), QImage::Format_ARGB32_Premultiplied);
        }
        QCOMPARE(IconImageCache::decodeIconImage(kImageBytesPng)->size(), QSize(2, 2));
        const QStringList loaded = loadedImagePlugins();
        QVERIFY2(loaded.size() <= 1, qPrintable(loaded.join(u',')));
        if (!loaded.isEmpty())
            QVERIFY2(loaded.first().contains(QLatin1String("svg")), qPrintable(loaded.first()));
    }

    void formatFromTheFirstBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << kImageBytesPng << QByteArray("png");
        QTest::newRow("png from Qt") << encodedImage("PNG") << QByteArray("png");
        QTest::newRow("jpeg") << encodedImage("JPEG") << QByteArray("jpeg");
        QTest::newRow("bmp") << encodedImage("BMP") << QByteArray("bmp");
        QTest::newRow("gif") << QByteArray("GIF89a\x06\x00\x04\x00", 10) << QByteArray("gif");
        QTest::newRow("webp") << QByteArray("RIFF\x24\x00\x00\x00WEBPVP8 ", 16) << QByteArray("webp");
        QTest::newRow("svg with prolog") << kImageBytesSvg << QByteArray("svg");
        QTest::newRow("svg after mark and space") << QByteArray("\xef\xbb\xbf \n<svg xmlns=\"http://www.w3.org/2000/svg\"/>") << QByteArray("svg");
        QTest::newRow("html page") << QByteArray("<!DOCTYPE html><html><body>Not found</body></html>") << QByteArray();
        QTest::newRow("compressed svg") << QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8) << QByteArray();
        QTest::newRow("riff audio") << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) << QByteArray();
        QTest::newRow("text") << QByteArray("plain text") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void formatFromTheFirstBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QCOMPARE(imageFormatOf(bytes), format);
    }

    // Bytes of another kind still go through the reader's own search; bytes that only look
    // like an image don't decode.
    void otherBytes()
    {
        QVERIFY(IconImageCache::decodeIconImage(encodedImage("PPM")).has_value());
        QVERIFY(!IconImageCache::decodeIconImage(QByteArray("\x89PNG\r\n\x1a\n broken", 15)).has_value());
        QVERIFY(!IconImageCache::decodeIconImage(QByteArray("<html><body>Not found</body></html>")).has_value());
    }
};

QTEST_MAIN(ImageBytesTest)
#include "tst_imagebytes.moc"
