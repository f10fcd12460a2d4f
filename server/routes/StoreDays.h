#pragma once
// The daily store figures of an owned app, the one model every store panel of its page is built
// from: App Store Connect's days for each device family (Mac, iPhone and iPad) and Google Play
// Console's days. Every figure is a whole count (proceeds in cents) made up from the app's seed
// and the day alone, so a day reads the same whatever today is; the figures for all devices are
// the sums of the two families'. Summaries, breakdowns, rates and impacts are computed from these
// days (StorePanels.cpp), never written by hand.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace standin {

enum class StoreDevice { mac, mobile };

// The figures of one App Store day, indexed by StoreMetric.
enum StoreMetric {
    smImpressionsSearch,      // impressions by source: App Store Search,
    smImpressionsBrowse,      //   App Store Browse,
    smImpressionsAppReferrer, //   App Referrer,
    smImpressionsWebReferrer, //   Web Referrer
    smProductPageViews,
    smDownloads,
    smIPadDownloads,  // the part of the downloads made on an iPad (mobile only)
    smRedownloads,
    smInstallations,
    smProceedsCents,
    smInAppPurchases,
    smSessions,
    smDeletions,
    smCrashes,
    smActiveSubscriptions,
    smActiveTrials,
    smMrr,
    smSubscriptionsStarted,
    smSubscriptionsCancelled,
    smTrialsStarted,
    smTrialConversions,
    smMetricCount
};

struct StoreDayCounts {
    std::array<qint64, smMetricCount> v{};
    qint64 operator[](StoreMetric m) const { return v[std::size_t(m)]; }
    qint64 impressions() const
    {
        return v[smImpressionsSearch] + v[smImpressionsBrowse] + v[smImpressionsAppReferrer] + v[smImpressionsWebReferrer];
    }
    StoreDayCounts &operator+=(const StoreDayCounts &o)
    {
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] += o.v[i];
        return *this;
    }
};

// The last day whose figures the morning's sync on `today` holds, the day its series end: App
// Store Connect reports a day once it is over, so the day before; Google Play Console posts each
// day's figures three days later.
inline QDate appStoreThrough(const QDate &today)
{
    return today.addDays(-1);
}
inline QDate playConsoleThrough(const QDate &today)
{
    return today.addDays(-3);
}

// One day of the app on one device family (all devices are the families' sum). `seed` names the
// app (its name or store id, as its panel reads it).
StoreDayCounts storeDeviceDay(const QString &seed, const QDate &day, StoreDevice device);

struct AppRelease;  // routes/AppReleases.h
// The versions the app's sessions ran on over a day: each of its releases (`releases`, newest
// first, as appReleases() of TrackedApps.h gives them) took over from the one before within
// about two weeks of the day it came out. Sessions by version of the day, in the order of
// `releases`, adding up to `sessions` (a release out after the day has none).
QList<qint64> sessionsByRelease(qint64 sessions, const QDate &day, const QList<AppRelease> &releases);

// One day of a Google Play app as its Play Console reports it.
struct PlayDayCounts {
    qint64 installs = 0;
    qint64 uninstalls = 0;
    qint64 visitors = 0;
    qint64 acquisitions = 0;  // store listing acquisitions: installs made from the listing
    qint64 activeDevices = 0;
    qint64 crashes = 0;
    qint64 anrs = 0;
};
PlayDayCounts playDayCounts(const QString &seed, const QDate &day);

// `total` cut into parts in proportion to `weights`, the parts adding up to `total` (the largest
// remainders taking what rounding down left over).
QList<qint64> splitByWeights(qint64 total, const QList<double> &weights);
// The percentage change from `before` to `after` to one decimal; none when before is not above 0.
std::optional<double> percentChange(double before, double after);

} // namespace standin
