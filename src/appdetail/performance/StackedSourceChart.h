#pragma once
// One App Store metric per day split into its parts (impressions by source, downloads by device,
// sessions by app version), drawn as stacked areas on the chart layer: dashed flags on days whose
// listing changed, a legend of the parts under the plot, and a hover rule with a read-out of the day
// and its change note. Without days or without parts it shows the "Not enough data yet" placeholder
// at the same height.
//
// The chart keeps only its inputs when made; the points, the stacked outlines and the legend are
// worked out the first time it is painted (a tab of many charts is cheap to rebuild).
#include "apps/PerformanceModels.h"
#include "ui/charts/ChangeMarkers.h"
#include "ui/charts/ChartTooltip.h"
#include "ui/charts/ChartWidget.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

class StackedSourceChart : public ChartWidget {
    Q_OBJECT
public:
    // One plotted value: the day's position in the series, the part and its number that day.
    struct Point {
        int index = 0;
        QString source;
        double value = 0;
        friend bool operator==(const Point &, const Point &) = default;
    };

    // `valueName` names the plotted value (the read-out's value line), e.g. "Impressions".
    StackedSourceChart(SourceBreakdown breakdown, qreal height, ChangeMap changes, QString valueName,
                       QWidget *parent = nullptr);

    const SourceBreakdown &breakdown() const { return m_breakdown; }
    const ChangeMap &changes() const { return m_changes; }
    QString valueName() const { return m_valueName; }

    // Every part on every day, days in order and parts in stacking order; a value that is not a
    // number counts 0. Empty when there are no days or no parts.
    static QList<Point> points(const SourceBreakdown &breakdown);
    // The "date" text of each day; empty for a day without one or with one that is not text.
    static QList<QString> dayStrings(const SourceBreakdown &breakdown);
    // The colour of the part at `position` in the stacking order (the chart's categorical palette).
    static QColor sourceColor(qsizetype position);

    // The hovered day.
    std::optional<int> selected() const { return m_selected; }
    // The read-out of a day: the day text, the value name and the day's change note.
    ChartTooltip tooltipFor(int index) const;
    // Days with a change flag, in day order.
    QList<ChangeHit> flaggedDays() const;

    QString summary() const override;

protected:
    bool hasChart() const override;
    void buildChart(chart::Chart &chart) const override;
    bool selectAt(QPointF pos, const chart::Frame &frame) override;
    bool clearSelection() override;
    QRectF paintHover(QPainter *painter, const chart::Frame &frame) const override;
    QRectF chartBounds() const override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct LegendItem {
        QRectF swatch;
        QRectF text;
        QString name;
        QColor color;
    };
    // The legend laid out for the current width, bottom-aligned in the widget.
    QList<LegendItem> legendItems() const;
    double legendHeight() const;
    const QList<QString> &days() const;

    SourceBreakdown m_breakdown;
    ChangeMap m_changes;
    QString m_valueName;
    std::optional<int> m_selected;
    mutable std::optional<QList<QString>> m_days;
};
