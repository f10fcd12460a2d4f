#pragma once
// Symbol images by name ("flag.fill", "trash", "chevron.right", ...), drawn from the embedded lucide
// SVG glyphs and tinted in one colour. The name table lives in src/ui/symbols.txt (embedded as
// ":/symbols/symbols.txt"): each name maps to a glyph and a style (outline, filled, or filled with
// the inner strokes cut out, for the solid ".fill" symbols).
#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace symbols {

enum class Style { outline, fillAll, fillOne, knockout };

struct Entry {
    QString name;    // the symbol name screens use
    QString glyph;   // lucide glyph name: ":/symbols/<glyph>.svg"
    Style style = Style::outline;
    int shape = 0;   // the shape filled for fillOne / knockout
};

// Every entry of the table, in file order.
const QList<Entry> &table();
// The entry of a symbol name; nothing for a name the table does not hold.
std::optional<Entry> entry(const QString &name);
// ":/symbols/<glyph>.svg" for a symbol name (or a lucide glyph name given directly); empty when unknown.
QString glyphPath(const QString &name);

// A glyph's SVG text taken apart for the filled styles: its root tag ("<svg ...>") and its
// self-closing shapes ("<path .../>", "<circle .../>", ...) in document order.
struct GlyphParts {
    QByteArray rootTag;
    QList<QByteArray> shapes;
};
GlyphParts splitGlyph(const QByteArray &svg);

} // namespace symbols

// The symbol drawn in `tint` into a square of `pixelSize` device pixels (thread-safe, cached).
// An unknown name gives a transparent image.
QImage symbolImage(const QString &name, const QColor &tint, int pixelSize);

// The symbol as a pixmap of `size` × `size` device-independent pixels at device pixel ratio `dpr`
// (main thread; cached).
QPixmap symbolPixmap(const QString &name, const QColor &tint, int size, qreal dpr = 1);

// An icon that renders the symbol sharply at any size and ratio; disabled mode draws it at 40 %.
QIcon symbolIcon(const QString &name, const QColor &tint, int size = 16);

// Draws the symbol centred in `rect` at the size min(width, height), sharp on the painter's device.
void paintSymbol(QPainter &painter, const QRectF &rect, const QString &name, const QColor &tint);
