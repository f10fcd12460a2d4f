#include "apps/AppDetailModels.h"

// The encoding of an app's page (the response cache writes it), compiled apart from its decoding
// in AppDetailModels.cpp.
template QJsonValue json::toJson<AppDetail>(const AppDetail &, json::Keys);
template void json::emitJson<AppDetail>(const AppDetail &, json::Keys, QByteArray &);
template QByteArray json::encode<AppDetail>(const AppDetail &, json::Keys);
