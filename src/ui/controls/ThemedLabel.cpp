#include "ui/controls/ThemedLabel.h"

#include "ui/controls/KitPaint.h"

#include <QPainter>
#include <QStyle>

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

void ThemedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Only a label that was polished before: the first use of the theme installs the application's
    // style, which tells every widget, the label being made included, of the new style.
    if (event->type() == QEvent::StyleChange && testAttribute(Qt::WA_WState_Polished))
        applyColor();
}

void ThemedLabel::setElided(Qt::TextElideMode mode)
{
    m_elide = mode;
    setWordWrap(false);
    setProperty("qmElides", mode != Qt::ElideNone);
    // Asks for its whole text, takes less down to the ellipsis.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    updateGeometry();
    update();
}

QSize ThemedLabel::minimumSizeHint() const
{
    if (m_elide == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    const QSize base = QLabel::minimumSizeHint();
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + 2 * margin(), base.height());
}

int ThemedLabel::heightForWidth(int width) const
{
    if (!wordWrap())
        return QLabel::heightForWidth(width);
    // Layouts ask a wrapped label its height for a width over and over (each activation of a
    // layout forgets its own answers, and a card is measured before it is shown): the text is
    // laid out once per width while nothing it depends on changes.
    const HeightInputs inputs{text(), font(), contentsMargins(), margin(), indent(), frameWidth(), alignment(), textFormat()};
    if (!(inputs == m_heightInputs)) {
        m_heightInputs = inputs;
        m_heights.clear();
    }
    for (const auto &[w, h] : std::as_const(m_heights))
        if (w == width)
            return h;
    const int height = QLabel::heightForWidth(width);
    if (m_heights.size() >= 4)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

void ThemedLabel::paintEvent(QPaintEvent *event)
{
    if (m_elide == Qt::ElideNone || textFormat() == Qt::RichText) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QString line = text().section(QLatin1Char('\n'), 0, 0);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.setFont(font());
    p.drawText(area, int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextSingleLine,
               fontMetrics().elidedText(line, m_elide, area.width()));
}

#include "moc_ThemedLabel.cpp"
