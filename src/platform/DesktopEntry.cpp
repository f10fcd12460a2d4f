#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <QCoro/QCoroProcess>

#include <algorithm>
#include <memory>

namespace platform {

namespace {

// Runs a helper program to its end (at most `timeoutMs`); true when it exited with status 0.
QCoro::Task<bool> runHelper(QString program, QStringList arguments, int timeoutMs = 15000)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        co_return false;
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    // Tasks are made before they are awaited (this compiler mishandles temporaries inside a
    // co_await expression).
    auto wrapped = qCoro(process.get());
    QCoro::Task<bool> starting = wrapped.start(path, arguments);
    const bool started = co_await std::move(starting);
    if (!started)
        co_return false;
    QCoro::Task<bool> running = wrapped.waitForFinished(std::chrono::milliseconds(timeoutMs));
    const bool finished = co_await std::move(running);
    if (!finished) {
        process->kill();
        process->waitForFinished(1000);
        co_return false;
    }
    co_return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

} // namespace

QString desktopEntryFileName()
{
    return QStringLiteral("com.quenmoor.desktop.desktop");
}

QString userApplicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
}

QString desktopExecLine(const QString &executable)
{
    // Quoting is only for a path that holds one of the reserved characters: launchers that split
    // the line on spaces and take the first word as the program (xdg-open without a desktop
    // environment) don't remove quotes, so a quoted plain path is a program they cannot find.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool needsQuotes = std::any_of(executable.begin(), executable.end(), [](QChar c) { return reserved.contains(c); });
    QString path;
    if (needsQuotes) {
        // Inside a quoted argument ", `, $ and \ take a backslash; the value as a whole is a
        // desktop entry string, where a backslash is written twice.
        for (QChar c : executable) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                path += QLatin1Char('\\');
            path += c;
        }
        path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        path.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        path.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    } else {
        path = executable;
    }
    // A literal "%" in the path is written "%%" so it isn't read as a field code.
    path.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (needsQuotes)
        path = QLatin1Char('"') + path + QLatin1Char('"');
    return path + QStringLiteral(" %u");
}

QByteArray desktopEntryText(const QString &executable)
{
    QByteArray text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Version=1.5\n";
    text += "Name=Quenmoor\n";
    text += "GenericName=App Store Optimization\n";
    text += "Comment=Keyword research, app tracking, analytics and feedback for your apps\n";
    text += "Exec=" + desktopExecLine(executable).toUtf8() + "\n";
    text += "Terminal=false\n";
    text += "Categories=Development;\n";
    text += "MimeType=x-scheme-handler/quenmoor;\n";
    text += "StartupNotify=true\n";
    text += "StartupWMClass=Quenmoor\n";
    text += "SingleMainWindow=true\n";
    return text;
}

QString mimeAppsListFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/mimeapps.list");
}

bool isDefaultSchemeHandler(const QByteArray &mimeAppsList)
{
    // The first entry of "x-scheme-handler/quenmoor=" in the [Default Applications] group.
    bool inDefaults = false;
    for (const QByteArray &raw : mimeAppsList.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inDefaults = line == "[Default Applications]";
            continue;
        }
        if (!inDefaults)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || line.left(eq).trimmed() != "x-scheme-handler/quenmoor")
            continue;
        const QByteArray first = line.mid(eq + 1).split(';').value(0).trimmed();
        return first == desktopEntryFileName().toUtf8();
    }
    return false;
}

namespace {

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool schemeRegistrationIsCurrent(const QString &executable)
{
    const QString folder = userApplicationsFolder();
    if (folder.isEmpty())
        return false;
    const QString entry = folder + QLatin1Char('/') + desktopEntryFileName();
    if (readWholeFile(entry) != desktopEntryText(executable))
        return false;
    if (!isDefaultSchemeHandler(readWholeFile(mimeAppsListFile())))
        return false;
    // Where the desktop database is kept, it has to name the entry too.
    if (!QStandardPaths::findExecutable(QStringLiteral("update-desktop-database")).isEmpty()) {
        const QByteArray cache = readWholeFile(folder + QStringLiteral("/mimeinfo.cache"));
        if (!cache.contains("x-scheme-handler/quenmoor=") || !cache.contains(desktopEntryFileName().toUtf8()))
            return false;
    }
    return true;
}

QCoro::Task<SchemeRegistration> registerUrlSchemeHandler(QString executable)
{
    // An ordinary start finds everything as the previous one left it: a few small reads, no
    // helper program.
    if (schemeRegistrationIsCurrent(executable))
        co_return SchemeRegistration::unchanged;
    const QString folder = userApplicationsFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        co_return SchemeRegistration::failed;
    const QString file = folder + QLatin1Char('/') + desktopEntryFileName();
    const QByteArray text = desktopEntryText(executable);
    if (readWholeFile(file) != text) {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
            co_return SchemeRegistration::failed;
    }
    // The desktop database caches which entry handles which type; refreshing it is best effort.
    QCoro::Task<bool> refreshing = runHelper(QStringLiteral("update-desktop-database"), {folder});
    co_await std::move(refreshing);
    QCoro::Task<bool> registering =
        runHelper(QStringLiteral("xdg-mime"), {QStringLiteral("default"), desktopEntryFileName(), QStringLiteral("x-scheme-handler/quenmoor")});
    const bool registered = co_await std::move(registering);
    co_return registered ? SchemeRegistration::registered : SchemeRegistration::failed;
}

} // namespace platform
