/*
 * Close button of 18 by 18 pixels that centres a 10 pixel cross (4 + 10 + 4) and draws the focus
 * ring around the whole area.
 */
#include "ui/controls/BannerDismissButton.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>

BannerDismissButton::BannerDismissButton(const QString &help, QWidget *parent) : PlainButton(parent)
{
    setFixedSize(18, 18);
    setToolTip(help);
    setAccessibleName(QStringLiteral("Dismiss"));
}

void BannerDismissButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSymbol(p, QRectF(4, 4, 10, 10), QStringLiteral("xmark"), Theme::textSecondary());
    paintFocusRing(p, QRectF(rect()), 4);
}

#include "moc_BannerDismissButton.cpp"
