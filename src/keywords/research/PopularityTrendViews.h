#pragma once
// The popularity trend views that every keyword table uses: the sparkline, the cell that opens
// the history (PopularityTrendCell), the history chart and the sheet around it.
#include <QPointer>
#include <QVariantAnimation>
#include "keywords/research/PopularityTrend.h"
#include "ui/charts/ChartWidget.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class SegmentedPills;
class ThemedLabel;

// The weekly history drawn at a fixed size (see tablepaint::paintSparkline).
class PopularityTrendSparkline : public QWidget {
    Q_OBJECT
public:
    PopularityTrendSparkline(QList<PopularityPoint> points, int width, int height, QWidget *parent = nullptr);
    const QList<PopularityPoint> &points() const { return m_points; }
    void setOpacity(qreal opacity);
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<PopularityPoint> m_points;
    qreal m_opacity = 1;
};

// 48 × 18; a button with "View popularity history (last N weeks)" when at least two weeks carry a
// value.
class PopularityTrendCell : public QWidget {
    Q_OBJECT
public:
    explicit PopularityTrendCell(QList<PopularityPoint> points, QWidget *parent = nullptr);
    bool isClickable() const { return m_clickable; }
    bool hovering() const { return m_hovering; }

signals:
    void open();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    PopularityTrendSparkline *m_spark;
    bool m_clickable;
    bool m_hovering = false;
};

// The weekly history as an area and line chart on 0-100, split where weeks have no value.
class PopularityHistoryChart : public ChartWidget {
    Q_OBJECT
public:
    PopularityHistoryChart(QList<PopularityPoint> points, qreal height, QWidget *parent = nullptr);
    // `animated`: the new content fades in over 0.35 s on the ease-in-out curve (a range change).
    void setPoints(QList<PopularityPoint> points, bool animated = false);
    // The running content transition of the last animated change (null when none runs).
    const QVariantAnimation *transition() const { return m_transition; }
    const QList<populartrend::Datum> &data() const { return m_data; }
    std::optional<int> selected() const { return m_selected; }
    QString summary() const override;

protected:
    bool hasChart() const override;
    void buildChart(chart::Chart &chart) const override;
    bool selectAt(QPointF pos, const chart::Frame &frame) override;
    bool clearSelection() override;
    QRectF paintHover(QPainter *painter, const chart::Frame &frame) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<PopularityPoint> m_points;
    QList<populartrend::Datum> m_data;
    std::optional<int> m_selected;
    QPointer<QVariantAnimation> m_transition;
};

// "Popularity history" for one term: range pills (30d, 90d, All; starts at 90d), the chart and the
// seasonal note. 580 × 340.
class PopularityTrendSheet : public QDialog {
    Q_OBJECT
public:
    PopularityTrendSheet(QString term, QList<PopularityPoint> points, QWidget *parent = nullptr);
    PopularityTrendRange range() const { return m_range; }
    void setRange(PopularityTrendRange range);
    PopularityHistoryChart *chart() const { return m_chart; }

private:
    void applyTheme();
    QString m_term;
    QList<PopularityPoint> m_points;
    PopularityTrendRange m_range = PopularityTrendRange::d90;
    PopularityHistoryChart *m_chart;
    SegmentedPills *m_pills;
};
