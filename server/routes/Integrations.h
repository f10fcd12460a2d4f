#pragma once
// What other routes read of the account's App Store Connect connection (settings/integrations).
#include <QtGlobal>

namespace standin {
class Api;

// Whether the account has connected App Store Connect (a verified key is stored for it).
bool ascConnected(Api &api, qint64 userId);

} // namespace standin
