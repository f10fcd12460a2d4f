// The members of a tracked app's page that come in variants, so that every card and state of the
// Metadata and Ratings & reviews tabs can be seen: listing changes of the app and its competitors
// over several days and markets (or none at all), the listing in several markets, where the app
// is live, the localization hints, and the rating histogram written as a list or as a map. The
// variant follows the app id unless a test or the demo chose one. Values are made up but stable.
#include "core/Api.h"
#include "routes/TrackedApps.h"
#include "routes/StoreIcons.h"
#include "routes/AppListing.h"
#include "routes/ListingHistory.h"
#include "routes/StoreDay.h"

#include <QJsonArray>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace standin {

namespace {

// The app's prices in its markets, as its listings and its price changes read them: free in its
// own storefront (as the page's listing says), what its price test left in the United Kingdom
// (ListingHistory.h), 2.29 in Germany.
constexpr double kListingVariantsDePrice = 2.29;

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

QJsonObject item(qint64 id, const QString &name, const QString &icon, bool self, const QString &country, const ListingCapture &capture,
                 const QJsonArray &changes)
{
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("app_name"), name},
                  {QStringLiteral("app_icon"), icon},
                  {QStringLiteral("is_self"), self},
                  {QStringLiteral("country"), country},
                  {QStringLiteral("at"), capture.timeText()},
                  {QStringLiteral("date"), dayText(capture.day)}};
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

// The id of the `n`th change of a kind: the app's, the kind's and the cycle's.
qint64 changeId(qint64 appId, int kind, qint64 n)
{
    return appId * 10000 + kind * 1000 + n % 1000;
}

// The screenshots change of release `number`: the count before and after it, with the one it
// added (none when it took one away).
QJsonObject listingVariantsScreenshotsChange(const QString &site, const Row &app, const QString &country, qint64 number)
{
    const int before = ownScreenshotsAfter(number - 1), after = ownScreenshotsAfter(number);
    QJsonObject o = change(QStringLiteral("screenshots"), before, after);
    const QJsonArray shots = listingScreenshots(site, app, country, after);
    QJsonArray added;
    for (int i = before; i < after; ++i)
        added.append(shots.at(i));
    if (!added.isEmpty())
        o.insert(QStringLiteral("added"), added);
    return o;
}

// The app's own listing changes of the days listed, newest day first in capture order, in the
// markets of its variant, each a step of its field's chain (ListingHistory.h): the UK price
// changes, the new subtitles (or short descriptions), its releases (on the days they came out)
// with their notes and screenshots, its new titles, and the new descriptions, captured late in the
// morning (the newest of them a block of its own at the end, after the older ones). Its timeline
// lists them, its App Store panel marks and measures them and its analytics funnel marks them; an
// app whose variant captured no change has none. The timeline lists those from `from`, its first
// listed day, with the release and the title current then, on the days they came.
QJsonArray ownChanges(Api &api, const Row &app, const QDate &from, ListingVariant variant)
{
    if (variant == ListingVariant::quiet)
        return QJsonArray();
    const qint64 id = app.value(QStringLiteral("id")).toLongLong();
    const QString name = listingVariantsStr(app, "name");
    const QString country = listingVariantsStr(app, "country");
    const QString platform = platformOf(app);
    const QString icon = trackedAppIconUrl(api, app);
    const QDateTime until = storeNow(api);
    QList<QJsonObject> dated;
    if (country != QLatin1String("gb"))
        for (const ListingCapture &c : ownListingCaptures(name, OwnListingChange::gbPrice, from, until))
            dated.append(item(changeId(id, int(OwnListingChange::gbPrice), c.number), name, icon, true, QStringLiteral("gb"), c,
                              QJsonArray{change(QStringLiteral("price"), ownGbPriceAfter(c.number - 1), ownGbPriceAfter(c.number))}));
    for (const ListingCapture &c : ownListingCaptures(name, OwnListingChange::secondLine, from, until))
        dated.append(item(changeId(id, int(OwnListingChange::secondLine), c.number), name, icon, true, country, c,
                          QJsonArray{change(secondLineField(platform), ownSecondLineAfter(app, c.number - 1), ownSecondLineAfter(app, c.number))}));
    // The releases current on the days listed, each on the day it came out.
    for (const ListingCapture &c : ownListingCaptures(name, OwnListingChange::release, from, until)) {
        const AppRelease release = appReleaseOn(name, c.day), before = appReleaseOn(name, c.day, 1);
        dated.append(item(changeId(id, int(OwnListingChange::release), c.day.toJulianDay()), name, icon, true, country, c,
                          QJsonArray{change(QStringLiteral("version"), before.version, release.version),
                                     change(QStringLiteral("release_notes"), ownReleaseNotesOf(app, before), ownReleaseNotesOf(app, release)),
                                     listingVariantsScreenshotsChange(api.siteAddress(), app, country, release.number)}));
    }
    for (const ListingCapture &c : ownListingCaptures(name, OwnListingChange::title, from, until))
        dated.append(item(changeId(id, int(OwnListingChange::title), c.number), name, icon, true, country, c,
                          QJsonArray{change(QStringLiteral("title"), ownTitleAfter(app, c.number - 1), ownTitleAfter(app, c.number))}));
    QList<QJsonObject> descriptions;
    for (const ListingCapture &c : ownListingCaptures(name, OwnListingChange::description, from, until))
        descriptions.append(item(changeId(id, int(OwnListingChange::description), c.number), name, icon, true, country, c,
                                 QJsonArray{change(QStringLiteral("description"), ownDescriptionAfter(app, c.number - 1), ownDescriptionAfter(app, c.number))}));
    // The newest description was captured late, after the older changes: a block of its own.
    std::optional<QJsonObject> late;
    if (!descriptions.isEmpty())
        late = descriptions.takeLast();
    dated.append(descriptions);
    // Newest day first; on one day in capture order.
    std::stable_sort(dated.begin(), dated.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const QString da = a[QLatin1String("date")].toString(), db = b[QLatin1String("date")].toString();
        return da != db ? da > db : a[QLatin1String("at")].toString() < b[QLatin1String("at")].toString();
    });
    QJsonArray out;
    for (const QJsonObject &o : dated)
        out.append(o);
    if (late)
        out.append(*late);
    return out;
}

// The changes of the app's first tracked competitor on the days listed, in the fields of the
// competitor's store: none for an app that tracks no competitor. On a calendar of the
// competitor's own, the same for every app that tracks it (ListingHistory.h): a new icon and
// description (and a new German subtitle) opening each of its cycles, and a capture of its listing
// with no change a few days later; newest day first.
QJsonArray competitorChanges(Api &api, const Row &app, const QDate &today)
{
    const qint64 id = app.value(QStringLiteral("id")).toLongLong();
    const QString country = listingVariantsStr(app, "country");
    const QList<Row> tracked = api.db().query(QStringLiteral("SELECT name, store_id, platform FROM tracked_competitors WHERE app_id = ? ORDER BY id LIMIT 1"), {id});
    if (tracked.isEmpty())
        return QJsonArray();
    const QString rival = listingVariantsStr(tracked.first(), "name");
    const QString rivalPlatform = listingVariantsStr(tracked.first(), "platform");
    const QString rivalStoreId = listingVariantsStr(tracked.first(), "store_id");
    const QString rivalIcon = storeIconUrl(api, rivalStoreId, rival);
    const QString secondLine = secondLineField(rivalPlatform);
    const RivalListingCaptures captures = rivalListingCaptures(rival, firstListedChangeDay(today), storeNow(api));
    const auto iconOf = [&rivalIcon](qint64 n) { return QString(rivalIcon + QStringLiteral("?v=") + QString::number(rivalIconVersionAfter(n))); };
    QList<std::pair<QDate, QJsonArray>> cycles;
    for (const ListingCapture &c : captures.changes) {
        const ListingCapture german{c.number, c.day, rivalGermanCaptureTime(rival, c.number)};
        cycles.append({c.day, QJsonArray{item(changeId(id, 3, c.number), rival, rivalIcon, false, country, c,
                                              QJsonArray{change(QStringLiteral("icon"), iconOf(c.number - 1), iconOf(c.number)),
                                                         change(QStringLiteral("description"), rivalDescriptionAfter(rivalPlatform, rivalStoreId, rival, c.number - 1),
                                                                rivalDescriptionAfter(rivalPlatform, rivalStoreId, rival, c.number))}),
                                         item(changeId(id, 4, c.number), rival, rivalIcon, false, QStringLiteral("de"), german,
                                              QJsonArray{change(secondLine, rivalGermanSubtitleAfter(c.number - 1), rivalGermanSubtitleAfter(c.number))})}});
    }
    for (const ListingCapture &c : captures.unchanged)
        cycles.append({c.day, QJsonArray{item(changeId(id, 5, c.number), rival, rivalIcon, false, country, c, QJsonArray{})}});
    std::stable_sort(cycles.begin(), cycles.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QJsonArray out;
    for (const auto &[day, items] : cycles)
        for (const QJsonValue &o : items)
            out.append(o);
    return out;
}

// The timeline: the app's own changes with its competitor's (when the variant shows them) in
// capture order, newest day first but for the late capture, which comes last.
QJsonArray changesFor(Api &api, const Row &app, const QDate &today, ListingVariant variant)
{
    const QJsonArray own = ownChanges(api, app, firstListedChangeDay(today), variant);
    if (variant != ListingVariant::rich)
        return own;
    QJsonArray out;
    const QJsonArray rivals = competitorChanges(api, app, today);
    // The own changes and the competitor's (a few days and about a week ago), newest day first
    // (the own ones first on a day), then the late capture.
    qsizetype i = 0, r = 0;
    const qsizetype dated = std::max<qsizetype>(0, own.size() - 1);
    while (i < dated || r < rivals.size()) {
        const bool ownNext = r == rivals.size() ||
                             (i < dated && own[i][QLatin1String("date")].toString() >= rivals[r][QLatin1String("date")].toString());
        out.append(ownNext ? own[i++] : rivals[r++]);
    }
    for (; i < own.size(); ++i)
        out.append(own[i]);
    return out;
}

// A market's listing as it was at its last read (the daily read, or an outdated copy's earlier
// one): the values the app's listing chains had then, its name the store's title of the app.
QJsonObject listing(Api &api, const Row &app, const QString &country, const QString &currency, std::optional<double> price, bool notOnMac)
{
    const QString name = listingVariantsStr(app, "name");
    const StoreAppTexts texts = storeAppTexts(platformOf(app), listingVariantsStr(app, "store_id"), name);
    const std::optional<AppListing> read = appListing(api, app, country);
    const QString synced = read ? read->syncedAt : trackedAppSyncedAt(api, app);
    const OwnListingState then = ownListingAt(api, app, listingReadAt(api, synced));
    QJsonObject o{{QStringLiteral("country"), country},
                  {QStringLiteral("name"), then.title},
                  {QStringLiteral("version"), then.release.version},
                  {QStringLiteral("genres"), QJsonArray::fromStringList(texts.genres)},
                  {QStringLiteral("description"), then.description},
                  {QStringLiteral("price"), price.value_or(then.gbPrice)},
                  {QStringLiteral("currency"), currency},
                  {QStringLiteral("synced_at"), synced}};
    if (platformOf(app) == QLatin1String("android"))
        o.insert(QStringLiteral("short_description"), then.secondLine);
    o.insert(QStringLiteral("screenshots"), listingScreenshots(api.siteAddress(), app, country, then.screenshots));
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

void ensureListingVariantSchema(Api &api)
{
    api.db().script(QStringLiteral("CREATE TABLE IF NOT EXISTS app_listing_variants (app_id INTEGER PRIMARY KEY, variant INTEGER NOT NULL);"));
}

ListingVariant listingVariantOf(Api &api, const Row &app)
{
    const qint64 id = app.value(QStringLiteral("id")).toLongLong();
    ensureListingVariantSchema(api);
    const auto chosen = api.db().one(QStringLiteral("SELECT variant FROM app_listing_variants WHERE app_id = ?"), {id});
    if (chosen)
        return ListingVariant(chosen->value(QStringLiteral("variant")).toInt());
    return ListingVariant(id % 3);
}

void setListingVariant(Api &api, qint64 appId, ListingVariant variant)
{
    ensureListingVariantSchema(api);
    api.db().exec(QStringLiteral("INSERT OR REPLACE INTO app_listing_variants (app_id, variant) VALUES (?, ?)"), {appId, int(variant)});
}

QJsonArray listingScreenshots(const QString &site, const Row &app, const QString &country, int count)
{
    QJsonArray shots;
    for (int n = 1; n <= count; ++n)
        shots.append(QString(site + QStringLiteral("/icons/shot-%1-%2-%3.svg").arg(app.value(QStringLiteral("id")).toLongLong()).arg(country).arg(n)));
    return shots;
}

QJsonArray appOwnListingChanges(Api &api, const Row &app, const QDate &today)
{
    return ownChanges(api, app, firstListedChangeDay(today), listingVariantOf(api, app));
}

QList<QDate> appOwnListingChangeDays(Api &api, const Row &app, const QDate &from)
{
    QList<QDate> days;
    for (const QJsonValue &item : ownChanges(api, app, from, listingVariantOf(api, app)))
        if (const QDate day = QDate::fromString(item[QLatin1String("date")].toString(), Qt::ISODate); !days.contains(day))
            days.append(day);
    std::sort(days.begin(), days.end());
    return days;
}

QJsonObject appListingVariants(Api &api, const Row &app, const QDate &today)
{
    const QString country = listingVariantsStr(app, "country");
    const ListingVariant variant = listingVariantOf(api, app);
    const double homePrice = appListingExtras(app).value(QStringLiteral("price")).toDouble();
    // The histogram as a list: the same counts as the page's rating (routes/AppPageSections.cpp);
    // none where the storefront has no ratings.
    const std::optional<StoreRating> rating = storeRating(listingVariantsStr(app, "name"), country, today);
    QJsonArray counts;
    if (rating)
        for (const qint64 n : rating->stars)
            counts.append(n);
    QJsonObject out;
    out.insert(QStringLiteral("metadata_changes"), changesFor(api, app, today, variant));
    QJsonArray listings{listing(api, app, country, QStringLiteral("USD"), homePrice, false)};
    if (variant != ListingVariant::quiet && country != QLatin1String("gb"))
        listings.append(listing(api, app, QStringLiteral("gb"), QStringLiteral("GBP"), std::nullopt, false));
    if (variant == ListingVariant::rich && country != QLatin1String("de"))
        listings.append(listing(api, app, QStringLiteral("de"), QStringLiteral("EUR"), kListingVariantsDePrice, true));
    out.insert(QStringLiteral("market_listings"), listings);
    switch (variant) {
    case ListingVariant::rich:
        out.insert(QStringLiteral("availability"), availabilityOf(listings, true));
        out.insert(QStringLiteral("localization_hints"), QJsonArray{QStringLiteral("fr"), QStringLiteral("jp")});
        break;
    case ListingVariant::quiet:
        out.insert(QStringLiteral("availability"), availabilityOf(listings, false));
        out.insert(QStringLiteral("localization_hints"), QJsonArray{});
        if (rating)
            out.insert(QStringLiteral("rating_histogram"), counts);
        break;
    case ListingVariant::ownOnly:
        out.insert(QStringLiteral("availability"), QJsonArray{});
        out.insert(QStringLiteral("localization_hints"), QJsonArray{QStringLiteral("de")});
        if (rating)
            out.insert(QStringLiteral("rating_histogram"), counts);
        break;
    }
    return out;
}

} // namespace standin
