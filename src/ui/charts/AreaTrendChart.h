#pragma once
// One daily series as a smooth line over a soft gradient area: days along the x axis (the position in
// the series), the value scale on the left, dashed flags on days with a change note, and a hover
// read-out (rule, dot and tooltip) on the day under the pointer. Fewer than two values show the
// "Not enough data yet" placeholder.
#include "ui/charts/ChangeMarkers.h"
#include "ui/charts/ChartTooltip.h"
#include "ui/charts/ChartValueFormat.h"
#include "ui/charts/ChartWidget.h"

#include <optional>

// Pins a chart's value axis to a range; with no range the chart keeps its automatic one.
struct FixedYDomain {
    std::optional<chart::Range> domain;
    void apply(chart::Chart &chart) const
    {
        if (domain)
            chart.yDomain = domain;
    }
};

// The x-axis and hover rules shared by the charts whose x axis is the position in a list of days.
namespace daychart {
// Whether the day labels and the x padding apply: at least two dates, exactly one per value.
bool datesMatch(const QList<QString> &dates, qsizetype valueCount);
// Sets up the x axis (labels from `dates`, desired count 4) and the x padding of 8 points.
void setUpXAxis(chart::Chart &chart, const QList<QString> &dates, qsizetype valueCount);
// The index under a pointer at `pos`, or none when the pointer is not over the plot.
std::optional<int> indexAt(QPointF pos, const chart::Frame &frame);
} // namespace daychart

class AreaTrendChart : public ChartWidget {
    Q_OBJECT
public:
    explicit AreaTrendChart(QList<double> values, QWidget *parent = nullptr);

    const QList<double> &values() const { return m_values; }

    ChartColor accent() const { return m_accent; }
    void setAccent(ChartColor accent);
    ChartValueFormat format() const { return m_format; }
    void setFormat(ChartValueFormat format);
    std::optional<chart::Range> yDomain() const { return m_yDomain; }
    void setYDomain(std::optional<chart::Range> domain);
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    QList<QString> dates() const { return m_dates; }
    void setDates(QList<QString> dates);
    ChangeMap changes() const { return m_changes; }
    void setChanges(ChangeMap changes);

    // The hovered day.
    std::optional<int> selected() const { return m_selected; }

    // The tooltip of a day (title, value under the format, change note), as shown while hovering it.
    ChartTooltip tooltipFor(int index) const;

    QString summary() const override;

protected:
    bool hasChart() const override { return m_values.size() >= 2; }
    void buildChart(chart::Chart &chart) const override;
    bool selectAt(QPointF pos, const chart::Frame &frame) override;
    bool clearSelection() override;
    QRectF paintHover(QPainter *painter, const chart::Frame &frame) const override;

private:
    QList<double> m_values;
    ChartColor m_accent = Theme::Role::accentBlue;
    ChartValueFormat m_format = ChartValueFormat::compact();
    std::optional<chart::Range> m_yDomain;
    QString m_label;
    QList<QString> m_dates;
    ChangeMap m_changes;
    std::optional<int> m_selected;
    // The hover card of the day `m_tipIndex` (-1: none yet), kept between a hover's region and its paint.
    mutable int m_tipIndex = -1;
    mutable ChartTooltip m_tip;
    mutable QSizeF m_tipSize;
};
