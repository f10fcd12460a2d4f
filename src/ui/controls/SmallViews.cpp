/*
 * Paints small views by hand with fixed offsets. The size hints repeat the offsets of the paint
 * code, so a changed gap, padding or symbol size has to change in both. The skeleton's animation
 * stores an opacity that the next paint reads. The competitor stack builds its icons once as child
 * widgets and paints just the overflow text itself, while the two buttons measure and draw their
 * text in one font each.
 */
#include "ui/controls/SmallViews.h"

#include "ui/AppIconView.h"
#include "ui/StoreMarks.h"
#include "ui/Theme.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/KitPainters.h"

#include <QFontMetricsF>
#include <QPainter>

// MARK: SkeletonBar

SkeletonBar::SkeletonBar(qreal width, qreal height, QWidget *parent) : QWidget(parent), m_width(width), m_height(height)
{
    // A placeholder: hidden from assistive technologies.
    kit::setAccessibleRole(this, QAccessible::NoRole);
    setFixedSize(sizeHint());
    m_animation.setEasingCurve(kit::easeInOut());
    // A loop count of -1 runs until stop(), which hideEvent() calls.
    m_animation.setLoopCount(-1);
    // One loop fades 0.9 → 0.45 and back, 0.9 s each way.
    m_animation.setKeyValueAt(0, 0.9);
    // Qt eases the progress of the whole loop, not each leg, so this key is reached when the eased
    // progress is one half.
    m_animation.setKeyValueAt(0.5, 0.45);
    m_animation.setKeyValueAt(1, 0.9);
    m_animation.setDuration(1800);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        update();
    });
    kit::followTheme(this);
}

QSize SkeletonBar::sizeHint() const
{
    // Negative sizes become 0 before rounding: 80.5 gives 81, -3 gives 0.
    return QSize(int(std::lround(std::max<qreal>(0, m_width))), int(std::lround(std::max<qreal>(0, m_height))));
}

void SkeletonBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_pulse = true;
    m_opacity = 0.9;
    // With instant motion the animation stays off and the bar rests at 0.9, though isPulsing()
    // still reports true while it is shown.
    if (!kit::instantMotion())
        m_animation.start();
}

void SkeletonBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_pulse = false;
    m_animation.stop();
    m_opacity = 0.9;
}

void SkeletonBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    kit::paintSkeletonBar(p, QRectF(rect()), m_opacity);
}

// MARK: CompetitorStack

namespace {
// The ring over an icon that separates overlapping icons.
class IconRing : public QWidget {
public:
    explicit IconRing(QWidget *parent) : QWidget(parent)
    {
        // The ring covers the whole icon, so mouse events have to pass through it to the widgets
        // below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        kit::followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        kit::strokeInside(p, QRectF(rect()), 5, Theme::cardBackground(), 1.5);
    }
};
} // namespace

CompetitorStack::CompetitorStack(QList<CompetitorApp> competitors, int max, qreal iconSize, QWidget *parent,
                                 IconImageCache *cache)
    : QWidget(parent), m_competitors(std::move(competitors)), m_max(max), m_iconSize(iconSize)
{
    const int shown = shownCount();
    for (int i = 0; i < shown; ++i) {
        // Later icons lie above earlier ones, each overlapping the previous by 7 points.
        auto *holder = new QWidget(this);
        // With icons of 20 the left edges are 0, 13 and 26.
        const qreal x = i * (iconSize - 7);
        // Rounds outwards to whole pixels so that a fractional icon is not cut: size 20.5 at x
        // 13.5 spans 13 to 34 and gets a holder 21 wide. Icon and ring then take the holder's
        // size.
        holder->setGeometry(QRectF(x, 0, iconSize, iconSize).toAlignedRect());
        auto *icon = new AppIconView(m_competitors.at(i).iconUrl, iconSize, 5, holder);
        if (cache)
            icon->setCache(cache);
        icon->setGeometry(0, 0, holder->width(), holder->height());
        auto *ring = new IconRing(holder);
        ring->setGeometry(0, 0, holder->width(), holder->height());
        // The ring has to be above its icon, because it paints the edge that parts this icon from
        // the one below.
        ring->raise();
    }
    kit::setAccessibleRole(this, QAccessible::Graphic);
    setAccessibleName(overflowText());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    kit::followTheme(this);
}

int CompetitorStack::shownCount() const
{
    return kit::competitorShownCount(int(m_competitors.size()), m_max);
}

QString CompetitorStack::overflowText() const
{
    return kit::competitorOverflowText(int(m_competitors.size()), m_max);
}

QSize CompetitorStack::sizeHint() const
{
    const int shown = shownCount();
    // Three icons of 20 take 60 - 14 = 46. The overflow text adds 4 (the usual overlap of -7 and a
    // gap of 11), its own width and 1 spare; without icons it starts at 0.
    qreal w = shown > 0 ? shown * m_iconSize - (shown - 1) * 7 : 0;
    const QString more = overflowText();
    if (!more.isEmpty())
        w += (shown > 0 ? -7 + 11 : 0) + QFontMetricsF(appFont(10, 600)).horizontalAdvance(more) + 1;
    return QSize(int(std::ceil(w)), int(std::ceil(m_iconSize)));
}

void CompetitorStack::paintEvent(QPaintEvent *)
{
    const QString more = overflowText();
    if (more.isEmpty())
        return;
    QPainter p(this);
    const int shown = shownCount();
    // Has to agree with sizeHint(): after three icons of 20 the text starts at 46 + 4 = 50.
    const qreal x = shown > 0 ? shown * m_iconSize - (shown - 1) * 7 - 7 + 11 : 0;
    p.setFont(appFont(10, 600));
    p.setPen(Theme::textSecondary());
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, more);
}

// MARK: BackButton

BackButton::BackButton(const QString &title, QWidget *parent) : PlainButton(parent), m_title(title)
{
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor BackButton::foreground() const
{
    return isHovering() ? Theme::textPrimary() : Theme::textSecondary();
}

QSize BackButton::sizeHint() const
{
    const QFontMetricsF fm(appFont(13, 500));
    // The chevron takes 12 and the gap 4, which is why paintEvent() starts the title at 16.
    return QSize(int(std::ceil(12 + 4 + fm.horizontalAdvance(m_title))) + 1, int(std::ceil(fm.height())));
}

void BackButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // Drawn before the opacity changes, so a press dims the chevron and title but not the focus
    // ring.
    paintFocusRing(p, r, 4);
    if (isDown())
        p.setOpacity(0.7);
    const QColor fg = foreground();
    kit::paintSymbol(p, QStringLiteral("chevron.left"), fg, QRectF(0, r.center().y() - 6, 12, 12), 13);
    p.setFont(appFont(13, 500));
    p.setPen(Theme::textFor(fg));
    p.drawText(QRectF(16, 0, r.width() - 16, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}

// MARK: Chip

Chip::Chip(const QString &text, std::optional<QString> systemImage, std::optional<StorePlatform> store, QWidget *parent)
    : PlainButton(parent), m_text(text), m_systemImage(std::move(systemImage)), m_store(store)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The width of the full text and its extras without padding; the symbol and the store mark each
// cost 10 plus a gap of 4.
qreal Chip::contentWidth() const
{
    qreal w = QFontMetricsF(appFont(13, 400)).horizontalAdvance(m_text);
    if (m_systemImage)
        w += 10 + 4;
    if (m_store)
        w += 4 + 10;
    return w;
}

QSize Chip::sizeHint() const
{
    const QFontMetricsF fm(appFont(13, 400));
    // 22 and 10 are the paddings of 11 and 5 on both sides, which paintEvent() takes off again.
    return QSize(int(std::ceil(contentWidth())) + 22, int(std::ceil(fm.height())) + 10);
}

// With both extras the minimum is 22 + 14 + 14 + 30 = 80, of which 30 remain for the text.
QSize Chip::minimumSizeHint() const
{
    // The text truncates before the chip loses its symbol, mark and padding.
    return QSize(22 + (m_systemImage ? 14 : 0) + (m_store ? 14 : 0) + 30, sizeHint().height());
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    // A radius of half the height makes the ends round. Chrome and focus ring come before the
    // pressed opacity, so they keep their full strength.
    kit::paintChrome(p, r, r.height() / 2, Theme::opacity(Theme::subtleFill(), 0.4), Theme::hairline());
    paintFocusRing(p, r, r.height() / 2);
    if (isDown())
        p.setOpacity(0.7);
    const QRectF content = r.adjusted(11, 5, -11, -5);
    // `x` and `right` close in from both sides as the symbol and the mark take their room; the
    // text gets what is left between them.
    qreal x = content.left();
    qreal right = content.right();
    if (m_systemImage) {
        kit::paintSymbol(p, *m_systemImage, Theme::textPrimary(), QRectF(x, content.center().y() - 5, 10, 10), 10);
        x += 14;
    }
    if (m_store) {
        StoreIcon::paintMark(p, QRectF(right - 10, content.center().y() - 5, 10, 10), *m_store, Theme::textSecondary());
        right -= 14;
    }
    const QFont font = appFont(13, 400);
    p.setFont(font);
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(x, content.top(), right - x, content.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, std::max<qreal>(0, right - x)));
}

#include "moc_SmallViews.cpp"
