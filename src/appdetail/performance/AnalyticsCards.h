#pragma once
// The advanced analytics section of the App Store Connect panel: its state (analytics not
// requested, waiting on the first report, ready), the engagement totals and tiles, and the cards
// built from the analytics reports (conversion rate, impressions by source, downloads by device,
// sessions by app version, engagement, stability), each in the section's fixed order. Also the
// placeholder that stands in for a part App Store Connect does not split by device, and the small
// card helpers the Performance tab shares.
#include "appdetail/AppDetailTypes.h"
#include "apps/PerformanceCalculations.h"
#include "apps/PerformanceModels.h"
#include "ui/Theme.h"
#include "ui/charts/ChangeMarkers.h"
#include "ui/charts/ChartValueFormat.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AreaTrendChart;
class Card;
class QBoxLayout;
class QWidget;

namespace appdetail {

// ---- calculations -------------------------------------------------------------------------------

enum class AnalyticsState { notRequested, waiting, ready };
// Not requested when the panel says so (an absent answer counts as requested); waiting while no day
// of the chart series has impressions or sessions; ready otherwise.
AnalyticsState analyticsState(const AppStorePanel &panel, const QList<AppStoreDay> &chart);

// Engagement totals over the range's current window, each only over the days of its window that
// report the window's metric: sessions and downloads over the sessions window, deletions and
// installations over the installations window.
struct EngagementTotals {
    double sessions = 0;
    double downloads = 0;
    double deletions = 0;
    double installations = 0;
    friend bool operator==(const EngagementTotals &, const EngagementTotals &) = default;
};
EngagementTotals engagementTotals(const QList<AppStoreDay> &full, PerfRange range);

struct EngagementTile {
    QString label;
    QString value;
    std::optional<QString> note;
    std::optional<QString> tooltip;
    friend bool operator==(const EngagementTile &, const EngagementTile &) = default;
};
// Sessions, Deletions, Sessions/DL and Deletion rate; the last three show "-" with a note and a
// tooltip when their part has no device split.
QList<EngagementTile> engagementTiles(const QList<AppStoreDay> &full, PerfRange range, const AppStorePanel &panel);
// compactNumber of the crashes over the range's current crashes window.
QString crashesTileValue(const QList<AppStoreDay> &full, PerfRange range);

// The slots of the ready section, in their fixed order; a slot that shows nothing is left out.
enum class AnalyticsSlot {
    conversionRate,
    conversionRateNoSplit,
    impressionsBySource,
    impressionsBySourceNoSplit,
    downloadsByDevice,
    sessionsByAppVersion,
    sessionsByAppVersionNoSplit,
    engagement,
    stability,
    stabilityNoSplit,
};
QList<AnalyticsSlot> analyticsSlots(const AppStorePanel &panel, const QList<AppStoreDay> &chart);
// The card name of a slot ("conversionRate", "impressionsBySourceNoSplit", ...).
QString slotName(AnalyticsSlot slot);

// ---- values of a series ---------------------------------------------------------------------------

QList<double> dayValues(const QList<AppStoreDay> &days, DayMetric metric);
QList<QString> dayDates(const QList<AppStoreDay> &days);
bool anyAbove(const QList<AppStoreDay> &days, std::initializer_list<DayMetric> metrics);

} // namespace appdetail

namespace perfcards {

// A card with 18 points of padding whose content stack has `spacing`; `stack` receives the stack.
Card *card(QBoxLayout **stack, int spacing);
// An area trend chart with every setting given at once.
AreaTrendChart *areaChart(QList<double> values, QList<QString> dates, Theme::Role accent, qreal height, ChartValueFormat format,
                          const QString &label, const ChangeMap &changes);
// A symbol followed by a text, one row (the labels with a leading glyph).
QWidget *symbolLabel(const QString &symbol, const QString &text, qreal size, int weight, Theme::Role role, bool wrap = false);

// The dashed box with "No device split from App Store Connect".
QWidget *noDeviceSplitPlaceholder();
// A section header and the placeholder.
QWidget *noDeviceSplitSection(const QString &title, const std::optional<QString> &subtitle);
// The card around it: padding 18, spacing 12.
QWidget *noDeviceSplitCard(const QString &title, const std::optional<QString> &subtitle);

// "Waiting on Apple" with the clock and the note under it.
QWidget *waitingOnAppleNotice();
// Section header and the daily conversion rates.
QWidget *conversionRateChart(const QList<double> &rates, const QList<AppStoreDay> &chart, const ChangeMap &changes);
// Section header and the stacked chart of one breakdown.
QWidget *impressionsBySourceChart(const SourceBreakdown &breakdown, const ChangeMap &changes);
QWidget *downloadsByDeviceChart(const SourceBreakdown &breakdown, const ChangeMap &changes);
QWidget *sessionsByAppVersionChart(const SourceBreakdown &breakdown, const ChangeMap &changes);
// The engagement card's content: header, the four tiles, the sessions chart and the deletions block.
QWidget *engagementSection(const QList<AppStoreDay> &full, const QList<double> &sessions, const QList<AppStoreDay> &chart,
                           const ChangeMap &changes, const AppStorePanel &panel, appdetail::PerfRange range);
// The "Crashes · <range>" tile.
QWidget *crashesTile(const QList<AppStoreDay> &full, appdetail::PerfRange range);

// One card of the ready analytics section (the slot's card, whole).
QWidget *analyticsSlotCard(appdetail::AnalyticsSlot slot, const AppStorePanel &panel, const QList<AppStoreDay> &chart,
                           const QList<AppStoreDay> &full, const ChangeMap &changes, appdetail::PerfRange range);
// The not-requested and waiting cards.
QWidget *analyticsNotRequestedCard();
QWidget *analyticsWaitingCard();

} // namespace perfcards
