/*
 * Paints one rounded rectangle and calls the two stored colour functions on each paint; an empty
 * function means no fill or no outline.
 */
#include "feedback/inbox/FeedbackBox.h"

#include <QPainter>

FeedbackBox::FeedbackBox(ColorFn fill, ColorFn edge, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_edge(std::move(edge)), m_radius(radius)
{
}

void FeedbackBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a unit in, so the 1-wide pen stays inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(m_fill ? m_fill() : QColor(Qt::transparent));
    p.setPen(m_edge ? QPen(m_edge(), 1) : QPen(Qt::NoPen));
    p.drawRoundedRect(r, m_radius, m_radius);
}

#include "moc_FeedbackBox.cpp"
