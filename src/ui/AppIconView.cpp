/*
 * Shows an app icon as a rounded square and loads it through an image cache. A change of address
 * or cache goes through one restart step, which takes the image from memory or starts a load, then
 * repaints and signals. Loads overlap freely: a generation number decides which answer still
 * counts. The painting itself is static, so it also works without a widget.
 */
#include "ui/AppIconView.h"

#include "ui/IconImageCache.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

AppIconView::AppIconView(std::optional<QString> urlString, qreal size, qreal corner, QWidget *parent)
    : QWidget(parent), m_urlString(std::move(urlString)), m_size(size), m_corner(corner)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(tr("App icon"));
    // Placeholder and border colours are read from the theme while painting, so a repaint is
    // enough to follow a change.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    restart();
}

// The view keeps only the pointer and doesn't own the cache; null goes back to the shared one.
void AppIconView::setCache(IconImageCache *cache)
{
    m_cache = cache;
    restart();
}

IconImageCache &AppIconView::cache() const
{
    return m_cache ? *m_cache : IconImageCache::shared();
}

void AppIconView::setUrlString(std::optional<QString> urlString)
{
    if (urlString == m_urlString)
        return;
    m_urlString = std::move(urlString);
    restart();
}

// An address without a scheme is refused even when it parses: "example.com/a.png" is a valid
// relative URL but gives nothing.
std::optional<QUrl> AppIconView::iconURL(const std::optional<QString> &urlString)
{
    if (!urlString || urlString->isEmpty())
        return std::nullopt;
    const QUrl url(*urlString, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

void AppIconView::restart()
{
    // This happens even when no load follows, otherwise a slow answer for the previous address
    // could replace a memory hit or the placeholder.
    ++m_generation;  // an older load's answer is dropped
    const auto url = iconURL(m_urlString);
    if (!url) {
        m_image.reset();
    } else if (auto hit = cache().memoryImage(*url)) {
        m_image = hit;
    } else {
        m_image.reset();
        loadImage(*url, m_generation);
    }
    update();
    emit imageChanged();
}

QCoro::Task<void> AppIconView::loadImage(QUrl url, quint64 generation)
{
    QPointer<AppIconView> self(this);
    IconImageCache *source = &cache();
    QCoro::Task<std::optional<QImage>> loading = source->image(url);
    const std::optional<QImage> image = co_await std::move(loading);
    // The view may have been destroyed during the wait, so self is tested before m_generation is
    // touched.
    if (!self || generation != m_generation)
        co_return;
    // An empty answer is stored as well and leaves the placeholder showing.
    m_image = image;
    update();
    emit imageChanged();
}

QSize AppIconView::sizeHint() const
{
    const int s = qCeil(m_size);
    return {s, s};
}

void AppIconView::paintIcon(QPainter &painter, const QRectF &square, const std::optional<QImage> &image, qreal corner)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(square, corner, corner);
    if (image && !image->isNull()) {
        painter.setClipPath(shape);
        // Fill the square keeping the aspect ratio; the excess is clipped.
        const QSizeF src = image->size();
        // The larger ratio wins: a 200 by 100 image in a square of 50 gets max(0.25, 0.5) = 0.5,
        // is drawn 100 by 50 and loses 25 on the left and right.
        const qreal scale = std::max(square.width() / src.width(), square.height() / src.height());
        const QSizeF drawn = src * scale;
        const QRectF target(square.center().x() - drawn.width() / 2, square.center().y() - drawn.height() / 2,
                            drawn.width(), drawn.height());
        painter.drawImage(target, *image);
        // The border is stroked along the clip's edge, so with clipping left on its outer half
        // would be cut off.
        painter.setClipping(false);
    } else {
        painter.fillPath(shape, Theme::opacity(Theme::textSecondary(), 0.12));
        // Half the square, at most 16: a side of 24 gives 12, a side of 64 gives 16.
        const qreal glyph = std::min<qreal>(square.width() * 0.5, 16);
        const QRectF g(square.center().x() - glyph / 2, square.center().y() - glyph / 2, glyph, glyph);
        paintSymbol(painter, g, QStringLiteral("app.dashed"), Theme::textSecondary());
    }
    QPen border(Theme::hairline(), 0.5);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void AppIconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal side = std::min<qreal>(m_size, std::min(width(), height()));
    const QRectF square((width() - side) / 2, (height() - side) / 2, side, side);
    // The inset is half the 0.5 wide border, which keeps the whole stroke inside the square.
    paintIcon(p, square.adjusted(0.25, 0.25, -0.25, -0.25), m_image, m_corner);
}

#include "moc_AppIconView.cpp"
