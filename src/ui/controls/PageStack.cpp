#include "ui/controls/PageStack.h"

#include "ui/controls/Retire.h"

#include <QVBoxLayout>

PageStack::PageStack(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

int PageStack::addWidget(QWidget *page)
{
    m_pages.append(page);
    m_layout->addWidget(page);
    if (m_current < 0) {
        m_current = 0;
        page->show();
    } else {
        page->hide();  // a hidden page takes no room in the layout
    }
    return int(m_pages.size()) - 1;
}

void PageStack::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_pages.size() || index == m_current)
        return;
    QWidget *old = currentWidget();
    m_current = index;
    QWidget *page = m_pages.at(index);
    page->show();
    if (old) {
        // A click on a tab leaves the focus that was in the page it hides in the page it shows.
        kit::handFocusOver(old, page);
        old->hide();
    }
    updateGeometry();
    emit currentChanged(index);
}

#include "moc_PageStack.cpp"
