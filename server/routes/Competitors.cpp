// The apps ranking for a keyword in one storefront of one store, page by page
// (GET keywords/competitors), and the images under "/icons/": the apps' icons their icon_url points
// at and the listings' made-up screenshots.
//
// The ranking is made up but stable: a fixed catalogue walked in an order drawn from the term,
// the country and the store. Pages hold 30 apps; "offset" says how many came before.
#include "core/Api.h"
#include "routes/Catalogue.h"
#include "routes/Routes.h"
#include "routes/TrackedApps.h"
#include "routes/StoreIcons.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

constexpr int kPageSize = 30;
constexpr int kMaxOffset = 100000;  // far beyond any list; keeps offset + page size from overflowing

const char *const kFirstWords[] = {"Lumen", "Harbor", "Penny", "Habit", "Nova", "Pixel", "Zen", "Ledger",
                                   "Routine", "Forge", "Mindful", "Coin", "Streak", "Answer", "Glow", "Sleep",
                                   "Orbit", "Maple", "Echo", "Atlas", "Bloom", "Cedar", "Drift", "Ember"};
const char *const kSecondWords[] = {"Studio", "Budget", "Tracker", "Notes", "Planner", "Editor", "Journal", "Scanner",
                                    "Coach", "Timer", "Radio", "Maps", "Chat", "Fitness", "Reader", "Camera"};
constexpr int kCatalogueSize = 97;  // prime, so every stride walks the whole catalogue

QString appName(int index)
{
    const int a = index % int(std::size(kFirstWords));
    const int b = (index / int(std::size(kFirstWords)) + index) % int(std::size(kSecondWords));
    return QString::fromLatin1(kFirstWords[a]) + QLatin1Char(' ') + QString::fromLatin1(kSecondWords[b]);
}

QString sellerName(int index)
{
    static const char *const kinds[] = {"Labs", "Apps", "Software", "Studio", "Inc.", "GmbH", "Ltd"};
    return QString::fromLatin1(kFirstWords[(index * 7) % int(std::size(kFirstWords))]) + QLatin1Char(' ')
        + QString::fromLatin1(kinds[index % int(std::size(kinds))]);
}

QString packageName(int index)
{
    QString name = appName(index).toLower();
    name.remove(QLatin1Char(' '));
    return QStringLiteral("com.") + sellerName(index).section(QLatin1Char(' '), 0, 0).toLower() + QLatin1Char('.')
        + name + QString::number(index);
}

QJsonObject appJson(Api &api, int index, const QString &country, const QString &platform)
{
    const QString name = appName(index);
    QJsonObject o{{QStringLiteral("name"), name},
                  {QStringLiteral("seller_name"), sellerName(index)},
                  {QStringLiteral("platform"), platform}};
    // Some apps have no ratings yet.
    if (index % 9 != 4) {
        const StoreRating rating = storeRating(name, country);
        o.insert(QStringLiteral("rating"), rating.average);
        o.insert(QStringLiteral("rating_count"), rating.count);
    }
    QString storeId;
    if (platform == QLatin1String("android")) {
        storeId = packageName(index);
        o.insert(QStringLiteral("installs"), qint64(std::pow(10, stableInt({name, QStringLiteral("installs")}, 3, 9))));
    } else {
        const qint64 itunesId = 1500000000 + index * 7919;
        o.insert(QStringLiteral("itunes_id"), itunesId);
        storeId = QString::number(itunesId);
    }
    o.insert(QStringLiteral("store_id"), storeId);
    o.insert(QStringLiteral("icon_url"), storeIconUrl(api, storeId, name));
    return o;
}

// How many apps rank for a term: Google Play shows one short list (30, at most 50); the App
// Stores list more.
int rankedCount(const QString &term, const QString &country, const QString &platform)
{
    // A term without a letter or digit finds nothing.
    if (!std::any_of(term.begin(), term.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        return 0;
    if (platform == QLatin1String("android"))
        return stableInt({term, country, platform, QStringLiteral("count")}, 24, 50);
    return stableInt({term, country, platform, QStringLiteral("count")}, 12, 90);
}

QJsonObject competitorsFieldError(const char *field, const char *message)
{
    return QJsonObject{{QString::fromLatin1(field), QJsonArray{QString::fromLatin1(message)}}};
}

// An app's icon (a PNG tile with its initial, routes/StoreIcons.cpp), or a made-up screenshot of
// a listing: a simple square with a letter on a colour of its own.
Reply iconImage(const QString &file)
{
    if (file.endsWith(QLatin1String(".png"))) {
        const std::optional<QByteArray> png = storeIconPng(file);
        if (!png)
            return Reply::error(404, QStringLiteral("Not found."));
        Reply r;
        r.body = *png;
        r.contentType = "image/png";
        r.withHeader("Cache-Control", "public, max-age=86400");
        return r;
    }
    static const QRegularExpression valid(QStringLiteral("^([A-Za-z0-9._-]{1,120})\\.svg$"));
    const auto m = valid.match(file);
    if (!m.hasMatch())
        return Reply::error(404, QStringLiteral("Not found."));
    const QString id = m.captured(1);
    const int hue = stableInt({id, QStringLiteral("hue")}, 0, 359);
    const int hue2 = (hue + 40) % 360;
    const QString letter = QString(QChar(QLatin1Char("ABCDEFGHJKLMNPRSTUVWZ"[stableInt({id}, 0, 20)])));
    const QString svg = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">"
        "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\">"
        "<stop offset=\"0\" stop-color=\"hsl(%1,70%,58%)\"/><stop offset=\"1\" stop-color=\"hsl(%2,65%,42%)\"/>"
        "</linearGradient></defs><rect width=\"128\" height=\"128\" fill=\"url(#g)\"/>"
        "<text x=\"64\" y=\"84\" font-family=\"sans-serif\" font-size=\"60\" font-weight=\"bold\" fill=\"#ffffff\" "
        "text-anchor=\"middle\">%3</text></svg>")
                            .arg(hue)
                            .arg(hue2)
                            .arg(letter);
    Reply r;
    r.body = svg.toUtf8();
    r.contentType = "image/svg+xml";
    r.withHeader("Cache-Control", "public, max-age=86400");
    return r;
}

} // namespace

int rankedAppCount(const QString &norm, const QString &country, const QString &platform)
{
    return rankedCount(norm, country, platform);
}

QJsonArray rankedApps(Api &api, const QString &norm, const QString &country, const QString &platform, int offset,
                      int count)
{
    const int total = rankedCount(norm, country, platform);
    const int start = stableInt({norm, country, platform, QStringLiteral("start")}, 0, kCatalogueSize - 1);
    const int stride = stableInt({norm, platform, QStringLiteral("stride")}, 1, kCatalogueSize - 1);
    QJsonArray apps;
    const int end = std::min(total, std::max(0, offset) + std::max(0, count));
    for (int rank = std::max(0, offset); rank < end; ++rank)
        apps.append(appJson(api, (start + rank * stride) % kCatalogueSize, country, platform));
    return apps;
}

std::optional<QJsonObject> catalogueApp(Api &api, const QString &platform, const QString &storeId, const QString &country)
{
    for (int index = 0; index < kCatalogueSize; ++index) {
        const QJsonObject app = appJson(api, index, country, platform);
        if (app.value(QStringLiteral("store_id")).toString() == storeId)
            return app;
    }
    return std::nullopt;
}

void registerCompetitorRoutes(Api &api)
{
    Api *a = &api;
    api.get(QStringLiteral("keywords/competitors"), [a](const Call &call) {
        const QString term = call.query("term").value_or(QString()).trimmed();
        const QString country = call.query("country").value_or(QString()).trimmed().toLower();
        const QString platformText = call.query("platform").value_or(QStringLiteral("ios")).toLower();
        const QString platform = (platformText == QLatin1String("android") || platformText == QLatin1String("mac"))
            ? platformText
            : QStringLiteral("ios");
        if (term.isEmpty())
            return Reply::validation(competitorsFieldError("term", "The term field is required."), QStringLiteral("The term field is required."));
        static const QRegularExpression countryCode(QStringLiteral("^[a-z]{2}$"));
        if (!countryCode.match(country).hasMatch())
            return Reply::validation(competitorsFieldError("country", "The selected country is invalid."),
                                     QStringLiteral("The selected country is invalid."));
        bool ok = true;
        int offset = 0;
        if (const auto o = call.query("offset"))
            offset = o->toInt(&ok);
        if (!ok || offset < 0 || offset > kMaxOffset)
            return Reply::validation(competitorsFieldError("offset", "The offset must be a whole number from 0 to 100000."),
                                     QStringLiteral("The offset must be a whole number from 0 to 100000."));

        const QString norm = term.toLower();
        const int total = rankedCount(norm, country, platform);
        const QJsonArray competitors = rankedApps(*a, norm, country, platform, offset, kPageSize);
        const int end = std::min(total, offset + kPageSize);
        return Reply::json(QJsonObject{{QStringLiteral("competitors"), competitors},
                                       {QStringLiteral("has_more"), end < total}});
    });
    api.page("GET", QStringLiteral("icons/:file"), [](const Call &call) { return iconImage(call.param(0)); });
}

} // namespace standin
