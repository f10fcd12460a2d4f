#pragma once
// The application's desktop entry and its URL scheme. At start the application writes its entry
// ("com.quenmoor.desktop.desktop", Exec = the running binary) into the user's applications
// folder and registers it as the handler of "x-scheme-handler/quenmoor" the usual XDG way
// (xdg-mime, update-desktop-database), so that the browser's sign-in callback reaches it.
#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace platform {

// "com.quenmoor.desktop.desktop".
QString desktopEntryFileName();
// The user's applications folder ($XDG_DATA_HOME/applications).
QString userApplicationsFolder();

// The Exec value that starts `executable` with one address: the path quoted as the desktop
// entry format asks (inside double quotes, with ", `, $ and \ escaped), then " %u".
QString desktopExecLine(const QString &executable);
// The whole entry for `executable`.
QByteArray desktopEntryText(const QString &executable);

// Writes the entry when it differs from what is there, then registers it as the scheme's
// handler. Runs the two helper programs without blocking the caller's thread; returns whether
// the entry is in place and xdg-mime accepted it (false also when xdg-mime is missing).
QCoro::Task<bool> registerUrlSchemeHandler(QString executable);

} // namespace platform
