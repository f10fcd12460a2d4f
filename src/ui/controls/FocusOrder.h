#pragma once
// Tab through a screen in its reading order. A widget joins the keyboard's path where it is
// created, so a control made after the rest of its page (a header filled in once the page's data
// arrives, chips rebuilt by a filter, a button added to a row that already shows) was reached
// after everything else on the page. Here the path follows the page's layouts instead: top to
// bottom, leading to trailing along a row, as the page reads.
class QWidget;

#include <QList>

namespace kit {

// The stops inside `area` in the order its layouts place them: each widget's layout items in
// turn (a grid's and a form's by row, then column), nested layouts and widgets within, then the
// children no layout places (a scrolling page's content, an overlay). A table is one stop
// followed by its row of captions; what a control draws inside itself (a spin box's field, a
// view's cells) is the control's own, and so is what a control that hands its focus in holds (a
// framed field is the stop, its line inside it).
QList<QWidget *> readingOrderStops(QWidget *area);

// Puts `area`'s stops in that order on the keyboard's path, once.
void orderFocusByLayout(QWidget *area);

// Keeps `area`'s stops in reading order however its content is rebuilt: the order is put right
// whenever Tab or Shift+Tab is pressed in `area`'s window, before the key moves the focus.
void keepFocusInReadingOrder(QWidget *area);

} // namespace kit
