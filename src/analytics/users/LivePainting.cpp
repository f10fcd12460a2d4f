#include "analytics/users/LivePainting.h"

#include "ui/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPixmap>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace livepaint {

namespace {

// The cards' shapes by size, colours and pixel ratio.
QHash<QString, QPixmap> &livePixmapCache()
{
    // Pixmaps must go before the application does: emptied when it quits, never destroyed at exit.
    static QHash<QString, QPixmap> *cache = [] {
        auto *made = new QHash<QString, QPixmap>;
        qAddPostRoutine([] { livePixmapCache().clear(); });
        return made;
    }();
    return *cache;
}

// What a chip or badge is drawn from: the widget's look, the appearance and the pixel ratio.
// Kept as fields rather than one text: a journeys row draws a few dozen chips on every tick,
// and spelling out each one's key cost more than copying its picture.
struct LivePictureLook {
    enum class Kind { chip, badge };
    Kind kind = Kind::chip;
    QString text{};
    int tone = 0;
    int count = 0;
    bool debug = false;
    bool highlighted = false;
    bool dark = false;
    qreal dpr = 1;
    friend bool operator==(const LivePictureLook &, const LivePictureLook &) = default;
};

size_t qHash(const LivePictureLook &look, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(look.kind), look.text, look.tone, look.count, look.debug, look.highlighted, look.dark, look.dpr);
}

QHash<LivePictureLook, QPixmap> &livePictureCache()
{
    // As the shapes: emptied when the application quits, never destroyed at exit.
    static QHash<LivePictureLook, QPixmap> *cache = [] {
        auto *made = new QHash<LivePictureLook, QPixmap>;
        qAddPostRoutine([] { livePictureCache().clear(); });
        return made;
    }();
    return *cache;
}

QPixmap renderOnce(LivePictureLook look, const std::function<QWidget *()> &make)
{
    look.dark = Theme::shared().isDark();
    auto &cache = livePictureCache();
    if (cache.size() > 4000)
        cache.clear();
    if (const auto it = cache.constFind(look); it != cache.constEnd())
        return *it;
    std::unique_ptr<QWidget> widget(make());
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(widget->sizeHint());
    QPixmap pixmap(widget->size() * look.dpr);
    pixmap.setDevicePixelRatio(look.dpr);
    pixmap.fill(Qt::transparent);
    widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    cache.insert(look, pixmap);
    return pixmap;
}

} // namespace

QSize chipSize(const QString &text, int count)
{
    static QHash<std::pair<QString, int>, QSize> sizes;
    const std::pair<QString, int> key(text, count);
    if (const auto it = sizes.constFind(key); it != sizes.constEnd())
        return *it;
    const QSize s = AnalyticsEventChip(text, AnalyticsEventChips::Tone::other, count).sizeHint();
    sizes.insert(key, s);
    return s;
}

void paintChip(QPainter &p, const QPoint &topLeft, const QString &text, AnalyticsEventChips::Tone tone, int count, bool debug, bool highlighted)
{
    const LivePictureLook look{.kind = LivePictureLook::Kind::chip,
                               .text = text,
                               .tone = int(tone),
                               .count = count,
                               .debug = debug,
                               .highlighted = highlighted,
                               .dark = false,
                               .dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0};
    p.drawPixmap(topLeft, renderOnce(look, [&] { return new AnalyticsEventChip(text, tone, count, debug, highlighted); }));
}

QSize badgeSize(const QString &text)
{
    static QHash<QString, QSize> sizes;
    if (const auto it = sizes.constFind(text); it != sizes.constEnd())
        return *it;
    const QSize s = AnalyticsBadge(text, AnalyticsBadge::Style::strong).sizeHint();
    sizes.insert(text, s);
    return s;
}

namespace {

void drawLiveCardShape(QPainter &p, const QRectF &rect, qreal radius, const QColor &fill, const QColor &stroke)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, radius, radius);
    p.setPen(QPen(stroke, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace

void paintCardShape(QPainter &p, const QRectF &rect, qreal radius, const QColor &fill, const QColor &stroke)
{
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QTransform &t = p.worldTransform();
    // Only a whole-pixel shape under a plain translation is kept; anything else is drawn as is.
    if (t.type() > QTransform::TxTranslate || rect.width() < 1 || rect.height() < 1 || rect.x() != std::floor(rect.x())
        || rect.y() != std::floor(rect.y()) || rect.width() != std::floor(rect.width()) || rect.height() != std::floor(rect.height())) {
        p.save();
        drawLiveCardShape(p, rect, radius, fill, stroke);
        p.restore();
        return;
    }
    const QString key = QStringLiteral("card|%1x%2|%3|%4|%5|%6")
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(radius)
                            .arg(fill.rgba64(), 0, 16)
                            .arg(stroke.rgba64(), 0, 16)
                            .arg(dpr);
    auto &cache = livePixmapCache();
    if (cache.size() > 4000)
        cache.clear();
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        QPixmap pixmap((rect.size() * dpr).toSize());
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter into(&pixmap);
        drawLiveCardShape(into, QRectF(QPointF(0, 0), rect.size()), radius, fill, stroke);
        into.end();
        it = cache.insert(key, pixmap);
    }
    p.drawPixmap(rect.topLeft(), *it);
}

namespace {

// A shape taller than this many device rows is filled in bands of it: the raster engine hands a
// fill of more than about 96 spans (some 32 rows of an antialiased shape) to its thread pool, and
// for a shape this small the hand-off costs many times the fill. Each band's edges fall on pixel
// rows, so the bands together cover every pixel exactly as the whole shape does.
constexpr int kBarStripBandRows = 24;

// `rect` in points, on a painter whose only transform is the scale of `dpr`.
void fillBarStripShape(QPainter &p, const QRectF &rect, qreal radius, qreal dpr)
{
    const int top = int(std::floor(rect.top() * dpr));
    const int bottom = int(std::ceil(rect.bottom() * dpr));
    if (bottom - top <= kBarStripBandRows) {
        p.drawRoundedRect(rect, radius, radius);
        return;
    }
    const int left = int(std::floor(rect.left() * dpr)) - 1;
    const int right = int(std::ceil(rect.right() * dpr)) + 1;
    for (int y = top; y < bottom; y += kBarStripBandRows) {
        const int rows = std::min(kBarStripBandRows, bottom - y);
        p.setClipRect(QRectF(left / dpr, y / dpr, (right - left) / dpr, rows / dpr));
        p.drawRoundedRect(rect, radius, radius);
    }
    p.setClipping(false);
}

QRectF barStripRect(const BarStrip::Look &look, qsizetype i)
{
    const qreal height = look.bars[i].height;
    return QRectF(look.baseline.x() + qreal(i) * (look.barWidth + look.gap), look.baseline.y() - height, look.barWidth, height);
}

} // namespace

void BarStrip::paint(QPainter &p, const Look &look, qreal opacity)
{
    if (look.bars.isEmpty())
        return;
    const QTransform &t = p.worldTransform();
    if (!p.device() || t.type() > QTransform::TxTranslate) {
        p.save();
        p.setOpacity(p.opacity() * opacity);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (qsizetype i = 0; i < look.bars.size(); ++i) {
            if (look.bars[i].colour.alpha() == 0 || look.bars[i].height <= 0)
                continue;
            p.setBrush(look.bars[i].colour);
            p.drawRoundedRect(barStripRect(look, i), look.radius, look.radius);
        }
        p.restore();
        return;
    }
    const qreal dpr = p.device()->devicePixelRatioF();
    qreal tallest = 0;
    for (const Bar &bar : look.bars)
        tallest = std::max(tallest, bar.height);
    // The picture's corner lies on the device's pixel grid; the bars keep their place off it
    // inside the picture, so that their edges are shaded as a fill in place would shade them.
    const QPointF device((look.baseline.x() + t.dx()) * dpr, (look.baseline.y() - tallest + t.dy()) * dpr);
    const QPointF corner(std::floor(device.x()), std::floor(device.y()));
    const QPointF offset = device - corner;
    // The picture holds the bars' shapes and colours; where they stand on the grid is the offset.
    Look shape = look;
    shape.baseline = QPointF();
    if (m_image.isNull() || m_dpr != dpr || m_offset != offset || !(m_look == shape)) {
        const qsizetype n = look.bars.size();
        const qreal span = qreal(n) * look.barWidth + qreal(n - 1) * look.gap;
        QImage image(int(std::ceil(offset.x() + span * dpr)) + 1, int(std::ceil(offset.y() + tallest * dpr)) + 1, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            // Drawn under the same scale as a fill in place, so that the curves are flattened alike.
            QPainter into(&image);
            into.setRenderHint(QPainter::Antialiasing);
            into.setPen(Qt::NoPen);
            const QPointF origin = offset / dpr;
            for (qsizetype i = 0; i < n; ++i) {
                if (look.bars[i].colour.alpha() == 0 || look.bars[i].height <= 0)
                    continue;
                const QRectF r = barStripRect(look, i);
                into.setBrush(look.bars[i].colour);
                fillBarStripShape(into, QRectF(origin.x() + r.x() - look.baseline.x(), origin.y() + tallest - r.height(), r.width(), r.height()),
                                  look.radius, dpr);
            }
        }
        m_image = std::move(image);
        m_look = std::move(shape);
        m_dpr = dpr;
        m_offset = offset;
        ++m_renders;
    }
    const qreal before = p.opacity();
    p.setOpacity(before * opacity);
    p.drawImage(QPointF(corner.x() / dpr - t.dx(), corner.y() / dpr - t.dy()), m_image);
    p.setOpacity(before);
}

void paintBadge(QPainter &p, const QPoint &topLeft, const QString &text)
{
    const LivePictureLook look{.kind = LivePictureLook::Kind::badge,
                               .text = text,
                               .tone = 0,
                               .count = 0,
                               .debug = false,
                               .highlighted = false,
                               .dark = false,
                               .dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0};
    p.drawPixmap(topLeft, renderOnce(look, [&] { return new AnalyticsBadge(text, AnalyticsBadge::Style::strong); }));
}

namespace {

// A text shaped once and kept with its glyphs. QTextLayout::draw hands each item to the painter
// as QPainter::drawText does, with the same positions, so the pixels are the same for any face
// and any pixel ratio; a QStaticText or a glyph run places the glyphs by its own rounding, which
// differs at fractional ratios and positions for most faces.
struct KeptText {
    std::shared_ptr<QTextLayout> layout{};
    bool direct = false;  // drawn by QPainter::drawText itself
};

// A kept layout sets a text as drawText does when the text is one left-to-right line.
bool keptTextNeedsDirectDrawing(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
        switch (c.direction()) {
        case QChar::DirL:
        case QChar::DirEN:
        case QChar::DirES:
        case QChar::DirET:
        case QChar::DirCS:
        case QChar::DirWS:
        case QChar::DirON:
        case QChar::DirNSM:
        case QChar::DirBN: break;
        default: return true;
        }
    }
    return false;
}

// Kept layouts and cuts, bounded; like the pictures, emptied when the application quits, never
// destroyed at exit (their fonts must go before the application does).
template <typename Key, typename Value>
QHash<Key, Value> &keptTextCache()
{
    static QHash<Key, Value> *cache = [] {
        auto *made = new QHash<Key, Value>;
        qAddPostRoutine([] { keptTextCache<Key, Value>().clear(); });
        return made;
    }();
    if (cache->size() > 4000)
        cache->clear();
    return *cache;
}

struct ElidedTextKey {
    QFont font;
    QString text;
    int width = 0;
    friend bool operator==(const ElidedTextKey &, const ElidedTextKey &) = default;
};

size_t qHash(const ElidedTextKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.font, key.text, key.width);
}

} // namespace

void drawText(QPainter &p, const QPointF &baseline, const QString &text)
{
    if (text.isEmpty())
        return;
    auto &cache = keptTextCache<std::pair<QFont, QString>, KeptText>();
    const std::pair<QFont, QString> key(p.font(), text);
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        KeptText kept;
        kept.direct = keptTextNeedsDirectDrawing(text);
        if (!kept.direct) {
            kept.layout = std::make_shared<QTextLayout>(text, key.first);
            kept.layout->setCacheEnabled(true);  // keeps the shaped glyphs after the layout
            kept.layout->beginLayout();
            kept.layout->createLine();
            kept.layout->endLayout();  // sets the one line as drawText does, without a width
            // The line's baseline at the layout's origin: drawn at `baseline`, it lies where
            // drawText puts it, without a round trip through the ascent.
            QTextLine line = kept.layout->lineAt(0);
            line.setPosition(QPointF(0, -line.ascent()));
        }
        it = cache.insert(key, kept);
    }
    if (it->direct)
        p.drawText(baseline, text);
    else
        it->layout->draw(&p, baseline);
}

QString elidedText(const QFont &font, const QString &text, int width)
{
    auto &cache = keptTextCache<ElidedTextKey, QString>();
    ElidedTextKey key{.font = font, .text = text, .width = width};
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const QString cut = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    cache.insert(std::move(key), cut);
    return cut;
}

QDateTime nowFor(const QWidget *widget)
{
    if (const auto fixed = analyticsFixedNow(widget))
        return *fixed;
    return AnalyticsClock::shared().now();
}

} // namespace livepaint

LiveTickRepaint::LiveTickRepaint(QWidget *target, std::function<void()> onTick)
    : QObject(target), m_target(target), m_onTick(std::move(onTick)), m_listener([this](const QDateTime &) {
          if (!m_target)
              return;
          if (m_onTick)
              m_onTick();
          else
              m_target->update();
      })
{
    target->installEventFilter(this);
    m_listener.setActive(target->isVisible() && !analyticsFixedNow(target));
}

bool LiveTickRepaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        if (event->type() == QEvent::Show)
            m_listener.setActive(!analyticsFixedNow(m_target));
        else if (event->type() == QEvent::Hide)
            m_listener.setActive(false);
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_LivePainting.cpp"
