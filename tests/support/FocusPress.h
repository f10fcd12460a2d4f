#pragma once
// The keys a keyboard user presses on a stop of the focus chain: Return on every stop, and Space
// on a button or a check box. A stop acts by a key when the key clicks or toggles it, opens a popup,
// a menu or a sheet, changes the page, or edits or commits a text field; a stop that only shows
// text to read (a note, a document, a chart) is read, not pressed.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace testsupport {

// What a walk needs to press the stops of its screen and go on: `settle` waits for what a press
// started (answers, animations); `reshow` shows the screen again as the test first showed it, after
// a press left it (opened another page, closed the sheet walked, signed out), and returns the
// walk's start on it (null where it cannot).
struct FocusPressHooks {
    std::function<void()> settle;
    std::function<QWidget *()> reshow;
};

// Presses each stop of the focus chain from `start` (the start included) by Return, and a button
// by Space too, and puts back what a press changed: what it opened is closed by Escape, a toggle
// toggled back, a screen it left shown again (`hooks.reshow`). Returns a line for every key a stop
// does not act by. `start` may be replaced on the way: on return, `start` is the walk's start on
// the screen as it shows then. A control that stands on many screens (the window's top bar, an
// app's tab strip: the same class and name) is pressed in the first walk of the run only.
QStringList pressEveryStop(QWidget *&start, const FocusPressHooks &hooks);

} // namespace testsupport
