#include "ui/controls/ThemedLabel.h"

#include "ui/controls/KitPaint.h"

ThemedLabel::ThemedLabel(const QString &text, const QFont &font, Theme::Role role, qreal opacity, QWidget *parent)
    : ThemedLabel(text, font, ColorFn([role, opacity] { return Theme::opacity(Theme::color(role), opacity); }), parent)
{
}

ThemedLabel::ThemedLabel(const QString &text, const QFont &font, ColorFn color, QWidget *parent)
    : QLabel(parent), m_color(std::move(color))
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    applyColor();
    kit::followTheme(this, [this] { applyColor(); });
}

void ThemedLabel::setColorRole(Theme::Role role, qreal opacity)
{
    setColorFunction([role, opacity] { return Theme::opacity(Theme::color(role), opacity); });
}

void ThemedLabel::setColorFunction(ColorFn color)
{
    m_color = std::move(color);
    applyColor();
}

void ThemedLabel::applyColor()
{
    QPalette pal = palette();
    const QColor c = currentColor();
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Text, c);
    setPalette(pal);
}
