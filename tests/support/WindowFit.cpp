/*
 * Compares widget rectangles with a root widget and with the scroll areas around them, and words
 * each misfit as one line of text. The four checks are independent and share two helpers, one that
 * names a widget and one that decides whether it counts as shown. They change nothing and read
 * sizes and scroll positions as they stand, so layout has to be finished before a call.
 */
#include "support/WindowFit.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace testsupport {

namespace {

// Joins class, object name and accessible name, as in QScrollArea#list[Results]. The class name
// comes from the meta-object, so a subclass without Q_OBJECT goes by its base's name.
QString describe(const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    if (!w->accessibleName().isEmpty())
        name += QStringLiteral("[%1]").arg(w->accessibleName().left(30));
    return name;
}

// The root is let through by itself because isVisibleTo would call a window not yet shown hidden.
// Null counts as not shown.
bool shows(const QWidget *w, const QWidget *root)
{
    return w && (w == root || w->isVisibleTo(root));
}

} // namespace

QStringList hiddenWithoutScrolling(const QWidget *control, const QWidget *root)
{
    QStringList out;
    // A missing control is reported as a problem, so a failed lookup can't pass for a fit.
    if (!control || !root) {
        out << QStringLiteral("no control to look at");
        return out;
    }
    if (!shows(control, root)) {
        out << describe(control) + QStringLiteral(" is not shown");
        return out;
    }
    const QRect inRoot(control->mapTo(root, QPoint(0, 0)), control->size());
    if (!root->rect().contains(inRoot))
        out << QStringLiteral("%1 at %2,%3 %4x%5 is outside the window's %6x%7")
                   .arg(describe(control))
                   .arg(inRoot.x())
                   .arg(inRoot.y())
                   .arg(inRoot.width())
                   .arg(inRoot.height())
                   .arg(root->width())
                   .arg(root->height());
    // Each area around the control is tested, since an inner one may show it while an outer one
    // cuts it. The walk ends before root.
    for (const QWidget *p = control->parentWidget(); p && p != root; p = p->parentWidget()) {
        const auto *area = qobject_cast<const QAbstractScrollArea *>(p);
        if (!area)
            continue;
        const QWidget *viewport = area->viewport();
        // In viewport coordinates a control scrolled off the top has a negative top. One 40 px
        // high at 190 in a 200 px viewport covers rows 190 to 229 and is reported with bottom 230.
        const QRect inViewport(control->mapTo(viewport, QPoint(0, 0)), control->size());
        if (!viewport->rect().contains(inViewport))
            out << QStringLiteral("%1 (top %2, bottom %3) is outside the visible %4 px of %5")
                       .arg(describe(control))
                       .arg(inViewport.top())
                       .arg(inViewport.bottom() + 1)
                       .arg(viewport->height())
                       .arg(describe(area));
    }
    return out;
}

QStringList pagesShortOfTheBottom(const QWidget *root, int slack, double minWidthShare)
{
    QStringList out;
    for (const QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>()) {
        if (!shows(area, root) || area->viewport()->width() < root->width() * minWidthShare)
            continue;
        // The page's own scroll area, not one inside a card of it.
        bool inner = false;
        // Root is left out of the walk, so a root that is itself a scroll area doesn't make its
        // areas inner ones.
        for (const QWidget *p = area->parentWidget(); p && p != root; p = p->parentWidget())
            if (qobject_cast<const QAbstractScrollArea *>(p))
                inner = true;
        if (inner)
            continue;
        // With a root 800 high and a slack of 2, a bottom at 798 passes and 797 is reported as 3
        // px above.
        const int bottom = area->mapTo(root, QPoint(0, area->height())).y();
        if (bottom + slack < root->height())
            out << QStringLiteral("%1 ends at %2, %3 px above the window's bottom")
                       .arg(describe(area))
                       .arg(bottom)
                       .arg(root->height() - bottom);
    }
    return out;
}

QStringList nestedScrollBars(const QWidget *root)
{
    QStringList out;
    for (const QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>()) {
        // A bar can be visible with nothing to scroll, so its maximum must also be above zero.
        if (!shows(area, root) || !area->verticalScrollBar()->isVisible() || area->verticalScrollBar()->maximum() <= 0)
            continue;
        // Runs one step further than the other walks, so root itself can be the outer area.
        for (const QWidget *p = area->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget()) {
            const auto *outer = qobject_cast<const QAbstractScrollArea *>(p);
            if (outer && outer->verticalScrollBar()->isVisible() && outer->verticalScrollBar()->maximum() > 0) {
                out << QStringLiteral("%1 scrolls inside %2, both with a scroll bar").arg(describe(area), describe(outer));
                break;
            }
        }
    }
    return out;
}

QStringList cutSideways(const QWidget *root, int tolerance)
{
    QStringList out;
    QList<const QScrollArea *> areas;
    // findChildren leaves out the object it is called on.
    if (const auto *self = qobject_cast<const QScrollArea *>(root))
        areas << self;
    for (const QScrollArea *area : root->findChildren<QScrollArea *>())
        areas << area;
    for (const QScrollArea *area : std::as_const(areas)) {
        const QWidget *page = area->widget();
        if (!shows(area, root) || !page || !area->widgetResizable() || area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            continue;
        if (page->width() > area->viewport()->width() + tolerance)
            out << QStringLiteral("%1 is %2 px wide in the %3 px of %4, which does not scroll sideways")
                       .arg(describe(page))
                       .arg(page->width())
                       .arg(area->viewport()->width())
                       .arg(describe(area));
    }
    return out;
}

} // namespace testsupport
