#include "platform/MotionPreference.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

MotionPreference &MotionPreference::instance()
{
    static MotionPreference *preference = new MotionPreference;  // lives for the process
    return *preference;
}

bool MotionPreference::reduceMotion()
{
    if (!m_value)
        m_value = readDesktop();
    return *m_value;
}

void MotionPreference::setReduceMotion(std::optional<bool> value)
{
    const bool before = reduceMotion();
    m_value = value ? value : std::optional<bool>(readDesktop());
    if (*m_value != before)
        emit changed(*m_value);
}

bool MotionPreference::readDesktop()
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        return false;
    // KDE: a duration factor of 0 turns animations off.
    const QString kde = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kdeglobals"));
    if (!kde.isEmpty()) {
        QSettings globals(kde, QSettings::IniFormat);
        const QVariant factor = globals.value(QStringLiteral("KDE/AnimationDurationFactor"));
        if (factor.isValid())
            return factor.toDouble() == 0.0;
    }
    // GNOME and the desktops that share its settings.
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        return false;
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")});
    if (!gsettings.waitForFinished(300)) {
        gsettings.kill();
        gsettings.waitForFinished(100);
        return false;
    }
    return gsettings.exitCode() == 0 && gsettings.readAllStandardOutput().trimmed() == "false";
}

#include "moc_MotionPreference.cpp"
