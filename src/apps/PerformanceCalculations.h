#pragma once
// What the App Store performance panel computes from the panel's records each time it draws:
// metric sums, the current and previous windows of a range, their change in percent, the
// conversion funnel, the hover rows of one day, the device picker's choices and the note on parts
// without a device split. Pure functions; nothing fails.
#include "apps/PerformanceModels.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// One optional metric of a day.
using DayMetric = std::optional<double> AppStoreDay::*;

// The metric summed over the days; a missing value counts 0.
double metricTotal(DayMetric metric, const QList<AppStoreDay> &days);

struct MetricWindows {
    QList<AppStoreDay> current;
    std::optional<QList<AppStoreDay>> previous;
};
// The last n days up to the last day that reports the metric, and the n days before them when
// they don't reach back before the first reporting day; with `wholeSpan`, the first to the last
// reporting day and no previous window.
MetricWindows metricWindows(const QList<AppStoreDay> &days, DayMetric metric, int n, bool wholeSpan);
// (current − previous) / previous × 100; nothing without a previous total above 0.
std::optional<double> metricChangePercent(DayMetric metric, const QList<AppStoreDay> &current,
                                          const std::optional<QList<AppStoreDay>> &previous);

struct ConversionFunnelTotals {
    double impressions = 0;
    double pageViews = 0;
    double downloads = 0;
    std::optional<double> tapThroughRate;  // percent
    std::optional<double> conversionRate;  // percent
    friend bool operator==(const ConversionFunnelTotals &, const ConversionFunnelTotals &) = default;
};
// Over the days that report impressions only.
ConversionFunnelTotals conversionFunnelTotals(const QList<AppStoreDay> &days);

// The rows shown for one day of the downloads, proceeds and impressions chart: (label, value).
QList<std::pair<QString, QString>> performanceDayRows(std::optional<double> downloads, std::optional<double> proceeds,
                                                       std::optional<double> impressions);

// The device picker's choices: all, mac, mobile when the service has both devices; else none.
QList<PerformanceDevice> performanceDeviceOptions(const std::optional<QList<QString>> &devices);
// Which parts of a device-filtered answer still cover all devices, as one sentence.
std::optional<QString> deviceSplitNote(const std::optional<QString> &device,
                                       const std::optional<QHash<QString, bool>> &deviceSplit);
