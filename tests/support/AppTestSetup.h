// What an application-level test sets before it makes a window: its settings and response cache
// in a folder of its own, its own name, animations finished at once, the keychain in memory and
// the stand-in as the backend.
#pragma once

#include "service/Keychain.h"
#include "service/ResponseCache.h"
#include "service/SharedClientForTesting.h"
#include "ui/controls/KitPaint.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace testsupport {

// The test's settings in an INI file of its own folder.
inline void keepSettingsIn(const QTemporaryDir &dir)
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
}

// What a test of one screen sets: its settings in its own folder, and animations finished at once.
inline void prepareScreenTest(const QTemporaryDir &dir)
{
    keepSettingsIn(dir);
    kit::setInstantMotionForTesting(true);
}

inline void prepareAppTest(const QTemporaryDir &dir, const QString &applicationName, const QString &siteAddress)
{
    keepSettingsIn(dir);
    QCoreApplication::setOrganizationName(QStringLiteral("QuenmoorTests"));
    QCoreApplication::setApplicationName(applicationName);
    setCacheFolderForTesting(dir.filePath(QStringLiteral("cache")));
    kit::setInstantMotionForTesting(true);
    Keychain::useInMemorySystemKeychain();
    setSharedClientSiteAddressForTesting(siteAddress);
}

} // namespace testsupport
