// Linked into every test executable whose code draws with the interface kit: the process
// registers the faces the application ships (and makes Instrument Sans the application font) as
// soon as its application object exists, as the application does at start. A test then draws,
// measures and lays out text in the project's faces, never in whatever this machine's sans-serif
// or monospace resolves to.
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

void registerProjectFontsForTests()
{
    // A test without a GUI application has no font database to register into.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        registerAppFonts();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerProjectFontsForTests)

