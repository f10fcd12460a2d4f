#pragma once
// The keys a keyboard user presses on a stop of the focus chain: Return on every stop, and Space
// on a button or a check box. A stop acts by a key when the key opens a popup, a menu or a sheet,
// changes the page, opens a link, moves the focus on, fills the clipboard, toggles the stop, edits
// its text, changes a view's rows or selection, sends a request, or changes the screen round it.
// A button, a check box, a drop-down or a control of our own acts by a signal of its own too (a
// click, a toggle), where something listens to it; an item view and a text field only by what the
// key did (the toolkit's `activated`, `returnPressed` and `editingFinished` come whether or not
// anything listens). Return is judged on a view whose rows a screen reader is offered to press (the
// rows open) or whose clicks are heard, and on a field whose Return the screen listens for, with a
// text in it (the walk types one into an empty field, and takes it out again); a list that only
// shows its rows, and a field whose Return nothing hears (a live filter, a form sent by its
// button), act by their arrows and their typing. A field of a form that cannot be sent yet (its
// button below it disabled) waits, as the button does. A stop that only shows text to read (a
// note, a document, a chart) is read, not pressed.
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
    // How many requests the client has had answered so far (a press that commits or searches
    // sends one); not counted where it is not given.
    std::function<int()> requestsAnswered;
};

// Presses each stop of the focus chain from `start` (the start included) by Return, and a button
// by Space too, and puts back what a press changed: what it opened is closed by Escape, a toggle
// toggled back, a screen it left shown again (`hooks.reshow`). Returns a line for every key a stop
// does not act by. `start` may be replaced on the way: on return, `start` is the walk's start on
// the screen as it shows then. A control that stands on many screens (the window's top bar, an
// app's tab strip: the same class and name) is pressed in the first walk of the run only.
QStringList pressEveryStop(QWidget *&start, const FocusPressHooks &hooks);

// Where a key left the focus (`focus`), as a keyboard user and a screen reader find it: empty where
// it is on a shown control or a named page with a name; otherwise what is wrong: on nothing, out
// of sight, on `firstStop` (the window's first stop before the key: fallen back there), on an
// unnamed widget or on a container.
QString focusLandingFault(QWidget *focus, const QWidget *firstStop);

} // namespace testsupport
