#pragma once
// The "Coming back" card: six columns (the install, then days 1, 3, 7, 14 and 30), each headed by
// the pooled return rate and the installs it covers, over a flow curve with a faint line per
// whole install week and the average as a bold line over a green fill. Hovering highlights a
// column. The compact form (the overview's cards) has no header, captions or frame and is
// smaller.
#include "analytics/reports/AnalyticsReportModels.h"

#include <QStaticText>
#include <QWidget>

#include <array>
#include <optional>

class AnalyticsColumnTiles;
class QScrollArea;

class RetentionCurvePlot : public QWidget {
    Q_OBJECT
public:
    RetentionCurvePlot(const RetentionReport &report, bool compact, QWidget *parent = nullptr);
    void setReport(const RetentionReport &report);
    const RetentionReport &report() const { return m_report; }
    std::optional<int> active() const { return m_active; }
    // The drawn scale of each column's dot (1, or 1.25 for the hovered column once settled).
    double dotScale(int column) const { return m_dotScales[size_t(column)]; }
    // The least width before the plot scrolls: 576 points, 336 when compact.
    int leastWidth() const { return m_compact ? 336 : 576; }
    double canvasTop() const;
    double canvasHeight() const { return m_compact ? 96 : 176; }
    // Where the average dot of a column sits (its centre), when the column has a rate.
    std::optional<QPointF> dotCentre(int column) const;
    // What the canvas strokes: the weekly lines drawn and whether the average is.
    int weeklyLineCount() const;
    bool drawsAverage() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Moves the pointer to x (none when it leaves).
    void hover(std::optional<double> x);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // A heading's text, laid out and placed in its column, with the box it is cut to when it does
    // not fit.
    struct HeadingText {
        QStaticText text;
        QFont font;
        QPointF topLeft;
        std::optional<QRectF> clip;
    };
    // The three texts of each column's heading (no caption when compact), laid out on the first
    // drawing after the report or the width changes.
    using Headings = std::array<std::array<std::optional<HeadingText>, 3>, 6>;
    Headings layOutHeadings() const;
    double headingsHeight() const;
    RetentionReport m_report;
    std::optional<Headings> m_headings;
    bool m_compact;
    std::optional<int> m_active;
    std::array<double, 6> m_dotScales{};
    class QVariantAnimation *m_dotAnimation;
    AnalyticsColumnTiles *m_tiles;
};

class RetentionCurve : public QWidget {
    Q_OBJECT
public:
    RetentionCurve(const RetentionReport &report, bool compact, QWidget *parent = nullptr);
    void setReport(const RetentionReport &report);
    bool isCompact() const { return m_compact; }
    RetentionCurvePlot *plot() const { return m_plot; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The legend's entries ("Average", and "Each week" when a week draws a line).
    QStringList legend() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshLegend();
    bool m_compact;
    RetentionCurvePlot *m_plot;
    QScrollArea *m_scroll;
    QWidget *m_eachWeek = nullptr;
};
