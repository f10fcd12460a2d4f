#include "app/Application.h"

#include <QApplication>
#include <QLabel>

int runQuenmoor(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quenmoor"));
    QApplication::setOrganizationName(QStringLiteral("Quenmoor"));
    QApplication::setDesktopFileName(QStringLiteral("com.quenmoor.desktop"));
    QLabel placeholder(QStringLiteral("Quenmoor"));
    placeholder.resize(1180, 760);
    placeholder.show();
    return app.exec();
}
