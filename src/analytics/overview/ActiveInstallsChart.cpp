/*
 * Draws active installs per day as up to three lines, with toggles that show the period figures
 * and switch the longer windows on or off. The chart widget owns the days, figures and set of
 * shown series; its refresh method pushes them down to the toggles and the plot after each change.
 * The plot turns days into marks placed by day index, then maps the pointer back to an index for
 * the tooltip. A value of 0 or less counts as no data, which breaks a line and reads as a dash in
 * the tooltip. The compact form has no toggles and plots the daily line alone.
 */
#include "analytics/overview/ActiveInstallsChart.h"

#include "analytics/data/AnalyticsFormat.h"
#include "ui/Formatting.h"
#include "ui/Theme.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr double kActivePlotHeight = 240;
constexpr double kActiveCompactHeight = 144;
// Added on top of either height, so the plot widget asks for 248, or 152 when compact.
constexpr double kActiveTopPadding = 8;

QColor activeSeriesColor(double opacity) { return Theme::opacity(Theme::textPrimary(), opacity); }

// Zero and negative values read as a dash here, while a toggle given a figure of 0 formats it as a
// number.
QString activeInstallsCount(double v) { return v > 0 ? wholeNumber(double(analyticsRoundedCount(v))) : QStringLiteral("-"); }

} // namespace

// ---- series ----------------------------------------------------------------------------------------

const QList<ActiveInstallsSeries> &allActiveInstallsSeries()
{
    // This order is also that of the toggles from left to right, the plotted lines and the tooltip
    // rows.
    static const QList<ActiveInstallsSeries> all = {ActiveInstallsSeries::active, ActiveInstallsSeries::active7d, ActiveInstallsSeries::active28d};
    return all;
}

QString rawValue(ActiveInstallsSeries series)
{
    // A new series needs its own case in this and the following switches; without one it ends at
    // the empty return.
    switch (series) {
    case ActiveInstallsSeries::active: return QStringLiteral("active");
    case ActiveInstallsSeries::active7d: return QStringLiteral("active7d");
    case ActiveInstallsSeries::active28d: return QStringLiteral("active28d");
    }
    return {};
}

QString shortTitle(ActiveInstallsSeries series)
{
    switch (series) {
    case ActiveInstallsSeries::active: return QStringLiteral("DAU");
    case ActiveInstallsSeries::active7d: return QStringLiteral("WAU");
    case ActiveInstallsSeries::active28d: return QStringLiteral("MAU");
    }
    return {};
}

QString title(ActiveInstallsSeries series)
{
    switch (series) {
    case ActiveInstallsSeries::active: return QStringLiteral("Daily active");
    case ActiveInstallsSeries::active7d: return QStringLiteral("Weekly active");
    case ActiveInstallsSeries::active28d: return QStringLiteral("Monthly active");
    }
    return {};
}

double activeInstallsValue(const ActivityDay &day, ActiveInstallsSeries series)
{
    switch (series) {
    case ActiveInstallsSeries::active: return day.active;
    case ActiveInstallsSeries::active7d: return day.active7d;
    case ActiveInstallsSeries::active28d: return day.active28d;
    }
    return 0;
}

ActiveInstallsStyle activeInstallsStyle(ActiveInstallsSeries series)
{
    // The lines share one base colour, so the dash pattern and opacity tell them apart: solid for
    // daily, 6 on and 3 off for weekly, 2 on and 3 off for monthly.
    switch (series) {
    case ActiveInstallsSeries::active: return {chart::Stroke(2, Qt::RoundCap, Qt::RoundJoin), 1.0, 1.0, 36};
    case ActiveInstallsSeries::active7d: return {chart::Stroke(1.5, Qt::FlatCap, Qt::MiterJoin, {6, 3}), 0.5, 0.6, 20};
    case ActiveInstallsSeries::active28d: return {chart::Stroke(1.5, Qt::FlatCap, Qt::MiterJoin, {2, 3}), 0.35, 0.45, 20};
    }
    return {};
}

QSet<int> activeInstallsIsolatedDays(const QList<ActivityDay> &days, ActiveInstallsSeries series)
{
    QSet<int> out;
    // Neighbours outside the list count as days without data, so the first or last day can be
    // isolated too. The values 0, 5, 0, 3, 4 give just index 1.
    const auto counts = [&](int i) { return i >= 0 && i < days.size() && activeInstallsValue(days[i], series) > 0; };
    for (int i = 0; i < days.size(); ++i)
        if (counts(i) && !counts(i - 1) && !counts(i + 1))
            out.insert(i);
    return out;
}

// ---- swatch ----------------------------------------------------------------------------------------

ActiveInstallsSwatch::ActiveInstallsSwatch(ActiveInstallsSeries series, QWidget *parent) : QWidget(parent), m_series(series)
{
    setFixedSize(18, 6);
    // Mouse events pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ActiveInstallsSwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ActiveInstallsStyle style = activeInstallsStyle(m_series);
    p.setPen(style.stroke.pen(activeSeriesColor(style.swatchOpacity)));
    p.drawLine(QPointF(1, height() / 2.0), QPointF(width() - 1, height() / 2.0));
}

// ---- plot ------------------------------------------------------------------------------------------

ActiveInstallsPlot::ActiveInstallsPlot(bool compact, QWidget *parent) : ChartWidget(parent), m_compact(compact)
{
    setChartHeight((compact ? kActiveCompactHeight : kActivePlotHeight) + kActiveTopPadding);
}

void ActiveInstallsPlot::setContent(QList<ActivityDay> days, QList<ActiveInstallsSeries> plotted)
{
    m_days = std::move(days);
    m_plotted = std::move(plotted);
    // The cached tooltip was built from the old days, so it must be dropped even if the same index
    // stays selected. The selection itself is kept and checked against the new list when painted.
    m_tipIndex = -1;
    contentChanged();
}

void ActiveInstallsPlot::select(std::optional<int> index)
{
    // The index is stored unchecked; one outside the days simply paints no hover.
    m_selected = index;
    m_tipIndex = -1;
    update();
}

ActiveInstallsTooltip ActiveInstallsPlot::tooltipFor(int index) const
{
    ActiveInstallsTooltip tip;
    if (index < 0 || index >= m_days.size())
        return tip;
    const ActivityDay &day = m_days[index];
    // The label function handing its input back unchanged means it had no label to give; the title
    // is then the full date text instead of its first ten characters.
    tip.title = analyticsWeekdayLabel(day.date.left(10)) == day.date.left(10) ? day.date : analyticsWeekdayLabel(day.date.left(10));
    for (ActiveInstallsSeries s : m_plotted)
        tip.rows.append({title(s), activeInstallsCount(activeInstallsValue(day, s))});
    return tip;
}

void ActiveInstallsPlot::buildChart(chart::Chart &c) const
{
    const qsizetype n = m_days.size();
    // Seven days span 0 to 6. A single day would span 0 to 0, so the upper end is held at 1 to
    // keep the axis from having no width.
    c.xDomain = {0, double(std::max<qsizetype>(1, n - 1))};
    c.xPadding = m_compact ? 0 : 8;
    c.xAxis.visible = !m_compact;
    c.xAxis.desiredCount = 5;
    c.xAxis.font = appFont(10);
    c.xAxis.labelColor = Theme::textTertiary();
    // The label function below outlives this call, so it captures its own copy of the list, which
    // Qt shares until one side changes.
    const QList<ActivityDay> days = m_days;
    // An axis across a new year says the year.
    const auto firstDay = days.isEmpty() ? std::nullopt : parseDayKey(days.first().date);
    const auto lastDay = days.isEmpty() ? std::nullopt : parseDayKey(days.last().date);
    const bool withYear = firstDay && lastDay && axisShowsYear(*firstDay, *lastDay);
    c.xAxis.label = [days, withYear](double v) {
        // Ticks between two days get no text: 2.5 rounds to 3, is 0.5 away and stays blank, while
        // 3 shows the fourth day.
        const double r = std::round(v);
        if (std::fabs(v - r) > 1e-6 || r < 0 || r >= days.size())
            return QString();
        return withYear ? longDayLabel(days[int(r)].date) : analyticsDayLabel(days[int(r)].date);
    };
    c.yAxis.desiredCount = 4;
    c.yAxis.font = appFont(10);
    c.yAxis.labelColor = Theme::textSecondary();
    if (m_compact)
        c.yAxis.label = [](double) { return QString(); };
    else
        c.yAxis.label = [](double v) { return compactNumber(v, false); };

    // Each series breaks where a day is not above 0; a day standing alone gets a dot.
    QList<chart::Mark> lines;
    for (ActiveInstallsSeries s : m_plotted) {
        const ActiveInstallsStyle style = activeInstallsStyle(s);
        const QColor color = activeSeriesColor(style.lineOpacity);
        QList<QPointF> run;
        QList<QPointF> dots;
        // Ends the current stretch: two or more points become a line, a single one a dot. The
        // values 3, 5, 0, 4 give a line over indexes 0 and 1 and a dot at 3. The fill under the
        // daily line goes to the chart at once, while lines and dots are collected and appended
        // after the last series.
        const auto flush = [&] {
            if (run.size() > 1) {
                if (s == ActiveInstallsSeries::active)
                    c.area(run, 0, activeSeriesColor(0.18), activeSeriesColor(0));
                lines.append(chart::LineMark{run, color, style.stroke, chart::Curve::monotone});
            } else if (run.size() == 1) {
                dots.append(run.first());
            }
            run.clear();
        };
        for (int i = 0; i < n; ++i) {
            const double v = activeInstallsValue(m_days[i], s);
            if (v > 0)
                run.append(QPointF(i, v));
            else
                flush();
        }
        // Closes a stretch that reaches the last day, where no gap follows to do it.
        flush();
        if (!dots.isEmpty())
            lines.append(chart::PointMark{dots, color, style.dotSize});
    }
    c.marks.append(lines);

    // Dashed grid lines (3 on, 3 off) at the value ticks.
    const chart::Range yd = c.effectiveYDomain();
    // The count of 4 is the one asked of the y axis above; keep the two equal so that grid lines
    // and labels have the same target.
    const double step = chart::tickStep(yd.lower, yd.upper, 4);
    QList<chart::Mark> grid;
    // With a step of 0 the loop below would not advance.
    if (step > 0) {
        // Starts at the first multiple of the step inside the range: 0 to 100 by 25 gives 0, 25,
        // 50, 75, 100. The tiny allowance keeps the top line when repeated addition lands just
        // above the upper end.
        for (double t = std::ceil(yd.lower / step) * step; t <= yd.upper + step * 1e-9; t += step)
            grid.append(chart::LineMark{{QPointF(c.xDomain.lower, t), QPointF(c.xDomain.upper, t)}, Theme::hairline(), chart::Stroke(1, Qt::FlatCap, Qt::MiterJoin, {3, 3}), chart::Curve::linear});
    }
    c.yAxis.grid = QColor();
    // The grid is put before the series in the list of marks; the axis's own grid colour was
    // cleared above because these lines replace it.
    c.marks = grid + c.marks;
}

bool ActiveInstallsPlot::selectAt(QPointF pos, const chart::Frame &frame)
{
    // Stays empty when the pointer is outside the plot, so moving out clears the selection. The
    // sides have 8 units of slack to make the first and last day easier to reach.
    std::optional<int> next;
    if (!m_days.isEmpty() && pos.y() >= frame.plot.top() && pos.y() <= frame.plot.bottom() && pos.x() >= frame.plot.left() - 8
        && pos.x() <= frame.plot.right() + 8) {
        // Rounds to the nearest day, so 2.6 selects index 3. The clamp is needed for the slack at
        // the sides, and for a single day, whose axis runs on to 1.
        const int i = int(std::lround(frame.x.invert(pos.x())));
        next = std::clamp(i, 0, int(m_days.size()) - 1);
    }
    // True is returned only for a real change, so movement within one day reports nothing new.
    if (next == m_selected)
        return false;
    m_selected = next;
    return true;
}

bool ActiveInstallsPlot::clearSelection()
{
    if (!m_selected)
        return false;
    m_selected.reset();
    return true;
}

// Works out the hover for the selected day and returns the area it covers. With a null painter it
// draws nothing but still updates the cached tooltip and its rectangle, so it can be used just to
// measure.
QRectF ActiveInstallsPlot::paintHover(QPainter *painter, const chart::Frame &frame) const
{
    // New content may have fewer days than the kept selection, so the index is checked before it
    // is used.
    if (!m_selected || *m_selected < 0 || *m_selected >= m_days.size() || !frame.valid()) {
        m_tipRect = {};
        return {};
    }
    const int i = *m_selected;
    const double x = frame.x(i);
    // Text and card size are rebuilt only for another index; new content resets the cached index
    // to -1 to force this.
    if (m_tipIndex != i) {
        m_tip = tooltipFor(i);
        m_tipSize = AnalyticsChartTooltip::cardSize(m_tip.title, m_tip.rows, std::nullopt);
        m_tipIndex = i;
    }
    // At the top of the rule, centred, moved sideways to stay inside the chart; it never moves
    // below the top of the chart.
    QRectF card(QPointF(x - m_tipSize.width() / 2, frame.bounds.top()), m_tipSize);
    // The right edge is corrected first and the left edge last, so a card wider than the chart
    // lines up with the left.
    if (card.right() > frame.bounds.right())
        card.moveRight(frame.bounds.right());
    if (card.left() < frame.bounds.left())
        card.moveLeft(frame.bounds.left());
    m_tipRect = card;
    // The area must take in whatever is painted below: the rule, the card with a margin of 8, and
    // the daily point.
    QRectF covered = QRectF(x - 2, frame.plot.top(), 4, frame.plot.height()) | card.adjusted(-8, -8, 8, 8);
    const double active = m_days[i].active;
    // The size 40 must match the one passed when the point is painted, or the covered area no
    // longer fits it.
    const double d = chart::symbolDiameter(40);
    if (active > 0)
        covered |= QRectF(frame.x(i) - d, frame.y(active) - d, 2 * d, 2 * d);
    if (painter) {
        chart::paintRule(*painter, frame, i, Theme::hairline(), chart::Stroke{});
        if (active > 0)
            chart::paintPoint(*painter, frame.map(i, active), Theme::textPrimary(), 40);
        AnalyticsChartTooltip::paintCard(*painter, card, m_tip.title, m_tip.rows, std::nullopt);
    }
    return covered;
}

QString ActiveInstallsPlot::summary() const { return QStringLiteral("Active installs by day"); }

// ---- toggle ----------------------------------------------------------------------------------------

ActiveInstallsToggle::ActiveInstallsToggle(ActiveInstallsSeries series, QWidget *parent) : PlainButton(parent), m_series(series)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(shortTitle(series));
    if (series == ActiveInstallsSeries::active) {
        // The daily line is always drawn: its toggle takes no clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Ignoring the mouse does not keep the keyboard out, so focus is refused as well.
        setFocusPolicy(Qt::NoFocus);
        unsetCursor();
    }
}

void ActiveInstallsToggle::setFigure(std::optional<double> figure)
{
    m_figure = figure ? wholeNumber(double(analyticsRoundedCount(*figure))) : QStringLiteral("-");
    setAccessibleName(shortTitle(m_series) + QLatin1Char(' ') + m_figure);
    // The figure's width is part of the size hint, so the layout has to ask again.
    updateGeometry();
    update();
}

void ActiveInstallsToggle::setShown(bool shown)
{
    m_shown = shown;
    // A click has already flipped the checked state of a checkable button; writing it here brings
    // it back in line with the chart's own set. This does not emit clicked, so it can't start
    // another toggle.
    setChecked(shown);
    update();
}

QSize ActiveInstallsToggle::sizeHint() const
{
    const QFontMetricsF small(appFont(12, 500));
    const QFontMetricsF big(tabularDigits(appFont(16, 600)));
    // These terms mirror the steps of x in the paint method: margin, title, gap, figure, gap,
    // swatch, margin. A title 30 wide and a figure 45 wide give 12 + 30 + 8 + 45 + 8 + 18 + 12 =
    // 133. Change both places together, or the content no longer fits.
    const double w = 12 + small.horizontalAdvance(shortTitle(m_series)) + 8 + big.horizontalAdvance(m_figure) + 8 + 18 + 12;
    const double h = 6 + std::max(small.height(), big.height()) + 6;
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

void ActiveInstallsToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of half a unit centres the 1-wide border inside the widget, so its outer half is
    // not cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_shown) {
        p.setPen(QPen(Theme::opacity(Theme::textPrimary(), 0.3), 1));
        p.setBrush(Theme::opacity(Theme::textPrimary(), 0.04));
    } else {
        QPen pen(Theme::hairline(), 1);
        // Dash lengths count in pen widths, here 3 on and 2 off.
        pen.setDashPattern({3, 2});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    }
    p.drawRoundedRect(box, 8, 8);

    const QColor fg = m_shown ? Theme::textPrimary() : Theme::textSecondary();
    const QFont small = appFont(12, 500);
    const QFont big = tabularDigits(appFont(16, 600));
    const QFontMetricsF sm(small), bm(big);
    // One shared baseline.
    const double baseline = (height() + bm.ascent() - bm.descent()) / 2.0;
    double x = 12;
    p.setPen(fg);
    p.setFont(small);
    p.drawText(QPointF(x, baseline), shortTitle(m_series));
    x += sm.horizontalAdvance(shortTitle(m_series)) + 8;
    p.setFont(big);
    p.drawText(QPointF(x, baseline), m_figure);
    x += bm.horizontalAdvance(m_figure) + 8;
    // The swatch, centred 4 points above the baseline.
    const ActiveInstallsStyle style = activeInstallsStyle(m_series);
    p.setPen(style.stroke.pen(activeSeriesColor(style.swatchOpacity)));
    const double y = baseline - 4;
    // The same 16-long line as in the swatch widget, with 1 left free at either end of its 18-wide
    // slot.
    p.drawLine(QPointF(x + 1, y), QPointF(x + 17, y));
    paintFocusRing(p, QRectF(rect()), 8);
}

// ---- chart -----------------------------------------------------------------------------------------

ActiveInstallsChart::ActiveInstallsChart(QList<ActivityDay> days, Figures figures, bool compact, QSet<ActiveInstallsSeries> shown, QWidget *parent)
    : QWidget(parent), m_days(std::move(days)), m_figures(std::move(figures)), m_compact(compact), m_shown(std::move(shown))
{
    // Whatever set the caller passes, the daily series is in it, and the toggle method refuses to
    // take it out, so there is a line to plot.
    m_shown.insert(ActiveInstallsSeries::active);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!m_compact) {
        m_toggleRow = new QWidget(this);
        m_toggleRow->setAccessibleName(QStringLiteral("Lines shown"));
        auto *row = new QHBoxLayout(m_toggleRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (ActiveInstallsSeries s : allActiveInstallsSeries()) {
            auto *t = new ActiveInstallsToggle(s, m_toggleRow);
            m_toggles.insert(s, t);
            row->addWidget(t);
            // The lambda hands over the series, not the button's state; the chart's set decides
            // what is shown.
            if (s != ActiveInstallsSeries::active)
                connect(t, &QAbstractButton::clicked, this, [this, s] { toggle(s); });
        }
        row->addStretch(1);
        column->addWidget(m_toggleRow);
    }
    m_plot = new ActiveInstallsPlot(m_compact, this);
    m_plot->setAccessibleName(QStringLiteral("Active installs by day"));
    column->addWidget(m_plot);
    connect(&Theme::shared(), &Theme::changed, this, &ActiveInstallsChart::refresh);
    // Must come last, since it uses the plot and toggles made above.
    refresh();
}

void ActiveInstallsChart::setContent(QList<ActivityDay> days, Figures figures)
{
    // The shown series are left alone, so the user's choice of lines survives new data.
    m_days = std::move(days);
    m_figures = std::move(figures);
    refresh();
}

QList<ActiveInstallsSeries> ActiveInstallsChart::plottedSeries() const
{
    // The compact form ignores the shown set, even if the caller passed more series.
    if (m_compact)
        return {ActiveInstallsSeries::active};
    QList<ActiveInstallsSeries> out;
    for (ActiveInstallsSeries s : allActiveInstallsSeries())
        if (m_shown.contains(s))
            out.append(s);
    return out;
}

QHash<ActiveInstallsSeries, QSet<int>> ActiveInstallsChart::isolatedDays() const
{
    QHash<ActiveInstallsSeries, QSet<int>> out;
    for (ActiveInstallsSeries s : plottedSeries())
        out.insert(s, activeInstallsIsolatedDays(m_days, s));
    return out;
}

void ActiveInstallsChart::toggle(ActiveInstallsSeries series)
{
    if (series == ActiveInstallsSeries::active)
        return;
    if (m_shown.contains(series))
        m_shown.remove(series);
    else
        m_shown.insert(series);
    refresh();
}

bool ActiveInstallsChart::showsPlot() const
{
    // The daily values alone decide: days with just weekly or monthly activity, like an empty
    // list, lead to the empty text.
    return std::any_of(m_days.cbegin(), m_days.cend(), [](const ActivityDay &d) { return d.active > 0; });
}

// Brings the child widgets in line with the stored state. It runs after new content, a toggle or a
// theme change, so it must be fine to repeat; the empty label is therefore created once and then
// shown or hidden.
void ActiveInstallsChart::refresh()
{
    for (auto it = m_toggles.cbegin(); it != m_toggles.cend(); ++it) {
        const auto f = m_figures.constFind(it.key());
        // A series missing from the figures is passed on as no figure, which the toggle shows as a
        // dash.
        it.value()->setFigure(f == m_figures.cend() ? std::nullopt : std::optional<double>(*f));
        it.value()->setShown(m_shown.contains(it.key()));
    }
    const bool plot = showsPlot();
    // The empty text is made the first time there is nothing to plot, under the plot.
    if (!plot && !m_empty) {
        m_empty = new QLabel(QString::fromLatin1(emptyText), this);
        m_empty->setTextFormat(Qt::PlainText);
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setFont(appFont(13));
        m_empty->setFixedHeight(int(m_compact ? kActiveCompactHeight : kActivePlotHeight));
        layout()->addWidget(m_empty);
    }
    if (m_empty) {
        // The palette holds a fixed colour, so it is set again on each refresh to follow the
        // theme.
        QPalette pal = m_empty->palette();
        pal.setColor(QPalette::WindowText, Theme::textSecondary());
        m_empty->setPalette(pal);
        m_empty->setVisible(!plot);
    }
    m_plot->setVisible(plot);
    // The plot gets its content even while hidden, so it holds no old days when it is shown again.
    m_plot->setContent(m_days, plottedSeries());
}

#include "moc_ActiveInstallsChart.cpp"
