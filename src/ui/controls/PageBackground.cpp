/*
 * Copies the page's palette, sets both ground roles to the theme's colour and shares the result
 * with the scroll area and viewport.
 */
#include "ui/controls/PageBackground.h"

#include "ui/Theme.h"

#include <QAbstractScrollArea>
#include <QPalette>
#include <QWidget>

namespace kit {

void applyPageBackground(QWidget *page, QAbstractScrollArea *scroll)
{
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Theme::pageBackground());
    pal.setColor(QPalette::Base, Theme::pageBackground());
    page->setPalette(pal);
    // A plain QWidget paints its palette's ground only with this on.
    page->setAutoFillBackground(true);
    if (!scroll)
        return;
    scroll->setPalette(pal);
    scroll->viewport()->setPalette(pal);
    scroll->viewport()->setAutoFillBackground(true);
}

} // namespace kit
