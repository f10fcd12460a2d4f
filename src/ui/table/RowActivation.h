#pragma once
// Rows that open something on a click open by keyboard and screen reader too. For an item view
// whose rows (or cells) a click opens:
//   - Return, Enter and keypad Enter on the current index open it (a shortcut of the window does
//     not take the key while the view has a current index that opens);
//   - every cell a screen reader meets offers "Press" as its default action, which opens it,
//     before the toolkit's own "Toggle" (which only selects);
//   - while the view has the keyboard focus from the keyboard (Tab, or moved with the keys), its
//     current row is painted with the kit's focus ring (and, Options::cells, the current cell that
//     opens something is marked inside it); a mouse press
//     hides the ring until the next key.
// `open` receives the index the key or action was for (the current cell, or the cell pressed);
// it runs once the key or action has been handled, so it may hide or delete the view.
#include <QModelIndex>

#include <functional>

class QAbstractItemView;

namespace rowactivation {

using Open = std::function<void(const QModelIndex &)>;

struct Options {
    // The indexes that open anything; empty: every one. Return on another current index is left
    // to others, and its cells offer no "Press".
    std::function<bool(const QModelIndex &)> openable{};
    // The cells of a row open different things (a table whose columns open sheets of their own):
    // inside the row's ring, the current cell is marked too when it opens something.
    bool cells = false;
};

// Installs the behaviour above on `view` (once; a second call replaces `open` and the options).
// Call it after the view is fully constructed.
void install(QAbstractItemView *view, Open open, Options options = {});

// Whether `view` draws its focus ring now (its current row, focus from the keyboard).
bool showsFocusRing(const QAbstractItemView *view);

} // namespace rowactivation
