// Linked beside ProjectFonts.cpp into every test executable that draws: a shown widget deleted
// outside kit::retire stops the test (tests/support/ShownDeletions.h).
#include "support/ShownDeletions.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

void installShownDeletionGuard()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    testsupport::reportShownDeletions([](const QString &what) {
        qFatal("A shown %s was deleted outside kit::retire (retire it: it leaves the screen and the widget tree first, and goes "
               "once the event that replaced it has returned)",
               qPrintable(what));
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installShownDeletionGuard)
