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
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QThread>
#include <QCoreApplication>

namespace symbols {

namespace {

struct Table {
    QList<Entry> entries;
    QHash<QString, int> byName;
};

Style parseStyle(const QString &text, int &shape)
{
    shape = 0;
    if (text.isEmpty())
        return Style::outline;
    if (text == QLatin1String("fill"))
        return Style::fillAll;
    static const QRegularExpression re(QStringLiteral("^(fill|knock)(\\d+)$"));
    const auto m = re.match(text);
    if (m.hasMatch()) {
        shape = m.captured(2).toInt();
        return m.captured(1) == QLatin1String("fill") ? Style::fillOne : Style::knockout;
    }
    return Style::outline;
}

const Table &loadTable()
{
    static const Table table = [] {
        Table t;
        ensureAppAssets();
        QFile file(QStringLiteral(":/symbols/symbols.txt"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return t;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        static const QRegularExpression ws(QStringLiteral("\\s+"));
        for (const QString &raw : lines) {
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            const QStringList f = line.split(ws, Qt::SkipEmptyParts);
            if (f.size() < 2)
                continue;
            Entry e;
            e.name = f[0];
            e.glyph = f[1];
            e.style = parseStyle(f.value(2), e.shape);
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
    if (const auto e = entry(name))
        return QStringLiteral(":/symbols/") + e->glyph + QStringLiteral(".svg");
    const QString direct = QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
    if (!name.contains(QLatin1Char('/')) && QFile::exists(direct))
        return direct;
    return {};
}

} // namespace symbols

namespace {

// The glyph's SVG text split into its root tag and its shapes.
struct GlyphSource {
    QByteArray rootTag;          // "<svg ...>"
    QList<QByteArray> shapes;    // "<path .../>", "<circle .../>", ...
};

GlyphSource splitGlyph(const QByteArray &svg)
{
    GlyphSource g;
    static const QRegularExpression rootRe(QStringLiteral("<svg\\b[^>]*>"));
    static const QRegularExpression shapeRe(
        QStringLiteral("<(path|circle|rect|line|polyline|polygon|ellipse)\\b[^>]*/>"));
    const QString text = QString::fromUtf8(svg);
    const auto root = rootRe.match(text);
    if (root.hasMatch())
        g.rootTag = root.captured(0).toUtf8();
    auto it = shapeRe.globalMatch(text);
    while (it.hasNext())
        g.shapes.append(it.next().captured(0).toUtf8());
    return g;
}

QByteArray withFill(QByteArray shape)
{
    if (shape.contains("fill="))
        return shape;
    const int end = shape.lastIndexOf("/>");
    shape.insert(end, " fill=\"#000000\" ");
    return shape;
}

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
    const GlyphSource g = splitGlyph(svg);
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
        if (e.shape < shapes.size())
            shapes[e.shape] = withFill(shapes[e.shape]);
        return renderDocument(document(g.rootTag, shapes), px);
    }
    case symbols::Style::knockout: {
        if (e.shape >= g.shapes.size())
            return renderDocument(document(g.rootTag, g.shapes), px);
        QList<QByteArray> rest = g.shapes;
        const QByteArray solid = withFill(rest.takeAt(e.shape));
        QImage base = renderDocument(document(g.rootTag, {solid}), px);
        const QImage cut = renderDocument(document(g.rootTag, rest), px);
        QPainter p(&base);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.drawImage(0, 0, cut);
        return base;
    }
    case symbols::Style::outline:
        break;
    }
    return QImage();
}

QMutex cacheLock;
QCache<QString, QImage> &imageCache()
{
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
    sources.insert(path, data);
    return data;
}

QString cacheKey(const QString &name, const QColor &tint, int px)
{
    return name + QLatin1Char('|') + QString::number(tint.rgba(), 16) + QLatin1Char('|') + QString::number(px);
}

} // namespace

QImage symbolImage(const QString &name, const QColor &tint, int pixelSize)
{
    const int px = qMax(1, pixelSize);
    const QString key = cacheKey(name, tint, px);
    QMutexLocker locker(&cacheLock);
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
        image = QImage(px, px, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    } else {
        symbols::Entry e = symbols::entry(name).value_or(symbols::Entry{name, name, symbols::Style::outline, 0});
        image = renderMask(e, svg, px);
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), tint);
    }
    imageCache().insert(key, new QImage(image));
    return image;
}

QPixmap symbolPixmap(const QString &name, const QColor &tint, int size, qreal dpr)
{
    if (dpr <= 0)
        dpr = 1;
    const int px = qMax(1, qCeil(size * dpr));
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
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

namespace {

class SymbolIconEngine : public QIconEngine {
public:
    SymbolIconEngine(QString name, QColor tint, int size) : m_name(std::move(name)), m_tint(tint), m_size(size) {}

    QColor tintFor(QIcon::Mode mode) const
    {
        QColor c = m_tint;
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
    return QIcon(new SymbolIconEngine(name, tint, size));
}
