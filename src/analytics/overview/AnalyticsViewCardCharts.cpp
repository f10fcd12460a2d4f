// The Overview's cards of funnel, retention and paths views draw with those pages' compact charts.
#include "analytics/funnels/FunnelFlow.h"
#include "analytics/overview/AnalyticsViewCardView.h"
#include "analytics/reports/AnalyticsPathsFlow.h"
#include "analytics/reports/RetentionCurve.h"

// Fills the table that makeChart reads for these three cases. It has to run before the first such
// card is drawn, because a card without a factory gets an empty frame. Running it again just
// replaces the entries.
void registerAnalyticsViewCardCharts()
{
    registerViewCardChart(AnalyticsViewCard::ReportCase::funnel, [](const AnalyticsViewCard &card, const QString &, QWidget *parent) -> QWidget * {
        const auto *report = card.reportAs<AnalyticsCustomFunnelReport>();
        // A null result is allowed: viewCardRegisteredChart then puts an empty frame of the same
        // height in the chart's place.
        return report ? new FunnelCompactFlow(*report, parent) : nullptr;
    });
    registerViewCardChart(AnalyticsViewCard::ReportCase::retention, [](const AnalyticsViewCard &card, const QString &, QWidget *parent) -> QWidget * {
        const auto *report = card.reportAs<RetentionReport>();
        return report ? new RetentionCurve(*report, true, parent) : nullptr;
    });
    registerViewCardChart(AnalyticsViewCard::ReportCase::paths, [](const AnalyticsViewCard &card, const QString &, QWidget *parent) -> QWidget * {
        const auto *report = card.reportAs<AnalyticsPathsReport>();
        return report ? new AnalyticsPathsFlow(*report, true, parent) : nullptr;
    });
}
