#include "support/LayoutCheck.h"

#include "ui/LayoutAudit.h"

#include <QApplication>
#include <QLayout>
#include <QPointer>
#include <QWidget>

namespace testsupport {

QStringList layoutProblems(QWidget *root, const LayoutCheckOptions &options)
{
    return layoutaudit::problems(root, layoutaudit::Options{options.tolerance});
}

bool verifyLayout(QWidget *rootWidget, const char *file, int line, const LayoutCheckOptions &options)
{
    // The events let through below may delete the widget (a sign-out takes its screen): a
    // failure, not a crash.
    const QPointer<QWidget> root(rootWidget);
    const auto gone = [&] {
        if (root || !rootWidget)
            return false;
        QTest::qFail("layout check: the widget was deleted while it was being checked", file, line);
        return true;
    };
    QApplication::processEvents();
    if (gone())
        return false;
    // A screen or card shown on its own window stands where a scrolling page would give it all
    // the height it asks for: a window shorter than that grows first, so that what is measured
    // is the content, not the test's window.
    // A window never shown yet gets the size showing it would give it.
    if (root && root->isWindow() && !root->isVisible() && !root->testAttribute(Qt::WA_Resized))
        root->adjustSize();
    if (root && root->isWindow() && root->minimumHeight() != root->maximumHeight()) {
        if (root->layout())
            root->layout()->activate();
        const int need = root->hasHeightForWidth() ? root->heightForWidth(root->width()) : root->minimumSizeHint().height();
        if (need > root->height())
            root->resize(root->width(), std::min(need, root->maximumHeight()));
        QApplication::processEvents();
        if (gone())
            return false;
    }
    // Laid out with the events in between until nothing moves: a scroll area sizes its page when
    // the page's layout request arrives, and the events may bring new content (an icon, a reply
    // of the stand-in) that lays out again. At least twice, at most six times.
    const auto geometries = [&root] {
        QList<QRect> boxes;
        for (const QWidget *w : root->findChildren<QWidget *>())
            boxes.append(w->geometry());
        return boxes;
    };
    QList<QRect> before;
    for (int round = 0; round < 6; ++round) {
        layoutaudit::settle(root);
        QApplication::processEvents();
        if (gone())
            return false;
        QList<QRect> now = geometries();
        if (round > 0 && now == before)
            break;
        before = std::move(now);
    }
    const QStringList problems = layoutProblems(root, options);
    if (problems.isEmpty())
        return true;
    QTest::qFail(qPrintable(QStringLiteral("layout check found %1 problem(s):\n  ").arg(problems.size())
                            + problems.join(QLatin1String("\n  "))),
                 file, line);
    return false;
}

} // namespace testsupport
