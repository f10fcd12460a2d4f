#pragma once
// Replacing what a frame, a sheet or a section shows. The widgets that go may be on the call stack:
// a click, a key or a screen reader's press on one of their own controls is what asked for the new
// content (a notice's button that opens another page, a chip that removes itself, a row that opens
// its details). Deleting them there pulls the widget out from under its own event handler. Every
// replacement goes through these instead: the widget leaves the screen and the widget tree (its
// layout, the focus chain, lookups, the accessibility tree) and stops hearing the given sender at
// once, and is deleted once the event being handled has returned, or with its former parent if
// that goes first.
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

} // namespace kit
