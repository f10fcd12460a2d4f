/*
 * Draws a faint full ring with a stronger arc over it; showing the widget turns its clock listener
 * on and hiding it turns the listener off.
 */
#include "ui/controls/SmallSpinner.h"

#include "ui/Theme.h"

#include <QPainter>

SmallSpinner::SmallSpinner(QWidget *parent) : QWidget(parent), m_clock(this)
{
    setFixedSize(12, 12);
    setAccessibleName(QStringLiteral("Loading"));
}

void SmallSpinner::showEvent(QShowEvent *)
{
    m_clock.setActive(true);
}

void SmallSpinner::hideEvent(QHideEvent *)
{
    m_clock.setActive(false);
}

void SmallSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(Theme::opacity(Theme::textSecondary(), 0.25), 1.6));
    p.drawEllipse(r);
    // Twelve steps a turn, one per tick of the shared clock.
    const int angle = kit::SpinnerClock::shared().phase() * 30;
    p.setPen(QPen(Theme::textSecondary(), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles counter-clockwise in sixteenths of a degree, so the minus turns the arc
    // clockwise: phase 3 gives 90 and a start of -1440.
    p.drawArc(r, -angle * 16, 100 * 16);
}

#include "moc_SmallSpinner.cpp"
