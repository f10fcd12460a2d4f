/*
 * Fills a widget held at one point high with the theme's border colour, which is read again at
 * every paint.
 */
#include "ui/controls/HairlineDivider.h"

#include "ui/Theme.h"
#include "ui/controls/KitPaint.h"

#include <QPainter>

HairlineDivider::HairlineDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    kit::followTheme(this);
}

void HairlineDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::hairline());
}

#include "moc_HairlineDivider.cpp"
