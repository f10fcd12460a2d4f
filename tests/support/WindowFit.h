#pragma once
// What a user sees of a screen at the window's size, beside the layout check: whether a control
// shows whole without scrolling, whether every scroll area ends at the window's bottom edge (no
// page stopping short above a blank band), and whether two scroll bars stand one inside the
// other, and whether a page that does not scroll sideways is wider than its scroll area. Each returns the problems found, one line each, empty when there are none.
#include <QStringList>

class QWidget;

namespace testsupport {

// `control` is shown whole inside `root` and inside the visible part of every scroll area
// around it, at their scroll positions as they stand.
QStringList hiddenWithoutScrolling(const QWidget *control, const QWidget *root);

// Every visible vertical scroll area under `root` whose own viewport holds the screen's content
// reaches `root`'s bottom edge (within `slack` pixels); a list or a field inside a card is left
// alone (`pageAreasOnly`: only the areas whose viewport is at least `minWidthShare` of the root's
// width are looked at).
QStringList pagesShortOfTheBottom(const QWidget *root, int slack = 2, double minWidthShare = 0.5);

// A visible vertical scroll bar inside a scroll area whose own vertical scroll bar shows too.
QStringList nestedScrollBars(const QWidget *root);

// A visible scroll area under `root` (`root` too) that sizes its page to its width
// (widget-resizable) without a horizontal scroll bar, and whose page is wider than its viewport:
// the page's right part, its text and borders, is cut at the edge. (A strip that sizes its own
// content and scrolls it by code is left alone.)
QStringList cutSideways(const QWidget *root, int tolerance = 1);

} // namespace testsupport
