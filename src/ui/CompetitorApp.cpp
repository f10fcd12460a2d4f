/*
 * Derives an app's row identity and its list-merging key from the same order of ids, hashes the
 * app over its compared fields, and instantiates the JSON code for one app and for a list.
 */
#include "ui/CompetitorApp.h"

#include <QUuid>

QString CompetitorApp::id() const
{
    if (storeId)
        return *storeId;
    if (itunesId)
        return QString::number(*itunesId);
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> CompetitorApp::mergeKey() const
{
    if (storeId)
        return *storeId;
    if (itunesId)
        return QString::number(*itunesId);
    return std::nullopt;
}

size_t qHash(const CompetitorApp &app, size_t seed)
{
    // The hash so far seeds the next field, and equal apps take the same steps, so they hash alike
    // as operator== requires.
    auto opt = [](const auto &o, size_t s) { return o ? qHash(*o, s) : s ^ 0x9e3779b9u; };
    size_t h = seed;
    h = opt(app.itunesId, h);
    h = opt(app.name, h);
    h = opt(app.sellerName, h);
    h = opt(app.iconUrl, h);
    h = opt(app.rating, h);
    h = opt(app.ratingCount, h);
    h = opt(app.storeId, h);
    h = app.platform ? qHash(*app.platform, h) : h ^ 0x85ebca6bu;
    h = opt(app.installs, h);
    return h;
}

QM_JSON_INSTANTIATE(CompetitorApp)
QM_JSON_INSTANTIATE(QList<CompetitorApp>)
