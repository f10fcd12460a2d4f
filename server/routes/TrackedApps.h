#pragma once
// What the tracked-apps routes share with the app detail routes: the schema, the lookups of the
// user's tracked apps and keywords, and the made-up ranks.
#include "core/Api.h"
#include "routes/AppReleases.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <array>
#include <optional>

namespace standin {
void ensureTrackedAppsSchema(Api &api);
// The user's tracked app; nothing for an unknown app or another account's.
std::optional<Row> trackedApp(Api &api, qint64 userId, qint64 appId);
QList<Row> trackedKeywords(Api &api, qint64 appId);
// When a row of trackedKeywords() had its rank checked (keywordCheckedAt() of routes/StoreDay.h);
// none while its first check is to come.
std::optional<QDateTime> trackedKeywordCheckedAt(Api &api, const Row &keyword);
// When an app's ranks were last checked: the latest check of its keywords; none when it has no
// keyword checked yet.
std::optional<QDateTime> trackedAppCheckedAt(Api &api, const QList<Row> &keywords);
// The tracked app's rank for the keyword in the storefront on the day; nothing when it does not
// rank. The rank of its store app (storeRank, routes/Catalogue.h): every account that tracks a
// store app, and every route that ranks it, sees the same position.
std::optional<int> rankOn(const Row &trackedApp, const QString &term, const QString &country, const QDate &day);
QString dayText(const QDate &day);
// How many of the tracked app's keywords (`keywords`, as trackedKeywords() gives them) rank in the
// top 10, week by week: twelve counts a week apart, the last on `today`; none for an app without
// keywords (its ranks were never checked). The apps list's trend and the dashboard's top-10 figures
// and their weekly change read it.
QList<int> topTenByWeek(const Row &trackedApp, const QList<Row> &keywords, const QDate &today);
// The address of the tracked app's store page: its own when it has one, else its store's page
// of its store id in its storefront. The app's page and its feedback inbox give it.
QString trackedAppStoreUrl(const Row &app);
// The star rating of a store app in one storefront as it stood on a day (AppPageSections.cpp):
// the average with two decimals, the number of ratings and how many of them gave 1 to 5 stars.
// The five add up to the number, and their mean is the average to within rounding. A day's rating
// is a function of the day alone, never of the day it is asked on: the ratings come in at a pace
// of the app's own and the average drifts slowly, so a past day reads the same when asked later.
// The apps index, the app's page (its header, histogram, rating history and ratings by country),
// the feedback setup and the store catalogue all read it on the store's today or the day they
// show, so an app's rating reads the same on every screen.
struct StoreRating {
    double average = 0;
    qint64 count = 0;
    std::array<qint64, 5> stars{};  // element 0 counts 1-star ratings
};
StoreRating storeRating(const QString &name, const QString &country, const QDate &day);
// The average and the count alone, as the rating history and the feedback setup's "rating when
// first asked" give them.
struct StoreRatingPoint {
    double average = 0;  // two decimals
    qint64 count = 0;
};
StoreRatingPoint storeRatingOn(const QString &name, const QString &country, const QDate &day);

// The words of a store app's listing and reviews (AppTexts.cpp), drawn from its own field (the
// keywords the catalogue knows it for, else its name): its genres, its description and Google
// Play short description now and before their last change, the title it had before, its App Store
// subtitle, and what its reviewers write about. The page's listing, its market listings, its change timeline and its
// reviews all read them.
struct StoreAppTexts {
    QStringList field;
    QStringList genres;
    QString description;
    QString earlierDescription;
    QString shortDescription;
    QString earlierShortDescription;
    QString earlierTitle;
    QString subtitle;  // the App Store listing's line beneath the title
    QString reviewSubject;
};
StoreAppTexts storeAppTexts(const QString &platform, const QString &storeId, const QString &name);

// The members of an app's page that the user's actions do not change (AppPageSections.cpp):
// ratings and reviews, stable for the app and the day.
QJsonObject appPageSections(const Row &app, const QDate &today);
// Listing members of the tracked app beyond its identity: genres, description, price, languages.
QJsonObject appListingExtras(const Row &app);
// The App Store panel (StorePanels.cpp): not connected for Google Play apps, connected without
// figures for other people's apps, and a 400-day series of the app's daily figures for the user's
// own App Store and Mac apps, with the summary and changes of its last 30 days. The device, when
// asked for, is echoed and narrows every figure but the traffic sources.
QJsonObject appStorePanel(const Row &app, const std::optional<QString> &device, const QDate &today);
// The Google Play panel of a Google Play app (StorePanels.cpp): 30 days of its Play Console
// figures up to today, their summary, countries and search terms.
QJsonObject playConsolePanel(const Row &app, const QDate &today);

// What an app's page carries on its Metadata and Ratings & reviews tabs (AppListingVariants.cpp):
// `rich` (changes of the app and of its first tracked competitor over several days and markets,
// three market listings, live where it has them, a market entered and one left, localization
// hints; the rating histogram as a map), `quiet` (no captured change, one market, live there;
// the histogram as a list) and `ownOnly`
// (only the app's own changes, two markets, no availability; the histogram as a list). The
// variant is the app id modulo 3 unless one was chosen.
enum class ListingVariant { rich, quiet, ownOnly };
// The chosen variants are kept in the data folder (app_listing_variants), so a restarted stand-in
// shows the same pages.
void ensureListingVariantSchema(Api &api);
ListingVariant listingVariantOf(Api &api, const Row &app);
// Chooses an app's variant. Call under the Api lock.
void setListingVariant(Api &api, qint64 appId, ListingVariant variant);
// The screenshots of the app's listing in a storefront: its page's own listing, its market
// listings and its timeline's screenshot change (which added the last two) show them.
QJsonArray listingScreenshots(const QString &site, const Row &app, const QString &country);
// The app's own listing changes as its timeline (metadata_changes) lists them, in capture order,
// each on a day, at a time and in words of the app's own (its release on the day it came out):
// the one change list its App Store panel marks and measures and its analytics funnel marks too.
QJsonArray appOwnListingChanges(Api &api, const Row &app, const QDate &today);
// The page members of the app's variant; they replace those of appPageSections.
QJsonObject appListingVariants(Api &api, const Row &app, const QDate &today);
} // namespace standin
