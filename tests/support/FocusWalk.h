#pragma once
// The keyboard's path through a window: Tab from a start round the window's whole focus chain,
// and every stop on it is a control a screen reader announces by name (never a container or a
// covering filler) and by a control's role with its action (a button, a tab, a link, a field, a
// list or a table: never a text without a link in it) that shows, and draws its focus, so a keyboard user sees where they are (a
// text field by its ring or frame, not by the caret that blinks in its text), and acts by the keys
// it answers to. The stops of a page come in its reading order: top to bottom, and leading to
// trailing along a row.
#include "support/FocusPress.h"

#include <QString>

class QWidget;

namespace testsupport {

// How `widget` is announced, for a failure message.
QString focusChainDescription(QWidget *widget);

// A file name for a screen's shot: "App page, Ratings & reviews" → "app-page-ratings-reviews".
QString focusShotName(const QString &screen);

// What is wrong with `widget` (in `window`) as a stop of the focus chain: nothing, or why it is not one.
QString focusStopFault(QWidget *window, QWidget *widget);

// The first stop of the keyboard's path inside `area`.
QWidget *firstFocusStopOf(QWidget *area);

// Tab from `start` round the window's whole focus chain, back to `start`, and Shift+Tab round the
// other way: a path that does not come back (caught in a loop, the focus left on nothing, a stop
// it stays on) is a fault, named with the loop's stops, and its stops are not pressed. Every stop is checked,
// and the first stop inside `shotArea`, focused, is saved as the user sees it ("focus-chain-"
// and the screen's shot name). A fault fails the running test, each listed on a line of its own;
// so does a stop of `shotArea` reached out of its reading order, a click target (a button, a
// clickable row of captions) no stop is, and a path of fewer than `fewestStops` stops besides the start. Then every stop is pressed
// (pressEveryStop, with `hooks`), and a key a stop does not act by is a fault too.
void walkFocusChain(const QString &screen, QWidget *start, QWidget *shotArea, int fewestStops = 4, const FocusPressHooks &hooks = {});

} // namespace testsupport
