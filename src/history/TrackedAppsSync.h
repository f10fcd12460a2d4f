#pragma once
// The tracked apps' steps of the background sync pass: the apps index into "apps_index", then
// every tracked app's page into "app_detail_<id>" and into the on-device history.
#include "app/SyncManager.h"

class HistoryWriter;

// GET "apps"; the tracked apps (the array form) under "apps_index"; their ids for the next step.
QCoro::Task<void> syncAppsIndex(std::shared_ptr<SyncPass> pass);
// GET "apps/<id>?device=all" for each tracked app, one after the other; each page is saved to
// the cache and written to the history before the next is asked for. A failure skips one app.
// A page that comes again on the same local day exactly as the last pass stored it is not
// decoded, saved or written again (the marks are kept under "synced_app_details").
QCoro::Task<void> syncAppDetails(std::shared_ptr<SyncPass> pass, HistoryWriter *writer);

// Registers both steps with the sync loop (the shared history writer).
void registerTrackedAppsSync();

// The key under which the first step leaves the tracked app ids for the second.
inline constexpr const char *trackedAppIdsPassKey = "trackedAppIds";
// Saved copy of the marks of the app pages the passes stored (app id -> digest and day).
inline constexpr const char *syncedDetailsCacheKey = "synced_app_details";
