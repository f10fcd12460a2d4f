/*
 * Presents a sort state that the owner holds: a click only runs the stored action, and the header
 * changes when the owner answers with setSort(). Text, glyph, colours and size are worked out by
 * kit helpers from the title, the two sort flags and the hover state, so no derived value is
 * stored here.
 */
#include "ui/controls/SortLabel.h"

#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/KitPainters.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

SortLabel::SortLabel(const QString &title, bool active, bool ascending, std::function<void()> action, QWidget *parent)
    : PlainButton(parent), m_title(title), m_active(active), m_ascending(ascending), m_action(std::move(action))
{
    kit::setAccessibleRole(this, QAccessible::ColumnHeader);
    setAccessibleName(title);
    updateAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The action is read at click time, so one given later through setAction() takes effect. An
    // empty std::function would throw when called, hence the check.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QString SortLabel::displayTitle() const
{
    return kit::sortLabelText(m_title);
}

QString SortLabel::glyphName() const
{
    return kit::sortGlyphName(m_active, m_ascending);
}

void SortLabel::setSort(bool active, bool ascending)
{
    if (active == m_active && ascending == m_ascending)
        return;
    m_active = active;
    m_ascending = ascending;
    updateAccessibility();
    // The size depends on whether the column is active, so the layout has to ask for the hint
    // again; a repaint alone would keep the old width.
    updateGeometry();
    update();
}

void SortLabel::updateAccessibility()
{
    // An unsorted column gets an empty value, which clears the direction it had before.
    kit::setAccessibleValue(this, !m_active ? QString()
                                            : (m_ascending ? QStringLiteral("Sorted ascending")
                                                           : QStringLiteral("Sorted descending")));
    kit::setAccessibleStates(this, false, false, false, m_active);
}

QColor SortLabel::titleColor() const
{
    return kit::sortTitleColor(m_active, isHovering());
}

QColor SortLabel::glyphColor() const
{
    return kit::sortGlyphColor(m_active, isHovering());
}

QSize SortLabel::sizeHint() const
{
    const QSizeF s = kit::sortLabelSize(m_title, m_active);
    return QSize(int(std::ceil(s.width())) + 1, int(std::ceil(s.height())) + 2);
}

void SortLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set before the focus ring, so a disabled header dims as a whole.
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF r(rect());
    paintFocusRing(p, r, 3);
    kit::paintSortLabel(p, r, m_title, m_active, m_ascending, isHovering());
}

#include "moc_SortLabel.cpp"
