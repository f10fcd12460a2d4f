#pragma once
// What every question before a destructive action does as it opens: Cancel has the focus, the
// destructive action is drawn destructive, and Return (the keyboard's first answer) closes the
// question without acting.
#include "ui/controls/AppButton.h"
#include "ui/controls/ConfirmSheet.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

namespace testsupport {

// Empty when all of that holds, else what did not. `destructiveTitle`: the title of the button
// that must be drawn destructive.
inline QString returnAtOpenCancels(ConfirmSheet *sheet, const QString &destructiveTitle)
{
    if (!sheet)
        return QStringLiteral("no question is open");
    QPointer<ConfirmSheet> open(sheet);
    if (!QTest::qWaitForWindowExposed(sheet))
        return QStringLiteral("the question is not shown");
    if (sheet->focusWidget() != sheet->cancelButton())
        return QStringLiteral("Cancel does not have the focus");
    AppButton *destructive = sheet->button(destructiveTitle);
    if (!destructive)
        return QStringLiteral("no button \u201c") + destructiveTitle + QStringLiteral("\u201d");
    if (destructive->variant() != AppButtonVariant::destructive)
        return QStringLiteral("\u201c") + destructiveTitle + QStringLiteral("\u201d is not drawn destructive");
    QSignalSpy chosen(sheet, &ConfirmSheet::actionChosen);
    QTest::keyClick(sheet->focusWidget(), Qt::Key_Return);
    if (!chosen.isEmpty())
        return QStringLiteral("Return chose \u201c") + destructiveTitle + QStringLiteral("\u201d");
    if (open && open->isVisible())
        return QStringLiteral("Return left the question open");
    return {};
}

} // namespace testsupport
