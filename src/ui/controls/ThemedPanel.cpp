/*
 * Paints the fill first and the outline over it, asking both colour functions again on each paint.
 */
#include "ui/controls/ThemedPanel.h"

#include "ui/controls/KitPaint.h"

#include <QPainter>

ThemedPanel::ThemedPanel(qreal radius, ColorFn fill, ColorFn outline, QWidget *parent)
    : QFrame(parent), m_radius(radius), m_fill(std::move(fill)), m_outline(std::move(outline))
{
    kit::followTheme(this);
}

void ThemedPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_fill) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill());
        p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    if (m_outline) {
        p.setPen(QPen(m_outline(), 1));
        p.setBrush(Qt::NoBrush);
        // A 1-wide pen straddles its path: the half-unit inset keeps the line inside the widget,
        // and the smaller radius keeps its corners concentric.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
    }
}

#include "moc_ThemedPanel.cpp"
