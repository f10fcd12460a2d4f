#pragma once
// A borderless button that reads as a link: its text underlined, in the primary text colour, the
// whole box the click target. A click, Space, Return and a screen reader's press all run it, and
// its focus from the keyboard shows as the kit's ring.
#include "ui/controls/PlainButton.h"

#include <QFont>

class TextLinkButton : public PlainButton {
    Q_OBJECT
public:
    // `font` is drawn underlined; `padding` stands left and right of the text.
    TextLinkButton(const QString &text, const QFont &font, int padding, QWidget *parent = nullptr);
    // A height of its own (the row it sits in), instead of the text's and 4 points.
    void setBoxHeight(int height);
    QFont linkFont() const { return m_font; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont m_font;
    int m_padding;
    int m_height = 0;
};

// The spacing of a row between a text set in `textFont` and a link after it whose own box starts
// `linkPadding` before its text: one word's space, as between the words of the sentence they make.
int inlineLinkSpacing(const QFont &textFont, int linkPadding);
