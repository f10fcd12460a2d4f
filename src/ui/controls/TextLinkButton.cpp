/*
 * Draws a text button as an underlined link and sizes it from the same font it paints with, so
 * text and box stay matched.
 */
#include "ui/controls/TextLinkButton.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

TextLinkButton::TextLinkButton(const QString &text, const QFont &font, int padding, QWidget *parent)
    : PlainButton(parent), m_font(font), m_padding(padding)
{
    m_font.setUnderline(true);
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size policy is fixed, so a new height takes effect only once the layout asks for the hint
// again.
void TextLinkButton::setBoxHeight(int height)
{
    m_height = height;
    updateGeometry();
}

QSize TextLinkButton::sizeHint() const
{
    const QFontMetricsF fm(m_font);
    // A text height of 16.3 gives 17 + 4 = 21, unless a positive box height replaces it.
    const int height = m_height > 0 ? m_height : int(std::ceil(fm.height())) + 4;
    return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 2 * m_padding, height);
}

void TextLinkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(m_font);
    p.setPen(Theme::textPrimary());
    p.drawText(QRectF(rect()).adjusted(m_padding, 0, -m_padding, 0), Qt::AlignCenter | Qt::TextSingleLine, text());
    paintFocusRing(p, QRectF(rect()), 4);
}

int inlineLinkSpacing(const QFont &textFont, int linkPadding)
{
    // A space of 4.4 rounds to 4; padding 3 leaves 1, padding 6 leaves 0.
    return std::max(0, int(std::lround(QFontMetricsF(textFont).horizontalAdvance(QLatin1Char(' ')))) - linkPadding);
}

#include "moc_TextLinkButton.cpp"
