/*
 * Finds a symbol's SVG glyph by name, renders it as a black mask and recolours the mask with the
 * tint. The name table, read once from the embedded resources, gives the glyph and style; the SVG
 * text is then taken apart and rebuilt for the filled styles. Pixmaps, direct painting and icons
 * all get their pixels from symbolImage, which keeps finished images in a cache. One mutex, held
 * there for the whole lookup and rendering, guards that cache, the loaded SVG texts and the set of
 * names already warned about.
 */
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>
#include <QThread>
#include <QCoreApplication>

#include <algorithm>

namespace symbols {

namespace {

// byName holds positions in entries, so entries must not be reordered or shortened once filled.
struct Table {
    QList<Entry> entries;
    QHash<QString, int> byName;
};

// Reads the optional third word of a table line: "fill" fills all shapes, "fill2" the shape at
// index 2, "knock0" cuts the others out of the shape at index 0. Anything else, a bare "knock"
// included, is outline with shape 0.
Style parseStyle(const QString &text, int &shape)
{
    shape = 0;
    if (text.isEmpty())
        return Style::outline;
    if (text == QLatin1String("fill"))
        return Style::fillAll;
    // "fillN" or "knockN": plain string tests, so reading the table needs no pattern engine at
    // start-up (compiling one maps and touches the whole PCRE library).
    for (const auto &[prefix, style] : {std::pair{QLatin1String("fill"), Style::fillOne}, std::pair{QLatin1String("knock"), Style::knockout}}) {
        if (!text.startsWith(prefix) || text.size() == prefix.size())
            continue;
        const QStringView digits = QStringView(text).mid(prefix.size());
        // toInt alone would accept a sign. Refusing "fill-1" here keeps the index from being
        // negative, which renderMask relies on, as it checks the upper bound only.
        if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
            return Style::outline;
        bool ok = false;
        const int n = digits.toInt(&ok);
        if (!ok)
            return Style::outline;
        shape = n;
        return style;
    }
    return Style::outline;
}

// The line's words, split at any run of white space.
QList<QStringView> symbolsWords(QStringView line)
{
    // The words are views into the caller's text, which must outlive them.
    QList<QStringView> out;
    qsizetype start = -1;
    // Runs one step past the end, where the end counts as a space, so a word that reaches the end
    // of the line is still closed.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool space = i == line.size() || line.at(i).isSpace();
        if (space && start >= 0) {
            out.append(line.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return out;
}

// The static is filled on the first call and initialised once even with several threads. If the
// file cannot be opened, the table stays empty for the life of the process.
const Table &loadTable()
{
    static const Table table = [] {
        Table t;
        // The resources must be registered before a ":/symbols" path can be opened.
        ensureAppAssets();
        QFile file(QStringLiteral(":/symbols/symbols.txt"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return t;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QList<QStringView> f = symbolsWords(line);
            // A name and a glyph are required; words after the third are ignored.
            if (f.size() < 2)
                continue;
            Entry e;
            e.name = f[0].toString();
            e.glyph = f[1].toString();
            e.style = parseStyle(f.size() > 2 ? f[2].toString() : QString(), e.shape);
            // The size before appending is the index the entry is about to get. When a name is
            // repeated, the later line wins the lookup, though both stay in entries.
            t.byName.insert(e.name, int(t.entries.size()));
            t.entries.append(e);
        }
        return t;
    }();
    return table;
}

} // namespace

const QList<Entry> &table()
{
    return loadTable().entries;
}

std::optional<Entry> entry(const QString &name)
{
    const Table &t = loadTable();
    const auto it = t.byName.constFind(name);
    if (it == t.byName.constEnd())
        return std::nullopt;
    return t.entries.at(*it);
}

QString glyphPath(const QString &name)
{
    // The table comes first, so its entry hides a glyph file of the same name. The path of a table
    // entry is not tested for existence; symbolImage handles a file that yields no data.
    if (const auto e = entry(name))
        return QStringLiteral(":/symbols/") + e->glyph + QStringLiteral(".svg");
    const QString direct = QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
    // Refusing a slash keeps a directly given name inside the symbols folder.
    if (!name.contains(QLatin1Char('/')) && QFile::exists(direct))
        return direct;
    return {};
}

} // namespace symbols

namespace {

// A byte that may continue a tag name (what ends one is anything else).
bool symbolsNameByte(char c)
{
    // The high-bit test counts the bytes of a non-ASCII UTF-8 character as part of the name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || (c & 0x80);
}

// The element starting at `from` ("<name ...>") when it is one of `names`: its whole text up to
// and including the first '>', which must close it ("/>") unless `selfClosing` is false.
QByteArray symbolsElementAt(const QByteArray &svg, qsizetype from, std::initializer_list<const char *> names, bool selfClosing)
{
    for (const char *name : names) {
        const qsizetype nameEnd = from + 1 + qsizetype(qstrlen(name));
        // The length test must come first, as it keeps the slice inside the data.
        if (nameEnd > svg.size() || QByteArrayView(svg).sliced(from + 1, nameEnd - from - 1) != QByteArrayView(name))
            continue;
        if (nameEnd < svg.size() && symbolsNameByte(svg.at(nameEnd)))
            continue;  // a longer name ("<svgx", "<pathway")
        const qsizetype close = svg.indexOf('>', nameEnd);
        if (close < 0 || (selfClosing && (close == nameEnd || svg.at(close - 1) != '/')))
            return {};
        return svg.mid(from, close - from + 1);
    }
    return {};
}

} // namespace

// Scans the text twice, first for the root tag and then, from the start again, for shapes. It is a
// plain text search, not an XML parse: wrappers such as "<g>" are passed over and their attributes
// do not reach the shapes.
symbols::GlyphParts symbols::splitGlyph(const QByteArray &svg)
{
    GlyphParts g;
    qsizetype at = svg.indexOf('<');
    while (at >= 0 && g.rootTag.isEmpty()) {
        g.rootTag = symbolsElementAt(svg, at, {"svg"}, false);
        at = svg.indexOf('<', at + 1);
    }
    at = svg.indexOf('<');
    while (at >= 0) {
        const QByteArray shape = symbolsElementAt(svg, at, {"path", "circle", "rect", "line", "polyline", "polygon", "ellipse"}, true);
        if (!shape.isEmpty()) {
            g.shapes.append(shape);
            // Continues behind the shape just taken; otherwise a single step lets the search move
            // on to the next '<'.
            at += shape.size();
        } else {
            ++at;
        }
        at = svg.indexOf('<', at);
    }
    return g;
}

namespace {

// Gives a shape its own black fill, which takes precedence over one inherited from the root tag. A
// shape that already has a fill attribute, even "none", stays unchanged. The shape must end in
// "/>", as those from splitGlyph do.
QByteArray withFill(QByteArray shape)
{
    if (shape.contains("fill="))
        return shape;
    const int end = shape.lastIndexOf("/>");
    shape.insert(end, " fill=\"#000000\" ");
    return shape;
}

// Rebuilds a complete SVG from the original root tag, so the view box and stroke attributes there
// still apply to the chosen shapes.
QByteArray document(const QByteArray &rootTag, const QList<QByteArray> &shapes)
{
    QByteArray doc = rootTag;
    for (const QByteArray &s : shapes)
        doc += "\n" + s;
    doc += "\n</svg>\n";
    doc.replace("currentColor", "#000000");
    return doc;
}

QImage renderDocument(const QByteArray &doc, int px)
{
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; clearing it also makes the result for an invalid
    // document fully transparent.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(doc);
    if (!renderer.isValid())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(0, 0, px, px));
    return image;
}

// The glyph in black on transparent, in the entry's style.
QImage renderMask(const symbols::Entry &e, const QByteArray &svg, int px)
{
    if (e.style == symbols::Style::outline)
        return renderDocument(QByteArray(svg).replace("currentColor", "#000000"), px);
    const symbols::GlyphParts g = symbols::splitGlyph(svg);
    // A glyph that cannot be taken apart is drawn as outline instead of vanishing.
    if (g.rootTag.isEmpty() || g.shapes.isEmpty())
        return renderDocument(QByteArray(svg).replace("currentColor", "#000000"), px);
    switch (e.style) {
    case symbols::Style::fillAll: {
        QList<QByteArray> shapes;
        for (const QByteArray &s : g.shapes)
            shapes.append(withFill(s));
        return renderDocument(document(g.rootTag, shapes), px);
    }
    case symbols::Style::fillOne: {
        QList<QByteArray> shapes = g.shapes;
        // An index beyond the shapes fills nothing, which leaves the outline look.
        if (e.shape < shapes.size())
            shapes[e.shape] = withFill(shapes[e.shape]);
        return renderDocument(document(g.rootTag, shapes), px);
    }
    case symbols::Style::knockout: {
        if (e.shape >= g.shapes.size())
            return renderDocument(document(g.rootTag, g.shapes), px);
        QList<QByteArray> rest = g.shapes;
        // takeAt removes the solid shape from rest, so it is not part of what gets cut out. With a
        // circle and a tick and shape 0, the filled circle is the base and the tick's strokes
        // become the hole.
        const QByteArray solid = withFill(rest.takeAt(e.shape));
        QImage base = renderDocument(document(g.rootTag, {solid}), px);
        const QImage cut = renderDocument(document(g.rootTag, rest), px);
        QPainter p(&base);
        // DestinationOut scales the base's alpha by one minus the cut's alpha: opaque strokes
        // erase fully, and half-covered edge pixels leave half, so the edges stay smooth.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.drawImage(0, 0, cut);
        return base;
    }
    case symbols::Style::outline:
        break;
    }
    return QImage();
}

// The functions below do not lock; their caller must hold this mutex. It is not recursive, so
// nothing called under it may call symbolImage.
QMutex cacheLock;
QCache<QString, QImage> &imageCache()
{
    // Images are inserted at the default cost of 1, so the limit is 4000 images, whatever their
    // pixel size.
    static QCache<QString, QImage> cache(4000);
    return cache;
}

QSet<QString> &warnedNames()
{
    static QSet<QString> names;
    return names;
}

QByteArray glyphSource(const QString &path)
{
    static QHash<QString, QByteArray> sources;  // guarded by cacheLock
    auto it = sources.constFind(path);
    if (it != sources.constEnd())
        return *it;
    QFile f(path);
    QByteArray data;
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    // A file that could not be read is stored as empty data and is not tried again.
    sources.insert(path, data);
    return data;
}

// rgba() includes the alpha, so a disabled icon's paler tint gets its own entry.
QString cacheKey(const QString &name, const QColor &tint, int px)
{
    return name + QLatin1Char('|') + QString::number(tint.rgba(), 16) + QLatin1Char('|') + QString::number(px);
}

} // namespace

QImage symbolImage(const QString &name, const QColor &tint, int pixelSize)
{
    const int px = qMax(1, pixelSize);
    const QString key = cacheKey(name, tint, px);
    // Held until the return, so two threads asking for the same symbol do not render it twice.
    QMutexLocker locker(&cacheLock);
    // The copy shares its pixels by reference count, so it stays valid after the cache drops the
    // entry.
    if (const QImage *hit = imageCache().object(key))
        return *hit;

    QImage image;
    const QString path = symbols::glyphPath(name);
    const QByteArray svg = path.isEmpty() ? QByteArray() : glyphSource(path);
    if (svg.isEmpty()) {
        if (!warnedNames().contains(name)) {
            warnedNames().insert(name);
            qWarning("Symbols: no glyph for the symbol \"%s\"", qPrintable(name));
        }
        // This blank image is cached like any other, so a missing symbol is not searched for on
        // each request.
        image = QImage(px, px, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else {
        // A glyph file named directly has no table entry and is drawn as outline.
        symbols::Entry e = symbols::entry(name).value_or(symbols::Entry{name, name, symbols::Style::outline, 0});
        image = renderMask(e, svg, px);
        QPainter p(&image);
        // SourceIn keeps the tint's colour and multiplies its alpha by the mask's; the mask's
        // black disappears. A tint at 0.4 over a half-covered pixel gives 0.2.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), tint);
    }
    // The cache owns the heap copy and deletes it on eviction.
    imageCache().insert(key, new QImage(image));
    return image;
}

QPixmap symbolPixmap(const QString &name, const QColor &tint, int size, qreal dpr)
{
    if (dpr <= 0)
        dpr = 1;
    // Rounds up so the image is not short of pixels: 15 at ratio 1.5 is 22.5 and becomes 23.
    const int px = qMax(1, qCeil(size * dpr));
    // The ratio belongs in the key: size 16 at ratio 2 and size 32 at ratio 1 are both 32 pixels
    // but carry different ratios. The prefix keeps these keys apart in the application-wide pixmap
    // cache.
    const QString key = QStringLiteral("qm-symbol|") + cacheKey(name, tint, px) + QLatin1Char('|') + QString::number(dpr);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap::fromImage(symbolImage(name, tint, px));
    pixmap.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void paintSymbol(QPainter &painter, const QRectF &rect, const QString &name, const QColor &tint)
{
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int px = qMax(1, qCeil(side * dpr));
    const QImage image = symbolImage(name, tint, px);
    // The target keeps the unrounded side, so the rounded-up image may be shrunk by under a pixel;
    // smooth transformation keeps that clean.
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

namespace {

// Holds a description instead of pixels and renders on request through symbolImage. m_size is just
// the nominal size reported by availableSizes and does not limit rendering.
class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor tint, int size) : m_name(std::move(name)), m_tint(tint), m_size(size) {}

    QColor tintFor(QIcon::Mode mode) const
    {
        QColor c = m_tint;
        // Multiplies the tint's own alpha: 0.5 becomes 0.2.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.4f);
        return c;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        paintSymbol(*painter, rect, m_name, tintFor(mode));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int side = qMax(1, qMin(size.width(), size.height()));
        return QPixmap::fromImage(symbolImage(m_name, tintFor(mode), side));
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap p = pixmap(size, mode, state);
        // The size is used as the pixel count and the scale is merely recorded: 32 at scale 2 is a
        // 32-pixel image shown at 16.
        p.setDevicePixelRatio(scale);
        return p;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return QSize(side, side);
    }

    QIconEngine *clone() const override { return new SymbolIconEngine(m_name, m_tint, m_size); }
    QString key() const override { return QStringLiteral("QuenmoorSymbol"); }
    QString iconName() override { return m_name; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(m_size, m_size)}; }

private:
    QString m_name;
    QColor m_tint;
    int m_size;
};

} // namespace

QIcon symbolIcon(const QString &name, const QColor &tint, int size)
{
    // QIcon takes ownership of the engine.
    return QIcon(new SymbolIconEngine(name, tint, size));
}
