#pragma once
#include <QString>

namespace platform {
// "<GenericDataLocation>/Quenmoor": the application's own data folder (created on demand by callers).
QString appDataFolder();
// "<GenericCacheLocation>/Quenmoor": the user's caches folder for this application.
QString userCacheFolder();

// A run that must leave what the user keeps as it was (the screenshots) gets folders of its own:
// from then on its data (the history store, the response cache), caches, settings and the
// applications folder of the desktop entry lie in `folder`, for every part that finds them through
// the platform's locations (the runtime folder stays the session's: its bus lives there). It sets
// the process's environment, so it runs before the application object exists, while no other thread
// does. Returns whether the folders could be made.
bool useOwnFolders(const QString &folder);
// The folder given to useOwnFolders, or empty for a run in the user's own folders.
QString ownFolders();
} // namespace platform
