#include "ui/controls/SortLabel.h"

#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
constexpr qreal kSpacing = 3;
constexpr qreal kTracking = 0.4;

QFont titleFont()
{
    return kit::trackedFont(10, 500, kTracking);
}
} // namespace

SortLabel::SortLabel(const QString &title, bool active, bool ascending, std::function<void()> action, QWidget *parent)
    : PlainButton(parent), m_title(title), m_active(active), m_ascending(ascending), m_action(std::move(action))
{
    kit::setAccessibleRole(this, QAccessible::ColumnHeader);
    setAccessibleName(title);
    updateAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

QString SortLabel::glyphName() const
{
    if (!m_active)
        return QStringLiteral("chevron.up.chevron.down");
    return m_ascending ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down");
}

void SortLabel::setSort(bool active, bool ascending)
{
    if (active == m_active && ascending == m_ascending)
        return;
    m_active = active;
    m_ascending = ascending;
    updateAccessibility();
    updateGeometry();
    update();
}

void SortLabel::updateAccessibility()
{
    kit::setAccessibleValue(this, !m_active ? QString()
                                            : (m_ascending ? QStringLiteral("Sorted ascending")
                                                           : QStringLiteral("Sorted descending")));
    kit::setAccessibleStates(this, false, false, false, m_active);
}

QColor SortLabel::titleColor() const
{
    return (m_active || isHovering()) ? Theme::textPrimary() : Theme::textSecondary();
}

QColor SortLabel::glyphColor() const
{
    if (m_active)
        return Theme::textPrimary();
    return Theme::opacity(Theme::textSecondary(), isHovering() ? 0.9 : 0.4);
}

QSize SortLabel::sizeHint() const
{
    const QFontMetricsF fm(titleFont());
    const qreal w = fm.horizontalAdvance(displayTitle()) + kSpacing + glyphSize();
    const qreal h = std::max(fm.height(), glyphSize());
    return QSize(int(std::ceil(w)) + 1, int(std::ceil(h)) + 2);
}

void SortLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isEnabled() ? 1.0 : 0.5);
    const QRectF r(rect());
    paintFocusRing(p, r, 3);
    const QFont font = titleFont();
    const QString text = displayTitle();
    const qreal textW = QFontMetricsF(font).horizontalAdvance(text);
    p.setFont(font);
    p.setPen(titleColor());
    p.drawText(QRectF(r.left(), r.top(), textW + 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               text);
    const qreal g = glyphSize();
    const QRectF glyphBox(r.left() + textW + kSpacing, r.center().y() - g / 2, g, g);
    kit::paintSymbol(p, glyphName(), glyphColor(), glyphBox, g);
}
