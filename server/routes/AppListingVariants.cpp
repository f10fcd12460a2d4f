// The members of a tracked app's page that come in variants, so that every card and state of the
// Metadata and Ratings & reviews tabs can be seen: listing changes of the app and its competitors
// over several days and markets (or none at all), the listing in several markets, where the app
// is live, the localization hints, and the rating histogram written as a list or as a map. The
// variant follows the app id unless a test or the demo chose one. Values are made up but stable.
#include "core/Api.h"
#include "routes/TrackedApps.h"
#include "routes/StoreIcons.h"
#include "routes/AppListing.h"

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

QString platformOf(const Row &app)
{
    return listingVariantsStr(app, "platform");
}

// The field a store's listing carries beneath its title: the App Store's subtitle, Google Play's
// short description.
QString secondLineField(const QString &platform)
{
    return platform == QLatin1String("android") ? QStringLiteral("short_description") : QStringLiteral("subtitle");
}

// The app's own listing changes, newest day first in capture order, in the markets of its
// variant: a price rise in the United Kingdom yesterday, a new subtitle (or short description)
// twelve days ago, its current release with a new title and screenshots when it came out
// (releaseDaysAgo), and a new description captured late for yesterday. Its timeline lists them
// and its App Store panel marks and measures them; an app whose variant captured no change has
// none.
QJsonArray ownChanges(Api &api, const Row &app, const QDate &today, ListingVariant variant)
{
    if (variant == ListingVariant::quiet)
        return QJsonArray();
    const qint64 id = app.value(QStringLiteral("id")).toLongLong();
    const QString name = listingVariantsStr(app, "name");
    const QString country = listingVariantsStr(app, "country");
    const QString platform = platformOf(app);
    const QString icon = trackedAppIconUrl(api, app);
    const StoreAppTexts texts = storeAppTexts(platform, listingVariantsStr(app, "store_id"), name);
    const bool play = platform == QLatin1String("android");
    const qint64 base = id * 100;
    QJsonArray out;
    if (country != QLatin1String("gb"))
        out.append(item(base + 2, name, icon, true, QStringLiteral("gb"), today.addDays(-1), QStringLiteral("06:14 UTC"),
                        QJsonArray{change(QStringLiteral("price"), kListingVariantsGbPriceBefore, kListingVariantsGbPrice)}));
    out.append(item(base + 1, name, icon, true, country, today.addDays(-12), QStringLiteral("06:12 UTC"),
                    QJsonArray{play ? change(QStringLiteral("short_description"), texts.earlierShortDescription, texts.shortDescription)
                                    : change(QStringLiteral("subtitle"), QJsonValue::Undefined, QStringLiteral("Made for every day"))}));
    // The screenshots the listing has now, the last two of them added with the release.
    const QJsonArray shots = listingScreenshots(api.siteAddress(), app, country);
    QJsonObject screenshots = change(QStringLiteral("screenshots"), shots.size() - 2, shots.size());
    screenshots.insert(QStringLiteral("added"), QJsonArray{shots.at(shots.size() - 2), shots.last()});
    out.append(item(base + 6, name, icon, true, country, today.addDays(-releaseDaysAgo(0)), QStringLiteral("06:10 UTC"),
                    QJsonArray{change(QStringLiteral("version"), earlierVersionText(name, 1), appVersionText(name)),
                               change(QStringLiteral("release_notes"), QJsonValue::Undefined, QStringLiteral("Bug fixes and a faster start.")),
                               change(QStringLiteral("title"), texts.earlierTitle, name), screenshots}));
    // Captured late for an earlier day: a block of its own after the older one.
    out.append(item(base + 7, name, icon, true, country, today.addDays(-1), QStringLiteral("09:02 UTC"),
                    QJsonArray{change(QStringLiteral("description"), texts.earlierDescription, texts.description)}));
    return out;
}

// The changes of the app's first tracked competitor, in the fields of the competitor's store:
// none for an app that tracks no competitor.
QJsonArray competitorChanges(Api &api, const Row &app, const QDate &today)
{
    const qint64 id = app.value(QStringLiteral("id")).toLongLong();
    const QString country = listingVariantsStr(app, "country");
    const QList<Row> tracked = api.db().query(QStringLiteral("SELECT name, store_id, platform FROM tracked_competitors WHERE app_id = ? ORDER BY id LIMIT 1"), {id});
    if (tracked.isEmpty())
        return QJsonArray();
    const QString rival = listingVariantsStr(tracked.first(), "name");
    const QString rivalPlatform = listingVariantsStr(tracked.first(), "platform");
    const QString rivalIcon = storeIconUrl(api, listingVariantsStr(tracked.first(), "store_id"), rival);
    const StoreAppTexts texts = storeAppTexts(rivalPlatform, listingVariantsStr(tracked.first(), "store_id"), rival);
    const qint64 base = id * 100;
    const QString secondLine = secondLineField(rivalPlatform);
    return QJsonArray{
        item(base + 3, rival, rivalIcon, false, country, today.addDays(-3), QStringLiteral("05:40 UTC"),
             QJsonArray{change(QStringLiteral("icon"), QString(rivalIcon + QStringLiteral("?v=1")), QString(rivalIcon + QStringLiteral("?v=2"))),
                        change(QStringLiteral("description"), texts.earlierDescription, texts.description)}),
        item(base + 4, rival, rivalIcon, false, QStringLiteral("de"), today.addDays(-3), QStringLiteral("05:41 UTC"),
             QJsonArray{change(secondLine, QStringLiteral("Wochenplaner"), QStringLiteral("Planer & Fokus"))}),
        item(base + 5, rival, rivalIcon, false, country, today.addDays(-6), QStringLiteral("05:39 UTC"), QJsonArray{})};
}

// The timeline: the app's own changes with its competitor's (when the variant shows them) in
// capture order, newest day first but for the late capture, which comes last.
QJsonArray changesFor(Api &api, const Row &app, const QDate &today, ListingVariant variant)
{
    const QJsonArray own = ownChanges(api, app, today, variant);
    if (variant != ListingVariant::rich)
        return own;
    QJsonArray out;
    const QJsonArray rivals = competitorChanges(api, app, today);
    // Own changes of yesterday, then the competitor's (three and six days ago), then the older
    // own changes and the late capture.
    qsizetype i = 0;
    const QString yesterday = dayText(today.addDays(-1));
    for (; i < own.size() && own[i][QLatin1String("date")].toString() == yesterday; ++i)
        out.append(own[i]);
    for (const QJsonValue &r : rivals)
        out.append(r);
    for (; i < own.size(); ++i)
        out.append(own[i]);
    return out;
}

QJsonObject listing(Api &api, const Row &app, const QDate &today, const QString &country, const QString &currency, double price, bool notOnMac)
{
    const QString name = listingVariantsStr(app, "name");
    const StoreAppTexts texts = storeAppTexts(platformOf(app), listingVariantsStr(app, "store_id"), name);
    const std::optional<AppListing> read = appListing(api, app, country);
    QJsonObject o{{QStringLiteral("country"), country},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("version"), appVersionText(name)},
                  {QStringLiteral("genres"), QJsonArray::fromStringList(texts.genres)},
                  {QStringLiteral("description"), texts.description},
                  {QStringLiteral("price"), price},
                  {QStringLiteral("currency"), currency},
                  {QStringLiteral("synced_at"), read ? read->syncedAt : trackedAppSyncedAt(api, app)}};
    if (platformOf(app) == QLatin1String("android"))
        o.insert(QStringLiteral("short_description"), texts.shortDescription);
    o.insert(QStringLiteral("screenshots"), listingScreenshots(api.siteAddress(), app, country));
    // Only an App Store app can be missing from the Mac App Store.
    if (notOnMac && platformOf(app) == QLatin1String("ios"))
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

// Where the app is live: each market it has a listing in (the United Kingdom entered lately),
// and, for the variant that shows one, a market it left (France, where it has no listing now).
QJsonArray availabilityOf(const QJsonArray &listings, bool withLeft)
{
    QJsonArray out;
    for (const QJsonValue &l : listings) {
        const QString country = l[QLatin1String("country")].toString();
        out.append(availability(country, true, withLeft && country == QLatin1String("gb"), false));
    }
    if (withLeft)
        out.append(availability(QStringLiteral("fr"), false, false, true));
    return out;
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

QJsonArray listingScreenshots(const QString &site, const Row &app, const QString &country)
{
    QJsonArray shots;
    for (int n = 1; n <= kListingVariantsShots; ++n)
        shots.append(QString(site + QStringLiteral("/icons/shot-%1-%2-%3.svg").arg(app.value(QStringLiteral("id")).toLongLong()).arg(country).arg(n)));
    return shots;
}

QJsonArray appOwnListingChanges(Api &api, const Row &app, const QDate &today)
{
    return ownChanges(api, app, today, listingVariantOf(api, app));
}

QJsonObject appListingVariants(Api &api, const Row &app, const QDate &today)
{
    const QString country = listingVariantsStr(app, "country");
    const ListingVariant variant = listingVariantOf(api, app);
    const double homePrice = appListingExtras(app).value(QStringLiteral("price")).toDouble();
    // The histogram as a list: the same counts as the page's rating (routes/AppPageSections.cpp).
    const StoreRating rating = storeRating(listingVariantsStr(app, "name"), country, today);
    QJsonArray counts;
    for (const qint64 n : rating.stars)
        counts.append(n);
    QJsonObject out;
    out.insert(QStringLiteral("metadata_changes"), changesFor(api, app, today, variant));
    QJsonArray listings{listing(api, app, today, country, QStringLiteral("USD"), homePrice, false)};
    if (variant != ListingVariant::quiet && country != QLatin1String("gb"))
        listings.append(listing(api, app, today, QStringLiteral("gb"), QStringLiteral("GBP"), kListingVariantsGbPrice, false));
    if (variant == ListingVariant::rich && country != QLatin1String("de"))
        listings.append(listing(api, app, today, QStringLiteral("de"), QStringLiteral("EUR"), kListingVariantsDePrice, true));
    out.insert(QStringLiteral("market_listings"), listings);
    switch (variant) {
    case ListingVariant::rich:
        out.insert(QStringLiteral("availability"), availabilityOf(listings, true));
        out.insert(QStringLiteral("localization_hints"), QJsonArray{QStringLiteral("fr"), QStringLiteral("jp")});
        break;
    case ListingVariant::quiet:
        out.insert(QStringLiteral("availability"), availabilityOf(listings, false));
        out.insert(QStringLiteral("localization_hints"), QJsonArray{});
        out.insert(QStringLiteral("rating_histogram"), counts);
        break;
    case ListingVariant::ownOnly:
        out.insert(QStringLiteral("availability"), QJsonArray{});
        out.insert(QStringLiteral("localization_hints"), QJsonArray{QStringLiteral("de")});
        out.insert(QStringLiteral("rating_histogram"), counts);
        break;
    }
    return out;
}

} // namespace standin
