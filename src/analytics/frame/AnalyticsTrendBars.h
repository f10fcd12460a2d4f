#pragma once
// The small bar chart of one event's daily counts: one bar per day, optionally stacked by the
// values of a prop, the period's total as a headline, a hover tooltip and a legend of the values.
// `AnalyticsTrendBarsData` is built from a prop-trend report (segments per value) or an
// event-trend report (one segment per day); all bars are painted in one pass.
#include "analytics/data/AnalyticsModels.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <optional>

class QLabel;

struct AnalyticsTrendBarsData {
    struct Day {
        QString date;
        double total = 0;
        QList<double> segments;  // bottom segment first
        friend bool operator==(const Day &, const Day &) = default;
    };
    struct LegendEntry {
        QString label;
        std::optional<double> share;
        friend bool operator==(const LegendEntry &, const LegendEntry &) = default;
    };
    double total = 0;
    QList<Day> days;
    double max = 0;
    QList<LegendEntry> legend;
    friend bool operator==(const AnalyticsTrendBarsData &, const AnalyticsTrendBarsData &) = default;

    // From a prop-trend report: `values` ({value, events, share}) and `daily` ({date, values map}).
    // A day's counts under a value that `values` does not list are ignored; "__other__" reads "Other".
    // A value keeps its place, and so its shade, wherever the same split is drawn (a pinned card
    // over 14 days, the event's sheet over 30): the values stand in the order of splitValueOrder,
    // not in the order of their counts in this one period.
    template <class PropTrendReport>
    static AnalyticsTrendBarsData fromPropTrend(const PropTrendReport &report)
    {
        AnalyticsTrendBarsData data;
        QStringList keys;
        for (const auto &v : report.values)
            keys.append(v.value);
        keys = splitValueOrder(keys);
        for (const QString &key : keys)
            for (const auto &v : report.values)
                if (v.value == key) {
                    data.total += v.events;
                    data.legend.append({v.value == QLatin1String("__other__") ? QStringLiteral("Other") : v.value, v.share});
                    break;
                }
        for (const auto &d : report.daily) {
            Day day;
            day.date = d.date;
            for (const QString &key : keys) {
                const auto it = d.values.constFind(key);
                const double count = it == d.values.constEnd() ? 0.0 : double(*it);
                day.segments.append(count);
                day.total += count;
            }
            data.days.append(day);
        }
        data.max = maxOfDays(data.days);
        return data;
    }

    // From an event-trend report: `events` and `daily` ({date, events}); no legend.
    template <class EventTrendReport>
    static AnalyticsTrendBarsData fromTrend(const EventTrendReport &report)
    {
        AnalyticsTrendBarsData data;
        data.total = report.events;
        for (const auto &d : report.daily)
            data.days.append(Day{d.date, d.events, {d.events}});
        data.max = maxOfDays(data.days);
        return data;
    }

    // The largest day total, never below 0.
    static double maxOfDays(const QList<Day> &days);
    // The one order of a split's values, for their shades and legend: by their text (ignoring
    // case, then exactly), "__other__" last; each value once.
    static QStringList splitValueOrder(QStringList values);
};

// How the bars divide a width: a slot per day, a 1-point gap once a slot is 3 points or wider.
struct AnalyticsTrendBarsGeometry {
    double slot = 0;
    double gap = 0;
    double barWidth = 0;
    double radius = 0;
    static AnalyticsTrendBarsGeometry forWidth(double width, int days);
};

class AnalyticsTrendBars : public QWidget {
    Q_OBJECT
public:
    AnalyticsTrendBars(AnalyticsTrendBarsData data, int height = 96, QWidget *parent = nullptr);
    void setData(AnalyticsTrendBarsData data);
    const AnalyticsTrendBarsData &data() const { return m_data; }

    // The opacity of segment position k: 0.8, 0.55, 0.35, 0.2, 0.12, then 0.07; 0.6 without a legend.
    static double shade(int k, bool hasLegend);

    // One painted segment of a day.
    struct Segment {
        int position = 0;
        QRectF rect;
        bool roundTop = false;
        bool roundBottom = false;
    };
    // The segments of day `index` in a bar area of `width` (the area's own height).
    QList<Segment> segmentsOf(int index, double width) const;

    // The hovered day (tests and accessibility); setting it shows the tooltip.
    std::optional<int> hovered() const { return m_hovered; }
    void setHovered(std::optional<int> index);
    // The tooltip's left edge for the hovered day in the bar area, kept inside 0 ... width.
    std::optional<double> tooltipLeft() const;
    QWidget *barArea() const { return m_area; }
    QWidget *tooltip() const;

private:
    friend class AnalyticsTrendBarsArea;
    void rebuild();
    AnalyticsTrendBarsData m_data;
    int m_height;
    std::optional<int> m_hovered;
    QLabel *m_total = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_area = nullptr;
    QWidget *m_legend = nullptr;
};
