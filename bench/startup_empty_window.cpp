// The reference of the start-up benchmark: an empty Qt window of the application's size, traced
// the same way as the application (first frame, then settled).
#include "platform/StartupTrace.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1180, 760);
    window.show();
    startuptrace::markAtNextFrame("first-frame", window.windowHandle());
    startuptrace::markAtNextFrame("filled", window.windowHandle());
    return app.exec();
}
