/*
 * Replaces a check box's look with a track and a sliding knob, while QCheckBox still keeps the
 * state and handles clicks and keys. Painting reads the checked and enabled state afresh each
 * time, so the switch holds no state of its own.
 */
#include "ui/controls/ToggleSwitch.h"


#include "ui/Theme.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/Retire.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(const QString &accessibleName, QWidget *parent) : QCheckBox(parent)
{
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kit::followTheme(this);
    kit::ringFromOutside(this, 9);
}

QSize ToggleSwitch::sizeHint() const
{
    return QSize(32, 18);
}

bool ToggleSwitch::hitButton(const QPoint &pos) const
{
    // The whole box toggles, because the style's own hit area follows an indicator and label that
    // are not drawn here.
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    // Off: a grey track that reads against the card in both appearances.
    QColor fill = isChecked() ? Theme::accentBlue() : Theme::opacity(Theme::textTertiary(), 0.45);
    if (!isEnabled())
        fill = Theme::opacity(fill, 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    // At 32 by 18 the track is 31 by 17 and the knob 13 wide, so its left edge is at 2.5 when off
    // and 16.5 when on.
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 170));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

bool ToggleSwitch::focusNextPrevChild(bool next)
{
    return kit::keepFocusOfLeavingControl(this) || QCheckBox::focusNextPrevChild(next);
}

#include "moc_ToggleSwitch.cpp"
