#pragma once
// What a screen reader announces for the controls of a screen: every control below a widget that
// a person can operate through the accessibility bus (an interface that offers an action, or one
// that takes the focus and is not a mere container; the cells of item views included) must say
// what it is.
#include <QStringList>

class QWidget;

namespace testsupport {

// The operable controls below `root` (shown ones only) whose accessible name is empty, each
// described by its role, its class and object name, and the names of the nodes above it.
// `operable`, when given, receives how many operable controls were looked at.
QStringList unnamedOperableControls(QWidget *root, int *operable = nullptr);

} // namespace testsupport
