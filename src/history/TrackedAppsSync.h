#pragma once
// The tracked apps' steps of the background sync pass: the apps index into "apps_index", then
// every tracked app's page into "app_detail_<id>" and into the on-device history.
#include "app/SyncManager.h"

class HistoryWriter;

// GET "apps"; the tracked apps (the array form) under "apps_index"; their ids for the next step.
QCoro::Task<void> syncAppsIndex(std::shared_ptr<SyncPass> pass);
// GET "apps/<id>?device=all" for each tracked app, one after the other; each page is saved to
// the cache and written to the history before the next is asked for. A failure skips one app.
QCoro::Task<void> syncAppDetails(std::shared_ptr<SyncPass> pass, HistoryWriter *writer);

// Registers both steps with the sync loop (the shared history writer).
void registerTrackedAppsSync();

// The key under which the first step leaves the tracked app ids for the second.
inline constexpr const char *trackedAppIdsPassKey = "trackedAppIds";
