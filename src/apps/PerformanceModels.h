/*
 * Describes the two performance panels as plain value records, with the smaller records declared
 * above the panel that holds them by value. Each record lists its members in jsonFields(), and the
 * qHash made by QM_RECORD_HASH walks that same list, while the defaulted operator== compares the
 * members themselves. A new member therefore has to be added to jsonFields() as well, or it takes
 * part in equality but not in the hash. The only decision made from these records here is
 * PlayConsolePanel::displayState(); the device functions serve the filter of the App Store
 * figures.
 */
#pragma once
// Performance panels of the app detail: the Google Play Console panel of a Google Play app and
// the App Store Connect panel of an app in the user's own account. Counts are doubles throughout;
// a metric an answer lacks is absent, not zero. Keys inside maps (device split, impact windows,
// metric names, breakdown days) are data and are never converted.
#include "apps/ListingModels.h"
#include "apps/RecordHash.h"
#include "service/Json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// ---- Google Play -----------------------------------------------------------------------------

// The last 30 days, compared with the 30 days before.
struct PlaySummary {
    // May be longer than a day, so cut it to 10 characters before comparing it with PlayDay::date,
    // which is the bare "yyyy-MM-dd".
    QString from;     // its first 10 characters are the day
    QString through;
    double installs = 0;
    // The deltas are optional although their counts are not: an absent delta means the answer gave
    // no comparison, while 0 means no change.
    std::optional<double> installsDelta;
    double uninstalls = 0;
    double visitors = 0;
    std::optional<double> visitorsDelta;
    double acquisitions = 0;
    std::optional<double> acquisitionsDelta;
    // Already scaled, so show it without multiplying by 100; a fraction such as 0.234 would have
    // to become 23.4 before it is stored here.
    std::optional<double> conversionRate;  // percent: 23.4 means 23.4 %
    std::optional<double> activeDevices;
    // A plain number that starts at 0, so unlike rating it cannot express that the figure is
    // lacking.
    double crashes = 0;
    double anrs = 0;
    std::optional<double> rating;

    // An optional without a value is unequal to one that holds 0, so a metric that goes from
    // absent to 0 makes the record differ.
    friend bool operator==(const PlaySummary &, const PlaySummary &) = default;
    // The order of the entries is also the order of hashing, because the hash of one field seeds
    // the next. Moving an entry changes the hash values but not which records are equal.
    static auto jsonFields()
    {
        using T = PlaySummary;
        return std::make_tuple(json::field("from", &T::from), json::field("through", &T::through),
                               json::field("installs", &T::installs), json::field("installsDelta", &T::installsDelta),
                               json::field("uninstalls", &T::uninstalls), json::field("visitors", &T::visitors),
                               json::field("visitorsDelta", &T::visitorsDelta),
                               json::field("acquisitions", &T::acquisitions),
                               json::field("acquisitionsDelta", &T::acquisitionsDelta),
                               json::field("conversionRate", &T::conversionRate),
                               json::field("activeDevices", &T::activeDevices), json::field("crashes", &T::crashes),
                               json::field("anrs", &T::anrs), json::field("rating", &T::rating));
    }
};
// Has to follow the closing brace, since the generated inline function calls jsonFields() on the
// complete type. Together with operator== it lets the record serve as a QHash key or QSet element.
QM_RECORD_HASH(PlaySummary)

// One day of Google Play metrics.
struct PlayDay {
    QString date;  // "yyyy-MM-dd"
    // Optional here, though the summary holds installs as a plain number: a day without a figure
    // is a gap, not a day with 0 installs. Test for a value before adding days up or drawing them.
    std::optional<double> installs;
    std::optional<double> uninstalls;
    std::optional<double> activeDevices;
    std::optional<double> visitors;
    std::optional<double> acquisitions;
    std::optional<double> crashes;
    std::optional<double> anrs;
    std::optional<double> rating;

    friend bool operator==(const PlayDay &, const PlayDay &) = default;
    static auto jsonFields()
    {
        using T = PlayDay;
        return std::make_tuple(json::field("date", &T::date), json::field("installs", &T::installs),
                               json::field("uninstalls", &T::uninstalls), json::field("activeDevices", &T::activeDevices),
                               json::field("visitors", &T::visitors), json::field("acquisitions", &T::acquisitions),
                               json::field("crashes", &T::crashes), json::field("anrs", &T::anrs),
                               json::field("rating", &T::rating));
    }
};
QM_RECORD_HASH(PlayDay)

// One row of a breakdown table (a country, a traffic source or a search term). Identity: value.
struct PlayBreakdownRow {
    // The row does not say whether this is a country, a source or a term; only the list of
    // PlayConsolePanel that holds it does. The value identifies a row within one list, not across
    // the three.
    QString value;
    double acquisitions = 0;
    double visitors = 0;
    // Separate from the two counts above and not derived from them here, so it can be absent while
    // both are set.
    std::optional<double> conversionRate;
    std::optional<double> installs;

    friend bool operator==(const PlayBreakdownRow &, const PlayBreakdownRow &) = default;
    static auto jsonFields()
    {
        using T = PlayBreakdownRow;
        return std::make_tuple(json::field("value", &T::value), json::field("acquisitions", &T::acquisitions),
                               json::field("visitors", &T::visitors), json::field("conversionRate", &T::conversionRate),
                               json::field("installs", &T::installs));
    }
};
QM_RECORD_HASH(PlayBreakdownRow)

enum class PlayConsoleDisplayState { unavailable, notConnected, pending, invalid, notOwned, syncing, ready };

// The flags and the status gate the figures: displayState() looks at series and summary only once
// available, connected, status and owned have let it pass. A default-built panel is therefore
// unavailable, and setting just available turns it into notConnected.
struct PlayConsolePanel {
    bool available = false;
    bool connected = false;
    std::optional<QString> status;  // "pending" and "invalid" mean something; anything else: the link works
    bool owned = false;
    std::optional<QString> lastSyncedAt;
    // Plays no part in displayState(), so a panel with an error text can still be ready and the
    // error has to be shown separately.
    std::optional<QString> lastError;
    std::optional<QString> settingsUrl;
    // Absent and empty both lead to syncing, yet they are different values: the two panels compare
    // unequal, and presence and length both enter the hash.
    std::optional<QList<PlayDay>> series;
    // Needed for ready along with a non-empty series. Once displayState() returns ready, both can
    // be dereferenced without another test.
    std::optional<PlaySummary> summary;
    // This list and the two below are not looked at by displayState(), so test each for a value
    // even when the panel is ready.
    std::optional<QList<PlayBreakdownRow>> countries;
    std::optional<QList<PlayBreakdownRow>> sources;
    std::optional<QList<PlayBreakdownRow>> searchTerms;

    // Which of the seven states the panel shows, tested in the order of the enumeration.
    PlayConsoleDisplayState displayState() const;

    friend bool operator==(const PlayConsolePanel &, const PlayConsolePanel &) = default;
    static auto jsonFields()
    {
        using T = PlayConsolePanel;
        return std::make_tuple(json::field("available", &T::available), json::field("connected", &T::connected),
                               json::field("status", &T::status), json::field("owned", &T::owned),
                               json::field("lastSyncedAt", &T::lastSyncedAt), json::field("lastError", &T::lastError),
                               json::field("settingsUrl", &T::settingsUrl), json::field("series", &T::series),
                               json::field("summary", &T::summary), json::field("countries", &T::countries),
                               json::field("sources", &T::sources), json::field("searchTerms", &T::searchTerms));
    }
};
// Counterpart of the QM_JSON_INSTANTIATE line for this type in PerformanceModels.cpp; keep the two
// in step.
QM_JSON_EXTERN(PlayConsolePanel)
QM_RECORD_HASH(PlayConsolePanel)

// ---- App Store -------------------------------------------------------------------------------

// The device filter of App Store figures; travels as the "device" query item.
enum class PerformanceDevice { all, mac, mobile };
// Lists the devices in the order of the enumeration. The reference points to a function-local
// static, so it may be kept for as long as the program runs.
const QList<PerformanceDevice> &allPerformanceDevices();
// The inverse of performanceDeviceFromRaw: the text returned for a listed device reads back as
// that device.
QString rawValue(PerformanceDevice device);  // "all", "mac", "mobile"
// Returns nullopt for text that matches none, for example "Mac" or an empty string, and leaves the
// choice of a fallback to the caller.
std::optional<PerformanceDevice> performanceDeviceFromRaw(const QString &raw);  // exact spelling only
// For display only; "Mac" differs from the raw text "mac" in its capital and would not read back.
QString deviceLabel(PerformanceDevice device);  // "All devices", "Mac", "iPhone and iPad"

// Totals of the reported period.
struct AppStoreSummary {
    // Everything is optional, unlike in PlaySummary, so a default-built summary carries no figures
    // at all rather than zeros.
    std::optional<double> downloads, impressions, proceeds, inAppPurchases, activeSubscriptions, mrr,
        subscriptionProceeds, subscriptionsStarted, subscriptionsCancelled, trialsStarted, sessions, installations,
        deletions, crashes, activeTrials, trialConversions;

    friend bool operator==(const AppStoreSummary &, const AppStoreSummary &) = default;
    // The members share one type, so a key paired with the wrong member still compiles and
    // silently fills another figure. Compare key and member pair by pair when editing.
    static auto jsonFields()
    {
        using T = AppStoreSummary;
        return std::make_tuple(json::field("downloads", &T::downloads), json::field("impressions", &T::impressions),
                               json::field("proceeds", &T::proceeds), json::field("inAppPurchases", &T::inAppPurchases),
                               json::field("activeSubscriptions", &T::activeSubscriptions), json::field("mrr", &T::mrr),
                               json::field("subscriptionProceeds", &T::subscriptionProceeds),
                               json::field("subscriptionsStarted", &T::subscriptionsStarted),
                               json::field("subscriptionsCancelled", &T::subscriptionsCancelled),
                               json::field("trialsStarted", &T::trialsStarted), json::field("sessions", &T::sessions),
                               json::field("installations", &T::installations), json::field("deletions", &T::deletions),
                               json::field("crashes", &T::crashes), json::field("activeTrials", &T::activeTrials),
                               json::field("trialConversions", &T::trialConversions));
    }
};
QM_RECORD_HASH(AppStoreSummary)

// The server's changes of four headline metrics.
struct AppStoreDeltas {
    // Named like members of AppStoreSummary but holding changes, not totals. The other summary
    // metrics have no counterpart here.
    std::optional<double> downloads, impressions, proceeds, inAppPurchases;

    friend bool operator==(const AppStoreDeltas &, const AppStoreDeltas &) = default;
    static auto jsonFields()
    {
        using T = AppStoreDeltas;
        return std::make_tuple(json::field("downloads", &T::downloads), json::field("impressions", &T::impressions),
                               json::field("proceeds", &T::proceeds), json::field("inAppPurchases", &T::inAppPurchases));
    }
};
QM_RECORD_HASH(AppStoreDeltas)

// One day of App Store Connect metrics.
struct AppStoreDay {
    QString date;  // "yyyy-MM-dd"
    // Holds the metrics of AppStoreSummary plus redownloads, productPageViews and three ratios.
    // Ratios must not be summed or simply averaged over days: 1 of 10 and 50 of 100 average to 30
    // %, but together they are 51 of 110, about 46 %.
    std::optional<double> downloads, redownloads, impressions, productPageViews, proceeds, inAppPurchases,
        activeSubscriptions, mrr, subscriptionProceeds, subscriptionsStarted, subscriptionsCancelled, trialsStarted,
        sessions, installations, deletions, crashes, conversionRate, sessionsPerDownload, deletionRate, activeTrials,
        trialConversions;

    friend bool operator==(const AppStoreDay &, const AppStoreDay &) = default;
    static auto jsonFields()
    {
        using T = AppStoreDay;
        return std::make_tuple(
            json::field("date", &T::date), json::field("downloads", &T::downloads),
            json::field("redownloads", &T::redownloads), json::field("impressions", &T::impressions),
            json::field("productPageViews", &T::productPageViews), json::field("proceeds", &T::proceeds),
            json::field("inAppPurchases", &T::inAppPurchases), json::field("activeSubscriptions", &T::activeSubscriptions),
            json::field("mrr", &T::mrr), json::field("subscriptionProceeds", &T::subscriptionProceeds),
            json::field("subscriptionsStarted", &T::subscriptionsStarted),
            json::field("subscriptionsCancelled", &T::subscriptionsCancelled),
            json::field("trialsStarted", &T::trialsStarted), json::field("sessions", &T::sessions),
            json::field("installations", &T::installations), json::field("deletions", &T::deletions),
            json::field("crashes", &T::crashes), json::field("conversionRate", &T::conversionRate),
            json::field("sessionsPerDownload", &T::sessionsPerDownload), json::field("deletionRate", &T::deletionRate),
            json::field("activeTrials", &T::activeTrials), json::field("trialConversions", &T::trialConversions));
    }
};
QM_RECORD_HASH(AppStoreDay)

// Figures of one country. Identity: country.
struct TerritoryRow {
    // The only member that must be there for the row to be told from others; the three figures can
    // each be absent on their own.
    QString country;
    std::optional<double> downloads, proceeds, impressions;

    friend bool operator==(const TerritoryRow &, const TerritoryRow &) = default;
    static auto jsonFields()
    {
        using T = TerritoryRow;
        return std::make_tuple(json::field("country", &T::country), json::field("downloads", &T::downloads),
                               json::field("proceeds", &T::proceeds), json::field("impressions", &T::impressions));
    }
};
QM_RECORD_HASH(TerritoryRow)

// A referrer app or web site. Identity: type + ":" + name.
struct TrafficSourceRow {
    QString name;
    QString type;
    std::optional<double> impressions, pageViews, downloads;

    // The type comes first, so the same name under two types stays apart: "app" and "Example" give
    // "app:Example", "web" and "Example" give "web:Example". The text is built anew on each call.
    QString id() const { return type + QLatin1Char(':') + name; }
    friend bool operator==(const TrafficSourceRow &, const TrafficSourceRow &) = default;
    static auto jsonFields()
    {
        using T = TrafficSourceRow;
        return std::make_tuple(json::field("name", &T::name), json::field("type", &T::type),
                               json::field("impressions", &T::impressions), json::field("pageViews", &T::pageViews),
                               json::field("downloads", &T::downloads));
    }
};
QM_RECORD_HASH(TrafficSourceRow)

// A metric per day split into named parts: each day map holds "date" and one number per source.
struct SourceBreakdown {
    // Names the parts and gives them an order, which the maps in series do not have.
    QList<QString> sources;
    // Go through sources and look each name up here rather than looping over the map, or "date"
    // would be taken for a part. With sources A and B and a day holding "date", A = 3 and B = 5,
    // the day adds up to 8.
    QList<QHash<QString, JSONValue>> series;

    friend bool operator==(const SourceBreakdown &, const SourceBreakdown &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("sources", &SourceBreakdown::sources),
                               json::field("series", &SourceBreakdown::series));
    }
};
QM_RECORD_HASH(SourceBreakdown)

// A dated metadata change. Identity: date.
struct ChangeEvent {
    // Cut it to the day before matching it with AppStoreDay::date, but compare the full text for
    // identity.
    QString date;  // its first 10 characters are the day of the chart marker
    QList<MetadataChange> changes;

    friend bool operator==(const ChangeEvent &, const ChangeEvent &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("date", &ChangeEvent::date), json::field("changes", &ChangeEvent::changes));
    }
};
QM_RECORD_HASH(ChangeEvent)

struct MetricDelta {
    // Each value can be absent on its own, and deltaPct is taken from the answer rather than
    // computed here. Do not infer it from the presence of before and after.
    std::optional<double> before, after, deltaPct;

    friend bool operator==(const MetricDelta &, const MetricDelta &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("before", &MetricDelta::before), json::field("after", &MetricDelta::after),
                               json::field("deltaPct", &MetricDelta::deltaPct));
    }
};
QM_RECORD_HASH(MetricDelta)

struct ImpactWindow {
    // Independent of confounded: a window can be full and still contain another change, so its
    // figures are final but cannot be credited to this change alone.
    bool complete = false;    // false while the window after the change is still filling
    bool confounded = false;  // another change landed inside the window
    // Look metrics up by the server's spelling: "productPageViews", the name used in AppStoreDay,
    // finds nothing. QHash::value() then returns a MetricDelta with all three values absent.
    QHash<QString, MetricDelta> metrics;  // server metric names ("product_page_views", ...)

    friend bool operator==(const ImpactWindow &, const ImpactWindow &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("complete", &ImpactWindow::complete),
                               json::field("confounded", &ImpactWindow::confounded),
                               json::field("metrics", &ImpactWindow::metrics));
    }
};
QM_RECORD_HASH(ImpactWindow)

// A metadata change with its measured effect. Identity: date.
struct ChangeImpact {
    QString date;
    QList<MetadataChange> changes;
    // A window of 7 days is found under "7". QHash has no useful order and sorting the keys as
    // text puts "14" before "7", so convert them to numbers before listing the windows by length.
    QHash<QString, ImpactWindow> windows;  // window length in days as decimal text

    friend bool operator==(const ChangeImpact &, const ChangeImpact &) = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("date", &ChangeImpact::date), json::field("changes", &ChangeImpact::changes),
                               json::field("windows", &ChangeImpact::windows));
    }
};
QM_RECORD_HASH(ChangeImpact)

struct AppStorePanel {
    // The one member that is not optional. There is no displayState() for this panel, so its
    // reader has to combine the flags itself.
    bool connected = false;
    // Has three readings: absent, false and true. A bare test of the optional only asks whether it
    // is present and passes for false too, so compare the value; the same holds for the optional
    // flags below.
    std::optional<bool> owned;
    std::optional<bool> authProblem;
    std::optional<QString> lastError;
    std::optional<bool> analyticsRequested;
    std::optional<bool> analyticsEnabled;
    std::optional<QString> status;
    std::optional<QString> lastSyncedAt;
    std::optional<AppStoreSummary> summary;
    std::optional<AppStoreDeltas> deltas;
    std::optional<QList<AppStoreDay>> series;  // oldest first
    std::optional<QList<TerritoryRow>> territories;
    std::optional<QList<TrafficSourceRow>> trafficSources;
    // The three breakdowns share one shape, but their sources lists name different things: traffic
    // sources here, then devices, then app versions.
    std::optional<SourceBreakdown> impressionsBySource;
    std::optional<SourceBreakdown> downloadsByDevice;
    std::optional<SourceBreakdown> sessionsByAppVersion;
    // Events carry just the date and the changes, while changeImpacts adds the measured windows.
    // Either list can be present without the other.
    std::optional<QList<ChangeEvent>> changeEvents;
    std::optional<QList<ChangeImpact>> changeImpacts;
    std::optional<QString> connectUrl;
    std::optional<QString> settingsUrl;
    // Kept as text rather than as PerformanceDevice, so a device the enumeration does not know
    // does not have to be dropped.
    std::optional<QList<QString>> devices;
    // Treat absence as PerformanceDevice::all instead of passing an empty text to
    // performanceDeviceFromRaw, which would return nullopt.
    std::optional<QString> device;  // the device the figures are limited to; absent for all devices
    // Look keys up with true as the default, as in value(key, true); a plain value(key) returns
    // false for a missing key and reverses the rule.
    std::optional<QHash<QString, bool>> deviceSplit;  // absent key counts as split

    friend bool operator==(const AppStorePanel &, const AppStorePanel &) = default;
    static auto jsonFields()
    {
        using T = AppStorePanel;
        return std::make_tuple(
            json::field("connected", &T::connected), json::field("owned", &T::owned),
            json::field("authProblem", &T::authProblem), json::field("lastError", &T::lastError),
            json::field("analyticsRequested", &T::analyticsRequested),
            json::field("analyticsEnabled", &T::analyticsEnabled), json::field("status", &T::status),
            json::field("lastSyncedAt", &T::lastSyncedAt), json::field("summary", &T::summary),
            json::field("deltas", &T::deltas), json::field("series", &T::series),
            json::field("territories", &T::territories), json::field("trafficSources", &T::trafficSources),
            json::field("impressionsBySource", &T::impressionsBySource),
            json::field("downloadsByDevice", &T::downloadsByDevice),
            json::field("sessionsByAppVersion", &T::sessionsByAppVersion), json::field("changeEvents", &T::changeEvents),
            json::field("changeImpacts", &T::changeImpacts), json::field("connectUrl", &T::connectUrl),
            json::field("settingsUrl", &T::settingsUrl), json::field("devices", &T::devices),
            json::field("device", &T::device), json::field("deviceSplit", &T::deviceSplit));
    }
};
// Counterpart of the second QM_JSON_INSTANTIATE line in PerformanceModels.cpp.
QM_JSON_EXTERN(AppStorePanel)
QM_RECORD_HASH(AppStorePanel)
