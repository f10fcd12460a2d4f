#pragma once
// The keyword gap of a tracked app's page: terms its competitors rank for that the app does not
// track. Twelve made-up terms, stable for the app, with every shape a row can take: a reason or
// none, popularity from the store or estimated or below the floor (App Store), a demand band
// (Google Play and Mac), missing scores, and one row still being computed while the app is newer
// than "appdetail.pending_ms".
#include "core/Api.h"

#include <QJsonArray>

namespace standin {
QJsonArray keywordGapRows(Api &api, const Row &app);
} // namespace standin
