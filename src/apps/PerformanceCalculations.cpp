/*
 * Turns a list of days into the figures and texts of the performance panel, without keeping any
 * state. Days are taken by position, so the caller must pass them oldest first. metricWindows()
 * cuts the list into two spans, and metricChangePercent() compares such spans through
 * metricTotal(). The remaining functions stand alone and leave out a rate, row or note that has no
 * basis.
 */
#include "apps/PerformanceCalculations.h"

#include "ui/Formatting.h"

double metricTotal(DayMetric metric, const QList<AppStoreDay> &days)
{
    double total = 0;
    // The member pointer picks the field, so one loop serves every optional metric of a day.
    for (const AppStoreDay &d : days)
        total += (d.*metric).value_or(0);
    return total;
}

// If days 2 to 8 of ten report the metric and n is 3, end is 9: current is days 6 to 8 and
// previous is days 3 to 5. With n = 4, previous would start at day 1, before the first report, and
// is left out.
MetricWindows metricWindows(const QList<AppStoreDay> &days, DayMetric metric, int n, bool wholeSpan)
{
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < days.size(); ++i) {
        if ((days.at(i).*metric).has_value()) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return {};
    const qsizetype end = last + 1;
    if (wholeSpan)
        return {days.mid(first, end - first), std::nullopt};
    // Clamped for lists shorter than n. Current may still include days before the first report,
    // which metricTotal() counts as 0.
    const qsizetype start = std::max<qsizetype>(0, end - n);
    MetricWindows w{days.mid(start, end - start), std::nullopt};
    if (end - 2 * qsizetype(n) >= first)
        w.previous = days.mid(end - 2 * n, n);
    return w;
}

std::optional<double> metricChangePercent(DayMetric metric, const QList<AppStoreDay> &current,
                                          const std::optional<QList<AppStoreDay>> &previous)
{
    if (!previous || previous->isEmpty())
        return std::nullopt;
    const double p = metricTotal(metric, *previous);
    // Written as a negation so that NaN is rejected along with zero and negative totals. A rise
    // from 50 to 75 gives 50.
    if (!(p > 0))
        return std::nullopt;
    return (metricTotal(metric, current) - p) / p * 100;
}

ConversionFunnelTotals conversionFunnelTotals(const QList<AppStoreDay> &days)
{
    ConversionFunnelTotals t;
    for (const AppStoreDay &d : days) {
        // Skips the whole day, so its downloads can't inflate rates that have no matching
        // impressions. Totals of 1000 impressions, 100 page views and 20 downloads give 10 and 20
        // percent.
        if (!d.impressions)
            continue;
        t.impressions += *d.impressions;
        t.pageViews += d.productPageViews.value_or(0);
        t.downloads += d.downloads.value_or(0);
    }
    if (t.impressions > 0)
        t.tapThroughRate = t.pageViews / t.impressions * 100;
    if (t.pageViews > 0)
        t.conversionRate = t.downloads / t.pageViews * 100;
    return t;
}

QList<std::pair<QString, QString>> performanceDayRows(std::optional<double> downloads, std::optional<double> proceeds,
                                                       std::optional<double> impressions)
{
    QList<std::pair<QString, QString>> rows;
    if (downloads)
        rows.append({QStringLiteral("Downloads"), wholeNumber(*downloads)});
    rows.append({QStringLiteral("Proceeds"), QStringLiteral("$") + fixedDecimal(2, proceeds.value_or(0))});
    if (impressions)
        rows.append({QStringLiteral("Impressions"), wholeNumber(*impressions)});
    if (!downloads)
        return rows;
    // An empty pair separates the day's figures from the ratios derived from them.
    rows.append({QString(), QString()});
    const double perDownload = *downloads > 0 ? proceeds.value_or(0) / *downloads : 0;
    rows.append({QStringLiteral("Proceeds / download"), QStringLiteral("$") + fixedDecimal(2, perDownload)});
    if (impressions && *impressions > 0)
        rows.append({QStringLiteral("Conversion"), fixedDecimal(2, *downloads / *impressions * 100) + QStringLiteral("%")});
    return rows;
}

QList<PerformanceDevice> performanceDeviceOptions(const std::optional<QList<QString>> &devices)
{
    if (!devices)
        return {};
    const bool mac = devices->contains(QStringLiteral("mac"));
    const bool mobile = devices->contains(QStringLiteral("mobile"));
    if (!(mac && mobile))
        return {};
    return allPerformanceDevices();
}

std::optional<QString> deviceSplitNote(const std::optional<QString> &device, const std::optional<QHash<QString, bool>> &deviceSplit)
{
    if (!device || !deviceSplit)
        return std::nullopt;
    static const std::pair<const char *, const char *> table[] = {
        {"active_subscriptions", "subscriptions"}, {"territories", "countries"}, {"trafficSources", "traffic sources"}};
    QStringList parts;
    for (const auto &[key, name] : table) {
        const auto it = deviceSplit->constFind(QLatin1String(key));
        // Only an explicit false is listed; a missing key says nothing about that part.
        if (it != deviceSplit->constEnd() && !*it)
            parts.append(QLatin1String(name));
    }
    if (parts.isEmpty())
        return std::nullopt;
    QString joined;
    if (parts.size() == 1)
        joined = parts.at(0);
    else if (parts.size() == 2)
        joined = parts.at(0) + QStringLiteral(" and ") + parts.at(1);
    else
        joined = parts.at(0) + QStringLiteral(", ") + parts.at(1) + QStringLiteral(" and ") + parts.at(2);
    // Safe to index because parts, and so joined, is not empty here. The last branch above names
    // exactly three parts, so a fourth table row needs a new way of joining.
    joined[0] = joined.at(0).toUpper();
    return joined + QStringLiteral(" have no device split from App Store Connect, so they show under All devices only.");
}
