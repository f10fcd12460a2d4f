#pragma once
// The shared instances a screen of the main window works with. The root view makes one per
// window; sections and routes receive it when their screens are built.
#include "service/AccountRecords.h"

#include <optional>

class APIClient;
class AppRouter;
class AuthStore;
class SyncManager;
class UpdateGateStore;

struct AppContext {
    APIClient &api;
    AuthStore &auth;
    AppRouter &router;
    UpdateGateStore &updateGate;
    SyncManager &sync;

    // The signed-in user (nothing outside the signed-in state).
    std::optional<User> user() const;
};
