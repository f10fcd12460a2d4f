// The members of a tracked app's page that come in variants, so that every card and state of the
// Metadata and Ratings & reviews tabs can be seen: listing changes of the app and its competitors
// over several days and markets (or none at all), the listing in several markets, where the app
// is live, the localization hints, and the rating histogram written as a list or as a map. The
// variant follows the app id unless a test or the demo chose one. Values are made up but stable.
#include "core/Api.h"
#include "routes/TrackedApps.h"
#include "routes/StoreIcons.h"
#include "routes/AppListing.h"
#include "routes/MadeUpCalendar.h"

#include <QJsonArray>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace standin {

namespace {

// The app's prices in its markets, as its listings and its price change read them: free in its
// own storefront (as the page's listing says), 0.99 or 1.99 in the United Kingdom (its price
// changes go from one to the other), 2.29 in Germany; and the screenshots of a listing.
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

// The days the timeline lists: the changes of the last 40 days before today (and the release
// current at their start).
constexpr int kListedDays = 40;

// A kind of listing change recurring on a calendar of the app's own: one cycle of `days` days
// after another from `first`, the change `offset` days into each, so a change keeps its day
// whatever today is.
struct ListingCycle {
    QDate first;
    int days;
};

ListingCycle listingCycleOf(const QString &name, const char16_t *what, int shortest, int longest)
{
    const int days = stableInt({name, what, u"cycle"}, shortest, longest);
    return ListingCycle{kMadeUpHistoryFrom.addDays(stableInt({name, what, u"cycle-start"}, 0, days - 1)), days};
}

// The numbers of the cycles whose change (`offset` days into the cycle) fell from `from` to
// `through`, oldest first, with its day.
QList<std::pair<qint64, QDate>> changesOnCycle(const ListingCycle &c, int offset, const QDate &from, const QDate &through)
{
    QList<std::pair<qint64, QDate>> out;
    const qint64 firstNumber = std::max<qint64>(0, (c.first.daysTo(from) - offset) / c.days - 1);
    for (qint64 n = firstNumber;; ++n) {
        const QDate day = c.first.addDays(n * c.days + offset);
        if (day > through)
            break;
        if (day >= from)
            out.append({n, day});
    }
    return out;
}

// The app's own cycles: a UK price change (which opens a cycle), a new description three days
// later (a confounded pair), and a new subtitle (or short description) in the middle of the cycle,
// eight days or more from either (a window of its own).
ListingCycle priceCycleOf(const QString &name)
{
    return listingCycleOf(name, u"own-listing", 22, 26);
}
constexpr int kDescriptionOffset = 3;
int secondLineOffsetOf(const QString &name, const ListingCycle &c)
{
    return stableInt({name, u"second-line-offset"}, 11, c.days - 9);
}

// The UK price change of cycle `n`: a price test between two prices, up in one cycle and down
// in the next.
std::pair<double, double> gbPriceChangeOf(qint64 n)
{
    return n % 2 == 0 ? std::pair{kListingVariantsGbPriceBefore, kListingVariantsGbPrice} : std::pair{kListingVariantsGbPrice, kListingVariantsGbPriceBefore};
}

// The app's UK price on `today`: the one its latest price change set.
double gbPriceOn(const QString &name, const QDate &today)
{
    const QList<std::pair<qint64, QDate>> changes = changesOnCycle(priceCycleOf(name), 0, today.addDays(-60), today);
    return changes.isEmpty() ? kListingVariantsGbPrice : gbPriceChangeOf(changes.last().first).second;
}

// The id of the `n`th change of a kind: the app's, the kind's and the cycle's.
qint64 changeId(qint64 appId, int kind, qint64 n)
{
    return appId * 10000 + kind * 1000 + n % 1000;
}

// The app's own listing changes of the days listed, newest day first in capture order, in the
// markets of its variant, each on a day of the app's own calendar (listingCycleOf(), and the
// release history of appReleases()) at a time of its own: the UK price changes, the new
// subtitles (or short descriptions), its releases (on the days they came out) with their notes,
// a new title and screenshots, and the new descriptions, captured late in the morning (the newest
// of them a block of its own at the end, after the older ones). Its timeline lists them, its App
// Store panel marks and measures them and its analytics funnel marks them; an app whose variant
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
    const QDate from = today.addDays(-kListedDays), through = today.addDays(-1);
    const ListingCycle cycle = priceCycleOf(name);
    const auto at = [&name](const char *what, qint64 n, bool late) { return captureTime(name, QString(QLatin1String(what) + QString::number(n)), late); };
    QList<QJsonObject> dated;
    if (country != QLatin1String("gb"))
        for (const auto &[n, day] : changesOnCycle(cycle, 0, from, through)) {
            const auto [before, after] = gbPriceChangeOf(n);
            dated.append(item(changeId(id, 2, n), name, icon, true, QStringLiteral("gb"), day, at("price", n, false),
                              QJsonArray{change(QStringLiteral("price"), before, after)}));
        }
    for (const auto &[n, day] : changesOnCycle(cycle, secondLineOffsetOf(name, cycle), from, through))
        dated.append(item(changeId(id, 1, n), name, icon, true, country, day, at("second line", n, false),
                          QJsonArray{play ? change(QStringLiteral("short_description"), texts.earlierShortDescription, texts.shortDescription)
                                          : change(QStringLiteral("subtitle"), QJsonValue::Undefined, texts.subtitle)}));
    // The screenshots the listing has now, the last two of them added with a release.
    const QJsonArray shots = listingScreenshots(api.siteAddress(), app, country);
    QJsonObject screenshots = change(QStringLiteral("screenshots"), shots.size() - 2, shots.size());
    screenshots.insert(QStringLiteral("added"), QJsonArray{shots.at(shots.size() - 2), shots.last()});
    // The releases current on the days listed, each on the day it came out.
    for (const AppRelease &release : appReleases(name, from, today))
        dated.append(item(changeId(id, 6, release.day.toJulianDay()), name, icon, true, country, release.day, captureTime(name, release.version, false),
                          QJsonArray{change(QStringLiteral("version"), appReleaseOn(name, release.day, 1).version, release.version),
                                     change(QStringLiteral("release_notes"), QJsonValue::Undefined, releaseNotesOf(name, release.version, texts)),
                                     change(QStringLiteral("title"), texts.earlierTitle, name), screenshots}));
    QList<QJsonObject> descriptions;
    for (const auto &[n, day] : changesOnCycle(cycle, kDescriptionOffset, from, through))
        descriptions.append(item(changeId(id, 7, n), name, icon, true, country, day, at("description", n, true),
                                 QJsonArray{change(QStringLiteral("description"), texts.earlierDescription, texts.description)}));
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
// competitor's own, the same for every app that tracks it: a new icon and description (and a new
// German subtitle) opening each of its cycles, and a capture of its listing with no change a few
// days later; newest day first.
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
    const QString secondLine = secondLineField(rivalPlatform);
    const ListingCycle cycle = listingCycleOf(rival, u"rival-listing", 16, 20);
    const QDate from = today.addDays(-kListedDays), through = today.addDays(-1);
    QList<std::pair<QDate, QJsonArray>> cycles;
    for (const auto &[n, day] : changesOnCycle(cycle, 0, from, through)) {
        const QString number = QString::number(n);
        cycles.append({day, QJsonArray{item(changeId(id, 3, n), rival, rivalIcon, false, country, day, captureTime(rival, QStringLiteral("icon") + number, false),
                                            QJsonArray{change(QStringLiteral("icon"), QString(rivalIcon + QStringLiteral("?v=1")), QString(rivalIcon + QStringLiteral("?v=2"))),
                                                       change(QStringLiteral("description"), texts.earlierDescription, texts.description)}),
                                       item(changeId(id, 4, n), rival, rivalIcon, false, QStringLiteral("de"), day, captureTime(rival, QStringLiteral("de") + number, false),
                                            QJsonArray{change(secondLine, QStringLiteral("Wochenplaner"), QStringLiteral("Planer & Fokus"))})}});
    }
    for (const auto &[n, day] : changesOnCycle(cycle, stableInt({rival, u"rival-capture"}, 5, 9), from, through))
        cycles.append({day, QJsonArray{item(changeId(id, 5, n), rival, rivalIcon, false, country, day, captureTime(rival, QStringLiteral("baseline") + QString::number(n), false), QJsonArray{})}});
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
    const QJsonArray own = ownChanges(api, app, today, variant);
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

QJsonObject listing(Api &api, const Row &app, const QDate &today, const QString &country, const QString &currency, double price, bool notOnMac)
{
    const QString name = listingVariantsStr(app, "name");
    const StoreAppTexts texts = storeAppTexts(platformOf(app), listingVariantsStr(app, "store_id"), name);
    // The last read of this market's listing: the daily read, or an outdated copy's earlier one.
    const std::optional<AppListing> read = appListing(api, app, country);
    QJsonObject o{{QStringLiteral("country"), country},
                  {QStringLiteral("name"), name},
                  {QStringLiteral("version"), appVersionText(name, today)},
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
        listings.append(listing(api, app, today, QStringLiteral("gb"), QStringLiteral("GBP"), gbPriceOn(listingVariantsStr(app, "name"), today), false));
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
