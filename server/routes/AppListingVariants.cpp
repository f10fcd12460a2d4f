// The members of a tracked app's page that come in variants, so that every card and state of the
// Metadata and Ratings & reviews tabs can be seen: listing changes of the app and its competitors
// over several days and markets (or none at all), the listing in several markets, where the app
// is live, the localization hints, and the rating histogram written as a list or as a map. The
// variant follows the app id unless a test or the demo chose one. Values are made up but stable.
#include "core/Api.h"
#include "routes/TrackedApps.h"
#include "routes/StoreIcons.h"

#include <QJsonArray>

namespace standin {

namespace {

QString variantKey(qint64 appId)
{
    return QStringLiteral("listing_variant.") + QString::number(appId);
}

// The app's prices in its markets, as its listings and its price change read them: free in its
// own storefront (as the page's listing says), 0.99 in the United Kingdom until it went up to 1.99
// yesterday, 2.29 in Germany; and the screenshots of a listing.
constexpr double kListingVariantsGbPriceBefore = 0.99;
constexpr double kListingVariantsGbPrice = 1.99;
constexpr double kListingVariantsDePrice = 2.29;
constexpr int kListingVariantsShots = 3;

QString listingVariantsStr(const Row &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

QJsonObject change(const QString &field, const QJsonValue &from, const QJsonValue &to)
{
    QJsonObject o{{QStringLiteral("field"), field}};
    if (!from.isUndefined())
        o.insert(QStringLiteral("from"), from);
    if (!to.isUndefined())
        o.insert(QStringLiteral("to"), to);
    return o;
}

QJsonObject item(qint64 id, const QString &name, const QString &icon, bool self, const QString &country, const QDate &day,
                 const QString &time, const QJsonArray &changes)
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("app_name"), name},
                  {QStringLiteral("app_icon"), icon},
                  {QStringLiteral("is_self"), self},
                  {QStringLiteral("country"), country},
                  {QStringLiteral("at"), time},
                  {QStringLiteral("date"), dayText(day)}};
    if (!changes.isEmpty())
        o.insert(QStringLiteral("changes"), changes);
    return o;
}

// Changes of the app itself and of a competitor, newest day first, over three markets; a day can
// come back after another (the service sends them in capture order), and one event has no
// changed field.
QJsonArray changesFor(Api &api, const Row &app, const QDate &today, bool competitors)
{
    const qint64 id = app.value(QStringLiteral("id")).toLongLong();
    const QString name = listingVariantsStr(app, "name");
    const QString country = listingVariantsStr(app, "country");
    const QString site = api.siteAddress();
    const QString icon = trackedAppIconUrl(api, app);
    const QString version = appVersionText(name);
    QJsonArray shots;
    for (int n = 1; n <= 2; ++n)
        shots.append(QString(site + QStringLiteral("/icons/shot-%1-%2.svg").arg(id).arg(n)));

    QJsonArray out;
    const qint64 base = id * 100;
    // The screenshots the listing now has, two of them added.
    QJsonObject screenshots = change(QStringLiteral("screenshots"), kListingVariantsShots - shots.size(), kListingVariantsShots);
    screenshots.insert(QStringLiteral("added"), shots);
    out.append(item(base + 1, name, icon, true, country, today.addDays(-1), QStringLiteral("06:12 UTC"),
                    QJsonArray{change(QStringLiteral("title"), name, QString(name + QStringLiteral(": Plan & Focus"))),
                               change(QStringLiteral("subtitle"), QJsonValue::Undefined, QStringLiteral("Your day, one list")),
                               screenshots}));
    out.append(item(base + 2, name, icon, true, QStringLiteral("gb"), today.addDays(-1), QStringLiteral("06:14 UTC"),
                    QJsonArray{change(QStringLiteral("price"), kListingVariantsGbPriceBefore, kListingVariantsGbPrice)}));
    if (competitors) {
        QString rival = QStringLiteral("Rival Planner");
        QString rivalIcon = storeIconUrl(api, QStringLiteral("900000001"), rival);
        const QList<Row> tracked = api.db().query(QStringLiteral("SELECT name, store_id FROM tracked_competitors WHERE app_id = ? ORDER BY id LIMIT 1"), {id});
        if (!tracked.isEmpty()) {
            rival = listingVariantsStr(tracked.first(), "name");
            rivalIcon = storeIconUrl(api, listingVariantsStr(tracked.first(), "store_id"), rival);
        }
        out.append(item(base + 3, rival, rivalIcon, false, country, today.addDays(-3), QStringLiteral("05:40 UTC"),
                        QJsonArray{change(QStringLiteral("icon"), QString(rivalIcon + QStringLiteral("?v=1")), QString(rivalIcon + QStringLiteral("?v=2"))),
                                   change(QStringLiteral("description"), QStringLiteral("Plan your week."),
                                          QStringLiteral("Plan your week, track habits and stay focused with timers that adapt to you."))}));
        out.append(item(base + 4, rival, rivalIcon, false, QStringLiteral("de"), today.addDays(-3), QStringLiteral("05:41 UTC"),
                        QJsonArray{change(QStringLiteral("short_description"), QStringLiteral("Wochenplaner"), QStringLiteral("Planer & Fokus"))}));
        out.append(item(base + 5, rival, rivalIcon, false, country, today.addDays(-6), QStringLiteral("05:39 UTC"), QJsonArray{}));
    }
    out.append(item(base + 6, name, icon, true, country, today.addDays(-8), QStringLiteral("06:10 UTC"),
                    QJsonArray{change(QStringLiteral("version"), QString(), version),
                               change(QStringLiteral("release_notes"), QJsonValue::Undefined, QStringLiteral("Bug fixes and a faster start."))}));
    // Captured late for an earlier day: a block of its own after the older one.
    out.append(item(base + 7, name, icon, true, country, today.addDays(-1), QStringLiteral("09:02 UTC"),
                    QJsonArray{change(QStringLiteral("description"), QJsonValue::Undefined, QString(name + QStringLiteral(" now plans your whole week.")))}));
    return out;
}

QJsonObject listing(const QString &site, const Row &app, const QDate &today, const QString &country, const QString &currency, double price, bool notOnMac)
{
    const QString name = listingVariantsStr(app, "name");
    QJsonObject o{{QStringLiteral("country"), country},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("version"), appVersionText(name)},
                  {QStringLiteral("genres"), QJsonArray{QStringLiteral("Productivity"), QStringLiteral("Lifestyle")}},
                  {QStringLiteral("description"), QString(name + QStringLiteral(" in ") + country.toUpper() + QStringLiteral(": plans, habits and focus."))},
                  {QStringLiteral("price"), price},
                  {QStringLiteral("currency"), currency},
                  {QStringLiteral("synced_at"), QString(today.toString(Qt::ISODate) + QStringLiteral("T06:00:00Z"))}};
    QJsonArray shots;
    for (int n = 1; n <= kListingVariantsShots; ++n)
        shots.append(QString(site + QStringLiteral("/icons/") + country + QStringLiteral("-shot-%1.svg").arg(n)));
    o.insert(QStringLiteral("screenshots"), shots);
    if (notOnMac)
        o.insert(QStringLiteral("not_on_mac"), true);
    return o;
}

QJsonObject availability(const QString &country, bool live, bool entered, bool lost)
{
    return QJsonObject{{QStringLiteral("country"), country},
                       {QStringLiteral("available"), live},
                       {QStringLiteral("entered_recently"), entered},
                       {QStringLiteral("lost_recently"), lost}};
}

} // namespace

ListingVariant listingVariantOf(Api &api, const Row &app)
{
    const qint64 id = app.value(QStringLiteral("id")).toLongLong();
    const QString chosen = api.setting(variantKey(id));
    if (!chosen.isEmpty())
        return ListingVariant(chosen.toInt());
    return ListingVariant(id % 3);
}

void setListingVariant(Api &api, qint64 appId, ListingVariant variant)
{
    api.setSetting(variantKey(appId), QString::number(int(variant)));
}

QJsonObject appListingVariants(Api &api, const Row &app, const QDate &today)
{
    const QString country = listingVariantsStr(app, "country");
    const ListingVariant variant = listingVariantOf(api, app);
    const double homePrice = appListingExtras(app).value(QStringLiteral("price")).toDouble();
    // The histogram as a list: the same counts as the page's rating (routes/AppPageSections.cpp).
    const StoreRating rating = storeRating(listingVariantsStr(app, "name"), country);
    QJsonArray counts;
    for (const qint64 n : rating.stars)
        counts.append(n);
    QJsonObject out;
    switch (variant) {
    case ListingVariant::rich:
        out.insert(QStringLiteral("metadata_changes"), changesFor(api, app, today, true));
        out.insert(QStringLiteral("market_listings"), QJsonArray{listing(api.siteAddress(), app, today, country, QStringLiteral("USD"), homePrice, false),
                                                                 listing(api.siteAddress(), app, today, QStringLiteral("gb"), QStringLiteral("GBP"), kListingVariantsGbPrice, false),
                                                                 listing(api.siteAddress(), app, today, QStringLiteral("de"), QStringLiteral("EUR"), kListingVariantsDePrice, true)});
        out.insert(QStringLiteral("availability"), QJsonArray{availability(country, true, false, false),
                                                              availability(QStringLiteral("gb"), true, true, false),
                                                              availability(QStringLiteral("de"), true, false, false),
                                                              availability(QStringLiteral("fr"), false, false, true)});
        out.insert(QStringLiteral("localization_hints"), QJsonArray{QStringLiteral("fr"), QStringLiteral("jp")});
        break;
    case ListingVariant::quiet:
        out.insert(QStringLiteral("metadata_changes"), QJsonArray{});
        out.insert(QStringLiteral("market_listings"), QJsonArray{listing(api.siteAddress(), app, today, country, QStringLiteral("USD"), homePrice, false)});
        out.insert(QStringLiteral("availability"), QJsonArray{availability(country, false, false, true)});
        out.insert(QStringLiteral("localization_hints"), QJsonArray{});
        out.insert(QStringLiteral("rating_histogram"), counts);
        break;
    case ListingVariant::ownOnly:
        out.insert(QStringLiteral("metadata_changes"), changesFor(api, app, today, false));
        out.insert(QStringLiteral("market_listings"), QJsonArray{listing(api.siteAddress(), app, today, country, QStringLiteral("USD"), homePrice, false),
                                                                 listing(api.siteAddress(), app, today, QStringLiteral("gb"), QStringLiteral("GBP"), kListingVariantsGbPrice, false)});
        out.insert(QStringLiteral("availability"), QJsonArray{});
        out.insert(QStringLiteral("localization_hints"), QJsonArray{QStringLiteral("de")});
        out.insert(QStringLiteral("rating_histogram"), counts);
        break;
    }
    return out;
}

} // namespace standin
