#include "ui/controls/PageTabButton.h"

#include "ui/Formatting.h"
#include "ui/controls/KitAccessible.h"

PageTabButton::PageTabButton(const QString &title, QWidget *parent) : PlainButton(parent), m_title(title)
{
    // The role first: setting the name tells an active screen reader, which makes the button's
    // accessible interface then, and a push button's one unless the role is already known.
    kit::setAccessibleRole(this, QAccessible::PageTab);
    kit::setAccessibleStates(this, false, false, false, false);
    setAccessibleName(m_title);
}

void PageTabButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    kit::setAccessibleStates(this, false, false, false, selected);
    updateGeometry();
    update();
}

void PageTabButton::setCount(std::optional<qint64> count)
{
    if (count && *count < 1)
        count.reset();
    if (count == m_count)
        return;
    m_count = count;
    setAccessibleName(m_count ? m_title + QLatin1Char(' ') + countText() : m_title);
    updateGeometry();
    update();
}

QString PageTabButton::countText() const
{
    return m_count ? groupedInteger(*m_count) : QString();
}

#include "moc_PageTabButton.cpp"
