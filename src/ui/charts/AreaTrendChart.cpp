/*
 * Draws one value per day as a line over a fading fill, with a hover card for the day under the
 * pointer. The x coordinate is the position in the value list, so dates, change flags and the
 * selection all meet on that index. Each setter stores its input, drops the kept card and calls
 * contentChanged(); buildChart() describes the flags, curve and axes in the colours of that
 * moment. selectAt() and clearSelection() hold the selected day, which paintHover() turns into
 * rule, dot and card.
 */
#include "ui/charts/AreaTrendChart.h"

#include "ui/Formatting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace daychart {

// Dates pair with values by index, so a list of another length cannot be used, and a single day
// has no span to label; setUpXAxis() then hides the axis.
bool datesMatch(const QList<QString> &dates, qsizetype valueCount)
{
    return dates.size() >= 2 && dates.size() == valueCount;
}

void setUpXAxis(chart::Chart &chart, const QList<QString> &dates, qsizetype valueCount)
{
    // One value would give the empty range 0 to 0, so the upper end is at least 1; five values
    // give 0 to 4.
    chart.xDomain = {0, double(std::max<qsizetype>(1, valueCount - 1))};
    const bool show = datesMatch(dates, valueCount);
    chart.xPadding = show ? 8 : 0;
    chart.xAxis.visible = show;
    chart.xAxis.desiredCount = 4;
    chart.xAxis.font = appFont(10, 400);
    chart.xAxis.labelColor = Theme::textTertiary();
    chart.xAxis.grid = QColor();
    // An axis across a new year says the year.
    const auto first = dates.isEmpty() ? std::nullopt : parseDayKey(dates.first());
    const auto last = dates.isEmpty() ? std::nullopt : parseDayKey(dates.last());
    const bool withYear = first && last && axisShowsYear(*first, *last);
    chart.xAxis.label = [dates, withYear](double v) -> QString {
        const double r = std::round(v);
        // A tick may fall between days or past the list: 1.5 rounds to 2, misses it by 0.5 and
        // gets an empty label, while 2.0 names the third date.
        if (std::abs(v - r) > 1e-9 || r < 0 || r >= double(dates.size()))
            return {};
        const QString &day = dates[qsizetype(r)];
        return withYear ? longDayLabel(day) : shortDayLabel(day);
    };
}

std::optional<int> indexAt(QPointF pos, const chart::Frame &frame)
{
    if (!frame.valid() || pos.x() < frame.plot.left() || pos.x() > frame.plot.right() || pos.y() < frame.bounds.top()
        || pos.y() > frame.plot.bottom())
        return std::nullopt;
    const double v = frame.x.invert(pos.x());
    if (!std::isfinite(v))
        return std::nullopt;
    return int(std::lround(v));
}

} // namespace daychart

AreaTrendChart::AreaTrendChart(QList<double> values, QWidget *parent) : ChartWidget(parent), m_values(std::move(values))
{
    m_tipIndex = -1;
    contentChanged();
}

void AreaTrendChart::setAccent(ChartColor accent)
{
    m_accent = accent;
    m_tipIndex = -1;
    contentChanged();
}

void AreaTrendChart::setFormat(ChartValueFormat format)
{
    m_format = format;
    // The kept card holds text in the old format; -1 matches no index that paintHover() accepts,
    // so the next hover rebuilds it.
    m_tipIndex = -1;
    contentChanged();
}

void AreaTrendChart::setYDomain(std::optional<chart::Range> domain)
{
    m_yDomain = domain;
    m_tipIndex = -1;
    contentChanged();
}

void AreaTrendChart::setLabel(const QString &label)
{
    m_label = label;
    m_tipIndex = -1;
    contentChanged();
}

void AreaTrendChart::setDates(QList<QString> dates)
{
    m_dates = std::move(dates);
    m_tipIndex = -1;
    contentChanged();
}

void AreaTrendChart::setChanges(ChangeMap changes)
{
    m_changes = std::move(changes);
    m_tipIndex = -1;
    contentChanged();
}

void AreaTrendChart::buildChart(chart::Chart &c) const
{
    const QColor accent = m_accent.resolved();
    for (const ChangeHit &hit : changeHits(m_dates, m_changes))
        c.flag(hit.index, Theme::opacity(Theme::textPrimary(), 0.35), Theme::textSecondary());

    // The fill ends at the lower bound of a fixed domain, or at 0 without one.
    const double base = m_yDomain ? m_yDomain->lower : 0;
    QList<QPointF> points;
    points.reserve(m_values.size());
    for (qsizetype i = 0; i < m_values.size(); ++i)
        points.append(QPointF(double(i), m_values[i]));
    c.area(points, base, Theme::opacity(accent, 0.26), Theme::opacity(accent, 0));
    c.line(points, accent, chart::Stroke{2, Qt::RoundCap, Qt::RoundJoin, {}});

    daychart::setUpXAxis(c, m_dates, m_values.size());
    c.yAxis.desiredCount = 4;
    c.yAxis.grid = Theme::opacity(Theme::hairline(), 0.6);
    c.yAxis.font = appFont(10, 400);
    c.yAxis.labelColor = Theme::textSecondary();
    const ChartValueFormat format = m_format;
    c.yAxis.label = [format](double v) { return format.text(v); };
    FixedYDomain{m_yDomain}.apply(c);
}

bool AreaTrendChart::selectAt(QPointF pos, const chart::Frame &frame)
{
    const std::optional<int> next = daychart::indexAt(pos, frame);
    // Two empty optionals compare equal, so moving about outside the plot, or within one day,
    // reports no change.
    if (next == m_selected)
        return false;
    m_selected = next;
    return true;
}

bool AreaTrendChart::clearSelection()
{
    if (!m_selected)
        return false;
    m_selected.reset();
    return true;
}

ChartTooltip AreaTrendChart::tooltipFor(int index) const
{
    ChartTooltip tip;
    // Title and value are range-checked separately, since the two lists may differ in length.
    if (index >= 0 && index < m_dates.size())
        tip.title = shortDayLabel(m_dates[index]);
    if (index >= 0 && index < m_values.size())
        tip.value = m_format.text(m_values[index]);
    tip.change = changeNote(m_dates, m_changes, index);
    return tip;
}

QRectF AreaTrendChart::paintHover(QPainter *painter, const chart::Frame &frame) const
{
    if (!m_selected || *m_selected < 0 || *m_selected >= m_values.size() || !frame.valid())
        return {};
    const int i = *m_selected;
    const double x = frame.x(i);
    const QPointF dot = frame.map(i, m_values[i]);
    constexpr double symbolSize = 70;
    const double d = chart::symbolDiameter(symbolSize);
    // A hover update asks for the region and then paints: the card's texts and size are made
    // once per hovered day.
    if (m_tipIndex != i) {
        m_tip = tooltipFor(i);
        m_tipSize = m_tip.size();
        m_tipIndex = i;
    }
    const QRectF card = chart::placeAnnotationAbove(QPointF(dot.x(), dot.y() - d / 2), m_tipSize, 6, frame.bounds, d);
    // Without a painter only the region is worked out.
    if (painter) {
        chart::paintRule(*painter, frame, i, Theme::opacity(Theme::textSecondary(), 0.4), chart::Stroke{});
        chart::paintPoint(*painter, dot, m_accent.resolved(), symbolSize);
        m_tip.paint(*painter, card);
    }
    // Joins a strip 2 px either side of the rule, a square reaching one full diameter from the
    // dot's centre, and the card.
    return QRectF(x - 2, frame.plot.top(), 4, frame.plot.height()) | QRectF(dot.x() - d, dot.y() - d, 2 * d, 2 * d) | card;
}

QString AreaTrendChart::summary() const
{
    const QString name = m_label.isEmpty() ? QStringLiteral("Chart") : m_label;
    if (!hasChart())
        return name + QStringLiteral(": ") + chartPlaceholderText();
    const auto [lo, hi] = std::minmax_element(m_values.begin(), m_values.end());
    QString text = name + QStringLiteral(", ") + countedNoun(m_values.size(), QStringLiteral("day"));
    if (!m_dates.isEmpty())
        text += QStringLiteral(" from %1 to %2").arg(shortDayLabel(m_dates.first()), shortDayLabel(m_dates.last()));
    text += QStringLiteral(". Latest %1, low %2, high %3.")
                .arg(m_format.text(m_values.last()), m_format.text(*lo), m_format.text(*hi));
    return text;
}

#include "moc_AreaTrendChart.cpp"
