#include "ui/controls/SymbolView.h"

#include "ui/controls/KitPaint.h"

#include <QPainter>

SymbolView::SymbolView(const QString &name, qreal size, Theme::Role role, qreal opacity, QWidget *parent)
    : SymbolView(name, size, std::function<QColor()>([role, opacity] { return Theme::opacity(Theme::color(role), opacity); }),
                 parent)
{
}

SymbolView::SymbolView(const QString &name, qreal size, std::function<QColor()> tint, QWidget *parent)
    : QWidget(parent), m_name(name), m_size(size), m_tint(std::move(tint))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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
