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
// Stops tracking the app (DELETE apps/{id}): it goes from the account with what the account keeps
// of it as an app it tracks (its keywords, competitors, optimizer drafts, keyword history notes and
// the listings read for it). An app an analytics or feedback inbox of the account is of leaves a
// record of itself under its id (its name, store, store id and ownership), which those inboxes go
// on showing, and tracking the same store app again brings it back under that id
// (reviveStoppedApp), its inboxes with it.
void stopTrackingApp(Api &api, qint64 appId);
// The app of an id as the inboxes read it: the tracked app, or the record an inbox kept of it
// since its tracking stopped; nothing for an id never tracked.
std::optional<Row> appRecord(Db &db, qint64 appId);
// Tracks again the store app of a kept record of the user's (stopTrackingApp), in `country`: as an
// app tracked now (no keywords, its history from now) under its own id, which it returns; none
// when no record of it was kept.
std::optional<qint64> reviveStoppedApp(Api &api, qint64 userId, const QString &platform, const QString &storeId, const QString &country);
// Forgets the kept record of a stopped app once no inbox of the account is of it (its feedback
// inbox deleted): nothing shows it any more.
void forgetStoppedAppUnlessInboxed(Api &api, qint64 appId);
// When a row of trackedKeywords() had its rank checked (keywordCheckedAt() of routes/StoreDay.h);
// none while its first check is to come.
std::optional<QDateTime> trackedKeywordCheckedAt(Api &api, const Row &keyword);
// The first store day whose ranks the keyword's checks read: the day of the store at its
// tracking (its first check read that day's ranks; a keyword tracked again, or moved to another
// storefront, starts anew), never after the store's today; none while its first check is to come.
// Its rank history, its moves, its part in the top-10 counts week by week and its positions
// around a release begin there: no route shows a rank of it from before.
std::optional<QDate> trackedKeywordFirstDay(Api &api, const Row &keyword);
// Whether a check of the keyword read the ranks of the store's day `day`.
bool trackedKeywordCheckedOn(Api &api, const Row &keyword, const QDate &day);
// The days a keyword whose tracking time is not known (a row from before it was kept) shows.
inline constexpr int kUnknownTrackingDays = 30;
// The keywords of `keywords` whose rank has been checked: those the app's page shows a position
// and a history for. A keyword still pending shows none, and no count of ranks counts it.
QList<Row> checkedKeywords(Api &api, const QList<Row> &keywords);
// When an app's ranks were last checked: the latest check of its keywords; none when it has no
// keyword checked yet.
std::optional<QDateTime> trackedAppCheckedAt(Api &api, const QList<Row> &keywords);
// The tracked app's rank for the keyword in the storefront on the day; nothing when it does not
// rank. The rank of its store app (storeRank, routes/Catalogue.h): every account that tracks a
// store app, and every route that ranks it, sees the same position.
std::optional<int> rankOn(const Row &trackedApp, const QString &term, const QString &country, const QDate &day);
QString dayText(const QDate &day);
// How many of the tracked app's keywords (`keywords`, its checked ones as checkedKeywords() gives
// them) rank in the top 10, week by week: up to twelve counts a week apart, the last on `today`,
// each counting the keywords checked by then (trackedKeywordFirstDay()), from the first week one
// of them was; none for an app without such keywords (its ranks were never checked). The apps
// list's trend and the dashboard's top-10 figures and their weekly change read it.
QList<int> topTenByWeek(Api &api, const Row &trackedApp, const QList<Row> &keywords, const QDate &today);
// The address of the tracked app's store page: its own when it has one, else its store's page
// of its store id in its storefront. The app's page and its feedback inbox give it.
QString trackedAppStoreUrl(const Row &app);
// The star rating of a store app in one storefront as it stood on a day (AppPageSections.cpp):
// the average with two decimals, the number of ratings and how many of them gave 1 to 5 stars.
// The five add up to the number, and their mean is the average to within rounding. A listing has
// ratings in a storefront from a day of its own on (storeRatingsFrom): most before the store's
// reports start, some from a later day (a listing new to the storefront), and in some storefronts
// none at all; before that day, or in such a storefront, it has no rating. A day's rating is a
// function of the day alone, never of the day it is asked on: the ratings come in at a pace of
// the app's own and the average drifts slowly, so a past day reads the same when asked later.
// The apps index, the app's page (its header, histogram, rating history, ratings by country and
// written reviews), the Play Console summary, research, its rankings and competitors, reverse
// lookup, the store search, the feedback setup and the store catalogue all read it on the store's
// today or the day they show, so an app's rating (or its having none) reads the same on every
// screen.
struct StoreRating {
    double average = 0;
    qint64 count = 0;
    std::array<qint64, 5> stars{};  // element 0 counts 1-star ratings
};
// The first day the listing has ratings in the storefront; none for a storefront where it has none.
std::optional<QDate> storeRatingsFrom(const QString &name, const QString &country);
std::optional<StoreRating> storeRating(const QString &name, const QString &country, const QDate &day);
// The average and the count alone, as the rating history and the feedback setup's "rating when
// first asked" give them.
struct StoreRatingPoint {
    double average = 0;  // two decimals
    qint64 count = 0;
};
std::optional<StoreRatingPoint> storeRatingOn(const QString &name, const QString &country, const QDate &day);
// Puts the rating on the day into a wire object of the app as "rating" and "rating_count"; leaves
// both out when it has none.
void insertStoreRating(QJsonObject &app, const QString &name, const QString &country, const QDate &day);

// The words of a store app's listing and reviews (AppTexts.cpp), drawn from its own field (the
// keywords the catalogue knows it for, else its name): its genres, two wordings each of its
// description, Google Play short description, App Store subtitle and store title (its name and a
// tagline; a listing's changes go from one to the other, ListingHistory.h), and what its
// reviewers write about. The page's listing, its
// market listings, its change timeline and its reviews all read them.
struct StoreAppTexts {
    QStringList field;
    QStringList genres;
    QString description;
    QString earlierDescription;
    QString shortDescription;
    QString earlierShortDescription;
    QString subtitle;  // the App Store listing's line beneath the title
    QString earlierSubtitle;
    QString title;  // the store's title: the app's name and a tagline
    QString earlierTitle;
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
// The first `count` screenshots of the app's listing in a storefront (as many as its listing had
// at its read, ListingHistory.h): its page's own listing, its market listings and its timeline's
// screenshot changes show them.
QJsonArray listingScreenshots(const QString &site, const Row &app, const QString &country, int count);
// The days an app's timeline lists: the changes of the last 40 days before today captured by now
// (and the release and the store title current at their start, on the days they came).
inline constexpr int kListedChangeDays = 40;
inline QDate firstListedChangeDay(const QDate &today)
{
    return today.addDays(-kListedChangeDays);
}
// The app's own listing changes as its timeline (metadata_changes) lists them, in capture order,
// each on a day, at a time and in words of the app's own (its release on the day it came out):
// the one change list its App Store panel marks and measures and its analytics funnel marks too.
QJsonArray appOwnListingChanges(Api &api, const Row &app, const QDate &today);
// The days the app's own listing changed from `from` through the store's now, oldest first, each
// once: every change of any field, whether the timeline lists it or not. A listed change's impact
// window is confounded by the changes of its days, so that it reads the same on any later day.
QList<QDate> appOwnListingChangeDays(Api &api, const Row &app, const QDate &from);
// The page members of the app's variant; they replace those of appPageSections.
QJsonObject appListingVariants(Api &api, const Row &app, const QDate &today);
} // namespace standin
