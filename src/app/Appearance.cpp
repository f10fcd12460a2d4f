/*
 * Turns the light, dark or system preference into settings text and back, and hands it to the
 * shared Theme. Saving and applying are separate steps, so a screen that changes the preference
 * has to call both. Also builds the version text from the build information.
 */
#include "app/Appearance.h"

#include "BuildInfo.h"
#include "ui/Theme.h"

#include <QSettings>

namespace appearance {

const QList<AppearancePreference> &allCases()
{
    static const QList<AppearancePreference> all{AppearancePreference::system, AppearancePreference::light,
                                                 AppearancePreference::dark};
    return all;
}

QString rawValue(AppearancePreference preference)
{
    // The switch has no default, so a compiler that checks switches can point out a preference
    // added later. The system case falls out to the final return.
    switch (preference) {
    case AppearancePreference::light: return QStringLiteral("light");
    case AppearancePreference::dark: return QStringLiteral("dark");
    case AppearancePreference::system: break;
    }
    return QStringLiteral("system");
}

AppearancePreference stored()
{
    // QSettings without arguments finds its store through the application and organisation names,
    // so these must be set first. The comparison is case-sensitive: "Light" reads as system, and
    // so does a missing key, whose text is empty.
    const QString raw = QSettings().value(QLatin1String(settingsKey)).toString();
    if (raw == QLatin1String("light"))
        return AppearancePreference::light;
    if (raw == QLatin1String("dark"))
        return AppearancePreference::dark;
    return AppearancePreference::system;
}

void store(AppearancePreference preference)
{
    QSettings().setValue(QLatin1String(settingsKey), rawValue(preference));
}

void apply(AppearancePreference preference)
{
    switch (preference) {
    case AppearancePreference::light: Theme::shared().setAppearance(Theme::Appearance::light); break;
    case AppearancePreference::dark: Theme::shared().setAppearance(Theme::Appearance::dark); break;
    case AppearancePreference::system: Theme::shared().setAppearance(Theme::Appearance::system); break;
    }
}

} // namespace appearance

QString appVersionString()
{
    const QString version = QString::fromLatin1(buildinfo::version);
    const QString build = QString::fromLatin1(buildinfo::buildNumber);
    // Each half is replaced on its own: a version of "2.1" with an empty build number gives "2.1
    // (?)".
    return (version.isEmpty() ? QStringLiteral("?") : version) + QStringLiteral(" (") +
           (build.isEmpty() ? QStringLiteral("?") : build) + QLatin1Char(')');
}
