#pragma once
// The appearance preference: follow the system, light or dark. Stored in the settings under
// "appearance" as its raw value; applied at launch and whenever a screen changes it.
#include <QList>
#include <QString>

enum class AppearancePreference { system, light, dark };

namespace appearance {
inline constexpr const char *settingsKey = "appearance";
const QList<AppearancePreference> &allCases();
QString rawValue(AppearancePreference preference);  // "system", "light", "dark"
// The stored preference: "light" and "dark" (exactly) give those; anything else gives system.
AppearancePreference stored();
// Writes the raw value to the settings (does not apply it).
void store(AppearancePreference preference);
// Applies a preference to the whole application (the theme and the widgets' palette).
void apply(AppearancePreference preference);
} // namespace appearance

// The running application's version text: "<version> (<build number>)", "?" for a missing part.
QString appVersionString();
