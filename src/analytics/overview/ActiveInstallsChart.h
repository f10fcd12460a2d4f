#pragma once
// Installs active per day as up to three monochrome lines (daily, 7-day and 28-day windows) that
// differ by opacity and dash only. The full form has a row of line toggles carrying the headline
// figures; the compact form (a view card) shows the daily line alone without axes. Hovering a day
// shows a rule, a dot and a tooltip kept inside the chart. Days whose value is not above 0 get no
// mark, so a line breaks there, and a day standing alone gets a dot.
#include "analytics/overview/ActivityReport.h"
#include "analytics/frame/AnalyticsChartWidgets.h"
#include "ui/charts/ChartWidget.h"
#include "ui/controls/PlainButton.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <optional>

class QLabel;

enum class ActiveInstallsSeries { active, active7d, active28d };
inline size_t qHash(ActiveInstallsSeries s, size_t seed = 0) noexcept { return ::qHash(int(s), seed); }
const QList<ActiveInstallsSeries> &allActiveInstallsSeries();
QString rawValue(ActiveInstallsSeries series);    // "active", "active7d", "active28d"
QString shortTitle(ActiveInstallsSeries series);  // "DAU", "WAU", "MAU"
QString title(ActiveInstallsSeries series);       // "Daily active", "Weekly active", "Monthly active"
double activeInstallsValue(const ActivityDay &day, ActiveInstallsSeries series);

struct ActiveInstallsStyle {
    chart::Stroke stroke;
    double lineOpacity = 1;
    double swatchOpacity = 1;
    double dotSize = 36;
};
ActiveInstallsStyle activeInstallsStyle(ActiveInstallsSeries series);

// The days of a series that get a dot: a value above 0 whose neighbours (where they exist) are not.
QSet<int> activeInstallsIsolatedDays(const QList<ActivityDay> &days, ActiveInstallsSeries series);

// A short sample of a series' line (18 × 6), for the toggles.
class ActiveInstallsSwatch : public QWidget {
    Q_OBJECT
public:
    explicit ActiveInstallsSwatch(ActiveInstallsSeries series, QWidget *parent = nullptr);
    ActiveInstallsSeries series() const { return m_series; }
    QSize sizeHint() const override { return {18, 6}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ActiveInstallsSeries m_series;
};

// The hover card's content: the day's weekday title and one row per plotted series.
struct ActiveInstallsTooltip {
    QString title;
    QList<AnalyticsChartTooltip::Row> rows;
};

// The plot itself: the marks of the plotted series and the hover read-out.
class ActiveInstallsPlot : public ChartWidget {
    Q_OBJECT
public:
    ActiveInstallsPlot(bool compact, QWidget *parent = nullptr);
    void setContent(QList<ActivityDay> days, QList<ActiveInstallsSeries> plotted);

    const QList<ActivityDay> &days() const { return m_days; }
    const std::optional<int> &selected() const { return m_selected; }
    // Sets the hovered day as the pointer does (an index outside the days draws nothing).
    void select(std::optional<int> index);
    // The tooltip of a day: its weekday title and one row per plotted series.
    ActiveInstallsTooltip tooltipFor(int index) const;
    // Where the tooltip was last placed (empty when none is shown).
    QRectF lastTooltipRect() const { return m_tipRect; }
    QString summary() const override;

protected:
    bool hasChart() const override { return true; }
    void buildChart(chart::Chart &chart) const override;
    bool selectAt(QPointF pos, const chart::Frame &frame) override;
    bool clearSelection() override;
    QRectF paintHover(QPainter *painter, const chart::Frame &frame) const override;

private:
    bool m_compact;
    QList<ActivityDay> m_days;
    QList<ActiveInstallsSeries> m_plotted;
    std::optional<int> m_selected;
    mutable int m_tipIndex = -1;
    mutable ActiveInstallsTooltip m_tip;
    mutable QSizeF m_tipSize;
    mutable QRectF m_tipRect;
};

// One line toggle: short title, headline figure and swatch; dashed outline when the line is off.
// The weekly and monthly toggles are stops of the keyboard's path (Space and Return toggle) and
// draw the kit's focus ring.
class ActiveInstallsToggle : public PlainButton {
    Q_OBJECT
public:
    ActiveInstallsToggle(ActiveInstallsSeries series, QWidget *parent = nullptr);
    ActiveInstallsSeries series() const { return m_series; }
    void setFigure(std::optional<double> figure);
    QString figureText() const { return m_figure; }
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ActiveInstallsSeries m_series;
    QString m_figure = QStringLiteral("-");
    bool m_shown = false;
};

class ActiveInstallsChart : public QWidget {
    Q_OBJECT
public:
    using Figures = QHash<ActiveInstallsSeries, double>;
    // `shown` always gains `active`.
    ActiveInstallsChart(QList<ActivityDay> days, Figures figures, bool compact, QSet<ActiveInstallsSeries> shown, QWidget *parent = nullptr);

    // New days and figures (another period or filter); the user's line choice stays.
    void setContent(QList<ActivityDay> days, Figures figures);

    const QList<ActivityDay> &days() const { return m_days; }
    bool isCompact() const { return m_compact; }
    const QSet<ActiveInstallsSeries> &shown() const { return m_shown; }
    // `active` alone when compact; else the shown series in case order.
    QList<ActiveInstallsSeries> plottedSeries() const;
    QHash<ActiveInstallsSeries, QSet<int>> isolatedDays() const;
    // Adds or removes a weekly or monthly line; the daily line stays.
    void toggle(ActiveInstallsSeries series);
    // Whether the plot is drawn (some day has a daily value above 0); else the empty text.
    bool showsPlot() const;

    ActiveInstallsPlot *plot() const { return m_plot; }
    // The empty text (none before the chart first had nothing to plot).
    QLabel *emptyLabel() const { return m_empty; }
    ActiveInstallsToggle *toggleButton(ActiveInstallsSeries series) const { return m_toggles.value(series); }

    static constexpr const char *emptyText = "No active installs counted yet";

private:
    void refresh();

    QList<ActivityDay> m_days;
    Figures m_figures;
    bool m_compact;
    QSet<ActiveInstallsSeries> m_shown;
    QWidget *m_toggleRow = nullptr;
    QHash<ActiveInstallsSeries, ActiveInstallsToggle *> m_toggles;
    ActiveInstallsPlot *m_plot;
    QLabel *m_empty = nullptr;
};
