/*
 * Builds a selectable card from two labels, a painted radio mark and an edge. A click does not
 * change the selection: the owner calls setSelected(), which updates the checked state, the
 * accessible state and the painting together. setSaving() dims and disables the card for as long
 * as the owner needs, leaving the selection as it was.
 */
#include "ui/controls/RadioCard.h"

#include "ui/Theme.h"
#include "ui/controls/KitAccessible.h"
#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr int kRadioCardPadding = 11;
// With the 14-point mark, the texts start at 11 + 14 + 9 = 34 from the left edge.
constexpr int kRadioCardGap = 9;
} // namespace

namespace kit {

void paintRadioMark(QPainter &painter, const QRectF &box, bool selected)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = selected ? Theme::textPrimary() : Theme::hairline();
    painter.setPen(QPen(ink, 1.2));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, so the 1.2-point stroke stays inside the box.
    painter.drawEllipse(box.adjusted(0.6, 0.6, -0.6, -0.6));
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(box.adjusted(3.5, 3.5, -3.5, -3.5));
    }
    painter.restore();
}

} // namespace kit

RadioCard::RadioCard(const QString &title, const QString &description, QWidget *parent) : PlainButton(parent)
{
    kit::setAccessibleRole(this, QAccessible::RadioButton);
    setAccessibleName(title);
    setAccessibleDescription(description);
    // setChecked() has no effect on a button that is not checkable, so setSelected() depends on
    // this.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    // The mark is painted in the leading padding; the texts start after it.
    row->setContentsMargins(kRadioCardPadding + int(kit::kRadioMarkSize) + kRadioCardGap, kRadioCardPadding, kRadioCardPadding, kRadioCardPadding);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *t = new ThemedLabel(title, appFont(13, 500), Theme::Role::textPrimary, 1.0, this);
    t->setWordWrap(true);
    texts->addWidget(t);
    auto *d = new ThemedLabel(description, appFont(12), Theme::Role::textSecondary, 1.0, this);
    d->setWordWrap(true);
    texts->addWidget(d);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    // The labels cover much of the card; letting the mouse through makes presses on the text reach
    // the button.
    for (QWidget *w : {static_cast<QWidget *>(t), static_cast<QWidget *>(d)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(1.0);
    // Kept disabled outside saving, so the card is then painted directly and not through the
    // effect.
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);
    kit::setAccessibleStates(this, true, false);
}

void RadioCard::setSelected(bool selected)
{
    // Runs before the early return, so the button's checked state is brought in line with the
    // argument even when m_selected already matches.
    setChecked(selected);
    if (selected == m_selected)
        return;
    m_selected = selected;
    kit::setAccessibleStates(this, true, selected);
    update();
}

void RadioCard::setSaving(bool saving)
{
    m_fade->setEnabled(saving);
    m_fade->setOpacity(saving ? 0.7 : 1.0);
    // A visible card that holds the focus keeps it while disabled, through
    // PlainButton::focusNextPrevChild().
    setEnabled(!saving);
}

QRectF RadioCard::markRect() const
{
    // Moved down by a point, so that it sits on the title's first line.
    return QRectF(kRadioCardPadding, kRadioCardPadding + 2, kit::kRadioMarkSize, kit::kRadioMarkSize);
}

void RadioCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Selection wins over hover, so a selected card looks the same under the pointer.
    if (m_selected)
        kit::strokeInside(p, QRectF(rect()), 8, Theme::textPrimary(), 1.2);
    else if (isHovering())
        kit::strokeInside(p, QRectF(rect()), 8, Theme::opacity(Theme::textSecondary(), 0.5), 1.0);
    else
        kit::strokeInside(p, QRectF(rect()), 8, Theme::hairline(), 1.0);
    kit::paintRadioMark(p, markRect(), m_selected);
    paintFocusRing(p, QRectF(rect()), 8);
}

#include "moc_RadioCard.cpp"
