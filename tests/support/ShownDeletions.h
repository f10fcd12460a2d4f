#pragma once
// A widget on screen that is deleted outside kit::retire: the check every test executable that draws
// runs (tests/runner/ShownDeletionGuard.cpp stops the test at the first one). Deleting shown content
// pulls it out from under the event handler that may be running in it (a click on one of its own
// buttons, a key, a screen reader's press), and a by-hand deleteLater leaves it in the widget tree,
// the focus chain and the accessibility tree until the event loop's turn; kit::retire takes it off
// the screen and out of the tree first, so what it deletes is never shown by then.
//
// Found: a non-window widget that is visible when its deletion starts (by delete, deleteLater or a
// container deleting what it held), named by its class, its name and its parent's class, once the
// deletion's own call has returned. Its children, deleted with it, are not named again, nor is a part
// that a widget deletes in its own destructor (it goes with its parent, which is judged itself).
// Windows (sheets, popovers, menus) close before they are deleted and are not looked at.
#include <QString>

#include <functional>

class QWidget;

namespace testsupport {

using ShownDeletionReport = std::function<void(const QString &what)>;

// From the first call on, every widget the application shows is watched; each such deletion is
// handed to `report` (null: none). Returns the function it replaces.
ShownDeletionReport reportShownDeletions(ShownDeletionReport report);

// Deletes `widget` at once though it is on screen, as a test takes away what it built itself (a
// fixture's page, a view deleted before an answer it waits for); not reported.
void deleteShown(QWidget *widget);

} // namespace testsupport
