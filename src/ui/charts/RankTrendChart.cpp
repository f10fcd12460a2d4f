/*
 * Plots rank positions over real time, with dates as milliseconds since the epoch on x and
 * positions on a reversed y axis. Points without a position are left out of the line, the
 * selection and the counts, yet still stretch the time axis when they stand first or last. The
 * selection is kept as a date: selectAt() stores the nearest ranked one, and selectedPoint() looks
 * it up in m_points when the read-out is measured or painted. Points are expected in date order,
 * since the axis ends and the latest rank are taken from their order in the list.
 */
#include "ui/charts/RankTrendChart.h"
#include "ui/Formatting.h"

#include <QLocale>
#include <QPainter>

#include <cmath>

namespace {

double ms(const QDateTime &date) { return double(date.toMSecsSinceEpoch()); }

// The hovered day's dot; the plot keeps room for half of it (and the line's round cap) inside both
// ends, so that the first and today's point show whole rather than cut at the widget's edge.
constexpr double kHoverSymbolSize = 70;
// Rounded up to whole units, plus one to spare: a diameter of 9.4 would give 5 + 1 = 6.
double rankTrendEndRoom() { return std::ceil(chart::symbolDiameter(kHoverSymbolSize) / 2) + 1; }

QList<QPointF> rankedPoints(const QList<RankTrendChart::Point> &points)
{
    QList<QPointF> out;
    for (const auto &p : points)
        if (p.position)
            out.append(QPointF(ms(p.date), double(*p.position)));
    return out;
}

} // namespace

RankTrendChart::RankTrendChart(QList<Point> points, qreal height, ChangeMap changes, QWidget *parent)
    : ChartWidget(parent), m_points(std::move(points)), m_changes(std::move(changes))
{
    setChartHeight(height);
    contentChanged();
}

void RankTrendChart::setPoints(QList<Point> points)
{
    m_points = std::move(points);
    contentChanged();
}

void RankTrendChart::setChanges(ChangeMap changes)
{
    m_changes = std::move(changes);
    contentChanged();
}

bool RankTrendChart::hasChart() const
{
    int ranked = 0;
    // The && makes ++ranked run for ranked points only, and the loop stops at the second one.
    for (const auto &p : m_points)
        if (p.position && ++ranked >= 2)
            return true;
    return false;
}

std::pair<QDateTime, QDateTime> RankTrendChart::xDomain(const QList<Point> &points)
{
    if (points.isEmpty())
        return {};
    const QDateTime first = points.first().date, last = points.last().date;
    // One point, equal ends or reversed ends all give a range of 86400 seconds from the first
    // date, so the axis never has zero width.
    if (!(first < last))
        return {first, first.addSecs(86400)};
    return {first, last};
}

int RankTrendChart::base(const QList<Point> &points)
{
    // Starting at 1 makes a list without ranks give 3; ranks 4, 12 and 7 give 14.
    int worst = 1;
    for (const auto &p : points)
        if (p.position)
            worst = std::max(worst, *p.position);
    return worst + 2;
}

std::optional<QDateTime> RankTrendChart::nearestRankedDate(const QList<Point> &points, const QDateTime &date)
{
    std::optional<QDateTime> best;
    qint64 bestDistance = 0;
    for (const auto &p : points) {
        if (!p.position)
            continue;
        const qint64 distance = std::abs(p.date.msecsTo(date));
        // The test for an empty best is needed because no distance is below the starting 0. The
        // strict < keeps the earlier of two equals: with points at 0 h and 24 h, a pointer at 12 h
        // picks the first.
        if (!best || distance < bestDistance) {
            best = p.date;
            bestDistance = distance;
        }
    }
    return best;
}

QString RankTrendChart::dayLabel(const QDateTime &date)
{
    // The C locale keeps month names in English whatever the user's settings, as in "Mar 5".
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("MMM d"));
}

QString RankTrendChart::rankLabel(double value)
{
    return QLatin1Char('#') + QString::number(std::lround(value));
}

void RankTrendChart::buildChart(chart::Chart &c) const
{
    for (const DatedChangeMarker &marker : changeMarkers(m_points, m_changes))
        c.flag(ms(marker.date), Theme::opacity(Theme::textPrimary(), 0.35), Theme::textSecondary());

    const QColor green = Theme::positiveGreen();
    // One value serves as the area's base and as the end of the y axis, so the fill reaches
    // exactly to the edge of the plot.
    const int bottom = base(m_points);
    const QList<QPointF> ranked = rankedPoints(m_points);
    c.area(ranked, bottom, Theme::opacity(green, 0.28), Theme::opacity(green, 0.02));
    c.line(ranked, green, chart::Stroke{2, Qt::RoundCap, Qt::RoundJoin, {}});
    c.points(ranked, green, 18);

    const auto [first, last] = xDomain(m_points);
    c.xDomain = {ms(first), ms(last)};
    c.xPadding = rankTrendEndRoom();
    c.xAxis.dates = true;
    c.xAxis.desiredCount = 4;
    c.xAxis.grid = Theme::opacity(Theme::hairline(), 0.4);
    // The dates at 10: at 9 their strokes fall short of 4.5:1.
    c.xAxis.font = appFont(10, 400);
    c.xAxis.labelColor = Theme::textSecondary();
    // An axis across a new year says the year.
    const bool withYear = axisShowsYear(first.toLocalTime().date(), last.toLocalTime().date());
    // The flag is captured by value because the function is stored in the chart and can be called
    // after this method has returned.
    c.xAxis.label = [withYear](double v) {
        // Rounding instead of cutting off keeps a tick computed a hair below midnight from being
        // labelled as the day before.
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(v)));
        return withYear ? axisDayText(at.toLocalTime().date(), true) : dayLabel(at);
    };

    // The range still runs from low to high; yReversed alone turns rank 1 to the top.
    c.yDomain = chart::Range{1, double(bottom)};
    c.yReversed = true;
    c.yAxis.desiredCount = 4;
    c.yAxis.grid = Theme::opacity(Theme::hairline(), 0.6);
    c.yAxis.font = appFont(10, 400);
    c.yAxis.labelColor = Theme::textSecondary();
    c.yAxis.label = [](double v) { return rankLabel(v); };
}

bool RankTrendChart::selectAt(QPointF pos, const chart::Frame &frame)
{
    if (!frame.valid())
        return false;
    const double t = frame.x.invert(pos.x());
    // A NaN or an infinity has no meaningful integer value, so it has to be stopped before
    // llround().
    if (!std::isfinite(t))
        return false;
    // Only the horizontal position counts. If no point is ranked, the result is empty and an
    // existing selection is dropped.
    const auto next = nearestRankedDate(m_points, QDateTime::fromMSecsSinceEpoch(qint64(std::llround(t))));
    if (next == m_selected)
        return false;
    m_selected = next;
    return true;
}

bool RankTrendChart::clearSelection()
{
    if (!m_selected)
        return false;
    m_selected.reset();
    return true;
}

// Searches by date because setPoints() replaces the list, which would leave a stored pointer
// dangling. A date that is no longer ranked gives null, and then no read-out is drawn. The result
// points into m_points and holds only until that list changes.
const RankTrendChart::Point *RankTrendChart::selectedPoint() const
{
    if (!m_selected)
        return nullptr;
    for (const auto &p : m_points)
        if (p.position && p.date == *m_selected)
            return &p;
    return nullptr;
}

ChartTooltip RankTrendChart::tooltipFor(const Point &point) const
{
    ChartTooltip tip;
    tip.title = dayLabel(point.date);
    tip.value = point.position ? QLatin1Char('#') + QString::number(*point.position) : QString();
    const auto it = m_changes.constFind(localDayKey(point.date));
    if (it != m_changes.constEnd())
        tip.change = it.value();
    return tip;
}

QRectF RankTrendChart::paintHover(QPainter *painter, const chart::Frame &frame) const
{
    const Point *point = selectedPoint();
    if (!point || !frame.valid())
        return {};
    const double x = frame.x(ms(point->date));
    // selectedPoint() returns ranked points only, so the position has a value here.
    const QPointF dot = frame.map(ms(point->date), *point->position);
    const double d = chart::symbolDiameter(kHoverSymbolSize);
    const ChartTooltip tip = tooltipFor(*point);
    // The card is anchored to the top of the dot, half a diameter above its centre, and not to the
    // centre itself.
    const QRectF card = chart::placeAnnotationAbove(QPointF(dot.x(), dot.y() - d / 2), tip.size(), 6, frame.bounds, d);
    if (painter) {
        chart::paintRule(*painter, frame, ms(point->date), Theme::opacity(Theme::textSecondary(), 0.35), chart::Stroke{});
        chart::paintPoint(*painter, dot, Theme::positiveGreen(), kHoverSymbolSize);
        tip.paint(*painter, card);
    }
    // The square around the dot reaches a full diameter each way where the dot needs half, which
    // leaves a margin for its smoothed edge when the old hover is repainted.
    return QRectF(x - 2, frame.plot.top(), 4, frame.plot.height()) | QRectF(dot.x() - d, dot.y() - d, 2 * d, 2 * d) | card;
}

QString RankTrendChart::summary() const
{
    if (!hasChart())
        return QStringLiteral("Rank: ") + chartPlaceholderText();
    int ranked = 0, best = 0, worst = 0;
    const Point *latest = nullptr;
    for (const auto &p : m_points) {
        if (!p.position)
            continue;
        // The first ranked point sets both extremes; otherwise the starting 0 would win every
        // std::min. Positions 8, none, 3 give 2 ranked days, best 3, worst 8 and latest 3.
        best = ranked == 0 ? *p.position : std::min(best, *p.position);
        worst = ranked == 0 ? *p.position : std::max(worst, *p.position);
        ++ranked;
        latest = &p;
    }
    // hasChart() has ensured two ranked points, so `latest` is set. The count covers ranked days,
    // while the dates span the whole list.
    return QStringLiteral("Rank, %1 ranked days from %2 to %3. Latest #%4, best #%5, worst #%6.")
        .arg(ranked)
        .arg(dayLabel(m_points.first().date), dayLabel(m_points.last().date))
        .arg(*latest->position)
        .arg(best)
        .arg(worst);
}

#include "moc_RankTrendChart.cpp"
