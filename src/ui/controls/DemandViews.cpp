/*
 * Draws the small widgets that show estimated search demand and switch between stores. The demand
 * widgets and the dash label size themselves from font metrics or constants and hand most of their
 * painting to shared kit painters. A change to the demand goes through one refresh that renews the
 * texts, the geometry and the pixels together. The store switch owns one button per platform: a
 * click updates the stored selection first, which is pushed to every segment, and then the signal
 * goes out. Frame and shadow are painted by the switch, the selected face by the segment on top.
 */
#include "ui/controls/DemandViews.h"

#include "ui/StoreMarks.h"
#include "ui/Theme.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/KitPainters.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

// MARK: DemandBars

DemandBars::DemandBars(qint64 step, qreal height, QWidget *parent) : QWidget(parent), m_step(step), m_height(height)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this);
}

void DemandBars::setStep(qint64 step)
{
    // The step only changes how the bars are filled, not the size, so a repaint is enough and the
    // layout is left alone.
    m_step = step;
    update();
}

QSize DemandBars::sizeHint() const
{
    // `width()` here is the class's own static function, which hides `QWidget::width()`: 5 * 4 + 4
    // * 3 = 32, whatever size the widget currently has.
    return QSize(int(std::ceil(width())), int(std::ceil(m_height)));
}

void DemandBars::paint(QPainter &painter, const QRectF &rect, qint64 step, qreal height)
{
    kit::paintDemandBars(painter, rect, step, height);
}

void DemandBars::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_step, m_height);
}

// MARK: DemandMeter

DemandMeter::DemandMeter(std::optional<DemandBand> demand, StorePlatform platform, bool compact, QWidget *parent)
    : QWidget(parent), m_demand(std::move(demand)), m_platform(platform), m_compact(compact)
{
    kit::setAccessibleRole(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this);
    refresh();
}

void DemandMeter::setDemand(std::optional<DemandBand> demand, StorePlatform platform)
{
    m_demand = std::move(demand);
    m_platform = platform;
    refresh();
}

qint64 DemandMeter::step() const
{
    // A band outside the scale is pulled to its nearest end, so 0 gives 1 and 7 gives 5. The
    // result 0 is therefore left to mean that there is no demand.
    return m_demand ? std::clamp<qint64>(m_demand->band, 1, 5) : 0;
}

// Runs after every change of the demand or the platform, since the tooltip, the accessible texts
// and the width all derive from them.
void DemandMeter::refresh()
{
    if (m_demand) {
        setToolTip(kit::demandHelpText(m_demand->label, m_platform));
        setAccessibleName(QStringLiteral("Estimated demand: ") + m_demand->label);
    } else {
        setToolTip(kit::demandNote(m_platform));
        setAccessibleName(QStringLiteral("-"));
    }
    // Copies the tooltip, so it has to come after the branch above has set it.
    setAccessibleDescription(toolTip());
    // The label's length changes the size hint, and with a fixed size policy the layout must be
    // told to ask for it again.
    updateGeometry();
    update();
}

QSize DemandMeter::sizeHint() const
{
    const QFontMetricsF fm(appFont(13, 400));
    if (!m_demand)
        return QSize(int(std::ceil(fm.horizontalAdvance(QStringLiteral("-")))) + 1, int(std::ceil(fm.height())));
    // With a label measuring 50, the full form is 32 + 7 + 50 = 89, plus 1 spare pixel; the
    // compact form stays at 32 + 1. The height never drops below 16, the default height of the
    // bars.
    qreal w = DemandBars::width();
    if (!m_compact)
        w += 7 + fm.horizontalAdvance(m_demand->label);
    return QSize(int(std::ceil(w)) + 1, int(std::ceil(std::max<qreal>(16, fm.height()))));
}

void DemandMeter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A missing demand is passed on as an empty optional rather than as step 0, so the painter can
    // tell the two apart.
    kit::paintDemandMeter(p, QRectF(rect()), m_demand ? std::optional<qint64>(step()) : std::nullopt,
                          m_demand ? m_demand->label : QString(), m_compact);
}

// MARK: NotInResultsLabel

NotInResultsLabel::NotInResultsLabel(QWidget *parent) : QWidget(parent)
{
    kit::setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(QStringLiteral("-"));
    setToolTip(kit::notInResultsHelp());
    setAccessibleDescription(toolTip());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this);
}

QSize NotInResultsLabel::sizeHint() const
{
    const QFontMetricsF fm(appFont(13, 400));
    return QSize(int(std::ceil(fm.horizontalAdvance(QStringLiteral("-")))) + 1, int(std::ceil(fm.height())));
}

void NotInResultsLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(appFont(13, 400));
    p.setPen(Theme::textTertiary());
    p.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("-"));
}

// MARK: PlatformSwitch

PlatformSwitch::PlatformSwitch(StorePlatform selection, qreal height, QWidget *parent)
    : QWidget(parent), m_selection(selection)
{
    kit::setAccessibleRole(this, QAccessible::Grouping);
    setAccessibleName(QStringLiteral("Store"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (StorePlatform platform : segmentOrder()) {
        auto *segment = new Segment(platform, this);
        // The selection is stored before the signal is sent, so a slot that reads `selection()`
        // already gets the new platform. `setSelection` itself emits nothing, which lets a slot
        // call it without a loop.
        connect(segment, &QAbstractButton::clicked, this, [this, platform] {
            setSelection(platform);
            emit selectionChanged(platform);
        });
        row->addWidget(segment);
        m_segments.append(segment);
    }
    // Segments expand vertically into what the 2 pixel margins leave: a height of 32 gives them
    // 28.
    setFixedHeight(int(std::lround(height)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this);
    setSelection(selection);
    for (Segment *s : m_segments)
        s->setSelected(s->platform() == selection);
}

void PlatformSwitch::setSelection(StorePlatform platform)
{
    m_selection = platform;
    for (Segment *s : m_segments)
        s->setSelected(s->platform() == platform);
    // The shadow under the selected segment belongs to the switch's own painting, so the switch
    // must repaint as well as the segments.
    update();
}

QList<QAbstractButton *> PlatformSwitch::segments() const
{
    QList<QAbstractButton *> out;
    for (Segment *s : m_segments)
        out.append(s);
    return out;
}

void PlatformSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    kit::paintChrome(p, r, 8, Theme::opacity(Theme::subtleFill(), 0.6), Theme::hairline());
    // The selected segment's small shadow (black 12 %, radius 1, half a point down) falls on the frame.
    for (Segment *s : m_segments) {
        if (!s->isSelected())
            continue;
        // Segment geometry is in the switch's coordinates, and a parent paints before its
        // children, so the segment covers all but the rim. Shifted by half a point and grown by
        // half, the shape is flush at the top and shows half a point at the sides and one at the
        // bottom. Radius 6.5 is the segment's 6 plus that growth.
        QRectF g(s->geometry());
        QColor shadow = QColor::fromRgbF(0, 0, 0, 0.12f);
        p.setPen(Qt::NoPen);
        p.setBrush(shadow);
        p.drawPath(kit::roundedRect(g.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5), 6.5));
    }
}

PlatformSwitch::Segment::Segment(StorePlatform platform, QWidget *parent) : PlainButton(parent), m_platform(platform)
{
    kit::setAccessibleRole(this, QAccessible::Button);
    setAccessibleName(displayName(platform));
    setToolTip(displayName(platform));
    // Publishes the unselected state at once, because `setSelected(false)` on a new segment
    // returns early and would not do it.
    kit::setAccessibleStates(this, false, false, false, false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void PlatformSwitch::Segment::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    kit::setAccessibleStates(this, false, false, false, selected);
    update();
}

QSize PlatformSwitch::Segment::sizeHint() const
{
    const QFontMetricsF fm(appFont(13, 500));
    // Mark 12, gap 6, text, and 10 of padding on either side: a text measuring 40 gives 78. These
    // numbers must match the offsets used in `paintEvent`.
    return QSize(int(std::ceil(12 + 6 + fm.horizontalAdvance(shortName(m_platform)))) + 20, int(std::ceil(fm.height())) + 8);
}

void PlatformSwitch::Segment::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (m_selected)
        kit::paintChrome(p, r, 6, Theme::cardBackground(), Qt::transparent);
    paintFocusRing(p, r, 6);
    // Set after the background and focus ring are drawn, so pressing dims only the mark and the
    // name.
    if (isDown())
        p.setOpacity(0.7);
    const QColor fg = m_selected ? Theme::textPrimary() : Theme::textSecondary();
    const QRectF content = r.adjusted(10, 0, -10, 0);
    StoreIcon::paintMark(p, QRectF(content.left(), content.center().y() - 6, 12, 12), m_platform, fg);
    p.setFont(appFont(13, 500));
    p.setPen(Theme::textFor(fg));
    p.drawText(QRectF(content.left() + 18, content.top(), content.width() - 18, content.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shortName(m_platform));
}

#include "moc_DemandViews.cpp"
