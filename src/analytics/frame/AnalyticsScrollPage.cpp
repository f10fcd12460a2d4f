#include "analytics/frame/AnalyticsScrollPage.h"

#include "ui/controls/KitPaint.h"
#include "ui/controls/PageBackground.h"
#include "ui/controls/PageScroll.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

AnalyticsScrollPage makeAnalyticsScrollPage(QWidget *owner, int maxWidth, int spacing)
{
    AnalyticsScrollPage page;
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    page.scroll = new QScrollArea(owner);
    page.scroll->setWidgetResizable(true);
    page.scroll->setFrameShape(QFrame::NoFrame);
    page.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::makePageScroll(page.scroll);
    outer->addWidget(page.scroll);
    auto *content = new QWidget;
    auto *centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 24, 24, 24);
    page.column = new QWidget(content);
    page.column->setMaximumWidth(maxWidth);
    centre->addStretch(0);
    centre->addWidget(page.column, 1);
    centre->addStretch(0);
    page.layout = new QVBoxLayout(page.column);
    page.layout->setContentsMargins(0, 0, 0, 0);
    page.layout->setSpacing(spacing);
    page.scroll->setWidget(content);
    QScrollArea *scroll = page.scroll;
    kit::applyPageBackground(owner, scroll);
    kit::followTheme(owner, [owner, scroll] { kit::applyPageBackground(owner, scroll); });
    return page;
}
