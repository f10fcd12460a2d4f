#pragma once
// What the app page's panels compute each time they draw, kept apart from the widgets so each rule
// can be checked on its own: the Google Play notices, the full and chart series of the App Store
// panel, the change labels that mark listing changes on the charts, the device-split rule, the
// funnel's rates and point changes, the change impact windows and cells, the stars of a rating and
// the day points of the rank trend sheet. Pure functions; nothing fails.
#include "appdetail/AppDetailTypes.h"
#include "apps/ListingModels.h"
#include "apps/AppDetailModels.h"
#include "apps/PerformanceModels.h"
#include "apps/RatingModels.h"
#include "history/HistoryRecords.h"
#include "ui/charts/ChangeMarkers.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

struct RankPoint;

namespace appdetail {

// ---- Google Play notices ------------------------------------------------------------------------

struct PlayNotice {
    QString title;
    QString message;
    std::optional<QString> buttonTitle;
};
// The notice card of every state but ready (ready gives the not-available notice).
PlayNotice playNotice(PlayConsoleDisplayState state, const std::optional<PlayConsolePanel> &panel);
// The address the notice's button opens: only an http or https address that parses. Any other
// scheme (file:, javascript:, a custom handler) gives no button at all.
std::optional<QUrl> playSettingsButtonUrl(const std::optional<QString> &settingsUrl);
// "Other countries" for "other" and any code that is not two letters, else the flag, a space and
// the region's English name (the upper-cased code when the region has none).
QString playCountryName(const QString &code);
// The English (en_US) name of a two-letter region code, none when the code names no region.
std::optional<QString> regionName(const QString &code);
// "Mar 1" for a text starting with a "yyyy-MM-dd" day; any other text unchanged.
QString shortDay(const QString &text);

// ---- series of the App Store panel -------------------------------------------------------------

// The local history without a device filter (when it has days), else the service's series.
QList<AppStoreDay> fullSeries(const AppStorePanel &panel, const QList<AppStoreDay> &localSeries);
// The last 7, 30 or 90 entries (all of them when there are fewer), or everything.
template <class T>
QList<T> cutByRange(const QList<T> &days, PerfRange range)
{
    const std::optional<int> n = entryCount(range);
    if (!n || days.size() <= *n)
        return days;
    return days.mid(days.size() - *n);
}

// ---- change labels ------------------------------------------------------------------------------

// Each blank-separated word with its first letter upper case and the rest lower case.
QString capitalizedField(const QString &field);
// "Title changed", "Updated to v2.1", "New version", ... for one change.
QString changeLabel(const MetadataChange &change);
// Adds one event's labels to its day (the first ten characters of its date), after any earlier
// event of that day.
void mergeChangeLabels(ChangeMap &map, const ChangeEvent &event);
ChangeMap changeLabelsByDay(const QList<ChangeEvent> &events);

// ---- device split ------------------------------------------------------------------------------

// True only when the panel was computed for one device, says which parts are split, and says the
// part `key` is not.
bool hasNoDeviceSplit(const AppStorePanel &panel, const QString &key);
// The device the loaded panel shows: "mac" and "mobile" map to themselves, anything else to all.
PerformanceDevice shownDevice(const AppStorePanel &panel);

// ---- conversion funnel --------------------------------------------------------------------------

// A percentage with one fraction digit from 10 up, else two (12.3, 9.88).
QString funnelPercent(double value);
// "<p>% of impressions"; none without impressions above 0.
std::optional<QString> funnelShareText(double part, double impressions);
// "-" without a rate, else funnelPercent and "%".
QString funnelRateText(std::optional<double> rate);
// current − previous in points rounded to one decimal, ties away from zero; none without both
// rates (or without a previous window).
std::optional<double> funnelRateChange(std::optional<double> current, std::optional<double> previous);
// "↑ 0.1 pp" / "↓ 2 pp"; none for no change or a change of 0.
std::optional<QString> funnelChangeText(std::optional<double> change);
// The funnel's and the subscription tiles' range label: "7d", "30d", "90d", and "all" (funnel) or "All" (tiles).
QString funnelRangeLabel(PerfRange range);

// ---- metadata change impact ---------------------------------------------------------------------

// Window keys in ascending integer order (a key that is not an integer counts 0; ties by text).
QStringList orderedWindowKeys(const QHash<QString, ImpactWindow> &windows);
// The chosen key when the impact has it, else its first key, else none.
std::optional<QString> resolvedImpactWindow(const ChangeImpact &impact, const QString &chosen);
// The short text of one change: "Title", "Icon", "v3.0", "Short_description", ...
QString impactChangeChip(const MetadataChange &change);
// The metrics shown, in their fixed order, with their labels.
const QList<std::pair<QString, QString>> &impactMetricLabels();
struct ImpactCell {
    QString key;
    QString label;
    QString value;
    Theme::Role role;
    bool emphasized;  // semibold with tabular digits; the plain "-" is not
    QString spoken = {};  // what a screen reader reads when it differs from `value` ("now 42" for "→ 42")
};
// The rows of a window: metrics of the fixed list that have a before or an after value.
QList<ImpactCell> impactCells(const ImpactWindow &window);
// "Window still filling", "Another change landed inside this window" or none.
std::optional<QString> impactStatus(const ImpactWindow &window);

// ---- small views --------------------------------------------------------------------------------

// The number of amber stars of a rating: rounded half away from zero, clamped to 0...5.
int filledStars(double rating);

// ---- ratings ----------------------------------------------------------------------------------

// The Ratings card's subtitle and whether it shows the summary and histogram.
struct RatingsHeader {
    QString subtitle;
    bool showsSummary;
};
RatingsHeader ratingsHeader(const TrackedAppInfo &app);
// The averages of the trend: the local series when it has points, else the server's, cut to the
// last 7, 30 or 90 points, without absent or non-positive averages.
QList<double> ratingTrendValues(const QList<RatingPoint> &local, const QList<RatingPoint> &server, PerfRange range);
// Whether a histogram is drawn: exactly five counts, one of them above 0.
bool histogramShown(const std::optional<QList<int>> &histogram);
// Each level's share of the largest level (at least 1), five stars first.
QList<double> histogramShares(const QList<int> &histogram);
// "term  12".
QString reviewTermLabel(const ReviewTerm &term);
// "Average 4.3 from 1,284 analyzed reviews"; none without an average.
std::optional<QString> insightsAverageLine(const ReviewInsights &insights);

// ---- rank trend ---------------------------------------------------------------------------------

enum class TrendRange { d7, d30, d90, all };
const QList<TrendRange> &allTrendRanges();
QString label(TrendRange range);  // "7d", "30d", "90d", "All"
// The local history when it holds more than one point, else the server's history by day.
QList<KeywordRankDay> rankTrendSourcePoints(const QList<KeywordRankDay> &local, const QList<RankPoint> &server);
// One point per calendar day from the range's start through `today`, each at its local midnight,
// with the position known for that day (the last ranked one) or none.
QList<RankTrendPoint> rankTrendChartPoints(const QList<KeywordRankDay> &source, TrendRange range, const QDate &today);

} // namespace appdetail
