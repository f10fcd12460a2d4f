#pragma once
#include "app/SyncManager.h"

// The dashboard's screen of the Dashboard section and its step of the background sync.
void registerDashboard();
// Sync step: GET "dashboard", saved under "dashboard" (the view model is not touched).
QCoro::Task<void> syncDashboard(std::shared_ptr<SyncPass> pass);
