#include "platform/MotionPreference.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFuture>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString kMotionPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kMotionPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kMotionPortalInterface = QStringLiteral("org.freedesktop.portal.Settings");

// What one changed portal setting says about motion, or nothing for the other settings.
std::optional<bool> motionFromPortal(const QString &group, const QString &key, const QVariant &value)
{
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("reduced-motion"))
        return value.toUInt() == 1;
    if (group == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations"))
        return !value.toBool();
    if (group == QLatin1String("org.kde.kdeglobals.KDE") && key == QLatin1String("AnimationDurationFactor"))
        return value.toDouble() == 0.0;
    return std::nullopt;
}
} // namespace

MotionPreference &MotionPreference::instance()
{
    static MotionPreference *preference = new MotionPreference;  // lives for the process
    return *preference;
}

bool MotionPreference::reduceMotion()
{
    if (m_override)
        return *m_override;
    if (!m_reading)
        startReadingDesktop();
    return m_desktop.value_or(false);
}

void MotionPreference::setReduceMotion(std::optional<bool> value)
{
    const bool before = reduceMotion();
    m_override = value;
    const bool now = reduceMotion();
    if (now != before)
        emit changed(now);
}

void MotionPreference::readDesktopForTesting(Reader reader)
{
    const bool before = reduceMotion();
    ++m_generation;  // an answer still on its way is dropped
    m_reader = std::move(reader);
    m_reading = false;
    m_desktop.reset();
    if (reduceMotion() != before)
        emit changed(!before);
}

void MotionPreference::startReadingDesktop()
{
    m_reading = true;
    if (!m_reader && qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        return;
    // Connecting to the session bus, reading the desktop's files and running gsettings may each
    // take a while: all of it runs on a worker. Changes are listened for before the first read, so
    // none falls between the two.
    const Reader reader = m_reader ? m_reader : Reader(&MotionPreference::readDesktop);
    QObject *receiver = this;  // lives for the process
    QtConcurrent::run(QThreadPool::globalInstance(), [reader, receiver] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected())  // a second connect of the same slot is ignored
            bus.connect(kMotionPortalService, kMotionPortalPath, kMotionPortalInterface, QStringLiteral("SettingChanged"), receiver,
                        SLOT(portalSettingChanged(QDBusMessage)));
        return reader();
    }).then(this, [this, generation = m_generation](bool reduce) {
        if (generation == m_generation)
            desktopSays(reduce, false);
    });
}

void MotionPreference::portalSettingChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 3)
        return;
    const QVariant value = arguments.at(2).canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(arguments.at(2)).variant() : arguments.at(2);
    if (const std::optional<bool> reduce = motionFromPortal(arguments.at(0).toString(), arguments.at(1).toString(), value))
        desktopSays(*reduce, true);
}

void MotionPreference::desktopSays(bool reduce, bool fromPortal)
{
    // The first read gives way to a change the portal told of while it ran.
    if (!fromPortal && m_desktop)
        return;
    const bool before = reduceMotion();
    m_desktop = reduce;
    if (reduceMotion() != before)
        emit changed(!before);
}

bool MotionPreference::readDesktop()
{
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
