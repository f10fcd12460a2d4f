/*
 * Builds the application's folder paths from the platform's locations and can redirect those
 * locations for the whole process.
 */
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <utility>

namespace platform {

namespace {
QString &ownFoldersSlot()
{
    // Created on first use, so it doesn't depend on the order of static initialisation.
    static QString folder;
    return folder;
}
} // namespace

QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quenmoor");
}

QString userCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Quenmoor");
}

bool useOwnFolders(const QString &folder)
{
    const QDir root(folder);
    for (const auto &[variable, name] : {std::pair{"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_CONFIG_HOME", "config"},
                                         {"XDG_STATE_HOME", "state"}}) {
        const QString path = root.absoluteFilePath(QString::fromLatin1(name));
        if (!QDir().mkpath(path))
            return false;
        // QStandardPaths reads these variables at each lookup, so appDataFolder and
        // userCacheFolder follow at once.
        qputenv(variable, QFile::encodeName(path));
    }
    // Set only after all four folders exist.
    ownFoldersSlot() = root.absolutePath();
    return true;
}

QString ownFolders()
{
    return ownFoldersSlot();
}

} // namespace platform
