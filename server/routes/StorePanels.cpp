#include "routes/StorePanels.h"

#include "routes/Catalogue.h"
#include "routes/StoreDay.h"
#include "routes/StoreDays.h"
#include "routes/TrackedApps.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace standin {

namespace {

QString storePanelsText(const Row &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

std::optional<StoreDevice> storePanelsDevice(const std::optional<QString> &device)
{
    if (device && *device == QLatin1String("mac"))
        return StoreDevice::mac;
    if (device && *device == QLatin1String("mobile"))
        return StoreDevice::mobile;
    return std::nullopt;
}

double cents(qint64 c)
{
    return double(c) / 100.0;
}

double percentOf(double part, double whole)
{
    return whole > 0 ? std::round(part / whole * 10000) / 100 : 0.0;
}

// An app's days on both device families, oldest first: each family's and their sums, `days` of
// them up to the last day the sync on `today` holds (appStoreThrough).
struct StorePanelsDays {
    QDate today;
    QList<QDate> dates;
    QList<StoreDayCounts> mac, mobile, all;

    StorePanelsDays(const QString &seed, const QDate &syncDay, int days) : today(syncDay)
    {
        const QDate through = appStoreThrough(syncDay);
        for (int d = days - 1; d >= 0; --d) {
            const QDate day = through.addDays(-d);
            dates.append(day);
            mac.append(storeDeviceDay(seed, day, StoreDevice::mac));
            mobile.append(storeDeviceDay(seed, day, StoreDevice::mobile));
            StoreDayCounts sum = mac.last();
            sum += mobile.last();
            all.append(sum);
        }
    }
    const QList<StoreDayCounts> &of(std::optional<StoreDevice> device) const
    {
        return !device ? all : *device == StoreDevice::mac ? mac : mobile;
    }
};

// The sum of a metric over the last `n` days that end `skip` days before the last day.
qint64 lastDaysSum(const QList<StoreDayCounts> &days, StoreMetric m, int n, int skip = 0)
{
    qint64 sum = 0;
    for (qsizetype i = std::max<qsizetype>(0, days.size() - skip - n); i < days.size() - skip; ++i)
        sum += days[i][m];
    return sum;
}

qint64 lastDaysImpressions(const QList<StoreDayCounts> &days, int n, int skip = 0)
{
    qint64 sum = 0;
    for (qsizetype i = std::max<qsizetype>(0, days.size() - skip - n); i < days.size() - skip; ++i)
        sum += days[i].impressions();
    return sum;
}

// The indexes 0..n-1 in the order a top list is sent: those that `first` puts first, ties in
// their own order.
template <class First>
QList<qsizetype> rankedOrder(qsizetype n, First first)
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < n; ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(), first);
    return order;
}

// The parts of `total` the app gives each of `names`, with weights of its own falling from the first.
QList<qint64> appShares(const QString &seed, const QStringList &names, qint64 total, const char *what)
{
    QList<double> weights;
    for (qsizetype i = 0; i < names.size(); ++i)
        weights.append(stableInt({seed, names[i], QString::fromLatin1(what)}, 60, 140) / 100.0 / double(i + 1));
    return splitByWeights(total, weights);
}

QJsonObject metricDelta(double before, double after)
{
    QJsonObject o{{QStringLiteral("before"), before}, {QStringLiteral("after"), after}};
    if (const auto pct = percentChange(before, after))
        o.insert(QStringLiteral("delta_pct"), *pct);
    return o;
}

// The impact of the changes of one day over a window of `w` days: the series' sums over the days
// from the change day on against as many days just before it, so that both sides span the same
// days. While the window fills (it is complete once all `w` days after have come) both sides are
// the days that have come so far; the series' first days can shorten the side before in the same
// way. Confounded when the app's listing changed on another day inside the window (`changeDays`,
// every change day of the app's calendar, listed or not), so a past window reads the same later.
QJsonObject impactWindow(const QJsonArray &series, const QDate &day, int w, const QList<QDate> &changeDays, const QDate &through)
{
    static const char *const summed[] = {"impressions", "downloads", "product_page_views", "proceeds", "sessions", "deletions", "crashes"};
    int daysBefore = 0, daysAfter = 0;
    for (const QJsonValue &v : series) {
        const qint64 from = day.daysTo(QDate::fromString(v[QLatin1String("date")].toString(), Qt::ISODate));
        daysBefore += from >= -w && from < 0;
        daysAfter += from >= 0 && from < w;
    }
    const int span = std::min(daysBefore, daysAfter);
    QHash<QString, double> before, after;
    QHash<QString, bool> reported;
    for (const QJsonValue &v : series) {
        const qint64 from = day.daysTo(QDate::fromString(v[QLatin1String("date")].toString(), Qt::ISODate));
        if (from < -span || from >= span)
            continue;
        for (const char *key : summed) {
            const QJsonValue figure = v[QLatin1String(key)];
            if (!figure.isDouble())
                continue;
            reported.insert(QLatin1String(key), true);
            (from < 0 ? before : after)[QLatin1String(key)] += figure.toDouble();
        }
    }
    QJsonObject metrics;
    for (const char *key : summed) {
        const QString k = QLatin1String(key);
        if (!reported.value(k))
            continue;
        const bool money = k == QLatin1String("proceeds");
        const auto rounded = [money](double x) { return money ? std::round(x * 100) / 100 : x; };
        metrics.insert(k, metricDelta(rounded(before.value(k)), rounded(after.value(k))));
    }
    if (reported.value(QStringLiteral("impressions")) && reported.value(QStringLiteral("downloads")))
        metrics.insert(QStringLiteral("conversion_rate"),
                       metricDelta(percentOf(before.value(QStringLiteral("downloads")), before.value(QStringLiteral("impressions"))),
                                   percentOf(after.value(QStringLiteral("downloads")), after.value(QStringLiteral("impressions")))));
    bool confounded = false;
    for (const QDate &other : changeDays)
        confounded |= other != day && day.daysTo(other) >= -w && day.daysTo(other) < w;
    return QJsonObject{{QStringLiteral("complete"), day.addDays(w - 1) <= through},
                       {QStringLiteral("confounded"), confounded},
                       {QStringLiteral("metrics"), metrics}};
}

// The app's own listing changes (its timeline's, TrackedApps.h) as the charts mark them, oldest
// first, one event per capture, and their impact over 7 and 30 days on the series: each day's
// impact measures every change of that day's events, and is confounded by a change of another day
// of its window, listed or not (`calendar`).
void insertChanges(QJsonObject &panel, const QJsonArray &ownChanges, const QList<QDate> &calendar, const QJsonArray &series, const QDate &today)
{
    QList<std::pair<QString, QJsonArray>> events;  // ("yyyy-MM-ddTHH:mm:00Z", changes)
    for (const QJsonValue &item : ownChanges) {
        const QJsonArray changes = item[QLatin1String("changes")].toArray();
        if (changes.isEmpty())
            continue;
        const QString time = item[QLatin1String("at")].toString().left(5);
        events.append({item[QLatin1String("date")].toString() + QLatin1Char('T') + time + QStringLiteral(":00Z"), changes});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QJsonArray eventsJson;
    QList<QDate> changeDays;
    QHash<QDate, QJsonArray> changesOn;
    for (const auto &[date, changes] : events) {
        eventsJson.append(QJsonObject{{QStringLiteral("date"), date}, {QStringLiteral("changes"), changes}});
        const QDate day = QDate::fromString(date.left(10), Qt::ISODate);
        if (!changeDays.contains(day))
            changeDays.append(day);
        for (const QJsonValue &c : changes)
            changesOn[day].append(c);
    }
    panel.insert(QStringLiteral("change_events"), eventsJson);
    QJsonArray impacts;
    for (const QDate &day : changeDays) {
        QJsonObject windows;
        for (const int w : kImpactWindowDays)
            windows.insert(QString::number(w), impactWindow(series, day, w, calendar, appStoreThrough(today)));
        impacts.append(QJsonObject{{QStringLiteral("date"), day.toString(Qt::ISODate)}, {QStringLiteral("changes"), changesOn.value(day)}, {QStringLiteral("windows"), windows}});
    }
    panel.insert(QStringLiteral("change_impacts"), impacts);
}

QJsonObject breakdownOf(const QStringList &names, const QJsonArray &days)
{
    return QJsonObject{{QStringLiteral("sources"), QJsonArray::fromStringList(names)}, {QStringLiteral("series"), days}};
}

// The three analytics breakdowns over the last 120 days, each day adding up to its total: the
// impressions by source and the sessions by app version of all devices (App Store Connect does not
// split them by device), the downloads by device of the devices shown.
void insertBreakdowns(QJsonObject &panel, const QString &name, const StorePanelsDays &days, std::optional<StoreDevice> device)
{
    const QStringList sources = {QStringLiteral("App Store Search"), QStringLiteral("App Store Browse"), QStringLiteral("App Referrer"),
                                 QStringLiteral("Web Referrer")};
    const StoreMetric sourceMetrics[] = {smImpressionsSearch, smImpressionsBrowse, smImpressionsAppReferrer, smImpressionsWebReferrer};
    QStringList devices;
    if (device != StoreDevice::mac)
        devices << QStringLiteral("iPhone") << QStringLiteral("iPad");
    if (device != StoreDevice::mobile)
        devices << QStringLiteral("Mac");
    const qsizetype n = days.dates.size();
    const qsizetype firstShown = std::max<qsizetype>(0, n - 120);
    // The releases the days shown ran on, oldest first.
    const QList<AppRelease> releases = n > 0 ? appReleases(name, days.dates[firstShown], days.today) : QList<AppRelease>();
    QStringList versions;
    for (auto it = releases.crbegin(); it != releases.crend(); ++it)
        versions << it->version;
    QJsonArray bySource, byDevice, byVersion;
    for (qsizetype i = firstShown; i < n; ++i) {
        const QString day = days.dates[i].toString(Qt::ISODate);
        QJsonObject s{{QStringLiteral("date"), day}}, v{{QStringLiteral("date"), day}}, w{{QStringLiteral("date"), day}};
        for (qsizetype k = 0; k < sources.size(); ++k)
            s.insert(sources[k], double(days.all[i][sourceMetrics[k]]));
        const StoreDayCounts &mobile = days.mobile[i];
        if (device != StoreDevice::mac) {
            v.insert(QStringLiteral("iPhone"), double(mobile[smDownloads] - mobile[smIPadDownloads]));
            v.insert(QStringLiteral("iPad"), double(mobile[smIPadDownloads]));
        }
        if (device != StoreDevice::mobile)
            v.insert(QStringLiteral("Mac"), double(days.mac[i][smDownloads]));
        const QList<qint64> split = sessionsByRelease(days.all[i][smSessions], days.dates[i], releases);
        for (qsizetype k = 0; k < split.size(); ++k)
            w.insert(releases[k].version, double(split[k]));
        bySource.append(s);
        byDevice.append(v);
        byVersion.append(w);
    }
    panel.insert(QStringLiteral("impressions_by_source"), breakdownOf(sources, bySource));
    panel.insert(QStringLiteral("downloads_by_device"), breakdownOf(devices, byDevice));
    panel.insert(QStringLiteral("sessions_by_app_version"), breakdownOf(versions, byVersion));
}

// The top countries of the last 30 days (all devices), adding up to the days' downloads, proceeds
// and impressions; the most downloads first (the list is drawn as sent), then the most proceeds.
QJsonArray territoriesOf(const QString &seed, const QList<StoreDayCounts> &days, const QStringList &codes, bool withImpressions)
{
    const QList<qint64> downloads = appShares(seed, codes, lastDaysSum(days, smDownloads, 30), "territory");
    const QList<qint64> proceeds = appShares(seed, codes, lastDaysSum(days, smProceedsCents, 30), "territory-proceeds");
    const QList<qint64> impressions = appShares(seed, codes, lastDaysImpressions(days, 30), "territory-impressions");
    const QList<qsizetype> order = rankedOrder(codes.size(), [&](qsizetype a, qsizetype b) {
        return downloads[a] != downloads[b] ? downloads[a] > downloads[b] : proceeds[a] > proceeds[b];
    });
    QJsonArray out;
    for (const qsizetype i : order) {
        QJsonObject row{{QStringLiteral("country"), codes[i]}, {QStringLiteral("downloads"), double(downloads[i])}, {QStringLiteral("proceeds"), cents(proceeds[i])}};
        if (withImpressions)
            row.insert(QStringLiteral("impressions"), double(impressions[i]));
        out.append(row);
    }
    return out;
}

// The referrers of the last 30 days (all devices): a share of the product page views, and of the
// downloads made from those views for the websites; the most page views first (the bars are drawn
// as sent).
QJsonArray trafficSourcesOf(const QString &seed, const QList<StoreDayCounts> &days, const QStringList &names, const QList<bool> &web)
{
    const qint64 views = lastDaysSum(days, smProductPageViews, 30);
    const QList<qint64> parts = appShares(seed, names, views * stableInt({seed, QStringLiteral("referred")}, 6, 14) / 100, "referrer");
    const QList<qsizetype> order = rankedOrder(names.size(), [&parts](qsizetype a, qsizetype b) { return parts[a] > parts[b]; });
    QJsonArray out;
    for (const qsizetype i : order) {
        QJsonObject o{{QStringLiteral("name"), names[i]}, {QStringLiteral("type"), web[i] ? QStringLiteral("web") : QStringLiteral("app")},
                      {QStringLiteral("page_views"), double(parts[i])}};
        if (web[i])
            o.insert(QStringLiteral("downloads"), double(parts[i] * stableInt({seed, names[i], QStringLiteral("referred-downloads")}, 8, 24) / 100));
        out.append(o);
    }
    return out;
}

// A Play breakdown's rows as its tables draw them (in the order sent): the most acquisitions first,
// then the most visitors; the countries outside the named ones ("other") stay last.
QJsonArray playRowsRanked(QList<QJsonObject> rows)
{
    const auto figure = [](const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toDouble(); };
    std::stable_sort(rows.begin(), rows.end(), [&](const QJsonObject &a, const QJsonObject &b) {
        const bool aOther = a.value(QLatin1String("value")) == QLatin1String("other"), bOther = b.value(QLatin1String("value")) == QLatin1String("other");
        if (aOther != bOther)
            return bOther;
        if (figure(a, "acquisitions") != figure(b, "acquisitions"))
            return figure(a, "acquisitions") > figure(b, "acquisitions");
        return figure(a, "visitors") > figure(b, "visitors");
    });
    QJsonArray out;
    for (const QJsonObject &o : rows)
        out.append(o);
    return out;
}

// What App Store Connect splits by device (true) and what it reports for all devices together
// (false), by the keys the panel's cards read: every form of the panel narrows its figures by it.
// The product page views (and the funnel, countries and referrers counted from them), impressions
// by source, sessions by app version and the deletions come for all devices; the subscriptions,
// the crashes and every other day's figure by device.
QJsonObject appStoreConnectDeviceSplit()
{
    return QJsonObject{{QStringLiteral("product_page_views"), false}, {QStringLiteral("trafficSources"), false},
                       {QStringLiteral("territories"), false},        {QStringLiteral("active_subscriptions"), true},
                       {QStringLiteral("impressionsBySource"), false}, {QStringLiteral("crashes"), true},
                       {QStringLiteral("sessionsByAppVersion"), false}, {QStringLiteral("deletions"), false},
                       {QStringLiteral("deletion_rate"), false}};
}

} // namespace

QDate impactWindowsFrom(const QJsonArray &ownChanges, const QDate &today)
{
    QDate oldest = today;
    for (const QJsonValue &item : ownChanges)
        if (const QDate day = QDate::fromString(item[QLatin1String("date")].toString(), Qt::ISODate); day.isValid())
            oldest = std::min(oldest, day);
    return oldest.addDays(-*std::max_element(std::begin(kImpactWindowDays), std::end(kImpactWindowDays)));
}

QJsonObject fullAppStorePanel(const Row &app, const std::optional<QString> &deviceName, PanelVariant variant, int dayCount, const QDate &today,
                              const QJsonArray &ownChanges, const QList<QDate> &changeDays)
{
    const QString name = storePanelsText(app, "name");
    QJsonObject panel{{QStringLiteral("connected"), true}, {QStringLiteral("owned"), true},
                      {QStringLiteral("last_synced_at"), storeSyncedAtText(today)},
                      {QStringLiteral("analytics_requested"), variant != PanelVariant::analyticsOff},
                      {QStringLiteral("devices"), QJsonArray{QStringLiteral("mac"), QStringLiteral("mobile")}}};
    const std::optional<StoreDevice> device = storePanelsDevice(deviceName);
    if (deviceName && *deviceName != QLatin1String("all"))
        panel.insert(QStringLiteral("device"), *deviceName);
    if (device)
        panel.insert(QStringLiteral("device_split"), appStoreConnectDeviceSplit());
    const bool analytics = variant != PanelVariant::analyticsWaiting;
    const StorePanelsDays days(name, today, dayCount);
    const QList<StoreDayCounts> &shown = days.of(device);
    QJsonArray series;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const StoreDayCounts &c = shown[i];
        // Page views and deletions are reported for all devices together.
        const StoreDayCounts &all = days.all[i];
        QJsonObject o{{QStringLiteral("date"), days.dates[i].toString(Qt::ISODate)},
                      {QStringLiteral("downloads"), double(c[smDownloads])},
                      {QStringLiteral("proceeds"), cents(c[smProceedsCents])},
                      {QStringLiteral("in_app_purchases"), double(c[smInAppPurchases])},
                      {QStringLiteral("active_subscriptions"), double(c[smActiveSubscriptions])},
                      {QStringLiteral("active_trials"), double(c[smActiveTrials])},
                      {QStringLiteral("mrr"), double(c[smMrr])},
                      {QStringLiteral("subscriptions_started"), double(c[smSubscriptionsStarted])},
                      {QStringLiteral("subscriptions_cancelled"), double(c[smSubscriptionsCancelled])},
                      {QStringLiteral("trials_started"), double(c[smTrialsStarted])},
                      {QStringLiteral("trial_conversions"), double(c[smTrialConversions])}};
        if (analytics) {
            o.insert(QStringLiteral("impressions"), double(c.impressions()));
            o.insert(QStringLiteral("product_page_views"), double(all[smProductPageViews]));
            o.insert(QStringLiteral("sessions"), double(c[smSessions]));
            o.insert(QStringLiteral("conversion_rate"), percentOf(double(c[smDownloads]), double(c.impressions())));
            o.insert(QStringLiteral("crashes"), double(c[smCrashes]));
            o.insert(QStringLiteral("deletions"), double(all[smDeletions]));
            o.insert(QStringLiteral("installations"), double(c[smInstallations]));
        }
        series.append(o);
    }
    panel.insert(QStringLiteral("series"), series);
    if (analytics)
        insertBreakdowns(panel, name, days, device);
    // Impressions and page views come with the analytics reports: until they arrive, the countries
    // have none and no referrer is known.
    panel.insert(QStringLiteral("territories"),
                 territoriesOf(name, days.all, {QStringLiteral("us"), QStringLiteral("gb"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("jp"),
                                                QStringLiteral("ca"), QStringLiteral("au"), QStringLiteral("br"), QStringLiteral("it"), QStringLiteral("es")},
                               analytics));
    panel.insert(QStringLiteral("traffic_sources"),
                 analytics ? trafficSourcesOf(name, days.all, {QStringLiteral("producthunt.com"), QStringLiteral("Notes Pro"), QStringLiteral("reddit.com")},
                                              {true, false, true})
                           : QJsonArray());
    insertChanges(panel, ownChanges, changeDays, series, today);
    return panel;
}

int appStoreSeriesDays(const Row &app, const QDate &through)
{
    const QDate first = appFirstRelease(storePanelsText(app, "name")).day;
    return int(std::clamp<qint64>(first.daysTo(through) + 1, 1, 400));
}

QJsonObject appStorePanel(const Row &app, const std::optional<QString> &deviceName, const QDate &today)
{
    if (storePanelsText(app, "platform") == QLatin1String("android"))
        return QJsonObject{{QStringLiteral("connected"), false}};
    if (app.value(QStringLiteral("owned")).toInt() == 0)
        return QJsonObject{{QStringLiteral("connected"), true}, {QStringLiteral("owned"), false}};
    // "all" and no device give the same figures; a device narrows them to its own, but for what
    // App Store Connect reports for all devices together (appStoreConnectDeviceSplit()).
    const std::optional<StoreDevice> device = storePanelsDevice(deviceName);
    const QString seed = storePanelsText(app, "store_id");
    const StorePanelsDays days(seed, today, appStoreSeriesDays(app, appStoreThrough(today)));
    const QList<StoreDayCounts> &shown = days.of(device);
    QJsonArray series;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const StoreDayCounts &c = shown[i], &all = days.all[i];
        series.append(QJsonObject{{QStringLiteral("date"), days.dates[i].toString(Qt::ISODate)},
                                  {QStringLiteral("downloads"), double(c[smDownloads])},
                                  {QStringLiteral("redownloads"), double(c[smRedownloads])},
                                  {QStringLiteral("impressions"), double(c.impressions())},
                                  {QStringLiteral("product_page_views"), double(all[smProductPageViews])},
                                  {QStringLiteral("proceeds"), cents(c[smProceedsCents])},
                                  {QStringLiteral("sessions"), double(c[smSessions])},
                                  {QStringLiteral("deletions"), double(all[smDeletions])},
                                  {QStringLiteral("crashes"), double(c[smCrashes])},
                                  {QStringLiteral("conversion_rate"), percentOf(double(c[smDownloads]), double(c.impressions()))}});
    }
    const double downloads = double(lastDaysSum(shown, smDownloads, 30));
    const double impressions = double(lastDaysImpressions(shown, 30));
    QJsonObject deltas;
    if (const auto d = percentChange(double(lastDaysSum(shown, smDownloads, 30, 30)), downloads))
        deltas.insert(QStringLiteral("downloads"), *d);
    if (const auto d = percentChange(double(lastDaysImpressions(shown, 30, 30)), impressions))
        deltas.insert(QStringLiteral("impressions"), *d);
    QJsonObject panel{{QStringLiteral("connected"), true},
                      {QStringLiteral("owned"), true},
                      {QStringLiteral("analytics_requested"), true},
                      {QStringLiteral("analytics_enabled"), true},
                      {QStringLiteral("status"), QStringLiteral("ok")},
                      {QStringLiteral("last_synced_at"), storeSyncedAtText(today)},
                      {QStringLiteral("summary"), QJsonObject{{QStringLiteral("downloads"), downloads},
                                                              {QStringLiteral("impressions"), impressions},
                                                              {QStringLiteral("proceeds"), cents(lastDaysSum(shown, smProceedsCents, 30))}}},
                      {QStringLiteral("deltas"), deltas},
                      {QStringLiteral("series"), series},
                      {QStringLiteral("territories"), QJsonArray{QJsonObject{{QStringLiteral("country"), storePanelsText(app, "country")},
                                                                             {QStringLiteral("downloads"), double(lastDaysSum(days.all, smDownloads, 30))}}}},
                      {QStringLiteral("traffic_sources"), trafficSourcesOf(seed, days.all, {QStringLiteral("news.example")}, {false})},
                      {QStringLiteral("devices"), QJsonArray{QStringLiteral("all"), QStringLiteral("mac"), QStringLiteral("mobile")}},
                      {QStringLiteral("device_split"), appStoreConnectDeviceSplit()}};
    if (deviceName)
        panel.insert(QStringLiteral("device"), *deviceName);
    return panel;
}

void insertPlayFigures(QJsonObject &panel, const Row &app, const QDate &today, int dayCount)
{
    const QDate through = playConsoleThrough(today);
    const QString seed = storePanelsText(app, "store_id");
    QList<PlayDayCounts> days;
    QJsonArray series;
    for (int d = dayCount - 1; d >= 0; --d) {
        const QDate day = through.addDays(-d);
        const PlayDayCounts c = playDayCounts(seed, day);
        days.append(c);
        series.append(QJsonObject{{QStringLiteral("date"), day.toString(Qt::ISODate)},
                                  {QStringLiteral("installs"), double(c.installs)},
                                  {QStringLiteral("uninstalls"), double(c.uninstalls)},
                                  {QStringLiteral("visitors"), double(c.visitors)},
                                  {QStringLiteral("acquisitions"), double(c.acquisitions)},
                                  {QStringLiteral("active_devices"), double(c.activeDevices)},
                                  {QStringLiteral("crashes"), double(c.crashes)},
                                  {QStringLiteral("anrs"), double(c.anrs)}});
    }
    panel.insert(QStringLiteral("series"), series);
    // The last 30 days of the series, and the 30 before them when it holds them.
    const auto total = [&days](qint64 PlayDayCounts::*field, int skip) {
        qint64 sum = 0;
        for (qsizetype i = std::max<qsizetype>(0, days.size() - skip - 30); i < days.size() - skip; ++i)
            sum += days[i].*field;
        return double(sum);
    };
    const bool previous = days.size() >= 60;
    const double installs = total(&PlayDayCounts::installs, 0);
    const double visitors = total(&PlayDayCounts::visitors, 0);
    const double acquisitions = total(&PlayDayCounts::acquisitions, 0);
    QJsonObject summary{{QStringLiteral("from"), through.addDays(-std::min(dayCount, 30) + 1).toString(Qt::ISODate)},
                        {QStringLiteral("through"), through.toString(Qt::ISODate)},
                        {QStringLiteral("installs"), installs},
                        {QStringLiteral("uninstalls"), total(&PlayDayCounts::uninstalls, 0)},
                        {QStringLiteral("visitors"), visitors},
                        {QStringLiteral("acquisitions"), acquisitions},
                        {QStringLiteral("conversion_rate"), percentOf(acquisitions, visitors)},
                        {QStringLiteral("active_devices"), days.isEmpty() ? 0.0 : double(days.last().activeDevices)},
                        {QStringLiteral("crashes"), total(&PlayDayCounts::crashes, 0)},
                        {QStringLiteral("anrs"), total(&PlayDayCounts::anrs, 0)}};
    if (const std::optional<StoreRating> rating = storeRating(storePanelsText(app, "name"), storePanelsText(app, "country"), today))
        summary.insert(QStringLiteral("rating"), rating->average);
    if (previous) {
        for (const auto &[key, field] : {std::pair{"installs_delta", &PlayDayCounts::installs}, std::pair{"visitors_delta", &PlayDayCounts::visitors},
                                         std::pair{"acquisitions_delta", &PlayDayCounts::acquisitions}})
            if (const auto d = percentChange(total(field, 30), total(field, 0)))
                summary.insert(QLatin1String(key), *d);
    }
    panel.insert(QStringLiteral("summary"), summary);
    const auto row = [](const QString &value, double acq, double visitors, std::optional<double> installs) {
        QJsonObject o{{QStringLiteral("value"), value}, {QStringLiteral("acquisitions"), acq}, {QStringLiteral("visitors"), visitors},
                      {QStringLiteral("conversion_rate"), percentOf(acq, visitors)}};
        if (installs)
            o.insert(QStringLiteral("installs"), *installs);
        return o;
    };
    // The countries of the 30 days add up to them.
    const QStringList countries = {QStringLiteral("us"), QStringLiteral("de"), QStringLiteral("other")};
    const QList<qint64> countryVisitors = appShares(seed, countries, qint64(visitors), "play-country-visitors");
    const QList<qint64> countryAcquisitions = appShares(seed, countries, qint64(acquisitions), "play-country-acquisitions");
    const QList<qint64> countryInstalls = appShares(seed, countries, qint64(installs), "play-country-installs");
    QList<QJsonObject> countryRows;
    for (qsizetype i = 0; i < countries.size(); ++i)
        countryRows.append(row(countries[i], double(countryAcquisitions[i]), double(countryVisitors[i]), double(countryInstalls[i])));
    panel.insert(QStringLiteral("countries"), playRowsRanked(countryRows));
    // The app's own keywords that led people to its listing: a share of the visitors each (Google
    // files most searches under Explore).
    QList<QJsonObject> terms;
    const QStringList known = knownKeywords(storePanelsText(app, "platform"), seed).mid(0, 3);
    for (qsizetype i = 0; i < known.size(); ++i) {
        const double termVisitors = std::round(visitors * stableInt({seed, known[i], QStringLiteral("search-share")}, 4, 14) / 100.0 / double(i + 1));
        const double termAcquisitions = std::round(termVisitors * stableInt({seed, known[i], QStringLiteral("search-conversion")}, 8, 30) / 100.0);
        terms.append(row(known[i], termAcquisitions, termVisitors, std::nullopt));
    }
    panel.insert(QStringLiteral("search_terms"), playRowsRanked(terms));
    panel.insert(QStringLiteral("sources"), QJsonArray());
}

QJsonObject playConsolePanel(const Row &app, const QDate &today)
{
    // A Play Console reports only the user's own apps.
    if (app.value(QStringLiteral("owned")).toInt() == 0)
        return QJsonObject{{QStringLiteral("available"), true}, {QStringLiteral("connected"), true}, {QStringLiteral("owned"), false}};
    QJsonObject panel{{QStringLiteral("available"), true},
                      {QStringLiteral("connected"), true},
                      {QStringLiteral("owned"), true},
                      {QStringLiteral("last_synced_at"), storeSyncedAtText(today)}};
    insertPlayFigures(panel, app, today, 30);
    return panel;
}

} // namespace standin
