#pragma once
// What a screen reader announces for the controls of a screen: every control below a widget that
// a person can operate through the accessibility bus (an interface that offers an action, or one
// that takes the focus and is not a mere container; the cells of item views included) must say
// what it is.
#include <QList>
#include <QStringList>

class QWidget;

namespace testsupport {

// The operable controls below `root` (shown ones only) whose accessible name is empty, each
// described by its role, its class and object name, and the names of the nodes above it.
// `operable`, when given, receives how many operable controls were looked at.
QStringList unnamedOperableControls(QWidget *root, int *operable = nullptr);

// What a screen reader is told of the stops of one keyboard path that does not tell them apart
// or leaves out what they show: two stops of one named group announced alike (role, name and
// description: a button repeated on every row says its row); a drop-down without its value; a
// button whose drawn label is in nothing it is announced by; a text box announced by its
// placeholder where its field has a name; a chip or pill drawn as the chosen one of its row (its
// fill marks it out from its like beside it) without the selected or checked state, or one drawn
// as its neighbours are that says it is. Each a line of its own.
QStringList announcementFaults(const QList<QWidget *> &stops);

} // namespace testsupport
