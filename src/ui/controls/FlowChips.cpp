/*
 * Builds rows of chips from string lists, either wrapping or on a single line. A change of items
 * discards the old chips and makes new ones, so callers should not hold on to a chip across
 * setItems or setOnTap. Whether a tap action is set decides, when a chip is made, if it can be
 * clicked and focused; a click then travels from the chip to chipTapped and on to the action.
 */
#include "ui/controls/FlowChips.h"

#include "ui/FlowLayout.h"
#include "ui/Theme.h"
#include "ui/controls/Cards.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/HoverCheck.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Retire.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace {
// Shared by sizeHint and paintEvent, which must agree or the text is cut off or sits off centre.
constexpr qreal kPadX = 10;
constexpr qreal kPadY = 5;
constexpr qreal kPlus = 9;
constexpr qreal kPlusGap = 4;
} // namespace

// MARK: FlowChip

FlowChip::FlowChip(const QString &text, bool tappable, QWidget *parent)
    : QAbstractButton(parent), m_tappable(tappable)
{
    // The role first: an inert chip reads as text, never as a button.
    if (!tappable)
        kit::setAccessibleRole(this, QAccessible::StaticText);
    setText(text);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (tappable) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The radius of 0 only stands until the first paint, where setRingShape supplies the
        // capsule's real one.
        kit::ringFromOutside(this, 0);
    } else {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    kit::followTheme(this);
}

QSize FlowChip::sizeHint() const
{
    const QFontMetricsF fm(appFont(13, 400));
    qreal w = fm.horizontalAdvance(text()) + 2 * kPadX;
    if (m_tappable)
        w += kPlus + kPlusGap;
    // Text 50.4 wide gives 50.4 + 20 + 13 = 83.4, so 84 for a tappable chip, and 70.4, so 71, for
    // an inert one.
    return QSize(int(std::ceil(w)), int(std::ceil(fm.height() + 2 * kPadY)));
}

void FlowChip::enterEvent(QEnterEvent *event)
{
    m_hovering = m_tappable;
    update();
    QAbstractButton::enterEvent(event);
    kit::confirmHoverOncePlaced(this, event);
}

void FlowChip::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FlowChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QColor fill = m_hovering ? Theme::opacity(Theme::textPrimary(), 0.10) : Theme::subtleFill();
    kit::paintChrome(p, r, r.height() / 2, fill, Theme::hairline());
    // Cheap to repeat on each paint: an unchanged shape is ignored, and a changed one moves the
    // ring only after this paint ends. An inert chip never asked for a ring, so nothing happens
    // for it.
    kit::setRingShape(this, r, r.height() / 2);
    if (isDown())
        p.setOpacity(0.7);
    qreal x = kPadX;
    if (m_tappable) {
        kit::paintSymbol(p, QStringLiteral("plus"), Theme::textPrimary(), QRectF(x, r.center().y() - kPlus / 2, kPlus, kPlus),
                         kPlus);
        x += kPlus + kPlusGap;
    }
    p.setFont(appFont(13, 400));
    p.setPen(Theme::textPrimary());
    // The extra point is slack for rounding. In the 84 wide example x is 23, which leaves 52 for
    // text 50.4 wide.
    p.drawText(QRectF(x, 0, r.width() - x - kPadX + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               text());
}

// MARK: FlowChips

FlowChips::FlowChips(QStringList items, TapAction onTap, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_onTap(std::move(onTap)), m_layout(new FlowLayout(8, 8, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The number of rows depends on the width given, so the height has to be worked out per width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    rebuild();
}

void FlowChips::setItems(const QStringList &items)
{
    // An equal list keeps the present chips, and with them their focus and hover state.
    if (items == m_items)
        return;
    m_items = items;
    rebuild();
}

void FlowChips::setOnTap(TapAction onTap)
{
    // Only gaining or losing an action changes how chips look and behave. Swapping one action for
    // another needs no rebuild, since a chip reads m_onTap when it is clicked.
    const bool changed = bool(onTap) != bool(m_onTap);
    m_onTap = std::move(onTap);
    if (changed)
        rebuild();
}

QList<FlowChip *> FlowChips::chips() const
{
    QList<FlowChip *> out;
    for (int i = 0; i < m_layout->count(); ++i)
        if (auto *chip = qobject_cast<FlowChip *>(m_layout->itemAt(i)->widget()))
            out.append(chip);
    return out;
}

int FlowChips::heightForWidth(int width) const
{
    return m_layout->heightForWidth(width);
}

void FlowChips::rebuild()
{
    // This can run while one of these chips is still delivering its click, because the tap action
    // may call setItems. Deleting the chips outright here would destroy the sender in the middle
    // of its signal.
    kit::retireAll(m_layout);
    const bool tappable = bool(m_onTap);
    for (const QString &item : std::as_const(m_items)) {
        auto *chip = new FlowChip(item, tappable, this);
        if (tappable) {
            connect(chip, &QAbstractButton::clicked, this, [this, item] {
                // Copy first: the action may replace the chips (and delete this one).
                const TapAction action = m_onTap;
                // The signal goes out before the action. If a slot calls setOnTap, this click
                // still runs the action that was set when it arrived.
                emit chipTapped(item);
                if (action)
                    action(item);
            });
        }
        m_layout->addWidget(chip);
    }
    updateGeometry();
}

// MARK: FlowChipsInline

FlowChipsInline::FlowChipsInline(QStringList items, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Must follow the creation of the row, which setItems looks up through layout().
    setItems(items);
}

void FlowChipsInline::setItems(const QStringList &items)
{
    m_items = items;
    QLayout *row = layout();
    kit::retireAll(row);
    for (const QString &item : items)
        row->addWidget(new Tag(item, Theme::Role::textSecondary, this));
    updateGeometry();
}

void FlowChip::keyPressEvent(QKeyEvent *event)
{
    // Keys not handled here go on to the base class, which keeps Space working.
    if (!kit::pressOnReturn(this, event))
        QAbstractButton::keyPressEvent(event);
}

bool FlowChip::event(QEvent *event)
{
    return kit::claimReturnShortcut(event) || QAbstractButton::event(event);
}

#include "moc_FlowChips.cpp"
