#pragma once
// The icons of store apps as this server draws them: every app has a tile of its own, in a
// colour drawn from its store id, with the initial of its name, served as PNG at
// "<site>/icons/<store id>-<initial>.png". Every answer that carries an app's icon points there,
// so every screen shows the same picture of an app.
#include "core/Api.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace standin {
// The address of the icon of the store app with that store id and name.
QString storeIconUrl(Api &api, const QString &storeId, const QString &name);
// A tracked app's icon: its store id and name read from its tracked_apps row.
QString trackedAppIconUrl(Api &api, const Row &trackedApp);
// A letter or digit drawn with the icons' pen as an SVG path element: centred on `centreX`, its
// cap line at `top`, `capHeight` high, stroked in `colour`; empty for a character it cannot draw.
// An SVG image shows its letter so, never in a font the machine that draws it happens to have.
QString storeIconLetterSvg(QChar letter, double centreX, double top, double capHeight, const QString &colour);
// The PNG of an icon file name ("<store id>-<initial>.png"); nothing for any other name.
std::optional<QByteArray> storeIconPng(const QString &file);
} // namespace standin
