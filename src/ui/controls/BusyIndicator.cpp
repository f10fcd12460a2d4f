/*
 * Square spinner that takes its turning phase from a shared clock. Show and hide events switch its
 * clock listener on and off, so it is active only while the widget is shown.
 */
#include "ui/controls/BusyIndicator.h"

#include <QPainter>

BusyIndicator::BusyIndicator(int size, Theme::Role role, QWidget *parent) : QWidget(parent), m_role(role)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("In progress"));
    kit::followTheme(this);
}

// Does not follow the theme: the callback supplies the colour at each paint.
BusyIndicator::BusyIndicator(int size, std::function<QColor()> tint, QWidget *parent) : QWidget(parent), m_tint(std::move(tint))
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("In progress"));
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spinner.setActive(true);
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spinner.setActive(false);
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A tint callback, when set, wins over the role.
    kit::paintSpinner(p, QRectF(rect()), m_tint ? m_tint() : Theme::color(m_role), kit::SpinnerClock::shared().phase());
}

#include "moc_BusyIndicator.cpp"
