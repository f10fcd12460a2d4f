/*
 * Paints a named symbol in a square of fixed size and pairs it with a text label in a row. The
 * colour is held as a function and asked for at each paint, so a repaint is enough to pick up a
 * new theme.
 */
#include "ui/controls/SymbolView.h"

#include "ui/controls/KitPaint.h"
#include "ui/controls/ThemedLabel.h"

#include <QHBoxLayout>

#include <QPainter>

// Captures the role rather than a colour, so the theme is looked up on each call.
SymbolView::SymbolView(const QString &name, qreal size, Theme::Role role, qreal opacity, QWidget *parent)
    : SymbolView(name, size, std::function<QColor()>([role, opacity] { return Theme::opacity(Theme::color(role), opacity); }),
                 parent)
{
}

SymbolView::SymbolView(const QString &name, qreal size, std::function<QColor()> tint, QWidget *parent)
    : QWidget(parent), m_name(name), m_size(size), m_tint(std::move(tint))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The side is rounded up, 12.5 to 13, and stays fixed: a new name or tint needs a repaint but
    // no new layout.
    setFixedSize(sizeHint());
    // A decoration: the control around it carries the label.
    setAccessibleName(QString());
    kit::followTheme(this);
}

void SymbolView::setName(const QString &name)
{
    m_name = name;
    update();
}

// The function must not be empty, as paintEvent() and tint() call it without a check.
void SymbolView::setTint(std::function<QColor()> tint)
{
    m_tint = std::move(tint);
    update();
}

QSize SymbolView::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    kit::paintSymbol(p, m_name, m_tint(), QRectF(rect()), m_size);
}

SymbolLabel::SymbolLabel(const QString &symbol, qreal symbolSize, const QString &text, const QFont &font, Theme::Role role,
                         int spacing, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // Symbol and label get the same role and full opacity, which keeps them in one colour.
    m_symbol = new SymbolView(symbol, symbolSize, role, 1.0, this);
    m_label = new ThemedLabel(text, font, role, 1.0, this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

#include "moc_SymbolView.cpp"
