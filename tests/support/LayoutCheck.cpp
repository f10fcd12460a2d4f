#include "support/LayoutCheck.h"

#include "ui/LayoutAudit.h"

#include <QApplication>
#include <QLayout>
#include <QWidget>

namespace testsupport {

QStringList layoutProblems(QWidget *root, const LayoutCheckOptions &options)
{
    return layoutaudit::problems(root, layoutaudit::Options{options.tolerance});
}

bool verifyLayout(QWidget *root, const char *file, int line, const LayoutCheckOptions &options)
{
    QApplication::processEvents();
    layoutaudit::settle(root);
    const QStringList problems = layoutProblems(root, options);
    if (problems.isEmpty())
        return true;
    QTest::qFail(qPrintable(QStringLiteral("layout check found %1 problem(s):\n  ").arg(problems.size())
                            + problems.join(QLatin1String("\n  "))),
                 file, line);
    return false;
}

} // namespace testsupport
