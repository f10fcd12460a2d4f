/*
 * Paints a fixed-height strip in a colour looked up at paint time, so a repaint is enough to show
 * a changed theme.
 */
#include "analytics/funnels/FunnelsRule.h"

#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QPainter>

FunnelsRule::FunnelsRule(QWidget *parent, int height, bool band) : QWidget(parent), m_band(band)
{
    setFixedHeight(height);
    kit::followTheme(this);
}

void FunnelsRule::paintEvent(QPaintEvent *) { QPainter(this).fillRect(rect(), m_band ? Theme::subtleFill() : Theme::hairline()); }

#include "moc_FunnelsRule.cpp"
