/*
 * Draws a selection checkbox and a toolbar that slides over the bottom of an area while something
 * is selected. The checkbox holds only the state it is given. The toolbar reports its buttons as
 * signals and is placed by attachOverlay, then shown or sent away by setPresented. One number,
 * m_t, from 0 (below the area's edge) to 1 (in place), drives its position, its shadow and its
 * fade; the animation and the area's resizes both go through applyTransition. The scrolling pages
 * of the area get extra bottom margin while the bar is presented.
 */
#include "ui/controls/SelectionControls.h"

#include "ui/Theme.h"
#include "ui/controls/AppButton.h"
#include "ui/controls/ControlStyle.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/KitPainters.h"
#include "ui/controls/ThemedLabel.h"
#include "ui/controls/Underlay.h"

#include <QGraphicsOpacityEffect>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

// MARK: SelectionCheckbox

SelectionCheckbox::SelectionCheckbox(bool selectsAll, QWidget *parent) : PlainButton(parent), m_selectsAll(selectsAll)
{
    kit::setAccessibleRole(this, QAccessible::CheckBox);
    setAccessibleName(selectsAll ? QStringLiteral("Select all") : QStringLiteral("Select"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshAccessibility();
}

void SelectionCheckbox::setState(bool isOn, bool mixed)
{
    if (isOn == m_on && mixed == m_mixed)
        return;
    m_on = isOn;
    m_mixed = mixed;
    refreshAccessibility();
    update();
}

void SelectionCheckbox::refreshAccessibility()
{
    // Mixed wins over on: with both set, the box is reported as mixed and not as checked.
    kit::setAccessibleStates(this, true, m_on && !m_mixed, m_mixed);
    kit::setAccessibleValue(this, kit::selectionCheckboxValue(m_on, m_mixed));
}

QString SelectionCheckbox::symbolName() const
{
    return kit::selectionCheckboxSymbol(m_on, m_mixed);
}

QColor SelectionCheckbox::tint() const
{
    return kit::selectionCheckboxTint(m_on, m_mixed);
}

void SelectionCheckbox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(p, QRectF(rect()), 4);
    if (isDown())
        p.setOpacity(0.7);
    kit::paintSelectionCheckbox(p, QRectF(rect()), m_on, m_mixed);
}

// MARK: SelectionToolbar

SelectionToolbar::SelectionToolbar(bool showsRemove, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    m_countLabel = new ThemedLabel(countText(), appFont(13, 600), Theme::Role::textPrimary, 1.0, this);
    auto *hint = new ThemedLabel(kit::selectionHintText(), appFont(11, 400),
                                 Theme::Role::textTertiary, 1.0, this);
    row->addWidget(m_countLabel);
    row->addWidget(hint);
    row->addSpacing(0);
    row->addStretch(1);
    m_copy = new AppButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), AppButtonVariant::secondary,
                           AppButtonSize::small, this);
    row->addWidget(m_copy);
    connect(m_copy, &QAbstractButton::clicked, this, &SelectionToolbar::copyRequested);
    if (showsRemove) {
        m_remove = new AppButton(QStringLiteral("Remove"), QStringLiteral("trash"), AppButtonVariant::secondary,
                                 AppButtonSize::small, this);
        row->addWidget(m_remove);
        connect(m_remove, &QAbstractButton::clicked, this, &SelectionToolbar::removeRequested);
    }
    m_clear = new AppButton(QStringLiteral("Clear"), std::nullopt, AppButtonVariant::ghost, AppButtonSize::small, this);
    row->addWidget(m_clear);
    connect(m_clear, &QAbstractButton::clicked, this, &SelectionToolbar::clearRequested);
    // The flexible space is at least 12 points.
    setMinimumWidth(sizeHint().width() + 12);

    // The shadow is painted by a separate underlay, beyond the bar's own rectangle. It is shifted
    // down by 6, and the bottom margin is the largest to leave room for it.
    m_underlay = Underlay::attach(this, QMarginsF(28, 20, 28, 36), [](QPainter &p, const QRectF &r) {
        Underlay::paintRoundedShadow(p, r, 12, QColor::fromRgbF(0, 0, 0, 0.28f), 16, QPointF(0, 6));
    });
    kit::setAccessibleRole(this, QAccessible::ToolBar);
    setAccessibleName(countText());
    m_animation.setEasingCurve(kit::easeInOut());
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { applyTransition(v.toReal()); });
    // Runs when an animation reaches its end, not when setPresented stops one halfway, so a
    // reversed bar isn't hidden too early.
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        // The fade is only needed while the bar moves.
        setGraphicsEffect(nullptr);
        // setGraphicsEffect(nullptr) has just deleted the effect, so the pointer must go too;
        // setPresented makes a new one when it finds null.
        m_fade = nullptr;
        if (!m_presented)
            hide();
    });
    kit::followTheme(this);
}

QString SelectionToolbar::countText() const
{
    return kit::selectionCountText(m_count);
}

void SelectionToolbar::setCount(qint64 count)
{
    m_count = count;
    // Nothing selected sends the toolbar away: while it fades out it keeps the count it had,
    // rather than "0 selected".
    if (count == 0)
        return;
    m_countLabel->setText(countText());
    setAccessibleName(countText());
}

void SelectionToolbar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintChrome(p, QRectF(rect()), 12, Theme::cardBackground(), Theme::hairline());
}

// Moves the bar into `area`, which must not be null, and watches that area's resizes instead of
// the former one's. setParent hides a widget, so its visibility is set again at the end.
void SelectionToolbar::attachOverlay(QWidget *area)
{
    if (m_area)
        m_area->removeEventFilter(this);
    m_area = area;
    setParent(area);
    area->installEventFilter(this);
    m_t = m_presented ? 1 : 0;
    applyTransition(m_t);
    setVisible(m_presented);
}

QRect SelectionToolbar::overlayGeometry() const
{
    if (!m_area)
        return geometry();
    const int h = sizeHint().height();
    const int w = std::max(minimumWidth(), m_area->width() - 48);
    // In an area of 800 by 600 with a bar 48 high: x 24, y 600 - 18 - 48 = 534, width 752. In a
    // narrow area the minimum width wins and the bar runs past the right margin.
    return QRect(24, m_area->height() - 18 - h, w, h);
}

void SelectionToolbar::applyTransition(qreal t)
{
    m_t = t;
    if (m_area) {
        QRect g = overlayGeometry();
        // Moves in from the bottom edge of the area.
        const int travel = m_area->height() - g.top();
        // With the bar's top at 534 in an area 600 high, the travel is 66: at t = 0 the bar starts
        // right at the bottom edge, at 0.5 it is 33 below its place, at 1 it is there.
        g.translate(0, int(std::lround((1 - t) * travel)));
        setGeometry(g);
    }
    m_underlay->setOpacity(t);
    if (m_fade)
        m_fade->setOpacity(t);
}

void SelectionToolbar::setPresented(bool presented)
{
    if (presented == m_presented)
        return;
    m_presented = presented;
    keepRoomBelow(presented);
    // Stopping leaves m_t where the bar had got to, and the next run starts from it, so a change
    // of mind halfway turns the bar round without a jump.
    m_animation.stop();
    if (presented) {
        show();
        raise();
    }
    const int duration = kit::motionDuration(250);
    // Without motion, or with no visible area to move in, the end state is applied at once. The
    // finished handler doesn't run then, so the bar is hidden or shown here.
    if (duration == 0 || !m_area || !m_area->isVisible()) {
        applyTransition(presented ? 1 : 0);
        setVisible(presented);
        return;
    }
    if (!m_fade) {
        m_fade = new QGraphicsOpacityEffect(this);
        // Given the current opacity before it is installed, so the bar doesn't flash at the
        // effect's default. A reversal halfway keeps the effect it already has.
        m_fade->setOpacity(m_t);
        setGraphicsEffect(m_fade);
    }
    m_animation.setStartValue(m_t);
    m_animation.setEndValue(presented ? 1.0 : 0.0);
    m_animation.setDuration(duration);
    m_animation.start();
}

void SelectionToolbar::keepRoomBelow(bool kept)
{
    if (!m_area)
        return;
    // The room is kept as a bottom margin of each page's content: the bar's height, its gap to
    // the area's edge, and the page's own padding above the bar.
    static const char *roomProperty = "qmSelectionBarRoom";
    const int room = kept ? overlayGeometry().height() + 18 : 0;
    const QList<QScrollArea *> scrolls = m_area->findChildren<QScrollArea *>();
    for (QScrollArea *scroll : scrolls) {
        // The outermost scrolling pages only: a scroll area inside one scrolls with it.
        bool nested = false;
        for (QWidget *up = scroll->parentWidget(); up && up != m_area; up = up->parentWidget())
            nested = nested || qobject_cast<QScrollArea *>(up);
        QWidget *content = scroll->widget();
        if (nested || !content || !content->layout() || scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
            continue;
        QMargins margins = content->layout()->contentsMargins();
        // The property remembers how much room was added to this page, so its own margin can be
        // recovered: a bottom of 20 with a room of 66 becomes 86, and later 86 - 66 + 0 = 20. A
        // repeated call with the same room changes nothing.
        const int before = content->property(roomProperty).toInt();
        if (before == room)
            continue;
        margins.setBottom(margins.bottom() - before + room);
        content->layout()->setContentsMargins(margins);
        content->setProperty(roomProperty, room);
    }
}

bool SelectionToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // Placed again at the current m_t, so a resize in the middle of a slide keeps the bar's
    // progress. The event is only observed and still reaches the area.
    if (watched == m_area && event->type() == QEvent::Resize)
        applyTransition(m_t);
    return QWidget::eventFilter(watched, event);
}

#include "moc_SelectionControls.cpp"
