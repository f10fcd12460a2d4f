/*
 * Builds the widgets that the list screens have in common. A page is a vertical scroll area around
 * one column, to whose layout the caller adds its content. The error line is created hidden and
 * from then on driven through showError.
 */
#include "keywords/lists/ListScreenFrame.h"

#include "ui/controls/PageScroll.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace listscreen {

ThemedLabel *plainLabel(const QString &text, const QFont &font, Theme::Role role, QWidget *parent)
{
    auto *label = new ThemedLabel(text, font, role, 1.0, parent);
    // QLabel otherwise guesses the format, and text that looks like HTML would be rendered as
    // markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

Page makePage(QWidget *parent, int columnWidth)
{
    Page page;
    page.scroll = new QScrollArea(parent);
    kit::makePageScroll(page.scroll);
    page.scroll->setFrameShape(QFrame::NoFrame);
    page.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const kit::PageColumn column = kit::makePageColumn(page.scroll, columnWidth);
    page.column = column.column;
    page.layout = column.layout;
    page.layout->setSpacing(16);
    return page;
}

ThemedLabel *makeErrorLine(QWidget *parent)
{
    ThemedLabel *line = plainLabel(QString(), appFont(12, 400), Theme::Role::negativeRed, parent);
    line->setWordWrap(true);
    line->hide();
    return line;
}

void showError(ThemedLabel *line, const std::optional<QString> &message)
{
    // A missing message and an empty one are treated alike: both clear and hide the line.
    const QString text = message.value_or(QString());
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

} // namespace listscreen
