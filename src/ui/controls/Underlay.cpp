/*
 * Keeps a helper widget stacked directly below a target and paints blurred shapes into it.
 * Attaching picks a host among the target's ancestors, and event filters on the target and on each
 * ancestor then drive the rest: a new parent picks the host again, while a move, resize, show or
 * hide only recomputes the geometry. The static shadow and halo painters share one cache of
 * blurred alpha images, which are tinted at drawing time. A registry shared by the process lists
 * the living underlays so that they can be found by ancestor.
 */
#include "ui/controls/Underlay.h"

#include "ui/controls/KitPaint.h"

#include <QCache>
#include <QEvent>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

const char *const kPassThrough = "qmUnderlayPassThrough";

// A plain container (a QWidget that draws nothing) is looked through when choosing the host.
bool looksThrough(const QWidget *w)
{
    // The search for a host ends at a window, so an underlay stays in its target's window.
    if (w->isWindow())
        return false;
    if (w->property(kPassThrough).toBool())
        return true;
    // The comparison is with QWidget's own meta-object, so a subclass declared with Q_OBJECT
    // counts as drawing something, as does a container that fills its background.
    return w->metaObject() == &QWidget::staticMetaObject && !w->autoFillBackground();
}

QList<Underlay *> &registry()
{
    static QList<Underlay *> list;
    return list;
}

// A separable box blur run three times approximates a Gaussian of sigma = radius / 2.
void blurAlpha(QImage &image, qreal radius)
{
    // Worked through for radius 8: sigma is 4, the ideal width is the root of 65, about 8.06, and
    // wl becomes 7 and wu 9. mIdeal is 1.5, so m is 2 and the passes use widths 7, 7 and 9, that
    // is r = 3, 3 and 4. Widths must be odd for a box to centre on its pixel.
    const qreal sigma = std::max<qreal>(0.5, radius / 2.0);
    const int passes = 3;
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
    // A running sum makes the cost per pixel independent of r: each step adds the pixel entering
    // the box and drops the one leaving it. Pixels outside the image count as 0 while the divisor
    // stays 2r + 1, so alpha fades at the borders. Source and destination must be different
    // buffers, since the sum still reads old values behind x.
    auto boxH = [&](const std::vector<float> &src, std::vector<float> &dst, int r) {
        const float norm = 1.0f / float(2 * r + 1);
        for (int y = 0; y < h; ++y) {
            const float *s = &src[size_t(y) * w];
            float *d = &dst[size_t(y) * w];
            float acc = 0;
            for (int x = 0; x <= r && x < w; ++x)
                acc += s[x];
            for (int x = 0; x < w; ++x) {
                d[x] = acc * norm;
                const int add = x + r + 1, sub = x - r;
                acc += (add < w ? s[add] : 0.0f) - (sub >= 0 ? s[sub] : 0.0f);
            }
        }
    };
    auto boxV = [&](const std::vector<float> &src, std::vector<float> &dst, int r) {
        const float norm = 1.0f / float(2 * r + 1);
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int y = 0; y <= r && y < h; ++y)
                acc += src[size_t(y) * w + x];
            for (int y = 0; y < h; ++y) {
                dst[size_t(y) * w + x] = acc * norm;
                const int add = y + r + 1, sub = y - r;
                acc += (add < h ? src[size_t(add) * w + x] : 0.0f) - (sub >= 0 ? src[size_t(sub) * w + x] : 0.0f);
            }
        }
    };
    // Each round goes from a to b and back, so the result always ends in a.
    for (int i = 0; i < passes; ++i) {
        const int r = ((i < m ? wl : wu) - 1) / 2;
        boxH(a, b, r);
        boxV(b, a, r);
    }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(a[size_t(y) * w + x])), 0, 255));
    }
}

qreal blurMargin(qreal blurRadius)
{
    // The room left around a shape for its blur to fade out: radius 8 gives 12 + 2 = 14, and the
    // three passes above reach 3 + 3 + 4 = 10 pixels at a ratio of 1.
    return std::ceil(blurRadius * 1.5) + 2;
}

// The blurred alpha of a shape, cached by its key; the shape is drawn at (margin, margin).
const QImage &blurredShape(const QString &key, QSizeF size, qreal dpr, qreal blurRadius,
                           const std::function<void(QPainter &, const QRectF &)> &shape)
{
    // Holds up to 64 images at the default cost of 1 each. The key must contain everything that
    // affects the shape's pixels, and the colour is left out because it is applied later. The
    // cache owns the image, so a returned reference is good only until a later insertion evicts
    // it: use it at once and do not store it.
    static QCache<QString, QImage> cache(64);
    if (QImage *hit = cache.object(key))
        return *hit;
    const qreal margin = blurMargin(blurRadius);
    const QSize px(int(std::ceil((size.width() + 2 * margin) * dpr)), int(std::ceil((size.height() + 2 * margin) * dpr)));
    auto *image = new QImage(px, QImage::Format_ARGB32_Premultiplied);
    image->fill(Qt::transparent);
    {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        shape(p, QRectF(QPointF(margin, margin), size));
    }
    // The image is in device pixels, so the radius is scaled too. The ratio is set on the image
    // only afterwards, because the painter above already scales by it.
    blurAlpha(*image, blurRadius * dpr);
    image->setDevicePixelRatio(dpr);
    cache.insert(key, image);
    return *cache.object(key);
}

void drawTinted(QPainter &painter, const QImage &alpha, const QColor &color, QPointF topLeft)
{
    // The copy shares its pixels until it is painted on, which detaches it and leaves the cached
    // image untouched. SourceIn then keeps the blurred alpha as a mask and replaces the black with
    // the colour, scaled by the colour's own alpha.
    QImage tinted = alpha;
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), color);
    }
    painter.drawImage(QRectF(topLeft, tinted.deviceIndependentSize()), tinted);
}

qreal deviceRatio(const QPainter &painter)
{
    qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return std::max<qreal>(1.0, dpr);
}

} // namespace

Underlay *Underlay::attach(QWidget *target, QMarginsF overflow, Painter paint)
{
    return new Underlay(target, overflow, std::move(paint));
}

Underlay::Underlay(QWidget *target, QMarginsF overflow, Painter paint)
    : QWidget(nullptr), m_target(target), m_overflow(overflow), m_paint(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // A glow or ring drawn past its control's edges on purpose: the layout check leaves it out.
    setProperty("qmLayoutCheckSkip", true);
    registry().append(this);
    // Deletion waits for the event loop, so the underlay is hidden at once to keep it from
    // outlasting its target on screen.
    connect(target, &QObject::destroyed, this, [this] {
        hide();
        deleteLater();
    });
    target->installEventFilter(this);
    rehost();
}

Underlay::~Underlay()
{
    registry().removeOne(this);
    unwatch();
}

QList<Underlay *> Underlay::underlaysWithin(const QWidget *ancestor)
{
    QList<Underlay *> out;
    for (Underlay *u : registry()) {
        // isAncestorOf does not count a widget as its own ancestor, hence the separate comparison.
        if (u->m_target && (u->m_target == ancestor || ancestor->isAncestorOf(u->m_target)))
            out.append(u);
    }
    return out;
}

void Underlay::unwatch()
{
    // Covers the ancestors only; the filter on the target stays, so a later change of its parent
    // is still noticed.
    for (const auto &w : std::as_const(m_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
}

void Underlay::rehost()
{
    unwatch();
    if (!m_target)
        return;
    // Every ancestor is watched: a container that moves or is reparented (a form put into a card
    // after its fields were made) changes where and in which host the underlay belongs.
    for (QWidget *w = m_target->parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
    }
    // child trails one step behind host and ends as the host's direct child that is, or contains,
    // the target. Stacking works only between siblings, so the underlay goes below this child and
    // not below the target itself.
    QWidget *child = m_target;
    QWidget *host = m_target->parentWidget();
    while (host && looksThrough(host)) {
        child = host;
        host = host->parentWidget();
    }
    // Reached only when the target has no parent, since the loop stops at a window at the latest.
    // The underlay waits hidden until the target's next ParentChange.
    if (!host) {
        setParent(nullptr);
        hide();
        return;
    }
    if (parentWidget() != host)
        setParent(host);
    m_stackAbove = child;
    stackUnder(child);
    reposition();
}

void Underlay::reposition()
{
    if (!m_target || !parentWidget())
        return;
    QWidget *host = parentWidget();
    // Visibility is judged relative to the host, so the underlay can be prepared before the window
    // is shown.
    if (!m_target->isVisibleTo(host)) {
        hide();
        return;
    }
    const QPoint origin = m_target->mapTo(host, QPoint(0, 0));
    // A 100 by 40 target at (20, 10) with an overflow of 12 on each side gives (8, -2) and 124 by
    // 64. Fractions are then rounded outwards so that nothing is cut off.
    const QRectF area = QRectF(QPointF(origin), QSizeF(m_target->size())).marginsAdded(m_overflow).translated(m_offset);
    setGeometry(area.toAlignedRect());
    if (m_stackAbove)
        stackUnder(m_stackAbove);
    show();
    update();
}

bool Underlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        rehost();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        reposition();
        break;
    case QEvent::EnabledChange:
        update();
        break;
    default:
        break;
    }
    // The events are only observed: the base class returns false, so the watched widget still
    // receives them.
    return QWidget::eventFilter(watched, event);
}

void Underlay::setOpacity(qreal opacity)
{
    m_opacity = std::clamp<qreal>(opacity, 0, 1);
    update();
}

void Underlay::setOffset(QPointF offset)
{
    m_offset = offset;
    // An offset moves the widget itself, so geometry is recomputed; opacity needs only a repaint.
    reposition();
}

void Underlay::paintUnder(QPainter &painter, const QRectF &target) const
{
    if (!m_paint)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_paint(painter, target);
    painter.restore();
}

void Underlay::paintEvent(QPaintEvent *)
{
    if (!m_target || m_opacity <= 0)
        return;
    QPainter p(this);
    p.setOpacity(m_opacity);
    // In the underlay's own coordinates the target begins after the left and top overflow, at (12,
    // 12) in the example above.
    const QRectF target(QPointF(m_overflow.left(), m_overflow.top()), QSizeF(m_target->size()));
    paintUnder(p, target);
}

void Underlay::paintRoundedShadow(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color,
                                  qreal blurRadius, QPointF offset)
{
    if (color.alpha() == 0 || rect.isEmpty())
        return;
    const qreal dpr = deviceRatio(painter);
    const QString key = QStringLiteral("rr:%1:%2:%3:%4:%5").arg(rect.width()).arg(rect.height()).arg(radius).arg(blurRadius).arg(dpr);
    const QImage &alpha = blurredShape(key, rect.size(), dpr, blurRadius, [radius](QPainter &p, const QRectF &r) {
        p.drawPath(kit::roundedRect(r, radius));
    });
    const qreal margin = blurMargin(blurRadius);
    // The cached shape starts at (margin, margin) in its image, so the image is placed that much
    // further up and left.
    drawTinted(painter, alpha, color, rect.topLeft() + offset - QPointF(margin, margin));
}

void Underlay::paintHalo(QPainter &painter, QPointF centre, qreal diameter, const QColor &color, qreal blurRadius)
{
    if (color.alpha() == 0 || diameter <= 0)
        return;
    const qreal dpr = deviceRatio(painter);
    const QString key = QStringLiteral("halo:%1:%2:%3").arg(diameter).arg(blurRadius).arg(dpr);
    const QImage &alpha = blurredShape(key, QSizeF(diameter, diameter), dpr, blurRadius,
                                       [](QPainter &p, const QRectF &r) { p.drawEllipse(r); });
    const qreal margin = blurMargin(blurRadius);
    drawTinted(painter, alpha, color, centre - QPointF(diameter / 2 + margin, diameter / 2 + margin));
}

#include "moc_Underlay.cpp"
