#pragma once
#include <QString>

namespace platform {
// "<GenericDataLocation>/Quenmoor": the application's own data folder (created on demand by callers).
QString appDataFolder();
// "<GenericCacheLocation>/Quenmoor": the user's caches folder for this application.
QString userCacheFolder();
} // namespace platform
