#pragma once
// The scroll area a screen's page sits in. It is no stop of the keyboard's path (its controls are;
// a focus stop that covers the page says nothing and shows no ring), and it brings whatever takes
// the focus inside it into sight, whole (a tall one: its caret or current row), however the focus
// arrived but by a click: Tab from outside the page (the top bar, a banner) as well as from
// within, a screen reader.
class QLayout;
class QScrollArea;
class QString;
class QVBoxLayout;
class QWidget;

namespace kit {

void makePageScroll(QScrollArea *scroll);

// A scroll area whose content holds nothing to focus (a conversation's messages, a wide chart): it
// is a stop of the keyboard's path itself, named `name`, so the arrows and Page Up/Down scroll it,
// and it draws the kit's focus ring while the keyboard brought the focus there.
void makeReadingScroll(QScrollArea *scroll, const QString &name);

// A page's column in its scroll area (which fills the screen to the window's edges, so that its
// bar runs along the window's edge): at most `maxWidth` wide, its `padding` on every side
// included, and centred in the width the page has beside the scroll bar whether the bar shows or
// not. So the column stands at one x with one width on every page, and a page that grows long
// enough to scroll does not move. The column is named "pageColumn"; its layout is padded.
struct PageColumn {
    QWidget *page = nullptr;        // the scroll area's widget
    QWidget *column = nullptr;
    QVBoxLayout *layout = nullptr;  // the column's
};
PageColumn makePageColumn(QScrollArea *scroll, int maxWidth, int padding = 24);

// Keeps the vertical scroll bar's room at the right of `centre` (the layout of the scroll area's
// widget) while the bar is hidden: its right margin is what it was given, plus the bar's width
// whenever the bar does not show.
void keepScrollBarRoom(QScrollArea *scroll, QLayout *centre);
// Whether that room is kept (it is, from keepScrollBarRoom on): a page whose content scrolls itself
// and leaves the scroll area nothing to scroll gives it up.
void keepScrollBarRoom(QScrollArea *scroll, bool kept);

} // namespace kit
