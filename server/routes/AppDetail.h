#pragma once
// Tracked apps of the stand-in server as the app page sees them, and a way for tests and the demo
// to put one in place.
#include "core/Api.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace standin {

struct TrackedAppSeed {
    QString name;
    QString platform = QStringLiteral("ios");  // "ios", "android" or "mac"
    QString storeId;                          // numeric for Apple's stores, a package name on Google Play
    QString country = QStringLiteral("us");
    bool owned = false;                       // one of the user's own apps: its keywords are imported
    QString storeUrl;                         // empty: the store's own page address
};

// Creates the app for the user; returns its id. Call under the Api lock.
qint64 createTrackedApp(Api &api, qint64 userId, const TrackedAppSeed &seed);
// Adds keywords to an app as POST apps/{id}/keywords does; returns how many were new.
int addTrackedKeywords(Api &api, qint64 appId, const QStringList &terms, const QString &country);
// Which performance data an app's page carries. `basic` is the short owned-app series; the others
// fill every card and state of the Performance tab: `full` (every metric, markets, traffic
// sources, listing changes with their impact over 7 and 30 days, device splits when a device is
// asked for), analytics not requested or still waiting, and each Google Play state.
enum class PanelVariant {
    basic, full, analyticsOff, analyticsWaiting,
    playReady, playNotConnected, playPending, playInvalid, playNotOwned, playSyncing, playUnavailable
};
// The variant an app shows unless one was set: chosen by the app id, so that every account sees
// every state across its apps. The user's own Google Play app takes its figures, a state of its
// Play Console link, a sync still running or no Google Play data; another's Google Play app a
// state of the link, "not in your Play Console" or no Google Play data (never figures). An
// owned App Store or Mac app one of `basic`, `full`, `analyticsOff` and `analyticsWaiting`; an
// App Store app the user does not own shows `basic` (which says so).
PanelVariant defaultPanelVariant(qint64 appId, const QString &platform, bool owned);
// Sets an app's variant (tests pin the one they read; the demo picks one per app). Call under the
// Api lock.
void setPanelVariant(Api &api, qint64 appId, PanelVariant variant);
// The App Store figures of the app's page for all devices, oldest day first: the `series` of its
// App Store panel as GET apps/{id} sends it (empty for an app without one). The dashboard's
// portfolio adds these up, so it is the sum of what the app pages show. Call under the Api lock.
QJsonArray appStorePageSeries(Api &api, const Row &app, const QDate &today);
// The store panel of the app's page as GET apps/{id} sends it for all devices, in its `variant`
// (appPanelVariant(), read under the Api lock) with its own listing changes (appOwnListingChanges)
// and the days of every change of its listing their impact windows reach (appImpactChangeDays):
// its Google Play panel for an Android app ("series" of user installs, "countries"), else its App
// Store panel ("series" of first-time downloads, "territories"). The store's one record of the
// app's downloads, which the analytics funnel reads too; it reads no database.
QJsonObject appPageStorePanel(const Row &app, PanelVariant variant, const QDate &today, const QJsonArray &ownChanges, const QList<QDate> &changeDays,
                              const QString &siteAddress);
// The days of every change of the app's own listing, listed or not, that the impact windows of its
// listed changes `ownChanges` reach on `today`: what confounds them. Call under the Api lock.
QList<QDate> appImpactChangeDays(Api &api, const Row &app, const QJsonArray &ownChanges, const QDate &today);
PanelVariant appPanelVariant(Api &api, const Row &app);
// Gives the demo account, when it has no tracked app, five tracked apps in different states of
// their page (App Store owned with its whole panel and competitors, owned with analytics being
// prepared, Google Play connected and pending, Mac), tracked for over a year (400 days of ranks),
// two keyword lists, an App Store Connect connection with the stand-in's team and the owned
// app's releases for its keyword history. Call under the Api lock.
void ensureDemoTrackedApps(Api &api);
} // namespace standin
