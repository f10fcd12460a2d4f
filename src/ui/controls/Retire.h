#pragma once
// Replacing what a frame, a sheet or a section shows. The widgets that go may be on the call stack:
// a click, a key or a screen reader's press on one of their own controls is what asked for the new
// content (a notice's button that opens another page, a chip that removes itself, a row that opens
// its details). Deleting them there pulls the widget out from under its own event handler. Every
// replacement goes through these instead: the widget leaves the screen and the widget tree (its
// layout, the focus chain, lookups, the accessibility tree) and stops hearing the given sender at
// once, and is deleted once the event being handled has returned, or with its former parent if
// that goes first.
#include <QStringList>

#include <functional>

class QLayout;
class QObject;
class QWidget;

namespace kit {

// Takes `widget` off the screen now and deletes it later; it no longer receives any signal of
// `stopHearing` (itself and its children alike), so a change of the model it showed cannot reach it
// in the meantime. Null is allowed and does nothing.
void retire(QWidget *widget, const QObject *stopHearing = nullptr);

// Empties `layout`: every widget in it, nested layouts included, is retired as above; the layout
// items and nested layouts themselves (never on the call stack) are deleted at once.
void retireAll(QLayout *layout, const QObject *stopHearing = nullptr);

// Puts `fresh` where `old` stands in its parent's layout (nested rows included) and retires `old`.
// Returns whether `old` was found there; it is retired either way.
bool replace(QWidget *old, QWidget *fresh, const QObject *stopHearing = nullptr);

// Replaces what `frame` shows: the widgets of its layout are retired as retireAll does, and `build`
// fills the layout again. The control that held the focus hands it to its successor in the new
// content (the control of the same object name, else of the same accessible name: a chip by its
// code, a button by what it says), as retire does. While there is none that can take it (a button
// disabled while the work it started runs), the frame keeps the focus, and the successor takes it
// once it can.
void replaceContent(QWidget *frame, const std::function<void()> &build, const QObject *stopHearing = nullptr);

// Content about to leave the screen may hold the keyboard focus (a row whose Return opened
// another page, a field left there before a click on a tab or a section). Hiding it lets the
// toolkit pass the focus on as Tab would: to the window's first stop or the next one after it,
// ringed, on a control that has nothing to do with what now shows, and a page scrolls to it. If
// the focus is on `leaving` or inside it, this gives it to `to` (what takes its place, or the
// frame it stood in) as a program does, so no ring shows, and no page scrolls to it; Tab then
// goes on from there. Returns whether it moved the focus.
bool handFocusOver(QWidget *leaving, QWidget *to);

// Whether the focus is being handed over as above right now (a page's scroll area, which brings
// a focused stop into sight, leaves itself where it is then).
bool handingFocusOver();

// Content that goes while a control in it holds the focus (retired, or the control hidden) leaves
// the focus with the widget it stood in, which holds it for the control's successor: the first
// control of the same object name (else of the same accessible name) that shows there, enabled,
// takes it, unringed, as soon as it does (at once, once the layout places it, once it is enabled);
// so does the control itself shown again. The hold ends when the focus moves on. Where what
// replaced the control, or what it opened, is known by its owner and not by its name (a pin button
// whose view moved to the other list, a row that opened its conversation), the owner hands it over
// with takeHeldFocus.

// Gives `successor` the focus a widget holds as above (`holder` itself or a widget inside it, where
// given), at once or once `successor` shows and is enabled. Returns whether the focus was held.
bool takeHeldFocus(QWidget *successor, const QWidget *holder = nullptr);

// As takeHeldFocus, where no control of the names the focus is held for shows once the new content
// is in place (a page that turned into another state): `to` takes it where it is a named page or
// a stop itself, else the first control in it.
bool takeHeldFocusUnlessNamed(QWidget *to, const QWidget *holder = nullptr);

// Where the focus is on `leaving` or inside it (content about to be hidden), `holder` takes it as
// retire's frame does and holds it for that control. Returns whether it did.
bool holdFocusOf(QWidget *leaving, QWidget *holder);

// Whether the focus widget holds the focus for a control that left.
bool focusIsHeld();

// A kit control asked to pass its focus on, as Tab would, because it was disabled or hidden while
// it held it (a button that runs what it started, a "show more" that hides while the rows come):
// disabled, it keeps the focus (it is still where the user left it, and gets their keys once it is
// enabled again); hidden, it leaves the focus with the widget round it, held for it as above.
// Returns whether it did either; the control's focusNextPrevChild passes the focus on otherwise.
bool keepFocusOfLeavingControl(QWidget *control);

// Names the controls that take the focus from `control` when it goes while it holds it, the first
// found first: before a control of `control`'s own name (a question's answers hand it back to the
// button that asked it, and that button hands it to the question's Cancel), or only where none of
// its own name shows (a Save that stays while it saves, and goes once saved).
enum class SuccessorOrder { beforeItself, afterItself };
void setFocusSuccessor(QWidget *control, const QStringList &names, SuccessorOrder order = SuccessorOrder::beforeItself);

// Names `page` (a screen of the window, a page of a frame) by its title: where the press that
// opened it leaves the focus in no control of the new page, the page itself takes it, and a screen
// reader announces it by that title.
void namePage(QWidget *page, const QString &title);

// Whether `widget` is a page named as above.
bool isNamedPage(const QWidget *widget);

} // namespace kit
