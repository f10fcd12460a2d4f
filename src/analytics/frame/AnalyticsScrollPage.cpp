/*
 * Fills an owner widget with a borderless vertical scroll area and returns the column and layout
 * that callers put their content in.
 */
#include "analytics/frame/AnalyticsScrollPage.h"

#include "ui/controls/KitPaint.h"
#include "ui/controls/PageBackground.h"
#include "ui/controls/PageScroll.h"

#include <QScrollArea>
#include <QVBoxLayout>

AnalyticsScrollPage makeAnalyticsScrollPage(QWidget *owner, int maxWidth, int spacing)
{
    AnalyticsScrollPage page;
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    page.scroll = new QScrollArea(owner);
    page.scroll->setFrameShape(QFrame::NoFrame);
    page.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::makePageScroll(page.scroll);
    outer->addWidget(page.scroll);
    // The column's width includes its padding on both sides: a `maxWidth` of 720 asks for 768.
    const kit::PageColumn column = kit::makePageColumn(page.scroll, maxWidth + 2 * 24);
    page.column = column.column;
    page.layout = column.layout;
    page.layout->setSpacing(spacing);
    QScrollArea *scroll = page.scroll;
    kit::applyPageBackground(owner, scroll);
    // The background is applied again on theme changes; `owner` scopes that callback.
    kit::followTheme(owner, [owner, scroll] { kit::applyPageBackground(owner, scroll); });
    return page;
}
