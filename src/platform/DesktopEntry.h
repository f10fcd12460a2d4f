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

// The Exec value that starts `executable` with one address, then " %u". The path is quoted only
// when it holds a character the desktop entry format reserves (then inside double quotes, with
// ", `, $ and \ escaped); a "%" is written "%%".
QString desktopExecLine(const QString &executable);
// The whole entry for `executable`.
QByteArray desktopEntryText(const QString &executable);

// Whether the entry on disk is the one of `executable`, the user's mimeapps.list names it as the
// scheme's default and (where the desktop database is kept) the database names it: then a start
// has nothing to register. Reads three small files; starts nothing.
bool schemeRegistrationIsCurrent(const QString &executable);
// "$XDG_CONFIG_HOME/mimeapps.list", where xdg-mime records the default handlers.
QString mimeAppsListFile();
// Whether the text of a mimeapps.list names the entry first for "x-scheme-handler/quenmoor".
bool isDefaultSchemeHandler(const QByteArray &mimeAppsList);

enum class SchemeRegistration {
    unchanged,   // everything was in place: nothing written, no helper program run
    registered,  // the entry was written or registered again and xdg-mime accepted it
    failed,      // the entry could not be written, or xdg-mime is missing or refused it
};

// Writes the entry when it differs from what is there and registers it as the scheme's handler,
// unless the registration is already current. Runs the two helper programs without blocking
// the caller's thread.
QCoro::Task<SchemeRegistration> registerUrlSchemeHandler(QString executable);

} // namespace platform
