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

#include <algorithm>
#include <iterator>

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

// When the store's morning check captured a change: the check's hour and the app's own minutes
// past it (a late capture, read again later that morning, hours after it).
QString captureTime(const QString &name, const QString &what, bool late)
{
    const int hour = late ? stableInt({name, what, u"capture-hour"}, 8, 11) : 6;
    return QStringLiteral("%1:%2 UTC").arg(hour, 2, 10, QLatin1Char('0')).arg(stableInt({name, what, u"capture-minute"}, 1, 59), 2, 10, QLatin1Char('0'));
}

// The notes of the app's release `version`, about what the app is for.
QString releaseNotesOf(const QString &name, const QString &version, const StoreAppTexts &texts)
{
    const QString subject = texts.reviewSubject;
    // What the release changed: the second of the app's words, else its search.
    const QString feature = texts.field.value(1, texts.field.isEmpty() ? QStringLiteral("search") : texts.field.first());
    const char *const notes[] = {"A faster start, and %2 is easier to find.", "New: %2 on the home screen. Fixes for a crash on start.",
                                 "The %1 syncs sooner, and reminders arrive on time.", "A cleaner %2 screen and smaller fixes.",
                                 "Dark mode for the %1, and %2 opens in one tap."};
    return QString::fromLatin1(notes[stableInt({name, version, u"release-notes"}, 0, int(std::size(notes)) - 1)])
        .replace(QStringLiteral("%1"), subject)
        .replace(QStringLiteral("%2"), feature);
}

// The app's own listing changes, newest day first in capture order, in the markets of its
// variant, each on a day and at a time of its own: a price rise in the United Kingdom a few days
// ago, a new subtitle (or short description) a week or three before, its current release (the
// day it came out, appReleaseOn()) with its notes, a new title and screenshots, and a new
// description captured late for the price rise's day. Its timeline lists them, its App Store
// panel marks and measures them and its analytics funnel marks them; an app whose variant
// captured no change has none.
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
    const QDate priceDay = today.addDays(-stableInt({name, u"price-change"}, 1, 5));
    QList<QJsonObject> dated;
    if (country != QLatin1String("gb"))
        dated.append(item(base + 2, name, icon, true, QStringLiteral("gb"), priceDay, captureTime(name, QStringLiteral("price"), false),
                          QJsonArray{change(QStringLiteral("price"), kListingVariantsGbPriceBefore, kListingVariantsGbPrice)}));
    dated.append(item(base + 1, name, icon, true, country, today.addDays(-stableInt({name, u"second-line-change"}, 8, 24)),
                      captureTime(name, QStringLiteral("second line"), false),
                      QJsonArray{play ? change(QStringLiteral("short_description"), texts.earlierShortDescription, texts.shortDescription)
                                      : change(QStringLiteral("subtitle"), QJsonValue::Undefined, texts.subtitle)}));
    // The screenshots the listing has now, the last two of them added with the release.
    const QJsonArray shots = listingScreenshots(api.siteAddress(), app, country);
    QJsonObject screenshots = change(QStringLiteral("screenshots"), shots.size() - 2, shots.size());
    screenshots.insert(QStringLiteral("added"), QJsonArray{shots.at(shots.size() - 2), shots.last()});
    const AppRelease release = appReleaseOn(name, today);
    dated.append(item(base + 6, name, icon, true, country, release.day, captureTime(name, release.version, false),
                      QJsonArray{change(QStringLiteral("version"), appReleaseOn(name, today, 1).version, release.version),
                                 change(QStringLiteral("release_notes"), QJsonValue::Undefined, releaseNotesOf(name, release.version, texts)),
                                 change(QStringLiteral("title"), texts.earlierTitle, name), screenshots}));
    // Newest day first; on one day in capture order.
    std::stable_sort(dated.begin(), dated.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const QString da = a[QLatin1String("date")].toString(), db = b[QLatin1String("date")].toString();
        return da != db ? da > db : a[QLatin1String("at")].toString() < b[QLatin1String("at")].toString();
    });
    QJsonArray out;
    for (const QJsonObject &o : dated)
        out.append(o);
    // Captured late for an earlier day: a block of its own after the older ones.
    out.append(item(base + 7, name, icon, true, country, priceDay, captureTime(name, QStringLiteral("description"), true),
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
    // On days of the competitor's own, the same for every app that tracks it.
    const QDate changed = today.addDays(-stableInt({rival, u"rival-change"}, 2, 4));
    const QDate captured = today.addDays(-stableInt({rival, u"rival-capture"}, 5, 9));
    return QJsonArray{
        item(base + 3, rival, rivalIcon, false, country, changed, captureTime(rival, QStringLiteral("icon"), false),
             QJsonArray{change(QStringLiteral("icon"), QString(rivalIcon + QStringLiteral("?v=1")), QString(rivalIcon + QStringLiteral("?v=2"))),
                        change(QStringLiteral("description"), texts.earlierDescription, texts.description)}),
        item(base + 4, rival, rivalIcon, false, QStringLiteral("de"), changed, captureTime(rival, QStringLiteral("de"), false),
             QJsonArray{change(secondLine, QStringLiteral("Wochenplaner"), QStringLiteral("Planer & Fokus"))}),
        item(base + 5, rival, rivalIcon, false, country, captured, captureTime(rival, QStringLiteral("baseline"), false), QJsonArray{})};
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
    // The own changes and the competitor's (a few days and about a week ago), newest day first
    // (the own ones first on a day), then the late capture.
    qsizetype i = 0, r = 0;
    const qsizetype dated = own.size() - 1;
    while (i < dated || r < rivals.size()) {
        const bool ownNext = r == rivals.size() ||
                             (i < dated && own[i][QLatin1String("date")].toString() >= rivals[r][QLatin1String("date")].toString());
        out.append(ownNext ? own[i++] : rivals[r++]);
    }
    for (; i < own.size(); ++i)
        out.append(own[i]);
    return out;
}

QJsonObject listing(Api &api, const Row &app, const QDate &today, const QString &country, const QString &currency, double price, bool notOnMac)
{
    const QString name = listingVariantsStr(app, "name");
    const StoreAppTexts texts = storeAppTexts(platformOf(app), listingVariantsStr(app, "store_id"), name);
    QJsonObject o{{QStringLiteral("country"), country},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("version"), appVersionText(name, today)},
                  {QStringLiteral("genres"), QJsonArray::fromStringList(texts.genres)},
                  {QStringLiteral("description"), texts.description},
                  {QStringLiteral("price"), price},
                  {QStringLiteral("currency"), currency},
                  {QStringLiteral("synced_at"), trackedAppSyncedAt(api, app)}};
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
