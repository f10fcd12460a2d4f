#pragma once
// One option of an exclusive choice drawn as a card (the setup pages' modes): the kit's radio mark,
// a title and a description, inside a rounded edge that is stronger while selected and while the
// pointer is over it. The owner holds the choice: a click, Space, Return or a screen reader's
// press emits clicked(), and the owner calls setSelected. A screen reader meets a radio button
// named by the title, described by the description, checked while selected.
#include "ui/controls/PlainButton.h"

class QGraphicsOpacityEffect;
class QPainter;
class QRectF;

namespace kit {
// The one radio mark of the kit, in a 14 x 14 box: a 1.2-point ring, primary text while selected
// (with a filled dot inset by 3.5), the hairline colour otherwise. Colours are read at paint time.
void paintRadioMark(QPainter &painter, const QRectF &box, bool selected);
inline constexpr qreal kRadioMarkSize = 14;
} // namespace kit

class RadioCard : public PlainButton {
    Q_OBJECT
public:
    RadioCard(const QString &title, const QString &description, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // While a choice is being saved: the card is disabled and drawn at 0.7.
    void setSaving(bool saving);
    // Where the mark is drawn, in the card's coordinates.
    QRectF markRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void hoverChanged() override { update(); }

private:
    bool m_selected = false;
    QGraphicsOpacityEffect *m_fade;
};
