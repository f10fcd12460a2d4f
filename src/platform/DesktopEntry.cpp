#include "platform/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <QCoro/QCoroProcess>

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
    // Inside a quoted argument ", `, $ and \ take a backslash; the value as a whole is a desktop
    // entry string, where a backslash is written twice.
    QString quoted;
    for (QChar c : executable) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A literal "%" in the path is written "%%" so it isn't read as a field code.
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + quoted + QStringLiteral("\" %u");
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

QCoro::Task<bool> registerUrlSchemeHandler(QString executable)
{
    const QString folder = userApplicationsFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        co_return false;
    const QString file = folder + QLatin1Char('/') + desktopEntryFileName();
    const QByteArray text = desktopEntryText(executable);
    QFile current(file);
    const bool same = current.open(QIODevice::ReadOnly) && current.readAll() == text;
    current.close();
    if (!same) {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
            co_return false;
    }
    // The desktop database caches which entry handles which type; refreshing it is best effort.
    QCoro::Task<bool> refreshing = runHelper(QStringLiteral("update-desktop-database"), {folder});
    co_await std::move(refreshing);
    QCoro::Task<bool> registering =
        runHelper(QStringLiteral("xdg-mime"), {QStringLiteral("default"), desktopEntryFileName(), QStringLiteral("x-scheme-handler/quenmoor")});
    const bool registered = co_await std::move(registering);
    co_return registered;
}

} // namespace platform
