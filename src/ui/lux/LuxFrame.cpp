/*
 * Paints the ground, card and mark of the dark screens and plays the single entrance of their
 * content. Shadows and halos that reach past a widget's rectangle are handed to an Underlay with
 * margins, so the paint events here draw just what lies inside. LuxEntrance feeds one progress
 * value from its animation into two places: a graphics effect that draws the wrapped content
 * faded, lowered and shrunk, and the underlays that lie outside the wrapper and so escape that
 * effect. The backdrop asks ThemeStyle to refresh the window's menu bars when it is shown, hidden
 * or destroyed.
 */
#include "ui/lux/LuxFrame.h"

#include "ui/Theme.h"
#include "ui/ThemeStyle.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Underlay.h"

#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include <sys/random.h>

// MARK: Grain

namespace {

// Fills the buffer from the kernel's random source (getrandom); false if it cannot.
bool fillFromSystemRandom(uchar *out, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // getrandom may deliver fewer bytes than asked, so each round continues behind the last
        // one: after 256 of 16,384 bytes the next call asks for 16,128 at offset 256.
        const ssize_t got = getrandom(out + done, size - done, 0);
        if (got < 0) {
            // A signal interrupted the call before it delivered anything; asking again is enough.
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(got);
    }
    return true;
}

} // namespace

const QImage &luxGrainImage()
{
    static const QImage grain = [] {
        QImage image(128, 128, QImage::Format_Grayscale8);
        // The fill below writes 128 × 128 bytes in one run, which is right only if the rows have
        // no padding. Otherwise a single black pixel is returned, which adds nothing when the
        // backdrop blends it with Plus.
        if (image.isNull() || image.bytesPerLine() != 128) {
            QImage empty(1, 1, QImage::Format_Grayscale8);
            empty.fill(0);
            return empty;
        }
        // 16,384 bytes from the system's cryptographically secure generator, asked for in one
        // call: the generator's word-by-word path costs milliseconds of the first frame where
        // each word is a processor instruction that a virtual machine traps.
        if (!fillFromSystemRandom(image.bits(), size_t(128 * 128))) {
            // 4,096 words of 4 bytes cover all 16,384 bytes, so whatever a failed first attempt
            // left in the image is overwritten.
            std::vector<quint32> words(128 * 128 / 4);
            QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
            std::memcpy(image.bits(), words.data(), size_t(128 * 128));
        }
        return image;
    }();
    return grain;
}

// MARK: LuxCard

LuxCard::LuxCard(QWidget *content, QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(32, 32, 32, 32);
    m_layout->setSpacing(12);
    if (content)
        m_layout->addWidget(content);
    // Two shadows below the card: black 55 % (blur 40, 24 down) and black 35 % (blur 3, 1 down).
    Underlay::attach(this, QMarginsF(64, 40, 64, 90), [](QPainter &p, const QRectF &r) {
        Underlay::paintRoundedShadow(p, r, 20, QColor::fromRgbF(0, 0, 0, 0.55f), 40, QPointF(0, 24));
        Underlay::paintRoundedShadow(p, r, 20, QColor::fromRgbF(0, 0, 0, 0.35f), 3, QPointF(0, 1));
    });
}

void LuxCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    kit::paintChrome(p, r, 20, Theme::luxSurface(), Qt::transparent);
    QLinearGradient border(r.topLeft(), r.bottomLeft());
    border.setColorAt(0, Theme::opacity(Qt::white, 0.12));
    border.setColorAt(1, Theme::opacity(Qt::white, 0.03));
    QPen pen(QBrush(border), 1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A pen of width 1 is centred on its path. Moving the path in by 0.5 and reducing the radius
    // from 20 to 19.5 keeps the stroke's outer edge on the card's own outline.
    p.drawPath(kit::roundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 19.5));
}

// MARK: LuxBrandMark

LuxBrandMark::LuxBrandMark(qreal size, bool glow, QWidget *parent) : QWidget(parent), m_size(size), m_glow(glow)
{
    setFixedSize(sizeHint());
    kit::setAccessibleRole(this, QAccessible::Graphic);
    if (glow) {
        // Halo (diameter 1.6 s, blur 0.55 s) and a white shadow (blur 0.4 s) reach well past the tile.
        const qreal overflow = std::ceil(size * 1.5);
        // The size is captured by value because the painter function runs long after this
        // constructor. For a mark of 56 the margin is 84 on each side.
        Underlay::attach(this, QMarginsF(overflow, overflow, overflow, overflow), [size](QPainter &p, const QRectF &r) {
            Underlay::paintHalo(p, r.center(), 1.6 * size, Theme::opacity(Qt::white, 0.22), 0.55 * size);
            Underlay::paintRoundedShadow(p, r, 0.28 * size, Theme::opacity(Qt::white, 0.20), 0.4 * size, QPointF(0, 0));
        });
    }
}

QSize LuxBrandMark::sizeHint() const
{
    // A fractional size is rounded up to whole pixels, and paintEvent centres the tile in what is
    // left: 56.5 gives a widget of 57 and an inset of 0.25.
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void LuxBrandMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_size;
    const QRectF r((width() - s) / 2, (height() - s) / 2, s, s);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, QColor::fromRgbF(0.82f, 0.82f, 0.82f));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(kit::roundedRect(r, 0.28 * s));
    kit::strokeInside(p, r, 0.28 * s, Theme::opacity(Qt::white, 0.25), 0.5);
    kit::paintSymbol(p, QStringLiteral("chart.bar.fill"), Theme::luxBackground(), r, 0.44 * s * 1.15);
}

// MARK: LuxBackdrop

LuxBackdrop::LuxBackdrop(QWidget *parent) : QWidget(parent)
{
    // Qt no longer clears the area before painting, so paintEvent has to cover every pixel itself;
    // its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

LuxBackdrop::~LuxBackdrop()
{
    // The QWidget part still exists while this body runs, so window() can still be asked.
    ThemeStyle::refreshMenuBars(window());
}

void LuxBackdrop::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ThemeStyle::refreshMenuBars(window());
}

void LuxBackdrop::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    ThemeStyle::refreshMenuBars(window());
}

void LuxBackdrop::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r(rect());
    p.fillRect(r, Theme::luxBackground());
    // Turns fractions of the widget into a point. They may lie outside 0 to 1: y = -0.2 at a
    // height of 800 is 160 above the top edge, so just the lower part of that glow is seen.
    auto point = [&r](qreal x, qreal y) { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); };

    QRadialGradient top(point(0.5, -0.2), 720);
    top.setColorAt(0, Theme::opacity(Qt::white, 0.09));
    top.setColorAt(1, Theme::opacity(Qt::white, 0.0));
    p.fillRect(r, top);

    QRadialGradient corner(point(0.85, 1.15), 600);
    corner.setColorAt(0, Theme::opacity(Qt::white, 0.035));
    corner.setColorAt(1, Theme::opacity(Qt::white, 0.0));
    p.fillRect(r, corner);

    // Vignette: clear within 300 points of the centre, black 35 % from 900 on.
    QRadialGradient vignette(point(0.5, 0.5), 900);
    vignette.setColorAt(0, QColor(0, 0, 0, 0));
    // Without this second clear stop, at one third of the radius, the darkening would already
    // begin in the centre.
    vignette.setColorAt(300.0 / 900.0, QColor(0, 0, 0, 0));
    vignette.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.35f));
    p.fillRect(r, vignette);

    // Made in the first paint, when the GUI application that QPixmap needs is running, and then
    // kept for later paints.
    static const QPixmap grain = QPixmap::fromImage(luxGrainImage());
    p.setOpacity(0.03);
    // Plus adds the grain to the ground: at 3 % a white grain pixel (255) adds about 8 levels and
    // a black one none. It comes last because opacity and mode stay set on the painter.
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    p.drawTiledPixmap(r, grain);
}

// MARK: LuxEntrance

class LuxEntrance::Effect : public QGraphicsEffect {
public:
    explicit Effect(QObject *parent) : QGraphicsEffect(parent) {}
    void setProgress(qreal progress)
    {
        m_progress = progress;
        update();
    }
    // draw() lowers the content by up to 8, so the area grows by 8 at the bottom; without it that
    // strip would be cut off. The scale never exceeds 1 and needs no room.
    QRectF boundingRectFor(const QRectF &rect) const override { return rect.adjusted(0, 0, 0, 8); }

protected:
    void draw(QPainter *painter) override
    {
        if (m_progress <= 0)
            return;
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // Multiplied, so an opacity already set on the painter is kept.
        painter->setOpacity(painter->opacity() * m_progress);
        const qreal scale = 0.99 + 0.01 * m_progress;
        painter->translate(0, 8 * (1 - m_progress));
        // The last transform applies first: the centre moves to the origin, is scaled there and
        // moves back, so the content shrinks about its middle. At progress 0.5 it is drawn at
        // scale 0.995, 4 lower, at half opacity.
        painter->translate(bounds.center());
        painter->scale(scale, scale);
        painter->translate(-bounds.center());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    qreal m_progress = 0;
};

LuxEntrance::LuxEntrance(QWidget *content, qreal delaySeconds, QWidget *parent)
    : QWidget(parent), m_content(content), m_delay(delaySeconds)
{
    // Shadows and glows of the content are drawn outside this wrapper, below it.
    setProperty("qmUnderlayPassThrough", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
    setSizePolicy(content ? content->sizePolicy() : QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    m_animation.setEasingCurve(kit::easeOut());
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setProgress(v.toReal()); });
    connect(&m_animation, &QVariantAnimation::finished, this, &LuxEntrance::finish);
    if (!kit::instantMotion()) {
        m_effect = new Effect(this);
        setGraphicsEffect(m_effect);
    } else {
        m_progress = 1;
        m_shown = true;
    }
}

void LuxEntrance::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_started covers the delay, when m_shown is still false; m_shown covers instant motion,
    // where no entrance is played at all.
    if (m_started || m_shown)
        return;
    m_started = true;
    setProgress(0);
    const int delayMs = int(std::lround(std::max<qreal>(0, m_delay) * 1000));
    QPointer<LuxEntrance> guard(this);
    QTimer::singleShot(delayMs, this, [guard] {
        if (!guard)
            return;
        guard->m_shown = true;
        // At least 1 ms, so the animation still runs to its end and calls finish() when the motion
        // duration is 0.
        guard->m_animation.setDuration(std::max(1, kit::motionDuration(500)));
        guard->m_animation.start();
    });
}

void LuxEntrance::setProgress(qreal progress)
{
    m_progress = progress;
    if (m_effect)
        m_effect->setProgress(progress);
    // The content's shadows and glows (drawn below this wrapper) come in with it.
    for (Underlay *underlay : Underlay::underlaysWithin(this)) {
        // Underlays inside the wrapper are already drawn through the effect; changing them here
        // would fade them twice.
        if (underlay->parentWidget() == this || isAncestorOf(underlay))
            continue;
        underlay->setOpacity(progress);
        underlay->setOffset(QPointF(0, 8 * (1 - progress)));
    }
}

void LuxEntrance::finish()
{
    setProgress(1);
    // Played once: the content draws itself directly from now on.
    if (m_effect) {
        // The widget deletes its effect here, so the pointer must be cleared before setProgress
        // can run again.
        setGraphicsEffect(nullptr);
        m_effect = nullptr;
    }
}

#include "moc_LuxFrame.cpp"
