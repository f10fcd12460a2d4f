/*
 * Shows a keyword's source as a small fixed-size tag. setSource() stores the source and derives
 * the tooltip and accessible texts from it, while paintEvent() hands the stored value to the
 * painter that tables share.
 */
#include "ui/controls/PopularitySourceBadge.h"

#include "ui/Theme.h"
#include "ui/table/TablePainters.h"

#include <QPainter>

PopularitySourceBadge::PopularitySourceBadge(std::optional<QString> source, QWidget *parent)
    : QWidget(parent), m_source(std::move(source))
{
    setFixedSize(sizeHint());
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    // Passes a copy of m_source, so the constructor fills the tooltip and accessible texts by the
    // same path as later changes.
    setSource(m_source);
}

QString PopularitySourceBadge::textFor(const std::optional<QString> &source)
{
    // An empty optional equals no string, so a missing source falls through to the empty text.
    if (source == QStringLiteral("asa") || source == QStringLiteral("dictionary"))
        return QStringLiteral("APPLE");
    if (source == QStringLiteral("estimate"))
        return QStringLiteral("EST.");
    return {};
}

void PopularitySourceBadge::setSource(std::optional<QString> source)
{
    m_source = std::move(source);
    const QString help = tablepaint::sourceTagHelp(m_source);
    setToolTip(help);
    setAccessibleName(textFor(m_source));
    setAccessibleDescription(help);
    update();
}

void PopularitySourceBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    tablepaint::paintSourceTag(p, rect(), 0, m_source);
}

#include "moc_PopularitySourceBadge.cpp"
