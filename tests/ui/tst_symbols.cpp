/*
 * Checks the symbol table, the splitting of its SVG glyphs and the pixels drawn from them. An
 * entry ties a symbol name to a glyph, a style and a shape number, and the drawing functions turn
 * that into an image, pixmap, icon or direct painting. The table and the splitter are compared
 * with simple second readings written here with regular expressions, while drawing is judged by
 * alpha, colour and the share of inked pixels. The glyphs and the table come from the :/symbols
 * resources, which have to be linked into the test.
 */
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QPainter>
#include <QSet>
#include <QtTest>

namespace {

// Share of pixels with any ink (alpha above a quarter).
double ink(const QImage &image)
{
    // One known format, so that the alpha is read the same way whatever format the caller's image
    // has.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    // The comparison adds 0 or 1 for each pixel: alpha 64 does not count, 65 does.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 64;
    // The image needs at least one pixel, since the count is divided by its area.
    return double(n) / (img.width() * img.height());
}

} // namespace

class SymbolsTest : public QObject {
    Q_OBJECT
private slots:
    // Every name of the table has its glyph embedded and draws something, in the tint only.
    void everySymbolRenders()
    {
        const auto &table = symbols::table();
        // Keeps the loop below from passing on a table that failed to load and is empty.
        QVERIFY(table.size() > 100);
        QSet<QString> names;
        // Three different channel values, so swapped channels would show as a wrong colour.
        const QColor tint(200, 30, 90);
        for (const auto &e : table) {
            QVERIFY2(!names.contains(e.name), qPrintable(QStringLiteral("duplicate ") + e.name));
            names.insert(e.name);
            const QString path = symbols::glyphPath(e.name);
            QVERIFY2(QFile::exists(path), qPrintable(e.name + QStringLiteral(" -> ") + path));
            const QImage img = symbolImage(e.name, tint, 32).convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(img.size(), QSize(32, 32));
            const double share = ink(img);
            // Of 1,024 pixels, 21 to 972 must have ink. That rejects both a blank glyph and a box
            // filled from edge to edge.
            QVERIFY2(share > 0.02 && share < 0.95, qPrintable(e.name + QStringLiteral(": ") + QString::number(share)));
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    const QRgb p = img.pixel(x, y);
                    // Only opaque pixels are held to the exact tint. At soft edges the colour can
                    // be off by rounding when premultiplied values are converted back.
                    if (qAlpha(p) == 255)
                        QVERIFY2(qRed(p) == 200 && qGreen(p) == 30 && qBlue(p) == 90, qPrintable(e.name));
                }
        }
    }

    // Names the kit itself draws are all in the table.
    void kitNamesPresent()
    {
        // Only the lookup is tested here; everySymbolRenders() draws whatever the table holds, but
        // cannot notice a name that is missing from it.
        for (const char *n : {"flag.fill", "chevron.right", "trash", "laptopcomputer", "arrow.up.right", "xmark.circle.fill",
                              "app.dashed", "star.fill", "arrow.down", "arrow.up", "chevron.up.chevron.down",
                              "slider.horizontal.3", "xmark", "checkmark", "globe", "wifi.slash", "magnifyingglass"})
            QVERIFY2(symbols::entry(QString::fromLatin1(n)).has_value(), n);
    }

    // The table is read as written: name, glyph and style of every line, split at any white
    // space, "fillN"/"knockN" with their shape number, anything else an outline.
    void tableAsWritten()
    {
        QFile file(QStringLiteral(":/symbols/symbols.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        static const QRegularExpression ws(QStringLiteral("\\s+"));
        static const QRegularExpression styled(QStringLiteral("^(fill|knock)(\\d+)$"));
        QList<symbols::Entry> expected;
        for (const QString &raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            const QStringList f = line.split(ws, Qt::SkipEmptyParts);
            // Also drops blank lines, which split into no words. From here on f[0] and f[1] exist.
            if (line.startsWith(QLatin1Char('#')) || f.size() < 2)
                continue;
            symbols::Entry e{f[0], f[1]};
            // value() gives an empty string past the end of the list, so a line of two words keeps
            // the entry's default style.
            const QString style = f.value(2);
            // Bare "fill" is handled first because the pattern demands a number. "knock2" goes to
            // the other branch and gives the knockout style with shape 2.
            if (style == QLatin1String("fill")) {
                e.style = symbols::Style::fillAll;
            } else if (const auto m = styled.match(style); m.hasMatch()) {
                e.style = m.captured(1) == QLatin1String("fill") ? symbols::Style::fillOne : symbols::Style::knockout;
                e.shape = m.captured(2).toInt();
            }
            expected.append(e);
        }
        const QList<symbols::Entry> &table = symbols::table();
        // Sizes first, so that at(i) is in range for both lists below. Entries are then compared
        // by position, which makes the order of the file part of the check.
        QCOMPARE(table.size(), expected.size());
        int styledCount = 0;
        for (qsizetype i = 0; i < table.size(); ++i) {
            QCOMPARE(table.at(i).name, expected.at(i).name);
            QCOMPARE(table.at(i).glyph, expected.at(i).glyph);
            QCOMPARE(int(table.at(i).style), int(expected.at(i).style));
            QCOMPARE(table.at(i).shape, expected.at(i).shape);
            styledCount += table.at(i).style != symbols::Style::outline;
        }
        // Comparing the lists would also pass if both readings took every line for an outline;
        // this demands that some styles were really recognised.
        QVERIFY(styledCount >= 10);
    }

    // A glyph is taken apart into its root tag and its self-closing shapes, as a pattern search
    // for "<svg ...>" and "<shape .../>" finds them: every embedded glyph, and odd texts.
    void glyphParts_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QDir dir(QStringLiteral(":/symbols"));
        // One row for each embedded .svg, so a new glyph is covered without a change here.
        for (const QString &name : dir.entryList(QDir::Files))
            if (name.endsWith(QLatin1String(".svg"))) {
                QFile f(dir.filePath(name));
                QVERIFY(f.open(QIODevice::ReadOnly));
                QTest::newRow(qPrintable(name)) << f.readAll();
            }
        // "svgx" and "pathway" only begin like known tags and are skipped. The root is the svg tag
        // with the line break inside. The shapes are the polyline and the rect; the line has a
        // separate closing tag and so is not self-closing.
        QTest::newRow("longer names") << QByteArray("<svgx a><svg\nwidth=\"2\"><pathway d=\"1\"/><polyline points=\"1\"/><rect/><line x=\"1\"></line></svg>");
        // The path is cut off before its "/>", so only the circle is a shape.
        QTest::newRow("unclosed") << QByteArray("<svg><circle r=\"1\"/><path d=\"1\"");
        // The root tag comes out empty, yet shapes are still collected: the ellipse counts, the
        // polygon does not, because a space parts its slash from the bracket.
        QTest::newRow("no root") << QByteArray("<g><ellipse rx=\"1\" /><polygon points=\"1\"/ ></g>");
        // Quotes are not respected: the shape begins at the path tag and ends at the first "/>",
        // inside the attribute, giving <path d="<rect/> as the only shape.
        QTest::newRow("shape inside a shape") << QByteArray("<svg><path d=\"<rect/>\"/></svg>");
        QTest::newRow("empty") << QByteArray();
    }
    void glyphParts()
    {
        QFETCH(QByteArray, svg);
        static const QRegularExpression rootRe(QStringLiteral("<svg\\b[^>]*>"));
        static const QRegularExpression shapeRe(QStringLiteral("<(path|circle|rect|line|polyline|polygon|ellipse)\\b[^>]*/>"));
        const QString text = QString::fromUtf8(svg);
        const auto root = rootRe.match(text);
        QList<QByteArray> shapes;
        // Matches come from left to right without overlapping, so shapes are expected in document
        // order, the order they are drawn in.
        auto it = shapeRe.globalMatch(text);
        while (it.hasNext())
            shapes.append(it.next().captured(0).toUtf8());
        const symbols::GlyphParts parts = symbols::splitGlyph(svg);
        QCOMPARE(parts.rootTag, root.hasMatch() ? root.captured(0).toUtf8() : QByteArray());
        QCOMPARE(parts.shapes, shapes);
    }

    // Solid symbols fill their outer shape and cut the inner strokes out of it.
    void filledStyles()
    {
        const QColor black(Qt::black);
        const double outline = ink(symbolImage(QStringLiteral("checkmark.circle"), black, 48));
        const double solid = ink(symbolImage(QStringLiteral("checkmark.circle.fill"), black, 48));
        QVERIFY(solid > outline * 2);
        // The check is cut out: the pixel on the check's stroke near the centre is clear.
        const QImage knocked = symbolImage(QStringLiteral("checkmark.circle.fill"), black, 48).convertToFormat(QImage::Format_ARGB32);
        // lucide's check passes through (11, 14.5) in the 24-unit box.
        QVERIFY(qAlpha(knocked.pixel(22, 29)) < 40);
        // At 48 pixels a glyph unit is 2 pixels wide: (11, 14.5) above is pixel (22, 29), and this
        // pixel is (12, 5) in units. The cut-out may keep a little alpha from smoothing, but the
        // filled part must be fully opaque.
        QCOMPARE(qAlpha(knocked.pixel(24, 10)), 255);  // inside the circle, away from the check
        QVERIFY(ink(symbolImage(QStringLiteral("star.fill"), black, 48)) > ink(symbolImage(QStringLiteral("star"), black, 48)) * 1.3);
    }

    void hiDpiAndCache()
    {
        const QPixmap p = symbolPixmap(QStringLiteral("trash"), QColor(Qt::red), 16, 2.0);
        // The size is given in logical pixels: 16 at a ratio of 2 makes 32 real pixels that still
        // occupy 16 in a layout.
        QCOMPARE(p.size(), QSize(32, 32));
        QCOMPARE(p.devicePixelRatio(), 2.0);
        QCOMPARE(p.deviceIndependentSize(), QSizeF(16, 16));
        const QPixmap again = symbolPixmap(QStringLiteral("trash"), QColor(Qt::red), 16, 2.0);
        // Equal cache keys mean the second call returned the same pixmap data instead of drawing
        // it again.
        QCOMPARE(again.cacheKey(), p.cacheKey());
        const QPixmap other = symbolPixmap(QStringLiteral("trash"), QColor(Qt::blue), 16, 2.0);
        // The colour has to be part of what the cache looks up, or a blue symbol would come back
        // red.
        QVERIFY(other.cacheKey() != p.cacheKey());

        const QIcon icon = symbolIcon(QStringLiteral("plus"), QColor(Qt::black), 16);
        const QPixmap ip = icon.pixmap(QSize(16, 16), 2.0);
        QCOMPARE(ip.deviceIndependentSize(), QSizeF(16, 16));
        QVERIFY(ink(ip.toImage()) > 0.02);
        const QImage disabled = icon.pixmap(QSize(16, 16), 1.0, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        // The peak alpha is used instead of ink(), which would miss a symbol faded to 64 or less.
        // Disabled must stay visible but nowhere reach half opacity.
        int maxAlpha = 0;
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x)
                maxAlpha = qMax(maxAlpha, qAlpha(disabled.pixel(x, y)));
        QVERIFY(maxAlpha > 0 && maxAlpha < 128);
    }

    void paintsCentredInRect()
    {
        QImage canvas(40, 20, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so the checks for empty columns need it cleared
        // first.
        canvas.fill(Qt::transparent);
        QPainter p(&canvas);
        // The shorter side decides: in 40 by 20 the symbol is 20 wide and covers x from 10 to 30.
        paintSymbol(p, QRectF(0, 0, 40, 20), QStringLiteral("minus"), QColor(Qt::black));
        // Painting has to be finished before the canvas is read.
        p.end();
        // A 20-pixel square in the middle: nothing drawn in the outer 10 columns.
        for (int y = 0; y < 20; ++y) {
            QCOMPARE(qAlpha(canvas.pixel(2, y)), 0);
            QCOMPARE(qAlpha(canvas.pixel(37, y)), 0);
        }
        // The centre lies on the bar of the minus, which shows that the empty columns above are
        // not due to a blank canvas.
        QVERIFY(qAlpha(canvas.pixel(20, 10)) > 0);
    }

    void unknownNameIsTransparent()
    {
        // Must come before the call that warns. The test also fails if this exact message never
        // appears.
        QTest::ignoreMessage(QtWarningMsg, "Symbols: no glyph for the symbol \"no.such.symbol\"");
        const QImage img = symbolImage(QStringLiteral("no.such.symbol"), QColor(Qt::black), 12);
        // An unknown name still gives an image of the requested size, so a layout around it keeps
        // its dimensions.
        QCOMPARE(img.size(), QSize(12, 12));
        QCOMPARE(ink(img), 0.0);
        QVERIFY(!symbols::entry(QStringLiteral("no.such.symbol")).has_value());
    }
};

// Pixmaps and icons need a GUI application, which this macro creates before the tests run.
QTEST_MAIN(SymbolsTest)
#include "tst_symbols.moc"
