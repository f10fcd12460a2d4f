#include "ui/controls/BusyIndicator.h"

#include <QPainter>

BusyIndicator::BusyIndicator(int size, Theme::Role role, QWidget *parent) : QWidget(parent), m_role(role)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("In progress"));
    kit::followTheme(this);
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
    kit::paintSpinner(p, QRectF(rect()), Theme::color(m_role), kit::SpinnerClock::shared().phase());
}
