#pragma once
// The layout check every screen test runs on each state it shows (ui/LayoutAudit.h does the
// looking; the app's screenshot capture runs the same): among the visible widgets under a root,
// none is collapsed (0 px in a dimension while it has something to show), none is cut (smaller
// than its height-for-width or its minimum size, or reaching out of the parent that clips it),
// none reaches past the root's right edge outside a scroll area, and no label's one-line text is
// wider or taller than the label unless the widget is marked as eliding on purpose. Each problem
// names the widget's path.
#include <QStringList>
#include <QTest>

class QWidget;

namespace testsupport {

// Properties a screen may set on a widget to tell the check what it means to do:
// "qmElides" (bool): the widget cuts its text on purpose (an elided title, a path);
// "qmLayoutCheckSkip" (bool): the widget and everything under it are left out (e.g. an
// animation caught half-way).
struct LayoutCheckOptions {
    int tolerance = 1;  // pixels of rounding allowed
};

QStringList layoutProblems(QWidget *root, const LayoutCheckOptions &options = {});

// Lays the root out (it should be shown), runs the check and fails the test with every problem.
bool verifyLayout(QWidget *root, const char *file, int line, const LayoutCheckOptions &options = {});

} // namespace testsupport

#define QM_VERIFY_LAYOUT(root)                                                        \
    do {                                                                              \
        if (!testsupport::verifyLayout(&*(root), __FILE__, __LINE__))                \
            return;                                                                   \
    } while (false)

// For a tab or card built on its own and changed step by step: shows it at `width`×`height` the
// first time (a page would), then runs the check on what it draws now.
#define QM_VERIFY_LAYOUT_SHOWN(widget, width, height) \
    do {                                              \
        if (!(widget).isVisible()) {                  \
            (widget).resize((width), (height));       \
            (widget).show();                          \
        }                                             \
        QM_VERIFY_LAYOUT(&(widget));                  \
    } while (false)
