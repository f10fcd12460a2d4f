#pragma once
// A keyword's ranking position day by day, rank 1 at the top: a green line over a fading green area with
// a dot per ranked day, change flags, and a hover read-out on the ranked day nearest the pointer. Days
// are shown in the local time zone. Fewer than two ranked days show the "Not enough data yet"
// placeholder.
#include "ui/charts/ChangeMarkers.h"
#include "ui/charts/ChartTooltip.h"
#include "ui/charts/ChartWidget.h"

#include <QDateTime>

#include <optional>

class RankTrendChart : public ChartWidget {
    Q_OBJECT
public:
    using Point = RankTrendPoint;

    RankTrendChart(QList<Point> points, qreal height, ChangeMap changes = {}, QWidget *parent = nullptr);

    const QList<Point> &points() const { return m_points; }
    void setPoints(QList<Point> points);
    void setChanges(ChangeMap changes);

    std::optional<QDateTime> selected() const { return m_selected; }

    // The time range of the x axis: first to last point, or one day from the first when they coincide.
    static std::pair<QDateTime, QDateTime> xDomain(const QList<Point> &points);
    // The bottom of the value axis: the worst rank + 2.
    static int base(const QList<Point> &points);
    // The date of the ranked point nearest to `date` (the earlier on a tie); none without ranked points.
    static std::optional<QDateTime> nearestRankedDate(const QList<Point> &points, const QDateTime &date);
    // "d MMM" in the local time zone (5 Mar), and "#" with the rank rounded half away from zero.
    static QString dayLabel(const QDateTime &date);
    static QString rankLabel(double value);

    ChartTooltip tooltipFor(const Point &point) const;

    QString summary() const override;

protected:
    bool hasChart() const override;
    void buildChart(chart::Chart &chart) const override;
    bool selectAt(QPointF pos, const chart::Frame &frame) override;
    bool clearSelection() override;
    QRectF paintHover(QPainter *painter, const chart::Frame &frame) const override;

private:
    const Point *selectedPoint() const;

    QList<Point> m_points;
    ChangeMap m_changes;
    std::optional<QDateTime> m_selected;
};
