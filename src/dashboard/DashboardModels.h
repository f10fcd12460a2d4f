#pragma once
// The portfolio dashboard's one record, `DashboardResponse` (the answer of GET "dashboard" and the
// saved copy "dashboard"), and the figures derived from it on this machine: the keyword movers
// across all apps, the reach range and the current and previous reach windows of the series.
#include "apps/RankCheckState.h"
#include "service/AccountRecords.h"
#include "service/Json.h"
#include "ui/StorePlatform.h"

#include <QList>
#include <QString>

#include <optional>

struct AppMove {
    QString term;
    std::optional<qint64> from;
    std::optional<qint64> to;
    std::optional<qint64> delta;
    bool operator==(const AppMove &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("term", &AppMove::term), json::field("from", &AppMove::from),
                               json::field("to", &AppMove::to), json::field("delta", &AppMove::delta));
    }
};

struct ReachPoint {
    QString date{};
    std::optional<qint64> impressions{};
    std::optional<qint64> downloads{};
    std::optional<qint64> pageViews{};
    // The downloads of the apps that report page views that day: the other side of the page
    // view conversion (all of the day's downloads when absent).
    std::optional<qint64> pageViewDownloads{};
    bool operator==(const ReachPoint &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("date", &ReachPoint::date), json::field("impressions", &ReachPoint::impressions),
                               json::field("downloads", &ReachPoint::downloads),
                               json::field("pageViews", &ReachPoint::pageViews),
                               json::field("pageViewDownloads", &ReachPoint::pageViewDownloads));
    }
};

struct PortfolioSummary {
    qint64 apps = 0;
    qint64 keywords = 0;
    qint64 storefronts = 0;
    qint64 inTop10 = 0;
    qint64 inTop50 = 0;
    RankCheckState lastCheckedAt;  // absent = unknown, null = never; always written
    std::optional<qint64> visibilityDelta;
    std::optional<QList<ReachPoint>> series;
    std::optional<QString> seriesFrom;
    std::optional<QString> analyticsThrough;
    bool operator==(const PortfolioSummary &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("apps", &PortfolioSummary::apps), json::field("keywords", &PortfolioSummary::keywords),
                               json::field("storefronts", &PortfolioSummary::storefronts),
                               json::field("inTop10", &PortfolioSummary::inTop10),
                               json::field("inTop50", &PortfolioSummary::inTop50),
                               json::field("lastCheckedAt", &PortfolioSummary::lastCheckedAt),
                               json::field("visibilityDelta", &PortfolioSummary::visibilityDelta),
                               json::field("series", &PortfolioSummary::series),
                               json::field("seriesFrom", &PortfolioSummary::seriesFrom),
                               json::field("analyticsThrough", &PortfolioSummary::analyticsThrough));
    }
};

struct DashboardApp {
    qint64 id = 0;
    QString name;
    std::optional<QString> iconUrl;
    QString country;
    qint64 keywordsCount = 0;
    std::optional<QString> syncedAt;
    RankCheckState lastCheckedAt;  // absent = unknown, null = never; always written
    qint64 inTop10 = 0;
    qint64 inTop50 = 0;
    std::optional<qint64> impressions;
    std::optional<QList<qint64>> impressionsSeries;
    std::optional<qint64> visibilityDelta;
    QList<qint64> visibilitySeries;
    std::optional<QList<AppMove>> moves;
    std::optional<StorePlatform> platform;
    bool operator==(const DashboardApp &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("id", &DashboardApp::id), json::field("name", &DashboardApp::name),
                               json::field("iconUrl", &DashboardApp::iconUrl), json::field("country", &DashboardApp::country),
                               json::field("keywordsCount", &DashboardApp::keywordsCount),
                               json::field("syncedAt", &DashboardApp::syncedAt),
                               json::field("lastCheckedAt", &DashboardApp::lastCheckedAt),
                               json::field("inTop10", &DashboardApp::inTop10), json::field("inTop50", &DashboardApp::inTop50),
                               json::field("impressions", &DashboardApp::impressions),
                               json::field("impressionsSeries", &DashboardApp::impressionsSeries),
                               json::field("visibilityDelta", &DashboardApp::visibilityDelta),
                               json::field("visibilitySeries", &DashboardApp::visibilitySeries),
                               json::field("moves", &DashboardApp::moves), json::field("platform", &DashboardApp::platform));
    }
};

struct DashboardResponse {
    QList<DashboardApp> apps;
    QList<Storefront> storefronts;
    QString defaultCountry;
    std::optional<qint64> keywordListsCount;
    std::optional<PortfolioSummary> portfolio;
    std::optional<bool> ascConnected;
    bool operator==(const DashboardResponse &) const = default;
    static auto jsonFields()
    {
        return std::make_tuple(json::field("apps", &DashboardResponse::apps),
                               json::field("storefronts", &DashboardResponse::storefronts),
                               json::field("defaultCountry", &DashboardResponse::defaultCountry),
                               json::field("keywordListsCount", &DashboardResponse::keywordListsCount),
                               json::field("portfolio", &DashboardResponse::portfolio),
                               json::field("ascConnected", &DashboardResponse::ascConnected));
    }
};
QM_JSON_EXTERN(DashboardResponse)

// One keyword move together with its app; built on this machine, never sent.
struct DashboardMover {
    qint64 appId = 0;
    QString appName;
    QString country;
    QString term;
    qint64 from = 0;
    qint64 to = 0;
    qint64 delta = 0;
    // "<appId>|<term>".
    QString id() const { return QString::number(appId) + QLatin1Char('|') + term; }
    bool operator==(const DashboardMover &) const = default;

    // Every move that has its from, to and delta, biggest swing (absolute delta) first; ties keep
    // the app order and the move order within each app.
    static QList<DashboardMover> collect(const QList<DashboardApp> &apps);
};

enum class ReachRange { d7, d30, d90, all };
const QList<ReachRange> &allReachRanges();
QString rawValue(ReachRange range);                               // "7", "30", "90", "all"
std::optional<ReachRange> reachRangeFromRaw(const QString &raw);  // none for any other text
std::optional<int> reachRangeDays(ReachRange range);              // 7, 30, 90, none for all
QString pillLabel(ReachRange range);                              // "7d", "30d", "90d", "All"
QString spanLabel(ReachRange range);                              // "7 days", ..., "all time"

// The day n days after a "yyyy-MM-dd" day (UTC Gregorian); the text unchanged when it is no day.
QString shiftDay(const QString &day, qint64 n);
// The first day of the window of `days` days that ends on the series' last day.
std::optional<QString> reachWindowStart(const QList<ReachPoint> &series, std::optional<int> days);
// The points of the current window (the whole series without days or points).
QList<ReachPoint> currentReachPoints(const QList<ReachPoint> &series, std::optional<int> days);

struct MetricWindow {
    qint64 current = 0;
    std::optional<qint64> previous;
    bool operator==(const MetricWindow &) const = default;
};

struct ReachWindows {
    MetricWindow impressions;
    MetricWindow downloads;
    MetricWindow pageViews;
    // The downloads counted against the page views, when the series tells them apart from all
    // downloads (ReachPoint::pageViewDownloads); else `downloads` is that side.
    std::optional<MetricWindow> pageViewDownloads;
    bool operator==(const ReachWindows &) const = default;

    // Sums of the current window and of the previous window of the same length; no previous
    // window when it would start before `seriesFrom` (else the first day) or without days.
    static std::optional<ReachWindows> compute(const QList<ReachPoint> &series, const std::optional<QString> &seriesFrom,
                                               std::optional<int> days);
};
